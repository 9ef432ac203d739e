// The startup sequence, the exit sequence and the services the frame lends its pages.
#include "mainwindow/FrmLabo.h"
#include "maintenance/FrmJournal.h"

#include "agenda/AgendaEnLigne.h"

#include "agenda/PageAgenda.h"
#include "common/Application.h"
#include "common/Dialogues.h"
#include "common/Horloge.h"
#include "pages/ListesUi.h"
#include "doctors/AdministrationMedecins.h"
#include "doctors/Medecins.h"
#include "labs/PageLabo.h"
#include "products/PageProduits.h"
#include "mainwindow/ColonneListes.h"
#include "mainwindow/Echelle.h"
#include "store/LecteurJet.h"
#include "store/MiseAJour.h"
#include "store/Sauvegardes.h"
#include "store/RepertoireDonnees.h"
#include "store/ServeurPg.h"

#include <QAction>
#include <utility>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QScreen>
#include <QSet>
#include <QTabWidget>
#include <QTimer>

namespace calvora {

namespace {
// Size the window is drawn for; the start scales it to the screen's height.
constexpr int kLargeurDessin = 1240;
constexpr int kHauteurDessin = 820;
// The frame the window manager adds around the window: a title bar and borders.
constexpr int kCadreHauteur = 48;
constexpr int kCadreLargeur = 16;
} // namespace

void FrmLabo::dimensionner()
{
    const QScreen* ecran = screen() ? screen() : QGuiApplication::primaryScreen();
    // The part of the screen a window may take (without the panels of the desktop),
    // less the window's frame.
    const QRect dispo = ecran ? ecran->availableGeometry()
                              : QRect(0, 0, kLargeurDessin + kCadreLargeur, kHauteurDessin + kCadreHauteur);
    const int hMax = std::max(300, dispo.height() - kCadreHauteur);
    const int lMax = std::max(400, dispo.width() - kCadreLargeur);
    // The whole height: the pages' lists and the month are what a taller window shows
    // more of. The width follows the drawing's proportions, and takes the drawing's own
    // width where the screen has it (a laptop's wide, low screen), never more than
    // the screen's.
    const double echelle = double(hMax) / kHauteurDessin;
    const int h = hMax;
    const int w = std::min(lMax, std::max(int(kLargeurDessin * echelle), kLargeurDessin));
    // The pages scroll below their natural size rather than push the window past the
    // screen's edge.
    setMinimumSize(std::min(minimumSizeHint().width(), lMax), std::min(minimumSizeHint().height(), hMax));
    setMaximumSize(dispo.size());
    resize(w, h);
    // At the top of the screen, in the middle: nothing below the screen's edge.
    move(dispo.x() + std::max(0, (dispo.width() - w - kCadreLargeur) / 2), dispo.y());
    echelleX_ = double(w) / kLargeurDessin;
    echelleY_ = echelle;
}

namespace {
// Another workstation starting at the same moment holds the store alone for the few
// milliseconds of its start's checks: waited for, where a repair or an upgrade is not.
constexpr int kAttenteVerrou = 3000;
const QString kEnReparation = QStringLiteral("La base de données est en cours de réparation (Fendrel) ou de mise à "
                                             "jour, sur ce poste ou sur un autre.\n\nRelancez Calvora quand elle "
                                             "sera terminée.");
} // namespace

bool FrmLabo::installerEtMettreAJour(QStringList* aDire)
{
    QString erreur;
    const Installation installation = installerBaseLivree(repProgramme_, &erreur);
    if (installation == Installation::Echec) {
        critique(QStringLiteral("La base de données livrée n'a pas pu être installée :\n") + erreur);
        return false;
    }
    const QString& cheminBase = baseEnService_.dossier();
    if (installation == Installation::AMettreAJour && verifierRepertoireDonnees(cheminBase).isEmpty()) {
        // What came before is told before the upgrade's own messages.
        for (const QString& m : std::exchange(*aDire, {}))
            information(m);
        information(QStringLiteral("Le programme doit mettre à jour votre base de données."));
        information(QStringLiteral(" La base de données mise à jour sera celle que vous avez choisie, si vous avez "
                                   "changé son chemin.\n\nPar défaut, elle est sur votre dsique, dans le répertoire "
                                   "du programme.\n\nIl sera toujours possible de copier cette base mise à jour, si "
                                   "vous décidez de changer le répertoire des données (menu dédié)"));
        // What the store is, first: a file that is no store is said to be so, not taken
        // for a safety copy that failed. Then a safety copy; a store that cannot even be
        // copied cannot be upgraded.
        const bool ok = [&] {
            const CurseurAttente attente;
            // An upgrade that failed (a full disk) wrote nothing: its copy goes, or it would
            // fill the disk further and fail the next start at the copy.
            return Store::ouvrir(cheminDans(cheminBase, kBase), &erreur, Store::Format::Tel) &&
                   baseEnService_.ecrireApresSauvegarde(
                       [&](const std::function<bool()>& copieAvant) {
                           return copieAvant() && Mettre_A_Jour_Base(repProgramme_, cheminBase, &erreur);
                       },
                       nullptr, &erreur);
        }();
        if (!ok) {
            critique(QStringLiteral("La mise à jour de la base de données a échoué :\n%1\n\n"
                                    "Votre base de données n'a pas été modifiée.")
                         .arg(expliquerErreur(erreur, cheminDans(cheminBase, kBase))));
            return false;
        }
        *aDire << QStringLiteral("Mise à jour des bases terminée.");
    }
    return true;
}

bool FrmLabo::mettreAuFormat(QStringList* aDire)
{
    // A store an earlier version wrote, where no shipped store brought the upgrade (the
    // installed program, a data folder elsewhere): its tables are rewritten in place,
    // as an upgrade is, after a safety copy and with a word to the user.
    const QString base = baseEnService_.fichier(kBase);
    if (!Store::formatAnterieur(base))
        return true;
    for (const QString& m : std::exchange(*aDire, {}))
        information(m);
    information(QStringLiteral("La base de données %1 a été enregistrée par une version précédente de Calvora.\n\n"
                               "Le programme va la mettre au format de cette version. Une copie de sécurité en est "
                               "faite d'abord, dans le dossier Sauvegardes.")
                    .arg(QDir::toNativeSeparators(base)));
    QString erreur, copie;
    const bool ok = [&] {
        const CurseurAttente attente;
        return baseEnService_.ecrireApresSauvegarde(
            [&](const std::function<bool()>& copieAvant) {
                return copieAvant() && Store::ouvrir(base, &erreur, Store::Format::Mettre);
            },
            &copie, &erreur);
    }();
    if (!ok) {
        critique(QStringLiteral("La mise à jour de la base de données a échoué :\n%1\n\n"
                                "Votre base de données n'a pas été modifiée.")
                     .arg(expliquerErreur(erreur, base)));
        return false;
    }
    *aDire << QStringLiteral("Mise à jour de la base de données terminée. La base telle qu'elle était est gardée dans "
                             "la copie de sécurité %1.")
                  .arg(QDir::toNativeSeparators(copie));
    return true;
}

bool FrmLabo::demarrer()
{
    // Nothing chosen yet: no month, default preferences, the current month to start on.
    agenda_->oublierMois();
    prefs_ = Preferences{};
    moisDepart_ = aujourdhui().month() - 1;
    anDepart_ = aujourdhui().year();

    // The agenda page comes first.
    ongletCourant_ = 1;
    TS->setCurrentIndex(0);

    // The window takes its size before the controls are scaled to it.
    dimensionner();
    Mise_A_Echelle(*this, echelleX_, echelleY_);

    // The grid exists before the year box selects its first year, which draws into it.
    agenda_->preparerGrille(echelleX_, echelleY_);
    agenda_->remplirAnnees();

    // Today's date on the caption of today's visits.
    jour_ = aujourdhui();
    colonne_->afficherDate(jour_);

    // The data directory, then what a crash or an older program left in it, before
    // anything reads the store.
    retirerBrouillons(dossierDuPoste(repProgramme_));
    baseEnService_.commencer(dossierImpose_.isEmpty() ? resoudreRepertoireDonnees(repProgramme_)
                                                      : QDir::cleanPath(dossierImpose_));
    // (From here the files this run makes, in the data folder or beside the program,
    // follow the data folder's rule: a folder that does not exist gives the owner's alone.)
    const QString& cheminBase = baseEnService_.dossier();
    QString erreur;
    // A practice whose store is on a database server names it in Serveur.cfg: no store
    // file is then looked for, installed or upgraded in the data directory.
    const QString serveur = QFileInfo(cheminBase).isDir() ? connexionDuRepertoire(cheminBase, &erreur) : QString();
    if (!erreur.isEmpty()) {
        critique(erreur);
        return false;
    }
    // The store is replaced at a start (an upgrade, a Jet store converted) only while
    // this start holds it alone: another workstation working on it would go on writing
    // into the replaced file, and all it wrote from then on would be lost.
    std::unique_ptr<VerrouBase> seul;
    // What a crash left and this start dealt with, and the end of a replacement, told
    // once the store is shared again (what precedes a replacement is told before it): a
    // message left open must not keep the other workstations from starting.
    QStringList aDire;
    // Only a folder that holds a store (or what an interrupted upgrade left of it) is
    // touched: a wrong path gets its message below and nothing written.
    if (serveur.isEmpty() && QFileInfo(cheminBase).isDir() && !QDir::isRelativePath(cheminBase) &&
        (QFileInfo::exists(cheminDans(cheminBase, kBase)) || QFileInfo::exists(cheminDans(cheminBase, kBaseMiseAJour)))) {
        // A read-only data folder has no lock file: the program still starts, and its
        // writes are refused there anyway.
        const auto alors = baseEnService_.prendreSeul(&seul);
        if (alors != VerrouBase::Resultat::Pris) {
            if (baseEnService_.prendrePart(kAttenteVerrou) == VerrouBase::Resultat::Occupe) {
                critique(kEnReparation);
                return false;
            }
            if (alors == VerrouBase::Resultat::Occupe && remplacementAuDemarrage(repProgramme_, cheminBase)) {
                critique(QStringLiteral("La base de données %1 doit être mise à jour pour cette version de Calvora, "
                                        "mais Calvora l'a ouverte, sur ce poste ou sur un autre.\n\nFermez Calvora sur "
                                        "tous les postes, puis relancez-le ici : la mise à jour se fera alors.")
                             .arg(QDir::toNativeSeparators(cheminDans(cheminBase, kBase))));
                return false;
            }
        }
        QString compteRendu;
        if (!reprendreMiseAJour(repProgramme_, cheminBase, &compteRendu, &erreur)) {
            critique(QStringLiteral("Une mise à jour de la base de données avait été interrompue, et elle n'a pas pu "
                                    "être terminée :\n%1\n\nAucun fichier n'a été supprimé ; faites appel à la "
                                    "personne qui s'occupe de vos sauvegardes.")
                         .arg(erreur));
            return false;
        }
        if (!compteRendu.isEmpty())
            aDire << compteRendu;
        compteRendu = nettoyerRestes(cheminBase);
        if (!compteRendu.isEmpty())
            aDire << compteRendu;
        // Read before the replacement's own messages, when one follows.
        if (seul && remplacementAuDemarrage(repProgramme_, cheminBase)) {
            for (const QString& m : std::exchange(aDire, {}))
                information(m);
        }
        // The store of an older program, a Jet (Access) file: converted before anything
        // else reads it.
        if (formatBase(cheminDans(cheminBase, kBase)) == FormatBase::Jet) {
            // The conversion writes its new store beside the old one.
            if (!QFileInfo(cheminBase).isWritable()) {
                critique(QStringLiteral("La base de données %1 est au format Access (Jet) d'un ancien programme et doit "
                                        "être convertie au format de Calvora, mais le dossier %2 est en lecture seule "
                                        "depuis ce poste.\n\nDemandez le droit d'y écrire, puis relancez Calvora. "
                                        "Votre base n'a pas été modifiée.")
                             .arg(QDir::toNativeSeparators(cheminDans(cheminBase, kBase)),
                                  QDir::toNativeSeparators(cheminBase)));
                return false;
            }
            // Read through before anything is announced: a file of another program, or
            // one cut short, is said to be so rather than half converted.
            const bool lisible = [&] {
                const CurseurAttente attente;
                return baseAccessLisible(cheminDans(cheminBase, kBase), &erreur);
            }();
            if (!lisible) {
                critique(QStringLiteral("La base de données %1 est au format Access (Jet), mais elle ne peut pas être "
                                        "convertie :\n%2\n\nVotre base n'a pas été modifiée.")
                             .arg(QDir::toNativeSeparators(cheminDans(cheminBase, kBase)), erreur));
                return false;
            }
            information(QStringLiteral("La base de données %1 est au format Access (Jet) d'un ancien programme.\n\n"
                                       "Elle va être convertie au format de Calvora. Le fichier d'origine sera gardé "
                                       "tel quel sous le nom %2, dans le même répertoire.")
                            .arg(QDir::toNativeSeparators(cheminDans(cheminBase, kBase)), nomJetGarde(cheminBase)));
            QString garde;
            const bool ok = [&] {
                const CurseurAttente attente;
                return convertirBaseJet(cheminBase, &garde, &erreur);
            }();
            if (!ok) {
                critique(QStringLiteral("La conversion de la base Access a échoué :\n%1\n\n"
                                        "Votre base n'a pas été modifiée.")
                             .arg(erreur));
                return false;
            }
            aDire << QStringLiteral("Conversion terminée. La base Access d'origine est gardée sous le nom %1.")
                         .arg(garde);
        }
    }
    if (serveur.isEmpty() && !installerEtMettreAJour(&aDire))
        return false;
    if (serveur.isEmpty() && !mettreAuFormat(&aDire))
        return false;
    // From now on the store is shared like any other workstation's. A first start, which
    // found no store to hold, takes its share of the one it has just installed.
    seul.reset();
    if (serveur.isEmpty() && !baseEnService_.aSaPart() && !QDir::isRelativePath(cheminBase) &&
        QFileInfo::exists(cheminDans(cheminBase, kBase)) &&
        baseEnService_.prendrePart(kAttenteVerrou) == VerrouBase::Resultat::Occupe) {
        critique(kEnReparation);
        return false;
    }
    for (const QString& m : aDire)
        information(m);
    const QString probleme = verifierRepertoireDonnees(cheminBase);
    if (!probleme.isEmpty()) {
        critique(probleme);
        return false;
    }

    // Let the window draw before the lists are filled.
    QCoreApplication::processEvents();

    // The doctors first: the store's rows are read for them.
    medecinsVus_ = empreinte(fichierDonnees(kFichierMedecins));
    const bool medecinsPresents = colonne_->remplirMedecins();

    // The store, now that it is known to be a store of this version.
    {
        // A store of an earlier version is brought to this version's layout once, which
        // takes seconds for a large practice.
        const CurseurAttente attente;
        baseEnService_.ouvrir(serveur, &erreur);
    }
    if (!base()) {
        critique(QStringLiteral("La base de données n'a pas pu être ouverte :\n%1\n%2")
                     .arg(serveur.isEmpty() ? QDir::toNativeSeparators(fichierDonnees(kBase)) : serveur, erreur));
        return false;
    }
    // The journal keeps what the practice chose, no more.
    entretenirJournal(*base());
    // Which store this workstation works on, when it is not the usual file.
    if (base()->surServeur())
        setWindowTitle(QStringLiteral("    Gestion de la visite médicale  –  ") + base()->description());
    if (!medecinsPresents)
        inscrireMedecinsDeLaBase();

    // Laboratories into the list and the four boxes of the products page. A list
    // that could not be read is said so (a read is never taken for no laboratory); the
    // next look that reads it brings every row in.
    Charger_Labos();

    // From here nothing stops the start.
    // This workstation's preferences, applied in the order they depend on each other.
    prefsIllisibles_ = chargerPreferences(dossierDuPoste(repProgramme_), prefs_);
    if (!prefsIllisibles_.isEmpty())
        critique(prefsIllisibles_ + QStringLiteral("\n\nLes options de ce poste (médecin à l'ouverture, heure des "
                                                   "rendez-vous, produits présentés, liste des laboratoires) sont "
                                                   "celles par défaut pour cette fois, et ne seront pas enregistrées. "
                                                   "Rendez le fichier Vs.ini lisible, puis redémarrez Calvora."));
    produits_->appliquerOptionListe();
    // Launch doctor; a position past the end selects nothing.
    if (prefs_.optionMedecin != 100 && prefs_.optionMedecin < medecinsInscrits().size())
        colonne_->selectionnerMedecin(prefs_.optionMedecin);
    // The products page only when the option is on.
    if (prefs_.optionProduits) {
        mnuProduits->setChecked(true);
        Historique_Medecin();
    } else {
        mnuProduits->setChecked(false);
        TS->removeTab(2);
    }
    // The catalogue after the page that shows it.
    Charger_Medicaments();
    mnuHeure->setChecked(prefs_.optionHeure != 0);
    // The month of the launch doctor, if one was chosen.
    if (medecinChoisi())
        Choisir_Mois(moisDepart_);
    Lblversion->setText(QStringLiteral("Calvora - gestion de la visite médicale  ") + texteVersion());
    rendreFocus();
    // From here on, what other workstations write shows.
    if (base())
        base()->modifieeAilleurs();
    veille_->start();
    // The doctors' calendars: what waits is sent, from here as from every workstation.
    agendaEnLigne_->demarrer();
    return true;
}

void FrmLabo::inscrireMedecinsDeLaBase()
{
    const QString commencer = QStringLiteral("Commencez par inscrire le nom des médecins concernés par ce programme.\n"
                                             "Vous inscrirez ensuite les laboratoires au fur et à mesure.");
    // The store of an older program brought without its Medecin.ini names its doctors
    // in its visits and allowances: without them in the list, none of its visits shows.
    Lectures lectures(*this);
    const auto noms = base()->medecinsNommes();
    if (!noms.ok() || noms->isEmpty()) {
        information(commencer);
        return;
    }
    if (!question(QStringLiteral("Le fichier %1 n'existe pas, mais la base de données nomme %2 médecin(s) dans ses "
                                 "rendez-vous : %3.\n\nLes inscrire dans la liste des médecins ?\n\n(Pensez aussi à "
                                 "reprendre les fichiers des jours d'absence et du nombre maximum de visites de "
                                 "chacun, s'ils existent.)")
                      .arg(QDir::toNativeSeparators(fichierDonnees(kFichierMedecins)))
                      .arg(noms->size())
                      .arg(noms->join(QStringLiteral(", "))))) {
        information(commencer);
        return;
    }
    QString erreur;
    const bool ecrit = modifierEnCommun(
        base(),
        [&] {
            for (const QString& m : *noms)
                if (!ajouterMedecinFichier(repertoireDonnees(), m, &erreur))
                    return false;
            return true;
        },
        &erreur);
    if (!ecrit)
        critique(QStringLiteral("La liste des médecins n'a pas pu être écrite dans %1 :\n%2")
                     .arg(QDir::toNativeSeparators(fichierDonnees(kFichierMedecins)), erreur));
    medecinsVus_ = empreinte(fichierDonnees(kFichierMedecins));
    colonne_->remplirMedecins();
}

void FrmLabo::Charger_Labos()
{
    Lectures lectures(*this);
    const LaboratoiresTries labos = trierLaboratoires(suivi_.charger(*base()));
    colonne_->remplirLabos(labos.noms);
    produits_->remplirLabos(labos);
}

void FrmLabo::veiller()
{
    // Under a dialog, what it was opened on stays as it is, and a store being replaced
    // by a maintenance command is away: the next look brings the new day and the other
    // workstations' changes.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget() || !base())
        return;
    Lectures lectures(*this);
    suivreLeJour();
    suivreLesMedecins();
    if (base()->modifieeAilleurs())
        suivreLaBase();
    agendaEnLigne_->suivre();
    // The catalogue and the doctor's absences and maximum are files beside the store:
    // another workstation's change is seen by their own look, a file status read.
    produits_->suivreCatalogue();
    agenda_->suivreFichiersMedecin();
}

void FrmLabo::suivreLaBase(bool labos)
{
    if (!base())
        return;
    Lectures lectures(*this);
    // The list first: the visits read next are those of the laboratory still chosen.
    if (labos)
        suivi_.relire(*base());
    labo_->suivreAutresPostes();
    agenda_->suivreAutresPostes();
    colonne_->suivreAutresPostes();
    produits_->suivreAutresPostes();
    // What was written waits in the store's queue for the doctors' calendars.
    agendaEnLigne_->suivre();
}

void FrmLabo::baseModifiee()
{
    suivreLaBase();
}

void FrmLabo::suivreLesMedecins()
{
    const EmpreinteFichier vue = empreinte(fichierDonnees(kFichierMedecins));
    if (vue == medecinsVus_)
        return;
    medecinsVus_ = vue;
    if (!colonne_->suivreMedecins())
        medecinSupprime();
}

void FrmLabo::suivreLeJour()
{
    const QDate jour = aujourdhui();
    if (!jour_.isValid() || jour == jour_)
        return;
    const QDate veille = jour_;
    jour_ = jour;
    moisDepart_ = jour.month() - 1;
    anDepart_ = jour.year();
    colonne_->afficherDate(jour);
    produits_->changerDeJour(veille);
    if (jour.year() != veille.year()) {
        // The years offered start with the new one, as at a start.
        agenda_->remplirAnnees();
        if (medecinChoisi()) {
            Choisir_Mois(moisDepart_);
            if (agenda_->mode() == PageAgenda::Mode::Apercu)
                agenda_->suivreAutresPostes();
        }
    } else {
        agenda_->Charger_Calendrier();
    }
    colonne_->Charger_RV_Medecin();
}

bool FrmLabo::event(QEvent* e)
{
    // The balloons are attached when the window becomes active (once per control).
    if (e->type() == QEvent::WindowActivate) {
        attacherBulles(*this);
        // A computer woken from sleep shows the new day as soon as it is used, and a
        // window come back to shows what other workstations did meanwhile: once the
        // click that brought it back could have become a double click. That click was
        // aimed at the lines shown; read again under it, a visit removed elsewhere would
        // let the next line move up under the pointer and take the double click.
        veilleActivation_->start(QApplication::doubleClickInterval());
    }
    return QWidget::event(e);
}

void FrmLabo::closeEvent(QCloseEvent* e)
{
    // The card's pending edits are written before the store is let go.
    ecrireFicheLabo();
    baseEnService_.fermer();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible())
            w->close();
    e->accept();
}

void FrmLabo::enregistrerPreferences()
{
    // Written now, the file would hold the defaults in place of the options it could not
    // give at the start.
    if (!prefsIllisibles_.isEmpty()) {
        critique(QStringLiteral("Le fichier Vs.ini n'a pas pu être lu au démarrage : cette option vaut pour cette "
                                "fois, mais n'est pas enregistrée, pour ne pas effacer les autres. Rendez le fichier "
                                "lisible, puis redémarrez Calvora."));
        return;
    }
    QString erreur;
    if (!calvora::enregistrerPreferences(dossierDuPoste(repProgramme_), prefs_, &erreur))
        critique(QStringLiteral("Les préférences n'ont pas pu être enregistrées dans Vs.ini :\n") + erreur);
}

void FrmLabo::ecrireFicheLabo()
{
    if (labo_ && base())
        labo_->ecrireFiche();
}

void FrmLabo::signalerErreurBase()
{
    critique(QStringLiteral("La base de données n'a pas pu être modifiée :\n") +
             (base() ? base()->derniereErreur() : QString()));
}

bool FrmLabo::sauvegarderAvant()
{
    // A server keeps its own backups; there is no file here to copy.
    if (baseEnService_.surServeur())
        return true;
    QString erreur;
    // A large practice's store takes seconds to copy.
    const bool faite = [&] {
        const CurseurAttente attente;
        return baseEnService_.faireSauvegarde(nullptr, &erreur);
    }();
    if (!faite)
        signalerSauvegardeManquee(erreur);
    return faite;
}

std::function<bool()> FrmLabo::copieAvantEcriture(QString* erreur)
{
    if (baseEnService_.surServeur())
        return {};
    return [this, erreur] {
        const CurseurAttente attente;
        return baseEnService_.faireSauvegarde(nullptr, erreur);
    };
}

void FrmLabo::signalerSauvegardeManquee(const QString& erreur)
{
    critique(erreur + QStringLiteral("\n\nLa commande n'a pas été exécutée : libérez de la place ou vérifiez les "
                                     "droits sur le dossier des données, puis recommencez."));
}

} // namespace calvora
