/*
 * Reads typed dates and turns the absence file's lines into the window's sorted list and its count
 * label.
 */
#include "doctors/Absences.h"

#include "agenda/Dates.h"

#include <algorithm>

namespace calvora {

std::optional<QDate> lireDateSaisie(const QString& texte)
{
    // "05/03/2014" and "5/3/2014" both parse; an impossible day such as 31/02 gives nothing.
    const QDate d = QDate::fromString(texte.trimmed(), QStringLiteral("d/M/yyyy"));
    if (!d.isValid())
        return std::nullopt;
    return d;
}

QStringList lignesAbsences(const QStringList& lignesFichier)
{
    QStringList cles;
    for (const QString& l : lignesFichier)
        cles << Date_Vers_AMJ(l);
    std::stable_sort(cles.begin(), cles.end());
    QStringList r;
    for (const QString& c : cles)
        r << QStringLiteral("   ") + Date_Vers_JMA(c);
    return r;
}

QString libelleAbsences(int nombre)
{
    return QString::number(nombre) + QStringLiteral(" jour(s) d'absence");
}

} // namespace calvora
