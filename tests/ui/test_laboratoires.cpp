#include "ui/Fixture.h"

#include "labs/AdministrationLabos.h"
#include "labs/FrmDM.h"
#include "store/Sauvegardes.h"
#include "store/RepertoireDonnees.h"

#include <functional>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QTabWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace calvora::test {

class Laboratoires : public FenetreTest {
protected:
    // Doctors and laboratories; every pair gets its Passage row with the given value.
    void preparer(const QStringList& medecins, const QStringList& labos, const QString& passage = QString())
    {
        installer(medecins);
        auto s = base(kBase);
        for (const QString& l : labos) {
            s->ajouterLabo(l);
            for (const QString& m : medecins) {
                s->ajouterPassages({{l, m.toUpper()}});
                if (!passage.isNull())
                    s->fixerPassage(s->passage(l, m)->value().num, passage);
            }
        }
    }
    void quitter(QWidget* w)
    {
        QFocusEvent e(QEvent::FocusOut);
        QApplication::sendEvent(w, &e);
    }
    void entrer(QWidget* w)
    {
        QFocusEvent e(QEvent::FocusIn);
        QApplication::sendEvent(w, &e);
    }
    // Started, shown and active, so that what is typed goes where the focus is; DUPONT
    // chosen.
    void ouvrirPourSaisir()
    {
        ASSERT_TRUE(demarrer());
        f_->show();
        f_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f_.get()));
        choisirMedecin("DUPONT");
    }
    void verifierParite()
    {
        EXPECT_EQ(lignes(controle<ListeChoix>("LstLabo")), entrees(controle<QComboBox>("CboLs")));
        EXPECT_EQ(lignes(controle<ListeChoix>("LstLabo")), entrees(controle<QComboBox>("CboLh")));
        EXPECT_EQ(entrees(controle<QComboBox>("CboDs")), entrees(controle<QComboBox>("CboDh")));
    }
};

TEST_F(Laboratoires, AjoutAvecDelegueProvisoireEtPassagesParMedecin)
{
    preparer({"Dupont", "Martin"}, {"BETA"});
    ASSERT_TRUE(demarrer());
    script_.saisiesAFaire = {QStringLiteral(" alpha ")};
    controle<QToolButton>("menu_1")->click();
    ASSERT_EQ(script_.saisies.size(), 1u);
    EXPECT_EQ(script_.saisies[0].invite, QStringLiteral("Inscrire le nom du laboratoire ."));
    EXPECT_EQ(script_.saisies[0].titre, QStringLiteral("Ajouter laboratoire"));
    EXPECT_EQ(lignes(controle<ListeChoix>("LstLabo")), (QStringList{"  ALPHA", "  BETA"}));
    EXPECT_EQ(f_->laboSelectionne(), QStringLiteral("ALPHA"));
    const auto l = *f_->base()->laboParNom("ALPHA");
    ASSERT_TRUE(l);
    EXPECT_EQ(l->nom, QStringLiteral("Nom_Labo_%1").arg(l->num));
    EXPECT_TRUE(entrees(controle<QComboBox>("CboDs")).contains(QStringLiteral("  Nom_Labo_%1").arg(l->num)));
    EXPECT_TRUE(*f_->base()->passage("ALPHA", "DUPONT"));
    EXPECT_TRUE(*f_->base()->passage("ALPHA", "MARTIN"));
    EXPECT_EQ(controle<QTabWidget>("TS")->currentIndex(), 1);
    EXPECT_EQ(controle<QLineEdit>("TextVM_0")->text(), l->nom);
    EXPECT_EQ(controle<QLineEdit>("TextVM_0")->selectedText(), l->nom);
    EXPECT_EQ(controle<QLabel>("LBlLabo")->text(), QStringLiteral("ALPHA"));
    EXPECT_EQ(controle<QLabel>("LblLaboratoire")->text(), QStringLiteral("Notes pour le laboratoire\nALPHA"));
    verifierParite();
}

TEST_F(Laboratoires, AjoutRefuseUnNomDejaPresent)
{
    preparer({"Dupont"}, {"ALPHA"});
    ASSERT_TRUE(demarrer());
    for (const char* saisie : {"alpha ", "Alpha", "ALPHA"}) {
        script_.oublier();
        script_.saisiesAFaire = {QString::fromUtf8(saisie)};
        controle<QToolButton>("menu_1")->click();
        ASSERT_EQ(script_.messages.size(), 1u) << saisie;
        EXPECT_EQ(script_.messages[0].texte, QStringLiteral("Nom déjà présent dans la liste !"));
        EXPECT_EQ(script_.messages[0].icone, Icone::Critique);
    }
    EXPECT_EQ(*f_->base()->compter("Labo"), 1);
    EXPECT_EQ(controle<ListeChoix>("LstLabo")->count(), 1);
    script_.saisiesAFaire = {std::nullopt};
    controle<QToolButton>("menu_1")->click();
    EXPECT_EQ(controle<ListeChoix>("LstLabo")->count(), 1);
}

// Older stores hold names in lower case: the store compares names ignoring letter case
// (accents kept apart), and so does the check before an addition.
TEST_F(Laboratoires, AjoutRefuseUnNomEnregistreDansUneAutreCasse)
{
    preparer({"Dupont"}, {"beta", "bêta labo"});
    ASSERT_TRUE(demarrer());
    const struct {
        const char* saisie;
        bool refuse;
    } cas[] = {{"Beta", true}, {"BETA", true}, {"Bêta Labo", true}, {"BÊTA LABO", true}, {"Beta Labo", false}};
    qint64 n = 2;
    for (const auto& c : cas) {
        SCOPED_TRACE(c.saisie);
        script_.oublier();
        script_.saisiesAFaire = {QString::fromUtf8(c.saisie)};
        controle<QToolButton>("menu_1")->click();
        if (c.refuse) {
            ASSERT_EQ(script_.messages.size(), 1u);
            EXPECT_EQ(script_.messages[0].texte, QStringLiteral("Nom déjà présent dans la liste !"));
        } else {
            EXPECT_TRUE(script_.messages.empty());
            ++n;
        }
        EXPECT_EQ(*f_->base()->compter("Labo"), n);
        EXPECT_EQ(controle<ListeChoix>("LstLabo")->count(), n);
    }
    // Deleting one name removes that one only.
    script_.oublier();
    script_.reponses = {Reponse::Oui};
    doubleCliquer(controle<ListeChoix>("LstLabo"), "  beta");
    EXPECT_EQ(*f_->base()->compter("Labo"), n - 1);
}

TEST_F(Laboratoires, NomsAvecGuillemetsEtAccents)
{
    preparer({"Dupont"}, {});
    ASSERT_TRUE(demarrer());
    script_.saisiesAFaire = {QStringLiteral("l\"oréal 100%_*")};
    controle<QToolButton>("menu_1")->click();
    EXPECT_EQ(f_->laboSelectionne(), QStringLiteral("L\"ORÉAL 100%_*"));
    EXPECT_TRUE(*f_->base()->laboParNom(QStringLiteral("l\"oréal 100%_*")));
    EXPECT_EQ(controle<QLabel>("LBlLabo")->text(), QStringLiteral("L\"ORÉAL 100%_*"));
}

TEST_F(Laboratoires, RenommerDansLesTablesSaufLesProduits)
{
    preparer({"Dupont"}, {"ALPHA", "BETA", "gamma"}, "4");
    {
        auto s = base(kBase);
        s->ajouterVisite({0, "DUPONT", "BETA", "05", "03", "2014", ""});
        s->ajouterProduit({0, "DUPONT", "BETA", "X", QDate(2014, 3, 5), "P\n"});
    }
    ASSERT_TRUE(demarrer());
    controle<QAction>("mnurenomlabo")->trigger();
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Quel est le laboratoire à renommer ?"));
    EXPECT_EQ(script_.dernier().icone, Icone::Question);
    EXPECT_EQ(script_.dernier().boutons, Boutons::Ok);

    choisirMedecin("DUPONT");
    choisirLabo("BETA");
    script_.saisiesAFaire = {QStringLiteral("omega")};
    controle<QAction>("mnurenomlabo")->trigger();
    EXPECT_EQ(script_.derniereSaisie().defaut, QStringLiteral("BETA"));
    EXPECT_EQ(script_.derniereSaisie().titre, QStringLiteral("Renommer"));
    // The same row under its new name: still chosen, its card and visits with it.
    EXPECT_EQ(lignes(controle<ListeChoix>("LstLabo")), (QStringList{"  ALPHA", "  gamma", "  OMEGA"}));
    EXPECT_EQ(f_->laboSelectionne(), QStringLiteral("OMEGA"));
    EXPECT_EQ(controle<QLabel>("LBlLabo")->text(), QStringLiteral("OMEGA"));
    EXPECT_EQ(f_->base()->visitesLaboMedecin("OMEGA", "DUPONT")->size(), 1u);
    EXPECT_EQ(*f_->base()->compter("Labo"), 3);
    EXPECT_FALSE(*f_->base()->laboParNom("BETA"));
    EXPECT_EQ(f_->base()->produits()->front().labo, QStringLiteral("BETA"));
    // A safety copy was made first, holding the laboratory under its old name.
    const QStringList copies = sauvegardes(dossier_->path());
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(*Store::ouvrir(copies.first())->laboParNom("BETA"));
    verifierParite();
}

// Two laboratories under one name would be one for good (their visits and allowances
// know it by its name): a name in use, letter case folded as the store folds it, is
// refused before anything is copied or written.
TEST_F(Laboratoires, RenommerSousUnNomPrisEstRefuse)
{
    preparer({"Dupont"}, {"ALPHA", "BETA", "gamma", "ÉTIENNE"}, "4");
    {
        auto s = base(kBase);
        s->ajouterVisite({0, "DUPONT", "BETA", "05", "03", "2014", ""});
        s->ajouterVisite({0, "DUPONT", "ALPHA", "06", "03", "2014", ""});
    }
    ASSERT_TRUE(demarrer());
    choisirMedecin("DUPONT");
    choisirLabo("BETA");
    for (const char* nom : {"alpha", "Gamma", "étienne"}) {
        script_.oublier();
        script_.saisiesAFaire = {QString::fromUtf8(nom)};
        controle<QAction>("mnurenomlabo")->trigger();
        EXPECT_EQ(script_.dernier().texte, messageNomPris(QString::fromUtf8(nom).toUpper())) << nom;
        EXPECT_EQ(script_.dernier().icone, Icone::Critique);
        EXPECT_EQ(lignes(controle<ListeChoix>("LstLabo")), (QStringList{"  ALPHA", "  BETA", "  ÉTIENNE", "  gamma"}));
        EXPECT_EQ(f_->laboSelectionne(), QStringLiteral("BETA"));
    }
    EXPECT_EQ(f_->base()->visitesLaboMedecin("BETA", "DUPONT")->size(), 1u);
    EXPECT_EQ(f_->base()->visitesLaboMedecin("ALPHA", "DUPONT")->size(), 1u);
    EXPECT_EQ(*f_->base()->compter("Labo"), 4);
    EXPECT_TRUE(sauvegardes(dossier_->path()).isEmpty());
    verifierParite();
}

TEST_F(Laboratoires, SuppressionParDoubleClic)
{
    preparer({"Dupont"}, {"ALPHA", "BETA", "GAMMA"}, "4");
    {
        auto s = base(kBase);
        s->ajouterVisite({0, "DUPONT", "BETA", "05", "03", "2014", ""});
        s->ajouterVisite({0, "DUPONT", "ALPHA", "05", "03", "2014", ""});
        s->ajouterProduit({0, "DUPONT", "BETA", "X", QDate(2014, 3, 5), "P\n"});
    }
    ASSERT_TRUE(demarrer());
    choisirMedecin("DUPONT");
    f_->Choisir_Mois(2);
    EXPECT_EQ(controle<QTableWidget>("FG")->item(4, 4)->text(), QStringLiteral("2    labo(s)"));

    // The right button's double click is not a deletion.
    {
        const QPoint centre = controle<ListeChoix>("LstLabo")->visualItemRect(controle<ListeChoix>("LstLabo")->findItems("  BETA", Qt::MatchExactly)[0]).center();
        QTest::mouseClick(controle<ListeChoix>("LstLabo")->viewport(), Qt::RightButton, {}, centre);
        QTest::mouseDClick(controle<ListeChoix>("LstLabo")->viewport(), Qt::RightButton, {}, centre);
        EXPECT_TRUE(script_.messages.empty()) << script_.textes().join("|").toStdString();
    }
    script_.reponses = {Reponse::Non};
    doubleCliquer(controle<ListeChoix>("LstLabo"), "  BETA");
    ASSERT_FALSE(script_.messages.empty());
    EXPECT_EQ(script_.dernier().texte,
              QStringLiteral("Supprimer de la liste BETA, et supprimer tous ses rendez vous ?"));
    EXPECT_EQ(script_.dernier().defaut, Reponse::Non);
    EXPECT_EQ(controle<ListeChoix>("LstLabo")->count(), 3);

    script_.reponses = {Reponse::Oui};
    doubleCliquer(controle<ListeChoix>("LstLabo"), "  BETA");
    EXPECT_EQ(lignes(controle<ListeChoix>("LstLabo")), (QStringList{"  ALPHA", "  GAMMA"}));
    EXPECT_FALSE(f_->laboChoisi());
    EXPECT_FALSE(*f_->base()->laboParNom("BETA"));
    EXPECT_FALSE(*f_->base()->passage("BETA", "DUPONT"));
    EXPECT_EQ(*f_->base()->compter("Visite"), 1);
    EXPECT_EQ(*f_->base()->compter("Produit"), 1);
    EXPECT_EQ(entrees(controle<QComboBox>("CboDs")).size(), 3);
    EXPECT_EQ(controle<QComboBox>("CboDs")->currentIndex(), -1);
    EXPECT_EQ(controle<QLabel>("LblLaboratoire")->text(), QStringLiteral("Notes pour le laboratoire\n"));
    EXPECT_TRUE(controle<QLabel>("LBlLabo")->text().isEmpty());
    EXPECT_EQ(controle<QTableWidget>("FG")->item(4, 4)->text(), QStringLiteral("1    labo(s)"));
    EXPECT_EQ(lignes(controle<ListeChoix>("LstLabo")), entrees(controle<QComboBox>("CboLs")));
    EXPECT_EQ(lignes(controle<ListeChoix>("LstLabo")), entrees(controle<QComboBox>("CboLh")));

    controle<QAction>("mnuSuplabo")->trigger();
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Faites un double click sur le laboratoire à supprimer."));
}

TEST_F(Laboratoires, RechercheRapide)
{
    preparer({"Dupont"}, {"ALPHA", "BETA", "BEZIERS", "Gamma"});
    ASSERT_TRUE(demarrer());
    const struct { const char* saisie; const char* trouve; } cas[] = {
        {"be", "BETA"}, {"BEZ", "BEZIERS"}, {"g", "Gamma"}, {"a", "ALPHA"}};
    for (const auto& c : cas) {
        script_.saisiesAFaire = {QString::fromUtf8(c.saisie)};
        controle<QToolButton>("CmdR")->click();
        EXPECT_EQ(f_->laboSelectionne(), QString::fromUtf8(c.trouve)) << c.saisie;
    }
    EXPECT_EQ(script_.saisies[0].titre, QStringLiteral("Recherche rapide"));
    EXPECT_EQ(script_.saisies[0].invite, QStringLiteral("Inscrire les premières lettres \ndu nom du laboratoire"));
    script_.oublier();
    script_.saisiesAFaire = {QStringLiteral("alphabetique")};
    controle<QToolButton>("CmdR")->click();
    ASSERT_EQ(script_.messages.size(), 1u);
    EXPECT_EQ(script_.messages[0].texte, QStringLiteral("Pas de nom de laboratoire commençant par ALPHABETIQUE"));
    script_.saisiesAFaire = {QString()};
    controle<QToolButton>("CmdR")->click();
    EXPECT_EQ(script_.messages.size(), 1u);
}

TEST_F(Laboratoires, RechercheParDelegue)
{
    preparer({"Dupont"}, {"ALPHA", "BETA"});
    {
        auto s = base(kBase);
        EXPECT_TRUE(s->majChampLabo(s->laboParNom("BETA")->value().num, ChampLabo::Nom, "Jean Durand"));
        // An older store's name with blanks around it is found all the same.
        EXPECT_TRUE(s->majChampLabo(s->laboParNom("ALPHA")->value().num, ChampLabo::Nom, " Zoé Abel  "));
    }
    ASSERT_TRUE(demarrer());
    // With the keyboard: the arrows choose the line, Return gives its laboratory.
    QString vuAuClavier;
    QTimer::singleShot(0, [&] {
        auto* dm = qobject_cast<FrmDM*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dm);
        enfant<QListView>(dm, "LstDM")->setFocus();
        QTest::keyClick(enfant<QListView>(dm, "LstDM"), Qt::Key_Home);
        QTest::keyClick(enfant<QListView>(dm, "LstDM"), Qt::Key_Down);
        vuAuClavier = enfant<QLabel>(dm, "LblLabo")->text();
        QTest::keyClick(enfant<QListView>(dm, "LstDM"), Qt::Key_Return);
    });
    controle<QToolButton>("CmdRL_VM")->click();
    EXPECT_EQ(vuAuClavier, QStringLiteral("ALPHA"));
    EXPECT_EQ(f_->laboSelectionne(), QStringLiteral("ALPHA"));
    QStringList vus;
    QTimer::singleShot(0, [&] {
        auto* dm = qobject_cast<FrmDM*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dm);
        auto* liste = enfant<QListView>(dm, "LstDM");
        for (int i = 0; i < liste->model()->rowCount(); ++i)
            vus << liste->model()->index(i, 0).data().toString();
        const QModelIndex ligne = liste->model()->index(int(vus.indexOf(QStringLiteral("  Jean Durand"))), 0);
        QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, liste->visualRect(ligne).center());
        EXPECT_EQ(enfant<QLabel>(dm, "LblLabo")->text(), QStringLiteral("BETA"));
        enfant<QPushButton>(dm, "CmdQuit")->click();
    });
    controle<QToolButton>("CmdRL_VM")->click();
    EXPECT_EQ(vus.size(), 2);
    EXPECT_TRUE(vus.contains(QStringLiteral("  Jean Durand")));
    EXPECT_EQ(f_->laboSelectionne(), QStringLiteral("BETA"));
    EXPECT_EQ(controle<QTabWidget>("TS")->currentIndex(), 1);
}

// The search's window is kept from one search to the next, and opens each time as it
// first did: nothing chosen, no laboratory shown, at its first size, with the names as
// the store holds them now (a representative renamed on another workstation meanwhile).
TEST_F(Laboratoires, RechercheParDelegueRouverteCommeLaPremiereFois)
{
    preparer({"Dupont"}, {"ALPHA", "BETA"});
    {
        auto s = base(kBase);
        EXPECT_TRUE(s->majChampLabo(s->laboParNom("BETA")->value().num, ChampLabo::Nom, "Jean Durand"));
        EXPECT_TRUE(s->majChampLabo(s->laboParNom("ALPHA")->value().num, ChampLabo::Nom, "Paul Martin"));
    }
    ASSERT_TRUE(demarrer());
    const auto chercher = [&](const std::function<void(FrmDM*, QListView*)>& dedans) {
        QTimer::singleShot(0, [&] {
            auto* dm = qobject_cast<FrmDM*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dm);
            dedans(dm, enfant<QListView>(dm, "LstDM"));
        });
        controle<QToolButton>("CmdRL_VM")->click();
    };
    const auto noms = [](QListView* liste) {
        QStringList r;
        for (int i = 0; i < liste->model()->rowCount(); ++i)
            r << liste->model()->index(i, 0).data().toString();
        return r;
    };
    QSize taille;
    chercher([&](FrmDM* dm, QListView* liste) {
        taille = dm->size();
        EXPECT_EQ(noms(liste), (QStringList{"  Jean Durand", "  Paul Martin"}));
        QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, liste->visualRect(liste->model()->index(0, 0)).center());
        EXPECT_EQ(enfant<QLabel>(dm, "LblLabo")->text(), QStringLiteral("BETA"));
        dm->resize(taille + QSize(40, 40));
        enfant<QPushButton>(dm, "CmdQuit")->click();
    });
    EXPECT_EQ(f_->laboSelectionne(), QStringLiteral("BETA"));
    ASSERT_EQ(autrePosteLabos(chemin(kBase), "delegue", {"ALPHA", "Anne Roux"}), QStringLiteral("0"));
    chercher([&](FrmDM* dm, QListView* liste) {
        EXPECT_EQ(noms(liste), (QStringList{"  Anne Roux", "  Jean Durand"}));
        EXPECT_EQ(enfant<QLabel>(dm, "LblLabo")->text(), QString());
        EXPECT_FALSE(liste->currentIndex().isValid());
        EXPECT_TRUE(liste->selectionModel()->selectedIndexes().isEmpty());
        EXPECT_EQ(dm->size(), taille);
        enfant<QPushButton>(dm, "CmdQuit")->click();
    });
    // Quitted without a choice: the laboratory chosen stays.
    EXPECT_EQ(f_->laboSelectionne(), QStringLiteral("BETA"));
}

// A doctor deleted on another workstation (a process of its own) while this window still
// lists him: the allowance given to him here writes no row (it would come back to a
// doctor added later under his name), says so, and "Accorder aussi" gives the others
// theirs only. A doctor added again gets one row per laboratory, never two.
TEST_F(Laboratoires, PassagePourUnMedecinSupprimeAilleurs)
{
    preparer({"Dupont", "Martin"}, {"ALPHA", "BETA"}, "3");
    ouvrirPourSaisir();
    choisirLabo("BETA");
    ASSERT_EQ(f_->medecinSelectionne(), QStringLiteral("DUPONT"));
    ASSERT_EQ(autrePosteLabos(chemin(kBase), "supprimer-medecin", {"DUPONT"}), QStringLiteral("0"));
    script_.oublier();
    script_.saisiesAFaire = {QStringLiteral("9")};
    QTest::mouseClick(controle<QToolButton>("CmdPassage"), Qt::LeftButton);
    EXPECT_FALSE(*f_->base()->passage("BETA", "DUPONT"));
    EXPECT_EQ(f_->base()->passage("BETA", "MARTIN")->value().passage, QStringLiteral("3"));
    EXPECT_EQ(script_.textes().filter(QStringLiteral("n'existe plus")).size(), 1) << script_.textes().join(" | ").toStdString();
    // Added again: one row for each laboratory, and no allowance of the one gone.
    laisserVeiller();
    script_.oublier();
    script_.saisiesAFaire = {QStringLiteral("Dupont")};
    controle<QToolButton>("menu_0")->click();
    const auto rangs = *f_->base()->passages();
    const auto deDupont = std::count_if(rangs.begin(), rangs.end(), [](const auto& p) { return p.medecin == "DUPONT"; });
    EXPECT_EQ(deDupont, 2);
    EXPECT_TRUE(f_->base()->passage("BETA", "DUPONT")->value().passage.isNull());
}

// A laboratory stored with blanks around its name (another program wrote it so): its
// card is found by its row's number, shown, and what is typed on it is saved.
TEST_F(Laboratoires, FicheTrouveeParSonNumero)
{
    preparer({"Dupont"}, {"ALPHA", "BETA"});
    qint64 num = 0;
    {
        auto s = base(kBase);
        num = s->laboParNom("BETA")->value().num;
        ASSERT_TRUE(s->renommerLabo(num, "BETA", " Béta "));
        ASSERT_TRUE(s->majChampLabo(num, ChampLabo::Nom, "Jean Durand"));
    }
    ouvrirPourSaisir();
    const QStringList liste = lignes(controle<ListeChoix>("LstLabo"));
    const QString ligne = liste.filter(QStringLiteral("Béta")).value(0);
    ASSERT_FALSE(ligne.isEmpty()) << liste.join("|").toStdString();
    choisirLabo(ligne.trimmed());
    EXPECT_EQ(controle<QLineEdit>("TextVM_0")->text(), QStringLiteral("Jean Durand"));
    auto* courriel = controle<QLineEdit>("TextVM_4");
    QTest::mouseClick(courriel, Qt::LeftButton);
    QTest::keyClicks(courriel, "vm@beta.fr");
    QTest::keyClick(courriel, Qt::Key_Tab);
    auto s = base(kBase);
    const auto beta = s->laboParNum(num);
    ASSERT_TRUE(beta.ok() && *beta);
    EXPECT_EQ((*beta)->email, QStringLiteral("vm@beta.fr"));
}

// Two laboratories' names swapped on another workstation between two looks: the notes'
// caption keeps naming the row chosen, under its new name.
TEST_F(Laboratoires, NomsEchangesAilleursLaLegendeSuitSaLigne)
{
    preparer({"Dupont"}, {"ALPHA", "BETA"});
    ouvrirPourSaisir();
    choisirLabo("ALPHA");
    ASSERT_EQ(autrePosteLabos(chemin(kBase), "renommer", {"ALPHA", "TEMP"}), QStringLiteral("0"));
    ASSERT_EQ(autrePosteLabos(chemin(kBase), "renommer", {"BETA", "ALPHA"}), QStringLiteral("0"));
    ASSERT_EQ(autrePosteLabos(chemin(kBase), "renommer", {"TEMP", "BETA"}), QStringLiteral("0"));
    laisserVeiller();
    EXPECT_EQ(f_->laboSelectionne(), QStringLiteral("BETA"));
    EXPECT_EQ(controle<QLabel>("LblLaboratoire")->text(), QStringLiteral("Notes pour le laboratoire\nBETA"));
}

// The keyboard goes down the card in the order it reads: the password, its "Voir"
// button beside it, then the e-mail.
TEST_F(Laboratoires, OrdreDeTabulationDeLaFiche)
{
    preparer({"Dupont"}, {"ALPHA"});
    ouvrirPourSaisir();
    choisirLabo("ALPHA");
    controle<QTabWidget>("TS")->setCurrentIndex(1);
    auto* mdp = controle<QLineEdit>("TextVM_3");
    QTest::mouseClick(mdp, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), mdp);
    QStringList suite;
    for (int i = 0; i < 2; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        suite << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
    }
    EXPECT_EQ(suite, (QStringList{"CmdVoirMdp", "TextVM_4"}));
}

// The window opens with no representative chosen (the list's focus makes its first line
// the current one, not a choice): "Quitter" at once leaves the laboratory chosen as it
// was.
TEST_F(Laboratoires, RechercheParDelegueQuitteeSansChoixNeChangeRien)
{
    preparer({"Dupont"}, {"ALPHA", "BETA"});
    {
        auto s = base(kBase);
        EXPECT_TRUE(s->majChampLabo(s->laboParNom("ALPHA")->value().num, ChampLabo::Nom, "Anne Abel"));
        EXPECT_TRUE(s->majChampLabo(s->laboParNom("BETA")->value().num, ChampLabo::Nom, "Jean Durand"));
    }
    ASSERT_TRUE(demarrer());
    f_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f_.get()));
    choisirLabo("BETA");
    QString montre = QStringLiteral("?");
    QTimer::singleShot(0, [&] {
        auto* dm = qobject_cast<FrmDM*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dm);
        EXPECT_TRUE(QTest::qWaitForWindowActive(dm));
        QTest::qWait(50);
        montre = enfant<QLabel>(dm, "LblLabo")->text();
        QTest::mouseClick(enfant<QPushButton>(dm, "CmdQuit"), Qt::LeftButton);
    });
    controle<QToolButton>("CmdRL_VM")->click();
    EXPECT_EQ(montre, QString());
    EXPECT_EQ(f_->laboSelectionne(), QStringLiteral("BETA"));
}

// The representatives' names cannot be read (another workstation holds the store past
// the wait for its lock): the failure is said, and no search window opens on an empty
// list that would say there is no representative.
TEST_F(Laboratoires, RechercheParDelegueSansLecturePossible)
{
    preparer({"Dupont"}, {"ALPHA", "BETA"});
    ASSERT_TRUE(demarrer());
    Store::reglerAttenteMaximale(300);
    const auto poste = autrePosteVerrouille();
    bool fenetreOuverte = false;
    QTimer::singleShot(0, [&] {
        if (auto* dm = qobject_cast<FrmDM*>(QApplication::activeModalWidget())) {
            fenetreOuverte = true;
            dm->reject();
        }
    });
    controle<QToolButton>("CmdRL_VM")->click();
    QCoreApplication::processEvents();
    poste->kill();
    poste->waitForFinished();
    Store::reglerAttenteMaximale(10000);
    EXPECT_FALSE(fenetreOuverte);
    ASSERT_EQ(script_.messages.size(), 1u) << script_.textes().join(" | ").toStdString();
    EXPECT_EQ(script_.messages[0].icone, Icone::Critique);
    EXPECT_TRUE(script_.messages[0].texte.startsWith(QStringLiteral("La base de données n'a pas pu être lue")));
    EXPECT_TRUE(script_.messages[0].texte.contains(QStringLiteral("occupée par un autre poste")));
}

TEST_F(Laboratoires, NombreDePassagesAnnuels)
{
    preparer({"Dupont", "Martin"}, {"ALPHA", "BETA"});
    ASSERT_TRUE(demarrer());
    controle<QToolButton>("CmdPassage")->click();
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Un médecin et un laboratoire doivent être renseignés !"));

    choisirMedecin("DUPONT");
    EXPECT_TRUE(controle<QLabel>("LblPass")->isHidden());
    choisirLabo("ALPHA");
    EXPECT_FALSE(controle<QLabel>("LblPass")->isHidden());
    EXPECT_EQ(controle<QLabel>("LblPass")->text(), QStringLiteral("0"));

    // Two doctors: after the number, the offer to give it to the other one too (No here).
    script_.saisiesAFaire = {QStringLiteral("6")};
    script_.reponses = {Reponse::Non};
    controle<QToolButton>("CmdPassage")->click();
    EXPECT_EQ(script_.dernier().defaut, Reponse::Non);
    EXPECT_EQ(controle<QLabel>("LblPassMed")->text(), QStringLiteral("pour DUPONT"));
    EXPECT_EQ(script_.derniereSaisie().invite, QStringLiteral("Nombre de passages annuels autorisés ?"));
    EXPECT_EQ(script_.derniereSaisie().titre, QStringLiteral("  ALPHA"));
    EXPECT_EQ(script_.derniereSaisie().defaut, QStringLiteral("0"));
    EXPECT_EQ(controle<QLabel>("LblPass")->text(), QStringLiteral("6"));
    EXPECT_EQ(f_->base()->passage("ALPHA", "DUPONT")->value().passage, QStringLiteral("6"));

    choisirLabo("BETA");
    EXPECT_EQ(controle<QLabel>("LblPass")->text(), QStringLiteral("0"));
    choisirLabo("ALPHA");
    EXPECT_EQ(controle<QLabel>("LblPass")->text(), QStringLiteral("6"));
    choisirMedecin("MARTIN");
    EXPECT_EQ(controle<QLabel>("LblPass")->text(), QStringLiteral("0"));
    choisirMedecin("DUPONT");
    EXPECT_EQ(controle<QLabel>("LblPass")->text(), QStringLiteral("6"));

    // Cancelling is not an error: the allowance becomes 0, and the other doctor is not
    // asked about.
    script_.oublier();
    script_.saisiesAFaire = {std::nullopt};
    controle<QToolButton>("CmdPassage")->click();
    EXPECT_TRUE(script_.messages.empty()) << script_.textes().join(" | ").toStdString();
    EXPECT_EQ(script_.derniereSaisie().defaut, QStringLiteral("6"));
    EXPECT_EQ(controle<QLabel>("LblPass")->text(), QStringLiteral("0"));
    EXPECT_EQ(f_->base()->passage("ALPHA", "DUPONT")->value().passage, QStringLiteral("0"));

    // Only a whole number reaches the store; a refused answer is asked again.
    script_.oublier();
    script_.saisiesAFaire = {QStringLiteral("abc"), QStringLiteral("-3"), QStringLiteral("1e3"),
                             QString(300, QLatin1Char('9')), QStringLiteral(" 7 ")};
    script_.reponses = {Reponse::Non};
    controle<QToolButton>("CmdPassage")->click();
    EXPECT_EQ(script_.saisies.size(), 5u);
    ASSERT_EQ(script_.messages.size(), 5u);
    EXPECT_EQ(script_.messages.back().icone, Icone::Question);
    script_.messages.pop_back();
    for (const Message& m : script_.messages) {
        EXPECT_EQ(m.icone, Icone::Exclamation);
        EXPECT_TRUE(m.texte.startsWith(QStringLiteral("Le nombre de passages doit être un nombre entier de 0 à 32767")));
    }
    EXPECT_EQ(script_.saisies[1].defaut, QStringLiteral("abc"));
    EXPECT_EQ(f_->base()->passage("ALPHA", "DUPONT")->value().passage, QStringLiteral("7"));
    EXPECT_EQ(controle<QLabel>("LblPass")->text(), QStringLiteral("7"));
}

// One answer for every doctor: the number given for one doctor goes to all of them when
// the follow-up question is answered Yes, rows made where missing.
TEST_F(Laboratoires, NombreDePassagesPourTousLesMedecins)
{
    preparer({"Dupont", "Martin", "Bernard"}, {"ALPHA"});
    base()->supprimerMedecin("BERNARD"); // his row is missing
    ASSERT_TRUE(demarrer());
    choisirMedecin("MARTIN");
    choisirLabo("ALPHA");
    EXPECT_EQ(controle<QLabel>("LblPassMed")->text(), QStringLiteral("pour MARTIN"));
    script_.saisiesAFaire = {QStringLiteral("4")};
    script_.reponses = {Reponse::Oui};
    controle<QToolButton>("CmdPassage")->click();
    EXPECT_EQ(script_.dernier().texte,
              QStringLiteral("Accorder aussi 4 visite(s) par an à ALPHA pour chacun des autres médecins ?"));
    for (const char* m : {"DUPONT", "MARTIN", "BERNARD"})
        EXPECT_EQ(f_->base()->passage("ALPHA", m)->value().passage, QStringLiteral("4")) << m;
    EXPECT_EQ(controle<QLabel>("LblPass")->text(), QStringLiteral("4"));
}

// The other doctors are asked about only after a real change of this one's allowance
// (not after Cancel, not after the same number), and those who have an allowance of
// their own, refusals first, are named and keep it unless the user says otherwise.
TEST_F(Laboratoires, LesPassagesPropresDesAutresMedecinsSontGardes)
{
    const QStringList medecins{"DUPONT", "BERNARD", "MARTIN", "DURAND", "LEROY"};
    preparer({"Dupont", "Bernard", "Martin", "Durand", "Leroy"}, {"ALPHA"});
    {
        auto s = base(kBase);
        for (const auto& [m, p] : {std::pair{"DUPONT", "6"}, {"MARTIN", "0"}, {"BERNARD", "3"}, {"LEROY", "4"}})
            ASSERT_TRUE(s->fixerPassage(s->passage("ALPHA", m)->value().num, p));
    }
    ASSERT_TRUE(demarrer());
    choisirMedecin("DUPONT");
    choisirLabo("ALPHA");
    const QString gardent = QStringLiteral("\n\nCes médecins gardent leur propre nombre de passages :\n"
                                           "  MARTIN : refusé (0)\n  BERNARD : 3 visite(s) par an");
    const struct {
        const char* quoi;
        std::optional<QString> saisie;
        std::deque<Reponse> reponses; // a person who answers Yes when asked
        QStringList questions;
        QStringList apres; // DUPONT, BERNARD, MARTIN, DURAND, LEROY ("" never set)
    } etapes[] = {
        {"Cancel refuses, and asks nothing", std::nullopt, {Reponse::Oui}, {}, {"0", "3", "0", "", "4"}},
        {"the same number asks nothing", QStringLiteral("0"), {Reponse::Oui}, {}, {"0", "3", "0", "", "4"}},
        {"No to the others asks no more",
         QStringLiteral("2"),
         {Reponse::Non},
         {QStringLiteral("Accorder aussi 2 visite(s) par an à ALPHA pour chacun des autres médecins ?") + gardent +
          QStringLiteral("\n  LEROY : 4 visite(s) par an")},
         {"2", "3", "0", "", "4"}},
        {"those without their own get it, the others keep theirs",
         QStringLiteral("4"),
         {Reponse::Oui, Reponse::Non},
         {QStringLiteral("Accorder aussi 4 visite(s) par an à ALPHA pour chacun des autres médecins ?") + gardent,
          QStringLiteral("Ces médecins ont leur propre nombre de passages pour ALPHA :\n  MARTIN : refusé (0)\n"
                         "  BERNARD : 3 visite(s) par an\n\nLeur accorder aussi 4 visite(s) par an à la place ?")},
         {"4", "3", "0", "4", "4"}},
        {"every other one has his own: replaced only on Yes",
         QStringLiteral("5"),
         {Reponse::Oui},
         {QStringLiteral("Ces médecins ont leur propre nombre de passages pour ALPHA :\n  MARTIN : refusé (0)\n"
                         "  BERNARD : 3 visite(s) par an\n  DURAND : 4 visite(s) par an\n  LEROY : 4 visite(s) par "
                         "an\n\nLeur accorder aussi 5 visite(s) par an à la place ?")},
         {"5", "5", "5", "5", "5"}},
    };
    for (const auto& e : etapes) {
        SCOPED_TRACE(e.quoi);
        script_.oublier();
        script_.saisiesAFaire = {e.saisie};
        script_.reponses = e.reponses;
        controle<QToolButton>("CmdPassage")->click();
        QStringList questions;
        for (const Message& m : script_.messages) {
            EXPECT_EQ(m.defaut, Reponse::Non) << m.texte.toStdString();
            questions << m.texte;
        }
        EXPECT_EQ(questions, e.questions);
        QStringList apres;
        for (const QString& m : medecins) {
            const auto p = *f_->base()->passage("ALPHA", m);
            apres << (p ? p->passage : QStringLiteral("?"));
        }
        EXPECT_EQ(apres, e.apres);
        script_.reponses.clear();
    }
}

TEST_F(Laboratoires, PassageSansLigneEstRecree)
{
    installer({"Dupont"});
    base(kBase)->ajouterLabo("ALPHA");
    ASSERT_TRUE(demarrer());
    choisirMedecin("DUPONT");
    choisirLabo("ALPHA");
    EXPECT_EQ(controle<QLabel>("LblPass")->text(), QStringLiteral("0"));
    script_.saisiesAFaire = {QStringLiteral("3")};
    controle<QToolButton>("CmdPassage")->click();
    EXPECT_EQ(f_->base()->passage("ALPHA", "DUPONT")->value().passage, QStringLiteral("3"));
    EXPECT_EQ(controle<QLabel>("LblPass")->text(), QStringLiteral("3"));
}

TEST_F(Laboratoires, FicheEcriteEnQuittantLesChampsEtEnChangeantDeLabo)
{
    preparer({"Dupont"}, {"ALPHA", "BETA"});
    ASSERT_TRUE(demarrer());
    choisirLabo("ALPHA");
    const struct { const char* saisie; const char* attendu; } tels[] = {
        {"01.23.45.67.89", "01 23 45 67 89"}, {"+33 1 23 45 67 89", "3 31 23 45 67 89"}, {"abc", ""}, {"", ""}};
    for (const auto& t : tels) {
        controle<QLineEdit>("TxtTel_1")->setText(QString::fromUtf8(t.saisie));
        quitter(controle<QLineEdit>("TxtTel_1"));
        EXPECT_EQ(controle<QLineEdit>("TxtTel_1")->text(), QString::fromUtf8(t.attendu));
        EXPECT_EQ(f_->base()->laboParNom("ALPHA")->value().tel, QString::fromUtf8(t.attendu));
    }
    controle<QLineEdit>("TxtTel_2")->setText("0612345678");
    quitter(controle<QLineEdit>("TxtTel_2"));
    EXPECT_EQ(f_->base()->laboParNom("ALPHA")->value().telP, QStringLiteral("06 12 34 56 78"));

    // Notes typed without leaving the box reach the store when another laboratory comes.
    controle<QPlainTextEdit>("Text5")->setPlainText("Rappeler\nen mai");
    controle<QLineEdit>("TextVM_4")->setText("contact@alpha.fr");
    choisirLabo("BETA");
    const auto alpha = *f_->base()->laboParNom("ALPHA");
    EXPECT_EQ(alpha->laboratoire, QStringLiteral("Rappeler\nen mai"));
    EXPECT_EQ(alpha->email, QStringLiteral("contact@alpha.fr"));
    EXPECT_TRUE(controle<QPlainTextEdit>("Text5")->toPlainText().isEmpty());
    choisirLabo("ALPHA");
    EXPECT_EQ(controle<QPlainTextEdit>("Text5")->toPlainText(), QStringLiteral("Rappeler\nen mai"));

    // And when the window closes.
    controle<QPlainTextEdit>("Text4")->setPlainText("1 rue de la Paix");
    arreter();
    auto s = base(kBase);
    EXPECT_EQ(s->laboParNom("ALPHA")->value().adresse, QStringLiteral("1 rue de la Paix"));
}

TEST_F(Laboratoires, FicheEcriteSeulementQuandElleChange)
{
    preparer({"Dupont"}, {"ALPHA", "BETA"});
    {
        auto s = base(kBase);
        const qint64 alpha = s->laboParNom("ALPHA")->value().num;
        EXPECT_TRUE(s->majChampLabo(alpha, ChampLabo::Adresse, "1 rue de la Paix\r\n75002 Paris"));
        EXPECT_TRUE(s->majChampLabo(alpha, ChampLabo::Laboratoire, "Notes\r\n"));
        EXPECT_TRUE(s->majChampLabo(alpha, ChampLabo::Tel, "0123"));
        EXPECT_TRUE(s->majChampLabo(alpha, ChampLabo::Mdp, "s3cret"));
    }
    ASSERT_TRUE(demarrer());
    // Looking at a card writes nothing, even where the box shows the text otherwise.
    choisirLabo("ALPHA");
    choisirLabo("BETA");
    choisirLabo("ALPHA");
    arreter();
    {
        const auto a = *base(kBase)->laboParNom("ALPHA");
        EXPECT_EQ(a->adresse, QStringLiteral("1 rue de la Paix\r\n75002 Paris"));
        EXPECT_EQ(a->laboratoire, QStringLiteral("Notes\r\n"));
        EXPECT_EQ(a->tel, QStringLiteral("0123"));
    }

    // The representative's name is stored without blanks around it.
    ASSERT_TRUE(demarrer());
    choisirLabo("ALPHA");
    entrer(controle<QLineEdit>("TextVM_0"));
    controle<QLineEdit>("TextVM_0")->setText(" Jean Durand ");
    quitter(controle<QLineEdit>("TextVM_0"));
    EXPECT_EQ(f_->base()->laboParNom("ALPHA")->value().nom, QStringLiteral("Jean Durand"));
    EXPECT_TRUE(entrees(controle<QComboBox>("CboDs")).contains(QStringLiteral("  Jean Durand")));

    // "Voir" left pressed does not show the next laboratory's password.
    controle<QToolButton>("CmdVoirMdp")->click();
    EXPECT_EQ(controle<QLineEdit>("TextVM_3")->echoMode(), QLineEdit::Normal);
    choisirLabo("BETA");
    EXPECT_EQ(controle<QLineEdit>("TextVM_3")->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(controle<QToolButton>("CmdVoirMdp")->isChecked());
    choisirLabo("ALPHA");
    EXPECT_EQ(controle<QLineEdit>("TextVM_3")->echoMode(), QLineEdit::Password);

    // A telephone typed and left by a toolbar click is formatted all the same.
    controle<QLineEdit>("TxtTel_1")->setFocus();
    controle<QLineEdit>("TxtTel_1")->selectAll();
    QTest::keyClicks(controle<QLineEdit>("TxtTel_1"), "0611223344");
    QTest::mouseClick(controle<QToolButton>("menu_3"), Qt::LeftButton);
    f_.reset();
    EXPECT_EQ(base(kBase)->laboParNom("ALPHA")->value().tel, QStringLiteral("06 11 22 33 44"));
}

TEST_F(Laboratoires, LonguesDonneesNElargissentPasLaFenetre)
{
    const QString longNom = QString(150, QLatin1Char('L'));
    preparer({"Dupont"}, {"ALPHA", longNom});
    {
        auto s = base(kBase);
        s->fixerPassage(s->passage(longNom, "DUPONT")->value().num, QString(120, QLatin1Char('9')));
        EXPECT_TRUE(s->majChampLabo(s->laboParNom(longNom)->value().num, ChampLabo::Nom, QString(140, QLatin1Char('N'))));
    }
    ASSERT_TRUE(demarrer());
    choisirMedecin("DUPONT");
    // Each tab's minimum width with a short name, then with the long ones.
    const auto minimums = [&] {
        std::vector<int> m;
        for (int onglet = 0; onglet < controle<QTabWidget>("TS")->count(); ++onglet) {
            controle<QTabWidget>("TS")->setCurrentIndex(onglet);
            QApplication::processEvents();
            m.push_back(f_->minimumSizeHint().width());
        }
        return m;
    };
    choisirLabo("ALPHA");
    const auto courts = minimums();
    const int largeur = f_->width();
    choisirLabo(longNom);
    const auto longs = minimums();
    for (size_t i = 0; i < courts.size(); ++i)
        EXPECT_LE(longs[i], courts[i]) << i;
    EXPECT_EQ(f_->width(), largeur);
    // What is shown is cut, what the label holds is whole.
    EXPECT_EQ(controle<QLabel>("LBlLabo")->text(), longNom);
    EXPECT_EQ(controle<QLabel>("LblPass")->text(), QString(120, QLatin1Char('9')));
}

TEST_F(Laboratoires, PrefixeDuSiteWeb)
{
    preparer({"Dupont"}, {"ALPHA"});
    ASSERT_TRUE(demarrer());
    choisirLabo("ALPHA");
    QTest::mouseClick(controle<QLineEdit>("TextVM_1"), Qt::LeftButton);
    EXPECT_EQ(controle<QLineEdit>("TextVM_1")->text(), QStringLiteral("http://www."));
    EXPECT_EQ(controle<QLineEdit>("TextVM_1")->cursorPosition(), 11);
    quitter(controle<QLineEdit>("TextVM_1"));
    EXPECT_TRUE(controle<QLineEdit>("TextVM_1")->text().isEmpty());
    EXPECT_TRUE(f_->base()->laboParNom("ALPHA")->value().url.isEmpty());
    QTest::mouseClick(controle<QLineEdit>("TextVM_1"), Qt::LeftButton);
    controle<QLineEdit>("TextVM_1")->setText(controle<QLineEdit>("TextVM_1")->text() + "alpha.fr");
    quitter(controle<QLineEdit>("TextVM_1"));
    EXPECT_EQ(f_->base()->laboParNom("ALPHA")->value().url, QStringLiteral("http://www.alpha.fr"));
}

TEST_F(Laboratoires, CopieDesIdentifiantsParClicDroit)
{
    preparer({"Dupont"}, {"ALPHA"});
    ASSERT_TRUE(demarrer());
    choisirLabo("ALPHA");
    controle<QLineEdit>("TextVM_2")->setText("  dupont.j ");
    QTest::mouseClick(controle<QLineEdit>("TextVM_2"), Qt::LeftButton);
    EXPECT_TRUE(script_.messages.empty());
    QTest::mousePress(controle<QLineEdit>("TextVM_2"), Qt::RightButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("dupont.j"));
    ASSERT_EQ(script_.messages.size(), 1u);
    EXPECT_EQ(script_.messages[0].texte, QStringLiteral("\"dupont.j\" copié dans le presse papiers !"));
    // The password is masked and still copied; the message does not show it either.
    controle<QLineEdit>("TextVM_3")->setText("s3cret");
    EXPECT_EQ(controle<QLineEdit>("TextVM_3")->echoMode(), QLineEdit::Password);
    QTest::mousePress(controle<QLineEdit>("TextVM_3"), Qt::RightButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("s3cret"));
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("\"●●●●●●\" copié dans le presse papiers !"));
    controle<QToolButton>("CmdVoirMdp")->click();
    EXPECT_EQ(controle<QLineEdit>("TextVM_3")->echoMode(), QLineEdit::Normal);
    controle<QLineEdit>("TextVM_3")->setText("   ");
    QTest::mousePress(controle<QLineEdit>("TextVM_3"), Qt::RightButton);
    EXPECT_EQ(script_.messages.size(), 2u);
}

TEST_F(Laboratoires, NomDuDelegueSuiviDansLesDeuxBoites)
{
    preparer({"Dupont"}, {"ALPHA", "BETA"});
    ASSERT_TRUE(demarrer());
    choisirLabo("BETA");
    const QString ancien = controle<QLineEdit>("TextVM_0")->text();
    entrer(controle<QLineEdit>("TextVM_0"));
    quitter(controle<QLineEdit>("TextVM_0"));
    EXPECT_TRUE(entrees(controle<QComboBox>("CboDs")).contains("  " + ancien));

    entrer(controle<QLineEdit>("TextVM_0"));
    controle<QLineEdit>("TextVM_0")->setText("Albert Zola");
    quitter(controle<QLineEdit>("TextVM_0"));
    EXPECT_FALSE(entrees(controle<QComboBox>("CboDs")).contains("  " + ancien));
    EXPECT_EQ(entrees(controle<QComboBox>("CboDs")).first(), QStringLiteral("  Albert Zola"));
    EXPECT_EQ(entrees(controle<QComboBox>("CboDs")), entrees(controle<QComboBox>("CboDh")));
    EXPECT_EQ(controle<QComboBox>("CboDh")->currentIndex(), -1);
    EXPECT_EQ(f_->base()->laboParNom("BETA")->value().nom, QStringLiteral("Albert Zola"));
}

TEST_F(Laboratoires, CourrielEtSiteConfiesAuBureau)
{
    preparer({"Dupont"}, {"ALPHA"});
    ASSERT_TRUE(demarrer());
    choisirLabo("ALPHA");
    controle<QLineEdit>("TextVM_4")->setText("contact");
    controle<QToolButton>("menu_7")->click();
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Aucune adresse valide n'est inscrite !"));
    EXPECT_EQ(script_.dernier().icone, Icone::Critique);
    controle<QLineEdit>("TextVM_4")->setText(" contact@alpha.fr ");
    script_.reponses = {Reponse::Oui};
    controle<QToolButton>("menu_7")->click();
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Etes vous prêt à adresser un courrier à ALPHA ?"));
    ASSERT_EQ(script_.adresses.size(), 1u);
    EXPECT_EQ(script_.adresses[0].toString(), QStringLiteral("mailto:contact@alpha.fr"));

    // An address typed without a scheme is a web address; any other scheme stays refused.
    const struct { const char* texte; const char* donnee; } sites[] = {
        {"www.alpha.fr", "http://www.alpha.fr"}, {" www.alpha.fr/contact ", "http://www.alpha.fr/contact"},
        {"http://www.alpha.fr", "http://www.alpha.fr"}, {"HTTP://ALPHA.FR", "http://alpha.fr"},
        {"https://alpha.fr/a b", "https://alpha.fr/a b"}, {"httpx://alpha.fr", nullptr}, {"http", nullptr},
        {"mailto:a@alpha.fr", nullptr}, {"javascript:alert(1)", nullptr}, {"file:///etc/passwd", nullptr},
        {"", nullptr}};
    for (const auto& s : sites) {
        const bool accepte = s.donnee != nullptr;
        script_.oublier();
        controle<QLineEdit>("TextVM_1")->setText(QString::fromUtf8(s.texte));
        if (accepte)
            script_.reponses = {Reponse::Oui};
        controle<QToolButton>("menu_6")->click();
        if (accepte) {
            EXPECT_EQ(script_.dernier().texte,
                      QStringLiteral("Etes vous prêt à vous connecter à ") + s.texte + QStringLiteral(" ?"));
            ASSERT_EQ(script_.adresses.size(), 1u) << s.texte;
            EXPECT_EQ(script_.adresses[0].toString(), QString::fromUtf8(s.donnee)) << s.texte;
        } else {
            EXPECT_EQ(script_.dernier().texte, QStringLiteral("L'adresse indiquée n'est pas une URL !")) << s.texte;
            EXPECT_TRUE(script_.adresses.empty()) << s.texte;
        }
    }
    // No web browser on the workstation: said in French.
    script_.oublier();
    script_.adresseOuverte = false;
    script_.reponses = {Reponse::Oui};
    controle<QLineEdit>("TextVM_1")->setText("www.alpha.fr");
    controle<QToolButton>("menu_6")->click();
    EXPECT_EQ(script_.dernier().icone, Icone::Critique);
    EXPECT_EQ(script_.dernier().texte,
              QStringLiteral("Aucun programme n'a pu ouvrir http://www.alpha.fr.\n\nVérifiez qu'un navigateur internet "
                             "est installé sur ce poste et choisi comme programme par défaut."));
    script_.adresseOuverte = true;
    // Answering No hands nothing over.
    script_.oublier();
    script_.reponses = {Reponse::Non};
    controle<QLineEdit>("TextVM_1")->setText("http://alpha.fr");
    controle<QToolButton>("menu_6")->click();
    EXPECT_TRUE(script_.adresses.empty());
}

TEST_F(Laboratoires, ChoixSansMedecinInscrit)
{
    preparer({}, {"ALPHA", "BETA"});
    ASSERT_TRUE(demarrer());
    script_.oublier();
    choisirLabo("ALPHA");
    ASSERT_EQ(script_.messages.size(), 1u);
    EXPECT_EQ(script_.messages[0].texte,
              QStringLiteral("Veuillez d'abord inscrire le nom du ou des médecins concernés par ce programme."));
    EXPECT_TRUE(controle<QLabel>("LBlLabo")->text().isEmpty());
    // The notes' caption, which names it without its card read, follows it elsewhere
    // renamed, then removed.
    ASSERT_EQ(autrePosteLabos(chemin(kBase), "renommer", {"ALPHA", "OMEGA"}), QStringLiteral("0"));
    laisserVeiller();
    EXPECT_EQ(controle<QLabel>("LblLaboratoire")->text(), QStringLiteral("Notes pour le laboratoire\nOMEGA"));
    ASSERT_EQ(autrePosteLabos(chemin(kBase), "supprimer", {"OMEGA"}), QStringLiteral("0"));
    laisserVeiller();
    EXPECT_EQ(controle<QLabel>("LblLaboratoire")->text(), QStringLiteral("Notes pour le laboratoire\n"));
}

} // namespace calvora::test

namespace calvora::test {

// Laboratories another workstation adds or removes show in the list and the products
// page's boxes at the window's next look, and so does an allowance it sets; the
// laboratory chosen here stays chosen, and when it is the one removed, the choice goes
// as when it is removed here.
TEST_F(Laboratoires, LesLaboratoiresDUnAutrePosteSuivent)
{
    preparer({"Dupont"}, {"ALPHA", "BETA", "DELTA"}, "3");
    ASSERT_TRUE(demarrer());
    f_->show();
    choisirMedecin("DUPONT");
    choisirLabo("BETA");
    auto* liste = controle<ListeChoix>("LstLabo");
    const auto choisi = [&] { return liste->selectedItems().isEmpty() ? QString() : liste->selectedItems().first()->text(); };

    ASSERT_EQ(autrePosteLabos(chemin(kBase), "ajouter", {"GAMMA"}), QStringLiteral("0"));
    ASSERT_EQ(autrePosteLabos(chemin(kBase), "supprimer", {"ALPHA"}), QStringLiteral("0"));
    laisserVeiller();
    EXPECT_EQ(lignes(liste), (QStringList{"  BETA", "  DELTA", "  GAMMA"}));
    EXPECT_EQ(choisi(), QStringLiteral("  BETA"));
    EXPECT_EQ(controle<QLabel>("LBlLabo")->text(), QStringLiteral("BETA"));
    // The allowance set on another workstation (another connection to the store).
    ASSERT_EQ(controle<QLabel>("LblPass")->text(), QStringLiteral("3"));
    {
        auto s = base(kBase);
        ASSERT_TRUE(s->fixerPassage(s->passage("BETA", "DUPONT")->value().num, "7"));
    }
    laisserVeiller();
    EXPECT_EQ(controle<QLabel>("LblPass")->text(), QStringLiteral("7"));
    for (const char* boite : {"CboLs", "CboLh"})
        EXPECT_EQ(entrees(controle<QComboBox>(boite)), (QStringList{"  BETA", "  DELTA", "  GAMMA"})) << boite;

    ASSERT_EQ(autrePosteLabos(chemin(kBase), "supprimer", {"BETA"}), QStringLiteral("0"));
    laisserVeiller();
    EXPECT_EQ(lignes(liste), (QStringList{"  DELTA", "  GAMMA"}));
    EXPECT_EQ(choisi(), QString());
    EXPECT_NE(controle<QLabel>("LBlLabo")->text(), QStringLiteral("BETA"));
    EXPECT_TRUE(script_.messages.empty()) << script_.textes().join(" | ").toStdString();
}

// The card follows its row, by its number, while the user types in it and another
// workstation (a process of its own) renames the laboratory, changes its card or
// removes it: what is typed is kept and written to that row, whatever its name now;
// what changed elsewhere shows at once, except in the box being typed in; a card whose
// row went says so and writes nothing.
TEST_F(Laboratoires, LaFicheSuitSaLignePendantLaSaisie)
{
    struct Cas {
        const char* labo;
        const char* boite;         // where the user types
        QStringList autrePoste;    // what the other workstation does
        const char* nomApres;      // the row's name afterwards ("" once removed)
        const char* telAffiche;    // TxtTel_1 after the look
        const char* telEnBase;     // the row's Tel at the end
        const char* notesEnBase;   // the row's Laboratoire at the end
    };
    const Cas cas[] = {
        {"ALPHA", "Text5", {"renommer", "ALPHA", "OMEGA"}, "OMEGA", "", "", "rappeler"},
        {"BETA", "Text5", {"tel", "BETA", "01 02 03 04 05"}, "BETA", "01 02 03 04 05", "01 02 03 04 05", "rappeler"},
        {"GAMMA", "TxtTel_1", {"tel", "GAMMA", "01 02 03 04 05"}, "GAMMA", "0611", "06 11", ""},
        {"DELTA", "Text5", {"supprimer", "DELTA"}, "", "", "", ""},
    };
    preparer({"Dupont"}, {"ALPHA", "BETA", "GAMMA", "DELTA"}, "3");
    ouvrirPourSaisir();
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.labo);
        script_.oublier();
        choisirLabo(c.labo);
        const qint64 num = f_->base()->laboParNom(c.labo)->value().num;
        auto* boite = controle<QWidget>(c.boite);
        QTest::mouseClick(boite, Qt::LeftButton);
        ASSERT_TRUE(boite->hasFocus());
        QTest::keyClicks(boite, QString::fromUtf8(QByteArray(c.boite) == "Text5" ? "rappeler" : "0611"));

        ASSERT_EQ(autrePosteLabos(chemin(kBase), c.autrePoste.first(), c.autrePoste.mid(1)), QStringLiteral("0"));
        laisserVeiller();
        const QString apres = QString::fromUtf8(c.nomApres);
        EXPECT_EQ(controle<QLabel>("LBlLabo")->text(), apres);
        EXPECT_EQ(f_->laboSelectionne(), apres);
        EXPECT_EQ(controle<QLineEdit>("TxtTel_1")->text(), QString::fromUtf8(c.telAffiche));
        // The user leaves the box for another (a real change of focus).
        QTest::keyClick(boite, Qt::Key_Tab);
        EXPECT_FALSE(boite->hasFocus());
        const auto ligne = *f_->base()->laboParNum(num);
        if (apres.isEmpty()) {
            EXPECT_FALSE(ligne);
            EXPECT_EQ(script_.textes(),
                      QStringList{QStringLiteral("Le laboratoire DELTA a été supprimé depuis un autre poste : ce que "
                                                 "vous aviez inscrit sur sa fiche n'a pas pu être enregistré.")});
            EXPECT_TRUE(controle<QLabel>("LblPass")->isHidden());
            continue;
        }
        ASSERT_TRUE(ligne);
        EXPECT_EQ(ligne->labo, apres);
        EXPECT_EQ(ligne->tel, QString::fromUtf8(c.telEnBase));
        EXPECT_EQ(ligne->laboratoire, QString::fromUtf8(c.notesEnBase));
        EXPECT_TRUE(script_.messages.empty()) << script_.textes().join(" | ").toStdString();
    }
    EXPECT_EQ(lignes(controle<ListeChoix>("LstLabo")), (QStringList{"  BETA", "  GAMMA", "  OMEGA"}));
    EXPECT_EQ(*f_->base()->compter("Labo"), 3);
    verifierParite();
}

// The start reads the laboratories' names, not their cards: a card changed on another
// workstation before the window's first look at the laboratories shows the change, a
// telephone emptied there too (nothing held to compare with), while a box being typed
// in keeps what is typed.
TEST_F(Laboratoires, FicheChangeeAilleursAvantLaPremiereRelecture)
{
    preparer({"Dupont"}, {"ALPHA", "BETA"}, "3");
    {
        auto s = base(kBase);
        for (const char* l : {"ALPHA", "BETA"})
            EXPECT_TRUE(s->majChampLabo(s->laboParNom(l)->value().num, ChampLabo::Tel, "01 02 03 04 05"));
    }
    ouvrirPourSaisir();
    choisirLabo("ALPHA");
    auto* tel = controle<QLineEdit>("TxtTel_1");
    EXPECT_EQ(tel->text(), QStringLiteral("01 02 03 04 05"));
    auto* notes = controle<QWidget>("Text5");
    QTest::mouseClick(notes, Qt::LeftButton);
    QTest::keyClicks(notes, QStringLiteral("rappeler"));
    ASSERT_EQ(autrePosteLabos(chemin(kBase), "tel", {"ALPHA", ""}), QStringLiteral("0"));
    laisserVeiller();
    EXPECT_EQ(tel->text(), QString());
    EXPECT_EQ(controle<QPlainTextEdit>("Text5")->toPlainText(), QStringLiteral("rappeler"));
    // The next change is compared with the cards read at that look.
    choisirLabo("BETA");
    ASSERT_EQ(autrePosteLabos(chemin(kBase), "tel", {"BETA", "06 07 08 09 10"}), QStringLiteral("0"));
    laisserVeiller();
    EXPECT_EQ(tel->text(), QStringLiteral("06 07 08 09 10"));
    EXPECT_EQ(f_->base()->laboParNom("ALPHA")->value().laboratoire, QStringLiteral("rappeler"));
    EXPECT_TRUE(script_.messages.empty()) << script_.textes().join(" | ").toStdString();
}

// Between two looks another workstation deletes ALPHA and gives the chosen BETA the
// name ALPHA: the look takes the removal first, then the rename, so the name freed is
// taken again by the laboratory chosen; its card and its notes caption follow it.
TEST_F(Laboratoires, UnNomLibereEtRepris)
{
    preparer({"Dupont"}, {"ALPHA", "BETA"}, "3");
    ouvrirPourSaisir();
    choisirLabo("BETA");
    ASSERT_EQ(controle<QLabel>("LblLaboratoire")->text(), QStringLiteral("Notes pour le laboratoire\nBETA"));
    ASSERT_EQ(autrePosteLabos(chemin(kBase), "supprimer", {"ALPHA"}), QStringLiteral("0"));
    ASSERT_EQ(autrePosteLabos(chemin(kBase), "renommer", {"BETA", "ALPHA"}), QStringLiteral("0"));
    script_.oublier();
    laisserVeiller();
    EXPECT_EQ(lignes(controle<ListeChoix>("LstLabo")), QStringList{"  ALPHA"});
    EXPECT_EQ(controle<QLabel>("LblLaboratoire")->text(), QStringLiteral("Notes pour le laboratoire\nALPHA"));
    EXPECT_TRUE(script_.messages.empty()) << script_.textes().join(" | ").toStdString();
    verifierParite();
}

// Another workstation (a process of its own) renames or removes the laboratory chosen
// here before this window has looked again, then the user sets its allowance, renames
// it, deletes it or leaves a box of its card. A write that follows the row (allowance,
// card) goes to it under its new name; one that went by its old name (rename, delete),
// or to a row that is gone, is told and writes nothing; the list then shows the row as
// it is.
TEST_F(Laboratoires, UneCommandeSurUnLaboratoireChangeAilleurs)
{
    enum class Commande { Passages, Renommer, Supprimer, Fiche };
    struct Cas {
        const char* labo;
        Commande commande;
        bool supprimeAilleurs;
        const char* message; // %1: the laboratory's name; "" for none
    };
    const QString disparu = QStringLiteral("Le laboratoire %1 n'existe plus : il a été supprimé depuis un autre poste."
                                           "\n\nRien n'a été enregistré.");
    const QString renomme = QStringLiteral("Le laboratoire %1 a été renommé depuis un autre poste : rien n'a été "
                                           "modifié.\n\nLa liste montre maintenant son nouveau nom ; recommencez si "
                                           "besoin.");
    const QString fiche = QStringLiteral("Le laboratoire %1 n'existe plus : il a été supprimé depuis un autre poste."
                                         "\n\nCe que vous avez inscrit sur sa fiche n'a pas pu être enregistré.");
    const Cas cas[] = {
        {"L1", Commande::Passages, false, ""},      {"L2", Commande::Passages, true, "disparu"},
        {"L3", Commande::Renommer, false, "renomme"}, {"L4", Commande::Renommer, true, "disparu"},
        {"L5", Commande::Supprimer, false, "renomme"}, {"L6", Commande::Supprimer, true, "disparu"},
        {"L7", Commande::Fiche, false, ""},         {"L8", Commande::Fiche, true, "fiche"},
    };
    preparer({"Dupont"}, {"L1", "L2", "L3", "L4", "L5", "L6", "L7", "L8"}, "3");
    ouvrirPourSaisir();
    for (const Cas& c : cas) {
        const QString l = QString::fromUtf8(c.labo);
        const QString ailleurs = l + QStringLiteral(" BIS");
        SCOPED_TRACE(c.labo);
        choisirLabo(l);
        const qint64 num = f_->base()->laboParNom(l)->value().num;
        const qsizetype copiesAvant = sauvegardes(dossier_->path()).size();
        script_.oublier();
        if (c.supprimeAilleurs)
            ASSERT_EQ(autrePosteLabos(chemin(kBase), "supprimer", {l}), QStringLiteral("0"));
        else
            ASSERT_EQ(autrePosteLabos(chemin(kBase), "renommer", {l, ailleurs}), QStringLiteral("0"));

        switch (c.commande) {
        case Commande::Passages:
            script_.saisiesAFaire = {QStringLiteral("5")};
            QTest::mouseClick(controle<QToolButton>("CmdPassage"), Qt::LeftButton);
            break;
        case Commande::Renommer:
            script_.saisiesAFaire = {QStringLiteral("NOUVEAU")};
            controle<QAction>("mnurenomlabo")->trigger();
            break;
        case Commande::Supprimer:
            script_.reponses = {Reponse::Oui};
            doubleCliquer(controle<ListeChoix>("LstLabo"), QStringLiteral("  ") + l);
            break;
        case Commande::Fiche: {
            auto* courriel = controle<QLineEdit>("TextVM_4");
            QTest::mouseClick(courriel, Qt::LeftButton);
            QTest::keyClicks(courriel, "vm@labo.fr");
            QTest::keyClick(courriel, Qt::Key_Tab);
            break;
        }
        }
        const QString attendu = QByteArray(c.message) == "disparu"   ? disparu.arg(l)
                                : QByteArray(c.message) == "renomme" ? renomme.arg(l)
                                : QByteArray(c.message) == "fiche"   ? fiche.arg(l)
                                                                     : QString();
        EXPECT_EQ(script_.textes().filter(QStringLiteral("autre poste")).join(" | "), attendu);
        // A refused rename or deletion wrote nothing: it made no safety copy, which would
        // have pushed the oldest one out.
        EXPECT_EQ(sauvegardes(dossier_->path()).size(), copiesAvant);
        // Nothing under a name no laboratory has; the row, when it is still there, as
        // the command left it.
        EXPECT_FALSE(*f_->base()->passage(l, "DUPONT"));
        EXPECT_FALSE(*f_->base()->laboParNom(QStringLiteral("NOUVEAU")));
        EXPECT_FALSE(lignes(controle<ListeChoix>("LstLabo")).contains(QStringLiteral("  ") + l));
        const auto ligne = *f_->base()->laboParNom(ailleurs);
        EXPECT_EQ(bool(ligne), !c.supprimeAilleurs);
        if (!ligne)
            continue;
        EXPECT_EQ(ligne->num, num);
        EXPECT_TRUE(lignes(controle<ListeChoix>("LstLabo")).contains(QStringLiteral("  ") + ailleurs));
        EXPECT_EQ(f_->base()->passage(ailleurs, "DUPONT")->value().passage,
                  c.commande == Commande::Passages ? QStringLiteral("5") : QStringLiteral("3"));
        EXPECT_EQ(ligne->email, c.commande == Commande::Fiche ? QStringLiteral("vm@labo.fr") : QString());
    }
    EXPECT_EQ(*f_->base()->compter("Labo"), 4);
    verifierParite();

    // A deletion that goes ahead is preceded by its copy, the laboratory still in it.
    const qsizetype copiesAvant = sauvegardes(dossier_->path()).size();
    choisirLabo(QStringLiteral("L1 BIS"));
    script_.oublier();
    script_.reponses = {Reponse::Oui};
    doubleCliquer(controle<ListeChoix>("LstLabo"), QStringLiteral("  L1 BIS"));
    EXPECT_FALSE(*f_->base()->laboParNom(QStringLiteral("L1 BIS")));
    const QStringList copies = sauvegardes(dossier_->path());
    ASSERT_EQ(copies.size(), copiesAvant + 1);
    EXPECT_TRUE(*Store::ouvrir(copies.front())->laboParNom(QStringLiteral("L1 BIS")));
}

} // namespace calvora::test

namespace calvora::test {

// Choosing a laboratory reads each of its rows once (its card, its allowance, its visits,
// the products of its visit): on a server each read is a round trip the user waits for.
// The card typed for the previous laboratory is still written first, and both pages show
// the new one's.
TEST_F(Laboratoires, ChoisirUnLaboratoireLitChaqueChoseUneFois)
{
    preparer({"Dupont"}, {"ALPHA", "BETA"}, "3");
    {
        auto s = base(kBase);
        ASSERT_TRUE(s->majChampLabo(s->laboParNom("BETA")->value().num, ChampLabo::Nom, "Jean Durand"));
    }
    ouvrirPourSaisir();
    choisirLabo("ALPHA");
    for (const char* labo : {"BETA", "ALPHA"}) {
        SCOPED_TRACE(labo);
        QStringList lues;
        Store::observerPlans([&](const QString& instruction, const QStringList&) { lues << instruction; });
        choisirLabo(labo);
        Store::observerPlans({});
        const QStringList toutes = lues;
        EXPECT_EQ(lues.removeDuplicates(), 0) << toutes.join("\n").toStdString();
    }
    // What was typed on a card is written before the next card is read.
    controle<QLineEdit>("TextVM_0")->setText("Paul Martin");
    choisirLabo("BETA");
    EXPECT_EQ(base(kBase)->laboParNom("ALPHA")->value().nom, QStringLiteral("Paul Martin"));
    EXPECT_EQ(controle<QLineEdit>("TextVM_0")->text(), QStringLiteral("Jean Durand"));
    EXPECT_EQ(controle<QComboBox>("CboDs")->currentText().trimmed(), QStringLiteral("Jean Durand"));
    EXPECT_EQ(controle<QComboBox>("CboLs")->currentText().trimmed(), QStringLiteral("BETA"));
}

} // namespace calvora::test

#include "pages/ListesUi.h"

#include <QScrollBar>

namespace calvora::test {

// A list sized without measuring each line shows exactly what one measuring every line
// shows: the same scroll ranges, the same pixels wherever it is scrolled, a line chosen,
// after lines are added, renamed and removed (the widest among them), and in another font.
TEST(ListesUi, LignesDeMemeTailleMontrentLaMemeChose)
{
    QStringList noms;
    for (int i = 0; i < 400; ++i)
        noms << QStringLiteral("  LABO %1").arg(i) + QString(i % 37, i % 2 ? QLatin1Char('i') : QLatin1Char('M'));
    noms << QStringLiteral("  LABORATOIRES ÉTIENNE-DUVAL & FILS — DÉLÉGATION ŒNOLOGIE") << QStringLiteral("  WWWWWWWWWWWWWWWWWWWWWWWWWWWW")
         << QStringLiteral("  illllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllll");
    QWidget fond;
    fond.resize(500, 320);
    ListeChoix mesuree(&fond), estimee(&fond);
    new LignesDeMemeTaille(&estimee);
    for (ListeChoix* l : {&mesuree, &estimee}) {
        // Neither has the focus, which would draw its chosen line in another colour.
        l->setFocusPolicy(Qt::NoFocus);
        l->resize(220, 300);
        remplir(l, noms);
    }
    estimee.move(250, 0);
    fond.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fond));
    const auto comparer = [&](const char* etape) {
        SCOPED_TRACE(etape);
        for (ListeChoix* l : {&mesuree, &estimee})
            l->doItemsLayout();
        ASSERT_EQ(estimee.horizontalScrollBar()->maximum(), mesuree.horizontalScrollBar()->maximum());
        ASSERT_EQ(estimee.verticalScrollBar()->maximum(), mesuree.verticalScrollBar()->maximum());
        for (const int h : {0, mesuree.horizontalScrollBar()->maximum()})
            for (const int v : {0, mesuree.verticalScrollBar()->maximum() / 2, mesuree.verticalScrollBar()->maximum()}) {
                for (ListeChoix* l : {&mesuree, &estimee}) {
                    l->horizontalScrollBar()->setValue(h);
                    l->verticalScrollBar()->setValue(v);
                }
                EXPECT_TRUE(mesuree.grab().toImage() == estimee.grab().toImage()) << "h=" << h << " v=" << v;
            }
    };
    comparer("rempli");
    for (ListeChoix* l : {&mesuree, &estimee}) {
        l->setCurrentRow(401);
        l->scrollToItem(l->item(401));
    }
    comparer("une ligne choisie");
    for (ListeChoix* l : {&mesuree, &estimee})
        insererTrie(l, QStringLiteral("  LABORATOIRE AU NOM PLUS LONG QUE TOUS LES AUTRES, ET DE LOIN, VRAIMENT"));
    comparer("une ligne plus longue ajoutée");
    for (ListeChoix* l : {&mesuree, &estimee})
        delete l->takeItem(ligneDuNom(l, QStringLiteral("LABORATOIRE AU NOM PLUS LONG QUE TOUS LES AUTRES, ET DE LOIN, VRAIMENT")));
    comparer("la plus longue retirée");
    ASSERT_EQ(ligneDuNom(&estimee, QStringLiteral("LABO 0")), 0);
    for (ListeChoix* l : {&mesuree, &estimee})
        renommerLigne(l, ligneDuNom(l, QStringLiteral("LABO 0")), QStringLiteral("  LABO 0 RENOMMÉ D'UN NOM BIEN PLUS LONG QU'AUPARAVANT, ENCORE"));
    comparer("une ligne renommée plus longue");
    QFont grande = fond.font();
    grande.setPointSizeF(grande.pointSizeF() * 1.5);
    for (ListeChoix* l : {&mesuree, &estimee})
        l->setFont(grande);
    comparer("une autre police");
}

// Lines drawn from texts laid out once look exactly as the standard delegate draws them:
// the same pixels for every kind of line a list holds (fonts, colours, backgrounds,
// alignments, texts cut at either end or in the middle, the chosen line, several lines
// of text, none), in an active and an inactive window, disabled, with
// alternate colours, once the list is narrower, and in a style that highlights the text
// alone. One delegate draws every case: a text laid out for one font or width is not
// drawn for another.
TEST(ListesUi, LignesDeTexteDessineesCommeLeStyleLesDessine)
{
    QWidget fond;
    fond.resize(620, 420);
    QListWidget standard(&fond), memorisee(&fond);
    memorisee.move(310, 0);
    memorisee.setItemDelegate(new LignesDeTexte(&memorisee));
    const QString longue = QStringLiteral("  LABORATOIRES ÉTIENNE-DUVAL & FILS — DÉLÉGATION ŒNOLOGIE ET PHARMACIE");
    QFont grasse = fond.font();
    grasse.setBold(true);
    QFont grande = fond.font();
    grande.setPointSizeF(grande.pointSizeF() * 1.4);
    for (QListWidget* l : {&standard, &memorisee}) {
        // Neither has the keyboard, which draws the current line in another colour.
        l->setFocusPolicy(Qt::NoFocus);
        l->resize(300, 400);
        l->addItem(QStringLiteral("  BIOGARAN"));
        l->addItem(longue);
        l->addItem(QString());
        l->addItem(QStringLiteral("  Première ligne\nseconde ligne"));
        auto* g = new QListWidgetItem(QStringLiteral("  BIOGARAN"), l);
        g->setFont(grasse);
        auto* gr = new QListWidgetItem(QStringLiteral("  BIOGARAN"), l);
        gr->setFont(grande);
        auto* c = new QListWidgetItem(QStringLiteral("  SANOFI (rouge sur jaune)"), l);
        c->setForeground(Qt::red);
        c->setBackground(Qt::yellow);
        auto* d = new QListWidgetItem(QStringLiteral("à droite"), l);
        d->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* m = new QListWidgetItem(QStringLiteral("au milieu"), l);
        m->setTextAlignment(Qt::AlignCenter);
        auto* h = new QListWidgetItem(QStringLiteral("en haut, ligne haute"), l);
        h->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
        h->setSizeHint(QSize(100, 40));
        for (int i = 0; i < 12; ++i)
            l->addItem(QStringLiteral("  LABO %1 ").arg(i) + QString(i * 7, QLatin1Char(i % 2 ? 'W' : 'i')));
        l->setCurrentRow(5);
    }
    fond.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fond));
    const auto comparer = [&](const char* etape) {
        SCOPED_TRACE(etape);
        for (QListWidget* l : {&standard, &memorisee})
            l->doItemsLayout();
        const QImage attendue = standard.grab().toImage(), obtenue = memorisee.grab().toImage();
        ASSERT_EQ(attendue.size(), obtenue.size());
        int differents = 0;
        for (int y = 0; y < attendue.height(); ++y)
            for (int x = 0; x < attendue.width(); ++x)
                differents += attendue.pixel(x, y) != obtenue.pixel(x, y);
        EXPECT_EQ(differents, 0);
    };
    comparer("fenêtre active");
    for (QListWidget* l : {&standard, &memorisee})
        l->setAlternatingRowColors(true);
    comparer("couleurs alternées");
    for (QListWidget* l : {&standard, &memorisee})
        l->setTextElideMode(Qt::ElideMiddle);
    comparer("coupées au milieu");
    for (QListWidget* l : {&standard, &memorisee}) {
        l->setTextElideMode(Qt::ElideLeft);
        l->resize(160, 400);
    }
    comparer("plus étroites, coupées au début");
    for (QListWidget* l : {&standard, &memorisee})
        l->setEnabled(false);
    comparer("désactivées");
    for (QListWidget* l : {&standard, &memorisee})
        l->setEnabled(true);
    QWidget autre;
    autre.show();
    QApplication::setActiveWindow(&autre);
    comparer("fenêtre inactive");
    QApplication::setActiveWindow(&fond);
    // A style that highlights the chosen line's text alone places the text in its own box.
    class TexteSeulSurligne : public QProxyStyle {
    public:
        int styleHint(StyleHint h, const QStyleOption* o, const QWidget* w, QStyleHintReturn* r) const override
        {
            return h == SH_ItemView_ShowDecorationSelected ? 0 : QProxyStyle::styleHint(h, o, w, r);
        }
    };
    TexteSeulSurligne style;
    for (QListWidget* l : {&standard, &memorisee}) {
        l->setStyle(&style);
        l->setTextElideMode(Qt::ElideRight);
        l->resize(300, 400);
    }
    comparer("le texte seul surligné");
    for (QListWidget* l : {&standard, &memorisee})
        l->setStyle(nullptr);

    // Drawn by a painter already cut to part of the line: nothing outside it.
    QStyleOptionViewItem option;
    option.initFrom(&memorisee);
    option.widget = &memorisee;
    option.rect = QRect(0, 0, 280, 20);
    const QModelIndex ligne = memorisee.model()->index(1, 0);
    QImage attendue(280, 20, QImage::Format_ARGB32_Premultiplied), obtenue = attendue;
    for (auto [image, delegue] : {std::pair{&attendue, static_cast<QAbstractItemDelegate*>(standard.itemDelegate())},
                                  std::pair{&obtenue, memorisee.itemDelegate()}}) {
        image->fill(Qt::white);
        QPainter p(image);
        p.setClipRect(QRect(0, 0, 30, 20));
        delegue->paint(&p, option, ligne);
    }
    EXPECT_TRUE(attendue == obtenue);
}

// The same in a table's cells, as the year's review shows them: numbers aligned right,
// a line chosen whole, colours and a bold font by cell, long names cut in their middle.
TEST(ListesUi, CellulesDeTexteDessineesCommeLeStyleLesDessine)
{
    QStandardItemModel modele(14, 3);
    for (int r = 0; r < modele.rowCount(); ++r) {
        modele.setItem(r, 0, new QStandardItem(QStringLiteral("LABORATOIRES ÉTIENNE-DUVAL & FILS — DÉLÉGATION %1").arg(r)));
        auto* n = new QStandardItem(QString::number(r * 137));
        n->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        modele.setItem(r, 1, n);
        modele.setItem(r, 2, new QStandardItem(r % 3 ? QStringLiteral("%1 %").arg(r * 7) : QString()));
    }
    // Cut, it loses the characters of another, taller font (where the system has one).
    modele.item(6, 0)->setText(QStringLiteral("LABO ") + QString(40, QLatin1Char('W')) + QStringLiteral("中文"));
    modele.item(2, 0)->setForeground(Qt::red);
    modele.item(3, 2)->setBackground(Qt::yellow);
    QFont grasse = modele.item(4, 1)->font();
    grasse.setBold(true);
    modele.item(4, 1)->setFont(grasse);
    QWidget fond;
    fond.resize(820, 420);
    QTableView standard(&fond), memorisee(&fond);
    memorisee.move(410, 0);
    memorisee.setItemDelegate(new LignesDeTexte(&memorisee));
    for (QTableView* t : {&standard, &memorisee}) {
        t->setFocusPolicy(Qt::NoFocus);
        t->setModel(&modele);
        t->setSelectionBehavior(QAbstractItemView::SelectRows);
        t->setWordWrap(false);
        t->setTextElideMode(Qt::ElideMiddle);
        t->resize(400, 400);
        t->selectRow(5);
    }
    fond.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fond));
    for (const int largeur : {400, 250}) {
        SCOPED_TRACE(largeur);
        for (QTableView* t : {&standard, &memorisee})
            t->resize(largeur, 400);
        QCoreApplication::processEvents();
        EXPECT_TRUE(standard.grab().toImage() == memorisee.grab().toImage());
    }
}

} // namespace calvora::test
