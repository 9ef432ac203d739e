#pragma once
// Today's date as the program sees it. Tests fix it so that nothing depends on the
// real calendar.
#include <QDate>

namespace calvora {

QDate aujourdhui();
// An invalid date goes back to the system clock.
void fixerAujourdhui(const QDate& jour);

} // namespace calvora
