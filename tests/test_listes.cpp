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

namespace {
// The file read back by a real iCalendar parser (Debian's python3-icalendar): one line
// per event, "uid|start|end or duration|summary".
QStringList relireICalendrier(const QByteArray& ics)
{
    QTemporaryDir d;
    QFile f(d.filePath("rdv.ics"));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ics);
    f.close();
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {"-c", "import sys, icalendar\n"
                   "c = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())\n"
                   "for e in c.walk('VEVENT'):\n"
                   "    fin = e.get('DTEND').dt.isoformat() if e.get('DTEND') else str(e.get('DURATION').dt)\n"
                   "    d = e.get('DTSTART').dt\n"
                   "    tz = getattr(d, 'tzinfo', None)\n"
                   "    print('|'.join([str(e.get('UID')), d.isoformat() + (' ' + str(tz) if tz else ''), fin,"
                   " str(e.get('SUMMARY'))]))\n",
             f.fileName()});
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
} // namespace

// Every visit comes back from a real parser: timed visits at their Paris time, the
// others over the day, names with accents, commas and semicolons whole, long lines
// folded; the identifiers stay from one export to the next.
TEST(ExportCalendrier, ChaqueVisiteRelueParUnVraiLecteur)
{
    const QString longNom = QStringLiteral("LABORATOIRE DES ŒUVRES PHARMACEUTIQUES RÉUNIES, SECTION SUD ; ÉTÉ 2014 € ")
                                .repeated(2)
                                .trimmed();
    std::vector<LigneVisite> v = {{7, "DUPONT", "THÉRABEL", "05", "03", "2014", "10H30"},
                                  {8, "DUPONT", longNom, "5", "7", "2014", ""},
                                  {9, "DUPONT", "BETA", "31", "02", "2014", ""},
                                  {10, "MARTIN", "GAMMA", "01", "08", "2014", "9h"}};
    const QByteArray ics = exporterICalendrier(v, QDateTime(QDate(2014, 3, 1), QTime(8, 0), Qt::UTC));
    for (const QByteArray& l : ics.split('\n'))
        EXPECT_LE(l.size(), 76) << l.toStdString(); // 75 octets and the CR
    const QStringList lus = relireICalendrier(ics);
    EXPECT_EQ(lus, (QStringList{
                       "calvora-visite-7@calvora|2014-03-05T10:30:00+01:00 Europe/Paris|0:30:00|Visite médicale : THÉRABEL",
                       "calvora-visite-8@calvora|2014-07-05|2014-07-06|Visite médicale : " + longNom,
                       "calvora-visite-10@calvora|2014-08-01T09:00:00+02:00 Europe/Paris|0:30:00|Visite médicale : GAMMA"}));
    // A second export names the same visits the same way.
    EXPECT_EQ(relireICalendrier(exporterICalendrier(v, QDateTime::currentDateTimeUtc())), lus);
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

TEST_P(Historiques, LuParPagesCommeEnUneFois)
{
    const QDate aujourdhui(2014, 3, 10);
    std::vector<LigneVisite> visites;
    const char* labos[] = {"ALPHA", "éclair", "ÉCLAT", "beta", "Zoé", "alpha"};
    for (int i = 0; i < 300; ++i) {
        const QDate j = aujourdhui.addDays(-(i * 7) % 400 + 20);
        const QString m = i % 5 == 0 ? QStringLiteral("dupont") : QStringLiteral("DUPONT");
        visites.push_back({0, m, QString::fromUtf8(labos[i % 6]), QString::number(j.day()),
                           i % 3 ? QStringLiteral("%1").arg(j.month(), 2, 10, QLatin1Char('0')) : QStringLiteral(" %1").arg(j.month()),
                           QString::number(j.year()), i % 4 ? QString() : QStringLiteral("10H00")});
    }
    for (const auto& [j, m, a] : {std::tuple("31", "02", "2014"), std::tuple("5", "13", "2013"), std::tuple("x", "1", "2014"),
                                  std::tuple("10", "03", "2014"), std::tuple("9", "3", "2014"), std::tuple("01", "01", "abc")})
        visites.push_back({0, "DUPONT", "GAMMA", j, m, a, ""});
    visites.push_back({0, "MARTIN", "ALPHA", "05", "03", "2014", ""});
    ASSERT_TRUE(s->ajouterVisites(visites));
    const QStringList attendu = construireListesMedecin(*s->visitesMedecin("DUPONT"), aujourdhui).historique;
    ASSERT_GT(attendu.size(), 200);
    for (int nombre : {1, 3, 7, 50, 1000}) {
        SCOPED_TRACE(nombre);
        LecteurHistorique l(QStringLiteral("Dupont"), aujourdhui);
        EXPECT_TRUE(memesLignes(toutLire(l, *s, nombre), attendu)) << s->derniereErreur().toStdString();
    }

    for (int i = 0; i < 250; ++i)
        s->ajouterProduit({0, i % 4 ? "DUPONT" : "dupont", QString::fromUtf8(labos[i % 6]), i % 2 ? "Jean" : "Éric",
                           aujourdhui.addDays(-(i * 11) % 90), QStringLiteral("P%1\n").arg(i % 9)});
    s->ajouterProduit({0, "MARTIN", "ALPHA", "Jean", aujourdhui, "X\n"});
    s->ajouterProduit({0, "DUPONT", "ALPHA", "Jean", QDate(), "SANS DATE\n"});
    const QStringList attenduProduits = lignesHistorique(*s->produitsMedecin("DUPONT"), FormeHistorique::Tout);
    ASSERT_EQ(attenduProduits.size(), 251);
    for (int nombre : {1, 4, 60, 1000}) {
        SCOPED_TRACE(nombre);
        LecteurHistoriqueProduits l(QStringLiteral("DUPONT"));
        EXPECT_TRUE(memesLignes(toutLire(l, *s, nombre), attenduProduits)) << s->derniereErreur().toStdString();
    }
}
