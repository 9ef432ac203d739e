#pragma once
// How a telephone number is written: the card shows it so, and an upgrade of an earlier
// version's store writes its numbers so. Pure.
#include <QString>

namespace calvora {

// Digits only, grouped by two from the left; an odd count leaves the first digit alone.
QString formaterTelephone(const QString& saisie);

} // namespace calvora
