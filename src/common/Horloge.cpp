/*
 * Today is the fixed date while one is valid, otherwise the system's date.
 */
#include "common/Horloge.h"

namespace calvora {

namespace {
QDate g_fixe;
}

QDate aujourdhui()
{
    return g_fixe.isValid() ? g_fixe : QDate::currentDate();
}

void fixerAujourdhui(const QDate& jour)
{
    g_fixe = jour;
}

} // namespace calvora
