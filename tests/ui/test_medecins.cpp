/*
 * Google Test cases that drive the main window's doctor list and check what each action leaves in
 * Medecin.ini, Vs.ini, the per-doctor Passages files, the store and the widgets. Each case
 * prepares the files and the store before demarrer() starts the window. It then acts through
 * controls looked up by object name. Dialogs are answered from script_, whose queued inputs
 * (saisiesAFaire, with std::nullopt for a cancelled input) and answers (reponses) are used in
 * order. The messages and inputs shown are recorded in script_ for the checks.
 */
#include "ui/Fixture.h"

#include "agenda/Calendrier.h"
#include "pages/ListesUi.h"
#include "doctors/Medecins.h"
#include "store/RepertoireDonnees.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <sqlite3.h>
#include <QToolButton>

namespace calvora::test {

// Fixture shared by the cases below, adding to FenetreTest a refused add and a store preloaded
// with laboratories.
class Medecins : public FenetreTest {
protected:
    // "Médecin" pressed and nom typed, where the program must refuse with one critical box.
    void ajoutRefuse(const QString& nom)
    {
        // Clearing the record first makes the count of one message belong to this click alone.
        script_.oublier();
        script_.saisiesAFaire = {nom};
        controle<QToolButton>("menu_0")->click();
        ASSERT_EQ(script_.messages.size(), 1u);
        EXPECT_EQ(script_.messages[0].icone, Icone::Critique);
    }
    // Each listed laboratory later gives a newly added doctor one allowance row in the store, so
    // the cases can check that those rows appear or are withheld.
    void avecLabos(const QStringList& labos)
    {
        // The store handle lives only until the end of this helper, before the window is started.
        auto s = base(kBase);
        for (const QString& l : labos)
            s->ajouterLabo(l);
    }
};

TEST_F(Medecins, AjoutInscritLeFichierLaListeEtLesPassages)
{
    installer({"Dupont"});
    avecLabos({"ALPHA", "BETA"});
    ASSERT_TRUE(demarrer());
    // The name is typed with blanks around it: the list and the selection show it trimmed and
    // uppercased, while the file keeps "Martin" in its typed case.
    script_.saisiesAFaire = {QStringLiteral("  Martin ")};
    controle<QToolButton>("menu_0")->click();
    ASSERT_EQ(script_.saisies.size(), 1u);
    EXPECT_EQ(script_.saisies[0].invite, QStringLiteral("Inscrire le nom du médecin ."));
    EXPECT_EQ(script_.saisies[0].titre, QStringLiteral("Ajouter un médecin"));
    // List lines carry two leading blanks, and the new doctor is placed in order among the
    // existing ones.
    EXPECT_EQ(lignes(controle<ListeChoix>("LstMed")), (QStringList{"  DUPONT", "  MARTIN"}));
    EXPECT_EQ(f_->medecinSelectionne(), QStringLiteral("MARTIN"));
    EXPECT_EQ(fichier("Medecin.ini"), QStringLiteral("Dupont\r\nMartin\r\n"));
    // One row per laboratory, in laboratory order, each with a null passage date.
    const auto passages = *f_->base()->passages();
    ASSERT_EQ(passages.size(), 2u);
    EXPECT_EQ(passages[0].labo, QStringLiteral("ALPHA"));
    EXPECT_EQ(passages[1].labo, QStringLiteral("BETA"));
    for (const auto& p : passages) {
        EXPECT_EQ(p.medecin, QStringLiteral("MARTIN"));
        EXPECT_TRUE(p.passage.isNull());
    }
    EXPECT_EQ(script_.textes().last(), QStringLiteral("Pensez à remplir les paramètres de l'agenda pour ce nouveau "
                                                      "médecin\n(3ème icône de la barre de menu)"));
    // Choosing the doctor drew the agenda of the start month.
    EXPECT_EQ(controle<QLabel>("LblMed")->text(), QStringLiteral("MARTIN"));
    // Adding the doctor also chose him, so every panel shows MARTIN and the agenda opens on the
    // start month.
    EXPECT_EQ(moisAffiche(), 2);
    EXPECT_EQ(controle<QLabel>("LblMedRV")->text(), QStringLiteral("  MARTIN  "));
    EXPECT_EQ(controle<QMenu>("mnuparaAG")->title(), QStringLiteral("Paramètres agenda pour MARTIN"));
    EXPECT_EQ(controle<QLabel>("LblH")->text(), QStringLiteral("  HISTORIQUE des produits présentés   ___     MARTIN"));
}

TEST_F(Medecins, AjoutAnnuleOuVideNeFaitRien)
{
    installer({"Dupont"});
    ASSERT_TRUE(demarrer());
    // The first input is cancelled and the second is only blanks; neither adds a line or shows a
    // message.
    script_.saisiesAFaire = {std::nullopt, QStringLiteral("   ")};
    controle<QToolButton>("menu_0")->click();
    controle<QToolButton>("menu_0")->click();
    EXPECT_EQ(lignes(controle<ListeChoix>("LstMed")), QStringList{"  DUPONT"});
    EXPECT_EQ(fichier("Medecin.ini"), QStringLiteral("Dupont\r\n"));
    EXPECT_TRUE(script_.messages.empty());
}

TEST_F(Medecins, NomAvecSeparateurRefuse)
{
    installer({"Dupont"});
    ASSERT_TRUE(demarrer());
    // A path separator in the name is refused before anything is written.
    script_.saisiesAFaire = {QStringLiteral("../Martin")};
    controle<QToolButton>("menu_0")->click();
    ASSERT_EQ(script_.messages.size(), 1u);
    EXPECT_EQ(script_.messages[0].icone, Icone::Critique);
    EXPECT_EQ(lignes(controle<ListeChoix>("LstMed")), QStringList{"  DUPONT"});
    EXPECT_EQ(fichier("Medecin.ini"), QStringLiteral("Dupont\r\n"));
}

// A name that is a listed doctor's once letter case is folded (as the store compares
// names) is refused, as a laboratory's is: two lines of Medecin.ini for one doctor, and
// his allowance rows doubled, could no longer be told apart.
TEST_F(Medecins, NomDejaInscritAuxMajusculesPresRefuse)
{
    installer({"Dupont", "Hélène"});
    avecLabos({"ALPHA"});
    ASSERT_TRUE(demarrer());
    // The row count before the attempts, to show that no refused name adds rows.
    const auto passages = f_->base()->passages()->size();
    // Case is folded across accented letters as well: both HÉLÈNE and hélène match Hélène, and
    // surrounding blanks are trimmed before comparing.
    for (const char* nom : {"dupont", "DUPONT", " Dupont ", "HÉLÈNE", "hélène"}) {
        SCOPED_TRACE(nom);
        ajoutRefuse(QString::fromUtf8(nom));
        EXPECT_TRUE(script_.messages[0].texte.contains(QStringLiteral("est déjà celui d'un médecin inscrit")))
            << script_.messages[0].texte.toStdString();
        EXPECT_EQ(fichier("Medecin.ini"), QStringLiteral("Dupont\r\nHélène\r\n"));
        EXPECT_EQ(f_->base()->passages()->size(), passages);
        EXPECT_EQ(lignes(controle<ListeChoix>("LstMed")).size(), 2);
    }
    // Another name that only looks alike is a doctor of its own.
    script_.oublier();
    // Without accents the name differs from Hélène, so it is accepted as a third doctor.
    script_.saisiesAFaire = {QStringLiteral("Helene")};
    controle<QToolButton>("menu_0")->click();
    EXPECT_EQ(lignes(controle<ListeChoix>("LstMed")).size(), 3);
}

TEST_F(Medecins, PremierMedecinSansLaboratoireNiFichier)
{
    // No doctors, no laboratories and no Medecin.ini: the first add creates the file and writes no
    // allowance rows.
    installer();
    ASSERT_TRUE(demarrer());
    script_.oublier();
    script_.saisiesAFaire = {QStringLiteral("Hélène Œuvray")};
    controle<QToolButton>("menu_0")->click();
    EXPECT_EQ(lignes(controle<ListeChoix>("LstMed")), QStringList{"  HÉLÈNE ŒUVRAY"});
    // Read raw so the exact bytes are checked rather than decoded text: the name keeps its typed
    // case and ends with CRLF.
    QFile brut(chemin("Medecin.ini"));
    ASSERT_TRUE(brut.open(QIODevice::ReadOnly));
    EXPECT_EQ(brut.readAll(), QByteArray("H\xe9l\xe8ne \x8cuvray\r\n"));
    EXPECT_TRUE(f_->base()->passages()->empty());
}

TEST_F(Medecins, EchecDEcritureDuFichierSignaleEtRienNEstAjoute)
{
    installer();
    avecLabos({"ALPHA"});
    // A folder in place of the file: nothing can be written there.
    QDir(dossier_->path()).mkdir("Medecin.ini");
    ASSERT_TRUE(demarrer());
    ajoutRefuse(QStringLiteral("Martin"));
    // The write failed, so the list stays empty even though the store has a laboratory.
    EXPECT_EQ(controle<ListeChoix>("LstMed")->count(), 0);
    // Nothing half-done: no allowance rows of a doctor who is not listed.
    EXPECT_TRUE(f_->base()->passages()->empty());
}

TEST_F(Medecins, EchecDuStoreNInscritPasLeMedecin)
{
    installer({"Dupont"});
    avecLabos({"ALPHA"});
    {
        auto s = base(kBase);
        // DUPONT already has a row before the trigger below blocks every later insert.
        s->ajouterPassages({{"ALPHA", "DUPONT"}});
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(chemin(kBase).toUtf8().constData(), &db), SQLITE_OK);
    // Every insert into Passage is now aborted, so the allowance rows for MARTIN and ALPHA cannot
    // be stored and the add must leave the file and the list unchanged.
    ASSERT_EQ(sqlite3_exec(db, "CREATE TRIGGER refus BEFORE INSERT ON Passage BEGIN SELECT RAISE(ABORT, 'refus'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    ASSERT_TRUE(demarrer());
    ajoutRefuse(QStringLiteral("Martin"));
    EXPECT_EQ(fichier("Medecin.ini"), QStringLiteral("Dupont\r\n"));
    EXPECT_EQ(lignes(controle<ListeChoix>("LstMed")), QStringList{"  DUPONT"});
}

TEST_F(Medecins, NomTropLongPourSesFichiersRefuse)
{
    installer({"Dupont"});
    ASSERT_TRUE(demarrer());
    // 240 letters is too long for the files named after the doctor, so the add is refused.
    ajoutRefuse(QString(240, QLatin1Char('A')));
    EXPECT_EQ(fichier("Medecin.ini"), QStringLiteral("Dupont\r\n"));
    EXPECT_EQ(controle<ListeChoix>("LstMed")->count(), 1);
}

TEST_F(Medecins, LigneAvecDesBlancsSupprimee)
{
    // Medecin.ini edited by hand: blanks around the names.
    installer({"Dupont  ", " Martin"});
    ASSERT_TRUE(demarrer());
    // The Oui answers the removal question.
    script_.reponses = {Reponse::Oui};
    // The line "Dupont  " still matches DUPONT once trimmed. Its removal leaves the other line
    // verbatim, leading blank included.
    doubleCliquer(controle<ListeChoix>("LstMed"), "  DUPONT");
    EXPECT_EQ(lignes(controle<ListeChoix>("LstMed")), QStringList{"  MARTIN"});
    EXPECT_EQ(fichier("Medecin.ini"), QStringLiteral(" Martin\r\n"));
}

TEST_F(Medecins, SuppressionAvecSesVisitesEtPassagesMaisPasSesProduits)
{
    // Dupont and DUPONT are two lines for one doctor, so two list rows read "  DUPONT".
    installer({"Dupont", "Martin", "DUPONT"});
    avecLabos({"ALPHA"});
    {
        auto s = base(kBase);
        s->ajouterPassages({{"ALPHA", "DUPONT"}, {"ALPHA", "MARTIN"}});
        s->ajouterVisite({0, "DUPONT", "ALPHA", "05", "03", "2014", ""});
        s->ajouterVisite({0, "MARTIN", "ALPHA", "05", "03", "2014", ""});
        // A product presented to DUPONT. The removal below keeps it, while his visits and
        // allowance rows go.
        s->ajouterProduit({0, "DUPONT", "ALPHA", "X", QDate(2014, 3, 5), "P\n"});
    }
    ASSERT_TRUE(demarrer());
    EXPECT_EQ(lignes(controle<ListeChoix>("LstMed")), (QStringList{"  DUPONT", "  DUPONT", "  MARTIN"}));

    // Answering Non to the question, whose default button is Non, keeps all three rows.
    script_.reponses = {Reponse::Non};
    doubleCliquer(controle<ListeChoix>("LstMed"), "  MARTIN");
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Supprimer de la liste MARTIN ?"));
    EXPECT_EQ(script_.dernier().defaut, Reponse::Non);
    EXPECT_EQ(script_.dernier().icone, Icone::Question);
    EXPECT_EQ(controle<ListeChoix>("LstMed")->count(), 3);

    script_.reponses = {Reponse::Oui};
    controle<ListeChoix>("LstMed")->setCurrentRow(0);
    // Row 0 is targeted directly because two rows have the same text. Removing it drops both
    // DUPONT lines from the file and the list.
    emit controle<ListeChoix>("LstMed")->itemDoubleClicked(controle<ListeChoix>("LstMed")->item(0));
    EXPECT_EQ(lignes(controle<ListeChoix>("LstMed")), QStringList{"  MARTIN"});
    EXPECT_FALSE(f_->medecinChoisi());
    EXPECT_EQ(fichier("Medecin.ini"), QStringLiteral("Martin\r\n"));
    // The scratch file used to rewrite Medecin.ini is gone once the removal succeeds.
    EXPECT_FALSE(QFile::exists(chemin("TmpLabo.ini")));
    // Only MARTIN's visit remains of the two.
    EXPECT_EQ(*f_->base()->compter("Visite"), 1);
    ASSERT_EQ(f_->base()->passages()->size(), 1u);
    EXPECT_EQ((*f_->base()->passages())[0].medecin, QStringLiteral("MARTIN"));
    EXPECT_EQ(*f_->base()->compter("Produit"), 1);
    // The removed doctor was the one chosen, so no doctor is chosen and no month is shown.
    EXPECT_EQ(controle<QLabel>("LblMed")->text(), QStringLiteral("Sélectionnez un médecin"));
    EXPECT_TRUE(controle<QLabel>("LblMedRV")->isHidden());
    EXPECT_FALSE(moisAffiche());

    // The menu item itself only tells the user to double-click a doctor.
    controle<QAction>("mnuSupMed")->trigger();
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Faites un double click sur le médecin à supprimer."));
}

// Medecin.ini cannot be written again (a folder where its scratch file goes): the doctor
// is not half removed, his visits gone while he stays listed. Nothing is removed.
TEST_F(Medecins, SuppressionQuiNePeutReecrireLeFichierNeSupprimeRien)
{
    installer({"Dupont", "Martin"});
    avecLabos({"ALPHA"});
    {
        auto s = base(kBase);
        s->ajouterPassages({{"ALPHA", "DUPONT"}});
        s->ajouterVisite({0, "DUPONT", "ALPHA", "05", "03", "2014", ""});
    }
    // A folder named like the scratch file stops Medecin.ini from being rewritten.
    QDir(dossier_->path()).mkdir("TmpLabo.ini");
    ASSERT_TRUE(demarrer());
    script_.reponses = {Reponse::Oui};
    doubleCliquer(controle<ListeChoix>("LstMed"), "  DUPONT");
    // The failure message names the file and says nothing was removed. The file, the list, the
    // visits and the allowance rows all stay as they were.
    EXPECT_EQ(script_.dernier().icone, Icone::Critique);
    EXPECT_TRUE(script_.dernier().texte.startsWith(QStringLiteral("Medecin.ini n'a pas pu être réécrit :")))
        << script_.dernier().texte.toStdString();
    EXPECT_TRUE(script_.dernier().texte.endsWith(QStringLiteral("\n\nLe médecin n'a pas été supprimé.")));
    EXPECT_EQ(fichier("Medecin.ini"), QStringLiteral("Dupont\r\nMartin\r\n"));
    EXPECT_EQ(lignes(controle<ListeChoix>("LstMed")), (QStringList{"  DUPONT", "  MARTIN"}));
    EXPECT_EQ(*f_->base()->compter("Visite"), 1);
    EXPECT_EQ(f_->base()->passages()->size(), 1u);
}

TEST_F(Medecins, MedecinDeLancementChoisiPuisRetrouveAuRedemarrage)
{
    installer({"Alain", "Claude"});
    ASSERT_TRUE(demarrer());
    // The first Oui accepts the explanation box, and the second confirms the doctor to select at
    // launch.
    script_.reponses = {Reponse::Oui, Reponse::Oui};
    controle<QAction>("mnuSelMed")->trigger();
    ASSERT_EQ(script_.messages.size(), 2u);
    EXPECT_EQ(script_.messages[0].icone, Icone::Information);
    EXPECT_EQ(script_.messages[0].boutons, Boutons::OuiNon);
    EXPECT_EQ(script_.messages[0].texte, QStringLiteral("Si vous répondez NON :\n\no Aucun médecin ne sera sélectionné.\n"
                                                        "o Un médecin préalablement sélectionné sera désélectionné."));
    EXPECT_EQ(script_.messages[1].texte, QStringLiteral("Clickez, dans la liste des médecins, sur celui à sélectionner "
                                                        "au lancement du programme ."));
    choisirMedecin("CLAUDE");
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Sélectionner CLAUDE au lancement de Calvora ?"));
    // CLAUDE is row 1 of ALAIN and CLAUDE, so the first field of Vs.ini becomes 1.
    EXPECT_EQ(fichier("Vs.ini"), QStringLiteral("1,0,0,0\r\n"));
    // The next click asks nothing.
    const auto avant = script_.messages.size();
    // Once the launch doctor is set, choosing a doctor is only a choice and asks nothing.
    choisirMedecin("ALAIN");
    EXPECT_EQ(script_.messages.size(), avant);

    // Adding B before C: the position now names B.
    script_.saisiesAFaire = {QStringLiteral("Bernard")};
    controle<QToolButton>("menu_0")->click();
    arreter();
    ASSERT_TRUE(demarrer());
    EXPECT_EQ(f_->medecinSelectionne(), QStringLiteral("BERNARD"));
}

TEST_F(Medecins, MedecinDeLancementSurLaLigneDejaChoisie)
{
    // The first field 0 selects ALAIN, row 0, as soon as the window starts.
    installer({"Alain"}, QStringLiteral("0,0,0,0"));
    ASSERT_TRUE(demarrer());
    ASSERT_TRUE(f_->medecinChoisi());
    script_.reponses = {Reponse::Oui, Reponse::Non};
    controle<QAction>("mnuSelMed")->trigger();
    // A click on the line already selected is still a choice.
    const QRect r = controle<ListeChoix>("LstMed")->visualItemRect(controle<ListeChoix>("LstMed")->item(0));
    // A real mouse click on the row already selected, which changes no selection, must still lead
    // to the question.
    QTest::mouseClick(controle<ListeChoix>("LstMed")->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Sélectionner ALAIN au lancement de Calvora ?"));
    // The question was answered Non, so Vs.ini keeps its figures.
    EXPECT_EQ(fichier("Vs.ini"), QStringLiteral("0,0,0,0\r\n"));
}

TEST_F(Medecins, AucunMedecinDeLancement)
{
    installer({"Alain"}, QStringLiteral("0,1,0,0"));
    ASSERT_TRUE(demarrer());
    // Answering NON to the explanation box writes 100 in the first field and keeps the other three
    // fields.
    script_.reponses = {Reponse::Non};
    controle<QAction>("mnuSelMed")->trigger();
    EXPECT_EQ(fichier("Vs.ini"), QStringLiteral("100,1,0,0\r\n"));
    // A choice of the doctor afterwards asks nothing.
    const auto avant = script_.messages.size();
    const QRect r = controle<ListeChoix>("LstMed")->visualItemRect(controle<ListeChoix>("LstMed")->item(0));
    QTest::mouseClick(controle<ListeChoix>("LstMed")->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(script_.messages.size(), avant);
}

} // namespace calvora::test

namespace calvora::test {

TEST_F(Medecins, NombreMaximumDeVisiteursParJour)
{
    installer({"Dupont", "Martin"});
    ASSERT_TRUE(demarrer());
    // With no doctor chosen, the menu only asks for one.
    controle<QAction>("mnuMax")->trigger();
    EXPECT_EQ(script_.textes(), QStringList{"Sélectionnez un médecin."});
    choisirMedecin("DUPONT");
    ASSERT_EQ(controle<QTableWidget>("FG")->item(0, 1)->background().color(), kOr); // no file: every day full
    script_.oublier();
    script_.reponses = {Reponse::Oui};
    // Eight inputs for seven days. 40000 is out of range and brings the range message, so Mercredi
    // is asked again and gets 4. "4 VM" gives 4, "2.5" gives 2, "0" gives 0, and "x" on Dimanche
    // gives 0 without a message.
    script_.saisiesAFaire = {QStringLiteral("4"), QStringLiteral("4"), QStringLiteral("40000"), QStringLiteral("4"),
                             QStringLiteral("4 VM"), QStringLiteral("2.5"), QStringLiteral("0"), QStringLiteral("x")};
    controle<QAction>("mnuMax")->trigger();
    EXPECT_EQ(script_.textes(),
              (QStringList{"Ce menu vous permet de fixer le nombre maximum de VM reçus, pour chaque jour de la semaine,\n"
                           "afin de faciliter la prise des rendez-vous.",
                           "Continuez ?", "Choix pour   DUPONT",
                           "Le nombre doit être compris entre -32768 et 32767."}));
    ASSERT_EQ(script_.saisies.size(), 8u);
    // Defaults are 0 when no Passages file exists yet.
    EXPECT_EQ(script_.saisies[0].invite, QStringLiteral("Lundi"));
    EXPECT_EQ(script_.saisies[0].titre, QStringLiteral("Nombre de VM reçus ce jour"));
    EXPECT_EQ(script_.saisies[0].defaut, QStringLiteral("0"));
    EXPECT_EQ(script_.saisies[3].invite, QStringLiteral("Mercredi"));
    EXPECT_EQ(script_.saisies[7].invite, QStringLiteral("Dimanche"));
    // Each day is written as a blank, the figure and a blank, on one CRLF-ended line.
    EXPECT_EQ(fichier("Passages  DUPONT.txt"), QStringLiteral(" 4  4  4  4  2  0  0 \r\n"));
    // The grid follows at once: March 2014 has no visit, so weekdays are no longer full.
    EXPECT_FALSE((controle<QTableWidget>("FG")->item(2, 1)->background().style() != Qt::NoBrush)); // Monday 3 March
    EXPECT_EQ(controle<QTableWidget>("FG")->item(1, 1)->background().color(), kOr);         // Sunday 2 March, cap 0

    // Cancelled at Thursday: the file keeps its figures, proposed as defaults.
    script_.oublier();
    script_.reponses = {Reponse::Oui};
    // Mon to Wed are typed, then Thursday's input is cancelled. The figures are saved only after
    // all seven days, so the file is unchanged.
    script_.saisiesAFaire = {QStringLiteral("5"), QStringLiteral("5"), QStringLiteral("5"), std::nullopt};
    controle<QAction>("mnuMax")->trigger();
    // The next run offers the stored figures as defaults.
    EXPECT_EQ(script_.saisies[0].defaut, QStringLiteral("4"));
    EXPECT_EQ(fichier("Passages  DUPONT.txt"), QStringLiteral(" 4  4  4  4  2  0  0 \r\n"));
    // Only the chosen doctor's file is ever written; MARTIN has none.
    EXPECT_EQ(fichier("Passages  MARTIN.txt"), QStringLiteral("<absent>"));

    // Answering Non to "Continuez ?" asks no day, so the recorded inputs stay at the previous
    // run's four, script_ not having been cleared.
    script_.reponses = {Reponse::Non};
    controle<QAction>("mnuMax")->trigger();
    EXPECT_EQ(script_.saisies.size(), 4u);
}

} // namespace calvora::test

namespace calvora::test {

// Doctors another workstation adds to or removes from Medecin.ini show in the list at
// the window's next look, the doctor chosen here kept; when he is the one removed, the
// window has no doctor chosen, as after a removal here. A doctor added here after
// another workstation's shows with it.
TEST_F(Medecins, LaListeSuitLesAutresPostes)
{
    installer({"Dupont", "Martin"});
    avecLabos({"ALPHA"});
    {
        auto s = base(kBase);
        // A visit dated today, so the day's appointment list shows one line for MARTIN.
        s->ajouterVisite({0, "MARTIN", "ALPHA", aujourdhui().toString("dd"), aujourdhui().toString("MM"),
                          aujourdhui().toString("yyyy"), ""});
    }
    ASSERT_TRUE(demarrer());
    f_->show();
    choisirMedecin("MARTIN");
    auto* liste = controle<ListeChoix>("LstMed");
    // Text of the selected row, or an empty string when no row is selected.
    const auto choisi = [&] { return liste->selectedItems().isEmpty() ? QString() : liste->selectedItems().first()->text(); };
    ASSERT_EQ(lignes(controle<ListeChoix>("LstRVJour")).size(), 1);

    // Medecin.ini is changed behind the window's back. laisserVeiller then gives the window the
    // chance to notice it.
    ASSERT_TRUE(ajouterMedecinFichier(dossier_->path(), "Bernard"));
    laisserVeiller();
    EXPECT_EQ(lignes(liste), (QStringList{"  BERNARD", "  DUPONT", "  MARTIN"}));
    EXPECT_EQ(choisi(), QStringLiteral("  MARTIN"));
    EXPECT_EQ(lignes(controle<ListeChoix>("LstRVJour")).size(), 1);

    // Removing the chosen doctor from the file clears both the choice and the day's appointments
    // without showing any message.
    ASSERT_TRUE(retirerMedecinFichier(dossier_->path(), "Martin"));
    laisserVeiller();
    EXPECT_EQ(lignes(liste), (QStringList{"  BERNARD", "  DUPONT"}));
    EXPECT_EQ(choisi(), QString());
    EXPECT_TRUE(lignes(controle<ListeChoix>("LstRVJour")).isEmpty());
    EXPECT_TRUE(script_.messages.empty()) << script_.textes().join(" | ").toStdString();

    // Another workstation adds a doctor; this one adds its own before its next look:
    // both show, its own chosen.
    ASSERT_TRUE(ajouterMedecinFichier(dossier_->path(), "Claude"));
    script_.saisiesAFaire = {QStringLiteral("Albert")};
    controle<QToolButton>("menu_0")->click();
    EXPECT_EQ(lignes(liste), (QStringList{"  ALBERT", "  BERNARD", "  CLAUDE", "  DUPONT"}));
    EXPECT_EQ(choisi(), QStringLiteral("  ALBERT"));
    EXPECT_EQ(f_->medecinSelectionne(), QStringLiteral("ALBERT"));
}

} // namespace calvora::test
