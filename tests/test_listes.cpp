#include "LectureICalendrier.h"
#include "Moteurs.h"
#include "ImpressionQt.h"
#include "agenda/Dates.h"
#include "agenda/ExportCalendrier.h"
#include "agenda/ListesRV.h"
#include "products/Produits.h"
#include "common/Tri.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QFile>
#include <gtest/gtest.h>
#include <numeric>
#include <sqlite3.h>

using namespace calvora;

namespace {
LigneVisite v(const char* labo, const char* j, const char* m, const char* a, const char* h = "")
{
    LigneVisite x;
    x.medecin = QStringLiteral("DUPONT");
    x.labo = QString::fromUtf8(labo);
    x.jour = QString::fromUtf8(j);
    x.mois = QString::fromUtf8(m);
    x.an = QString::fromUtf8(a);
    x.heure = QString::fromUtf8(h);
    return x;
}
} // namespace

TEST(Tri, OrdreAlphabetiqueSansCasseNiAccents)
{
    EXPECT_EQ(trier({"  zeta", "  ÉCLAIR", "  Alpha", "  edEn", "  ECHO", "  beta"}),
              (QStringList{"  Alpha", "  beta", "  ECHO", "  ÉCLAIR", "  edEn", "  zeta"}));
    EXPECT_LT(comparerTexte("2013/12/20    B", "2014/01/05    A"), 0);
    // The ligatures sort as their two letters, not after Z.
    EXPECT_EQ(trier({"  ZOO", "  ŒUVRE", "  OFFRE", "  ÆTHER", "  ODE", "  AFFUT", "  ADE", "  œil", "  æon"}),
              (QStringList{"  ADE", "  æon", "  ÆTHER", "  AFFUT", "  ODE", "  œil", "  ŒUVRE", "  OFFRE", "  ZOO"}));
    EXPECT_LT(comparerTexte("  ŒUVRE", "  OFFRE"), 0);
    EXPECT_GT(comparerTexte("  ŒUVRE", "  ODE"), 0);
    EXPECT_LT(comparerTexte("  ÆTHER", "  ZOO"), 0);
}

// Every Latin-1 character sorts where its canonical decomposition puts it (accents
// dropped, case folded), alone and beside a character outside Latin-1 (Œ, ŉ), whatever
// way the key is made.
TEST(Tri, ChaqueLettreLatineSeClasseParSaDecomposition)
{
    const auto reference = [](const QString& s) {
        QString cle;
        for (const QChar c : s.normalized(QString::NormalizationForm_D)) {
            if (c.category() == QChar::Mark_NonSpacing)
                continue;
            const QChar p = c.toCaseFolded();
            cle += p == QChar(0x0153) ? QStringLiteral("oe") : p == QChar(0x00E6) ? QStringLiteral("ae") : QString(p);
        }
        return cle;
    };
    const auto signe = [](int x) { return (x > 0) - (x < 0); };
    QStringList textes;
    for (int i = 0x20; i <= 0xFF; ++i)
        if (i < 0x7F || i >= 0xA0)
            for (const QString& fin : {QStringLiteral("m"), QStringLiteral("Œ"), QStringLiteral("ŉ")})
                textes << QStringLiteral("  E") + QChar(i) + fin;
    int ecarts = 0;
    for (const QString& a : textes)
        for (const QString& b : textes) {
            // Plain ASCII on both sides is compared without case alone, as before.
            bool ascii = true;
            for (const QChar c : a + b)
                ascii = ascii && c.unicode() < 0x80;
            if (ascii)
                continue;
            int attendu = QString::compare(reference(a), reference(b), Qt::CaseSensitive);
            if (attendu == 0)
                attendu = QString::compare(a, b, Qt::CaseSensitive);
            if (signe(comparerTexte(a, b)) != signe(attendu) && ++ecarts <= 5)
                ADD_FAILURE() << qPrintable(a) << " / " << qPrintable(b);
        }
    EXPECT_EQ(ecarts, 0);
    // And the whole list sorted at once agrees with the pairs.
    QStringList attendue = textes;
    std::stable_sort(attendue.begin(), attendue.end(),
                     [&](const QString& a, const QString& b) { return comparerTexte(a, b) < 0; });
    EXPECT_EQ(trier(textes), attendue);
}

// A list found in order is taken as it is: every list one swap away from order comes
// back in order, and the sorted list itself unchanged, for Latin-1 letters (whose keys
// are compared unit by unit), case, prefixes, and with ligatures past Latin-1 too.
TEST(Tri, UneListeUnEchangeHorsDOrdreEstTriee)
{
    QStringList latin1{QStringLiteral("  a"), QStringLiteral("  ab"), QStringLiteral("  Alpha"),
                       QStringLiteral("  alpha"), QStringLiteral("  æon"), QStringLiteral("  ÆTHER")};
    for (int i = 0xC0; i <= 0xFF; ++i)
        latin1 << QStringLiteral("  E") + QChar(i) + QStringLiteral("m") << QStringLiteral("  e") + QChar(i);
    const QStringList audela = latin1 + QStringList{QStringLiteral("  œil"), QStringLiteral("  ŒUVRE"),
                                                    QStringLiteral("  EÉŒ"), QStringLiteral("  eéœ")};
    for (const QStringList& textes : {latin1, audela}) {
        QStringList enOrdre = textes;
        std::stable_sort(enOrdre.begin(), enOrdre.end(),
                         [&](const QString& a, const QString& b) { return comparerTexte(a, b) < 0; });
        EXPECT_EQ(trier(enOrdre), enOrdre);
        int ecarts = 0;
        for (qsizetype i = 0; i + 1 < enOrdre.size(); ++i) {
            if (comparerTexte(enOrdre[i], enOrdre[i + 1]) == 0)
                continue;
            QStringList echangee = enOrdre;
            echangee.swapItemsAt(i, i + 1);
            const QStringList paire{enOrdre[i], enOrdre[i + 1]};
            if ((trier(echangee) != enOrdre || trier({paire[1], paire[0]}) != paire || trier(paire) != paire) &&
                ++ecarts <= 5)
                ADD_FAILURE() << qPrintable(enOrdre[i]) << " / " << qPrintable(enOrdre[i + 1]);
        }
        EXPECT_EQ(ecarts, 0);
    }
}

// A list in order followed by lines added at its end, as the catalogue file grows: sorted
// as a whole list is, whatever the tail (none, one line, some, every line moved to the
// end), with equals (the same text, or the same letters in another case) kept in their
// order, first those of the start.
TEST(Tri, UneListeEnOrdreSuivieDeLignesAjoutees)
{
    QStringList textes{QStringLiteral("  a"), QStringLiteral("  ab"), QStringLiteral("  Alpha"), QStringLiteral("  alpha"),
                       QStringLiteral("  æon"), QStringLiteral("  ÆTHER"), QStringLiteral("  œil"), QStringLiteral("  ŒUVRE"),
                       QStringLiteral("  EÉŒ"), QStringLiteral("  eéœ"), QStringLiteral("  zèbre"), QStringLiteral("  Zebre")};
    for (int i = 0xC0; i <= 0xFF; i += 3)
        textes << QStringLiteral("  E") + QChar(i) + QStringLiteral("m");
    const auto avant = [](const QString& a, const QString& b) { return comparerTexte(a, b) < 0; };
    QStringList enOrdre = textes;
    std::stable_sort(enOrdre.begin(), enOrdre.end(), avant);
    // Lines taken out of the ordered list by a step, and appended in reverse order (the
    // order they were typed in), the same text again at the very end.
    for (const int pas : {1, 2, 5, 1000}) {
        SCOPED_TRACE(pas);
        QStringList debut, ajoutees;
        for (qsizetype i = 0; i < enOrdre.size(); ++i)
            (pas < 1000 && i % pas == 0 ? ajoutees : debut) << enOrdre[i];
        std::reverse(ajoutees.begin(), ajoutees.end());
        const QStringList fichier = debut + ajoutees + QStringList{debut.value(0, enOrdre[0])};
        QStringList attendue = fichier;
        std::stable_sort(attendue.begin(), attendue.end(), avant);
        EXPECT_EQ(trier(fichier), attendue);
        // The positions: of two equal lines, the one met first in the file comes first.
        std::vector<qsizetype> positions(std::size_t(fichier.size()));
        std::iota(positions.begin(), positions.end(), qsizetype(0));
        std::stable_sort(positions.begin(), positions.end(),
                         [&](qsizetype a, qsizetype b) { return avant(fichier[a], fichier[b]); });
        EXPECT_EQ(ordreTrie(fichier), positions);
    }
}

TEST(ListesRV, ListeDuJourEtInfobulle)
{
    const QDate auj(2014, 3, 10);
    const auto l = construireListesMedecin(
        {v("GAMMA", "10", "03", "2014"), v("ALPHA", "10", "03", "2014", "10H30"), v("BETA", "11", "03", "2014")}, auj);
    ASSERT_EQ(l.jour, (QStringList{" ALPHA  [_ 10H30 _]", " GAMMA"}));
    EXPECT_EQ(infobulleEntreeJour(l.jour[0]), QStringLiteral(" ALPHA  [ 10H30 ]  "));
    EXPECT_EQ(laboDeEntreeJour(l.jour[0]), QStringLiteral("ALPHA"));
    EXPECT_EQ(laboDeEntreeJour(l.jour[1]), QStringLiteral("GAMMA"));
    EXPECT_TRUE(l.historique.isEmpty());
}

TEST(ListesRV, HistoriquePlusRecentDAbordSansLesVisitesAVenir)
{
    const auto l = construireListesMedecin({v("A", "05", "01", "2014"), v("B", "20", "12", "2013"),
                                            v("C", "03", "03", "2014"), v("D", "20", "03", "2014")},
                                           QDate(2014, 3, 10));
    EXPECT_EQ(l.historique, (QStringList{"  03/03/2014      C", "  05/01/2014      A", "  20/12/2013      B"}));
}

TEST(ListesRV, ListeDuLaboratoire)
{
    EXPECT_EQ(construireListeLabo({v("A", "05", "01", "2014"), v("A", "20", "03", "2015", "09H15"),
                                   v("A", "03", "03", "2014")}),
              (QStringList{"20/03/2015  (09H15)", "03/03/2014  (libre)", "05/01/2014  (libre)"}));
}

// Rows of older stores and hand edits are listed readably and in date order; each
// entry keeps its row's number.
TEST(ListesRV, DatesStockeesDeToutesFormes)
{
    const struct {
        const char *jour, *mois, *an, *texte;
    } cas[] = {
        {"05", "03", "2014", "05/03/2014"}, {"5", "3", "2014", "05/03/2014"}, {" 7", "3 ", "2014 ", "07/03/2014"},
        {"10", "03", "0", "10/03/0"},       {"1", "1", "99999", "01/01/99999"}, {"x", "", "abc", "x//abc"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(texteDateVisite(v("A", c.jour, c.mois, c.an)), QString::fromUtf8(c.texte)) << c.jour << c.mois << c.an;

    std::vector<LigneVisite> lignes = {v("A", "5", "3", "2014"), v("A", "10", "03", "0"), v("A", "1", "1", "99999"),
                                       v("A", "20", "12", "2013", "09H00")};
    for (std::size_t i = 0; i < lignes.size(); ++i)
        lignes[i].num = qint64(i + 1);
    const auto e = entreesListeLabo(lignes);
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].texte, QStringLiteral("01/01/99999  (libre)"));
    EXPECT_EQ(e[0].num, 3);
    EXPECT_EQ(e[1].texte, QStringLiteral("05/03/2014  (libre)"));
    EXPECT_EQ(e[1].num, 1);
    EXPECT_EQ(e[2].texte, QStringLiteral("20/12/2013  (09H00)"));
    EXPECT_EQ(e[3].texte, QStringLiteral("10/03/0  (libre)"));
    EXPECT_EQ(e[3].num, 2);
    // The doctor's history: the row with a day and month on one digit reads like the others.
    EXPECT_EQ(construireListesMedecin(lignes, QDate(2014, 3, 10)).historique,
              (QStringList{"  05/03/2014      A", "  20/12/2013      A"}));
    // No weekday for a date that does not exist.
    EXPECT_EQ(libelleJour(QDate()), (std::array<QString, 4>{}));
}

TEST(ListesRV, TextesDuJour)
{
    const std::vector<LigneVisite> deux = {v("ALPHA", "05", "03", "2014", "09H30"), v("BETA", "05", "03", "2014")};
    EXPECT_EQ(texteVisiteursDuJour("05", "03", "2014", deux),
              QStringLiteral("05/03/2014                      \n2 laboratoire(s)\n\nALPHA  (09H30)\nBETA\n"));
    EXPECT_EQ(texteReservationsDuJour("05", "03", "2014", deux),
              QStringLiteral("05/03/2014\n2 laboratoire(s)\n\nALPHA  (09H30)\nBETA  (libre)\n"));
    EXPECT_EQ(texteReservationsDuJour("05", "03", "2014", {}),
              QStringLiteral("Aucun rendez-vous n'est pris pour cette journée."));
}

TEST(ListesRV, MessagesDuNombreDePassages)
{
    EXPECT_FALSE(messagePassages(2, "3", "LAB", "2014"));
    EXPECT_EQ(*messagePassages(3, "3", "LAB", "2014"),
              QStringLiteral("Les 3 visites accordées à LAB pour l'année 2014 ont été atteintes."));
    EXPECT_EQ(*messagePassages(4, "3", "LAB", "2014"),
              QStringLiteral("Les 3 visites accordées à LAB pour l'année 2014 sont déjà dépassées (déjà 4 )."));
    EXPECT_EQ(*messagePassages(0, "0", "LAB", "2014"),
              QStringLiteral("Les 0 visites accordées à LAB pour l'année 2014 ont été atteintes."));
    EXPECT_FALSE(messagePassages(12, "", "LAB", "2014"));
    // Old odd values read as the day rule reads them: refused, so reached at once.
    for (const char* p : {"00", " 0", "abc", "1e3"})
        EXPECT_EQ(*messagePassages(0, p, "LAB", "2014"),
                  QStringLiteral("Les 0 visites accordées à LAB pour l'année 2014 ont été atteintes."))
            << p;
}

TEST(ListesRV, HeureSaisie)
{
    const struct { const char* t; const char* h; } cas[] = {
        {"", ""}, {"14H", "14H00"}, {"14H3", "14H30"}, {"14H35", "14H35"}, {"99H99", "99H99"}};
    for (const auto& c : cas)
        EXPECT_EQ(*heureSaisie(QString::fromUtf8(c.t)), QString::fromUtf8(c.h)) << c.t;
    EXPECT_FALSE(heureSaisie(QStringLiteral("1")).has_value());
}

TEST(ListesRV, ApercuDuMois)
{
    const auto a = construireApercuMois(
        {v("GAMMA", "17", "03", "2014"), v("BETA", "03", "03", "2014"), v("ALPHA", "03", "03", "2014")},
        QStringLiteral("Mars"), "2014");
    EXPECT_EQ(a.entrees, (QStringList{"  ", "  03    ALPHA", "  03    BETA", "  17    GAMMA"}));
    EXPECT_EQ(a.libelle, QStringLiteral("Mars 2014 :  3  Laboratoire(s)"));
    const auto vide = construireApercuMois({}, QStringLiteral("Mars"), "2014");
    EXPECT_TRUE(vide.entrees.isEmpty());
    EXPECT_EQ(vide.libelle, QStringLiteral("Mars 2014 :  Aucun Laboratoire"));
}

using calvora::test::fautesDesLignes;
using calvora::test::lignesDepliees;
using calvora::test::relireICalendrier;

namespace {
// The record as its file holds it, read back: what the next export starts from.
RegistreExport parLeFichier(const RegistreExport& r)
{
    return lireRegistreExport(lignesRegistreExport(r));
}
} // namespace

// Every visit comes back from a real parser: timed visits at their Paris time, the
// others over the day as free time, names with accents, commas and semicolons whole,
// long lines folded; a visit whose date does not exist is not written but told. The
// raw lines are what the format asks: CR LF, at most 75 octets, valid UTF-8 each (a
// fold never cuts "é" or "€"), commas and semicolons escaped.
TEST(ExportCalendrier, ChaqueVisiteRelueParUnVraiLecteur)
{
    const QString longNom = QStringLiteral("LABORATOIRE DES ŒUVRES PHARMACEUTIQUES RÉUNIES, SECTION SUD ; ÉTÉ 2014 € ")
                                .repeated(2)
                                .trimmed();
    std::vector<LigneVisite> v = {{7, "DUPONT", "THÉRABEL", "05", "03", "2014", "10H30"},
                                  {8, "DUPONT", longNom, "5", "7", "2014", ""},
                                  {9, "DUPONT", "BETA", "31", "02", "2014", ""},
                                  {10, "MARTIN", "GAMMA", "01", "08", "2014", "9h"}};
    // Names whose summary line reaches its 75th octet inside a two-octet "é" or a
    // three-octet "€", whatever the blank count before them.
    for (const char* lettre : {"é", "€"})
        for (int blancs = 0; blancs < 3; ++blancs)
            v.push_back({20 + qint64(v.size()), "DUPONT",
                         QString(blancs, QLatin1Char('X')) + QString::fromUtf8(lettre).repeated(60), "02", "04",
                         "2014", "14H00"});
    const RegistreExport vide = lireRegistreExport({});
    const auto x = exporterICalendrier(v, vide, QStringLiteral("DUPONT"), QDateTime(QDate(2014, 3, 1), QTime(8, 0), Qt::UTC));
    EXPECT_EQ(fautesDesLignes(x.contenu), QStringList());
    // The names above do put a fold inside a letter, for each of the two letters.
    for (const QByteArray& lettre : {QByteArray("é"), QByteArray("€")}) {
        bool coupee = false;
        for (const QByteArray& l : lignesDepliees(x.contenu))
            if (l.startsWith("SUMMARY:") && l.contains(lettre + lettre) && l.size() > 76)
                coupee = coupee || (static_cast<unsigned char>(l[75]) & 0xC0) == 0x80;
        EXPECT_TRUE(coupee) << lettre.toStdString();
    }
    const QByteArray deplie = lignesDepliees(x.contenu).join('\n');
    EXPECT_TRUE(deplie.contains("R\xC3\x89UNIES\\, SECTION SUD \\; \xC3\x89T\xC3\x89")) << deplie.toStdString();
    const QString u = QStringLiteral("visite-%1@") + vide.cabinet + QStringLiteral(".calvora");
    QStringList attendus = {
        u.arg(7) + "|0|CONFIRMED|2014-03-05T10:30:00+01:00 Europe/Paris|0:30:00|Visite médicale : THÉRABEL|OPAQUE",
        u.arg(8) + "|0|CONFIRMED|2014-07-05|2014-07-06|Visite médicale : " + longNom + "|TRANSPARENT",
        u.arg(10) + "|0|CONFIRMED|2014-08-01T09:00:00+02:00 Europe/Paris|0:30:00|Visite médicale : GAMMA|OPAQUE"};
    for (std::size_t i = 4; i < v.size(); ++i)
        attendus << u.arg(v[i].num) + "|0|CONFIRMED|2014-04-02T14:00:00+02:00 Europe/Paris|0:30:00|Visite médicale : " +
                        v[i].labo + "|OPAQUE";
    EXPECT_EQ(relireICalendrier(x.contenu), attendus);
    EXPECT_EQ(x.ecrits, attendus.size());
    EXPECT_EQ(x.annules, 0);
    ASSERT_EQ(x.datesImpossibles.size(), 1u);
    EXPECT_EQ(x.datesImpossibles[0].num, 9);
}

// A new export tells a calendar that imported the last one what changed, by UID: a
// moved visit comes with a higher SEQUENCE, a deleted one as CANCELLED with a higher
// SEQUENCE (again in later exports, unchanged), the others as they were. A doctor's
// own file cancels his visits only; the every-doctor file cancels any and names the
// doctor in each title.
TEST(ExportCalendrier, UnNouvelExportAnnonceCeQuiAChange)
{
    const QDateTime t(QDate(2014, 12, 1), QTime(8, 0), Qt::UTC);
    const auto premier = exporterICalendrier({{7, "DUPONT", "ALPHA", "16", "12", "2014", "10H30"},
                                              {8, "DUPONT", "BETA", "18", "12", "2014", ""},
                                              {9, "DUPONT", "GAMMA", "19", "12", "2014", "9H"}},
                                             lireRegistreExport({}), QStringLiteral("DUPONT"), t);
    const auto martin = exporterICalendrier({{12, "MARTIN", "DELTA", "16", "12", "2014", ""}},
                                            parLeFichier(premier.registre), QStringLiteral("MARTIN"), t);
    const QString u = QStringLiteral("visite-%1@") + premier.registre.cabinet + QStringLiteral(".calvora|");
    // 7 moved to the 17th, 8 deleted, 9 as it was, 11 new; MARTIN's 12 deleted too.
    const std::vector<LigneVisite> dupont = {{7, "DUPONT", "ALPHA", "17", "12", "2014", "10H30"},
                                             {9, "DUPONT", "GAMMA", "19", "12", "2014", "09h00"},
                                             {11, "DUPONT", "EPSILON", "16", "12", "2014", "11H"}};
    const auto second = exporterICalendrier(dupont, parLeFichier(martin.registre), QStringLiteral("Dupont"), t);
    EXPECT_EQ(fautesDesLignes(second.contenu), QStringList());
    const QStringList attendus = {
        u.arg(7) + "1|CONFIRMED|2014-12-17T10:30:00+01:00 Europe/Paris|0:30:00|Visite médicale : ALPHA|OPAQUE",
        u.arg(9) + "0|CONFIRMED|2014-12-19T09:00:00+01:00 Europe/Paris|0:30:00|Visite médicale : GAMMA|OPAQUE",
        u.arg(11) + "0|CONFIRMED|2014-12-16T11:00:00+01:00 Europe/Paris|0:30:00|Visite médicale : EPSILON|OPAQUE",
        u.arg(8) + "1|CANCELLED|2014-12-18|2014-12-19|Visite médicale : BETA|TRANSPARENT"};
    EXPECT_EQ(relireICalendrier(second.contenu), attendus);
    EXPECT_EQ(second.ecrits, 3);
    EXPECT_EQ(second.annules, 1);
    // Exported again with nothing changed: the same file but for its stamps.
    const auto troisieme = exporterICalendrier(dupont, parLeFichier(second.registre), QStringLiteral("DUPONT"), t);
    EXPECT_EQ(relireICalendrier(troisieme.contenu), attendus);
    EXPECT_EQ(parLeFichier(troisieme.registre).evenements, parLeFichier(second.registre).evenements);
    // Every doctor: MARTIN's deleted visit is cancelled as well, and each title names
    // its doctor (a changed title is not a changed visit).
    const auto tous = exporterICalendrier(dupont, parLeFichier(troisieme.registre), QString(), t);
    EXPECT_EQ(relireICalendrier(tous.contenu),
              (QStringList{u.arg(7) + "1|CONFIRMED|2014-12-17T10:30:00+01:00 Europe/Paris|0:30:00|Visite médicale : "
                                      "ALPHA (DUPONT)|OPAQUE",
                           u.arg(9) + "0|CONFIRMED|2014-12-19T09:00:00+01:00 Europe/Paris|0:30:00|Visite médicale : "
                                      "GAMMA (DUPONT)|OPAQUE",
                           u.arg(11) + "0|CONFIRMED|2014-12-16T11:00:00+01:00 Europe/Paris|0:30:00|Visite médicale : "
                                       "EPSILON (DUPONT)|OPAQUE",
                           u.arg(8) + "1|CANCELLED|2014-12-18|2014-12-19|Visite médicale : BETA (DUPONT)|TRANSPARENT",
                           u.arg(12) + "1|CANCELLED|2014-12-16|2014-12-17|Visite médicale : DELTA (MARTIN)|TRANSPARENT"}));
    // A visit that comes back under a cancelled number is an update of the cancelled event.
    const auto revenu = exporterICalendrier({{8, "DUPONT", "BETA", "18", "12", "2014", ""}},
                                            parLeFichier(tous.registre), QStringLiteral("DUPONT"), t);
    EXPECT_TRUE(relireICalendrier(revenu.contenu).contains(
        u.arg(8) + "2|CONFIRMED|2014-12-18|2014-12-19|Visite médicale : BETA|TRANSPARENT"));
}

// The practice's identifier is drawn once and kept by the record; another practice's
// visit of the same number is another event.
TEST(ExportCalendrier, IdentifiantsPropresAuCabinet)
{
    const RegistreExport a = lireRegistreExport({});
    const RegistreExport b = lireRegistreExport({});
    EXPECT_EQ(a.cabinet.size(), 16);
    EXPECT_NE(uidVisite(a, 12), uidVisite(b, 12));
    EXPECT_EQ(uidVisite(parLeFichier(a), 12), uidVisite(a, 12));
    // A damaged line is left out, the rest kept.
    RegistreExport r = a;
    r.evenements[3] = {2, "0123456789abcdef", true, "20141216", "1030", "DUPONT", "ALPHA\tBETA"};
    QStringList lignes = lignesRegistreExport(r);
    lignes << QStringLiteral("4\tdeux\t0123\tA\t20141216\t\tDUPONT\tALPHA");
    const RegistreExport relu = lireRegistreExport(lignes);
    EXPECT_EQ(relu.cabinet, a.cabinet);
    ASSERT_EQ(relu.evenements.size(), 1u);
    EXPECT_EQ(relu.evenements.at(3).sequence, 2);
    EXPECT_TRUE(relu.evenements.at(3).annule);
    EXPECT_EQ(relu.evenements.at(3).labo, QStringLiteral("ALPHA BETA"));
}

namespace {
// Every line a reader gives, in batches of nombre.
template <typename Lecteur>
QStringList toutLire(Lecteur& l, Store& s, int nombre)
{
    QStringList r;
    while (!l.fini()) {
        const QStringList lot = l.suivantes(s, nombre);
        // A batch is whole days: it may be longer than asked, never shorter but at the end.
        if (!l.fini()) {
            EXPECT_GE(lot.size(), nombre);
        }
        r << lot;
    }
    return r;
}

// Equal lists, or where they first differ (not the whole lists: they are long).
::testing::AssertionResult memesLignes(const QStringList& a, const QStringList& b)
{
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return ::testing::AssertionFailure()
                   << "ligne " << i << " : « " << a[i].toStdString() << " » au lieu de « " << b[i].toStdString() << " »";
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << a.size() << " lignes au lieu de " << b.size();
    return ::testing::AssertionSuccess();
}
} // namespace

// The doctor's history read a screenful at a time gives the very lines, in the very
// order, of the whole history read at once: days with several laboratories (accents,
// letter case), dates stored as "5" or " 3", dates that are none, visits of today and
// of the future, another doctor's visits, whatever the size of the batches.
class Historiques : public essai::SurLesDeuxMoteurs {
};
CALVORA_SUR_LES_DEUX_MOTEURS(Historiques);

namespace {
const QDate kAujourdhui(2014, 3, 10);

// Days with several laboratories (accents, letter case), dates stored as "5" or " 3",
// dates that are none, visits of today and of the future, another doctor's visits; the
// doctor's products, some undated (NULL as older stores have them, or "").
void ecrireHistoriques(Store& s, bool serveur, const QString& ou)
{
    std::vector<LigneVisite> visites;
    const char* labos[] = {"ALPHA", "éclair", "ÉCLAT", "beta", "Zoé", "alpha"};
    for (int i = 0; i < 300; ++i) {
        const QDate j = kAujourdhui.addDays(-(i * 7) % 400 + 20);
        const QString m = i % 5 == 0 ? QStringLiteral("dupont") : QStringLiteral("DUPONT");
        visites.push_back({0, m, QString::fromUtf8(labos[i % 6]), QString::number(j.day()),
                           i % 3 ? QStringLiteral("%1").arg(j.month(), 2, 10, QLatin1Char('0')) : QStringLiteral(" %1").arg(j.month()),
                           QString::number(j.year()), i % 4 ? QString() : QStringLiteral("10H00")});
    }
    for (const auto& [j, m, a] : {std::tuple("31", "02", "2014"), std::tuple("5", "13", "2013"), std::tuple("x", "1", "2014"),
                                  std::tuple("10", "03", "2014"), std::tuple("9", "3", "2014"), std::tuple("01", "01", "abc")})
        visites.push_back({0, "DUPONT", "GAMMA", j, m, a, ""});
    visites.push_back({0, "MARTIN", "ALPHA", "05", "03", "2014", ""});
    ASSERT_TRUE(s.ajouterVisites(visites));
    for (int i = 0; i < 250; ++i)
        s.ajouterProduit({0, i % 4 ? "DUPONT" : "dupont", QString::fromUtf8(labos[i % 6]), i % 2 ? "Jean" : "Éric",
                          kAujourdhui.addDays(-(i * 11) % 90), QStringLiteral("P%1\n").arg(i % 9)});
    s.ajouterProduit({0, "MARTIN", "ALPHA", "Jean", kAujourdhui, "X\n"});
    s.ajouterProduit({0, "DUPONT", "ALPHA", "Jean", QDate(), "SANS DATE\n"});
    for (const char* p : {"NULLE\n", "nulle\n"})
        s.ajouterProduit({0, "DUPONT", "BETA", "Paul", kAujourdhui, QString::fromUtf8(p)});
    const char* sansDate = "UPDATE Produit SET Date = NULL WHERE Produit IN ('NULLE\n', 'nulle\n')";
    if (serveur) {
        essai::GrappePg::executer(ou, QString::fromUtf8(sansDate).replace("Produit", "\"Produit\"").replace("Date", "\"Date\""));
    } else {
        sqlite3* db = connecter(ou, SQLITE_OPEN_READWRITE);
        ASSERT_EQ(sqlite3_exec(db, sansDate, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
}
} // namespace

TEST_P(Historiques, LuParPagesCommeEnUneFois)
{
    ecrireHistoriques(*s, serveur(), ou);
    const QStringList attendu = construireListesMedecin(*s->visitesMedecin("DUPONT"), kAujourdhui).historique;
    ASSERT_GT(attendu.size(), 200);
    for (int nombre : {1, 3, 7, 50, 1000}) {
        SCOPED_TRACE(nombre);
        LecteurHistorique l(QStringLiteral("Dupont"), kAujourdhui);
        EXPECT_TRUE(memesLignes(toutLire(l, *s, nombre), attendu)) << s->derniereErreur().toStdString();
    }

    const QStringList attenduProduits = lignesHistorique(*s->produitsMedecin("DUPONT"), FormeHistorique::Tout);
    ASSERT_EQ(attenduProduits.size(), 253);
    for (int nombre : {1, 4, 60, 1000}) {
        SCOPED_TRACE(nombre);
        LecteurHistoriqueProduits l(QStringLiteral("DUPONT"));
        EXPECT_TRUE(memesLignes(toutLire(l, *s, nombre), attenduProduits)) << s->derniereErreur().toStdString();
    }
}

namespace {
// The lines of a reader read a few batches from the top, then from the end upwards, the
// two reads taking turns (the list scrolled up from its end, and down again from its
// top) until they meet. Every row is read once: as many as the reader counted.
template <typename Lecteur>
QStringList lireParLesDeuxBouts(Lecteur& l, Store& s, int nombre, int depuisLeHaut, bool tourATour)
{
    QStringList haut, bas;
    for (int i = 0; i < depuisLeHaut && !l.fini(); ++i)
        haut << l.suivantes(s, nombre);
    for (int i = 0; !l.fini(); ++i) {
        if (tourATour && i % 2)
            haut << l.suivantes(s, nombre);
        else
            bas = l.precedentes(s, nombre) + bas;
    }
    EXPECT_EQ(l.lues(), *l.compter(s));
    return haut + bas;
}
} // namespace

// Read from its end upwards (the keyboard's End), the history gives the lines read from
// its top, the days where the two reads meet neither lost nor doubled, whatever the
// size of the batches and wherever they meet.
TEST_P(Historiques, LuDepuisLaFinCommeDepuisLeHaut)
{
    ecrireHistoriques(*s, serveur(), ou);
    const QStringList attendu = construireListesMedecin(*s->visitesMedecin("DUPONT"), kAujourdhui).historique;
    const QStringList attenduProduits = lignesHistorique(*s->produitsMedecin("DUPONT"), FormeHistorique::Tout);
    for (const auto& [nombre, depuisLeHaut, tourATour] :
         {std::tuple(1, 0, false), std::tuple(3, 1, true), std::tuple(7, 5, false), std::tuple(7, 2, true),
          std::tuple(50, 1, false), std::tuple(50, 2, true), std::tuple(1000, 0, false), std::tuple(1000, 1, false)}) {
        SCOPED_TRACE(testing::Message() << nombre << " par lot, " << depuisLeHaut << " lots du haut"
                                        << (tourATour ? ", tour à tour" : ""));
        LecteurHistorique l(QStringLiteral("Dupont"), kAujourdhui);
        EXPECT_TRUE(memesLignes(lireParLesDeuxBouts(l, *s, nombre, depuisLeHaut, tourATour), attendu))
            << s->derniereErreur().toStdString();
        LecteurHistoriqueProduits p(QStringLiteral("DUPONT"));
        EXPECT_TRUE(memesLignes(lireParLesDeuxBouts(p, *s, nombre, depuisLeHaut, tourATour), attenduProduits))
            << s->derniereErreur().toStdString();
    }
}
