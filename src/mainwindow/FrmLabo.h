#pragma once
// FrmLabo, the main window. It holds the toolbar, the tab strip and the pop-up menus,
// the store and the preferences, the startup and exit sequences, and the sequences
// whose order matters (choosing a doctor, a laboratory, a visit of today). The pages
// (list column, agenda, laboratory card, products) own their controls; the
// administration of doctors and laboratories writes the store and says what changed;
// connecter() makes every connection between them, in one place.
#include "pages/Contexte.h"
#include "common/FichierTexte.h"
#include "labs/SuiviLabos.h"
#include "maintenance/MaintenanceUi.h"
#include "store/BaseEnService.h"
#include "store/Preferences.h"
#include "store/Store.h"

#include <QDate>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QTimer;
class QToolButton;

namespace calvora {

class AdministrationLabos;
class AdministrationMedecins;
class AgendaEnLigne;
class ColonneListes;
class PageAgenda;
class PageLabo;
class PageProduits;

class FrmLabo : public QWidget, public Contexte, public FenetreMaintenance {
    Q_OBJECT
public:
    explicit FrmLabo(const QString& repProgramme, QWidget* parent = nullptr);
    ~FrmLabo() override;

    // The startup sequence. False when the program cannot go on (the reason was shown).
    bool demarrer();
    // The data folder of this run, instead of the one CheminBase.cfg names (which is not
    // rewritten).
    void imposerDossierDonnees(const QString& dossier) { dossierImpose_ = dossier; }

    // The routines that run across pages, in the order the pages depend on.
    void Choisir_Medecin();
    void Choisir_Laboratoire();
    void Choisir_Mois(int index);
    void Charger_Calendrier();
    void Charger_RV_Medecin();
    void Charger_RV_Labo();
    void Charger_Produits_Visite(const QString& labo = QString());
    void Historique_Medecin();
    void Charger_Medicaments();
    // The laboratories read and put in the list and the products page's four boxes, as
    // the start does; a read that failed is said and leaves them empty.
    void Charger_Labos();
    // After visits changed: the laboratory's visits, the month grid, the doctor's lists.
    void rafraichirVisites() override;
    // Writes the laboratory card's pending edits (before the store is let go).
    void ecrireFicheLabo() override;

    // What the pages are lent.
    // The store and the data folder are those of the store in use (baseEnService_).
    Store* base() const override { return baseEnService_.store(); }
    Preferences& preferences() override { return prefs_; }
    void enregistrerPreferences() override;
    QString repertoireDonnees() const override { return baseEnService_.dossier(); }
    QString fichierDonnees(const QString& nom) const override { return baseEnService_.fichier(nom); }
    void signalerErreurBase() override;
    void baseModifiee() override;
    bool sauvegarderAvant() override;
    std::function<bool()> copieAvantEcriture(QString* erreur) override;
    // A safety copy that could not be made (erreur, in French): the command was not run.
    void signalerSauvegardeManquee(const QString& erreur) override;
    // What the maintenance commands ask besides.
    std::optional<int> moisAffiche() const override;
    QString anneeAffichee() const override;
    void fermer() override { close(); }
    void rendreFocus() override;
    void afficherOnglet(int numero) override; // 1..3
    int ongletCourant() const override { return ongletCourant_; }
    QWidget* fenetre() override { return this; }
    QString medecinSelectionne() const override;
    QString laboSelectionne() const override;
    QString ligneMedecin() const override;
    bool medecinChoisi() const override;
    bool laboChoisi() const override;
    std::optional<qint64> numLaboSelectionne() const override;
    QStringList medecinsInscrits() const override;
    QStringList labosInscrits() const override;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool event(QEvent* e) override;

private:
    // The shipped store put in place, or the practice's brought to this version: the
    // part of the start that concerns a store file. False when the start stops. What is
    // to be told once the store is shared again goes to *aDire.
    bool installerEtMettreAJour(QStringList* aDire);
    bool mettreAuFormat(QStringList* aDire);

    void construire();
    void construireMenus();
    void connecter();
    void cliquerMenu(int index);
    void changerOnglet(int index);
    void dimensionner();
    // The sequences that follow an administration command or a list's choice.
    void Choisir_RV_Jour(const QString& labo);
    // A laboratory added here, once the lists show it: chosen, its card to fill in.
    void laboAjoute(qint64 num);
    // A laboratory row gone, here or elsewhere: the views let it go.
    void laboRetire(const LigneLabo& l);
    void medecinAjoute(const QString& nom);
    void medecinSupprime();
    void basculerOptionProduits();
    // The periodic look (and the window's activation), skipped under a dialog: the day,
    // and what other workstations changed (below, and the files the pages show).
    void veiller();
    // A window left open overnight follows the calendar: today's visits, the history,
    // today's mark on the grid and the years offered are those of the new day.
    void suivreLeJour();
    // No Medecin.ini: the doctors the store names are offered for the list (an older
    // program's folder brought without it), or the user is told to add them.
    void inscrireMedecinsDeLaBase();
    // Medecin.ini changed by another workstation: the doctors' list follows; when the
    // doctor chosen is gone, as when he is removed here.
    void suivreLesMedecins();
    // Every write to the store reaches the views here, made on this workstation (told
    // by baseModifiee()) or on another (seen by the periodic look): the laboratories'
    // rows compared by number and their changes told (SuiviLabos), then the month, the
    // overview, today's visits, the laboratory's visits and allowance, the top of the
    // history and of the products history read again. A write known to have changed
    // only visits (labos false) leaves the laboratories' rows unread.
    void suivreLaBase(bool labos = true);

    QString repProgramme_;
    QString dossierImpose_;
    Preferences prefs_;
    // Why Vs.ini could not be read at the start; empty when it was.
    QString prefsIllisibles_;
    // The store, its folder and this program's share of it, held while the program runs
    // (the repair tool waits for every main program to end); the maintenance commands
    // switch or replace them through it.
    BaseEnService baseEnService_;
    // The laboratories' rows as the views hold them.
    SuiviLabos suivi_;
    int ongletCourant_ = 1;
    // The month the agenda starts on, and its year.
    int moisDepart_ = 0;
    int anDepart_ = 0;
    // The day the window shows as today, and the timer that looks for the next one and
    // for other workstations' changes.
    QDate jour_;
    QTimer* veille_ = nullptr;
    // The look taken when the window comes back to the front, a double click's time
    // later (see event()).
    QTimer* veilleActivation_ = nullptr;
    // Medecin.ini as the doctors' list shows it.
    EmpreinteFichier medecinsVus_;
    double echelleX_ = 1.0;
    double echelleY_ = 1.0;

    QFrame* PctMenu = nullptr;
    // The toolbar's buttons 0 to 5 (the card and products pages own 6 to 9).
    std::array<QToolButton*, 6> menu{};
    QLabel* Lblversion = nullptr;
    QScrollArea* defilement = nullptr;
    QTabWidget* TS = nullptr;
    QPushButton* cmdFoc = nullptr;

    QMenu* mnuParametres = nullptr;
    QMenu* mnuOptions = nullptr;
    QMenu* mnuAPropos = nullptr;
    QMenu* mnuparaAG = nullptr;
    QAction* mnuSansRV = nullptr;
    QAction* mnuBilan = nullptr;
    QAction* mnuMax = nullptr;
    QAction* mnuVoirRV = nullptr;
    QAction* mnuSelMed = nullptr;
    QAction* mnuHeure = nullptr;
    QAction* mnuProduits = nullptr;
    QAction* mnuDeplaceBDD = nullptr;
    QAction* mnuCheminBDD = nullptr;
    QAction* mnurenomlabo = nullptr;
    QAction* mnuSuplabo = nullptr;
    QAction* mnuSupMed = nullptr;
    QAction* mnusupRV = nullptr;
    QAction* mnuPurger = nullptr;
    QAction* mnuSauvegarder = nullptr;
    QAction* mnuExporter = nullptr;
    QAction* mnuImprimerJour = nullptr;
    QAction* mnuImprimerMois = nullptr;
    QAction* mnuImprimerFiche = nullptr;
    QAction* mnuRestaurer = nullptr;
    QAction* mnuServeur = nullptr;
    QAction* mnuRepare = nullptr;
    QAction* mnuEcrire = nullptr;
    QAction* mnuSite = nullptr;
    QAction* mnuAP = nullptr;
    QAction* mnuAgendaEnLigne = nullptr;
    QAction* mnuJournal = nullptr;
    QAction* mnuAnnuler = nullptr;
    // The doctors' calendars on a calendar server, and the line that says their
    // publication is late.
    AgendaEnLigne* agendaEnLigne_ = nullptr;
    QLabel* lblPublication = nullptr;

    ColonneListes* colonne_ = nullptr;
    PageAgenda* agenda_ = nullptr;
    PageLabo* labo_ = nullptr;
    PageProduits* produits_ = nullptr;
    std::unique_ptr<AdministrationMedecins> medecins_;
    std::unique_ptr<AdministrationLabos> labos_;
    std::unique_ptr<MaintenanceUi> maintenance_;
};

// The version line's end: "[Version 1.1.1]".
QString texteVersion();

} // namespace calvora
