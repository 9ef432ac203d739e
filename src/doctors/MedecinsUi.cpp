#include "doctors/MedecinsUi.h"

#include "agenda/AgendaUi.h"
#include "agenda/Calendrier.h"
#include "common/Dialogues.h"
#include "common/FichierTexte.h"
#include "common/ListesUi.h"
#include "doctors/FrmDate.h"
#include "doctors/Medecins.h"
#include "doctors/Plafonds.h"
#include "labs/LaboratoiresUi.h"
#include "mainwindow/FrmLabo.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

namespace calvora {

MedecinsUi::MedecinsUi(FrmLabo& f) : f_(f)
{
    connect(f.LstMed, &ListeChoix::choisie, this, [this] { Choisir_Medecin(); });
    connect(f.LstMed, &QListWidget::itemDoubleClicked, this, [this] { Supprimer_Medecin(); });
    connect(f.mnuSupMed, &QAction::triggered, this,
            [] { information(QStringLiteral("Faites un double click sur le médecin à supprimer.")); });
    connect(f.mnuSelMed, &QAction::triggered, this, [this] { choisirMedecinDemarrage(); });
    connect(f.mnuMax, &QAction::triggered, this, [this] { Fixer_Maximum_Jours(); });
    connect(f.mnuSansRV, &QAction::triggered, this, [this] { ouvrirAbsences(); });
}

bool MedecinsUi::remplirListe()
{
    f_.LstMed->clear();
    const auto lignes = lireMedecins(f_.CheminBase);
    if (!lignes)
        return false;
    for (const QString& l : *lignes)
        insererTrie(f_.LstMed, ligneMedecin(l));
    return true;
}

void MedecinsUi::Charger_Medecins()
{
    if (!remplirListe())
        information(QStringLiteral("Commencez par inscrire le nom des médecins concernés par ce programme.\n"
                                   "Vous inscrirez ensuite les laboratoires au fur et à mesure."));
}

void MedecinsUi::Ajouter_Medecin()
{
    const auto reponse = dialogues().saisir(
        {QStringLiteral("Inscrire le nom du médecin ."), QStringLiteral("Ajouter un médecin"), QString()});
    const QString nom = reponse.value_or(QString()).trimmed();
    if (nom.isEmpty())
        return;
    // The name becomes part of the doctor's file names.
    if (nom.contains(QLatin1Char('/')) || nom.contains(QLatin1Char('\\'))) {
        critique(QStringLiteral("Le nom d'un médecin ne peut contenir ni « / » ni « \\ »."));
        return;
    }
    // The name becomes part of file names, whose length the file system limits: the
    // caps file's name is the longest, and its rewrite makes a scratch file with a
    // longer name beside it, hence the margin.
    const QString plusLong = nomFichierPlafonds(ligneMedecin(nom)) + QStringLiteral(".copie.tmp");
    if (QFile::encodeName(plusLong).size() > 255) {
        critique(QStringLiteral("Ce nom de médecin est trop long pour nommer ses fichiers d'absences et de "
                                "maximum de visiteurs : raccourcissez-le."));
        return;
    }
    // The store first, then the file: a failure leaves neither a doctor listed without
    // allowances nor allowances of a doctor who is not listed.
    const QString majuscules = nom.toUpper();
    std::vector<std::pair<QString, QString>> paires;
    for (int i = 0; i < f_.LstLabo->count(); ++i)
        paires.emplace_back(f_.LstLabo->item(i)->text().trimmed(), majuscules);
    if (!f_.store->ajouterPassages(paires)) {
        f_.signalerErreurBase();
        return;
    }
    QString erreur;
    if (!ajouterMedecinFichier(f_.CheminBase, nom, &erreur)) {
        if (f_.LstMed->findItems(ligneMedecin(nom), Qt::MatchExactly).isEmpty())
            f_.store->supprimerMedecin(majuscules);
        critique(QStringLiteral("Le médecin n'a pas pu être inscrit dans Medecin.ini :\n") + erreur);
        return;
    }
    const int pos = insererTrie(f_.LstMed, ligneMedecin(nom));
    f_.LstMed->setCurrentRow(pos);
    information(QStringLiteral("Pensez à remplir les paramètres de l'agenda pour ce nouveau médecin\n"
                               "(3ème icône de la barre de menu)"));
}

void MedecinsUi::Choisir_Medecin()
{
    if (!f_.medecinChoisi()) {
        ChoixMedecinDemarrage = false;
        return;
    }
    const QString ligne = texteSelectionne(f_.LstMed);
    const QString d = ligne.trimmed();
    FrmLabo::Lectures lectures(f_);
    // The products page follows the doctor: its captions and this doctor's history.
    f_.LblH->setText(QStringLiteral("  HISTORIQUE des produits présentés   ___     ") + d);
    f_.LblS->setText(QStringLiteral("   Saisie des produits présentés   ___   ") + d);
    f_.Historique_Medecin();
    f_.CmdTH->setText(QStringLiteral("Supprimer tout l'historique"));
    f_.LstPr->clear();
    f_.CboPrPr->setCurrentIndex(-1);
    f_.CboLh->setCurrentIndex(-1);
    f_.CboDh->setCurrentIndex(-1);
    // Offered once after the launch-doctor menu was chosen.
    if (ChoixMedecinDemarrage) {
        if (question(QStringLiteral("Sélectionner ") + d + QStringLiteral(" au lancement de Calvora ?"))) {
            f_.prefs.optionMedecin = static_cast<std::uint8_t>(std::min(f_.LstMed->currentRow(), 255));
            f_.enregistrerPreferences();
        }
        ChoixMedecinDemarrage = false;
    }
    // The day chosen for booking was for the previous doctor.
    f_.LblDateRV->clear();
    if (f_.laboChoisi())
        f_.LblPass->show();
    f_.LblMed->setText(d);
    f_.LblMedListe->setText(d);
    f_.LblMedRV->show();
    f_.LblMedRV->setText(ligne + QStringLiteral("  "));
    f_.mnuparaAG->setTitle(QStringLiteral("Paramètres agenda pour ") + d);
    // The allowance is per laboratory and doctor: read again for this doctor.
    if (f_.laboChoisi())
        f_.laboratoires->lirePassage();
    if (f_.LblPass->text().isEmpty())
        f_.LblPass->setText(QStringLiteral("0"));
    // The month (or the overview) for this doctor: medecinChange draws the grid once;
    // behind an overview the grid is drawn here.
    f_.agenda->medecinChange();
    f_.Charger_Produits_Visite(f_.laboSelectionne());
    if (f_.agenda->mode() == AgendaUi::Mode::Apercu)
        f_.Charger_Calendrier();
    f_.Charger_RV_Medecin();
    f_.Charger_RV_Labo();
}

void MedecinsUi::Supprimer_Medecin()
{
    if (f_.LstMed->count() == 0 || !f_.medecinChoisi())
        return;
    const QString d = f_.medecinSelectionne();
    if (!question(QStringLiteral("Supprimer de la liste ") + d + QStringLiteral(" ?"), Reponse::Non))
        return;
    if (!f_.sauvegarderAvant())
        return;
    if (!f_.store->supprimerMedecin(d)) {
        f_.signalerErreurBase();
        return;
    }
    QString erreur;
    if (!retirerMedecinFichier(f_.CheminBase, d, &erreur))
        critique(QStringLiteral("Medecin.ini n'a pas pu être réécrit :\n") + erreur);
    f_.LstMed->blockSignals(true);
    remplirListe();
    f_.LstMed->clearSelection();
    f_.LstMed->blockSignals(false);
    f_.LblMed->setText(QStringLiteral("Sélectionnez un médecin"));
    f_.agenda->changerAnnee();
    f_.LblMedRV->hide();
    // No doctor is chosen now: the day list would otherwise keep the deleted doctor's
    // visits, which are gone from the store.
    f_.LstRVJour->clear();
    f_.LstHist->clear();
    f_.rafraichirVisites();
}

void MedecinsUi::choisirMedecinDemarrage()
{
    ChoixMedecinDemarrage = true;
    const bool oui = question(QStringLiteral("Si vous répondez NON :\n\no Aucun médecin ne sera sélectionné.\n"
                                             "o Un médecin préalablement sélectionné sera désélectionné."),
                              Reponse::Oui, Icone::Information);
    if (!oui) {
        f_.prefs.optionMedecin = 100;
        ChoixMedecinDemarrage = false;
        f_.enregistrerPreferences();
        return;
    }
    information(QStringLiteral("Clickez, dans la liste des médecins, sur celui à sélectionner au lancement du programme ."));
}

void MedecinsUi::ouvrirAbsences()
{
    if (!f_.medecinChoisi()) {
        information(QStringLiteral("Sélectionnez un médecin."));
        return;
    }
    FrmDate fenetre(f_.CheminBase, texteSelectionne(f_.LstMed), [this] { f_.Charger_Calendrier(); }, &f_);
    fenetre.exec();
}

void MedecinsUi::Fixer_Maximum_Jours()
{
    if (!f_.medecinChoisi()) {
        information(QStringLiteral("Sélectionnez un médecin."));
        return;
    }
    information(QStringLiteral("Ce menu vous permet de fixer le nombre maximum de VM reçus, pour chaque jour de la "
                               "semaine,\nafin de faciliter la prise des rendez-vous."));
    if (!question(QStringLiteral("Continuez ?")))
        return;
    const QString ligne = texteSelectionne(f_.LstMed);
    information(QStringLiteral("Choix pour ") + ligne);
    // The figures proposed are this doctor's, read from his file (0 without one).
    const QString fichier = f_.fichierDonnees(nomFichierPlafonds(ligne));
    PlafondsJour plafonds{};
    if (const auto l = lireLignes(fichier); l && !l->isEmpty())
        plafonds = lirePlafonds(l->first());
    static const char* jours[7] = {"Lundi", "Mardi", "Mercredi", "Jeudi", "Vendredi", "Samedi", "Dimanche"};
    for (int i = 0; i < 7; ++i) {
        for (;;) {
            const auto reponse = dialogues().saisir({QString::fromLatin1(jours[i]),
                                                     QStringLiteral("Nombre de VM reçus ce jour"),
                                                     QString::number(plafonds[i])});
            // An empty or cancelled box ends the dialogue; nothing is written.
            if (!reponse || reponse->isEmpty())
                return;
            if (const auto figure = figureSaisie(*reponse)) {
                plafonds[i] = *figure;
                break;
            }
            exclamation(QStringLiteral("Le nombre doit être compris entre -32768 et 32767."));
        }
    }
    QString erreur;
    if (!ecrireLignes(fichier, {lignePlafonds(plafonds)}, &erreur))
        critique(QStringLiteral("Le nombre maximum de VM n'a pas pu être enregistré :\n") + erreur);
    f_.Charger_Calendrier();
}

} // namespace calvora
