/*
 * Checks the date helpers and the month grid against expected values written out by hand. The
 * first tests cover several helpers: day/month/year and year/month/day text, month names that must
 * match one exact French spelling, daily caps, Easter and the holiday list, and French day labels.
 * The second half builds a MoisAffiche with the local helper, draws it with dessinerMois and reads
 * the Grille cells for text, bold and colours. Day 1 is row 0. Column 0 holds the weekday, 1 the
 * two-digit day, 2 the month, 3 the year and 4 the visit count.
 */
#include "ImpressionQt.h"
#include "agenda/Calendrier.h"
#include "agenda/Dates.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace calvora;

TEST(Dates, ConversionsEntreLesDeuxFormes)
{
    // Each pair is one date in both forms. Checking both directions on each pair shows the two
    // conversions undo each other, across a century and a year boundary.
    const struct { const char* jma; const char* amj; } cas[] = {
        {"05/03/2014", "2014/03/05"}, {"31/12/1999", "1999/12/31"}, {"01/01/2000", "2000/01/01"}};
    for (const auto& c : cas) {
        EXPECT_EQ(Date_Vers_AMJ(QString::fromUtf8(c.jma)), QString::fromUtf8(c.amj));
        EXPECT_EQ(Date_Vers_JMA(QString::fromUtf8(c.amj)), QString::fromUtf8(c.jma));
    }
}

TEST(Dates, NumeroMoisExactEtSensibleALaCasse)
{
    // Numero_Mois gives a two-digit month number only for the title-case accented name. Lowercase,
    // unaccented or all-caps input gives an empty QString, and so does empty input.
    EXPECT_EQ(Numero_Mois(QStringLiteral("Janvier")), QStringLiteral("01"));
    EXPECT_EQ(Numero_Mois(QStringLiteral("Février")), QStringLiteral("02"));
    EXPECT_EQ(Numero_Mois(QStringLiteral("Août")), QStringLiteral("08"));
    EXPECT_EQ(Numero_Mois(QStringLiteral("Décembre")), QStringLiteral("12"));
    EXPECT_EQ(Numero_Mois(QStringLiteral("fevrier")), QString());
    EXPECT_EQ(Numero_Mois(QStringLiteral("FÉVRIER")), QString());
    EXPECT_EQ(Numero_Mois(QString()), QString());
}

TEST(Dates, JoursDuMois)
{
    // Jours_Du_Mois only accepts the all-caps accented name, which is the opposite spelling from
    // Numero_Mois; anything else gives 0. Worked leap cases: 2016 divides by 4, so 29 days; 1900
    // divides by 100 but not 400, so 28; 2000 and 2400 divide by 400, so 29.
    const struct { const char* mois; const char* an; int jours; } cas[] = {
        {"JANVIER", "2014", 31}, {"AVRIL", "2014", 30}, {"AOÛT", "2014", 31}, {"DÉCEMBRE", "2014", 31},
        {"SEPTEMBRE", "2014", 30}, {"FÉVRIER", "2016", 29}, {"FÉVRIER", "2015", 28}, {"FÉVRIER", "2000", 29},
        // 29 February 2100 does not exist: the Gregorian rule, not "every fourth year".
        {"FÉVRIER", "2100", 28}, {"FÉVRIER", "1900", 28}, {"FÉVRIER", "2400", 29},
        {"Février", "2016", 0}, {"FEVRIER", "2016", 0}, {"", "2016", 0}};
    // The month and year are streamed into the failure message so a failing row can be found in
    // the table.
    for (const auto& c : cas)
        EXPECT_EQ(Jours_Du_Mois(QString::fromUtf8(c.mois), QString::fromUtf8(c.an)), c.jours) << c.mois << " " << c.an;
}

TEST(Dates, MaximumAtteint)
{
    // A default-built PlafondsJour has every cap at zero, and a count of 0 already reaches a zero
    // cap.
    PlafondsJour zero{};
    EXPECT_TRUE(Maximum_Atteint(zero, QStringLiteral("mardi"), 0));
    // The seven caps run Monday first: the fifth value, 2, is Friday's, and the last two zeros are
    // Saturday and Sunday. A cap is reached when the count is at least the cap: Tuesday 2 < 3
    // gives false, 3 gives true, and Friday 4 ≥ 2 gives true.
    PlafondsJour p{3, 3, 3, 3, 2, 0, 0};
    EXPECT_FALSE(Maximum_Atteint(p, QStringLiteral("mardi"), 2));
    EXPECT_TRUE(Maximum_Atteint(p, QStringLiteral("mardi"), 3));
    EXPECT_TRUE(Maximum_Atteint(p, QStringLiteral("vendredi"), 4));
    EXPECT_TRUE(Maximum_Atteint(p, QStringLiteral("dimanche"), 0));
    // The day name must be lowercase. "Mardi" or an unknown name gives false, even with a large
    // count or a zero cap.
    EXPECT_FALSE(Maximum_Atteint(p, QStringLiteral("Mardi"), 10));
    EXPECT_FALSE(Maximum_Atteint(zero, QStringLiteral("jour"), 0));
}

TEST(Dates, PaquesSurDeNombreusesAnnees)
{
    // The table includes both extremes: 22 March (1818, 2285) and 25 April (1943, 2038).
    const struct { int an, mois, jour; } cas[] = {
        {1818, 3, 22}, {1943, 4, 25}, {2000, 4, 23}, {2008, 3, 23}, {2011, 4, 24}, {2014, 4, 20},
        {2019, 4, 21}, {2024, 3, 31}, {2025, 4, 20}, {2026, 4, 5},  {2038, 4, 25}, {2285, 3, 22}};
    for (const auto& c : cas)
        EXPECT_EQ(Date_Paques(c.an), QDate(c.an, c.mois, c.jour)) << c.an;
    // Always a Sunday between 22 March and 25 April.
    for (int an = 1600; an <= 2500; ++an) {
        const QDate p = Date_Paques(an);
        // Qt numbers Sunday as 7. ASSERT stops at the first wrong year instead of reporting
        // hundreds of failures.
        ASSERT_EQ(p.dayOfWeek(), 7) << an;
        ASSERT_GE(p, QDate(an, 3, 22)) << an;
        ASSERT_LE(p, QDate(an, 4, 25)) << an;
    }
}

TEST(Dates, JoursFeries)
{
    // Entries are ddmm followed by a label and joined by ';' with no trailing separator. There are
    // eight fixed days, then five taken from Easter: Sunday, Monday (+1), Ascension (+39),
    // Pentecost (+49) and its Monday (+50). For 2014, Easter is 20 April and 20 April + 39 days is
    // 29 May, giving 2905.
    EXPECT_EQ(Jours_Feries(QStringLiteral("2014")),
              QStringLiteral("0101Jour de l'an;0105Fête du travail;0805Victoire 1945;1407Fête nationale;"
                             "1508Assomption;0111Toussaint;1111Armistice 1918;2512Noël;2004Pâques;"
                             "2104Lundi de Pâques;2905Jeudi de l'Ascencion;0806Pentecôte;0906Lundi de Pentecôte"));
    const QStringList e2011 = Jours_Feries(QStringLiteral("2011")).split(QLatin1Char(';'));
    ASSERT_EQ(e2011.size(), 13);
    // 2011 Easter falls on 24 April, so Ascension is 24 April + 39 = 2 June. The mobile days
    // therefore sit at indices 8 to 12.
    const char* mobiles[] = {"2404", "2504", "0206", "1206", "1306"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(e2011[8 + i].left(4), QLatin1String(mobiles[i]));
    // Over three centuries the list always has 13 entries, and New Year and Christmas keep their
    // places.
    for (int an = 1900; an <= 2200; ++an) {
        const QStringList e = Jours_Feries(QString::number(an)).split(QLatin1Char(';'));
        ASSERT_EQ(e.size(), 13) << an;
        EXPECT_EQ(e[0], QStringLiteral("0101Jour de l'an"));
        EXPECT_EQ(e[7], QStringLiteral("2512Noël"));
    }
    // The leading numeric part of the year text counts.
    EXPECT_EQ(Jours_Feries(QStringLiteral("2014 ")), Jours_Feries(QStringLiteral("2014")));
}

TEST(Dates, LibelleDuJourEnFrancais)
{
    // 5 January 2014 is a Sunday. The four parts are weekday, zero-padded day, abbreviated month
    // with its dot, and year.
    const auto l = libelleJour(QDate(2014, 1, 5));
    EXPECT_EQ(l[0], QStringLiteral("dimanche"));
    EXPECT_EQ(l[1], QStringLiteral("05"));
    EXPECT_EQ(l[2], QStringLiteral("janv."));
    EXPECT_EQ(l[3], QStringLiteral("2014"));
    EXPECT_EQ(libelleJour(QDate(2014, 8, 15))[2], QStringLiteral("août"));
    EXPECT_EQ(libelleJour(QDate(2014, 2, 3))[2], QStringLiteral("févr."));
    // A whole year against tables written out here, the weekday counted from the
    // first of January 2014, a Wednesday: nothing taken from the code or its locale.
    const QStringList jours = {"lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi", "dimanche"};
    const QStringList moisCourts = {"janv.", "févr.", "mars", "avr.", "mai", "juin",
                                    "juil.", "août", "sept.", "oct.", "nov.", "déc."};
    // Index 2 is "mercredi" in the Monday-first table, matching 1 January 2014. The loop then
    // steps the date and the index together, with % 7 wrapping Sunday back to Monday.
    int jourSemaine = 2;
    for (QDate d(2014, 1, 1); d.year() == 2014; d = d.addDays(1), jourSemaine = (jourSemaine + 1) % 7) {
        const auto w = libelleJour(d);
        ASSERT_EQ(w[0], jours[jourSemaine]) << d.toString(Qt::ISODate).toStdString();
        ASSERT_EQ(w[1], QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0')));
        ASSERT_EQ(w[2], moisCourts[d.month() - 1]);
        ASSERT_EQ(w[3], QStringLiteral("2014"));
        // texteJour must give dd/mm/yyyy, zero-padded and built from the same day text as
        // libelleJour.
        ASSERT_EQ(texteJour(d), QStringLiteral("%1/%2/2014").arg(w[1]).arg(d.month(), 2, 10, QLatin1Char('0')));
    }
}

// ---------------------------------------------------------------- month grid

namespace {
// indexMois counts from zero (1 is February, 2 March, 3 April in the tests below). A cap of 9 on
// every day keeps days from being full unless a test lowers a cap. The "today" date of 1 January
// 2000 lies outside every tested month, so no cell gets today's colours.
MoisAffiche mois(int index, const char* an)
{
    MoisAffiche m;
    m.indexMois = index;
    m.an = QString::fromUtf8(an);
    m.plafonds = {9, 9, 9, 9, 9, 9, 9};
    m.aujourdhui = QDate(2000, 1, 1);
    return m;
}
// The grid has more rows than the month has days, so only rows with a day number count. The result
// is the month's length.
int joursDessines(const Grille& g)
{
    int n = 0;
    for (const auto& l : g)
        n += l[1].texte.isEmpty() ? 0 : 1;
    return n;
}
} // namespace

TEST(Calendrier, NombreDeLignesDuMois)
{
    EXPECT_EQ(joursDessines(dessinerMois(mois(1, "2016"))), 29);
    EXPECT_EQ(joursDessines(dessinerMois(mois(1, "2015"))), 28);
    EXPECT_EQ(joursDessines(dessinerMois(mois(1, "2100"))), 28);
    const Grille avril = dessinerMois(mois(3, "2014"));
    EXPECT_EQ(joursDessines(avril), 30);
    // Row 30 would be 31 April. The row exists but stays blank in every column, so the grid always
    // reserves 31 rows.
    EXPECT_TRUE(avril[30][0].texte.isEmpty());
    EXPECT_TRUE(avril[30][4].texte.isEmpty());
}

TEST(Calendrier, TextesEtCompteDesVisites)
{
    MoisAffiche m = mois(2, "2014");
    // Each string is the day of one visit, and duplicates count separately. Day 05 appears twice
    // and gives "2    labo(s)"; day 17 gives 1; days with no visit show 0.
    m.joursVisites = {QStringLiteral("05"), QStringLiteral("05"), QStringLiteral("17")};
    const Grille g = dessinerMois(m);
    EXPECT_EQ(g[4][0].texte, QStringLiteral("mercredi"));
    EXPECT_EQ(g[4][1].texte, QStringLiteral("05"));
    EXPECT_EQ(g[4][2].texte, QStringLiteral("mars"));
    EXPECT_EQ(g[4][3].texte, QStringLiteral("2014"));
    EXPECT_EQ(g[4][4].texte, QStringLiteral("2    labo(s)"));
    EXPECT_EQ(g[16][4].texte, QStringLiteral("1    labo(s)"));
    EXPECT_EQ(g[0][4].texte, QStringLiteral("0    labo(s)"));
    // The weekday, day number and count are bold, the month is not.
    EXPECT_TRUE(g[4][0].gras && g[4][1].gras && !g[4][2].gras && g[4][4].gras);
    // With no cap reached, no absence and not today, no background is set, so the QColor stays
    // invalid.
    EXPECT_FALSE(g[4][0].fond.isValid());
}

TEST(Calendrier, CouleursMaximumAbsenceAujourdhui)
{
    MoisAffiche m = mois(2, "2014");
    m.plafonds = {9, 1, 9, 9, 9, 9, 9}; // Tuesday: one visitor
    m.joursVisites = {QStringLiteral("04"), QStringLiteral("11")};
    // The absences are dd/mm/yyyy dates packed end to end with no separator: 11 and 12 March.
    m.absences = QStringLiteral("11/03/201412/03/2014");
    m.aujourdhui = QDate(2014, 3, 12);
    const Grille g = dessinerMois(m);
    // Tuesday 4: full.
    EXPECT_EQ(g[3][0].fond, kOr);
    EXPECT_EQ(g[3][1].fond, kOr);
    EXPECT_EQ(g[3][4].fond, kOr);
    EXPECT_EQ(g[3][4].couleur, kTexteComptePlein);
    // Tuesday 11: full and absent, black wins.
    EXPECT_EQ(g[10][0].fond, kNoir);
    EXPECT_EQ(g[10][0].texte, QStringLiteral("Abs - mardi"));
    EXPECT_EQ(g[10][4].fond, kNoir);
    EXPECT_EQ(g[10][4].couleur, kBlanc);
    // Wednesday 12: absent and today.
    EXPECT_EQ(g[11][0].texte, QStringLiteral("  Abs - mercredi"));
    EXPECT_EQ(g[11][0].fond, kFondAujourdhui);
    EXPECT_EQ(g[11][0].couleur, kTexteAujourdhui);
    EXPECT_EQ(g[11][1].fond, kNoir);
    EXPECT_EQ(g[11][1].couleur, kTexteAujourdhui);
    EXPECT_EQ(g[11][4].couleur, kBlanc);
    // Visits or caps that could not be read: no count and no day full, rather than
    // zeros drawn as figures; absences still drawn.
    for (const bool visites : {false, true}) {
        // visitesLues and plafondsLus are turned off one at a time. With unread visits the count
        // cell is empty. With unread caps the count still shows but day 4 is not gold. Either way,
        // the absence on the 11th is still black.
        MoisAffiche inconnu = m;
        inconnu.visitesLues = visites;
        inconnu.plafondsLus = !visites;
        const Grille x = dessinerMois(inconnu);
        EXPECT_EQ(x[3][0].fond.isValid(), false) << visites;
        EXPECT_EQ(x[3][4].texte, visites ? QStringLiteral("1    labo(s)") : QString());
        EXPECT_EQ(x[10][0].fond, kNoir);
    }
    // No caps file: every day is full, each of the month's 31 days checked.
    MoisAffiche sans = mois(2, "2014");
    // Empty caps work like the zero caps above: a count of 0 already reaches them, so every day of
    // March is gold.
    sans.plafonds = {};
    int jours = 0;
    for (const auto& l : dessinerMois(sans)) {
        if (!l[1].texte.isEmpty()) {
            EXPECT_EQ(l[1].fond, kOr) << l[1].texte.toStdString();
            ++jours;
        }
    }
    EXPECT_EQ(jours, 31);
}

TEST(Calendrier, FichierDesPlafonds)
{
    const PlafondsJour p{3, 3, 3, 3, 2, 0, 0};
    // Each figure is written with a sign slot, then the digits, then a space: 3 becomes " 3 ", -1
    // becomes "-1 ", 12 becomes " 12 ".
    EXPECT_EQ(lignePlafonds(p), QStringLiteral(" 3  3  3  3  2  0  0 "));
    EXPECT_EQ(lirePlafonds(lignePlafonds(p)), p);
    // Commas and runs of spaces both separate values.
    EXPECT_EQ(lirePlafonds(QStringLiteral("1,2, 3  4 5 6 7")), (PlafondsJour{1, 2, 3, 4, 5, 6, 7}));
    // Missing values read as 0, and a negative figure survives the round trip.
    EXPECT_EQ(lirePlafonds(QStringLiteral("-1 2")), (PlafondsJour{-1, 2, 0, 0, 0, 0, 0}));
    EXPECT_EQ(lignePlafonds({-1, 12, 0, 0, 0, 0, 0}), QStringLiteral("-1  12  0  0  0  0  0 "));
    // The name is kept as given, leading spaces included, between a fixed prefix and ".txt".
    EXPECT_EQ(nomFichierAbsences(QStringLiteral("  DUPONT")), QStringLiteral("Absences  DUPONT.txt"));
    EXPECT_EQ(nomFichierPlafonds(QStringLiteral("  DUPONT")), QStringLiteral("Passages  DUPONT.txt"));
    // Slashes and backslashes become underscores; dots are left as they are.
    EXPECT_EQ(nomFichierAbsences(QStringLiteral("  ../../ETC\\X")), QStringLiteral("Absences  .._.._ETC_X.txt"));
}
