#include "ui/Fixture.h"

#include "products/BoiteSimple.h"
#include "store/RepertoireDonnees.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace calvora::test {

class Produits : public FenetreTest {
protected:
    // Products page on; DUPONT; ALPHA (representative Jean) and BETA (Paul).
    void preparer(const QString& vs = QStringLiteral("0,0,1,0"))
    {
        installer({"Dupont"}, vs);
        s_ = base(kBase);
        EXPECT_TRUE(s_->majChampLabo(s_->ajouterLabo("ALPHA"), ChampLabo::Nom, "Jean"));
        EXPECT_TRUE(s_->majChampLabo(s_->ajouterLabo("BETA"), ChampLabo::Nom, "Paul"));
    }
    // The window started, DUPONT and ALPHA chosen, product B typed for its visit of
    // 5 March 2014 (not saved).
    void saisirPourAlphaLe5Mars()
    {
        ASSERT_TRUE(demarrer());
        choisirMedecin("DUPONT");
        choisirLabo("ALPHA");
        controle<QDateEdit>("DTP")->setDate(QDate(2014, 3, 5));
        produit("B");
    }
    void produit(const char* p)
    {
        controle<BoiteSimple>("CboPr")->setText(QString::fromUtf8(p));
        controle<QPushButton>("CmdAjoutePr")->click();
    }
    std::unique_ptr<Store> s_;
};

TEST_F(Produits, CatalogueDesMedicaments)
{
    preparer();
    ASSERT_TRUE(demarrer());
    controle<BoiteSimple>("CboPr")->champ->setFocus();
    QTest::keyClicks(controle<BoiteSimple>("CboPr")->champ, "Abcdine");
    EXPECT_EQ(controle<BoiteSimple>("CboPr")->text(), QStringLiteral("  Abcdine"));
    controle<QToolButton>("menu_8")->click();
    EXPECT_EQ(fichier("Medoc.txt"), QStringLiteral("Abcdine\r\n"));
    EXPECT_EQ(controle<BoiteSimple>("CboPr")->itemText(0), QStringLiteral("  ABCDINE"));
    EXPECT_EQ(entrees(controle<QComboBox>("CboPrPr")), QStringList{"  ABCDINE"});
    EXPECT_EQ(controle<BoiteSimple>("CboPr")->currentIndex(), 0);
    EXPECT_EQ(controle<BoiteSimple>("CboPr")->text(), QStringLiteral("  ABCDINE"));
    EXPECT_TRUE(script_.messages.empty());

    controle<BoiteSimple>("CboPr")->champ->clear();
    QTest::keyClicks(controle<BoiteSimple>("CboPr")->champ, "abcdine ");
    EXPECT_EQ(controle<BoiteSimple>("CboPr")->text(), QStringLiteral("  abcdine "));
    EXPECT_EQ(controle<BoiteSimple>("CboPr")->currentIndex(), -1);
    controle<QToolButton>("menu_8")->click();
    EXPECT_EQ(script_.textes(), QStringList{"Produit déjà enregistré !"});
    EXPECT_EQ(controle<BoiteSimple>("CboPr")->text(), QStringLiteral("  "));
    EXPECT_EQ(fichier("Medoc.txt"), QStringLiteral("Abcdine\r\n"));

    // Only the margin: nothing happens.
    controle<QToolButton>("menu_8")->click();
    EXPECT_EQ(script_.messages.size(), 1u);

    // A name typed but not picked is not selected.
    controle<BoiteSimple>("CboPr")->setText("abcdine");
    controle<QToolButton>("menu_9")->click();
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Quel médicament faut-il suuprimer de la liste ?"));
    EXPECT_EQ(script_.dernier().icone, Icone::Question);
}

TEST_F(Produits, RetraitDUnMedicament)
{
    preparer();
    ASSERT_TRUE(ecrireLignes(chemin("Medoc.txt"), {"Zorbex", "abcdine", "Abcdine"}));
    ASSERT_TRUE(demarrer());
    EXPECT_EQ(entrees(controle<QComboBox>("CboPrPr")), (QStringList{"  ABCDINE", "  ABCDINE", "  ZORBEX"}));
    auto* liste = controle<BoiteSimple>("CboPr")->liste;
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, liste->visualRect(liste->model()->index(0, 0)).center());
    EXPECT_EQ(controle<BoiteSimple>("CboPr")->text(), QStringLiteral("  ABCDINE"));
    script_.reponses = {Reponse::Oui};
    controle<QToolButton>("menu_9")->click();
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Supprimer   ABCDINE ?"));
    EXPECT_EQ(script_.dernier().defaut, Reponse::Non);
    EXPECT_EQ(fichier("Medoc.txt"), QStringLiteral("Zorbex\r\n"));
    EXPECT_FALSE(QFile::exists(chemin("Medoc_tmp.txt")));
    EXPECT_EQ(entrees(controle<QComboBox>("CboPrPr")), QStringList{"  ZORBEX"});
    EXPECT_EQ(controle<BoiteSimple>("CboPr")->count(), 1);
    // The removed name is gone from the box too: "+" cannot bring it back.
    EXPECT_TRUE(controle<BoiteSimple>("CboPr")->text().trimmed().isEmpty());
    controle<QToolButton>("menu_8")->click();
    EXPECT_EQ(fichier("Medoc.txt"), QStringLiteral("Zorbex\r\n"));
}

// A catalogue whose lines carry blanks is written back trimmed: the boxes then show the
// entries as the rewritten file gives them, in its order.
TEST_F(Produits, RetraitDansUnCatalogueAuxLignesNonEpurees)
{
    preparer();
    ASSERT_TRUE(ecrireLignes(chemin("Medoc.txt"), {"  Zorbex ", "abcdine", "Beta"}));
    ASSERT_TRUE(demarrer());
    EXPECT_EQ(entrees(controle<QComboBox>("CboPrPr")), (QStringList{"    ZORBEX ", "  ABCDINE", "  BETA"}));
    auto* liste = controle<BoiteSimple>("CboPr")->liste;
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, liste->visualRect(liste->model()->index(1, 0)).center());
    script_.reponses = {Reponse::Oui};
    controle<QToolButton>("menu_9")->click();
    EXPECT_EQ(fichier("Medoc.txt"), QStringLiteral("Zorbex\r\nBeta\r\n"));
    EXPECT_EQ(entrees(controle<QComboBox>("CboPrPr")), (QStringList{"  BETA", "  ZORBEX"}));
    EXPECT_EQ(controle<BoiteSimple>("CboPr")->itemText(1), QStringLiteral("  ZORBEX"));
    EXPECT_EQ(controle<BoiteSimple>("CboPr")->currentIndex(), -1);
}

// The arrow keys choose a medication as a click does: "====>" adds the highlighted entry
// and "-" removes it, not the one clicked before.
TEST_F(Produits, ChoixDUnMedicamentAuxFleches)
{
    preparer();
    ASSERT_TRUE(ecrireLignes(chemin("Medoc.txt"), {"Abcdine", "Beta", "Zorbex"}));
    ASSERT_TRUE(demarrer());
    auto* boite = controle<BoiteSimple>("CboPr");
    auto* liste = boite->liste;
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, liste->visualRect(liste->model()->index(0, 0)).center());
    ASSERT_EQ(boite->text(), QStringLiteral("  ABCDINE"));
    QTest::keyClick(liste, Qt::Key_Down);
    QTest::keyClick(liste, Qt::Key_Down);
    EXPECT_EQ(boite->currentIndex(), 2);
    EXPECT_EQ(boite->text(), QStringLiteral("  ZORBEX"));
    controle<QPushButton>("CmdAjoutePr")->click();
    EXPECT_EQ(lignes(controle<QListWidget>("LstPr")), QStringList{"  ZORBEX"});

    QTest::keyClick(liste, Qt::Key_Up);
    EXPECT_EQ(boite->text(), QStringLiteral("  BETA"));
    script_.reponses = {Reponse::Oui};
    controle<QToolButton>("menu_9")->click();
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Supprimer   BETA ?"));
    EXPECT_EQ(fichier("Medoc.txt"), QStringLiteral("Abcdine\r\nZorbex\r\n"));
    EXPECT_EQ(entrees(controle<QComboBox>("CboPrPr")), (QStringList{"  ABCDINE", "  ZORBEX"}));
    EXPECT_EQ(boite->count(), 2);
}

TEST_F(Produits, ProduitsDUneVisite)
{
    preparer();
    ASSERT_TRUE(demarrer());
    choisirMedecin("DUPONT");
    choisirLabo("ALPHA");
    EXPECT_EQ(controle<QComboBox>("CboLs")->currentText(), QStringLiteral("  ALPHA"));
    EXPECT_EQ(controle<QComboBox>("CboDs")->currentText(), QStringLiteral("  Jean"));
    controle<QDateEdit>("DTP")->setDate(QDate(2014, 3, 5));

    controle<QPushButton>("CmdEnrPr")->click();
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Aucun produit n'est sélectionné !"));
    EXPECT_EQ(script_.dernier().icone, Icone::Exclamation);
    controle<BoiteSimple>("CboPr")->setText(QString());
    controle<QPushButton>("CmdAjoutePr")->click();
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Sélectionnez un produit !"));

    produit("B");
    produit("A");
    produit("A");
    EXPECT_EQ(lignes(controle<QListWidget>("LstPr")), (QStringList{"  A", "  A", "  B"}));
    controle<QListWidget>("LstPr")->setCurrentRow(0);
    controle<QPushButton>("CmdRetirePr")->click();
    controle<QPushButton>("CmdEnrPr")->click();
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Données enregistrées !"));
    auto p = *s_->produitVisite("ALPHA", "DUPONT", QDate(2014, 3, 5));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->produit, QStringLiteral("A\nB\n"));
    EXPECT_EQ(p->delegue, QStringLiteral("Jean"));

    // Reloaded: the blank entry first; stored again unchanged, in the same row.
    controle<QDateEdit>("DTP")->setDate(QDate(2014, 3, 6));
    EXPECT_EQ(controle<QListWidget>("LstPr")->count(), 0);
    controle<QDateEdit>("DTP")->setDate(QDate(2014, 3, 5));
    EXPECT_EQ(lignes(controle<QListWidget>("LstPr")), (QStringList{"  ", "  A", "  B"}));
    controle<QListWidget>("LstPr")->clear();
    produit("C");
    controle<QPushButton>("CmdEnrPr")->click();
    EXPECT_EQ(*s_->compter("Produit"), 1);
    EXPECT_EQ(s_->produitVisite("ALPHA", "DUPONT", QDate(2014, 3, 5))->value().produit, QStringLiteral("C\n"));

    // Emptied: the row goes; once more: nothing to store.
    controle<QListWidget>("LstPr")->clear();
    controle<QPushButton>("CmdEnrPr")->click();
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Suppression des données enregistrées !"));
    EXPECT_EQ(*s_->compter("Produit"), 0);
    controle<QPushButton>("CmdEnrPr")->click();
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Aucun produit n'est sélectionné !"));

    controle<QListWidget>("LstPr")->clearSelection();
    controle<QPushButton>("CmdRetirePr")->click();
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Quel produit faut il retirer !"));
}

// Another workstation saves the products of the same visit while they are changed here:
// its products are not written over (nor doubled by a second row). Nothing is saved
// here, the user is told, and the list shows what the store holds.
TEST_F(Produits, LesProduitsDUneVisiteEnregistresAilleursNeSontPasEcrases)
{
    for (bool dejaEnregistree : {false, true}) {
        SCOPED_TRACE(dejaEnregistree ? "visite déjà enregistrée" : "nouvelle visite");
        arreter();
        dossier_ = std::make_unique<QTemporaryDir>();
        preparer();
        if (dejaEnregistree)
            s_->ajouterProduit({0, "DUPONT", "ALPHA", "Jean", QDate(2014, 3, 5), "A\n"});
        ASSERT_TRUE(demarrer());
        choisirMedecin("DUPONT");
        choisirLabo("ALPHA");
        controle<QDateEdit>("DTP")->setDate(QDate(2014, 3, 5));
        produit("B");
        ASSERT_EQ(autrePosteLabos(chemin(kBase), "produits", {"ALPHA", "DUPONT", "2014-03-05", "X\nY\n"}),
                  QStringLiteral("0"));
        script_.oublier();
        controle<QPushButton>("CmdEnrPr")->click();
        ASSERT_EQ(script_.messages.size(), 1u);
        EXPECT_EQ(script_.dernier().texte,
                  QStringLiteral("Les produits présentés à cette visite ont été enregistrés sur un autre poste pendant "
                                 "que vous les modifiiez : rien n'a été enregistré ici.\n\nLa liste montre maintenant "
                                 "ce qui est enregistré ; refaites vos changements, puis enregistrez."));
        EXPECT_EQ(*s_->compter("Produit"), 1);
        EXPECT_EQ(s_->produitVisite("ALPHA", "DUPONT", QDate(2014, 3, 5))->value().produit, QStringLiteral("X\nY\n"));
        EXPECT_EQ(lignes(controle<QListWidget>("LstPr")), (QStringList{"  ", "  X", "  Y"}));
        // Changed again from there, the save goes through.
        produit("B");
        controle<QPushButton>("CmdEnrPr")->click();
        EXPECT_EQ(script_.dernier().texte, QStringLiteral("Données enregistrées !"));
        EXPECT_EQ(s_->produitVisite("ALPHA", "DUPONT", QDate(2014, 3, 5))->value().produit, QStringLiteral("B\nX\nY\n"));
        controle<QPushButton>("CmdEnrPr")->click();
        EXPECT_EQ(script_.dernier().texte, QStringLiteral("Données enregistrées !"));
        EXPECT_EQ(*s_->compter("Produit"), 1);
    }
}

// A representative renamed on another workstation: the representative boxes follow at
// the window's next look, as after a change of his card here. The visit being entered
// is not reloaded, and a history filter on someone else stays.
TEST_F(Produits, UnDelegueRenommeAilleursSuit)
{
    preparer();
    saisirPourAlphaLe5Mars();
    auto* filtre = controle<QComboBox>("CboDh");
    filtre->setCurrentIndex(filtre->findText("  Paul"));
    ASSERT_EQ(autrePosteLabos(chemin(kBase), "delegue", {"ALPHA", "Jacques"}), QStringLiteral("0"));
    laisserVeiller();
    EXPECT_EQ(entrees(controle<QComboBox>("CboDs")), (QStringList{"  Jacques", "  Paul"}));
    EXPECT_EQ(entrees(filtre), (QStringList{"  Jacques", "  Paul"}));
    EXPECT_EQ(controle<QComboBox>("CboDs")->currentText(), QStringLiteral("  Jacques"));
    EXPECT_EQ(filtre->currentText(), QStringLiteral("  Paul"));
    EXPECT_EQ(lignes(controle<QListWidget>("LstPr")), QStringList{"  B"});
    // The visit is saved under his new name.
    controle<QPushButton>("CmdEnrPr")->click();
    EXPECT_EQ(s_->produitVisite("ALPHA", "DUPONT", QDate(2014, 3, 5))->value().delegue, QStringLiteral("Jacques"));
    // The next change elsewhere does not take the rename twice.
    ASSERT_EQ(autrePosteLabos(chemin(kBase), "ajouter", {"GAMMA"}), QStringLiteral("0"));
    laisserVeiller();
    const QString gamma = QStringLiteral("  Nom_Labo_%1").arg(s_->laboParNom("GAMMA")->value().num);
    EXPECT_EQ(entrees(controle<QComboBox>("CboDs")), (QStringList{"  Jacques", gamma, "  Paul"}));
    EXPECT_EQ(entrees(filtre), (QStringList{"  Jacques", gamma, "  Paul"}));
}

// A laboratory renamed on another workstation while the products of its visit are
// being entered: the boxes rename its entries, its representative stays one entry, the
// products entered stay and are saved for the renamed laboratory. Twice, the second
// time to a name another laboratory had before it was removed.
TEST_F(Produits, UnLaboratoireRenommeAilleursGardeLaSaisie)
{
    preparer();
    EXPECT_TRUE(s_->majChampLabo(s_->ajouterLabo("GAMMA"), ChampLabo::Nom, "Luc"));
    ASSERT_TRUE(demarrer());
    choisirMedecin("DUPONT");
    choisirLabo("ALPHA");
    controle<QDateEdit>("DTP")->setDate(QDate(2014, 3, 5));
    produit("B");
    const struct {
        QStringList autrePoste;
        const char* nom;
        QStringList labos;
    } etapes[] = {
        {{"renommer", "ALPHA", "OMEGA"}, "OMEGA", {"  BETA", "  GAMMA", "  OMEGA"}},
        {{"supprimer", "GAMMA"}, "OMEGA", {"  BETA", "  OMEGA"}},
        {{"renommer", "OMEGA", "GAMMA"}, "GAMMA", {"  BETA", "  GAMMA"}},
    };
    for (const auto& e : etapes) {
        SCOPED_TRACE(e.autrePoste.join(' ').toStdString());
        ASSERT_EQ(autrePosteLabos(chemin(kBase), e.autrePoste.first(), e.autrePoste.mid(1)), QStringLiteral("0"));
        laisserVeiller();
        for (const char* boite : {"CboLs", "CboLh"})
            EXPECT_EQ(entrees(controle<QComboBox>(boite)), e.labos) << boite;
        EXPECT_EQ(controle<QComboBox>("CboLs")->currentText(), QStringLiteral("  ") + QString::fromUtf8(e.nom));
        EXPECT_EQ(controle<QComboBox>("CboDs")->currentText(), QStringLiteral("  Jean"));
        EXPECT_EQ(lignes(controle<QListWidget>("LstPr")), QStringList{"  B"});
    }
    // Luc's entry stays for the history of his products; Jean's is one entry.
    for (const char* boite : {"CboDs", "CboDh"})
        EXPECT_EQ(entrees(controle<QComboBox>(boite)), (QStringList{"  Jean", "  Luc", "  Paul"})) << boite;
    script_.oublier();
    controle<QPushButton>("CmdEnrPr")->click();
    EXPECT_EQ(script_.textes(), QStringList{"Données enregistrées !"});
    const auto enregistre = *s_->produitVisite("GAMMA", "DUPONT", QDate(2014, 3, 5));
    ASSERT_TRUE(enregistre);
    EXPECT_EQ(enregistre->delegue, QStringLiteral("Jean"));
    EXPECT_EQ(enregistre->produit, QStringLiteral("B\n"));
}

// The deletion twin: the laboratory chosen in the page's box is deleted on another
// workstation. The box is left with nothing chosen, never moved to its neighbour, so
// that what is typed next is not saved under another laboratory.
TEST_F(Produits, UnLaboratoireSupprimeAilleursNeLaissePasSaSaisieAUnAutre)
{
    preparer();
    saisirPourAlphaLe5Mars();
    ASSERT_EQ(autrePosteLabos(chemin(kBase), "supprimer", {"ALPHA"}), QStringLiteral("0"));
    laisserVeiller();
    for (const char* boite : {"CboLs", "CboLh"})
        EXPECT_EQ(entrees(controle<QComboBox>(boite)), QStringList{"  BETA"}) << boite;
    EXPECT_EQ(controle<QComboBox>("CboLs")->currentIndex(), -1) << controle<QComboBox>("CboLs")->currentText().toStdString();
    script_.oublier();
    controle<QPushButton>("CmdEnrPr")->click();
    EXPECT_FALSE(*s_->produitVisite("BETA", "DUPONT", QDate(2014, 3, 5)));
    // The save says why it cannot be made, the products typed kept for another choice.
    EXPECT_EQ(script_.textes(),
              QStringList{"Le laboratoire ALPHA a été supprimé pendant la saisie des produits présentés : rien n'a "
                          "été enregistré.\n\nLa liste des produits est gardée ; choisissez le laboratoire de la "
                          "visite, puis enregistrez."});
    EXPECT_EQ(lignes(controle<QListWidget>("LstPr")), QStringList{"  B"});
    EXPECT_EQ(*s_->compter("Produit"), 0);
    // Another laboratory chosen, the save is that of any visit.
    controle<QComboBox>("CboLs")->setCurrentIndex(controle<QComboBox>("CboLs")->findText("  BETA"));
    produit("C");
    controle<QPushButton>("CmdEnrPr")->click();
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Données enregistrées !"));
    EXPECT_EQ(s_->produitVisite("BETA", "DUPONT", QDate(2014, 3, 5))->value().produit, QStringLiteral("C\n"));
}

// A visit saved, then its laboratory renamed on another workstation, then its products
// completed and saved again: the one row of the visit is written, under the new name,
// and the history shows the visit once.
TEST_F(Produits, UneVisiteEnregistreeAvantUnRenommageAilleursResteUneLigne)
{
    preparer();
    saisirPourAlphaLe5Mars();
    controle<QPushButton>("CmdEnrPr")->click();
    ASSERT_EQ(autrePosteLabos(chemin(kBase), "renommer", {"ALPHA", "OMEGA"}), QStringLiteral("0"));
    laisserVeiller();
    ASSERT_EQ(controle<QComboBox>("CboLs")->currentText(), QStringLiteral("  OMEGA"));
    produit("C");
    script_.oublier();
    controle<QPushButton>("CmdEnrPr")->click();
    EXPECT_EQ(script_.textes(), QStringList{"Données enregistrées !"});
    EXPECT_EQ(*s_->compter("Produit"), 1);
    const auto enregistre = *s_->produitVisite("OMEGA", "DUPONT", QDate(2014, 3, 5));
    ASSERT_TRUE(enregistre);
    EXPECT_EQ(enregistre->produit, QStringLiteral("B\nC\n"));
    EXPECT_EQ(lignes(controle<QListView>("LstHistPr")), QStringList{"  05/03/2014  OMEGA  [Jean]   B / C "});
}

// This workstation's save shows in the history at once, in the whole history as in a
// filter's lines; a history emptied by its button stays empty.
TEST_F(Produits, LEnregistrementSeVoitAussitotDansLHistorique)
{
    preparer();
    saisirPourAlphaLe5Mars();
    auto* historique = controle<QListView>("LstHistPr");
    ASSERT_TRUE(lignes(historique).isEmpty());
    controle<QPushButton>("CmdEnrPr")->click();
    EXPECT_EQ(lignes(historique), QStringList{"  05/03/2014  ALPHA  [Jean]   B "});

    controle<QComboBox>("CboLh")->setCurrentIndex(controle<QComboBox>("CboLh")->findText("  ALPHA"));
    controle<QDateEdit>("DTP")->setDate(QDate(2014, 3, 6));
    produit("C");
    controle<QPushButton>("CmdEnrPr")->click();
    EXPECT_EQ(lignes(historique), (QStringList{"  06/03/2014  [Jean]   C ", "  05/03/2014  [Jean]   B "}));
    EXPECT_EQ(controle<QComboBox>("CboLh")->currentText(), QStringLiteral("  ALPHA"));

    controle<QPushButton>("CmdTH")->click();
    controle<QPushButton>("CmdTH")->click();
    ASSERT_EQ(controle<QPushButton>("CmdTH")->text(), QStringLiteral("Montrer tout l'historique"));
    controle<QDateEdit>("DTP")->setDate(QDate(2014, 3, 7));
    produit("D");
    controle<QPushButton>("CmdEnrPr")->click();
    EXPECT_TRUE(lignes(historique).isEmpty());
    controle<QPushButton>("CmdTH")->click();
    EXPECT_EQ(lignes(historique).size(), 3);
    EXPECT_TRUE(script_.textes().filter("Données enregistrées !").size() == 3) << script_.textes().join("|").toStdString();
}

TEST_F(Produits, DelegueEtLaboratoireSeSuivent)
{
    preparer();
    EXPECT_TRUE(s_->majChampLabo(s_->laboParNom("BETA")->value().num, ChampLabo::Nom, ""));
    // An older store kept the blanks typed after the name: it is found all the same.
    EXPECT_TRUE(s_->majChampLabo(s_->laboParNom("ALPHA")->value().num, ChampLabo::Nom, "Jean  "));
    ASSERT_TRUE(demarrer());
    choisirMedecin("DUPONT");
    f_->show();
    f_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f_.get()));
    controle<QTabWidget>("TS")->setCurrentIndex(2);
    // Choosing a representative (after a click gave the box the focus) chooses his
    // laboratory.
    const auto cliquerDelegues = [&] {
        QTest::mouseClick(controle<QComboBox>("CboDs"), Qt::LeftButton);
        controle<QComboBox>("CboDs")->hidePopup();
        ASSERT_TRUE(controle<QComboBox>("CboDs")->hasFocus());
    };
    cliquerDelegues();
    controle<QComboBox>("CboDs")->setCurrentIndex(controle<QComboBox>("CboDs")->findText("  Jean"));
    EXPECT_EQ(controle<QComboBox>("CboLs")->currentText(), QStringLiteral("  ALPHA"));
    EXPECT_TRUE(script_.messages.empty()) << script_.textes().join("|").toStdString();
    produit("A");
    controle<QPushButton>("CmdEnrPr")->click();
    EXPECT_EQ(script_.textes(), QStringList{"Données enregistrées !"});
    EXPECT_EQ(s_->produitsDelegue("Jean", "DUPONT")->size(), 1u);
    // A laboratory without representative: nothing can be stored.
    controle<QComboBox>("CboLs")->setCurrentIndex(controle<QComboBox>("CboLs")->findText("  BETA"));
    EXPECT_EQ(controle<QComboBox>("CboDs")->currentText(), QStringLiteral("  "));
    produit("A");
    controle<QPushButton>("CmdEnrPr")->click();
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Une donnée n'est pas renseignée !"));
    // A representative whose laboratory is gone.
    (void)s_->supprimerLabo(s_->laboParNom("ALPHA")->value().num, "ALPHA");
    controle<QPushButton>("CmdEnrPr")->setFocus();
    cliquerDelegues();
    controle<QComboBox>("CboDs")->setCurrentIndex(controle<QComboBox>("CboDs")->findText("  Jean"));
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Laboratoire correspondant effacé ou renommé !"));
    EXPECT_EQ(controle<QComboBox>("CboDs")->currentIndex(), -1);
    EXPECT_EQ(controle<QComboBox>("CboLs")->currentIndex(), -1);
}

TEST_F(Produits, HistoriqueEtFiltres)
{
    preparer();
    s_->ajouterProduit({0, "DUPONT", "ALPHA", "Jean", QDate(2014, 2, 7), "ABCDINE FORTE\nZORBEX\n"});
    s_->ajouterProduit({0, "DUPONT", "BETA", "Paul", QDate(2013, 12, 31), "ABCDINE\n"});
    s_->ajouterProduit({0, "DUPONT", "BETA", "Paul", QDate(2014, 1, 2), "ZORBEX\n"});
    s_->ajouterProduit({0, "MARTIN", "BETA", "Paul", QDate(2014, 1, 3), "ABCDINE\n"});
    ASSERT_TRUE(ecrireLignes(chemin("Medoc.txt"), {"Abcdine", "Zorbex"}));
    ASSERT_TRUE(demarrer());
    choisirMedecin("DUPONT");
    EXPECT_EQ(lignes(controle<QListView>("LstHistPr")),
              (QStringList{"  07/02/2014  ALPHA  [Jean]   ABCDINE FORTE / ZORBEX ", "  02/01/2014  BETA  [Paul]   ZORBEX ",
                           "  31/12/2013  BETA  [Paul]   ABCDINE "}));
    EXPECT_EQ(controle<QListView>("LstHistPr")->model()->index(0, 0).data(Qt::ToolTipRole), controle<QListView>("LstHistPr")->model()->index(0, 0).data());

    controle<QComboBox>("CboPrPr")->setCurrentIndex(controle<QComboBox>("CboPrPr")->findText("  ABCDINE"));
    EXPECT_EQ(lignes(controle<QListView>("LstHistPr")),
              (QStringList{"  07/02/2014    [Jean]     ALPHA", "  31/12/2013    [Paul]     BETA"}));
    EXPECT_EQ(controle<QPushButton>("CmdTH")->text(), QStringLiteral("Montrer tout l'historique"));

    controle<QComboBox>("CboLh")->setCurrentIndex(controle<QComboBox>("CboLh")->findText("  BETA"));
    EXPECT_EQ(controle<QComboBox>("CboPrPr")->currentIndex(), -1);
    EXPECT_EQ(lignes(controle<QListView>("LstHistPr")), (QStringList{"  02/01/2014  [Paul]   ZORBEX ", "  31/12/2013  [Paul]   ABCDINE "}));
    controle<QComboBox>("CboDh")->setCurrentIndex(controle<QComboBox>("CboDh")->findText("  Jean"));
    EXPECT_EQ(controle<QComboBox>("CboLh")->currentIndex(), -1);
    EXPECT_EQ(lignes(controle<QListView>("LstHistPr")), QStringList{"  07/02/2014  [ALPHA]   ABCDINE FORTE / ZORBEX "});

    controle<QPushButton>("CmdTH")->click();
    EXPECT_EQ(controle<QPushButton>("CmdTH")->text(), QStringLiteral("Supprimer tout l'historique"));
    EXPECT_EQ(lignes(controle<QListView>("LstHistPr")).size(), 3);
    controle<QPushButton>("CmdTH")->click();
    EXPECT_EQ(controle<QPushButton>("CmdTH")->text(), QStringLiteral("Montrer tout l'historique"));
    EXPECT_TRUE(lignes(controle<QListView>("LstHistPr")).isEmpty());
    EXPECT_EQ(*s_->compter("Produit"), 4);
}

TEST_F(Produits, OptionDeLaPageEtDeLaListeDesLaboratoires)
{
    preparer(QStringLiteral("0,0,0,0"));
    ASSERT_TRUE(demarrer());
    EXPECT_EQ(controle<QTabWidget>("TS")->count(), 2);
    controle<QTabWidget>("TS")->setCurrentIndex(1);
    controle<QAction>("mnuProduits")->trigger();
    EXPECT_EQ(controle<QTabWidget>("TS")->count(), 3);
    EXPECT_EQ(controle<QTabWidget>("TS")->currentIndex(), 1);
    EXPECT_EQ(fichier("Vs.ini"), QStringLiteral("0,0,1,0\r\n"));
    controle<QTabWidget>("TS")->setCurrentIndex(2);
    controle<QAction>("mnuProduits")->trigger();
    EXPECT_EQ(controle<QTabWidget>("TS")->count(), 2);
    EXPECT_EQ(controle<QTabWidget>("TS")->currentIndex(), 0);
    EXPECT_EQ(fichier("Vs.ini"), QStringLiteral("0,0,0,0\r\n"));

    controle<QAction>("mnuProduits")->trigger();
    s_->ajouterProduit({0, "DUPONT", "BETA", "Paul", QDate(2014, 1, 2), "ZORBEX\n"});
    controle<QCheckBox>("ChkL")->click();
    EXPECT_FALSE(controle<QComboBox>("CboLh")->isEnabled());
    EXPECT_EQ(fichier("Vs.ini"), QStringLiteral("0,0,1,1\r\n"));
    choisirLabo("BETA");
    EXPECT_EQ(controle<QComboBox>("CboLh")->currentText(), QStringLiteral("  BETA"));
    EXPECT_EQ(lignes(controle<QListView>("LstHistPr")), QStringList{"  02/01/2014  [Paul]   ZORBEX "});
    arreter();
    ASSERT_TRUE(demarrer());
    EXPECT_TRUE(controle<QCheckBox>("ChkL")->isChecked());
    EXPECT_FALSE(controle<QComboBox>("CboLh")->isEnabled());
}

} // namespace calvora::test

namespace calvora::test {

TEST_F(Produits, HistoriqueDuMedecinDeLancement)
{
    preparer(QStringLiteral("0,0,1,0"));
    s_->ajouterProduit({0, "DUPONT", "ALPHA", "Jean", QDate(2014, 2, 7), "A\n"});
    ASSERT_TRUE(demarrer());
    EXPECT_EQ(lignes(controle<QListView>("LstHistPr")), QStringList{"  07/02/2014  ALPHA  [Jean]   A "});
    EXPECT_EQ(controle<QLabel>("LblH")->text(), QStringLiteral("  HISTORIQUE des produits présentés   ___     DUPONT"));
}

TEST_F(Produits, VisiteDuJourDUnLaboratoireDisparu)
{
    preparer();
    s_->ajouterVisite({0, "DUPONT", "ANCIEN", "10", "03", "2014", ""});
    s_->ajouterProduit({0, "DUPONT", "ANCIEN", "Jean", QDate(2014, 3, 10), "A\nB\n"});
    ASSERT_TRUE(demarrer());
    choisirMedecin("DUPONT");
    choisirLabo("BETA");
    ASSERT_EQ(lignes(controle<ListeChoix>("LstRVJour")), QStringList{" ANCIEN"});
    controle<QTabWidget>("TS")->setCurrentIndex(0);
    controle<ListeChoix>("LstRVJour")->setCurrentRow(0);
    // The laboratory list and the tab stay; the products are still those of the visit.
    EXPECT_EQ(f_->laboSelectionne(), QStringLiteral("BETA"));
    EXPECT_EQ(controle<QTabWidget>("TS")->currentIndex(), 0);
    EXPECT_EQ(controle<QDateEdit>("DTP")->date(), QDate(2014, 3, 10));
    EXPECT_EQ(lignes(controle<QListWidget>("LstPr")), (QStringList{"  ", "  A", "  B"}));
}

} // namespace calvora::test

namespace calvora::test {

// Two workstations change the catalogue at the same moment: this one removes
// medications while another process adds some. No change of either is lost: every
// medication added elsewhere stays, and none removed here comes back.
TEST_F(Produits, DeuxPostesChangentLeCatalogueEnMemeTemps)
{
    preparer();
    // A large catalogue: each change reads and rewrites thousands of lines, so that the
    // two workstations' changes overlap.
    QStringList lignes;
    for (int i = 0; i < 20000; ++i)
        lignes << QStringLiteral("MEDICAMENT %1").arg(i, 5, 10, QLatin1Char('0'));
    constexpr int kRetraits = 12;
    for (int i = 1; i <= kRetraits; ++i)
        lignes << QStringLiteral("RETIRE %1").arg(i, 2, 10, QLatin1Char('0'));
    ASSERT_TRUE(ecrireLignes(chemin("Medoc.txt"), lignes));
    ASSERT_TRUE(demarrer());
    auto* boite = controle<BoiteSimple>("CboPr");

    QProcess autre;
    autre.start(QStringLiteral(CALVORA_CATALOGUE), {dossier_->path(), QStringLiteral("20")});
    ASSERT_TRUE(autre.waitForStarted());
    for (int i = 1; i <= kRetraits; ++i) {
        const int trouve = boite->trouver(QStringLiteral("  RETIRE %1").arg(i, 2, 10, QLatin1Char('0')));
        ASSERT_GE(trouve, 0);
        const QModelIndex ligne = boite->liste->model()->index(trouve, 0);
        boite->liste->scrollTo(ligne);
        QTest::mouseClick(boite->liste->viewport(), Qt::LeftButton, {}, boite->liste->visualRect(ligne).center());
        script_.reponses = {Reponse::Oui};
        controle<QToolButton>("menu_9")->click();
        ASSERT_EQ(script_.dernier().texte, QStringLiteral("Supprimer   RETIRE %1 ?").arg(i, 2, 10, QLatin1Char('0')));
    }
    ASSERT_TRUE(autre.waitForFinished(60000));
    EXPECT_EQ(autre.readAllStandardOutput().trimmed(), QByteArray("0")) << autre.readAllStandardError().toStdString();

    const QStringList finales = *lireLignes(chemin("Medoc.txt"));
    QStringList perdues, revenues;
    for (int i = 1; i <= 20; ++i)
        if (!finales.contains(QStringLiteral("AUTRE POSTE %1").arg(i, 2, 10, QLatin1Char('0'))))
            perdues << QString::number(i);
    for (int i = 1; i <= kRetraits; ++i)
        if (finales.contains(QStringLiteral("RETIRE %1").arg(i, 2, 10, QLatin1Char('0'))))
            revenues << QString::number(i);
    EXPECT_TRUE(perdues.isEmpty()) << "added elsewhere, lost: " << perdues.join(' ').toStdString();
    EXPECT_TRUE(revenues.isEmpty()) << "removed here, back: " << revenues.join(' ').toStdString();
    EXPECT_EQ(finales.size(), 20000 + 20);
}

} // namespace calvora::test

namespace calvora::test {

// While another workstation holds the store past the wait for its lock, a medication is
// not added: that is said, and the catalogue stays as it was until the lock is free.
TEST_F(Produits, CatalogueInchangeTantQuUnAutrePosteTientLaBase)
{
    preparer();
    ASSERT_TRUE(ecrireLignes(chemin("Medoc.txt"), {"Zorbex"}));
    ASSERT_TRUE(demarrer());
    Store::reglerAttenteMaximale(300);
    auto poste = autrePosteVerrouille();
    controle<BoiteSimple>("CboPr")->setText(QStringLiteral("Abcdine"));
    controle<QToolButton>("menu_8")->click();
    ASSERT_EQ(script_.messages.size(), 1u) << script_.textes().join(" | ").toStdString();
    EXPECT_EQ(script_.dernier().icone, Icone::Critique);
    EXPECT_TRUE(script_.dernier().texte.startsWith(
        QStringLiteral("Le médicament n'a pas pu être enregistré :\nLa base de données est occupée par un autre poste")))
        << script_.dernier().texte.toStdString();
    EXPECT_EQ(fichier("Medoc.txt"), QStringLiteral("Zorbex\r\n"));
    poste->kill();
    poste->waitForFinished();
    Store::reglerAttenteMaximale(10000);
    controle<QToolButton>("menu_8")->click();
    EXPECT_EQ(fichier("Medoc.txt"), QStringLiteral("Zorbex\r\nAbcdine\r\n"));
}

} // namespace calvora::test

namespace calvora::test {

// The medications another workstation adds show in this one's boxes at the window's next
// look, what the user was typing kept; and when this one adds a medication after
// another changed the file, its boxes show both.
TEST_F(Produits, LeCatalogueSuitLesAutresPostes)
{
    preparer();
    ASSERT_TRUE(ecrireLignes(chemin("Medoc.txt"), {"Zorbex", "Abcdine"}));
    ASSERT_TRUE(demarrer());
    auto* boite = controle<BoiteSimple>("CboPr");
    // The box's entries, as its list shows them.
    const auto lignesBoite = [&] { return lignes(boite->liste); };
    boite->champ->setFocus();
    QTest::keyClicks(boite->champ, "Cefa");
    const QString tape = boite->text();

    QProcess autre;
    autre.start(QStringLiteral(CALVORA_CATALOGUE), {dossier_->path(), QStringLiteral("2")});
    ASSERT_TRUE(autre.waitForFinished(30000));
    ASSERT_EQ(autre.readAllStandardOutput().trimmed(), QByteArray("0"));
    laisserVeiller();
    const QStringList attendues{"  ABCDINE", "  AUTRE POSTE 01", "  AUTRE POSTE 02", "  ZORBEX"};
    EXPECT_EQ(lignesBoite(), attendues);
    EXPECT_EQ(entrees(controle<QComboBox>("CboPrPr")), attendues);
    EXPECT_EQ(boite->text(), tape);

    // Another workstation adds one more; this one adds its own before its next look.
    ASSERT_TRUE(ajouterLigne(chemin("Medoc.txt"), QStringLiteral("Bactrim")));
    boite->setText(QStringLiteral("  Céfaline"));
    controle<QToolButton>("menu_8")->click();
    const QStringList toutes{"  ABCDINE", "  AUTRE POSTE 01", "  AUTRE POSTE 02", "  BACTRIM", "  CÉFALINE", "  ZORBEX"};
    EXPECT_EQ(lignesBoite(), toutes);
    EXPECT_EQ(entrees(controle<QComboBox>("CboPrPr")), toutes);
    EXPECT_EQ(boite->text(), QStringLiteral("  CÉFALINE"));
}

} // namespace calvora::test

namespace calvora::test {

// Products another workstation saves show at the top of the doctor's whole history at
// the window's next look; a filtered history stays as the user filtered it.
TEST_F(Produits, LHistoriqueSuitLesAutresPostes)
{
    preparer();
    s_->ajouterProduit({0, "DUPONT", "BETA", "Paul", QDate(2014, 1, 2), "ZORBEX\n"});
    ASSERT_TRUE(ecrireLignes(chemin("Medoc.txt"), {"Abcdine", "Zorbex"}));
    ASSERT_TRUE(demarrer());
    choisirMedecin("DUPONT");
    auto* historique = controle<QListView>("LstHistPr");
    ASSERT_EQ(lignes(historique), QStringList{"  02/01/2014  BETA  [Paul]   ZORBEX "});
    // Another connection to the store: another workstation.
    laisserVeiller();
    s_->ajouterProduit({0, "DUPONT", "ALPHA", "Jean", QDate(2014, 2, 7), "ABCDINE\n"});
    laisserVeiller();
    EXPECT_EQ(lignes(historique),
              (QStringList{"  07/02/2014  ALPHA  [Jean]   ABCDINE ", "  02/01/2014  BETA  [Paul]   ZORBEX "}));

    controle<QComboBox>("CboPrPr")->setCurrentIndex(controle<QComboBox>("CboPrPr")->findText("  ZORBEX"));
    const QStringList filtrees = lignes(historique);
    s_->ajouterProduit({0, "DUPONT", "BETA", "Paul", QDate(2014, 3, 3), "ZORBEX\n"});
    laisserVeiller();
    EXPECT_EQ(lignes(historique), filtrees);
    EXPECT_TRUE(script_.messages.empty()) << script_.textes().join(" | ").toStdString();
}

} // namespace calvora::test

namespace calvora::test {

// One medication is never written twice in the catalogue by two workstations: whether it
// is there is read from the file under the lock, not from this window's list. One added
// by another workstation since this one read the catalogue is said to be there already;
// two workstations adding the same names at the same moment write each once.
TEST_F(Produits, UnMedicamentNEstJamaisInscritDeuxFois)
{
    preparer();
    ASSERT_TRUE(ecrireLignes(chemin("Medoc.txt"), {"Zorbex"}));
    ASSERT_TRUE(demarrer());
    // This window does not look at the file again before its own addition.
    f_->findChild<QTimer*>(QStringLiteral("veille"))->stop();
    auto* boite = controle<BoiteSimple>("CboPr");
    // The box's entries, as its list shows them.
    const auto lignesBoite = [&] { return lignes(boite->liste); };
    QProcess autre;
    autre.start(QStringLiteral(CALVORA_CATALOGUE), {dossier_->path(), QStringLiteral("2")});
    ASSERT_TRUE(autre.waitForFinished(30000));
    ASSERT_EQ(autre.readAllStandardOutput().trimmed(), QByteArray("0"));
    ASSERT_EQ(lignesBoite(), QStringList{"  ZORBEX"});

    boite->champ->setFocus();
    QTest::keyClicks(boite->champ, "autre poste 02");
    controle<QToolButton>("menu_8")->click();
    EXPECT_EQ(script_.textes(), QStringList{"Produit déjà enregistré !"});
    EXPECT_EQ(fichier("Medoc.txt"), QStringLiteral("Zorbex\r\nAUTRE POSTE 01\r\nAUTRE POSTE 02\r\n"));
    EXPECT_EQ(lignesBoite(), (QStringList{"  AUTRE POSTE 01", "  AUTRE POSTE 02", "  ZORBEX"}));
    EXPECT_EQ(boite->currentIndex(), -1);

    // Two workstations add "AUTRE POSTE 01" to "AUTRE POSTE 20" at the same moment.
    QProcess poste[2];
    for (QProcess& p : poste)
        p.start(QStringLiteral(CALVORA_CATALOGUE), {dossier_->path(), QStringLiteral("20")});
    int refus = 0;
    for (QProcess& p : poste) {
        ASSERT_TRUE(p.waitForFinished(60000));
        refus += p.readAllStandardOutput().trimmed().toInt();
        // Every name refused was there already: no change failed.
        for (const QByteArray& l : p.readAllStandardError().split('\n'))
            EXPECT_TRUE(l.isEmpty() || QString::fromUtf8(l).startsWith(QStringLiteral("déjà : "))) << l.toStdString();
    }
    // Each name once: the two already there refused to both, the others to one.
    EXPECT_EQ(refus, 2 + 2 + 18);
    const QStringList finales = *lireLignes(chemin("Medoc.txt"));
    EXPECT_EQ(finales.size(), 21);
    for (int i = 1; i <= 20; ++i)
        EXPECT_EQ(finales.count(QStringLiteral("AUTRE POSTE %1").arg(i, 2, 10, QLatin1Char('0'))), 1) << i;
}

} // namespace calvora::test
