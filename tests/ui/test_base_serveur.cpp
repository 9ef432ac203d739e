// The main program of a practice whose store is on a PostgreSQL server (Serveur.cfg in
// the data directory), driven as a person would, on a throwaway server.
#include "GrappePg.h"
#include "ui/Fixture.h"

#include "agenda/Calendrier.h"
#include "store/RepertoireDonnees.h"
#include "store/Sauvegardes.h"
#include "store/ServeurPg.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QUrl>

namespace calvora::test {

class BaseServeur : public FenetreTest {
protected:
    void SetUp() override
    {
        FenetreTest::SetUp();
        if (!essai::GrappePg::instance())
            GTEST_SKIP() << "pas de serveur PostgreSQL sur cette machine (paquet postgresql)";
        connexion_ = essai::GrappePg::instance()->nouvelleBase();
        QString erreur;
        ASSERT_TRUE(creerSurServeur(connexion_, &erreur)) << erreur.toStdString();
        s_ = Store::ouvrirServeur(connexion_, &erreur);
        ASSERT_TRUE(s_) << erreur.toStdString();
        // DUPONT and MARTIN; ALPHA allowed once a year; no store file in the folder.
        installer({"Dupont", "Martin"});
        ASSERT_TRUE(QFile::remove(chemin(kBase)));
        ASSERT_TRUE(ecrireLignes(chemin(kFichierServeur), {connexion_}));
        ASSERT_TRUE(ecrireLignes(chemin("Passages  DUPONT.txt"), {" 9  9  9  9  9  9  9 "}));
        for (const char* l : {"ALPHA", "BETA"}) {
            s_->ajouterLabo(l);
            s_->ajouterPassages({{l, "DUPONT"}, {l, "MARTIN"}});
            s_->fixerPassage(s_->passage(l, "DUPONT")->value().num, "1");
        }
        s_->ajouterVisite({0, "DUPONT", "BETA", "05", "03", "2012", ""});
    }
    void jour(int j) { emit controle<QTableWidget>("FG")->cellClicked(j - 1, 1); }
    // DUPONT sees ALPHA on 05/03/2014, booked through the window.
    void reserverAlphaLe5Mars()
    {
        choisirMedecin("DUPONT");
        choisirLabo("ALPHA");
        emit controle<EtiquetteCliquable>("EtMois_2")->clique(Qt::LeftButton);
        controle<QPushButton>("CmdRV")->click();
        jour(5);
        controle<QPushButton>("CmdEnr")->click();
    }
    QString connexion_;
    std::unique_ptr<Store> s_;
};

// Nothing of a store file is installed or looked for; the caption names the server; a
// booking goes to the server under the allowance read there.
TEST_F(BaseServeur, LaPratiqueTravailleSurLeServeur)
{
    ASSERT_TRUE(demarrer()) << script_.textes().join("|").toStdString();
    EXPECT_TRUE(script_.messages.empty()) << script_.textes().join("|").toStdString();
    EXPECT_FALSE(QFile::exists(chemin(kBase)));
    EXPECT_TRUE(f_->windowTitle().startsWith(QStringLiteral("    Gestion de la visite médicale  –  base essai_")));
    EXPECT_TRUE(f_->windowTitle().endsWith(QStringLiteral(" sur le serveur local"))) << f_->windowTitle().toStdString();

    reserverAlphaLe5Mars();
    EXPECT_TRUE(script_.messages.empty()) << script_.textes().join("|").toStdString();
    ASSERT_EQ(s_->visitesJour("dupont", "05", "03", "2014")->size(), 1u);
    EXPECT_EQ(controle<QTableWidget>("FG")->item(4, 4)->text(), QStringLiteral("1    labo(s)"));
    // The allowance of one visit a year is spent, as the server counts it.
    script_.reponses = {Reponse::Non};
    jour(6);
    controle<QPushButton>("CmdEnr")->click();
    ASSERT_EQ(script_.messages.size(), 2u);
    EXPECT_EQ(script_.messages[0].texte,
              QStringLiteral("Les 1 visites accordées à ALPHA pour l'année 2014 ont été atteintes."));
    EXPECT_EQ(*s_->compterVisitesLaboMedecinAn("ALPHA", "DUPONT", "2014"), 1);
}

// The commands that concern the store file say plainly what they do on a server; the
// purge works there.
TEST_F(BaseServeur, MaintenanceSurLeServeur)
{
    ASSERT_TRUE(demarrer());
    script_.oublier();
    controle<QAction>("mnuSauvegarder")->trigger();
    ASSERT_EQ(script_.messages.size(), 1u);
    EXPECT_TRUE(script_.dernier().texte.startsWith(QStringLiteral("La base de données est sur un serveur (base essai_")));
    EXPECT_TRUE(script_.dernier().texte.endsWith(QStringLiteral(
        "Calvora n'en fait pas de copie. Ses sauvegardes se font sur le serveur (pg_dump), par la personne qui s'en "
        "occupe.")));
    EXPECT_FALSE(QDir(chemin(kDossierSauvegardes)).exists());

    // The purge says that no copy is made in its question, while the answer can still
    // be no: then nothing is purged and nothing more is said.
    const qint64 visites = *s_->compter("Visite");
    ASSERT_GT(visites, 0);
    for (Reponse r : {Reponse::Non, Reponse::Oui}) {
        SCOPED_TRACE(r == Reponse::Oui ? "oui" : "non");
        script_.oublier();
        script_.saisiesAFaire = {QStringLiteral("2012")};
        script_.reponses = {r};
        controle<QAction>("mnuPurger")->trigger();
        const QString question = QStringLiteral("La base de données est sur un serveur (%1) : Calvora n'en fait pas "
                                                "de copie avant la purge. Ses sauvegardes sont celles du serveur."
                                                "\n\nPurger l'année 2012 ? ")
                                     .arg(s_->description());
        ASSERT_GE(script_.messages.size(), 1u);
        EXPECT_EQ(script_.messages[0].texte, question);
        EXPECT_EQ(script_.messages[0].boutons, Boutons::OuiNon);
        EXPECT_EQ(script_.messages[0].defaut, Reponse::Non);
        if (r == Reponse::Non) {
            EXPECT_EQ(script_.messages.size(), 1u) << script_.textes().join("|").toStdString();
            EXPECT_EQ(*s_->compter("Visite"), visites);
        } else {
            EXPECT_EQ(script_.textes(),
                      (QStringList{question, "Il est conseillé de réparer et compacter la base de données."}));
            EXPECT_EQ(*s_->compter("Visite"), 0);
        }
    }

    script_.oublier();
    controle<QAction>("mnuServeur")->trigger();
    ASSERT_EQ(script_.messages.size(), 1u);
    EXPECT_TRUE(script_.dernier().texte.contains(QStringLiteral("elle y est déjà")));
}

// The server restarted overnight (here: the workstation's connection ended by the
// server): the window's next reads and its next booking work without a word, on a new
// connection that has the session's settings again.
TEST_F(BaseServeur, UneConnexionCoupeeParLeServeurEstRefaite)
{
    ASSERT_TRUE(demarrer());
    choisirMedecin("DUPONT");
    choisirLabo("ALPHA");
    emit controle<EtiquetteCliquable>("EtMois_2")->clique(Qt::LeftButton);
    script_.oublier();
    const auto couper = [&] {
        const QStringList coupees = essai::GrappePg::executer(
            connexion_, QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
                                       "current_database() AND pid <> pg_backend_pid() AND application_name = "
                                       "'Calvora'"));
        ASSERT_FALSE(coupees.isEmpty());
        QTest::qWait(100);
    };
    couper();
    choisirMedecin("MARTIN");
    EXPECT_TRUE(script_.messages.empty()) << script_.textes().join("|").toStdString();
    EXPECT_EQ(controle<QLabel>("LblMed")->text().trimmed(), QStringLiteral("MARTIN"));
    // The window's new connection has the program's settings (the test's own store was
    // cut too, and has read nothing since).
    EXPECT_EQ(essai::GrappePg::executer(connexion_,
                                        QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = "
                                                       "current_database() AND application_name = 'Calvora'")),
              QStringList{"1"});

    couper();
    choisirMedecin("DUPONT");
    controle<QPushButton>("CmdRV")->click();
    jour(5);
    couper();
    controle<QPushButton>("CmdEnr")->click();
    EXPECT_TRUE(script_.messages.empty()) << script_.textes().join("|").toStdString();
    EXPECT_EQ(s_->visitesJour("dupont", "05", "03", "2014")->size(), 1u);
}

// The server stops while the window is open: each command that reads says, in French,
// that the server (named) cannot be reached and what to do, with no word of the data
// folder and never an empty reason; once the server is back, the window works again
// without a restart.
TEST_F(BaseServeur, UnServeurArreteEstSignaleEtLaFenetreReprend)
{
    auto* grappe = essai::GrappePg::instance();
    ASSERT_TRUE(demarrer());
    choisirMedecin("DUPONT");
    choisirLabo("ALPHA");
    const QString base = connexion_.section(QStringLiteral("dbname="), 1).section(QLatin1Char(' '), 0, 0);
    // Every message of a command run while the server is stopped.
    const auto verifierMessages = [&] {
        ASSERT_FALSE(script_.messages.empty());
        for (const Message& m : script_.messages) {
            const QString texte = m.texte;
            EXPECT_EQ(m.icone, Icone::Critique);
            EXPECT_TRUE(texte.contains(QStringLiteral("Le serveur de base de données ne peut pas être joint (base %1 sur "
                                                      "le serveur local) : vérifiez qu'il est en marche et que ce poste "
                                                      "l'atteint par le réseau. Calvora reprend de lui-même dès que le "
                                                      "serveur répond de nouveau, sans qu'il faille le redémarrer. (détail : ")
                                          .arg(base)))
                << texte.toStdString();
            EXPECT_FALSE(texte.contains(QStringLiteral("dossier des données"))) << texte.toStdString();
            EXPECT_FALSE(texte.contains(QStringLiteral("(détail : )"))) << texte.toStdString();
            EXPECT_FALSE(texte.contains(QStringLiteral(":\n\n"))) << texte.toStdString();
        }
    };
    // A server shut down, then one that stops dead (a crash, a power cut): its
    // connections end without a word from it.
    for (const bool brutal : {false, true}) {
        SCOPED_TRACE(brutal ? "arrêt brutal" : "arrêt");
        script_.oublier();
        ASSERT_TRUE(grappe->arreter(brutal));
        auto relancer = qScopeGuard([&] { grappe->relancer(); });
        // The first command meets the connection the server ended, the second none at all.
        for (const char* medecin : {"MARTIN", "DUPONT"}) {
            SCOPED_TRACE(medecin);
            script_.oublier();
            choisirMedecin(medecin);
            ASSERT_EQ(script_.messages.size(), 1u) << script_.textes().join("|").toStdString();
            verifierMessages();
        }
        script_.oublier();
        choisirLabo(brutal ? "ALPHA" : "BETA");
        verifierMessages();
        // The periodic look meets the stopped server too, without a box.
        script_.oublier();
        laisserVeiller();
        for (const Message& m : script_.messages)
            EXPECT_FALSE(m.texte.contains(QStringLiteral("(détail : )"))) << m.texte.toStdString();
        relancer.dismiss();
        ASSERT_TRUE(grappe->relancer());
        script_.oublier();
        choisirMedecin("MARTIN");
        choisirMedecin("DUPONT");
        EXPECT_TRUE(script_.messages.empty()) << script_.textes().join("|").toStdString();
    }
    // While the server is away the window keeps what it shows: the periodic look that
    // cannot read the laboratories takes none of them for removed (before, the list was
    // emptied and the card cleared, typing lost under a false "supprimé depuis un autre
    // poste"); what is typed on the card is kept, and written once the server is back.
    f_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f_.get()));
    // The card read afresh with the server there (the last choice met it stopped).
    choisirLabo("BETA");
    choisirLabo("ALPHA");
    ASSERT_TRUE(script_.messages.empty()) << script_.textes().join("|").toStdString();
    auto* liste = controle<ListeChoix>("LstLabo");
    const QStringList labos = lignes(liste);
    ASSERT_TRUE(labos.contains(QStringLiteral("  ALPHA")));
    auto* courriel = controle<QLineEdit>("TextVM_4");
    script_.oublier();
    // Another workstation adds a laboratory just before the server stops: the server's
    // word of it reaches this window, whose look then cannot read the laboratories.
    ASSERT_EQ(autrePosteLabos(connexion_, "ajouter", {"GAMMA"}), QStringLiteral("0"));
    ASSERT_TRUE(grappe->arreter(false));
    {
        auto relancer = qScopeGuard([&] { grappe->relancer(); });
        QTest::mouseClick(courriel, Qt::LeftButton);
        QTest::keyClicks(courriel, "vm@alpha.fr");
        for (int i = 0; i < 3; ++i)
            laisserVeiller();
        EXPECT_EQ(lignes(liste), labos);
        EXPECT_EQ(courriel->text(), QStringLiteral("vm@alpha.fr"));
        EXPECT_EQ(controle<QLabel>("LblLaboratoire")->text(), QStringLiteral("Notes pour le laboratoire\nALPHA"));
        EXPECT_TRUE(script_.textes().filter(QStringLiteral("autre poste")).isEmpty())
            << script_.textes().join("|").toStdString();
        // The looks that cannot read say the server cannot be reached, once, not at
        // each look while it is away.
        EXPECT_LE(script_.messages.size(), 1u) << script_.textes().join("|").toStdString();
        for (const Message& m : script_.messages)
            EXPECT_TRUE(m.texte.contains(QStringLiteral("ne peut pas être joint"))) << m.texte.toStdString();
    }
    // Back: the laboratory added meanwhile shows, none is lost, the typing is still there.
    for (int i = 0; i < 50 && !lignes(liste).contains(QStringLiteral("  GAMMA")); ++i)
        laisserVeiller();
    QStringList avecGamma = labos;
    avecGamma << QStringLiteral("  GAMMA");
    avecGamma.sort();
    QStringList apres = lignes(liste);
    apres.sort();
    EXPECT_EQ(apres, avecGamma);
    EXPECT_EQ(courriel->text(), QStringLiteral("vm@alpha.fr"));
    QTest::keyClick(courriel, Qt::Key_Tab);
    {
        auto lu = s_->laboParNom("ALPHA");
        ASSERT_TRUE(lu.ok()) << s_->derniereErreur().toStdString();
        EXPECT_EQ(lu->value().email, QStringLiteral("vm@alpha.fr")) << script_.textes().join("|").toStdString();
    }
    EXPECT_TRUE(script_.textes().filter(QStringLiteral("autre poste")).isEmpty())
        << script_.textes().join("|").toStdString();

    script_.oublier();
    reserverAlphaLe5Mars();
    EXPECT_TRUE(script_.messages.empty()) << script_.textes().join("|").toStdString();
    EXPECT_EQ(s_->visitesJour("dupont", "05", "03", "2014")->size(), 1u);
}

// Another workstation (another process) books on the server while this window is open:
// the month and today's visits show it without a click, as on a store file.
TEST_F(BaseServeur, LesReservationsDUnAutrePosteSAffichent)
{
    for (const char* l : {"L0", "M0"}) {
        s_->ajouterLabo(l);
        s_->ajouterPassages({{l, "DUPONT"}});
        s_->fixerPassage(s_->passage(l, "DUPONT")->value().num, "10");
    }
    ASSERT_TRUE(demarrer());
    f_->show();
    choisirMedecin("DUPONT");
    choisirLabo("ALPHA");
    emit controle<EtiquetteCliquable>("EtMois_2")->clique(Qt::LeftButton);
    const auto compte = [&](int j) { return controle<QTableWidget>("FG")->item(j - 1, 4)->text(); };
    ASSERT_EQ(compte(1), QStringLiteral("0    labo(s)"));
    // The other workstation books L0 on 01/03 and M0 today.
    ASSERT_EQ(autrePosteReserve(connexion_, QStringLiteral("10")), QStringLiteral("2 0 0 0"));
    // The server tells a moment after the commit.
    for (int i = 0; i < 100 && compte(1) != QStringLiteral("1    labo(s)"); ++i)
        laisserVeiller();
    EXPECT_EQ(compte(1), QStringLiteral("1    labo(s)"));
    EXPECT_EQ(compte(10), QStringLiteral("1    labo(s)"));
    EXPECT_EQ(lignes(controle<ListeChoix>("LstRVJour")), QStringList{" M0"});
    EXPECT_TRUE(script_.messages.empty()) << script_.textes().join("|").toStdString();
}

// A laboratory another workstation adds or removes on the server shows in the list at
// the window's next look, the laboratory chosen here kept; so does an allowance it sets.
TEST_F(BaseServeur, LesLaboratoiresDUnAutrePosteSuivent)
{
    ASSERT_TRUE(demarrer());
    f_->show();
    choisirMedecin("DUPONT");
    choisirLabo("BETA");
    auto* liste = controle<ListeChoix>("LstLabo");
    // The server tells a moment after the commit.
    const auto attendre = [&](const QStringList& attendues) {
        for (int i = 0; i < 100 && lignes(liste) != attendues; ++i)
            laisserVeiller();
        EXPECT_EQ(lignes(liste), attendues);
    };
    ASSERT_EQ(autrePosteLabos(connexion_, "ajouter", {"GAMMA"}), QStringLiteral("0"));
    attendre({"  ALPHA", "  BETA", "  GAMMA"});
    ASSERT_EQ(autrePosteLabos(connexion_, "supprimer", {"ALPHA"}), QStringLiteral("0"));
    attendre({"  BETA", "  GAMMA"});
    ASSERT_EQ(liste->selectedItems().size(), 1);
    EXPECT_EQ(liste->selectedItems().first()->text(), QStringLiteral("  BETA"));
    // An allowance set on another connection.
    auto* passage = controle<QLabel>("LblPass");
    ASSERT_EQ(passage->text(), QStringLiteral("1"));
    ASSERT_TRUE(s_->fixerPassage(s_->passage("BETA", "DUPONT")->value().num, "5"));
    for (int i = 0; i < 100 && passage->text() != QStringLiteral("5"); ++i)
        laisserVeiller();
    EXPECT_EQ(passage->text(), QStringLiteral("5"));
    // Its card edited on another workstation (representative, telephone): only the
    // laboratory's row changes, and the card shows it.
    auto* delegue = controle<QLineEdit>("TextVM_0");
    auto* tel = controle<QLineEdit>("TxtTel_1");
    ASSERT_EQ(autrePosteLabos(connexion_, "delegue", {"BETA", "Paul Martin"}), QStringLiteral("0"));
    ASSERT_EQ(autrePosteLabos(connexion_, "tel", {"BETA", "01 02 03 04 05"}), QStringLiteral("0"));
    for (int i = 0; i < 100 && tel->text() != QStringLiteral("01 02 03 04 05"); ++i)
        laisserVeiller();
    EXPECT_EQ(delegue->text(), QStringLiteral("Paul Martin"));
    EXPECT_EQ(tel->text(), QStringLiteral("01 02 03 04 05"));
    // Renamed on another workstation while its notes are typed here: the same line,
    // still chosen, and the notes written to its row under the new name.
    f_->show();
    f_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f_.get()));
    auto* notes = controle<QPlainTextEdit>("Text5");
    QTest::mouseClick(notes->viewport(), Qt::LeftButton);
    ASSERT_TRUE(notes->hasFocus());
    QTest::keyClicks(notes, "rappeler");
    ASSERT_EQ(autrePosteLabos(connexion_, "renommer", {"BETA", "OMEGA"}), QStringLiteral("0"));
    attendre({"  GAMMA", "  OMEGA"});
    EXPECT_EQ(liste->selectedItems().first()->text(), QStringLiteral("  OMEGA"));
    EXPECT_EQ(notes->toPlainText(), QStringLiteral("rappeler"));
    QTest::keyClick(notes, Qt::Key_Tab);
    EXPECT_EQ(s_->laboParNom("OMEGA")->value().laboratoire, QStringLiteral("rappeler"));
    EXPECT_EQ(passage->text(), QStringLiteral("5"));
    EXPECT_TRUE(script_.messages.empty()) << script_.textes().join("|").toStdString();
}

// The data files of a practice on a server copied to another folder ("Copier et
// déplacer"): the store stays in service on the server, and the program works on the
// copied files, Serveur.cfg among them naming the same server, until it restarts.
TEST_F(BaseServeur, LaCopieDesFichiersPasseAuDossierCopie)
{
    ASSERT_TRUE(demarrer());
    QDir(dossier_->path()).mkdir("partage");
    script_.reponses = {Reponse::Oui, Reponse::Non};
    script_.dossiersAChoisir = {dossier_->path(), chemin("partage")};
    controle<QAction>("mnuDeplaceBDD")->trigger();
    EXPECT_TRUE(script_.dernier().texte.contains(
        QStringLiteral("(une base sur un serveur n'est pas copiée avec les fichiers : elle reste en service)\n\nCe "
                       "poste y travaille jusqu'à la fermeture du programme. Au prochain démarrage, il ouvrira de "
                       "nouveau la base du dossier ")))
        << script_.dernier().texte.toStdString();
    ASSERT_TRUE(f_->base());
    EXPECT_TRUE(f_->base()->surServeur());
    EXPECT_EQ(f_->repertoireDonnees(), chemin("partage"));
    script_.oublier();
    script_.saisiesAFaire = {QStringLiteral("Durand")};
    controle<QToolButton>("menu_0")->click();
    EXPECT_EQ(*lireLignes(chemin("partage/Medecin.ini")),
              (QStringList{"Dupont", "Martin", "Durand"}));
    EXPECT_EQ(*lireLignes(chemin("Medecin.ini")), (QStringList{"Dupont", "Martin"}));
    EXPECT_EQ(s_->passages()->size(), 6u);
}

// A Serveur.cfg that cannot be used stops the start with what to do, and never falls
// back to a store file.
TEST_F(BaseServeur, ServeurCfgInutilisable)
{
    const struct {
        QString contenu;
        const char* attendu;
    } cas[] = {
        {connexion_ + QStringLiteral(" password=secret"), "contient un mot de passe"},
        {QString(), "ne contient pas une connexion au serveur"},
        {QStringLiteral("host='sans fin"), "ne contient pas une connexion au serveur"},
        {QStringLiteral("host=/nulle-part dbname=x"), "Le serveur de base de données n'a pas pu être joint"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.contenu.toStdString());
        ASSERT_TRUE(ecrireLignes(chemin(kFichierServeur), {c.contenu}));
        script_.oublier();
        EXPECT_FALSE(demarrer());
        ASSERT_FALSE(script_.messages.empty());
        EXPECT_TRUE(script_.dernier().texte.contains(QString::fromUtf8(c.attendu)))
            << script_.dernier().texte.toStdString();
        EXPECT_FALSE(QFile::exists(chemin(kBase)));
        arreter();
    }
}

} // namespace calvora::test

namespace calvora::test {

// A practice on its file moves to a server from the menu: the copy, then Serveur.cfg
// written on request and the program restarted, which then works on the server.
TEST_F(FenetreTest, UnePratiqueVaSurLeServeurDepuisLeMenu)
{
    if (!essai::GrappePg::instance())
        GTEST_SKIP() << "pas de serveur PostgreSQL sur cette machine (paquet postgresql)";
    installer({"Dupont"});
    {
        auto s = base(kBase);
        s->ajouterLabo("THÉRABEL");
        s->ajouterVisite({0, "DUPONT", "THÉRABEL", "05", "03", "2014", ""});
    }
    ASSERT_TRUE(demarrer());
    const QString connexion = essai::GrappePg::instance()->nouvelleBase();
    script_.saisiesAFaire = {connexion};
    script_.reponses = {Reponse::Oui};
    controle<QAction>("mnuServeur")->trigger();
    ASSERT_EQ(script_.messages.size(), 2u) << script_.textes().join("|").toStdString();
    EXPECT_EQ(script_.messages[0].texte, QStringLiteral("Copie vers le serveur terminée :\nLabo : 1 ligne(s)\n"
                                                        "Passage : 0 ligne(s)\nVisite : 1 ligne(s)\nProduit : 0 ligne(s)"));
    EXPECT_TRUE(script_.messages[1].texte.startsWith(QStringLiteral("Faire travailler Calvora sur ce serveur")));
    EXPECT_EQ(script_.programmes.size(), 1);
    EXPECT_EQ(*lireLignes(chemin(kFichierServeur)), QStringList{connexion});

    arreter();
    script_.oublier();
    ASSERT_TRUE(demarrer());
    EXPECT_TRUE(f_->windowTitle().endsWith(QStringLiteral(" sur le serveur local")));
    choisirMedecin("DUPONT");
    choisirLabo("THÉRABEL");
    EXPECT_EQ(lignes(controle<ListeChoix>("LstRV")), QStringList{"05/03/2014  (libre)"});
}

} // namespace calvora::test

namespace calvora::test {

// A connection typed with a password, in any form libpq reads, is refused before
// anything is copied: it would be written in the clear to Serveur.cfg in the shared
// folder. The message says where the password goes.
TEST_F(FenetreTest, UneConnexionAvecMotDePasseEstRefuseeAvantLaCopie)
{
    auto* grappe = essai::GrappePg::instance();
    if (!grappe)
        GTEST_SKIP() << "pas de serveur PostgreSQL sur cette machine (paquet postgresql)";
    installer({"Dupont"});
    ASSERT_TRUE(demarrer());
    const QString connexion = grappe->nouvelleBase();
    const QString base = connexion.section(QStringLiteral("dbname="), 1).section(QLatin1Char(' '), 0, 0);
    const QString hote = QString::fromUtf8(QUrl::toPercentEncoding(grappe->hote()));
    for (const QString& saisie :
         {connexion + QStringLiteral(" password=secret"), QStringLiteral("password='se cret' ") + connexion,
          QStringLiteral("postgresql://%1:secret@%2/%3").arg(grappe->utilisateur(), hote, base),
          QStringLiteral("postgres://%1@%2/%3?password=secret").arg(grappe->utilisateur(), hote, base)}) {
        SCOPED_TRACE(saisie.toStdString());
        script_.oublier();
        script_.saisiesAFaire = {saisie};
        script_.reponses = {Reponse::Oui};
        controle<QAction>("mnuServeur")->trigger();
        ASSERT_EQ(script_.messages.size(), 1u) << script_.textes().join("|").toStdString();
        EXPECT_EQ(script_.dernier().icone, Icone::Critique);
        EXPECT_TRUE(script_.dernier().texte.startsWith(QStringLiteral("Cette connexion contient un mot de passe")));
        EXPECT_TRUE(script_.dernier().texte.contains(QStringLiteral("~/.pgpass")));
        EXPECT_TRUE(script_.dernier().texte.contains(QStringLiteral("0600")));
        EXPECT_FALSE(script_.dernier().texte.contains(QStringLiteral("secret")));
        EXPECT_FALSE(QFile::exists(chemin(kFichierServeur)));
        EXPECT_TRUE(script_.programmes.isEmpty());
        EXPECT_EQ(essai::GrappePg::executer(connexion, QStringLiteral("SELECT count(*) FROM pg_tables WHERE "
                                                                      "schemaname = 'public'")),
                  QStringList{"0"});
    }
    // The same connection without its password is copied.
    script_.oublier();
    script_.saisiesAFaire = {connexion};
    script_.reponses = {Reponse::Non};
    controle<QAction>("mnuServeur")->trigger();
    ASSERT_FALSE(script_.messages.empty());
    EXPECT_TRUE(script_.messages[0].texte.startsWith(QStringLiteral("Copie vers le serveur terminée")))
        << script_.textes().join("|").toStdString();
}

} // namespace calvora::test
