#pragma once
// What the month grid shows: texts and colours of the 31 x 5 cells for one doctor and
// month, from the month's visits, the absence text and the weekday caps. Pure.
#include "agenda/Dates.h"

#include <QColor>
#include <QStringList>
#include <array>
#include <vector>

namespace calvora {

inline const QColor kOr(242, 213, 70);          // maximum reached; shown month
inline const QColor kSelecteurMois(255, 245, 179);
inline const QColor kNoir(1, 1, 1);             // absence
inline const QColor kBlanc(255, 255, 255);
inline const QColor kFondAujourdhui(238, 241, 252);
inline const QColor kTexteAujourdhui(255, 0, 76);
inline const QColor kTexteComptePlein(48, 126, 173);

struct Cellule {
    QString texte;
    QColor fond;    // invalid: the grid's default
    QColor couleur; // invalid: the grid's default
    bool gras = false;
};

using LigneGrille = std::array<Cellule, 5>;
using Grille = std::array<LigneGrille, 31>;

struct MoisAffiche {
    int indexMois = 0;          // 0..11
    QString an;                 // text of the year box
    QStringList joursVisites;   // Jour column of each visit of the month (one per visit)
    QString absences;           // the absence file's lines joined
    PlafondsJour plafonds{};
    QDate aujourdhui;
    // False when the month's visits, or the caps file, could not be read: the grid then
    // shows no count, or no day as full, rather than figures made of a failed read.
    bool visitesLues = true;
    bool plafondsLus = true;
};

Grille dessinerMois(const MoisAffiche& m);

// The seven caps read from a caps file line (numbers separated by spaces or commas);
// missing or unreadable values are 0.
PlafondsJour lirePlafonds(const QString& ligne);
// The caps file line: each figure as sign position, digits and one space.
QString lignePlafonds(const PlafondsJour& p);

// File names of a doctor's data files, the doctor's list line as shown (two leading
// spaces included).
QString nomFichierAbsences(const QString& ligneMedecin);
// prefixe + the line + ".txt", always a plain name of the data directory.
QString nomDeFichierMedecin(const QString& prefixe, const QString& ligneMedecin);
QString nomFichierPlafonds(const QString& ligneMedecin);

} // namespace calvora
