/*
 * Builds the main window and wires it together. The constructor runs construire(), which lays out
 * the toolbar, the scrolling body (list column plus tab strip), the publication line and an
 * off-screen focus button, then creates the pop-up menus. It then makes the two look timers, the
 * doctor, laboratory and maintenance administrations and the online agenda, and calls connecter()
 * last, once every object it links exists. Choices made in the list column and signals from the
 * pages funnel into the Choisir_* sequences, which call the pages in a fixed order. The remaining
 * methods forward to the list column, the agenda or the products page, so pages ask the window
 * rather than each other.
 */
#include "mainwindow/FrmLabo.h"
#include "maintenance/FrmJournal.h"

#include "agenda/AgendaEnLigne.h"
#include "agenda/Calendrier.h"
#include "agenda/FrmBilan.h"
#include "agenda/PageAgenda.h"
#include "common/Dialogues.h"
#include "common/Horloge.h"
#include "pages/ListesUi.h"
#include "doctors/AdministrationMedecins.h"
#include "doctors/Medecins.h"
#include "labs/AdministrationLabos.h"
#include "labs/PageLabo.h"
#include "maintenance/MaintenanceUi.h"
#include "mainwindow/ColonneListes.h"
#include "mainwindow/FrmApropos.h"
#include "mainwindow/Onglets.h"
#include "products/PageProduits.h"

#include <QAction>
#include <QCursor>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace calvora {

QString texteVersion()
{
    // Each %n is filled by the next arg() in turn, so the major, minor and patch macros appear in
    // that order.
    return QStringLiteral("[Version %1.%2.%3]")
        .arg(CALVORA_VERSION_MAJOR)
        .arg(CALVORA_VERSION_MINOR)
        .arg(CALVORA_VERSION_PATCH);
}

namespace {
// The body's layout. A word-wrapped label anywhere in the pages gives the body a height
// for its width, and a scroll area sizes such a body to its preferred height rather
// than to what it can be shrunk to: the pages would scroll on a screen where they fit.
class DispositionCorps : public QHBoxLayout {
public:
    using QHBoxLayout::QHBoxLayout;
    // Only the flag is overridden; the boxes are still laid out side by side as in any
    // QHBoxLayout.
    bool hasHeightForWidth() const override { return false; }
};
} // namespace

// The order matters. construire() creates lblPublication before AgendaEnLigne receives it.
// connecter() comes last because it connects to medecins_, labos_, maintenance_ and
// agendaEnLigne_, which are null until the lines above run.
FrmLabo::FrmLabo(const QString& rep, QWidget* parent) : QWidget(parent), repProgramme_(rep)
{
    setObjectName(QStringLiteral("FrmLabo"));
    setWindowTitle(QStringLiteral("    Gestion de la visite médicale"));
    construire();
    // A look every few seconds: the date, and the store's count of other workstations'
    // commits (one page read when nothing changed).
    veille_ = new QTimer(this);
    veille_->setObjectName(QStringLiteral("veille"));
    // Both timers end in the same veiller() slot; this one repeats, and the single-shot one gives
    // one look per activation.
    veille_->setInterval(std::chrono::seconds(10));
    connect(veille_, &QTimer::timeout, this, &FrmLabo::veiller);
    veilleActivation_ = new QTimer(this);
    veilleActivation_->setObjectName(QStringLiteral("veilleActivation"));
    veilleActivation_->setSingleShot(true);
    connect(veilleActivation_, &QTimer::timeout, this, &FrmLabo::veiller);
    medecins_ = std::make_unique<AdministrationMedecins>(*this);
    labos_ = std::make_unique<AdministrationLabos>(*this);
    // FrmLabo derives from both Contexte and FenetreMaintenance, so the same window can fill both
    // of these parameters.
    maintenance_ = std::make_unique<MaintenanceUi>(baseEnService_, *this, *this, repProgramme_);
    agendaEnLigne_ = new AgendaEnLigne(*this, lblPublication, this);
    connecter();
}

// Defined here rather than in the header, so the unique_ptr members, whose types the header only
// forward-declares, are destroyed where those types are complete.
FrmLabo::~FrmLabo() = default;

void FrmLabo::construire()
{
    // From top to bottom: toolbar, scrolling body (stretch 1, so it takes the spare height), then
    // the publication line.
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(6, 6, 6, 6);
    racine->setSpacing(6);

    // Toolbar
    PctMenu = nomme(new QFrame(this), "PctMenu");
    PctMenu->setFrameShape(QFrame::StyledPanel);
    PctMenu->setStyleSheet(QStringLiteral("QFrame#PctMenu { background: #e8eef5; }"));
    auto* barre = new QHBoxLayout(PctMenu);
    barre->setContentsMargins(4, 2, 4, 2);
    // A button's position in this table is its index: 0 doctor, 1 laboratory, 2 parameters, 3
    // quit, 4 options, 5 about. cliquerMenu() and connecter() rely on these numbers.
    struct Bouton { const char* texte; QStyle::StandardPixmap image; };
    const Bouton boutons[6] = {
        {"Médecin", QStyle::SP_FileDialogNewFolder},       {"Laboratoire", QStyle::SP_FileIcon},
        {"Paramètres", QStyle::SP_FileDialogDetailedView}, {"Quitter", QStyle::SP_DialogCloseButton},
        {"Options", QStyle::SP_ComputerIcon},              {"A propos", QStyle::SP_MessageBoxInformation},
    };
    for (int i = 0; i < 6; ++i) {
        menu[i] = new QToolButton(PctMenu);
        menu[i]->setObjectName(QStringLiteral("menu_%1").arg(i));
        // i is captured by value, so each button passes its own index.
        connect(menu[i], &QToolButton::clicked, this, [this, i] { cliquerMenu(i); });
        // The table's texts hold accented letters, so they are read as UTF-8.
        menu[i]->setText(QString::fromUtf8(boutons[i].texte));
        menu[i]->setIcon(style()->standardIcon(boutons[i].image));
        menu[i]->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        menu[i]->setIconSize(QSize(24, 24));
        menu[i]->setMinimumWidth(78);
        menu[i]->setAutoRaise(true);
        barre->addWidget(menu[i]);
    }
    // The stretch pushes the version label to the right end of the toolbar.
    barre->addStretch(1);
    Lblversion = nomme(new QLabel(PctMenu), "Lblversion");
    Lblversion->setStyleSheet(QStringLiteral("color: #3b4a5a;"));
    barre->addWidget(Lblversion);
    racine->addWidget(PctMenu);

    // Below the toolbar, everything scrolls when the screen is smaller than what the
    // pages need: the window always fits the screen and every control stays reachable.
    defilement = nomme(new QScrollArea(this), "defilement");
    // A resizable widget lets the body grow to fill the viewport when the window is larger than
    // the pages need.
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    // Created without a parent; setWidget() below hands it to the scroll area, which then owns it.
    auto* contenu = new QWidget;
    auto* corps = new DispositionCorps(contenu);
    corps->setContentsMargins(0, 0, 0, 0);
    corps->setSpacing(8);
    racine->addWidget(defilement, 1);

    // Adding it to corps reparents it into contenu, whatever parent it was given here.
    colonne_ = new ColonneListes(*this, this);
    corps->addWidget(colonne_);

    // addTab() reparents each page into the tab widget. The tab order sets the numbers 1 to 3 used
    // by afficherOnglet() and ongletCourant_.
    TS = nomme(new Onglets(this), "TS");
    agenda_ = new PageAgenda(*this);
    labo_ = new PageLabo(*this);
    produits_ = new PageProduits(*this);
    TS->addTab(agenda_, QStringLiteral("Agenda"));
    TS->addTab(labo_, QStringLiteral("Laboratoire"));
    TS->addTab(produits_, QStringLiteral("Produits présentés"));
    // Connected after the tabs are added, so the currentChanged fired by the first addTab() never
    // reaches changerOnglet() during construction.
    connect(TS, &QTabWidget::currentChanged, this, &FrmLabo::changerOnglet);
    corps->addWidget(TS, 1);
    defilement->setWidget(contenu);

    // One discreet line when the doctors' calendars are late (never a box per visit).
    lblPublication = nomme(new QLabel(this), "lblPublication");
    lblPublication->setWordWrap(true);
    lblPublication->setStyleSheet(QStringLiteral("color: #8a4b00;"));
    // Starts hidden; the AgendaEnLigne object is given this label.
    lblPublication->hide();
    racine->addWidget(lblPublication);

    // Out of sight: it takes the focus so that no visible box keeps a caret.
    cmdFoc = nomme(new QPushButton(this), "cmdFoc");
    // It is placed outside the window's visible area but stays a shown, focusable child;
    // rendreFocus() sends the focus here.
    cmdFoc->setGeometry(-500, -500, 10, 10);

    construireMenus();
}

void FrmLabo::construireMenus()
{
    // These menus are parented to the window and belong to no menu bar; cliquerMenu() pops them up
    // under the pointer.
    mnuParametres = nomme(new QMenu(QStringLiteral("Parametres"), this), "mnuParametres");
    mnuparaAG = mnuParametres->addMenu(QStringLiteral("Paramètres Agenda"));
    mnuparaAG->setObjectName(QStringLiteral("mnuparaAG"));
    mnuSansRV = mnuparaAG->addAction(QStringLiteral("Jours sans RV pour congés, absence..."));
    mnuMax = mnuparaAG->addAction(QStringLiteral("Nombre maximum de labos reçus par jour"));
    mnuVoirRV = mnuparaAG->addAction(QStringLiteral("Voir les RV d'un mois pour un médecin"));

    mnuOptions = nomme(new QMenu(QStringLiteral("Options"), this), "mnuOptions");
    mnuSelMed = mnuOptions->addAction(QStringLiteral("Sélectionner un Médecin à l'ouverture du programme"));
    mnuHeure = mnuOptions->addAction(QStringLiteral("Enregistrer l'heure des RV"));
    // Only the check state is set here; the triggered handler in connecter() reads it.
    mnuHeure->setCheckable(true);
    mnuOptions->addSeparator();
    mnuProduits = mnuOptions->addAction(QStringLiteral("Gèrer les produits présentés"));
    mnuProduits->setCheckable(true);
    mnuOptions->addSeparator();
    mnuDeplaceBDD = mnuOptions->addAction(QStringLiteral("Copier et déplacer des fichiers de données"));
    mnuCheminBDD = mnuOptions->addAction(QStringLiteral("Changer le chemin de la base de données"));
    mnuOptions->addSeparator();
    mnurenomlabo = mnuOptions->addAction(QStringLiteral("Renommer un labo"));
    mnuSuplabo = mnuOptions->addAction(QStringLiteral("Supprimer un labo"));
    mnuOptions->addSeparator();
    mnuSupMed = mnuOptions->addAction(QStringLiteral("Supprimer un médecin"));
    mnuOptions->addSeparator();
    mnusupRV = mnuOptions->addAction(QStringLiteral("Supprimer un Rendez-vous"));
    mnuPurger = mnuOptions->addAction(QStringLiteral("Purger les Rendez-vous"));
    mnuOptions->addSeparator();
    mnuRepare = mnuOptions->addAction(QStringLiteral("Réparer et compacter la base de données"));
    mnuOptions->addSeparator();
    auto* imprimer = mnuOptions->addMenu(QStringLiteral("Imprimer"));
    mnuImprimerJour = imprimer->addAction(QStringLiteral("Les rendez-vous du jour"));
    mnuImprimerMois = imprimer->addAction(QStringLiteral("Le mois du médecin"));
    mnuImprimerFiche = imprimer->addAction(QStringLiteral("La fiche du laboratoire"));
    mnuBilan = mnuOptions->addAction(QStringLiteral("Bilan de l'année…"));
    mnuBilan->setObjectName(QStringLiteral("mnuBilan"));
    // The report dialog lives on the stack and is modal: exec() blocks until it closes, and it is
    // destroyed when the lambda returns.
    connect(mnuBilan, &QAction::triggered, this, [this] { FrmBilan(*this, this).exec(); });
    mnuJournal = mnuOptions->addAction(QStringLiteral("Journal des modifications…"));
    connect(mnuJournal, &QAction::triggered, this, [this] { FrmJournal(*this, this).exec(); });
    // Ctrl+Z: this workstation's last change undone, after a question naming it. Not
    // while a box of the window is being typed in: there it undoes the typing.
    mnuAnnuler = new QAction(QStringLiteral("Annuler la dernière modification"), this);
    mnuAnnuler->setShortcut(QKeySequence::Undo);
    mnuAnnuler->setShortcutContext(Qt::WindowShortcut);
    // A shortcut fires only for an action added to a widget. This action sits in no menu, so
    // without this line Ctrl+Z would do nothing.
    addAction(mnuAnnuler);
    connect(mnuAnnuler, &QAction::triggered, this, [this] { annulerDerniereModification(*this); });
    mnuExporter = mnuOptions->addAction(QStringLiteral("Exporter les rendez-vous vers un agenda (iCalendar)…"));
    mnuAgendaEnLigne = mnuOptions->addAction(QStringLiteral("Agenda en ligne…"));
    mnuSauvegarder = mnuOptions->addAction(QStringLiteral("Sauvegarder maintenant"));
    mnuRestaurer = mnuOptions->addAction(QStringLiteral("Restaurer une sauvegarde…"));
    mnuServeur = mnuOptions->addAction(QStringLiteral("Copier la base vers un serveur PostgreSQL…"));

    mnuAPropos = nomme(new QMenu(QStringLiteral("A propos"), this), "mnuAPropos");
    mnuEcrire = mnuAPropos->addAction(QStringLiteral("M'écrire ..."));
    mnuSite = mnuAPropos->addAction(QStringLiteral("Mon site Ouaib ..."));
    mnuAP = mnuAPropos->addAction(QStringLiteral("A propos ..."));

    connect(mnuAP, &QAction::triggered, this, [this] {
        // A modal dialog on the stack, parented to the window so it opens centred over it.
        FrmApropos fenetre(this);
        fenetre.exec();
    });
    // true asks for the mail address with its subject; the site entry below takes no argument.
    connect(mnuEcrire, &QAction::triggered, this, [] { confierAuBureau(adresseCourrielAuteur(true)); });
    connect(mnuSite, &QAction::triggered, this, [] { confierAuBureau(adresseSiteAuteur()); });

    struct Nom { QAction* a; const char* n; };
    // Every action gets a name after all of them exist, so each one can be found with findChild.
    // mnuparaAG and mnuBilan were named where they were made, and the menus by nomme().
    for (const Nom& x : {Nom{mnuSansRV, "mnuSansRV"}, Nom{mnuMax, "mnuMax"}, Nom{mnuVoirRV, "mnuVoirRV"},
                         Nom{mnuSelMed, "mnuSelMed"}, Nom{mnuHeure, "mnuHeure"}, Nom{mnuProduits, "mnuProduits"},
                         Nom{mnuDeplaceBDD, "mnuDeplaceBDD"}, Nom{mnuCheminBDD, "mnuCheminBDD"},
                         Nom{mnurenomlabo, "mnurenomlabo"}, Nom{mnuSuplabo, "mnuSuplabo"},
                         Nom{mnuSupMed, "mnuSupMed"}, Nom{mnusupRV, "mnusupRV"}, Nom{mnuPurger, "mnuPurger"},
                         Nom{mnuRepare, "mnuRepare"}, Nom{mnuEcrire, "mnuEcrire"}, Nom{mnuSite, "mnuSite"},
                         Nom{mnuAP, "mnuAP"}, Nom{mnuImprimerJour, "mnuImprimerJour"},
                         Nom{mnuImprimerMois, "mnuImprimerMois"}, Nom{mnuImprimerFiche, "mnuImprimerFiche"},
                         Nom{mnuExporter, "mnuExporter"}, Nom{mnuSauvegarder, "mnuSauvegarder"},
                         Nom{mnuRestaurer, "mnuRestaurer"}, Nom{mnuServeur, "mnuServeur"},
                         Nom{mnuAgendaEnLigne, "mnuAgendaEnLigne"}, Nom{mnuJournal, "mnuJournal"},
                         Nom{mnuAnnuler, "mnuAnnuler"}})
        x.a->setObjectName(QLatin1String(x.n));
}

// Qt calls the slots of one signal in the order they were connected. The list column is therefore
// connected before the card and the products page wherever they share a signal.
void FrmLabo::connecter()
{
    // The list column: a choice runs the frame's sequence, a double click deletes.
    connect(colonne_, &ColonneListes::medecinChoisiSignal, this, &FrmLabo::Choisir_Medecin);
    connect(colonne_, &ColonneListes::laboChoisiSignal, this, &FrmLabo::Choisir_Laboratoire);
    connect(colonne_, &ColonneListes::medecinASupprimer, medecins_.get(), &AdministrationMedecins::Supprimer_Medecin);
    connect(colonne_, &ColonneListes::laboASupprimer, labos_.get(), &AdministrationLabos::Supprimer_Laboratoire);
    connect(agenda_, &PageAgenda::rendezVousDepose, colonne_,
            [this](const QString& ligne, const QDate& jour) { colonne_->deplacerVisiteDuJour(ligne, jour); });
    connect(colonne_, &ColonneListes::visiteDuJourChoisie, this, &FrmLabo::Choisir_RV_Jour);

    // The agenda page.
    connect(agenda_, &PageAgenda::visitesChangees, this, &FrmLabo::rafraichirVisites);
    connect(agenda_, &PageAgenda::passageARelire, labo_, &PageLabo::lirePassage);
    connect(agenda_, &PageAgenda::autresPostesAVoir, this, &FrmLabo::veiller);
    // Number 2 is the laboratory tab, shown before it lists the passages.
    connect(agenda_, &PageAgenda::montrerPassages, this, [this] {
        afficherOnglet(2);
        labo_->montrerPassages();
    });
    connect(agenda_, &PageAgenda::apercuOuvert, this, [this](bool ouvert) {
        // Only closing the overview makes the entry visible again; opening it just changes the
        // text to the way back.
        if (!ouvert)
            mnuVoirRV->setVisible(true);
        mnuVoirRV->setText(ouvert ? QStringLiteral("Revenir à l'agenda")
                                  : QStringLiteral("Voir les RV d'un mois pour un médecin"));
    });
    connect(mnuVoirRV, &QAction::triggered, agenda_, &PageAgenda::voirRV);

    // The laboratory card.
    connect(labo_, &PageLabo::visitesChangees, this, &FrmLabo::rafraichirVisites);

    // The laboratories' rows, changed here or elsewhere: each view follows its rows by
    // their number. The list first: the card and the boxes follow the choice it keeps.
    connect(&suivi_, &SuiviLabos::laboAjoute, colonne_, &ColonneListes::ajouterLabo);
    connect(&suivi_, &SuiviLabos::laboAjoute, produits_, &PageProduits::ajouterLabo);
    connect(&suivi_, &SuiviLabos::laboRenomme, colonne_, &ColonneListes::renommerLabo);
    connect(&suivi_, &SuiviLabos::laboRenomme, produits_, &PageProduits::renommerLabo);
    connect(&suivi_, &SuiviLabos::laboRenomme, labo_, &PageLabo::laboRenomme);
    connect(&suivi_, &SuiviLabos::ficheChangee, labo_, &PageLabo::ficheChangee);
    connect(&suivi_, &SuiviLabos::ficheChangee, produits_, &PageProduits::ficheChangee);
    connect(&suivi_, &SuiviLabos::laboRetire, this, &FrmLabo::laboRetire);

    // The administration of laboratories, and the pages that follow it.
    connect(menu[1], &QToolButton::clicked, labos_.get(), &AdministrationLabos::Ajouter_Laboratoire);
    connect(mnurenomlabo, &QAction::triggered, labos_.get(), &AdministrationLabos::Renommer_Laboratoire);
    // Deletion is not a menu command: the entry only explains the double click, and the list
    // column's laboASupprimer runs the removal.
    connect(mnuSuplabo, &QAction::triggered, this,
            [] { information(QStringLiteral("Faites un double click sur le laboratoire à supprimer.")); });
    connect(labos_.get(), &AdministrationLabos::ficheAEcrire, labo_, &PageLabo::ecrireFiche);
    connect(labos_.get(), &AdministrationLabos::choixAOublier, colonne_, &ColonneListes::oublierLabo);
    connect(labos_.get(), &AdministrationLabos::laboAjoute, this, &FrmLabo::laboAjoute);

    // The administration of doctors.
    connect(menu[0], &QToolButton::clicked, medecins_.get(), &AdministrationMedecins::Ajouter_Medecin);
    connect(mnuSupMed, &QAction::triggered, this,
            [] { information(QStringLiteral("Faites un double click sur le médecin à supprimer.")); });
    connect(mnuSelMed, &QAction::triggered, medecins_.get(), &AdministrationMedecins::choisirMedecinDemarrage);
    connect(mnuMax, &QAction::triggered, medecins_.get(), &AdministrationMedecins::Fixer_Maximum_Jours);
    connect(mnuSansRV, &QAction::triggered, medecins_.get(), &AdministrationMedecins::ouvrirAbsences);
    connect(medecins_.get(), &AdministrationMedecins::medecinAjoute, this, &FrmLabo::medecinAjoute);
    connect(medecins_.get(), &AdministrationMedecins::medecinSupprime, this, &FrmLabo::medecinSupprime);
    connect(medecins_.get(), &AdministrationMedecins::calendrierAChanger, this, &FrmLabo::Charger_Calendrier);

    // Options of this workstation.
    connect(mnusupRV, &QAction::triggered, this, [this] {
        information(QStringLiteral("Faites un double click sur le rendez-vous à supprimer."));
        afficherOnglet(2);
        labo_->montrerPassages();
    });
    connect(mnuHeure, &QAction::triggered, this, [this] {
        // The check state is stored as 1 or 0, then written out at once.
        prefs_.optionHeure = mnuHeure->isChecked() ? 1 : 0;
        enregistrerPreferences();
    });
    connect(mnuProduits, &QAction::triggered, this, &FrmLabo::basculerOptionProduits);

    // The data maintenance commands.
    MaintenanceUi* m = maintenance_.get();
    connect(mnuDeplaceBDD, &QAction::triggered, m, &MaintenanceUi::copierDonnees);
    connect(mnuCheminBDD, &QAction::triggered, m, &MaintenanceUi::changerChemin);
    connect(mnuSauvegarder, &QAction::triggered, m, &MaintenanceUi::sauvegarder);
    connect(mnuExporter, &QAction::triggered, m, &MaintenanceUi::exporter);
    // The index follows the order of the Imprimer submenu: 0 the day, 1 the doctor's month, 2 the
    // laboratory card.
    connect(mnuImprimerJour, &QAction::triggered, m, [m] { m->imprimer(0); });
    connect(mnuImprimerMois, &QAction::triggered, m, [m] { m->imprimer(1); });
    connect(mnuImprimerFiche, &QAction::triggered, m, [m] { m->imprimer(2); });
    connect(mnuRestaurer, &QAction::triggered, m, &MaintenanceUi::restaurer);
    connect(mnuPurger, &QAction::triggered, m, &MaintenanceUi::purgerRendezVous);
    connect(mnuRepare, &QAction::triggered, m, &MaintenanceUi::lancerReparation);
    connect(mnuServeur, &QAction::triggered, m, &MaintenanceUi::copierVersServeur);
    connect(mnuAgendaEnLigne, &QAction::triggered, agendaEnLigne_, &AgendaEnLigne::ouvrirReglages);
}

// Indices 0, 1 and any unknown value fall to default and return. Index 3 closes the window, and
// the other three pop up their menu at the pointer.
void FrmLabo::cliquerMenu(int index)
{
    QMenu* m = nullptr;
    switch (index) {
    case 2: m = mnuParametres; break;
    case 3: close(); return;
    case 4: m = mnuOptions; break;
    case 5: m = mnuAPropos; break;
    default: return;
    }
    // m is never null here, since each case that leaves it unset has returned.
    m->popup(QCursor::pos());
}

void FrmLabo::changerOnglet(int index)
{
    // A negative index means no current tab, as happens after the last tab is removed.
    if (index < 0)
        return;
    // ongletCourant_ counts from 1. For example, index 2 (products) gives 3, which writes the
    // card's pending edits below.
    ongletCourant_ = index + 1;
    // Both steps run only while the products tab exists. Each tab change, to any tab, brings that
    // page back to today.
    if (TS->count() == 3) {
        produits_->revenirAujourdhui();
        // Leaving the card for the products page writes its pending edits first.
        if (ongletCourant_ == 3)
            labo_->ecrireFiche();
    }
    rendreFocus();
}

void FrmLabo::afficherOnglet(int numero)
{
    // Numbers count from 1. With the products tab removed (count 2), 3 gives 2 < 2, which is
    // false, so nothing changes; 2 selects index 1.
    if (numero - 1 < TS->count())
        TS->setCurrentIndex(numero - 1);
}

void FrmLabo::rendreFocus()
{
    // Moving the focus to the off-screen button leaves no caret in a visible box.
    cmdFoc->setFocus(Qt::OtherFocusReason);
}

void FrmLabo::basculerOptionProduits()
{
    // The action has already switched its check mark.
    if (!mnuProduits->isChecked()) {
        // Read before removal, because removing the current tab shifts the current index.
        const bool choisie = TS->currentIndex() == 2;
        if (TS->count() == 3)
            TS->removeTab(2);
        if (choisie)
            TS->setCurrentIndex(0);
        prefs_.optionProduits = 0;
    } else {
        if (TS->count() == 2) {
            // Kept so that re-adding the products tab leaves the user on the tab they were on.
            const int courant = TS->currentIndex();
            TS->addTab(produits_, QStringLiteral("Produits présentés"));
            TS->setCurrentIndex(courant);
        }
        prefs_.optionProduits = 1;
        // Turning the option on also reloads the doctor's history.
        produits_->Historique_Medecin();
    }
    enregistrerPreferences();
}

// ---------------------------------------------------------------- sequences across pages

void FrmLabo::Choisir_Medecin()
{
    // With no doctor chosen, only the startup doctor's proposal is dropped.
    if (!medecinChoisi()) {
        medecins_->oublierMedecinDemarrage();
        return;
    }
    // The card is given the raw line, and every other page the trimmed name.
    const QString ligne = ligneMedecin();
    const QString d = ligne.trimmed();
    // Held until the function returns, so its scope covers every page call below.
    Lectures lectures(*this);
    // The products page follows the doctor: its captions and this doctor's history.
    produits_->afficherMedecin(d);
    medecins_->proposerMedecinDemarrage(d, colonne_->ligneMedecinCourante());
    agenda_->afficherMedecin(d);
    labo_->afficherMedecin(ligne, laboChoisi());
    mnuparaAG->setTitle(QStringLiteral("Paramètres agenda pour ") + d);
    // The allowance is per laboratory and doctor: read again for this doctor.
    if (laboChoisi())
        labo_->lirePassage();
    labo_->completerPassage();
    // The month (or the overview) for this doctor: medecinChange draws the grid once;
    // behind an overview the grid is drawn here.
    agenda_->medecinChange(QDate(anDepart_, moisDepart_ + 1, 1));
    produits_->Charger_Produits_Visite(laboSelectionne());
    if (agenda_->mode() == PageAgenda::Mode::Apercu)
        agenda_->Charger_Calendrier();
    colonne_->Charger_RV_Medecin();
    labo_->Charger_RV_Labo();
}

void FrmLabo::Choisir_Laboratoire()
{
    // Nothing happens without a laboratory chosen.
    if (!laboChoisi())
        return;
    const QString l = laboSelectionne();
    Lectures lectures(*this);
    medecins_->oublierMedecinDemarrage();
    labo_->afficherLabo(l, medecinChoisi());
    agenda_->effacerDateRV();
    // If no visit of the day can be selected for this laboratory, the products page's visit boxes
    // are emptied.
    if (!colonne_->selectionnerJourPourLabo(l))
        produits_->viderProduitsVisite();
    // This check comes after the card has been shown; with no doctor listed, the sequence stops
    // here.
    if (medecinsInscrits().isEmpty()) {
        information(QStringLiteral("Veuillez d'abord inscrire le nom du ou des médecins concernés par ce programme."));
        return;
    }
    // The previous card's typing is written before this one's card is read, and that
    // card is read once for both pages.
    labo_->ecrireFiche();
    // The card of the row chosen, by its number: its name as stored may differ from the
    // line (blanks another writer left around it).
    const auto num = numLaboSelectionne();
    // With no row number, the card is looked up by the trimmed list line.
    const auto fiche = num ? base()->laboParNum(*num) : base()->laboParNom(l);
    const bool produitsLus = produits_->afficherLabo(l, fiche);
    labo_->montrerFiche(fiche);
    if (medecinChoisi())
        labo_->lirePassage();
    labo_->completerPassage();
    labo_->Charger_RV_Labo();
    // The visit's products are loaded only when afficherLabo() did not already read them.
    if (!produitsLus)
        produits_->Charger_Produits_Visite(l);
    produits_->suivreLabo(l);
}

void FrmLabo::Choisir_RV_Jour(const QString& n)
{
    // The visit is shown on the products page before the lookup, so it stays shown even when the
    // read fails.
    Lectures lectures(*this);
    produits_->afficherVisiteDuJour(n);
    const auto fiche = base()->laboParNom(n);
    // A failed read stops here, with no laboratory selected and no products loaded.
    if (!fiche.ok())
        return;
    // A laboratory that no longer exists, or no longer has a row in the list, gives -1, and the
    // selection is left as is.
    const int trouve = *fiche ? colonne_->ligneDuLabo((*fiche)->labo) : -1;
    if (trouve >= 0) {
        if (colonne_->ligneLaboCourante() != trouve || !laboChoisi())
            colonne_->selectionnerLabo(trouve);
        // From the agenda (tab 1), the view moves to the laboratory tab; from the products tab it
        // stays.
        if (ongletCourant_ == 1)
            afficherOnglet(2);
    }
    // Reached whenever the read succeeded, whether or not the row was found.
    produits_->Charger_Produits_Visite(n);
}

void FrmLabo::laboAjoute(qint64 num)
{
    // The new row is chosen by number, the card tab shown, and the entry placed on the delegate's
    // field.
    colonne_->choisirLabo(num);
    afficherOnglet(2);
    labo_->saisirDelegue();
}

void FrmLabo::laboRetire(const LigneLabo& l)
{
    // Computed first: once the column has dropped the row, the selection no longer holds its
    // number.
    const bool choisi = colonne_->numLaboSelectionne() == l.num;
    labo_->laboRetire(l);
    colonne_->retirerLabo(l);
    produits_->laboRetire(l);
    // A day chosen for it can no longer be booked.
    if (choisi)
        agenda_->effacerDateRV();
}

void FrmLabo::medecinAjoute(const QString& nom)
{
    colonne_->ajouterMedecin(nom);
    // The file may hold another workstation's change made just before this one: the
    // list is the file as it is now, the new doctor chosen.
    medecinsVus_ = empreinte(fichierDonnees(kFichierMedecins));
    colonne_->suivreMedecins();
}

void FrmLabo::medecinSupprime()
{
    // Recording the file as it is now makes this workstation's own removal count as already shown
    // by the list.
    medecinsVus_ = empreinte(fichierDonnees(kFichierMedecins));
    colonne_->medecinRetire();
    agenda_->medecinRetire();
    labo_->medecinRetire();
    // The visit views read again, as after any change to visits.
    rafraichirVisites();
}

void FrmLabo::rafraichirVisites()
{
    // Every page's visitesChangees signal ends here.
    suivreLaBase(false);
}

// Thin forwarders, so these routines can still be called on the window; each one does its work in
// a single page.
void FrmLabo::Choisir_Mois(int index) { agenda_->Choisir_Mois(index); }
void FrmLabo::Charger_Calendrier() { agenda_->Charger_Calendrier(); }
void FrmLabo::Charger_RV_Medecin() { colonne_->Charger_RV_Medecin(); }
void FrmLabo::Charger_RV_Labo() { labo_->Charger_RV_Labo(); }
void FrmLabo::Charger_Produits_Visite(const QString& labo) { produits_->Charger_Produits_Visite(labo); }
void FrmLabo::Historique_Medecin() { produits_->Historique_Medecin(); }
void FrmLabo::Charger_Medicaments() { produits_->Charger_Medicaments(); }

// Month and year come from the agenda page, as the maintenance commands see them.
std::optional<int> FrmLabo::moisAffiche() const { return agenda_->moisCourant(); }
QString FrmLabo::anneeAffichee() const { return agenda_->annee(); }

// Every selection query is answered by the list column, which keeps the current choices.
QString FrmLabo::medecinSelectionne() const { return colonne_->medecinSelectionne(); }
QString FrmLabo::laboSelectionne() const { return colonne_->laboSelectionne(); }
QString FrmLabo::ligneMedecin() const { return colonne_->ligneMedecin(); }
bool FrmLabo::medecinChoisi() const { return colonne_->medecinChoisi(); }
bool FrmLabo::laboChoisi() const { return colonne_->laboChoisi(); }
std::optional<qint64> FrmLabo::numLaboSelectionne() const { return colonne_->numLaboSelectionne(); }
QStringList FrmLabo::medecinsInscrits() const { return colonne_->medecins(); }
QStringList FrmLabo::labosInscrits() const { return colonne_->labos(); }

} // namespace calvora
