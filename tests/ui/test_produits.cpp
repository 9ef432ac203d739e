#include "ui/Fixture.h"

#include "products/BoiteSimple.h"
#include "products/ProduitsUi.h"
#include "store/RepertoireDonnees.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace calvora::test {

class Produits : public FenetreTest {
protected:
    // Products page on; DUPONT; ALPHA (representative Jean) and BETA (Paul).
    void preparer(const QString& vs = QStringLiteral("0,0,1,0"))
    {
        installer({"Dupont"}, vs);
        s_ = base(kBase);
        s_->majChampLabo(s_->ajouterLabo("ALPHA"), ChampLabo::Nom, "Jean");
        s_->majChampLabo(s_->ajouterLabo("BETA"), ChampLabo::Nom, "Paul");
    }
    void produit(const char* p)
    {
        f_->CboPr->setText(QString::fromUtf8(p));
        f_->CmdAjoutePr->click();
    }
    std::unique_ptr<Store> s_;
};

TEST_F(Produits, CatalogueDesMedicaments)
{
    preparer();
    ASSERT_TRUE(demarrer());
    f_->CboPr->champ->setFocus();
    QTest::keyClicks(f_->CboPr->champ, "Abcdine");
    EXPECT_EQ(f_->CboPr->text(), QStringLiteral("  Abcdine"));
    f_->menu[8]->click();
    EXPECT_EQ(fichier("Medoc.txt"), QStringLiteral("Abcdine\r\n"));
    EXPECT_EQ(f_->CboPr->itemText(0), QStringLiteral("  ABCDINE"));
    EXPECT_EQ(entrees(f_->CboPrPr), QStringList{"  ABCDINE"});
    EXPECT_EQ(f_->CboPr->currentIndex(), 0);
    EXPECT_EQ(f_->CboPr->text(), QStringLiteral("  ABCDINE"));
    EXPECT_TRUE(script_.messages.empty());

    f_->CboPr->champ->clear();
    QTest::keyClicks(f_->CboPr->champ, "abcdine ");
    EXPECT_EQ(f_->CboPr->text(), QStringLiteral("  abcdine "));
    EXPECT_EQ(f_->CboPr->currentIndex(), -1);
    f_->menu[8]->click();
    EXPECT_EQ(script_.textes(), QStringList{"Produit déjà enregistré !"});
    EXPECT_EQ(f_->CboPr->text(), QStringLiteral("  "));
    EXPECT_EQ(fichier("Medoc.txt"), QStringLiteral("Abcdine\r\n"));

    // Only the margin: nothing happens.
    f_->menu[8]->click();
    EXPECT_EQ(script_.messages.size(), 1u);

    // A name typed but not picked is not selected.
    f_->CboPr->setText("abcdine");
    f_->menu[9]->click();
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Quel médicament faut-il suuprimer de la liste ?"));
    EXPECT_EQ(script_.dernier().icone, Icone::Question);
}

TEST_F(Produits, RetraitDUnMedicament)
{
    preparer();
    ASSERT_TRUE(ecrireLignes(chemin("Medoc.txt"), {"Zorbex", "abcdine", "Abcdine"}));
    ASSERT_TRUE(demarrer());
    EXPECT_EQ(entrees(f_->CboPrPr), (QStringList{"  ABCDINE", "  ABCDINE", "  ZORBEX"}));
    QTest::mouseClick(f_->CboPr->liste->viewport(), Qt::LeftButton, {},
                      f_->CboPr->liste->visualItemRect(f_->CboPr->liste->item(0)).center());
    EXPECT_EQ(f_->CboPr->text(), QStringLiteral("  ABCDINE"));
    script_.reponses = {Reponse::Oui};
    f_->menu[9]->click();
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Supprimer   ABCDINE ?"));
    EXPECT_EQ(script_.dernier().defaut, Reponse::Non);
    EXPECT_EQ(fichier("Medoc.txt"), QStringLiteral("Zorbex\r\n"));
    EXPECT_FALSE(QFile::exists(chemin("Medoc_tmp.txt")));
    EXPECT_EQ(entrees(f_->CboPrPr), QStringList{"  ZORBEX"});
    EXPECT_EQ(f_->CboPr->count(), 1);
    // The removed name is gone from the box too: "+" cannot bring it back.
    EXPECT_TRUE(f_->CboPr->text().trimmed().isEmpty());
    f_->menu[8]->click();
    EXPECT_EQ(fichier("Medoc.txt"), QStringLiteral("Zorbex\r\n"));
}

TEST_F(Produits, ProduitsDUneVisite)
{
    preparer();
    ASSERT_TRUE(demarrer());
    choisirMedecin("DUPONT");
    choisirLabo("ALPHA");
    EXPECT_EQ(f_->CboLs->currentText(), QStringLiteral("  ALPHA"));
    EXPECT_EQ(f_->CboDs->currentText(), QStringLiteral("  Jean"));
    f_->DTP->setDate(QDate(2014, 3, 5));

    f_->CmdEnrPr->click();
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Aucun produit n'est sélectionné !"));
    EXPECT_EQ(script_.dernier().icone, Icone::Exclamation);
    f_->CboPr->setText(QString());
    f_->CmdAjoutePr->click();
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Sélectionnez un produit !"));

    produit("B");
    produit("A");
    produit("A");
    EXPECT_EQ(lignes(f_->LstPr), (QStringList{"  A", "  A", "  B"}));
    f_->LstPr->setCurrentRow(0);
    f_->CmdRetirePr->click();
    f_->CmdEnrPr->click();
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Données enregistrées !"));
    auto p = s_->produitVisite("ALPHA", "DUPONT", QDate(2014, 3, 5));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->produit, QStringLiteral("A\nB\n"));
    EXPECT_EQ(p->delegue, QStringLiteral("Jean"));

    // Reloaded: the blank entry first; stored again unchanged, in the same row.
    f_->DTP->setDate(QDate(2014, 3, 6));
    EXPECT_EQ(f_->LstPr->count(), 0);
    f_->DTP->setDate(QDate(2014, 3, 5));
    EXPECT_EQ(lignes(f_->LstPr), (QStringList{"  ", "  A", "  B"}));
    f_->LstPr->clear();
    produit("C");
    f_->CmdEnrPr->click();
    EXPECT_EQ(s_->compter("Produit"), 1);
    EXPECT_EQ(s_->produitVisite("ALPHA", "DUPONT", QDate(2014, 3, 5))->produit, QStringLiteral("C\n"));

    // Emptied: the row goes; once more: nothing to store.
    f_->LstPr->clear();
    f_->CmdEnrPr->click();
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Suppression des données enregistrées !"));
    EXPECT_EQ(s_->compter("Produit"), 0);
    f_->CmdEnrPr->click();
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Aucun produit n'est sélectionné !"));

    f_->LstPr->clearSelection();
    f_->CmdRetirePr->click();
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Quel produit faut il retirer !"));
}

TEST_F(Produits, DelegueEtLaboratoireSeSuivent)
{
    preparer();
    s_->majChampLabo(s_->laboParNom("BETA")->num, ChampLabo::Nom, "");
    // An older store kept the blanks typed after the name: it is found all the same.
    s_->majChampLabo(s_->laboParNom("ALPHA")->num, ChampLabo::Nom, "Jean  ");
    ASSERT_TRUE(demarrer());
    choisirMedecin("DUPONT");
    f_->show();
    f_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f_.get()));
    f_->TS->setCurrentIndex(2);
    // Choosing a representative (after a click gave the box the focus) chooses his
    // laboratory.
    const auto cliquerDelegues = [&] {
        QTest::mouseClick(f_->CboDs, Qt::LeftButton);
        f_->CboDs->hidePopup();
        ASSERT_TRUE(f_->CboDs->hasFocus());
    };
    cliquerDelegues();
    f_->CboDs->setCurrentIndex(f_->CboDs->findText("  Jean"));
    EXPECT_EQ(f_->CboLs->currentText(), QStringLiteral("  ALPHA"));
    EXPECT_TRUE(script_.messages.empty()) << script_.textes().join("|").toStdString();
    produit("A");
    f_->CmdEnrPr->click();
    EXPECT_EQ(script_.textes(), QStringList{"Données enregistrées !"});
    EXPECT_EQ(s_->produitsDelegue("Jean", "DUPONT").size(), 1u);
    // A laboratory without representative: nothing can be stored.
    f_->CboLs->setCurrentIndex(f_->CboLs->findText("  BETA"));
    EXPECT_EQ(f_->CboDs->currentText(), QStringLiteral("  "));
    produit("A");
    f_->CmdEnrPr->click();
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Une donnée n'est pas renseignée !"));
    // A representative whose laboratory is gone.
    s_->supprimerLabo("ALPHA");
    f_->CmdEnrPr->setFocus();
    cliquerDelegues();
    f_->CboDs->setCurrentIndex(f_->CboDs->findText("  Jean"));
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Laboratoire correspondant effacé ou renommé !"));
    EXPECT_EQ(f_->CboDs->currentIndex(), -1);
    EXPECT_EQ(f_->CboLs->currentIndex(), -1);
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
    EXPECT_EQ(lignes(f_->LstHistPr),
              (QStringList{"  07/02/2014  ALPHA  [Jean]   ABCDINE FORTE / ZORBEX ", "  02/01/2014  BETA  [Paul]   ZORBEX ",
                           "  31/12/2013  BETA  [Paul]   ABCDINE "}));
    EXPECT_EQ(f_->LstHistPr->item(0)->toolTip(), f_->LstHistPr->item(0)->text());

    f_->CboPrPr->setCurrentIndex(f_->CboPrPr->findText("  ABCDINE"));
    EXPECT_EQ(lignes(f_->LstHistPr),
              (QStringList{"  07/02/2014    [Jean]     ALPHA", "  31/12/2013    [Paul]     BETA"}));
    EXPECT_EQ(f_->CmdTH->text(), QStringLiteral("Montrer tout l'historique"));

    f_->CboLh->setCurrentIndex(f_->CboLh->findText("  BETA"));
    EXPECT_EQ(f_->CboPrPr->currentIndex(), -1);
    EXPECT_EQ(lignes(f_->LstHistPr), (QStringList{"  02/01/2014  [Paul]   ZORBEX ", "  31/12/2013  [Paul]   ABCDINE "}));
    f_->CboDh->setCurrentIndex(f_->CboDh->findText("  Jean"));
    EXPECT_EQ(f_->CboLh->currentIndex(), -1);
    EXPECT_EQ(lignes(f_->LstHistPr), QStringList{"  07/02/2014  [ALPHA]   ABCDINE FORTE / ZORBEX "});

    f_->CmdTH->click();
    EXPECT_EQ(f_->CmdTH->text(), QStringLiteral("Supprimer tout l'historique"));
    EXPECT_EQ(f_->LstHistPr->count(), 3);
    f_->CmdTH->click();
    EXPECT_EQ(f_->CmdTH->text(), QStringLiteral("Montrer tout l'historique"));
    EXPECT_EQ(f_->LstHistPr->count(), 0);
    EXPECT_EQ(s_->compter("Produit"), 4);
}

TEST_F(Produits, OptionDeLaPageEtDeLaListeDesLaboratoires)
{
    preparer(QStringLiteral("0,0,0,0"));
    ASSERT_TRUE(demarrer());
    EXPECT_EQ(f_->TS->count(), 2);
    f_->TS->setCurrentIndex(1);
    f_->mnuProduits->trigger();
    EXPECT_EQ(f_->TS->count(), 3);
    EXPECT_EQ(f_->TS->currentIndex(), 1);
    EXPECT_EQ(fichier("Vs.ini"), QStringLiteral("0,0,1,0\r\n"));
    f_->TS->setCurrentIndex(2);
    f_->mnuProduits->trigger();
    EXPECT_EQ(f_->TS->count(), 2);
    EXPECT_EQ(f_->TS->currentIndex(), 0);
    EXPECT_EQ(fichier("Vs.ini"), QStringLiteral("0,0,0,0\r\n"));

    f_->mnuProduits->trigger();
    s_->ajouterProduit({0, "DUPONT", "BETA", "Paul", QDate(2014, 1, 2), "ZORBEX\n"});
    f_->ChkL->click();
    EXPECT_FALSE(f_->CboLh->isEnabled());
    EXPECT_EQ(fichier("Vs.ini"), QStringLiteral("0,0,1,1\r\n"));
    choisirLabo("BETA");
    EXPECT_EQ(f_->CboLh->currentText(), QStringLiteral("  BETA"));
    EXPECT_EQ(lignes(f_->LstHistPr), QStringList{"  02/01/2014  [Paul]   ZORBEX "});
    arreter();
    ASSERT_TRUE(demarrer());
    EXPECT_TRUE(f_->ChkL->isChecked());
    EXPECT_FALSE(f_->CboLh->isEnabled());
}

} // namespace calvora::test

namespace calvora::test {

TEST_F(Produits, HistoriqueDuMedecinDeLancement)
{
    preparer(QStringLiteral("0,0,1,0"));
    s_->ajouterProduit({0, "DUPONT", "ALPHA", "Jean", QDate(2014, 2, 7), "A\n"});
    ASSERT_TRUE(demarrer());
    EXPECT_EQ(lignes(f_->LstHistPr), QStringList{"  07/02/2014  ALPHA  [Jean]   A "});
    EXPECT_EQ(f_->LblH->text(), QStringLiteral("  HISTORIQUE des produits présentés   ___     DUPONT"));
}

TEST_F(Produits, VisiteDuJourDUnLaboratoireDisparu)
{
    preparer();
    s_->ajouterVisite({0, "DUPONT", "ANCIEN", "10", "03", "2014", ""});
    s_->ajouterProduit({0, "DUPONT", "ANCIEN", "Jean", QDate(2014, 3, 10), "A\nB\n"});
    ASSERT_TRUE(demarrer());
    choisirMedecin("DUPONT");
    choisirLabo("BETA");
    ASSERT_EQ(lignes(f_->LstRVJour), QStringList{" ANCIEN"});
    f_->TS->setCurrentIndex(0);
    f_->LstRVJour->setCurrentRow(0);
    // The laboratory list and the tab stay; the products are still those of the visit.
    EXPECT_EQ(f_->laboSelectionne(), QStringLiteral("BETA"));
    EXPECT_EQ(f_->TS->currentIndex(), 0);
    EXPECT_EQ(f_->DTP->date(), QDate(2014, 3, 10));
    EXPECT_EQ(lignes(f_->LstPr), (QStringList{"  ", "  A", "  B"}));
}

} // namespace calvora::test
