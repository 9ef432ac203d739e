/*
 * Turns a typed weekday cap into a signed 16-bit figure: nombreEnTete collects the leading number
 * as text and converts it, then figureSaisie rounds it and checks its range.
 */
#include "doctors/Plafonds.h"

#include <cmath>
#include <limits>

namespace calvora {

double nombreEnTete(const QString& saisie)
{
    QString t;
    bool point = false;
    for (const QChar c : saisie) {
        if (c.isSpace())
            continue;
        if (t.isEmpty() && (c == QLatin1Char('-') || c == QLatin1Char('+'))) {
            t += c;
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            t += c;
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
            t += c;
        } else {
            break;
        }
    }
    bool ok = false;
    // " 1 2.5x" collects "12.5" and gives 12.5; "1.2.3" stops at the second point and gives 1.2; a
    // lone "-" fails to convert and gives 0.
    const double v = t.toDouble(&ok);
    return ok ? v : 0.0;
}

std::optional<std::int16_t> figureSaisie(const QString& saisie)
{
    // nearbyint rounds halves to even in the default rounding mode.
    const double v = std::nearbyint(nombreEnTete(saisie));
    // 12.5 rounds to 12 and 32767.5 to 32768, which is out of range and gives nothing.
    if (v < std::numeric_limits<std::int16_t>::min() || v > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    return static_cast<std::int16_t>(v);
}

} // namespace calvora
