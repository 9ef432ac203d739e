/*
 * Reads a laboratory's yearly allowance text as a whole number from 0 to 32767: stored values that
 * fail count as 0, and a typed answer is either stored as its normalised number or refused.
 */
#include "regles/Passages.h"

namespace calvora {

namespace {
std::optional<int> entierPassages(const QString& texte)
{
    const QString t = texte.trimmed();
    // With at most five digits toInt cannot overflow; "99999" passes here and is refused below,
    // and "007" becomes "7".
    if (t.isEmpty() || t.size() > 5)
        return std::nullopt;
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    const int n = t.toInt();
    if (n > 32767)
        return std::nullopt;
    return n;
}
} // namespace

int nombrePassages(const QString& stocke)
{
    return entierPassages(stocke).value_or(0);
}

std::optional<QString> passageSaisi(const QString& saisie)
{
    if (saisie.trimmed().isEmpty())
        return QStringLiteral("0");
    if (const auto n = entierPassages(saisie))
        return QString::number(*n);
    return std::nullopt;
}

} // namespace calvora
