#include "doctors/AdministrationMedecins.h"

#include "agenda/Calendrier.h"
#include "pages/Contexte.h"
#include "common/Dialogues.h"
#include "store/Preferences.h"
#include "store/Store.h"
#include "common/FichierTexte.h"
#include "doctors/FrmDate.h"
#include "doctors/Medecins.h"
#include "doctors/Plafonds.h"

#include <QFile>
#include <algorithm>

namespace calvora {

AdministrationMedecins::AdministrationMedecins(Contexte& c) : c_(c) {}

void AdministrationMedecins::Ajouter_Medecin()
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
    // One doctor, one name, as the store compares names (letter case folded, accents
    // kept): a second line for the same doctor would double his allowance rows.
    const QStringList inscrits = c_.medecinsInscrits();
    if (std::any_of(inscrits.cbegin(), inscrits.cend(), [&](const QString& m) { return plier(m) == plier(nom); })) {
        critique(QStringLiteral("Le nom %1 est déjà celui d'un médecin inscrit.\n\nDeux médecins ne peuvent pas porter "
                                "le même nom : choisissez-en un autre.")
                     .arg(nom));
        return;
    }
    // The store first, then the file: a failure leaves neither a doctor listed without
    // allowances nor allowances of a doctor who is not listed.
    const QString majuscules = nom.toUpper();
    std::vector<std::pair<QString, QString>> paires;
    for (const QString& l : c_.labosInscrits())
        paires.emplace_back(l, majuscules);
    if (!c_.base()->ajouterPassages(paires)) {
        c_.signalerErreurBase();
        return;
    }
    QString erreur;
    if (!modifierEnCommun(
            c_.base(), [&] { return ajouterMedecinFichier(c_.repertoireDonnees(), nom, &erreur); }, &erreur)) {
        if (!c_.medecinsInscrits().contains(ligneMedecin(nom).trimmed()))
            c_.base()->supprimerMedecin(majuscules);
        critique(QStringLiteral("Le médecin n'a pas pu être inscrit dans Medecin.ini :\n") + erreur);
        return;
    }
    emit medecinAjoute(nom);
    information(QStringLiteral("Pensez à remplir les paramètres de l'agenda pour ce nouveau médecin\n"
                               "(3ème icône de la barre de menu)"));
}

void AdministrationMedecins::proposerMedecinDemarrage(const QString& d, int ligne)
{
    if (!choixMedecinDemarrage_)
        return;
    if (question(QStringLiteral("Sélectionner ") + d + QStringLiteral(" au lancement de Calvora ?"))) {
        c_.preferences().optionMedecin = static_cast<std::uint8_t>(std::min(ligne, 255));
        c_.enregistrerPreferences();
    }
    choixMedecinDemarrage_ = false;
}

void AdministrationMedecins::Supprimer_Medecin()
{
    if (!c_.medecinChoisi())
        return;
    const QString d = c_.medecinSelectionne();
    if (!question(QStringLiteral("Supprimer de la liste ") + d + QStringLiteral(" ?"), Reponse::Non))
        return;
    if (!c_.sauvegarderAvant())
        return;
    // His rows and his line of Medecin.ini go under one lock: a booking made meanwhile on
    // another workstation sees him either still there, or gone from both. A file that
    // cannot be written leaves his rows too.
    QString erreur;
    bool lignes = false;
    if (!modifierEnCommun(
            c_.base(),
            [&] {
                lignes = c_.base()->supprimerMedecin(d);
                return lignes && retirerMedecinFichier(c_.repertoireDonnees(), d, &erreur);
            },
            &erreur)) {
        // No lock, or the rows could not be deleted: the store's own message.
        if (!lignes)
            c_.signalerErreurBase();
        else
            critique(QStringLiteral("Medecin.ini n'a pas pu être réécrit :\n") + erreur +
                     QStringLiteral("\n\nLe médecin n'a pas été supprimé."));
        return;
    }
    emit medecinSupprime(d);
}

void AdministrationMedecins::choisirMedecinDemarrage()
{
    choixMedecinDemarrage_ = true;
    const bool oui = question(QStringLiteral("Si vous répondez NON :\n\no Aucun médecin ne sera sélectionné.\n"
                                             "o Un médecin préalablement sélectionné sera désélectionné."),
                              Reponse::Oui, Icone::Information);
    if (!oui) {
        c_.preferences().optionMedecin = 100;
        choixMedecinDemarrage_ = false;
        c_.enregistrerPreferences();
        return;
    }
    information(
        QStringLiteral("Clickez, dans la liste des médecins, sur celui à sélectionner au lancement du programme ."));
}

void AdministrationMedecins::ouvrirAbsences()
{
    if (!c_.medecinChoisi()) {
        information(QStringLiteral("Sélectionnez un médecin."));
        return;
    }
    FrmDate fenetre(
        c_.repertoireDonnees(), c_.ligneMedecin(), [this] { emit calendrierAChanger(); }, c_.fenetre(), c_.base());
    fenetre.exec();
}

void AdministrationMedecins::Fixer_Maximum_Jours()
{
    if (!c_.medecinChoisi()) {
        information(QStringLiteral("Sélectionnez un médecin."));
        return;
    }
    // The figures proposed are this doctor's, read from his file (0 without one). A file
    // that cannot be read stops here, before anything is asked: proposing zeros would
    // write them over it.
    const QString ligne = c_.ligneMedecin();
    const QString fichier = c_.fichierDonnees(nomFichierPlafonds(ligne));
    const auto l = lireLignesSiPresent(fichier);
    if (!l.ok()) {
        critique(l.erreur());
        return;
    }
    information(QStringLiteral("Ce menu vous permet de fixer le nombre maximum de VM reçus, pour chaque jour de la "
                               "semaine,\nafin de faciliter la prise des rendez-vous."));
    if (!question(QStringLiteral("Continuez ?")))
        return;
    information(QStringLiteral("Choix pour ") + ligne);
    PlafondsJour plafonds{};
    if (!l->isEmpty())
        plafonds = lirePlafonds(l->first());
    static const char* jours[7] = {"Lundi", "Mardi", "Mercredi", "Jeudi", "Vendredi", "Samedi", "Dimanche"};
    for (int i = 0; i < 7; ++i) {
        for (;;) {
            const auto reponse =
                dialogues().saisir({QString::fromLatin1(jours[i]), QStringLiteral("Nombre de VM reçus ce jour"),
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
    emit calendrierAChanger();
}

} // namespace calvora
