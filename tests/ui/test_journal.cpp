// A visit moved and a change undone through the window, on a store file and on a server,
// with another workstation as a process of its own.
#include "ui/Fixture.h"

#include "GrappePg.h"
#include "maintenance/FrmJournal.h"
#include "store/RepertoireDonnees.h"
#include "store/ServeurPg.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QTimer>

namespace calvora::test {

// Each test below runs once against a store file and once against a PostgreSQL server.
enum class Moteur { Fichier, Serveur };

// Its SetUp gives both engines the same data: two doctors, ALPHA and BETA each allowed 10 visits a
// year with both doctors, and one visit of DUPONT with ALPHA on 05/03/2014 whose number num_ every
// test follows. ouvrir must be called before any keyboard or mouse step, because it makes the
// window active and clears what was said while starting.
class Deplacer : public FenetreTest, public ::testing::WithParamInterface<Moteur> {
protected:
    // The file store made by installer is replaced by a new server database when the parameter is
    // Serveur; then s_ and ou_ point at whichever store the window will use.
    void SetUp() override
    {
        FenetreTest::SetUp();
        installer({"Dupont", "Martin"});
        if (GetParam() == Moteur::Serveur) {
            // Without a cluster the Serveur run is skipped rather than failed.
            if (!essai::GrappePg::instance())
                GTEST_SKIP() << "pas de serveur PostgreSQL sur cette machine (paquet postgresql)";
            ou_ = essai::GrappePg::instance()->nouvelleBase();
            QString erreur;
            ASSERT_TRUE(creerSurServeur(ou_, &erreur)) << erreur.toStdString();
            s_ = Store::ouvrirServeur(ou_, &erreur);
            // On a server, the file store that installer made is removed and the server's address
            // ou_ is written at the kFichierServeur path in its place.
            ASSERT_TRUE(QFile::remove(chemin(kBase)));
            ASSERT_TRUE(ecrireLignes(chemin(kFichierServeur), {ou_}));
        } else {
            ou_ = chemin(kBase);
            s_ = base(kBase);
        }
        ASSERT_TRUE(s_);
        for (const char* l : {"ALPHA", "BETA"}) {
            s_->ajouterLabo(l);
            s_->ajouterPassages({{l, "DUPONT"}, {l, "MARTIN"}});
            // An allowance of 10 a year leaves room for every move below; the cases that test the
            // yearly rule lower it to 1 or 0.
            s_->fixerPassage(s_->passage(l, "DUPONT")->value().num, "10");
            s_->fixerPassage(s_->passage(l, "MARTIN")->value().num, "10");
        }
        // Seven daily limits of 9, high enough that no day is full until a case writes 1s here.
        ASSERT_TRUE(ecrireLignes(chemin("Passages  DUPONT.txt"), {" 9  9  9  9  9  9  9 "}));
        s_->ajouterVisite({0, "DUPONT", "ALPHA", "05", "03", "2014", ""});
        // The only visit of DUPONT that day, so front() is the one just added.
        num_ = s_->visitesJour("DUPONT", "05", "03", "2014")->front().num;
        // A product dated on the visit's day, so that a move can be seen carrying it to the new
        // date.
        s_->ajouterProduit({0, "DUPONT", "ALPHA", "Jean", QDate(2014, 3, 5), "Doliprane"});
    }
    // The window on DUPONT and ALPHA, the laboratory's page showing its visits.
    void ouvrir()
    {
        ASSERT_TRUE(demarrer()) << script_.textes().join("|").toStdString();
        choisirMedecin("DUPONT");
        choisirLabo("ALPHA");
        // The index 1 page of TS.
        controle<QTabWidget>("TS")->setCurrentIndex(1);
        // The shortcuts work in the active window, as on a desk.
        f_->show();
        f_->activateWindow();
        // Without an active window the Ctrl+D and Ctrl+Z key clicks would not reach the shortcuts.
        ASSERT_TRUE(QTest::qWaitForWindowActive(f_.get()));
        // Clears what was said while starting, so each test sees only the messages of its own
        // action.
        script_.oublier();
    }
    // The user's Ctrl+D on the line of the laboratory's visits, the day given to the
    // chooser (none: the chooser cancelled).
    void deplacerAuClavier(const QString& ligne, std::optional<QDate> vers)
    {
        auto* l = controle<ListeChoix>("LstRV");
        const auto trouvees = l->findItems(ligne, Qt::MatchExactly);
        // An exact match on exactly one line; otherwise the list's lines are printed to show what
        // it held.
        ASSERT_EQ(trouvees.size(), 1) << lignes(l).join("|").toStdString();
        l->setCurrentItem(trouvees.first());
        // Ctrl+D is LstRV's own action, so the list needs the focus and a current line.
        l->setFocus();
        // Set before the key click, since the day is chosen while the action runs; nullopt makes
        // the chooser cancel.
        script_.datesAChoisir = {vers};
        QTest::keyClick(l, Qt::Key_D, Qt::ControlModifier);
    }
    // Once the visit is deleted this gives an empty visit, so the checks on its day fail instead
    // of dereferencing nothing.
    LigneVisite laVisite() { return s_->visiteParNum(num_)->value_or(LigneVisite{}); }
    // The store as another workstation of the practice opens it: its changes are its own.
    std::unique_ptr<Store> autrePoste()
    {
        // The variable is set only around the opening and removed at once, so only this store
        // carries the name SECRETARIAT, and s_ and the window keep their own workstation.
        qputenv("CALVORA_POSTE", "SECRETARIAT");
        auto s = GetParam() == Moteur::Serveur ? Store::ouvrirServeur(ou_) : Store::ouvrir(ou_);
        qunsetenv("CALVORA_POSTE");
        return s;
    }
    QString ou_;
    std::unique_ptr<Store> s_;
    qint64 num_ = 0;
};

TEST_P(Deplacer, SousChaqueRegleDUneReservation)
{
    // An absence on 18/03/2014, for the case "absence".
    ASSERT_TRUE(ecrireLignes(chemin("Absences  DUPONT.txt"), {"18/03/2014"}));
    // A second ALPHA visit on 07/03, for the case "même laboratoire ce jour-là".
    s_->ajouterVisite({0, "DUPONT", "ALPHA", "07", "03", "2014", ""});
    // A BETA visit on 10/03, which makes that day full once the daily limits are 1.
    s_->ajouterVisite({0, "DUPONT", "BETA", "10", "03", "2014", ""});
    ouvrir();
    ASSERT_EQ(enfant<QAction>(controle<ListeChoix>("LstRV"), "ActDeplacer")->shortcut(),
              QKeySequence(Qt::CTRL | Qt::Key_D));
    EXPECT_EQ(controle<ListeChoix>("LstRV")->contextMenuPolicy(), Qt::ActionsContextMenu);
    struct Cas {
        const char* nom;
        std::function<void()> preparer;
        QDate vers;
        std::deque<Reponse> reponses;
        QStringList vus;
    };
    // The cases run in order and what preparer does stays in place: the 1s written for the full
    // day are reset by the next case, and the allowance of 0 is only lifted after the loop. An
    // invalid QDate stands for a cancelled chooser.
    const std::vector<Cas> cas = {
        {"annulé au choix du jour", {}, QDate(), {}, {}},
        {"jour férié", {}, QDate(2014, 4, 21), {}, {QStringLiteral("Le 21/04/2014 est un jour férié !\nLundi de Pâques")}},
        {"absence", {}, QDate(2014, 3, 18), {}, {QStringLiteral("DUPONT est absent le 18/03/2014 : choisissez un autre jour.")}},
        {"même laboratoire ce jour-là", {}, QDate(2014, 3, 7), {}, {QStringLiteral("ALPHA a déjà un RV avec DUPONT le  07/03/2014")}},
        {"journée complète, non",
         [&] { ASSERT_TRUE(ecrireLignes(chemin("Passages  DUPONT.txt"), {" 1  1  1  1  1  1  1 "})); },
         QDate(2014, 3, 10), {Reponse::Non},
         {QStringLiteral("Le nombre maximum de visiteurs est atteint pour cette journée !"),
          QStringLiteral("Voulez-vous quand même déplacer ce RV ?")}},
        {"passages de l'année atteints, non",
         [&] {
             // Puts back the daily limits of 9, so that only the yearly rule can stop this move.
             ASSERT_TRUE(ecrireLignes(chemin("Passages  DUPONT.txt"), {" 9  9  9  9  9  9  9 "}));
             s_->fixerPassage(s_->passage("ALPHA", "DUPONT")->value().num, "1");
             // With an allowance of 1, this visit uses up ALPHA's year 2015 before the visit is
             // moved to 06/03/2015.
             s_->ajouterVisite({0, "DUPONT", "ALPHA", "05", "03", "2015", ""});
         },
         QDate(2015, 3, 6), {Reponse::Non},
         {QStringLiteral("Les 1 visites accordées à ALPHA pour l'année 2015 ont été atteintes."),
          QStringLiteral("Voulez-vous quand même déplacer ce RV ?")}},
        {"laboratoire refusé",
         [&] { s_->fixerPassage(s_->passage("ALPHA", "DUPONT")->value().num, "0"); },
         QDate(2014, 3, 12), {},
         {QStringLiteral("ALPHA est interdit de passage avec  DUPONT,\nle nombre de passage annuel étant fixé à 0.")}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        if (c.preparer)
            c.preparer();
        script_.oublier();
        script_.reponses = c.reponses;
        deplacerAuClavier("05/03/2014  (libre)", c.vers.isValid() ? std::optional<QDate>(c.vers) : std::nullopt);
        // The exact list of texts, questions included; the Non answers "déplacer quand même", so
        // nothing moves.
        EXPECT_EQ(script_.textes(), c.vus);
        EXPECT_EQ(laVisite().jour, QStringLiteral("05"));
        // The year is checked as well, because one case aims at 2015.
        EXPECT_EQ(laVisite().an, QStringLiteral("2014"));
    }
    // Allowed again: the visit keeps its number and its products, the lists follow.
    s_->fixerPassage(s_->passage("ALPHA", "DUPONT")->value().num, "10");
    script_.oublier();
    // 12/03/2014 passes every rule now: the limits are 9, the allowance is 10, and ALPHA has no
    // other visit that day.
    deplacerAuClavier("05/03/2014  (libre)", QDate(2014, 3, 12));
    EXPECT_TRUE(script_.messages.empty()) << script_.textes().join("|").toStdString();
    EXPECT_EQ(laVisite().jour, QStringLiteral("12"));
    EXPECT_EQ(laVisite().mois, QStringLiteral("03"));
    // The product left its old date and follows the visit.
    EXPECT_FALSE(s_->produitVisite("ALPHA", "DUPONT", QDate(2014, 3, 5))->has_value());
    EXPECT_TRUE(s_->produitVisite("ALPHA", "DUPONT", QDate(2014, 3, 12))->has_value());
    EXPECT_TRUE(lignes(controle<ListeChoix>("LstRV")).contains(QStringLiteral("12/03/2014  (libre)")))
        << lignes(controle<ListeChoix>("LstRV")).join("|").toStdString();
    // One change in the journal, said as a move.
    const auto m = s_->modifications({}, 1);
    ASSERT_EQ(m->size(), 1u);
    EXPECT_EQ(m->front().texte, QStringLiteral("rendez-vous de ALPHA avec DUPONT déplacé du 05/03/2014 au 12/03/2014"));
}

TEST_P(Deplacer, UnRendezVousSupprimeSurUnAutrePoste)
{
    ouvrir();
    // The other workstation deletes it while this window still lists it.
    QProcess p;
    // The other workstation is a separate process of the program, given the store's location and
    // the visit's number; the 0 it prints is checked before going on.
    p.start(QStringLiteral(CALVORA_LABOS), {ou_, "supprimer-visite", QString::number(num_)});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.readAllStandardOutput().trimmed(), "0");
    // This window still lists the visit, so the move is asked for a visit that no longer exists.
    deplacerAuClavier("05/03/2014  (libre)", QDate(2014, 3, 12));
    EXPECT_EQ(script_.textes(), QStringList{"Ce rendez-vous n'existe plus : il a été supprimé depuis un autre poste."});
    // No day was asked for a visit that is no more.
    EXPECT_TRUE(script_.datesProposees.empty());
    // The day set for the chooser was never taken, so it is cleared here.
    script_.datesAChoisir.clear();
    EXPECT_FALSE(s_->visiteParNum(num_)->has_value());
    // The setup's only visit is gone from the store too.
    EXPECT_EQ(*s_->compter("Visite"), 0);
}

// Today's visit dragged from its list onto another day of the month grid: moved there
// by the same path as the menu's, the grid and the list following.
TEST_P(Deplacer, UnRendezVousDuJourGlisseSurUnAutreJour)
{
    s_->ajouterVisite({0, "DUPONT", "ALPHA", "10", "03", "2014", ""});
    const qint64 duJour = s_->visitesJour("DUPONT", "10", "03", "2014")->front().num;
    ASSERT_TRUE(demarrer());
    choisirMedecin("DUPONT");
    // EtMois_2 is clicked before the test reads LstRVJour and the FG grid.
    emit controle<EtiquetteCliquable>("EtMois_2")->clique(Qt::LeftButton);
    script_.oublier();
    auto* liste = controle<ListeChoix>("LstRVJour");
    // The day's list holds the one visit of 10/03.
    ASSERT_EQ(liste->count(), 1);
    // The data a real drag of the list's first line would carry; the unique_ptr owns it, as the
    // caller of mimeData does.
    std::unique_ptr<QMimeData> glisse(liste->model()->mimeData({liste->model()->index(0, 0)}));
    auto* grille = controle<QTableWidget>("FG");
    // A drop is sent as enter, then move, then drop on the grid's viewport, the same order in
    // which a user's drag reaches it; the enter must be accepted for the drop to count.
    const auto deposer = [&](int ligne) {
        // Grid rows are days minus one: row 9 is the 10th and row 19 the 20th; the point is the
        // centre of column 1.
        const QPoint ou = grille->visualRect(grille->model()->index(ligne, 1)).center();
        QDragEnterEvent entree(ou, Qt::MoveAction, glisse.get(), Qt::LeftButton, {});
        QApplication::sendEvent(grille->viewport(), &entree);
        EXPECT_TRUE(entree.isAccepted());
        QDragMoveEvent survol(ou, Qt::MoveAction, glisse.get(), Qt::LeftButton, {});
        QApplication::sendEvent(grille->viewport(), &survol);
        QDropEvent depot(QPointF(ou), Qt::MoveAction, glisse.get(), Qt::LeftButton, {});
        QApplication::sendEvent(grille->viewport(), &depot);
    };
    // Dropped back on its own day: nothing to do, nothing said, nothing written.
    const qint64 changements = *s_->compter("Modification");
    deposer(9);
    EXPECT_TRUE(script_.messages.empty()) << script_.textes().join("|").toStdString();
    EXPECT_EQ(*s_->compter("Modification"), changements);
    deposer(19);
    EXPECT_TRUE(script_.messages.empty()) << script_.textes().join("|").toStdString();
    EXPECT_EQ(s_->visiteParNum(duJour)->value().jour, QStringLiteral("20"));
    EXPECT_EQ(liste->count(), 0);
    // Column 4 counts the laboratories of each day; the visit leaves the 10th for the 20th.
    EXPECT_EQ(grille->item(19, 4)->text(), QStringLiteral("1    labo(s)"));
    EXPECT_EQ(grille->item(9, 4)->text(), QStringLiteral("0    labo(s)"));
}

TEST_P(Deplacer, UnLaboratoireSupprimeAilleursRemisDepuisLeJournal)
{
    s_->ajouterVisite({0, "MARTIN", "BETA", "06", "03", "2014", ""});
    ouvrir();
    // Another workstation, named ACCUEIL, deletes BETA with its visit and allowances.
    QProcess p;
    // The deleting process runs under the name ACCUEIL, so the journal can be filtered on that
    // workstation.
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("CALVORA_POSTE", "ACCUEIL");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(CALVORA_LABOS), {ou_, "supprimer", "BETA"});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.readAllStandardOutput().trimmed(), "0");
    // Gives the window time to take in the outside change; BETA must then be gone from its list.
    laisserVeiller();
    EXPECT_FALSE(lignes(controle<ListeChoix>("LstLabo")).contains(QStringLiteral("  BETA")));

    // dansLaFenetre reports whether the journal window opened; the checks inside run while it is
    // open.
    const bool ouvert = dansLaFenetre<FrmJournal>(controle<QAction>("mnuJournal"), [&](FrmJournal* d) {
        auto* poste = enfant<QComboBox>(d, "CboPoste");
        ASSERT_TRUE(entrees(poste).contains("ACCUEIL")) << entrees(poste).join("|").toStdString();
        // Filtered on ACCUEIL, the journal holds one entry only: the deletion.
        poste->setCurrentIndex(poste->findText("ACCUEIL"));
        auto* liste = enfant<QListWidget>(d, "LstJournal");
        ASSERT_EQ(liste->count(), 1);
        const QString ligne = liste->item(0)->text();
        EXPECT_TRUE(ligne.contains(QStringLiteral(" — poste ACCUEIL (") + Store::compteCourant() +
                                   QStringLiteral(") — laboratoire BETA supprimé, avec 1 rendez-vous et 2 nombres de passages")))
            << ligne.toStdString();
        script_.oublier();
        // Answers Oui to the one confirmation asked before undoing.
        script_.reponses = {Reponse::Oui};
        QTest::mouseClick(enfant<QPushButton>(d, "CmdAnnuler"), Qt::LeftButton);
        ASSERT_EQ(script_.messages.size(), 1u) << script_.textes().join("|").toStdString();
        EXPECT_TRUE(script_.messages[0].texte.startsWith(QStringLiteral("Annuler cette modification ?\n\n")));
        // The entry stays in the list and is marked as undone.
        EXPECT_TRUE(liste->item(0)->text().endsWith(QStringLiteral(" — annulée"))) << liste->item(0)->text().toStdString();
    });
    EXPECT_TRUE(ouvert);
    // BETA is back with its visit and allowances, in this window's list too.
    ASSERT_TRUE(s_->laboParNom("BETA")->has_value());
    EXPECT_EQ(s_->visitesJour("MARTIN", "06", "03", "2014")->size(), 1u);
    // The allowance comes back with its old value of 10.
    EXPECT_EQ((*s_->passage("BETA", "DUPONT"))->passage, QStringLiteral("10"));
    EXPECT_TRUE(lignes(controle<ListeChoix>("LstLabo")).contains(QStringLiteral("  BETA")))
        << lignes(controle<ListeChoix>("LstLabo")).join("|").toStdString();
    const auto derniere = s_->modifications({}, 1)->front();
    // The undo is recorded under this workstation, not under ACCUEIL.
    EXPECT_EQ(derniere.poste, Store::posteCourant());
    EXPECT_TRUE(derniere.texte.startsWith(QStringLiteral("annulation : laboratoire BETA supprimé")));
}

TEST_P(Deplacer, CtrlZRemetLaVisiteSupprimeeOuDitPourquoiNon)
{
    ouvrir();
    // Deleted here by mistake (double click, Oui), put back by Ctrl+Z after a question.
    script_.reponses = {Reponse::Oui};
    // A double click asks before deleting, and Oui confirms it.
    doubleCliquer(controle<ListeChoix>("LstRV"), "05/03/2014  (libre)");
    ASSERT_FALSE(s_->visiteParNum(num_)->has_value());
    script_.oublier();
    script_.reponses = {Reponse::Oui};
    // Ctrl+Z asks first; the Oui queued above accepts.
    QTest::keyClick(f_.get(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(script_.messages.size(), 1u) << script_.textes().join("|").toStdString();
    EXPECT_TRUE(script_.messages[0].texte.startsWith(
        QStringLiteral("Annuler la dernière modification faite sur ce poste ?\n\n")));
    EXPECT_TRUE(script_.messages[0].texte.endsWith(
        QStringLiteral("rendez-vous de ALPHA avec DUPONT du 05/03/2014 supprimé")))
        << script_.messages[0].texte.toStdString();
    ASSERT_TRUE(s_->visiteParNum(num_)->has_value());
    EXPECT_TRUE(lignes(controle<ListeChoix>("LstRV")).contains(QStringLiteral("05/03/2014  (libre)")));

    // Deleted again; meanwhile the day is full: the undo says so and changes nothing.
    script_.reponses = {Reponse::Oui};
    doubleCliquer(controle<ListeChoix>("LstRV"), "05/03/2014  (libre)");
    ASSERT_FALSE(s_->visiteParNum(num_)->has_value());
    // With daily limits of 1, the other workstation's BETA visit fills 05/03/2014. Made through
    // autrePoste, it is not the last change of this workstation, so Ctrl+Z still targets the
    // deletion.
    ASSERT_TRUE(ecrireLignes(chemin("Passages  DUPONT.txt"), {" 1  1  1  1  1  1  1 "}));
    ASSERT_GT(autrePoste()->ajouterVisite({0, "DUPONT", "BETA", "05", "03", "2014", ""}), 0);
    script_.oublier();
    script_.reponses = {Reponse::Oui};
    QTest::keyClick(f_.get(), Qt::Key_Z, Qt::ControlModifier);
    // The first text is the question; the second is the refusal and its reason.
    EXPECT_EQ(script_.textes().value(1), QStringLiteral("La modification n'a pas été annulée : Le nombre maximum de "
                                                        "visiteurs est atteint pour cette journée !"));
    EXPECT_FALSE(s_->visiteParNum(num_)->has_value());
    // Cancelled at the question: nothing.
    script_.oublier();
    script_.reponses = {Reponse::Non};
    QTest::keyClick(f_.get(), Qt::Key_Z, Qt::ControlModifier);
    // The only message is the question; Non stops the undo there.
    EXPECT_EQ(script_.messages.size(), 1u);
    EXPECT_FALSE(s_->visiteParNum(num_)->has_value());
}

// A doctor removed by mistake (his visits, allowances and line of Medecin.ini), put back
// by Ctrl+Z: the list shows him again with his visits.
TEST_P(Deplacer, UnMedecinRetireRevientDansLaListe)
{
    s_->ajouterVisite({0, "MARTIN", "BETA", "06", "03", "2014", ""});
    ouvrir();
    script_.reponses = {Reponse::Oui};
    // Removes MARTIN after the Oui; only DUPONT is left.
    doubleCliquer(controle<ListeChoix>("LstMed"), "  MARTIN");
    ASSERT_EQ(lignes(controle<ListeChoix>("LstMed")), QStringList{"  DUPONT"});
    ASSERT_TRUE(s_->visitesMedecin("MARTIN")->empty());
    script_.oublier();
    script_.reponses = {Reponse::Oui};
    QTest::keyClick(f_.get(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(script_.messages.size(), 1u) << script_.textes().join("|").toStdString();
    EXPECT_TRUE(script_.messages[0].texte.endsWith(
        QStringLiteral("médecin MARTIN retiré de l'agenda, avec 1 rendez-vous et 2 nombres de passages")))
        << script_.messages[0].texte.toStdString();
    EXPECT_EQ(s_->visitesMedecin("MARTIN")->size(), 1u);
    // ALPHA's allowance with MARTIN comes back with its old value of 10.
    EXPECT_EQ((*s_->passage("ALPHA", "MARTIN"))->passage, QStringLiteral("10"));
    // The list shows MARTIN again only after the window has caught up with the change.
    laisserVeiller();
    EXPECT_EQ(lignes(controle<ListeChoix>("LstMed")), (QStringList{"  DUPONT", "  MARTIN"}));
}

// The tests are named with a Fichier or Serveur suffix; the Serveur runs are skipped on a machine
// without PostgreSQL.
INSTANTIATE_TEST_SUITE_P(, Deplacer, ::testing::Values(Moteur::Fichier, Moteur::Serveur),
                         [](const auto& i) { return i.param == Moteur::Fichier ? "Fichier" : "Serveur"; });

} // namespace calvora::test
