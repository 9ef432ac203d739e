// The printed sheets, written as PDFs and read back with pdftotext.
#include "ui/Fixture.h"

#include "agenda/Impressions.h"
#include "mainwindow/FrmLabo.h"

#include <QAction>
#include <QProcess>
#include <QTemporaryDir>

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

    // A doctor's month: holidays and absences named, the laboratories of each day.
    ASSERT_TRUE(ecrirePdf(documentMoisMedecin("DUPONT", 2014, 5,
                                              {{1, "DUPONT", "ALPHA", "07", "05", "2014", "10H00"},
                                               {2, "DUPONT", "BETA", "7", "5", "2014", ""}},
                                              {"12/05/2014"}),
                          d.filePath("mois.pdf")));
    const QString m = texteDuPdf(d.filePath("mois.pdf"));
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
    const struct {
        QAction* action;
        const char* titre;
    } cas[] = {{controle<QAction>("mnuImprimerJour"), "Rendez-vous du lundi 10 mars 2014"},
               {controle<QAction>("mnuImprimerMois"), "DUPONT - mars 2014"},
               {controle<QAction>("mnuImprimerFiche"), "ALPHA"}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.titre);
        script_.apercus.clear();
        c.action->trigger();
        EXPECT_TRUE(script_.messages.empty()) << script_.textes().join(" | ").toStdString();
        ASSERT_EQ(script_.apercus.size(), 1u);
        QTemporaryDir d;
        ASSERT_TRUE(ecrirePdf(script_.apercus[0].second, d.filePath("feuille.pdf")));
        const QString t = texteDuPdf(d.filePath("feuille.pdf"));
        EXPECT_TRUE(t.contains(QString::fromUtf8(c.titre))) << t.toStdString();
        EXPECT_TRUE(t.contains(QStringLiteral("ALPHA")));
    }
}

} // namespace calvora::test
