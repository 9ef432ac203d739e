// The printed sheets, written as PDFs and read back with pdftotext.
#include "ui/Fixture.h"

#include "agenda/Impressions.h"
#include "mainwindow/FrmLabo.h"

#include "common/DialoguesQt.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <map>
#include <set>

namespace calvora::test {

using FenetreTest_Impression = FenetreTest;

namespace {
QString texteDuPdf(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(30000)) << "pdftotext (Debian poppler-utils)";
    EXPECT_EQ(p.exitCode(), 0);
    return QString::fromUtf8(p.readAllStandardOutput());
}
int pages(const QString& texte)
{
    return int(texte.count(QLatin1Char('\f')));
}
QString sortie(const QString& programme, const QStringList& arguments)
{
    QProcess p;
    p.start(programme, arguments);
    EXPECT_TRUE(p.waitForFinished(30000)) << programme.toStdString() << " (Debian poppler-utils)";
    EXPECT_EQ(p.exitCode(), 0) << programme.toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}
// The text of each page, as pdftotext lays it out, and the page count pdfinfo gives.
QStringList pagesDuPdf(const QString& pdf)
{
    const QRegularExpressionMatch n =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption).match(sortie("pdfinfo", {pdf}));
    EXPECT_TRUE(n.hasMatch());
    QStringList textes;
    for (int i = 1; i <= n.captured(1).toInt(); ++i)
        textes << sortie("pdftotext", {"-layout", "-f", QString::number(i), "-l", QString::number(i), pdf, "-"});
    return textes;
}
// The lines of a page that hold text.
QStringList lignesDe(const QString& page)
{
    QStringList l;
    for (const QString& x : page.split(QLatin1Char('\n')))
        if (!x.trimmed().isEmpty())
            l << x.trimmed();
    return l;
}
// The first line of a page holding what, -1 if none.
qsizetype ligneOu(const QStringList& lignes, const QString& quoi)
{
    for (qsizetype i = 0; i < lignes.size(); ++i)
        if (lignes[i].contains(quoi))
            return i;
    return -1;
}
// Each word's left edge on its page, in points, in reading order.
std::vector<std::pair<QString, double>> motsDuPdf(const QString& pdf)
{
    std::vector<std::pair<QString, double>> mots;
    static const QRegularExpression mot(QStringLiteral("<word xMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
    for (auto it = mot.globalMatch(sortie("pdftotext", {"-bbox", pdf, "-"})); it.hasNext();) {
        const auto m = it.next();
        mots.emplace_back(m.captured(2), m.captured(1).toDouble());
    }
    return mots;
}
} // namespace

TEST(Impressions, FeuilleDuJourMoisEtFiche)
{
    QTemporaryDir d;
    if (qEnvironmentVariableIsSet("CALVORA_GARDER_PDF"))
        d.setAutoRemove(false);
    // Today's sheet: each doctor, each visit with its representative and telephones;
    // enough doctors to need a second page, numbered.
    std::vector<std::pair<QString, std::vector<VisiteImprimee>>> jour;
    jour.push_back({"DUPONT",
                    {{{1, "DUPONT", "THÉRABEL", "13", "03", "2014", "10H30"}, "Œdipe Martin", "01 23 45 67 89", "06 11 22 33 44"},
                     {{2, "DUPONT", "ALPHA", "13", "03", "2014", "09H00"}, "Zoé", "", ""}}});
    for (int i = 0; i < 40; ++i)
        jour.push_back({QStringLiteral("MÉDECIN %1").arg(i), {}});
    ASSERT_TRUE(ecrirePdf(documentFeuilleDuJour(QDate(2014, 3, 13), jour), d.filePath("jour.pdf")));
    const QString j = texteDuPdf(d.filePath("jour.pdf"));
    EXPECT_TRUE(j.contains(QStringLiteral("Rendez-vous du jeudi 13 mars 2014"))) << j.toStdString();
    EXPECT_LT(j.indexOf(QStringLiteral("09H00")), j.indexOf(QStringLiteral("10H30")));
    EXPECT_TRUE(j.contains(QStringLiteral("Œdipe Martin")));
    EXPECT_TRUE(j.contains(QStringLiteral("01 23 45 67 89")));
    EXPECT_TRUE(j.contains(QStringLiteral("Pas de visiteur médical attendu.")));
    EXPECT_GE(pages(j), 2);

    // A doctor's month: holidays and absences named, the laboratories of each day by
    // their time, whatever order they were booked in.
    ASSERT_TRUE(ecrirePdf(documentMoisMedecin("DUPONT", 2014, 5,
                                              {{1, "DUPONT", "ALPHA", "07", "05", "2014", "10H00"},
                                               {2, "DUPONT", "BETA", "7", "5", "2014", ""},
                                               {3, "DUPONT", "GAMMA", "07", "05", "2014", "08H30"}},
                                              {"12/05/2014"}),
                          d.filePath("mois.pdf")));
    const QString m = texteDuPdf(d.filePath("mois.pdf"));
    EXPECT_LT(m.indexOf(QStringLiteral("GAMMA (08H30)")), m.indexOf(QStringLiteral("ALPHA (10H00)"))) << m.toStdString();
    EXPECT_TRUE(m.contains(QStringLiteral("DUPONT - mai 2014"))) << m.toStdString();
    EXPECT_TRUE(m.contains(QStringLiteral("Férié : Fête du travail"))) << m.toStdString();
    EXPECT_TRUE(m.contains(QStringLiteral("Absence")));
    EXPECT_TRUE(m.contains(QStringLiteral("ALPHA (10H00)")));
    EXPECT_TRUE(m.contains(QStringLiteral("BETA")));
    EXPECT_TRUE(m.contains(QStringLiteral("samedi 31")));

    // A laboratory's card and its visits.
    LigneLabo l;
    l.labo = "THÉRABEL";
    l.nom = "Œdipe Martin";
    l.tel = "01 23 45 67 89";
    l.email = "vm@exemple.fr";
    ASSERT_TRUE(ecrirePdf(documentFicheLabo(l, {{4, "DUPONT", "THÉRABEL", "05", "03", "2014", ""},
                                                 {5, "MARTIN", "THÉRABEL", "20", "03", "2015", "09H15"}}),
                          d.filePath("fiche.pdf")));
    const QString f = texteDuPdf(d.filePath("fiche.pdf"));
    EXPECT_TRUE(f.contains(QStringLiteral("vm@exemple.fr")));
    EXPECT_LT(f.indexOf(QStringLiteral("20/03/2015 (09H15)")), f.indexOf(QStringLiteral("05/03/2014 (libre)"))) << f.toStdString();
    EXPECT_GE(f.indexOf(QStringLiteral("20/03/2015 (09H15)")), 0);
    EXPECT_TRUE(f.contains(QStringLiteral("MARTIN")));
}

} // namespace calvora::test

namespace calvora::test {

// From the menu: each sheet goes to the print preview; printed to a PDF, it reads as
// expected.
TEST_F(FenetreTest_Impression, DepuisLeMenu)
{
    installer({"Dupont"});
    {
        auto s = base();
        s->ajouterLabo("ALPHA");
        EXPECT_TRUE(s->majChampLabo(s->laboParNom("ALPHA")->value().num, ChampLabo::Tel, "01 02 03 04 05"));
        s->ajouterVisite({0, "DUPONT", "ALPHA", "10", "03", "2014", "11H00"});
    }
    ASSERT_TRUE(demarrer());
    choisirMedecin("DUPONT");
    choisirLabo("ALPHA");
    emit controle<EtiquetteCliquable>("EtMois_2")->clique(Qt::LeftButton);
    script_.oublier();
    script_.datesAChoisir = {QDate(2014, 3, 10)};
    // The preview's title has its dates as the program writes them; a PDF is offered in
    // the data folder, as the review's spreadsheet file is.
    const struct {
        QAction* action;
        const char* titre;
        const char* apercu;
        const char* pdf;
    } cas[] = {{controle<QAction>("mnuImprimerJour"), "Rendez-vous du lundi 10 mars 2014", "Rendez-vous du 10/03/2014",
                "Rendez-vous du 2014-03-10.pdf"},
               {controle<QAction>("mnuImprimerMois"), "DUPONT - mars 2014", "DUPONT - mars 2014", "DUPONT 2014-03.pdf"},
               {controle<QAction>("mnuImprimerFiche"), "ALPHA", "Fiche ALPHA", "Fiche ALPHA.pdf"}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.titre);
        script_.apercus.clear();
        script_.pdfsProposes.clear();
        c.action->trigger();
        EXPECT_TRUE(script_.messages.empty()) << script_.textes().join(" | ").toStdString();
        ASSERT_EQ(script_.apercus.size(), 1u);
        EXPECT_EQ(script_.apercus[0].first, QString::fromUtf8(c.apercu));
        EXPECT_EQ(script_.pdfsProposes, QStringList{chemin(QString::fromUtf8(c.pdf))});
        QTemporaryDir d;
        ASSERT_TRUE(ecrirePdf(script_.apercus[0].second, d.filePath("feuille.pdf")));
        const QString t = texteDuPdf(d.filePath("feuille.pdf"));
        EXPECT_TRUE(t.contains(QString::fromUtf8(c.titre))) << t.toStdString();
        EXPECT_TRUE(t.contains(QStringLiteral("ALPHA")));
    }
}

} // namespace calvora::test

namespace calvora::test {

// The day's sheet of the day the user picks on a calendar (today shown first); an
// absent doctor and a holiday are named on it as on the month's sheet, the absent
// doctor's visits still listed (they are the ones to move). Cancelled, nothing opens.
TEST_F(FenetreTest_Impression, JourChoisiAvecAbsencesEtFeries)
{
    installer({"Dupont", "Martin"});
    ASSERT_TRUE(ecrireLignes(chemin("Absences  DUPONT.txt"), {"12/12/2014", "13/12/2014"}));
    {
        auto s = base();
        s->ajouterLabo("ALPHA");
        for (const char* heure : {"09H00", "10H00", "11H00"})
            s->ajouterVisite({0, "DUPONT", "ALPHA", "13", "12", "2014", heure});
        s->ajouterVisite({0, "MARTIN", "ALPHA", "25", "12", "2014", "14H00"});
    }
    ASSERT_TRUE(demarrer());
    const struct {
        QDate jour;
        const char* titre;
        bool dupontAbsent;
        const char* ferie;
        const char* visite;
    } cas[] = {{QDate(2014, 12, 13), "Rendez-vous du samedi 13 décembre 2014", true, nullptr, "10H00"},
               {QDate(2014, 12, 25), "Rendez-vous du jeudi 25 décembre 2014", false, "Férié : Noël", "14H00"},
               {QDate(2014, 3, 10), "Rendez-vous du lundi 10 mars 2014", false, nullptr, nullptr}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.titre);
        script_.oublier();
        script_.apercus.clear();
        script_.datesProposees.clear();
        script_.datesAChoisir = {c.jour};
        controle<QAction>("mnuImprimerJour")->trigger();
        ASSERT_EQ(script_.datesProposees.size(), 1u);
        EXPECT_EQ(script_.datesProposees[0].second, QDate(2014, 3, 10));
        EXPECT_TRUE(script_.messages.empty()) << script_.textes().join(" | ").toStdString();
        ASSERT_EQ(script_.apercus.size(), 1u);
        QTemporaryDir d;
        ASSERT_TRUE(ecrirePdf(script_.apercus[0].second, d.filePath("jour.pdf")));
        const QStringList l = lignesDe(texteDuPdf(d.filePath("jour.pdf")));
        ASSERT_FALSE(l.isEmpty());
        EXPECT_EQ(l[0], QString::fromUtf8(c.titre)) << l.join('\n').toStdString();
        const qsizetype dupont = ligneOu(l, "DUPONT"), martin = ligneOu(l, "MARTIN"), absence = ligneOu(l, "Absence");
        ASSERT_GE(dupont, 0);
        ASSERT_GT(martin, dupont);
        if (c.dupontAbsent) {
            EXPECT_EQ(absence, dupont + 1) << l.join('\n').toStdString();
        } else {
            EXPECT_EQ(absence, -1) << l.join('\n').toStdString();
        }
        if (c.ferie) {
            EXPECT_EQ(l[1], QString::fromUtf8(c.ferie)) << l.join('\n').toStdString();
        } else {
            EXPECT_EQ(ligneOu(l, "Férié"), -1) << l.join('\n').toStdString();
        }
        if (c.visite) {
            EXPECT_GE(ligneOu(l, c.visite), 0) << l.join('\n').toStdString();
        }
    }
    // Cancelled: no sheet.
    script_.apercus.clear();
    script_.datesAChoisir = {std::nullopt};
    controle<QAction>("mnuImprimerJour")->trigger();
    EXPECT_TRUE(script_.apercus.empty());
    EXPECT_TRUE(script_.messages.empty()) << script_.textes().join(" | ").toStdString();
}

// A doctor's month fits one page where a slightly smaller print lets it (no second page
// holding only "jeudi 31"); a month that cannot is broken between days, never inside
// one, each page with the title and the column headings, no day left alone on the last.
TEST(Impressions, MoisSurUnePageOuEntreDeuxJours)
{
    QTemporaryDir d;
    if (qEnvironmentVariableIsSet("CALVORA_GARDER_PDF"))
        d.setAutoRemove(false), std::printf("%s\n", qPrintable(d.path()));
    const auto mois = [](int parJour, bool joursOuvres) {
        std::vector<LigneVisite> v;
        qint64 num = 1;
        for (QDate j(2014, 7, 1); j.month() == 7; j = j.addDays(1))
            if (!joursOuvres || (j.dayOfWeek() == 2 || j.dayOfWeek() == 4))
                for (int k = 0; k < parJour; ++k)
                    v.push_back({num++, "DUPONT", QStringLiteral("LABO%1%2").arg(j.day(), 2, 10, QLatin1Char('0')).arg(QChar('A' + k)),
                                 j.toString("dd"), "07", "2014", QStringLiteral("%1H00").arg(9 + k, 2, 10, QLatin1Char('0'))});
        return v;
    };
    // Two visits on Tuesdays and Thursdays: a page and a few lines at full size.
    ASSERT_TRUE(ecrirePdf(documentMoisMedecin("DUPONT", 2014, 7, mois(2, true), {"21/07/2014", "22/07/2014"}),
                          d.filePath("court.pdf")));
    const QStringList court = pagesDuPdf(d.filePath("court.pdf"));
    ASSERT_EQ(court.size(), 1) << court.join("\n----\n").toStdString();
    EXPECT_TRUE(court[0].contains("jeudi 31"));
    EXPECT_TRUE(court[0].contains("Férié : Fête nationale"));
    EXPECT_TRUE(court[0].contains("LABO31B (10H00)"));

    // Four visits every day: three pages or so.
    ASSERT_TRUE(ecrirePdf(documentMoisMedecin("DUPONT", 2014, 7, mois(4, false), {}), d.filePath("long.pdf")));
    const QStringList longues = pagesDuPdf(d.filePath("long.pdf"));
    ASSERT_GE(longues.size(), 2);
    std::map<int, int> pageDuJour;
    for (int p = 0; p < longues.size(); ++p) {
        SCOPED_TRACE(p + 1);
        const QStringList l = lignesDe(longues[p]);
        ASSERT_GE(l.size(), 3);
        EXPECT_EQ(l[0], QStringLiteral("DUPONT - juillet 2014"));
        EXPECT_TRUE(l[1].contains("Jour") && l[1].contains("Remarque") && l[1].contains("Laboratoires reçus")) << l[1].toStdString();
        int jours = 0;
        for (int j = 1; j <= 31; ++j) {
            const QString nom = QLocale(QLocale::French).toString(QDate(2014, 7, j), "dddd d");
            const bool ligneDuJour = QRegularExpression("\\b" + nom + "\\b").match(longues[p]).hasMatch();
            for (int k = 0; k < 4; ++k) {
                const QString labo = QStringLiteral("LABO%1%2").arg(j, 2, 10, QLatin1Char('0')).arg(QChar('A' + k));
                if (longues[p].contains(labo)) {
                    // A day's laboratories on its own page, with its name.
                    EXPECT_TRUE(ligneDuJour) << labo.toStdString();
                    EXPECT_TRUE(!pageDuJour.count(j) || pageDuJour[j] == p) << labo.toStdString();
                    pageDuJour[j] = p;
                }
            }
            jours += ligneDuJour;
        }
        EXPECT_GE(jours, 2);
    }
    EXPECT_EQ(pageDuJour.size(), 31u);
}

// A month with no holiday and no absence has no remark column: its width goes to the
// laboratories, whose long names then take one line each, and 124 visits fewer pages.
// A month with a remark keeps the column.
TEST(Impressions, MoisSansRemarqueSansSaColonne)
{
    QTemporaryDir d;
    std::vector<LigneVisite> visites;
    qint64 num = 1;
    // October 2014: no holiday; five or six visits every weekday, 124 in all.
    for (QDate j(2014, 10, 1); j.month() == 10; j = j.addDays(1))
        if (j.dayOfWeek() <= 5)
            for (int k = 0; k < (j.day() <= 13 ? 6 : 5); ++k)
                visites.push_back({num, "DUPONT",
                                   QStringLiteral("Laboratoires Pharmaceutiques Réunis du Sud-Ouest %1")
                                       .arg(num, 3, 10, QLatin1Char('0')),
                                   j.toString("dd"), "10", "2014", QStringLiteral("%1H00").arg(8 + k, 2, 10, QLatin1Char('0'))}),
                    ++num;
    ASSERT_EQ(visites.size(), 124u);
    ASSERT_TRUE(ecrirePdf(documentMoisMedecin("DUPONT", 2014, 10, visites, {}), d.filePath("sans.pdf")));
    const QStringList pages = pagesDuPdf(d.filePath("sans.pdf"));
    EXPECT_LE(pages.size(), 3);
    const QStringList premiere = lignesDe(pages.value(0));
    ASSERT_GE(premiere.size(), 2);
    EXPECT_TRUE(premiere[1].contains("Jour") && premiere[1].contains("Laboratoires reçus")) << premiere[1].toStdString();
    EXPECT_FALSE(premiere[1].contains("Remarque")) << premiere[1].toStdString();
    // Each name whole on its line, with its time.
    const QString tout = pages.join(QLatin1Char('\n'));
    for (const LigneVisite& v : visites)
        EXPECT_TRUE(tout.contains(v.labo + " (" + v.heure + ")")) << v.labo.toStdString();

    ASSERT_TRUE(ecrirePdf(documentMoisMedecin("DUPONT", 2014, 10, visites, {"20/10/2014"}), d.filePath("avec.pdf")));
    const QStringList avec = lignesDe(pagesDuPdf(d.filePath("avec.pdf")).value(0));
    ASSERT_GE(avec.size(), 2);
    EXPECT_TRUE(avec[1].contains("Remarque")) << avec[1].toStdString();
    EXPECT_TRUE(pagesDuPdf(d.filePath("avec.pdf")).join("\n").contains("Absence"));
}

// A day's sheet of many doctors: a doctor's table moves whole to the next page when it
// fits there, one longer than a page goes on with his name and the headings again;
// every page starts with the title, no page starts with rows of no named doctor nor ends
// with a name without its rows, each visit printed once. Every doctor's table has the
// same columns whatever it holds.
TEST(Impressions, FeuilleDuJourDecoupeeParMedecin)
{
    QTemporaryDir d;
    if (qEnvironmentVariableIsSet("CALVORA_GARDER_PDF"))
        d.setAutoRemove(false), std::printf("%s\n", qPrintable(d.path()));
    const int nombres[] = {3, 0, 7, 5, 2, 9, 40, 4, 1, 6, 8, 0, 5, 3, 7, 6, 2};
    std::vector<std::pair<QString, std::vector<VisiteImprimee>>> jour;
    QStringList toutes;
    for (int m = 0; m < int(std::size(nombres)); ++m) {
        std::vector<VisiteImprimee> v;
        for (int k = 0; k < nombres[m]; ++k) {
            const QString labo = QStringLiteral("V%1-%2").arg(m, 2, 10, QLatin1Char('0')).arg(k, 2, 10, QLatin1Char('0'));
            toutes << labo;
            // Some doctors' visits have long names and two telephones, others nothing.
            const bool long_ = m % 3 == 0;
            v.push_back({{k + 1, "X", labo, "13", "03", "2014", QStringLiteral("%1H%2").arg(8 + k / 4, 2, 10, QLatin1Char('0')).arg(k % 4 * 15, 2, 10, QLatin1Char('0'))},
                         long_ ? "Marie-Christine de La Tour d'Auvergne" : "",
                         long_ ? "01 23 45 67 89" : "",
                         long_ ? "06 11 22 33 44" : ""});
        }
        jour.push_back({QStringLiteral("MÉDECIN %1").arg(m, 2, 10, QLatin1Char('0')), v});
    }
    ASSERT_TRUE(ecrirePdf(documentFeuilleDuJour(QDate(2014, 3, 13), jour, {"MÉDECIN 05"}), d.filePath("jour.pdf")));
    const QStringList pages = pagesDuPdf(d.filePath("jour.pdf"));
    ASSERT_GE(pages.size(), 3);
    static const QRegularExpression nomMedecin("^MÉDECIN (\\d\\d)$"), visite("\\bV(\\d\\d)-\\d\\d\\b");
    std::map<QString, int> vues;
    std::map<int, QSet<int>> pagesDuMedecin;
    for (int p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p + 1);
        const QStringList l = lignesDe(pages[p]);
        ASSERT_GE(l.size(), 2);
        EXPECT_EQ(l[0], QStringLiteral("Rendez-vous du jeudi 13 mars 2014"));
        // The first thing under the title is a doctor's name.
        EXPECT_TRUE(nomMedecin.match(l[1]).hasMatch()) << l.join('\n').toStdString();
        int courant = -1;
        bool enTete = false, rangee = true;
        for (qsizetype i = 1; i < l.size(); ++i) {
            if (const auto n = nomMedecin.match(l[i]); n.hasMatch()) {
                EXPECT_TRUE(rangee) << "nom sans ses rendez-vous avant la ligne " << i << "\n" << l.join('\n').toStdString();
                courant = n.captured(1).toInt();
                pagesDuMedecin[courant] << p;
                enTete = false;
                rangee = false;
            } else if (l[i].startsWith("Heure")) {
                enTete = true;
            } else if (const auto v = visite.match(l[i]); v.hasMatch()) {
                EXPECT_EQ(v.captured(1).toInt(), courant) << l[i].toStdString();
                EXPECT_TRUE(enTete) << l[i].toStdString();
                ++vues[v.captured(0)];
                rangee = true;
            } else if (l[i].startsWith("Pas de visiteur")) {
                rangee = true;
            }
        }
        EXPECT_TRUE(rangee) << "la page finit par un nom seul\n" << l.join('\n').toStdString();
    }
    for (const QString& v : toutes)
        EXPECT_EQ(vues[v], 1) << v.toStdString();
    for (const auto& [m, p] : pagesDuMedecin)
        EXPECT_TRUE(nombres[m] == 40 ? p.size() >= 2 : p.size() == 1) << "MÉDECIN " << m << " : " << p.size() << " pages";

    // The column headings of every table, and so their columns, at the same place.
    std::map<QString, std::set<long>> colonnes;
    for (const auto& [mot, x] : motsDuPdf(d.filePath("jour.pdf")))
        if (mot == "Laboratoire" || mot == "Délégué" || mot == "Téléphone")
            colonnes[mot].insert(std::lround(x));
    ASSERT_EQ(colonnes.size(), 3u);
    for (const auto& [mot, x] : colonnes)
        EXPECT_EQ(x.size(), 1u) << mot.toStdString();
}

// Names are printed as typed: "&" and "<" are text, never markup.
TEST(Impressions, NomsAvecEsperluetteEtChevron)
{
    QTemporaryDir d;
    const QString medecin = "DUPONT & FILS <2>", labo = "R&D <Pharma> & Co", delegue = "Jean <Jo> & Cie";
    LigneLabo l;
    l.labo = labo;
    l.nom = delegue;
    l.adresse = "1 <rue> & place";
    const LigneVisite v{1, medecin, labo, "13", "03", "2014", "10H00"};
    const struct {
        const char* nom;
        QString document;
        QStringList textes;
    } cas[] = {{"jour", documentFeuilleDuJour(QDate(2014, 3, 13), {{medecin, {{v, delegue, "", ""}}}}), {medecin, labo, delegue}},
               {"mois", documentMoisMedecin(medecin, 2014, 3, {v}, {}), {medecin + " - mars 2014", labo + " (10H00)"}},
               {"fiche", documentFicheLabo(l, {v}), {labo, delegue, "1 <rue> & place", medecin}}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        ASSERT_TRUE(ecrirePdf(c.document, d.filePath(QString::fromUtf8(c.nom) + ".pdf")));
        const QString t = texteDuPdf(d.filePath(QString::fromUtf8(c.nom) + ".pdf"));
        for (const QString& x : c.textes)
            EXPECT_TRUE(t.contains(x)) << x.toStdString() << "\n" << t.toStdString();
        EXPECT_FALSE(t.contains("&amp;") || t.contains("&lt;")) << t.toStdString();
    }
}

namespace {
// Runs quoi while a modal window of type T is on screen, once its events are handled.
template <typename T>
void pendantLaFenetre(const std::function<void(T*)>& quoi)
{
    QTimer::singleShot(0, [quoi] {
        auto* f = qobject_cast<T*>(QApplication::activeModalWidget());
        ASSERT_TRUE(f);
        QTest::qWait(100);
        quoi(f);
    });
}
} // namespace

// The preview opens large enough to read the sheet (most of the screen, the page at
// about its printed size) and shows the pages the PDF has.
TEST(Impressions, ApercuLisible)
{
    std::vector<std::pair<QString, std::vector<VisiteImprimee>>> jour;
    for (int m = 0; m < 12; ++m) {
        std::vector<VisiteImprimee> v;
        for (int k = 0; k < 6; ++k)
            v.push_back({{k + 1, "X", QStringLiteral("LABO %1").arg(k), "13", "03", "2014", "10H00"}, "", "", ""});
        jour.push_back({QStringLiteral("MÉDECIN %1").arg(m), v});
    }
    const QString document = documentFeuilleDuJour(QDate(2014, 3, 13), jour);
    QTemporaryDir d;
    ASSERT_TRUE(ecrirePdf(document, d.filePath("jour.pdf")));
    const qsizetype attendues = pagesDuPdf(d.filePath("jour.pdf")).size();
    ASSERT_GE(attendues, 2);
    int hauteur = 0, pagesMontrees = 0;
    qreal zoom = 0;
    QString fichierPropose;
    pendantLaFenetre<QPrintPreviewDialog>([&](QPrintPreviewDialog* a) {
        hauteur = a->height();
        fichierPropose = a->printer()->outputFileName();
        if (auto* vue = a->findChild<QPrintPreviewWidget*>()) {
            zoom = vue->zoomFactor();
            pagesMontrees = vue->pageCount();
        }
        a->reject();
    });
    DialoguesQt().apercuAvantImpression("Rendez-vous", document, d.filePath("Rendez-vous du 2014-03-13.pdf"));
    const QRect ecran = QApplication::primaryScreen()->availableGeometry();
    EXPECT_GE(hauteur, ecran.height() * 8 / 10);
    EXPECT_GE(zoom, 0.75);
    EXPECT_EQ(pagesMontrees, attendues);
    // Saved as a PDF, the sheet is offered where the program asked.
    EXPECT_EQ(fichierPropose, d.filePath("Rendez-vous du 2014-03-13.pdf"));
}

// The day to print is chosen on a calendar with the keys: today shown first, an arrow
// and Enter choose the next day, Escape chooses none.
TEST(Impressions, ChoixDuJourAuClavier)
{
    DialoguesQt dq;
    const struct {
        std::vector<Qt::Key> touches;
        std::optional<QDate> attendu;
    } cas[] = {{{Qt::Key_Right, Qt::Key_Return}, QDate(2014, 3, 11)},
               {{Qt::Key_Down, Qt::Key_Enter}, QDate(2014, 3, 17)},
               {{Qt::Key_Return}, QDate(2014, 3, 10)},
               {{Qt::Key_Right, Qt::Key_Escape}, std::nullopt}};
    for (const auto& c : cas) {
        QDate montre;
        QString titre;
        pendantLaFenetre<QDialog>([&](QDialog* b) {
            titre = b->windowTitle();
            auto* calendrier = b->findChild<QCalendarWidget*>();
            ASSERT_TRUE(calendrier);
            montre = calendrier->selectedDate();
            for (Qt::Key t : c.touches)
                QTest::keyClick(b->focusWidget() ? b->focusWidget() : calendrier, t);
        });
        const auto r = dq.choisirDate("Calvora", "Imprimer les rendez-vous de quel jour ?", QDate(2014, 3, 10));
        EXPECT_EQ(montre, QDate(2014, 3, 10));
        EXPECT_EQ(titre, QStringLiteral("Calvora"));
        EXPECT_EQ(r, c.attendu);
        if (QApplication::activeModalWidget())
            QApplication::activeModalWidget()->close();
    }
}

} // namespace calvora::test
