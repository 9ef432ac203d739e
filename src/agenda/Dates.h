#pragma once
// Date routines of the agenda: the two date texts ("dd/mm/yyyy" is the key, yyyy/mm/dd
// only sorts), French month and weekday names, month lengths, Easter and the French
// public holidays. Pure functions.
#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace calvora {

// Full month names, January first.
extern const std::array<QString, 12> kNomsMois;
// Lower-case weekday names, Monday first.
extern const std::array<QString, 7> kJoursSemaine;

// Maximum of representatives per weekday, Monday first.
using PlafondsJour = std::array<std::int16_t, 7>;

QString Date_Vers_AMJ(const QString& jma);
QString Date_Vers_JMA(const QString& amj);
// "01".."12" for an exact full month name, else empty.
QString Numero_Mois(const QString& nomMois);
// Days of the month named in upper case, for the year of the year text (its last four
// characters); 0 for an unknown name.
int Jours_Du_Mois(const QString& nomMoisMajuscules, const QString& an);
// True when nombre has reached the cap of that weekday; false for an unknown name.
bool Maximum_Atteint(const PlafondsJour& plafonds, const QString& jourSemaine, std::int16_t nombre);
QDate Date_Paques(std::int16_t an);
// "ddmmNom;ddmmNom;..." : the eight fixed holidays then the five movable ones.
QString Jours_Feries(const QString& an);

// d as "dd/mm/yyyy".
QString texteJour(const QDate& d);
// The long French label "dddd dd MMM yyyy" split in its four words: weekday in lower
// case, two-digit day, abbreviated month ("janv."), year.
std::array<QString, 4> libelleJour(const QDate& d);

} // namespace calvora
