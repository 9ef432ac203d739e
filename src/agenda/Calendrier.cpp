/*
 * Builds one doctor's month grid and reads and writes a caps file line and the doctor's file
 * names. dessinerMois goes through each day of the month once: it counts that day's visits, checks
 * the absence text and compares the count against the weekday cap. It then applies the colours in
 * a fixed order, so that a later case overrides an earlier one.
 */
#include "agenda/Calendrier.h"

#include <QRegularExpression>

namespace calvora {

Grille dessinerMois(const MoisAffiche& m)
{
    Grille g{};
    const QString nom = kNomsMois[m.indexMois];
    // The year is the last four characters of the year box's text. Only the first n rows are
    // filled, and the rest of the 31 stay default cells.
    const int n = Jours_Du_Mois(nom.toUpper(), m.an);
    const int annee = m.an.right(4).toInt();
    for (int d = 1; d <= n; ++d) {
        const QDate date(annee, m.indexMois + 1, d);
        const QString cle = texteJour(date);
        const auto w = libelleJour(date);
        // The count is the visits whose Jour column equals w[1]. The caps are looked up by w[0].
        const auto c = static_cast<std::int16_t>(m.joursVisites.count(w[1]));
        const bool plein = m.visitesLues && m.plafondsLus && Maximum_Atteint(m.plafonds, w[0], c);
        const bool absent = m.absences.contains(cle);
        const bool auj = date == m.aujourdhui;
        LigneGrille& l = g[d - 1];

        Cellule& c0 = l[0];
        if (plein)
            c0.fond = kOr;
        c0.gras = true;
        c0.texte = w[0];
        // Absence overrides the full-day gold, and today overrides both in this cell while its
        // text keeps the Abs mark.
        if (absent) {
            c0.fond = kNoir;
            c0.couleur = kBlanc;
            c0.texte = QStringLiteral("Abs - ") + w[0];
        }
        if (auj) {
            c0.fond = kFondAujourdhui;
            c0.couleur = kTexteAujourdhui;
            c0.texte = (absent ? QStringLiteral("  Abs - ") : QStringLiteral("  ")) + w[0];
        }

        for (int col = 1; col <= 3; ++col) {
            Cellule& x = l[col];
            if (plein)
                x.fond = kOr;
            if (absent) {
                x.fond = kNoir;
                x.couleur = kBlanc;
            }
            x.gras = col == 1;
            x.texte = w[col];
            // In these columns today changes only the text colour, so an absent or full day keeps
            // its background.
            if (auj)
                x.couleur = kTexteAujourdhui;
        }

        Cellule& c4 = l[4];
        if (plein) {
            c4.fond = kOr;
            c4.couleur = kTexteComptePlein;
        }
        if (absent) {
            c4.fond = kNoir;
            c4.couleur = kBlanc;
        }
        c4.gras = true;
        // Without the month's visits the count cell stays blank rather than showing 0.
        if (m.visitesLues)
            c4.texte = QString::number(c) + QStringLiteral("    labo(s)");
    }
    return g;
}

PlafondsJour lirePlafonds(const QString& ligne)
{
    PlafondsJour p{};
    static const QRegularExpression separateurs(QStringLiteral("[ ,]+"));
    const QStringList morceaux = ligne.split(separateurs, Qt::SkipEmptyParts);
    // Only the first seven pieces count, and an unreadable or out-of-range piece leaves 0, so "3,
    // x 5" gives 3, 0, 5 and the rest 0.
    for (int i = 0; i < 7 && i < morceaux.size(); ++i) {
        bool ok = false;
        const int v = morceaux[i].toInt(&ok);
        if (ok && v >= -32768 && v <= 32767)
            p[i] = static_cast<std::int16_t>(v);
    }
    return p;
}

QString lignePlafonds(const PlafondsJour& p)
{
    QString s;
    // Each figure takes a sign position, so 3 and -2 give " 3 -2 ", which lirePlafonds splits back
    // on the spaces.
    for (const auto v : p)
        s += (v < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + QString::number(std::abs(int(v))) +
             QLatin1Char(' ');
    return s;
}

QString nomDeFichierMedecin(const QString& prefixe, const QString& ligneMedecin)
{
    // A doctor's name is part of a file name of the data directory and never leads
    // out of it: a separator in it (possible only in a Medecin.ini edited by hand)
    // stands as an underscore.
    QString nom = ligneMedecin;
    nom.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    // For example, prefix "Passages" and line "  A/B" give "Passages  A_B.txt".
    return prefixe + nom + QStringLiteral(".txt");
}

QString nomFichierAbsences(const QString& ligneMedecin)
{
    return nomDeFichierMedecin(QStringLiteral("Absences"), ligneMedecin);
}

QString nomFichierPlafonds(const QString& ligneMedecin)
{
    return nomDeFichierMedecin(QStringLiteral("Passages"), ligneMedecin);
}

} // namespace calvora
