#pragma once
// FrmLabo, the main window: one frame that owns the controls and the startup order,
// with one "room" per subsystem (doctors, laboratories, agenda) owning the handlers of
// its controls. Rooms call each other only through the named routines of this frame.
#include "store/Preferences.h"
#include "store/Store.h"
#include "store/Verrou.h"

#include <QWidget>
#include <array>
#include <memory>

class QCheckBox;
class QScrollArea;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QAction;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QToolButton;

namespace calvora {

class ListeChoix;
class EtiquetteCliquable;
class MedecinsUi;
class LaboratoiresUi;
class AgendaUi;
class ProduitsUi;
class MaintenanceUi;
class BoiteSimple;

class FrmLabo : public QWidget {
    Q_OBJECT
public:
    explicit FrmLabo(const QString& repProgramme, QWidget* parent = nullptr);
    ~FrmLabo() override;

    // The startup sequence. False when the program cannot go on (the reason was shown).
    bool demarrer();

    // --- Named routines other rooms call.
    void Choisir_Medecin();
    void Choisir_Laboratoire();
    void Choisir_Mois(int index);
    void Charger_Calendrier();
    void Charger_RV_Medecin();
    void Charger_RV_Labo();
    // The doctors of the list, in its order, without the list's leading blanks.
    QStringList medecinsInscrits() const;
    // After visits changed: the laboratory's visits, the month grid, the doctor's lists.
    void rafraichirVisites();
    // The saved products of the visit of labo (by default the products page's laboratory).
    void Charger_Produits_Visite(const QString& labo = QString());
    void Historique_Medecin();
    void Charger_Medicaments();

    void focusSurCmdFoc();
    void afficherOnglet(int numero); // 1..3
    // Rewrites Vs.ini, saying so when it cannot be written.
    void enregistrerPreferences();
    // Writes the laboratory card's pending edits (before the store is let go).
    void ecrireFicheLabo();
    // Reports a store write that failed.
    void signalerErreurBase();
    // A safety copy of the store before a command that removes or replaces data; false
    // (after saying so) when none could be made, and the command then does nothing.
    bool sauvegarderAvant();
    int profondeurLectures_ = 0;
    QString fichierDonnees(const QString& nom) const;
    // Trimmed selected lines ("" when none).
    QString medecinSelectionne() const;
    QString laboSelectionne() const;
    bool medecinChoisi() const;
    bool laboChoisi() const;

    // --- Configuration and shared state
    QString repProgramme;
    QString CheminBase;
    Preferences prefs;
    std::unique_ptr<Store> store;
    // One user command's reads of the store. A read that failed is reported once, when
    // the outermost command ends, like a failed write; a command that needs its reads
    // to decide stops early by asking echec().
    class Lectures {
    public:
        explicit Lectures(FrmLabo& f);
        ~Lectures();
        bool echec() const;
        Lectures(const Lectures&) = delete;
        Lectures& operator=(const Lectures&) = delete;

    private:
        FrmLabo& f_;
        int avant_;
    };
    // Held while the program runs: the repair tool waits for every main program to end.
    std::unique_ptr<VerrouBase> verrou;
    int OngletCourant = 1;
    int MoisDepart = 0;
    double EchelleX = 1.0;
    double EchelleY = 1.0;

    // --- Controls of the frame
    QFrame* PctMenu = nullptr;
    std::array<QToolButton*, 10> menu{};
    QScrollArea* defilement = nullptr;
    QTabWidget* TS = nullptr;
    std::array<QWidget*, 3> PctTab{};
    ListeChoix* LstMed = nullptr;
    ListeChoix* LstLabo = nullptr;
    ListeChoix* LstRVJour = nullptr;
    QListWidget* LstHist = nullptr;
    QLabel* LblRVJ = nullptr;
    QLabel* Lblversion = nullptr;
    QPushButton* cmdFoc = nullptr;
    QToolButton* CmdR = nullptr;
    QToolButton* CmdRL_VM = nullptr;
    // The column of the four captioned lists.
    QWidget* colonneListes = nullptr;

    // Agenda tab
    QComboBox* CboAn = nullptr;
    std::array<EtiquetteCliquable*, 12> EtMois{};
    QLabel* LblMois = nullptr;
    QTableWidget* FG = nullptr;
    QLabel* LblMed = nullptr;
    QPushButton* CmdRV = nullptr;
    QPushButton* CmdConnaitre = nullptr;
    QFrame* PctRV = nullptr;
    QLabel* LblDateRV = nullptr;
    QPushButton* CmdEnr = nullptr;
    QPushButton* CmdAnn = nullptr;
    QFrame* PctListe = nullptr;
    QLabel* LblMedListe = nullptr;
    QLabel* LblListe = nullptr;
    QListWidget* LstListe = nullptr;
    QPushButton* CmdListeQuitte = nullptr;

    // Laboratory tab
    QLabel* LBlLabo = nullptr;
    std::array<QLineEdit*, 5> TextVM{};
    std::array<QLineEdit*, 3> TxtTel{}; // indexes 1 and 2
    QPlainTextEdit* TxtCommune = nullptr;
    QPlainTextEdit* Text4 = nullptr;
    QPlainTextEdit* Text5 = nullptr;
    QLabel* LblLaboratoire = nullptr;
    QLabel* LblPass = nullptr;
    // Whose allowance LblPass shows.
    QLabel* LblPassMed = nullptr;
    QToolButton* CmdPassage = nullptr;
    QToolButton* CmdVoirMdp = nullptr;
    QLabel* LblMedRV = nullptr;
    ListeChoix* LstRV = nullptr;

    // Products tab
    QLabel* LblS = nullptr;
    QLabel* LblH = nullptr;
    QComboBox* CboLs = nullptr;
    QComboBox* CboDs = nullptr;
    QComboBox* CboLh = nullptr;
    QComboBox* CboDh = nullptr;
    BoiteSimple* CboPr = nullptr;
    QComboBox* CboPrPr = nullptr;
    QDateEdit* DTP = nullptr;
    QListWidget* LstPr = nullptr;
    QListWidget* LstHistPr = nullptr;
    QPushButton* CmdAjoutePr = nullptr;
    QPushButton* CmdRetirePr = nullptr;
    QPushButton* CmdEnrPr = nullptr;
    QPushButton* CmdTH = nullptr;
    QCheckBox* ChkL = nullptr;

    // Pop-up menus
    QMenu* mnuParametres = nullptr;
    QMenu* mnuOptions = nullptr;
    QMenu* mnuAPropos = nullptr;
    QMenu* mnuparaAG = nullptr;
    QAction* mnuSansRV = nullptr;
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
    QAction* mnuRepare = nullptr;
    QAction* mnuEcrire = nullptr;
    QAction* mnuSite = nullptr;
    QAction* mnuAP = nullptr;

    // Rooms
    std::unique_ptr<MedecinsUi> medecins;
    std::unique_ptr<LaboratoiresUi> laboratoires;
    std::unique_ptr<AgendaUi> agenda;
    std::unique_ptr<ProduitsUi> produits;
    std::unique_ptr<MaintenanceUi> maintenance;

    // Toolbar dispatch by index.
    void cliquerMenu(int index);
    // The pop-up menu a toolbar button opened last (tests read it instead of a screen).
    QMenu* dernierMenuOuvert = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool event(QEvent* e) override;

private:
    void construire();
    QWidget* construirePageAgenda();
    QWidget* construirePageLabo();
    QWidget* construirePageProduits();
    void construireMenus();
    void changerOnglet(int index);
    void dimensionner();
};

// The version line's end: "[Version 1.1.1]".
QString texteVersion();

} // namespace calvora
