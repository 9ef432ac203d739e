#include "maintenance/MaintenanceUi.h"

#include "agenda/Calendrier.h"
#include "agenda/Dates.h"
#include "agenda/ExportCalendrier.h"
#include "agenda/Impressions.h"
#include "common/Application.h"
#include "common/Dialogues.h"
#include "common/Erreurs.h"
#include "common/FichierTexte.h"
#include "common/MasqueDeLUtilisateur.h"
#include "common/Horloge.h"
#include "pages/ListesUi.h"
#include "maintenance/CopieDonnees.h"
#include "pages/Contexte.h"
#include "doctors/Medecins.h"
#include "store/BaseEnService.h"
#include "store/LecteurJet.h"
#include "store/MiseAJour.h"
#include "store/Preferences.h"
#include "store/RepertoireDonnees.h"
#include "store/Sauvegardes.h"
#include "store/ServeurPg.h"
#include "store/Verrou.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QScopeGuard>
#include <functional>
#include <optional>

namespace calvora {

namespace {
const QString kOuverteAilleurs = QStringLiteral("La base de données est ouverte par Calvora (ou Mirade), sur ce poste "
                                                "ou sur un autre : fermez-le partout ailleurs, puis recommencez.");
} // namespace

namespace {

// What a store about to be replaced holds, so that the user knows what the answer
// decides: when it was last written, and how many visits it holds.
QString decrireBaseRemplacee(const QString& base)
{
    const QDateTime ecrite = QFileInfo(base).lastModified();
    QString erreur;
    const auto lignes = compterLignes(base, &erreur);
    qint64 visites = -1;
    if (lignes)
        for (const auto& [table, n] : *lignes)
            if (table == QLatin1String("Visite"))
                visites = n;
    const QString quand = QLocale(QLocale::French).toString(ecrite, QStringLiteral("dd/MM/yyyy à HH:mm"));
    if (visites < 0)
        return QStringLiteral("\n\nCe fichier, enregistré le %1, ne se lit pas comme une base de Calvora ; il sera "
                              "d'abord gardé parmi les copies de sécurité de ce dossier.")
            .arg(quand);
    return QStringLiteral("\n\nCette base a été enregistrée le %1 et contient %2 rendez-vous ; elle sera d'abord "
                          "gardée parmi les copies de sécurité de ce dossier.")
        .arg(quand)
        .arg(visites);
}

} // namespace

MaintenanceUi::MaintenanceUi(BaseEnService& base, Contexte& c, FenetreMaintenance& f, const QString& repProgramme)
    : base_(base), c_(c), f_(f), repProgramme_(repProgramme)
{
}

QString MaintenanceUi::Choisir_Repertoire(const QString& titre)
{
    return dialogues().choisirDossier(titre, QString());
}

void MaintenanceUi::copierDonnees()
{
    information(QStringLiteral(
        "Cette opération est à faire si vous décidez de changer le chemin des données, pour une installation réseau, "
        "par exemple, installation des données sur une clef, ou réintégration des données sur votre disque.\n\n"
        "Elle peut aussi être faite 'manuellemnent', par Copier/Coller.\n\n"
        "Les  utilisateurs devront ensuite changer le Chemin de la base de données (à partir du menu dédié), si vous "
        "avez choisi de travailler dans un nouveau réperoire (concerné par le déplacement des fichiers)."));
    if (!question(QStringLiteral("Continuer ?")))
        return;
    const QString s = QDir::cleanPath(Choisir_Repertoire(QStringLiteral("Sélectionner le répertoire SOURCE, et valider par OK")));
    if (s.isEmpty() || s == QLatin1String("."))
        return;
    QString d = QDir::cleanPath(
        Choisir_Repertoire(QStringLiteral("Sélectionner le répertoire de DESTINATION, et valider par OK")));
    if (d.isEmpty() || d == QLatin1String("."))
        return;
    if (question(QStringLiteral("Voulez-vous créer un sous-répertoire ?"), Reponse::Non)) {
        std::optional<QString> nom;
        for (;;) {
            nom = dialogues().saisir({QStringLiteral("Donnez un nom à ce sous répertoire"),
                                      QStringLiteral("Nom du sous-répertoire"), QStringLiteral("Calvora")});
            // Cancel or nothing keeps the folder chosen.
            if (!nom || nom->isEmpty())
                break;
            // Blanks alone are no name, and the name is one folder inside the destination,
            // never a way out of it: either is said and the name asked again, the two
            // folders chosen being kept.
            if (nom->trimmed().isEmpty())
                exclamation(QStringLiteral("Le nom du sous-répertoire ne peut pas être fait d'espaces seulement."));
            else if (!nomDeSousRepertoireValide(*nom))
                critique(QStringLiteral("« %1 » ne peut pas être le nom d'un sous-répertoire.").arg(*nom));
            else
                break;
        }
        if (nom && !nom->isEmpty()) {
            d = cheminDans(d, nom->trimmed());
            if (!QDir().mkpath(d)) {
                critique(QStringLiteral("Le répertoire %1 n'a pas pu être créé.").arg(QDir::toNativeSeparators(d)));
                return;
            }
        }
    }
    if (QFileInfo(s).canonicalFilePath() == QFileInfo(d).canonicalFilePath()) {
        critique(QStringLiteral("Les répertoires source et destination sont identiques."));
        return;
    }

    // The store file is copied closed. A store on a server stays where it is, in service:
    // the folder's files are copied, Serveur.cfg with them, so that the new folder names
    // the same server.
    f_.ecrireFicheLabo();
    const bool serveur = base_.surServeur();
    const QString baseEnService = base_.fichier(kBase);
    // Working on the destination's store already (an earlier copy): that store is the
    // one in use, and is not replaced.
    const bool surLaDestination =
        !serveur && QFileInfo(base_.dossier()).canonicalFilePath() == QFileInfo(d).canonicalFilePath();
    if (!serveur)
        base_.fermer();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The copies are made as every file of the destination is: for the practice's group
    // too when that folder is shared by its group, whatever this folder's rule.
    const MasqueDuDossier masque(d);
    const QString vsIni = QFileInfo(cheminDans(dossierDuPoste(repProgramme_), kFichierPreferences)).absoluteFilePath();
    QStringList copies;
    QStringList gardes;
    QStringList echecs;
    bool baseCopiee = false;
    // The store first: the doctors' list, the absences and the caps go with it, and
    // are not copied over the destination's when it could not be (in service there, a
    // full disk): that folder's store would no longer match its files.
    QStringList noms;
    for (const QString& motif : {QStringLiteral("*.mdb"), QStringLiteral("*.txt"), QStringLiteral("*.ini"), kFichierServeur})
        noms += fichiersDuMotif(s, motif);
    if (noms.removeAll(kBase) > 0)
        noms.prepend(kBase);
    // The destination's store is replaced only when no Calvora works on it: one that
    // did would go on writing into the replaced file, and all it wrote from then on
    // would be lost. It is held until every file is in place.
    std::unique_ptr<VerrouBase> seul;
    bool baseRefusee = false;
    QString remplacee;
    for (const QString& n : noms) {
        const QString source = cheminDans(s, n);
        const QString cible = cheminDans(d, n);
        if (baseRefusee) {
            if (QFileInfo::exists(cible) || QFileInfo(source).absoluteFilePath() != vsIni)
                echecs << n + QStringLiteral(" : il va avec la base de données, qui n'a pas été copiée");
            continue;
        }
        // The store this workstation works on (the destination of an earlier copy) holds
        // all that was written since that copy: the source's is older. It is never
        // replaced by a copy; the other files are copied as asked.
        if (n == kBase && surLaDestination && QFileInfo::exists(cible)) {
            echecs << n + QStringLiteral(" : c'est la base en service sur ce poste, plus récente que celle du dossier "
                                         "source ; elle n'a pas été remplacée");
            continue;
        }
        if (QFileInfo::exists(cible)) {
            QApplication::restoreOverrideCursor();
            const bool remplacer = question(QStringLiteral("le fichier ") + QDir::toNativeSeparators(cible) +
                                                QStringLiteral(" existe déjà.\nVoulez vous le remplacer ?") +
                                                (n == kBase ? decrireBaseRemplacee(cible) : QString()),
                                            Reponse::Non);
            QApplication::setOverrideCursor(Qt::WaitCursor);
            if (!remplacer) {
                gardes << n;
                continue;
            }
        } else if (QFileInfo(source).absoluteFilePath() == vsIni) {
            // This workstation's own preferences stay with it.
            continue;
        }
        if (n == kBase && VerrouBase::prendre(d, VerrouBase::Mode::Exclusif, &seul) == VerrouBase::Resultat::Occupe) {
            echecs << n + QStringLiteral(" : la base de ce dossier est en service sur ce poste ou sur un autre "
                                         "(fermez-y Calvora, puis recommencez)");
            baseRefusee = true;
            continue;
        }
        // The store it replaces (what was saved there since an earlier copy, or the
        // store this program worked on) is kept first among that folder's safety copies,
        // where "Restaurer une sauvegarde…" finds it; without that copy it is not replaced.
        if (n == kBase && QFileInfo::exists(cible)) {
            QString e;
            if (!faireSauvegarde(d, &remplacee, &e)) {
                remplacee.clear();
                echecs << n + QStringLiteral(" : la base de ce dossier n'a pas pu être mise de côté avant d'être "
                                             "remplacée ; elle est gardée telle quelle (") +
                              e + QLatin1Char(')');
                baseRefusee = true;
                continue;
            }
        }
        QString erreur;
        if (copierFichier(source, cible, &erreur)) {
            copies << n;
            baseCopiee = baseCopiee || n == kBase;
        } else {
            echecs << n + QStringLiteral(" : ") + erreur;
            baseRefusee = baseRefusee || n == kBase;
            if (n == kBase)
                remplacee.clear(); // the store there was not replaced
        }
    }
    seul.reset();
    // The program moves to the copied store only when it was copied and reads as a
    // sound store; otherwise it stays on the one it had, whatever the destination holds.
    QString base = baseEnService;
    if (serveur) {
        base = base_.store()->description() +
               QStringLiteral(" (une base sur un serveur n'est pas copiée avec les fichiers : elle reste en service)");
        // The files now name the same server there: the program works on them.
        if (copies.contains(kFichierServeur))
            base_.basculerDossierVers(d);
    } else if (baseCopiee) {
        switch (base_.basculerVers(d)) {
        case BaseEnService::Bascule::Faite:
            break;
        case BaseEnService::Bascule::EnReparation:
            echecs << kBase + QStringLiteral(" : la copie est en cours de réparation sur ce poste ou sur un autre ; le programme "
                                             "reste sur sa base");
            break;
        case BaseEnService::Bascule::Malsaine:
            echecs << kBase + QStringLiteral(" : la copie ne se lit pas comme une base saine");
            break;
        }
    }
    // Still on the store it had: taken back, with the hold let go on it.
    if (!base_.store())
        base_.reprendre();
    if (base_.store() && !serveur)
        base = base_.store()->chemin();
    // The next start opens the folder CheminBase.cfg names, whichever this one is now.
    QString auDemarrage;
    if (const auto inscrit = cheminDuFichierChemin(dossierDuPoste(repProgramme_)); inscrit && !inscrit->isEmpty()) {
        const QString dossier = QDir::cleanPath(QFileInfo(*inscrit).absoluteFilePath());
        if (dossier != QDir::cleanPath(QFileInfo(base_.dossier()).absoluteFilePath()))
            auDemarrage = QDir::toNativeSeparators(dossier);
    }
    QApplication::restoreOverrideCursor();
    information(rapportDeCopie(copies, gardes, echecs, QDir::toNativeSeparators(base), auDemarrage,
                               QDir::toNativeSeparators(remplacee)));
}

void MaintenanceUi::changerChemin()
{
    information(QStringLiteral("Le chemin actuel est : ") + QDir::toNativeSeparators(base_.fichier(kBase)));
    if (!question(QStringLiteral("Changer le chemin de la base de données ?")))
        return;
    information(QStringLiteral("Vous devez avoir, préalablement, copié les fichiers nécessaires au programme dans un "
                               "autre répertoire."));
    if (!question(QStringLiteral("Continuer ?")))
        return;
    information(QStringLiteral("Indiquez le chemin de votre base de données.\n\nPour cela, sélectionnez le fichier "
                               "'Quarvel.mdb', qui se situe dans le répertoire choisi."));
    const QString choisi = dialogues().choisirFichier(QStringLiteral("Sélection du fichier Quarvel.mdb"), repProgramme_,
                                                      QStringLiteral("*.mdb (*.mdb)"));
    if (choisi.isEmpty()) {
        critique(QStringLiteral("Chemin invalide ; fin de programme !"));
        f_.fermer();
        return;
    }
    information(QStringLiteral("Chemin de la base de données 'Quarvel.mdb' : \n\n") + QDir::toNativeSeparators(choisi));
    const QString chemin = QFileInfo(choisi).absolutePath();
    // Nothing is written unless the folder holds a store this program opens: a wrong
    // choice would otherwise stop every later start.
    {
        QString erreur;
        // An older program's Access store is converted, and an earlier version's store
        // brought to this version's layout, by the next start after a safety copy, as in
        // any data folder: here they only have to read, and nothing is written.
        const QString base = cheminDans(chemin, kBase);
        const bool ouvrable = formatBase(base) == FormatBase::Jet && connexionDuRepertoire(chemin, &erreur).isEmpty() &&
                                      erreur.isEmpty()
                                  ? baseAccessLisible(base, &erreur)
                                  : ouvrirBaseDuRepertoire(chemin, &erreur, Store::Format::Tel) != nullptr;
        if (!ouvrable) {
            critique(QStringLiteral("Le dossier %1 ne contient pas de base Quarvel.mdb que le programme puisse ouvrir "
                                    "(détail : %2).\n\nLe chemin actuel est conservé ; choisissez le fichier "
                                    "Quarvel.mdb d'un dossier où les données ont été copiées.")
                         .arg(QDir::toNativeSeparators(chemin), erreur));
            return;
        }
    }
    // The store left behind keeps a copy of what it held at the change.
    if (!c_.sauvegarderAvant())
        return;
    QString erreur;
    if (!ecrireLignes(cheminDans(dossierDuPoste(repProgramme_), kFichierChemin), {QDir::toNativeSeparators(chemin)}, &erreur)) {
        critique(QStringLiteral("Le fichier CheminBase.cfg n'a pas pu être écrit :\n") + erreur);
        return;
    }
    information(QStringLiteral("Le programme doit être redémarré."));
    redemarrer();
}

void MaintenanceUi::redemarrer(const QString& dossier)
{
    const QString programme = cheminDans(repProgramme_, kProgrammeQuarvel);
    QStringList arguments;
    const auto inscrit = cheminDuFichierChemin(dossierDuPoste(repProgramme_));
    if (!dossier.isEmpty() &&
        (!inscrit || QDir::cleanPath(QFileInfo(*inscrit).absoluteFilePath()) != QDir::cleanPath(dossier)))
        arguments = {QStringLiteral("--donnees"), dossier};
    if (!dialogues().lancerProgramme(programme, arguments))
        critique(QStringLiteral("Le programme %1 n'a pas pu être démarré ; relancez-le vous-même.")
                     .arg(QDir::toNativeSeparators(programme)));
    f_.fermer();
}

void MaintenanceUi::purgerRendezVous()
{
    const auto an = dialogues().saisir({QStringLiteral("Effacer tous les rendez-vous de l'année choisie ?"),
                                        QStringLiteral("Purger la base données"),
                                        QString::number(aujourdhui().year() - 2)});
    if (!an || an->isEmpty())
        return;
    // On a server no copy is made: said in the question itself, while the user can
    // still say no.
    const QString sansCopie = base_.surServeur()
        ? QStringLiteral("La base de données est sur un serveur (%1) : Calvora n'en fait pas de copie avant la "
                         "purge. Ses sauvegardes sont celles du serveur.\n\n")
              .arg(base_.store()->description())
        : QString();
    if (!question(sansCopie + QStringLiteral("Purger l'année ") + *an + QStringLiteral(" ? "), Reponse::Non))
        return;
    // The safety copy is made by the purge itself, under its lock: it holds every visit
    // of the year, even one another workstation booked a moment before.
    QString erreurCopie;
    std::function<bool()> copie;
    if (!base_.surServeur())
        copie = [&] { return base_.faireSauvegarde(nullptr, &erreurCopie); };
    std::optional<CurseurAttente> attente(std::in_place);
    const int n = base_.store()->purgerAnnee(*an, copie);
    if (n > 0)
        f_.rafraichirVisites();
    attente.reset();
    if (n < 0) {
        if (!erreurCopie.isEmpty())
            f_.signalerSauvegardeManquee(erreurCopie);
        else
            c_.signalerErreurBase();
        return;
    }
    // The calendar exports forget the purged visits too: the next one is not to tell the
    // phones they were cancelled.
    QString erreurRegistre;
    const QString registre = base_.fichier(kFichierExportAgenda);
    const bool oublie = modifierEnCommun(
        base_.store(),
        [&] {
            const auto lues = lireLignesSiPresent(registre);
            if (!lues.ok()) {
                erreurRegistre = lues.erreur();
                return false;
            }
            RegistreExport r = lireRegistreExport(*lues);
            return !oublierAnneeExportee(r, *an) || ecrireLignes(registre, lignesRegistreExport(r), &erreurRegistre);
        },
        &erreurRegistre);
    if (!oublie) {
        exclamation(QStringLiteral("Les rendez-vous de %1 ont été purgés, mais la liste des rendez-vous exportés n'a pas "
                                   "pu être mise à jour : le prochain export d'agenda les annoncerait annulés. "
                                   "Corrigez ce qui suit, puis purgez de nouveau l'année %1.\n\n%2")
                        .arg(*an, erreurRegistre));
        return;
    }
    if (n == 0) {
        information(QStringLiteral("Pas de rendez vous pour cette année."));
        return;
    }
    information(QStringLiteral("Il est conseillé de réparer et compacter la base de données."));
}

bool MaintenanceUi::baseSurServeur(const QString& quoi)
{
    if (!base_.surServeur())
        return false;
    information(QStringLiteral("La base de données est sur un serveur (%1) : %2")
                    .arg(base_.store()->description(), quoi));
    return true;
}

void MaintenanceUi::sauvegarder()
{
    if (baseSurServeur(QStringLiteral("Calvora n'en fait pas de copie. Ses sauvegardes se font sur le serveur "
                                      "(pg_dump), par la personne qui s'en occupe.")))
        return;
    QString copie, erreur;
    const CurseurAttente attente;
    if (!base_.faireSauvegarde(&copie, &erreur)) {
        critique(erreur);
        return;
    }
    information(QStringLiteral("Sauvegarde faite :\n%1\n\nLes %2 dernières sauvegardes sont gardées.")
                    .arg(QDir::toNativeSeparators(copie))
                    .arg(kSauvegardesGardees));
}

void MaintenanceUi::exporter()
{
    const QStringList inscrits = c_.medecinsInscrits();
    if (inscrits.isEmpty()) {
        information(QStringLiteral("Aucun médecin n'est inscrit."));
        return;
    }
    // The doctor chosen or every doctor: asked, since a doctor is nearly always chosen
    // (the one of the start, at least).
    QString seul;
    if (c_.medecinChoisi()) {
        seul = c_.medecinSelectionne();
        if (inscrits.size() > 1 &&
            !question(QStringLiteral("Exporter seulement les rendez-vous de %1 ?\n\nOui : ceux de %1 seulement.\n"
                                     "Non : ceux de tous les médecins.")
                          .arg(seul)))
            seul.clear();
    }
    const QStringList medecins = seul.isEmpty() ? inscrits : QStringList{seul};
    const QString dossier = dialogues().choisirDossier(QStringLiteral("Dossier où écrire le fichier d'agenda"),
                                                       base_.dossier());
    if (dossier.isEmpty())
        return;
    std::vector<LigneVisite> visites;
    FichesParLabo fiches;
    {
        Lectures lectures(c_);
        for (const QString& m : medecins) {
            const auto v = base_.store()->visitesMedecin(m);
            if (!v.ok())
                return;
            visites.insert(visites.end(), v->begin(), v->end());
        }
        const auto labos = base_.store()->labos();
        if (!labos.ok())
            return;
        fiches = fichesParLabo(*labos);
    }
    const QString nom = seul.isEmpty() ? QStringLiteral("Rendez-vous de tous les médecins.ics")
                                       : QStringLiteral("Rendez-vous %1.ics").arg(seul);
    const QString fichier = cheminDans(dossier, nom);
    const QString registre = base_.fichier(kFichierExportAgenda);
    const MasqueDeLUtilisateur masque;
    // The record of the earlier exports is read, the file written, and the record
    // written again under the practice's lock: two workstations exporting together
    // would otherwise each give a changed visit the same new sequence, or forget what
    // the other cancelled.
    ExportICalendrier x;
    QString erreur;
    bool dit = false; // erreur is the whole message
    const bool fait = modifierEnCommun(
        base_.store(),
        [&] {
            const auto lues = lireLignesSiPresent(registre);
            if (!lues.ok()) {
                erreur = lues.erreur() + QStringLiteral("\n\nLe fichier d'agenda n'a pas été écrit.");
                dit = true;
                return false;
            }
            x = exporterICalendrier(visites, lireRegistreExport(*lues), seul, QDateTime::currentDateTimeUtc(), fiches);
            QSaveFile f(fichier);
            if (!f.open(QIODevice::WriteOnly) || f.write(x.contenu) != x.contenu.size() || !f.commit()) {
                erreur = QStringLiteral("Le fichier d'agenda n'a pas pu être écrit. %1")
                             .arg(expliquerErreur(f.errorString(), fichier));
                dit = true;
                return false;
            }
            QString raison;
            if (!ecrireLignes(registre, lignesRegistreExport(x.registre), &raison)) {
                erreur = QStringLiteral("Le fichier d'agenda a été écrit, mais la liste des rendez-vous exportés "
                                        "n'a pas pu être mise à jour : le prochain export pourrait ne pas annoncer "
                                        "tous les changements. Corrigez ce qui suit, puis exportez de nouveau.\n\n%1")
                             .arg(raison);
                dit = true;
                return false;
            }
            return true;
        },
        &erreur);
    if (!fait) {
        critique(dit ? erreur : QStringLiteral("Le fichier d'agenda n'a pas été écrit : %1").arg(erreur));
        return;
    }
    QString texte = QStringLiteral("%1 rendez-vous écrits dans :\n%2\n\nOuvrez ce fichier avec l'agenda du téléphone ou "
                                   "de l'ordinateur ; un nouvel export met à jour les rendez-vous déjà importés.")
                        .arg(x.ecrits)
                        .arg(QDir::toNativeSeparators(fichier));
    if (x.annules > 0)
        texte += QStringLiteral("\n\n%1 rendez-vous supprimés depuis un export précédent y sont marqués annulés : "
                                "l'agenda qui les avait reçus les retire.")
                     .arg(x.annules);
    if (!x.datesImpossibles.empty()) {
        QStringList lignes;
        for (const LigneVisite& v : x.datesImpossibles)
            lignes << QStringLiteral("  %1/%2/%3 : %4 avec %5")
                          .arg(v.jour.trimmed(), v.mois.trimmed(), v.an.trimmed(), v.labo.trimmed(), v.medecin.trimmed());
        texte += QStringLiteral("\n\nCes rendez-vous n'ont pas été écrits, leur date n'existe pas :\n%1\n"
                                "Supprimez-les de la liste des rendez-vous du laboratoire, puis reprenez-les à la "
                                "bonne date.")
                     .arg(lignes.join(QLatin1Char('\n')));
        exclamation(texte);
        return;
    }
    information(texte);
}

void MaintenanceUi::imprimer(int quoi)
{
    // The preview's title, with its dates as the program writes them; the PDF's name,
    // which holds no "/" (its dates written year first, so that the files sort).
    QString document, titre, nom;
    Lectures lectures(c_);
    if (quoi == 0) {
        const std::optional<QDate> choisi =
            dialogues().choisirDate(kTitreProgramme, QStringLiteral("Imprimer les rendez-vous de quel jour ?"), aujourdhui());
        if (!choisi || !choisi->isValid())
            return;
        const QDate jour = *choisi;
        std::vector<std::pair<QString, std::vector<VisiteImprimee>>> parMedecin;
        QStringList absents;
        for (const QString& m : c_.medecinsInscrits()) {
            // A day printed without the absences it could not read would show the doctor
            // present: nothing is printed.
            const auto absences = lireLignesSiPresent(base_.fichier(nomFichierAbsences(ligneMedecin(m))));
            if (!absences.ok()) {
                critique(absences.erreur());
                return;
            }
            if (absences->contains(texteJour(jour)))
                absents << m;
            std::vector<VisiteImprimee> v;
            const auto visites = base_.store()->visitesJour(m, jour.toString(QStringLiteral("dd")),
                                                       jour.toString(QStringLiteral("MM")), jour.toString(QStringLiteral("yyyy")));
            if (!visites.ok())
                return;
            for (const LigneVisite& x : *visites) {
                VisiteImprimee vi{x, {}, {}, {}};
                const auto l = base_.store()->laboParNom(x.labo);
                if (!l.ok())
                    return;
                if (*l)
                    vi = {x, (*l)->nom, (*l)->tel, (*l)->telP};
                v.push_back(vi);
            }
            parMedecin.emplace_back(m, v);
        }
        document = documentFeuilleDuJour(jour, parMedecin, absents);
        titre = QStringLiteral("Rendez-vous du %1").arg(texteJour(jour));
        nom = QStringLiteral("Rendez-vous du %1").arg(jour.toString(QStringLiteral("yyyy-MM-dd")));
    } else if (quoi == 1) {
        const auto mois = f_.moisAffiche();
        if (!c_.medecinChoisi() || !mois) {
            information(QStringLiteral("Sélectionnez un médecin et un mois."));
            return;
        }
        const QString m = c_.medecinSelectionne();
        const int an = f_.anneeAffichee().trimmed().toInt();
        const QString mm = QStringLiteral("%1").arg(*mois + 1, 2, 10, QLatin1Char('0'));
        // A month printed without the absences it could not read would show the doctor
        // present on those days: nothing is printed.
        const auto absences = lireLignesSiPresent(base_.fichier(nomFichierAbsences(c_.ligneMedecin())));
        if (!absences.ok()) {
            critique(absences.erreur());
            return;
        }
        const auto visites = base_.store()->visitesMois(m, f_.anneeAffichee(), mm);
        if (!visites.ok())
            return;
        document = documentMoisMedecin(m, an, *mois + 1, *visites, *absences);
        titre = m + QStringLiteral(" - ") +
                QLocale(QLocale::French, QLocale::France).toString(QDate(an, *mois + 1, 1), QStringLiteral("MMMM yyyy"));
        nom = QStringLiteral("%1 %2-%3").arg(m).arg(an).arg(mm);
    } else {
        const auto fiche = c_.laboChoisi() ? base_.store()->laboParNom(c_.laboSelectionne())
                                           : Lu<std::optional<LigneLabo>>(std::nullopt);
        if (!fiche.ok())
            return;
        const std::optional<LigneLabo>& l = *fiche;
        if (!l) {
            information(QStringLiteral("Sélectionnez un laboratoire."));
            return;
        }
        std::vector<LigneVisite> visites;
        for (const QString& m : c_.medecinsInscrits()) {
            const auto v = base_.store()->visitesLaboMedecin(l->labo, m);
            if (!v.ok())
                return;
            visites.insert(visites.end(), v->begin(), v->end());
        }
        document = documentFicheLabo(*l, visites);
        titre = nom = QStringLiteral("Fiche %1").arg(l->labo.trimmed());
    }
    if (lectures.echec())
        return;
    // The preview prints, or saves the sheet as a PDF (the printer "Imprimer dans un fichier").
    dialogues().apercuAvantImpression(titre, document, base_.fichier(nomDeFichier(nom) + QStringLiteral(".pdf")));
}

void MaintenanceUi::copierVersServeur()
{
    if (baseSurServeur(QStringLiteral("elle y est déjà. Pour revenir à un fichier, utilisez Mirade "
                                      "--depuis-serveur, puis retirez Serveur.cfg du répertoire des données.")))
        return;
    // The copy is the whole practice only while no other workstation writes: what one
    // booked during or after it would stay behind in the file. The store is held alone
    // until this workstation restarts on the server, so none starts in between.
    auto seul = base_.tenirSeul();
    if (!seul) {
        critique(kOuverteAilleurs + QStringLiteral("\n\nCe qu'un autre poste enregistrerait pendant ou après la copie "
                                                   "ne serait pas sur le serveur."));
        return;
    }
    const auto rendre = qScopeGuard([&] { base_.partager(seul); });
    const auto connexion = dialogues().saisir(
        {QStringLiteral("Copie de toute la base vers une base vide d'un serveur PostgreSQL.\n\n"
                        "Connexion au serveur (host=… dbname=… user=…) ; le mot de passe vient du fichier .pgpass "
                        "ou du serveur, jamais d'ici :"),
         QStringLiteral("Copier vers un serveur"), QString()});
    if (!connexion || connexion->trimmed().isEmpty())
        return;
    // The string is written to Serveur.cfg, which every workstation reads in the shared
    // folder: a password there would be everyone's, and the start refuses such a file.
    if (contientMotDePasse(*connexion)) {
        critique(refusMotDePasse());
        return;
    }
    f_.ecrireFicheLabo();
    QString rapport, erreur;
    const bool ok = [&] {
        const CurseurAttente attente;
        return base_.copierVersServeur(connexion->trimmed(), &rapport, &erreur);
    }();
    if (!ok) {
        critique(erreur);
        return;
    }
    information(rapport);
    // The practice moves to the server when Serveur.cfg names it in the data directory.
    if (!question(QStringLiteral("Faire travailler Calvora sur ce serveur, sur tous les postes ?\n\n"
                                 "Le fichier Serveur.cfg sera écrit dans le répertoire des données, et Calvora "
                                 "redémarré. Les autres postes travailleront sur le serveur dès leur prochain "
                                 "démarrage."),
                  Reponse::Non))
        return;
    if (!ecrireLignes(base_.fichier(kFichierServeur), {connexion->trimmed()}, &erreur)) {
        critique(QStringLiteral("Le fichier Serveur.cfg n'a pas pu être écrit :\n") + erreur);
        return;
    }
    redemarrer();
}

void MaintenanceUi::restaurer()
{
    if (baseSurServeur(QStringLiteral("une sauvegarde se restaure sur le serveur (pg_restore), par la personne qui "
                                      "s'en occupe.")))
        return;
    const QString dossier = base_.dossierSauvegardes();
    if (base_.sauvegardes().isEmpty()) {
        information(QStringLiteral("Aucune sauvegarde n'a encore été faite dans %1.").arg(QDir::toNativeSeparators(dossier)));
        return;
    }
    const QString choisie = dialogues().choisirFichier(QStringLiteral("Restaurer une sauvegarde"), dossier,
                                                       QStringLiteral("Sauvegardes (Quarvel *.mdb)"));
    if (choisie.isEmpty())
        return;
    if (!question(QStringLiteral("Remplacer la base de données par la sauvegarde %1 ?\n\n"
                                 "La base actuelle sera d'abord copiée dans les sauvegardes.")
                      .arg(QFileInfo(choisie).fileName()),
                  Reponse::Non))
        return;
    f_.ecrireFicheLabo();
    QString erreur;
    const auto fait = [&] {
        const CurseurAttente attente;
        return base_.restaurer(choisie, &erreur);
    }();
    if (fait != BaseEnService::Remplacement::Fait) {
        if (fait == BaseEnService::Remplacement::OuverteAilleurs)
            erreur = kOuverteAilleurs;
        critique(erreur + QStringLiteral("\n\nLa base de données n'a pas été remplacée."));
        return;
    }
    // Every list is read again from the restored store by a fresh start, on the folder
    // of that store: after a data copy, the copied folder, not the one CheminBase.cfg
    // names.
    information(QStringLiteral("La sauvegarde a été restaurée. Le programme doit être redémarré."));
    redemarrer(base_.dossier());
}

void MaintenanceUi::lancerReparation()
{
    const QString programme = cheminDans(repProgramme_, kProgrammeFendrel);
    if (!dialogues().lancerProgramme(programme)) {
        critique(QStringLiteral("Le programme de maintenance %1 n'a pas pu être démarré.")
                     .arg(QDir::toNativeSeparators(programme)));
        return;
    }
    f_.fermer();
}

} // namespace calvora
