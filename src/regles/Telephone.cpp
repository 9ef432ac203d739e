/*
 * Formats a telephone entry as its digits only, in space-separated pairs, with a leading single
 * digit when the count is odd.
 */
#include "regles/Telephone.h"

#include <QStringList>

namespace calvora {

QString formaterTelephone(const QString& saisie)
{
    QString chiffres;
    for (const QChar c : saisie)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            chiffres += c;
    if (chiffres.isEmpty())
        return {};
    QStringList groupes;
    int i = 0;
    // For example, "06.12-345" keeps "0612345", seven digits, which gives "0 61 23 45"; text
    // without digits gives an empty string.
    if (chiffres.size() % 2 == 1) {
        groupes << chiffres.left(1);
        i = 1;
    }
    for (; i < chiffres.size(); i += 2)
        groupes << chiffres.mid(i, 2);
    return groupes.join(QLatin1Char(' '));
}

} // namespace calvora
