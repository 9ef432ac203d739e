#pragma once
// A doctor's absence dates: one "dd/mm/yyyy" a line in "Absences" + list line + ".txt",
// in the order added. Pure helpers of the absence window.
#include <QDate>
#include <QStringList>
#include <optional>

namespace calvora {

// A date typed in a box: "dd/mm/yyyy", or without leading zeros ("5/3/2014").
std::optional<QDate> lireDateSaisie(const QString& texte);

// The list lines for the file's lines: three spaces and the date, in calendar order
// (equal dates stay twice).
QStringList lignesAbsences(const QStringList& lignesFichier);

// "N jour(s) d'absence".
QString libelleAbsences(int nombre);

} // namespace calvora
