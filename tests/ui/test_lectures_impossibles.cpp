// Every command and view that reads one of the practice's text files (the medication
// catalogue, the doctors, a doctor's maximum of representatives per weekday and his
// absences), with that file unreadable: the user is told which file could not be read
// and what to do, nothing is written over it, and no view shows an empty or zero
// content in its place. The file is a link to a file whose reading fails even for the
// superuser (who reads a file whatever its rights); a rewrite would replace the link.
#include "ui/Fixture.h"

#include "agenda/Calendrier.h"
#include "products/BoiteSimple.h"
#include "store/RepertoireDonnees.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTableWidget>
#include <QListView>
#include <QTest>
#include <QToolButton>
#include <functional>

namespace calvora::test {

class LecturesImpossibles;

struct LectureImpossible {
    const char* nom;
    const char* fichier;    // the data file that cannot be read
    bool avantDemarrage;    // unreadable from the start, or made so once the window is up
    const char* prefixe;    // what the message says before the sentence on the file
    // The user's command; what it showed is then checked.
    std::function<void(LecturesImpossibles&)> commande;
    // What the window shows afterwards, when the case says more about it.
    std::function<void(LecturesImpossibles&)> vue = {};
};

// Failures name the case, not its bytes.
inline void PrintTo(const LectureImpossible& c, std::ostream* os)
{
    *os << c.nom;
}

class LecturesImpossibles : public FenetreTest, public ::testing::WithParamInterface<LectureImpossible> {
public:
    using FenetreTest::choisirMedecin;
    using FenetreTest::controle;
    using FenetreTest::entrees;
    using FenetreTest::script_;

    void choisirMars() { emit controle<EtiquetteCliquable>("EtMois_2")->clique(Qt::LeftButton); }

protected:
    void rendreIllisible(const QString& nom)
    {
        ASSERT_TRUE(QFile::remove(chemin(nom)));
        ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), chemin(nom)));
    }
    // The data folder as it is on disk: each entry's name, and a link's target or a
    // file's bytes.
    QStringList surDisque() const
    {
        QStringList r;
        for (const QFileInfo& i : QDir(dossier_->path()).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
            if (i.fileName().startsWith(QStringLiteral("Quarvel")) || i.fileName() == QStringLiteral("Sauvegardes"))
                continue;
            QString contenu = i.symLinkTarget();
            if (contenu.isEmpty()) {
                QFile f(i.filePath());
                contenu = f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().toHex()) : QStringLiteral("?");
            }
            r << i.fileName() + QStringLiteral(" : ") + contenu;
        }
        return r;
    }
};

TEST_P(LecturesImpossibles, DitQuelFichierEtNeLeReecritPas)
{
    const LectureImpossible& cas = GetParam();
    installer({"Dupont"});
    {
        auto s = base(kBase);
        s->ajouterLabo("ALPHA");
        s->ajouterPassages({{"ALPHA", "DUPONT"}});
        s->ajouterVisite({0, "DUPONT", "ALPHA", "04", "03", "2014", ""});
    }
    ASSERT_TRUE(ecrireLignes(chemin("Medoc.txt"), {"Zorbex", "Abcdine"}));
    ASSERT_TRUE(ecrireLignes(chemin("Passages  DUPONT.txt"), {" 9  1  9  9  9  9  9 "}));
    ASSERT_TRUE(ecrireLignes(chemin("Absences  DUPONT.txt"), {"11/03/2014"}));
    const QString fichier = QString::fromUtf8(cas.fichier);
    if (cas.avantDemarrage) {
        rendreIllisible(fichier);
        ASSERT_TRUE(demarrer());
    } else {
        ASSERT_TRUE(demarrer());
        rendreIllisible(fichier);
    }
    const QStringList avant = surDisque();

    cas.commande(*this);

    ASSERT_FALSE(script_.messages.empty());
    const Message& m = script_.dernier();
    EXPECT_EQ(m.icone, Icone::Critique);
    EXPECT_TRUE(m.texte.startsWith(QString::fromUtf8(cas.prefixe) +
                                   QStringLiteral("Le fichier %1 n'a pas pu être lu :\n")
                                       .arg(QDir::toNativeSeparators(chemin(fichier)))))
        << m.texte.toStdString();
    EXPECT_TRUE(m.texte.endsWith(QStringLiteral("\n\nRien n'a été modifié. Vérifiez les droits sur le dossier des "
                                                "données, puis recommencez.")))
        << m.texte.toStdString();
    EXPECT_EQ(surDisque(), avant);
    if (cas.vue)
        cas.vue(*this);
}

namespace {
// No day of the month drawn as full: the doctor's maximum is not known.
void aucunJourPlein(LecturesImpossibles& t)
{
    const auto* fg = t.controle<QTableWidget>("FG");
    for (int j = 0; j < 31; ++j)
        EXPECT_NE(fg->item(j, 1)->background().color(), kOr) << j + 1;
    EXPECT_EQ(fg->item(3, 4)->text(), QStringLiteral("1    labo(s)"));
}
} // namespace

INSTANTIATE_TEST_SUITE_P(
    Fichiers, LecturesImpossibles,
    ::testing::Values(
        LectureImpossible{"RetraitDUnMedicament", "Medoc.txt", false, "",
                          [](LecturesImpossibles& t) {
                              auto* liste = t.controle<BoiteSimple>("CboPr")->liste;
                              QTest::mouseClick(liste->viewport(), Qt::LeftButton, {},
                                                liste->visualRect(liste->model()->index(0, 0)).center());
                              ASSERT_EQ(t.controle<BoiteSimple>("CboPr")->text(), QStringLiteral("  ABCDINE"));
                              t.script_.reponses = {Reponse::Oui};
                              t.controle<QToolButton>("menu_9")->click();
                              EXPECT_EQ(t.script_.messages.size(), 2u);
                          },
                          [](LecturesImpossibles& t) {
                              EXPECT_EQ(t.entrees(t.controle<QComboBox>("CboPrPr")),
                                        (QStringList{"  ABCDINE", "  ZORBEX"}));
                          }},
        LectureImpossible{"CatalogueAuDemarrage", "Medoc.txt", true, "",
                          [](LecturesImpossibles& t) { EXPECT_EQ(t.script_.messages.size(), 1u); }},
        LectureImpossible{"FenetreDesMaxima", "Passages  DUPONT.txt", false, "",
                          [](LecturesImpossibles& t) {
                              t.choisirMedecin("DUPONT");
                              t.script_.oublier();
                              t.controle<QAction>("mnuMax")->trigger();
                              // Nothing proposed: a 0 accepted would be written over the file;
                              // and nothing asked before the file is found unreadable.
                              EXPECT_TRUE(t.script_.saisies.empty());
                              EXPECT_EQ(t.script_.messages.size(), 1u) << t.script_.textes().join(" | ").toStdString();
                          }},
        LectureImpossible{"MaximaDansLaGrille", "Passages  DUPONT.txt", true, "",
                          [](LecturesImpossibles& t) {
                              t.choisirMedecin("DUPONT");
                              t.choisirMars();
                              EXPECT_EQ(t.script_.messages.size(), 1u);
                          },
                          [](LecturesImpossibles& t) {
                              aucunJourPlein(t);
                              // Said once, not again at each drawing of the month.
                              t.script_.oublier();
                              t.choisirMars();
                              EXPECT_TRUE(t.script_.messages.empty()) << t.script_.textes().join(" | ").toStdString();
                          }},
        LectureImpossible{"AbsencesDansLaGrille", "Absences  DUPONT.txt", true, "",
                          [](LecturesImpossibles& t) {
                              t.choisirMedecin("DUPONT");
                              t.choisirMars();
                              EXPECT_EQ(t.script_.messages.size(), 1u);
                          }},
        LectureImpossible{"AbsencesAImprimer", "Absences  DUPONT.txt", false, "",
                          [](LecturesImpossibles& t) {
                              t.choisirMedecin("DUPONT");
                              t.choisirMars();
                              t.script_.oublier();
                              t.controle<QAction>("mnuImprimerMois")->trigger();
                              EXPECT_EQ(t.script_.messages.size(), 1u);
                              // A month printed without the absences would show him present.
                              EXPECT_TRUE(t.script_.apercus.empty());
                          }},
        LectureImpossible{"MedecinsAuDemarrage", "Medecin.ini", true, "",
                          [](LecturesImpossibles& t) {
                              // Neither an empty list passed off as the file, nor the
                              // first start's advice to add the doctors.
                              EXPECT_EQ(t.script_.messages.size(), 1u) << t.script_.textes().join(" | ").toStdString();
                          }},
        LectureImpossible{"AjoutDUnMedecin", "Medecin.ini", false,
                          "Le médecin n'a pas pu être inscrit dans Medecin.ini :\n",
                          [](LecturesImpossibles& t) {
                              t.script_.saisiesAFaire = {QStringLiteral("Martin")};
                              t.controle<QToolButton>("menu_0")->click();
                              EXPECT_EQ(t.script_.messages.size(), 1u);
                          }}),
    [](const ::testing::TestParamInfo<LectureImpossible>& i) { return std::string(i.param.nom); });

} // namespace calvora::test
