// The startup sequence, the exit sequence and the routines the rooms share.
#include "mainwindow/FrmLabo.h"

#include "agenda/AgendaUi.h"
#include "common/Application.h"
#include "common/Dialogues.h"
#include "common/Horloge.h"
#include "common/ListesUi.h"
#include "doctors/MedecinsUi.h"
#include "labs/LaboratoiresUi.h"
#include "products/ProduitsUi.h"
#include "mainwindow/Echelle.h"
#include "store/LecteurJet.h"
#include "store/MiseAJour.h"
#include "store/Sauvegardes.h"
#include "store/RepertoireDonnees.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QScreen>
#include <QTabWidget>

namespace calvora {

namespace {
// Size the window is drawn for; the start scales it to the screen keeping these
// proportions.
constexpr int kLargeurDessin = 1240;
constexpr int kHauteurDessin = 820;
// 1500 twips at 96 dots per inch.
constexpr int kMargeEcran = 100;
} // namespace

void FrmLabo::dimensionner()
{
    const QScreen* ecran = screen() ? screen() : QGuiApplication::primaryScreen();
    // The part of the screen a window may take (without the panels of the desktop),
    // less the window's frame, which the window manager adds around it.
    const QRect dispo = ecran ? ecran->availableGeometry()
                              : QRect(0, 0, kLargeurDessin + kMargeEcran, kHauteurDessin + kMargeEcran);
    const int hMax = std::max(300, dispo.height() - kMargeEcran);
    const int lMax = std::max(400, dispo.width() - kMargeEcran / 4);
    // The drawing's proportions, as large as both the height and the width allow.
    const double echelle = std::min(double(hMax) / kHauteurDessin, double(lMax) / kLargeurDessin);
    const int w = int(kLargeurDessin * echelle);
    const int h = int(kHauteurDessin * echelle);
    // The pages scroll below their natural size rather than push the window past the
    // screen's edge.
    setMinimumSize(std::min(minimumSizeHint().width(), lMax), std::min(minimumSizeHint().height(), hMax));
    setMaximumSize(dispo.size());
    resize(w, h);
    EchelleX = double(w) / kLargeurDessin;
    EchelleY = double(h) / kHauteurDessin;
}

bool FrmLabo::demarrer()
{
    // Nothing chosen yet: no month, default preferences, the current month to start on.
    agenda->oublierMois();
    prefs = Preferences{};
    MoisDepart = aujourdhui().month() - 1;

    // The agenda page comes first.
    OngletCourant = 1;
    TS->setCurrentIndex(0);

    // The window takes its size before the controls are scaled to it.
    dimensionner();
    Mise_A_Echelle(*this);

    // The grid exists before the year box selects its first year, which draws into it.
    agenda->preparerGrille();
    agenda->remplirAnnees();

    // Today's date on the caption of today's visits.
    LblRVJ->setText(QStringLiteral("Rendez-vous du jour : ") + aujourdhui().toString(QStringLiteral("dd/MM/yyyy")));

    // The data directory, then what a crash or an older program left in it, before
    // anything reads the store.
    CheminBase = resoudreRepertoireDonnees(repProgramme);
    QString erreur;
    // Only a folder that holds a store (or what an interrupted upgrade left of it) is
    // touched: a wrong path gets its message below and nothing written.
    if (QFileInfo(CheminBase).isDir() && !QDir::isRelativePath(CheminBase) &&
        (QFileInfo::exists(cheminDans(CheminBase, kBase)) || QFileInfo::exists(cheminDans(CheminBase, kBaseMiseAJour)))) {
        reglerMasqueDeCreation(CheminBase);
        // A read-only data folder has no lock file: the program still starts, and its
        // writes are refused there anyway.
        if (VerrouBase::prendre(CheminBase, VerrouBase::Mode::Partage, &verrou) == VerrouBase::Resultat::Occupe) {
            critique(QStringLiteral("La base de données est en cours de réparation (Fendrel), sur ce poste ou sur un "
                                    "autre.\n\nRelancez Calvora quand la réparation sera terminée."));
            return false;
        }
        QString compteRendu;
        if (!reprendreMiseAJour(repProgramme, CheminBase, &compteRendu, &erreur)) {
            critique(QStringLiteral("Une mise à jour de la base de données avait été interrompue, et elle n'a pas pu "
                                    "être terminée :\n%1\n\nAucun fichier n'a été supprimé ; faites appel à la "
                                    "personne qui s'occupe de vos sauvegardes.")
                         .arg(erreur));
            return false;
        }
        if (!compteRendu.isEmpty())
            information(compteRendu);
        compteRendu = nettoyerRestes(CheminBase);
        if (!compteRendu.isEmpty())
            information(compteRendu);
        // The store of an older program, a Jet (Access) file: converted before anything
        // else reads it.
        if (formatBase(cheminDans(CheminBase, kBase)) == FormatBase::Jet) {
            information(QStringLiteral("La base de données %1 est au format Access (Jet) d'un ancien programme.\n\n"
                                       "Elle va être convertie au format de Calvora. Le fichier d'origine sera gardé "
                                       "tel quel sous le nom %2, dans le même répertoire.")
                            .arg(QDir::toNativeSeparators(cheminDans(CheminBase, kBase)), nomJetGarde(CheminBase)));
            QString garde;
            const bool ok = [&] {
                const CurseurAttente attente;
                return convertirBaseJet(CheminBase, &garde, &erreur);
            }();
            if (!ok) {
                critique(QStringLiteral("La conversion de la base Access a échoué :\n%1\n\n"
                                        "Votre base n'a pas été modifiée.")
                             .arg(erreur));
                return false;
            }
            information(QStringLiteral("Conversion terminée. La base Access d'origine est gardée sous le nom %1.")
                            .arg(garde));
        }
    }
    const Installation installation = installerBaseLivree(repProgramme, &erreur);
    if (installation == Installation::Echec) {
        critique(QStringLiteral("La base de données livrée n'a pas pu être installée :\n") + erreur);
        return false;
    }
    if (installation == Installation::AMettreAJour && verifierRepertoireDonnees(CheminBase).isEmpty()) {
        information(QStringLiteral("Le programme doit mettre à jour votre base de données."));
        information(QStringLiteral(" La base de données mise à jour sera celle que vous avez choisie, si vous avez "
                                   "changé son chemin.\n\nPar défaut, elle est sur votre dsique, dans le répertoire "
                                   "du programme.\n\nIl sera toujours possible de copier cette base mise à jour, si "
                                   "vous décidez de changer le répertoire des données (menu dédié)"));
        // A safety copy first; a store that cannot even be copied cannot be upgraded.
        const bool ok = [&] {
            const CurseurAttente attente;
            return faireSauvegarde(CheminBase, nullptr, &erreur) && Mettre_A_Jour_Base(repProgramme, CheminBase, &erreur);
        }();
        if (!ok) {
            critique(QStringLiteral("La mise à jour de la base de données a échoué :\n%1\n\n"
                                    "Votre base de données n'a pas été modifiée.")
                         .arg(erreur));
            return false;
        }
        information(QStringLiteral("Mise à jour des bases terminée."));
    }
    const QString probleme = verifierRepertoireDonnees(CheminBase);
    if (!probleme.isEmpty()) {
        critique(probleme);
        return false;
    }

    // Let the window draw before the lists are filled.
    QCoreApplication::processEvents();

    // The doctors first: the store's rows are read for them.
    medecins->Charger_Medecins();

    // The store, now that it is known to be a store of this version.
    store = Store::ouvrir(fichierDonnees(kBase), &erreur);
    if (!store) {
        critique(QStringLiteral("La base de données n'a pas pu être ouverte :\n%1\n%2")
                     .arg(QDir::toNativeSeparators(fichierDonnees(kBase)), erreur));
        return false;
    }

    // Laboratories into the list and the four boxes of the products page.
    laboratoires->chargerListes();

    // From here nothing stops the start.
    // This workstation's preferences, applied in the order they depend on each other.
    chargerPreferences(dossierDuPoste(repProgramme), prefs);
    ChkL->setChecked(prefs.optionListeLabos == 1);
    produits->appliquerChkL();
    // Launch doctor; a position past the end selects nothing.
    if (prefs.optionMedecin != 100 && prefs.optionMedecin < LstMed->count())
        LstMed->setCurrentRow(prefs.optionMedecin);
    // The products page only when the option is on.
    if (prefs.optionProduits) {
        mnuProduits->setChecked(true);
        Historique_Medecin();
    } else {
        mnuProduits->setChecked(false);
        TS->removeTab(2);
    }
    // The catalogue after the page that shows it.
    Charger_Medicaments();
    mnuHeure->setChecked(prefs.optionHeure != 0);
    // The month of the launch doctor, if one was chosen.
    if (medecinChoisi())
        Choisir_Mois(MoisDepart);
    Lblversion->setText(QStringLiteral("Calvora - gestion de la visite médicale  ") + texteVersion());
    focusSurCmdFoc();
    return true;
}

bool FrmLabo::event(QEvent* e)
{
    // The balloons are attached when the window becomes active (once per control).
    if (e->type() == QEvent::WindowActivate)
        attacherBulles(*this);
    return QWidget::event(e);
}

void FrmLabo::closeEvent(QCloseEvent* e)
{
    // The card's pending edits are written before the store is let go.
    ecrireFicheLabo();
    store.reset();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible())
            w->close();
    e->accept();
}

QString FrmLabo::fichierDonnees(const QString& nom) const
{
    return cheminDans(CheminBase, nom);
}

QString FrmLabo::medecinSelectionne() const
{
    return texteSelectionne(LstMed).trimmed();
}

QString FrmLabo::laboSelectionne() const
{
    return texteSelectionne(LstLabo).trimmed();
}

bool FrmLabo::medecinChoisi() const
{
    return !LstMed->selectedItems().isEmpty();
}

bool FrmLabo::laboChoisi() const
{
    return !LstLabo->selectedItems().isEmpty();
}

void FrmLabo::enregistrerPreferences()
{
    QString erreur;
    if (!calvora::enregistrerPreferences(dossierDuPoste(repProgramme), prefs, &erreur))
        critique(QStringLiteral("Les préférences n'ont pas pu être enregistrées dans Vs.ini :\n") + erreur);
}

void FrmLabo::ecrireFicheLabo()
{
    if (laboratoires && store)
        laboratoires->ecrireFiche();
}

void FrmLabo::signalerErreurBase()
{
    critique(QStringLiteral("La base de données n'a pas pu être modifiée :\n") +
             (store ? store->derniereErreur() : QString()));
}

FrmLabo::Lectures::Lectures(FrmLabo& f) : f_(f), avant_(f.store ? f.store->nombreEchecs() : 0)
{
    ++f_.profondeurLectures_;
}

FrmLabo::Lectures::~Lectures()
{
    if (--f_.profondeurLectures_ == 0 && echec())
        critique(QStringLiteral("La base de données n'a pas pu être lue :\n%1\n\n"
                                "Ce qui est affiché peut être incomplet, et rien n'a été enregistré. Réessayez "
                                "dans un instant ; si cela se reproduit, vérifiez l'accès au dossier des données.")
                     .arg(f_.store->derniereErreur()));
}

bool FrmLabo::Lectures::echec() const
{
    return f_.store && f_.store->nombreEchecs() != avant_;
}

bool FrmLabo::sauvegarderAvant()
{
    QString erreur;
    if (faireSauvegarde(CheminBase, nullptr, &erreur))
        return true;
    critique(erreur + QStringLiteral("\n\nLa commande n'a pas été exécutée : libérez de la place ou vérifiez les "
                                     "droits sur le dossier des données, puis recommencez."));
    return false;
}

void FrmLabo::Choisir_Medecin() { medecins->Choisir_Medecin(); }
void FrmLabo::Choisir_Laboratoire() { laboratoires->Choisir_Laboratoire(); }
void FrmLabo::Choisir_Mois(int index) { agenda->Choisir_Mois(index); }
void FrmLabo::Charger_Calendrier() { agenda->Charger_Calendrier(); }
void FrmLabo::Charger_RV_Medecin() { agenda->Charger_RV_Medecin(); }
void FrmLabo::Charger_RV_Labo() { agenda->Charger_RV_Labo(); }

QStringList FrmLabo::medecinsInscrits() const
{
    QStringList r;
    for (int i = 0; i < LstMed->count(); ++i)
        r << LstMed->item(i)->text().trimmed();
    return r;
}

void FrmLabo::rafraichirVisites()
{
    agenda->Charger_RV_Labo();
    agenda->Charger_Calendrier();
    agenda->Charger_RV_Medecin();
}
void FrmLabo::Charger_Produits_Visite(const QString& labo) { produits->Charger_Produits_Visite(labo); }
void FrmLabo::Historique_Medecin() { produits->Historique_Medecin(); }
void FrmLabo::Charger_Medicaments() { produits->Charger_Medicaments(); }

} // namespace calvora
