#include "mainwindow/FrmLabo.h"

#include "agenda/AgendaUi.h"
#include "agenda/Calendrier.h"
#include "common/Dialogues.h"
#include "common/Horloge.h"
#include "common/ListesUi.h"
#include "doctors/MedecinsUi.h"
#include "labs/LaboratoiresUi.h"
#include "products/BoiteSimple.h"
#include "products/ProduitsUi.h"
#include "maintenance/MaintenanceUi.h"
#include "mainwindow/FrmApropos.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QListView>
#include <QScrollArea>
#include <QVBoxLayout>

namespace calvora {

QString texteVersion()
{
    return QStringLiteral("[Version %1.%2.%3]")
        .arg(CALVORA_VERSION_MAJOR)
        .arg(CALVORA_VERSION_MINOR)
        .arg(CALVORA_VERSION_PATCH);
}

namespace {

// Captions over the lists and the card sections.
QLabel* titre(const QString& texte, QWidget* parent)
{
    auto* l = new QLabel(texte, parent);
    l->setObjectName(QStringLiteral("titre"));
    l->setStyleSheet(QStringLiteral("QLabel#titre { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                                    "stop:0 #2d5f8b, stop:1 #8fb3d3); color: white; font-weight: bold; "
                                    "padding: 3px; }"));
    return l;
}

template <typename W>
W* nomme(W* w, const char* nom)
{
    w->setObjectName(QLatin1String(nom));
    return w;
}

QPlainTextEdit* zoneTexte(const char* nom, int lignesVisibles, QWidget* parent)
{
    auto* z = nomme(new QPlainTextEdit(parent), nom);
    z->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    z->setTabChangesFocus(true);
    const int h = z->fontMetrics().lineSpacing() * lignesVisibles + 12;
    z->setFixedHeight(h);
    return z;
}

} // namespace

FrmLabo::FrmLabo(const QString& rep, QWidget* parent) : QWidget(parent), repProgramme(rep)
{
    setObjectName(QStringLiteral("FrmLabo"));
    setWindowTitle(QStringLiteral("    Gestion de la visite médicale"));
    construire();
    medecins = std::make_unique<MedecinsUi>(*this);
    laboratoires = std::make_unique<LaboratoiresUi>(*this);
    agenda = std::make_unique<AgendaUi>(*this);
    produits = std::make_unique<ProduitsUi>(*this);
    maintenance = std::make_unique<MaintenanceUi>(*this);
}

FrmLabo::~FrmLabo() = default;

void FrmLabo::construire()
{
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(6, 6, 6, 6);
    racine->setSpacing(6);

    // Toolbar
    PctMenu = nomme(new QFrame(this), "PctMenu");
    PctMenu->setFrameShape(QFrame::StyledPanel);
    PctMenu->setStyleSheet(QStringLiteral("QFrame#PctMenu { background: #e8eef5; }"));
    auto* barre = new QHBoxLayout(PctMenu);
    barre->setContentsMargins(4, 2, 4, 2);
    struct Bouton { const char* texte; QStyle::StandardPixmap image; };
    const Bouton boutons[6] = {
        {"Médecin", QStyle::SP_FileDialogNewFolder},       {"Laboratoire", QStyle::SP_FileIcon},
        {"Paramètres", QStyle::SP_FileDialogDetailedView}, {"Quitter", QStyle::SP_DialogCloseButton},
        {"Options", QStyle::SP_ComputerIcon},              {"A propos", QStyle::SP_MessageBoxInformation},
    };
    for (int i = 0; i < 10; ++i) {
        menu[i] = new QToolButton(this);
        menu[i]->setObjectName(QStringLiteral("menu_%1").arg(i));
        connect(menu[i], &QToolButton::clicked, this, [this, i] { cliquerMenu(i); });
    }
    for (int i = 0; i < 6; ++i) {
        menu[i]->setParent(PctMenu);
        menu[i]->setText(QString::fromUtf8(boutons[i].texte));
        menu[i]->setIcon(style()->standardIcon(boutons[i].image));
        menu[i]->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        menu[i]->setIconSize(QSize(24, 24));
        menu[i]->setMinimumWidth(78);
        menu[i]->setAutoRaise(true);
        barre->addWidget(menu[i]);
    }
    barre->addStretch(1);
    Lblversion = nomme(new QLabel(PctMenu), "Lblversion");
    Lblversion->setStyleSheet(QStringLiteral("color: #3b4a5a;"));
    barre->addWidget(Lblversion);
    racine->addWidget(PctMenu);

    // Below the toolbar, everything scrolls when the screen is smaller than what the
    // pages need: the window always fits the screen and every control stays reachable.
    defilement = nomme(new QScrollArea(this), "defilement");
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    auto* contenu = new QWidget;
    auto* corps = new QHBoxLayout(contenu);
    corps->setContentsMargins(0, 0, 0, 0);
    corps->setSpacing(8);
    racine->addWidget(defilement, 1);

    // The column of four captioned lists, all of one width.
    auto* colonne = new QVBoxLayout;
    colonne->setSpacing(2);
    colonneListes = new QWidget(this);
    colonneListes->setFixedWidth(250);
    auto* hautColonne = colonneListes;
    hautColonne->setLayout(colonne);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(titre(QStringLiteral("  Médecins"), this));
    LstMed = nomme(new ListeChoix(this), "LstMed");
    colonne->addWidget(LstMed, 2);
    auto* ligneLabos = new QHBoxLayout;
    ligneLabos->setSpacing(2);
    ligneLabos->addWidget(titre(QStringLiteral("  Laboratoires"), this), 1);
    CmdR = nomme(new QToolButton(this), "CmdR");
    CmdR->setText(QStringLiteral("R"));
    CmdR->setToolTip(QStringLiteral("Recherche rapide"));
    CmdRL_VM = nomme(new QToolButton(this), "CmdRL_VM");
    CmdRL_VM->setText(QStringLiteral("VM"));
    ligneLabos->addWidget(CmdR);
    ligneLabos->addWidget(CmdRL_VM);
    colonne->addLayout(ligneLabos);
    LstLabo = nomme(new ListeChoix(this), "LstLabo");
    colonne->addWidget(LstLabo, 4);
    LblRVJ = titre(QStringLiteral("  Rendez-vous du jour"), this);
    LblRVJ->setObjectName(QStringLiteral("LblRVJ"));
    LblRVJ->setStyleSheet(QStringLiteral("QLabel#LblRVJ { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                                         "stop:0 #2d5f8b, stop:1 #8fb3d3); color: white; font-weight: bold; "
                                         "padding: 3px; }"));
    colonne->addWidget(LblRVJ);
    LstRVJour = nomme(new ListeChoix(this), "LstRVJour");
    colonne->addWidget(LstRVJour, 2);
    colonne->addWidget(titre(QStringLiteral("  Historique des rendez-vous"), this));
    LstHist = nomme(new QListWidget(this), "LstHist");
    colonne->addWidget(LstHist, 3);
    corps->addWidget(hautColonne);

    TS = nomme(new QTabWidget(this), "TS");
    PctTab[0] = construirePageAgenda();
    PctTab[1] = construirePageLabo();
    PctTab[2] = construirePageProduits();
    TS->addTab(PctTab[0], QStringLiteral("Agenda"));
    TS->addTab(PctTab[1], QStringLiteral("Laboratoire"));
    TS->addTab(PctTab[2], QStringLiteral("Produits présentés"));
    connect(TS, &QTabWidget::currentChanged, this, &FrmLabo::changerOnglet);
    corps->addWidget(TS, 1);
    defilement->setWidget(contenu);

    // Out of sight: it takes the focus so that no visible box keeps a caret.
    cmdFoc = nomme(new QPushButton(this), "cmdFoc");
    cmdFoc->setGeometry(-500, -500, 10, 10);

    construireMenus();
    // One line per entry in every list: the lists need not measure each line, which
    // for a long history is most of the time a refill takes.
    for (QListWidget* l : std::initializer_list<QListWidget*>{LstHist, LstRVJour, LstRV, LstListe, LstPr, LstHistPr, CboPr->liste})
        l->setUniformItemSizes(true);
    if (auto* vue = qobject_cast<QListView*>(CboPrPr->view()))
        vue->setUniformItemSizes(true);
}

QWidget* FrmLabo::construirePageAgenda()
{
    auto* page = nomme(new QWidget, "PctTab_0");
    auto* l = new QHBoxLayout(page);

    auto* gauche = new QVBoxLayout;
    auto* ligneAn = new QHBoxLayout;
    ligneAn->addWidget(new QLabel(QStringLiteral("Année"), page));
    CboAn = nomme(new QComboBox(page), "CboAn");
    ligneAn->addWidget(CboAn);
    ligneAn->addStretch(1);
    gauche->addLayout(ligneAn);

    static const char* legendes[12] = {"Jan", "Fev", "Mars", "Avr", "Mai", "Juin",
                                       "Juil", "Août", "Sept", "Oct", "Nov", "Dec"};
    auto* mois = new QGridLayout;
    mois->setSpacing(3);
    for (int i = 0; i < 12; ++i) {
        auto* e = new EtiquetteCliquable(QString::fromUtf8(legendes[i]), page);
        e->setObjectName(QStringLiteral("EtMois_%1").arg(i));
        // The full name is what the code reads; the caption is only shown.
        e->setProperty("nomMois", kNomsMois[i]);
        e->setAlignment(Qt::AlignCenter);
        e->setFrameShape(QFrame::Box);
        e->setMinimumSize(44, 24);
        e->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        e->setAutoFillBackground(true);
        e->setCursor(Qt::PointingHandCursor);
        EtMois[i] = e;
        mois->addWidget(e, i / 6, i % 6);
    }
    gauche->addLayout(mois);
    LblMois = nomme(new QLabel(page), "LblMois");
    QFont fm = LblMois->font();
    fm.setPointSize(fm.pointSize() + 3);
    fm.setBold(true);
    LblMois->setFont(fm);
    LblMois->setAlignment(Qt::AlignCenter);
    LblMois->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    gauche->addWidget(LblMois);

    FG = nomme(new QTableWidget(31, 5, page), "FG");
    FG->horizontalHeader()->hide();
    FG->verticalHeader()->hide();
    FG->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FG->setSelectionMode(QAbstractItemView::NoSelection);
    FG->setFocusPolicy(Qt::NoFocus);
    FG->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    gauche->addWidget(FG, 1, Qt::AlignHCenter);
    gauche->addStretch(0);
    l->addLayout(gauche, 3);

    auto* droite = new QVBoxLayout;
    LblMed = nomme(new EtiquetteDonnee(QStringLiteral("Sélectionnez un médecin"), page), "LblMed");
    QFont fmed = LblMed->font();
    fmed.setPointSize(fmed.pointSize() + 2);
    fmed.setBold(true);
    LblMed->setFont(fmed);
    LblMed->setAlignment(Qt::AlignCenter);
    LblMed->setWordWrap(true);
    droite->addWidget(LblMed);
    CmdRV = nomme(new QPushButton(QStringLiteral("Fixer Rendez-vous"), page), "CmdRV");
    droite->addWidget(CmdRV);
    CmdConnaitre = nomme(new QPushButton(QStringLiteral("Rendez-vous d'une journée"), page), "CmdConnaitre");
    CmdConnaitre->setMinimumHeight(41);
    droite->addWidget(CmdConnaitre);

    PctRV = nomme(new QFrame(page), "PctRV");
    PctRV->setFrameShape(QFrame::StyledPanel);
    auto* rv = new QVBoxLayout(PctRV);
    auto* clic = new QLabel(QStringLiteral("Cliquez sur la date"), PctRV);
    clic->setAlignment(Qt::AlignCenter);
    rv->addWidget(clic);
    LblDateRV = nomme(new QLabel(PctRV), "LblDateRV");
    LblDateRV->setAlignment(Qt::AlignCenter);
    LblDateRV->setFrameShape(QFrame::Panel);
    LblDateRV->setFrameShadow(QFrame::Sunken);
    LblDateRV->setMinimumHeight(22);
    rv->addWidget(LblDateRV);
    CmdEnr = nomme(new QPushButton(QStringLiteral("Enregistrer"), PctRV), "CmdEnr");
    CmdAnn = nomme(new QPushButton(QStringLiteral("Annuler"), PctRV), "CmdAnn");
    rv->addWidget(CmdEnr);
    rv->addWidget(CmdAnn);
    PctRV->hide();
    droite->addWidget(PctRV);

    PctListe = nomme(new QFrame(page), "PctListe");
    PctListe->setFrameShape(QFrame::StyledPanel);
    auto* li = new QVBoxLayout(PctListe);
    LblMedListe = nomme(new EtiquetteDonnee(PctListe), "LblMedListe");
    LblMedListe->setAlignment(Qt::AlignCenter);
    li->addWidget(LblMedListe);
    LblListe = nomme(new EtiquetteDonnee(PctListe), "LblListe");
    LblListe->setWordWrap(true);
    li->addWidget(LblListe);
    LstListe = nomme(new QListWidget(PctListe), "LstListe");
    li->addWidget(LstListe, 1);
    CmdListeQuitte = nomme(new QPushButton(QStringLiteral("Revenir à l'agenda ..."), PctListe), "CmdListeQuitte");
    li->addWidget(CmdListeQuitte);
    PctListe->hide();
    droite->addWidget(PctListe, 1);
    droite->addStretch(0);
    l->addLayout(droite, 2);
    return page;
}

QWidget* FrmLabo::construirePageLabo()
{
    auto* page = nomme(new QWidget, "PctTab_1");
    auto* l = new QVBoxLayout(page);
    LBlLabo = nomme(new EtiquetteDonnee(page), "LBlLabo");
    QFont f = LBlLabo->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    LBlLabo->setFont(f);
    LBlLabo->setStyleSheet(QStringLiteral("color: #1f4e79;"));
    l->addWidget(LBlLabo);

    auto* sections = new QHBoxLayout;
    auto* vm = new QGroupBox(QStringLiteral("DELEGUE MEDICAL"), page);
    auto* gvm = new QGridLayout(vm);
    TextVM[0] = nomme(new QLineEdit(vm), "TextVM_0");
    TxtTel[1] = nomme(new QLineEdit(vm), "TxtTel_1");
    TxtTel[2] = nomme(new QLineEdit(vm), "TxtTel_2");
    TxtCommune = zoneTexte("TxtCommune", 3, vm);
    gvm->addWidget(new QLabel(QStringLiteral("Nom"), vm), 0, 0);
    gvm->addWidget(TextVM[0], 0, 1);
    gvm->addWidget(new QLabel(QStringLiteral("Tél"), vm), 1, 0);
    gvm->addWidget(TxtTel[1], 1, 1);
    gvm->addWidget(new QLabel(QStringLiteral("Port"), vm), 2, 0);
    gvm->addWidget(TxtTel[2], 2, 1);
    gvm->addWidget(new QLabel(QStringLiteral("Adresse"), vm), 3, 0, Qt::AlignTop);
    gvm->addWidget(TxtCommune, 3, 1);
    gvm->setRowStretch(4, 1);
    sections->addWidget(vm, 1);

    auto* lab = new QGroupBox(QStringLiteral("LABORATOIRE"), page);
    auto* glab = new QGridLayout(lab);
    Text4 = zoneTexte("Text4", 3, lab);
    for (int i = 1; i <= 4; ++i)
        TextVM[i] = nomme(new QLineEdit(lab), QStringLiteral("TextVM_%1").arg(i).toLatin1().constData());
    const QString bulleCopie = QStringLiteral("Click droit : copie le texte dans le Presse Papiers");
    TextVM[2]->setToolTip(bulleCopie);
    TextVM[3]->setToolTip(bulleCopie);
    TextVM[3]->setEchoMode(QLineEdit::Password);
    CmdVoirMdp = nomme(new QToolButton(lab), "CmdVoirMdp");
    CmdVoirMdp->setText(QStringLiteral("Voir"));
    CmdVoirMdp->setCheckable(true);
    CmdVoirMdp->setToolTip(QStringLiteral("Afficher ou masquer le mot de passe"));
    for (int i = 6; i <= 7; ++i) {
        menu[i]->setParent(lab);
        menu[i]->setIcon(style()->standardIcon(i == 6 ? QStyle::SP_DriveNetIcon : QStyle::SP_DialogOkButton));
    }
    menu[6]->setToolTip(QStringLiteral("Lancer le navigateur"));
    menu[7]->setToolTip(QStringLiteral("Ecrire au laboratoire"));
    glab->addWidget(new QLabel(QStringLiteral("Adresse"), lab), 0, 0, Qt::AlignTop);
    glab->addWidget(Text4, 0, 1, 1, 2);
    glab->addWidget(new QLabel(QStringLiteral("URL (site internet)"), lab), 1, 0);
    glab->addWidget(TextVM[1], 1, 1);
    glab->addWidget(menu[6], 1, 2);
    glab->addWidget(new QLabel(QStringLiteral("Identifiant"), lab), 2, 0);
    glab->addWidget(TextVM[2], 2, 1, 1, 2);
    glab->addWidget(new QLabel(QStringLiteral("Mot de passe"), lab), 3, 0);
    glab->addWidget(TextVM[3], 3, 1);
    glab->addWidget(CmdVoirMdp, 3, 2);
    glab->addWidget(new QLabel(QStringLiteral("Email"), lab), 4, 0);
    glab->addWidget(TextVM[4], 4, 1);
    glab->addWidget(menu[7], 4, 2);
    sections->addWidget(lab, 1);
    l->addLayout(sections);
    // Section titles in bold, their boxes and captions in the normal font.
    for (QGroupBox* g : {vm, lab}) {
        QFont titre = g->font();
        titre.setBold(true);
        g->setFont(titre);
        QFont normal = titre;
        normal.setBold(false);
        for (QWidget* enfant : g->findChildren<QWidget*>())
            enfant->setFont(normal);
    }

    auto* bas = new QHBoxLayout;
    auto* notes = new QVBoxLayout;
    LblLaboratoire = nomme(new EtiquetteDonnee(QStringLiteral("Notes pour le laboratoire\n"), page), "LblLaboratoire");
    QFont fb = LblLaboratoire->font();
    fb.setBold(true);
    LblLaboratoire->setFont(fb);
    notes->addWidget(LblLaboratoire);
    Text5 = nomme(new QPlainTextEdit(page), "Text5");
    Text5->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text5->setTabChangesFocus(true);
    notes->addWidget(Text5, 1);
    bas->addLayout(notes, 3);

    auto* cote = new QVBoxLayout;
    auto* passe = new QGroupBox(page);
    auto* gp = new QGridLayout(passe);
    auto* legende = new QLabel(QStringLiteral("Nombre de visites annuelles autorisées"), passe);
    legende->setWordWrap(true);
    gp->addWidget(legende, 0, 0, 1, 2);
    LblPass = nomme(new EtiquetteDonnee(passe), "LblPass");
    LblPass->setFrameShape(QFrame::Panel);
    LblPass->setFrameShadow(QFrame::Sunken);
    LblPass->setAlignment(Qt::AlignCenter);
    LblPass->setMinimumHeight(20);
    LblPass->hide();
    CmdPassage = nomme(new QToolButton(passe), "CmdPassage");
    CmdPassage->setText(QStringLiteral("..."));
    gp->addWidget(LblPass, 1, 0);
    gp->addWidget(CmdPassage, 1, 1);
    LblPassMed = nomme(new EtiquetteDonnee(passe), "LblPassMed");
    gp->addWidget(LblPassMed, 2, 0, 1, 2);
    cote->addWidget(passe);
    auto* rva = new QHBoxLayout;
    rva->addWidget(new QLabel(QStringLiteral("Rendez-vous avec"), page));
    LblMedRV = nomme(new EtiquetteDonnee(page), "LblMedRV");
    QFont fr = LblMedRV->font();
    fr.setBold(true);
    LblMedRV->setFont(fr);
    LblMedRV->hide();
    rva->addWidget(LblMedRV, 1);
    cote->addLayout(rva);
    LstRV = nomme(new ListeChoix(page), "LstRV");
    cote->addWidget(LstRV, 1);
    bas->addLayout(cote, 2);
    l->addLayout(bas, 1);
    return page;
}

QWidget* FrmLabo::construirePageProduits()
{
    auto* page = nomme(new QWidget, "PctTab_2");
    auto* l = new QVBoxLayout(page);
    LblS = nomme(new EtiquetteDonnee(QStringLiteral("   Saisie des produits présentés   ___   "), page), "LblS");
    l->addWidget(LblS);
    auto* g = new QGridLayout;
    CboLs = nomme(new QComboBox(page), "CboLs");
    CboDs = nomme(new QComboBox(page), "CboDs");
    DTP = nomme(new QDateEdit(page), "DTP");
    DTP->setCalendarPopup(true);
    g->addWidget(new QLabel(QStringLiteral("Laboratoire"), page), 0, 0);
    g->addWidget(new QLabel(QStringLiteral("Délégué médical"), page), 0, 1);
    g->addWidget(CboLs, 1, 0);
    g->addWidget(CboDs, 1, 1);
    DTP->setMaximumWidth(170);
    g->addWidget(DTP, 1, 2, Qt::AlignLeft);
    CboPr = nomme(new BoiteSimple(page), "CboPr");
    g->addWidget(new QLabel(QStringLiteral("Médicaments"), page), 2, 0);
    g->addWidget(CboPr, 3, 0);
    for (int i = 8; i <= 9; ++i) {
        menu[i]->setParent(page);
        menu[i]->setText(i == 8 ? QStringLiteral("+") : QStringLiteral("-"));
    }
    auto* boutons = new QGridLayout;
    boutons->addWidget(menu[8], 0, 0);
    boutons->addWidget(new QLabel(QStringLiteral("Enregistrer nouveau médicament"), page), 0, 1);
    boutons->addWidget(menu[9], 1, 0);
    boutons->addWidget(new QLabel(QStringLiteral("Supprimer "), page), 1, 1);
    CmdAjoutePr = nomme(new QPushButton(QStringLiteral("====>"), page), "CmdAjoutePr");
    CmdRetirePr = nomme(new QPushButton(QStringLiteral("<===="), page), "CmdRetirePr");
    boutons->addWidget(CmdAjoutePr, 2, 0, 1, 2);
    boutons->addWidget(CmdRetirePr, 3, 0, 1, 2);
    boutons->setRowStretch(4, 1);
    g->addLayout(boutons, 3, 1);
    g->setColumnStretch(0, 2);
    g->setColumnStretch(1, 2);
    g->setColumnStretch(2, 3);
    LstPr = nomme(new QListWidget(page), "LstPr");
    g->addWidget(new QLabel(QStringLiteral("Produits présentés"), page), 2, 2);
    g->addWidget(LstPr, 3, 2);
    g->addWidget(new QLabel(QStringLiteral("Pensez à enregistrer à la fin de la visite"), page), 4, 2);
    CmdEnrPr = nomme(new QPushButton(QStringLiteral("Enregistrer"), page), "CmdEnrPr");
    g->addWidget(CmdEnrPr, 5, 2);
    l->addLayout(g);

    LblH = nomme(new EtiquetteDonnee(QStringLiteral("  HISTORIQUE des produits présentés   ___     "), page), "LblH");
    for (QLabel* t : {LblS, LblH}) {
        QFont ft = t->font();
        ft.setBold(true);
        t->setFont(ft);
    }
    l->addWidget(LblH);
    l->addWidget(new QLabel(QStringLiteral("FILTRER"), page));
    auto* filtres = new QGridLayout;
    CboPrPr = nomme(new QComboBox(page), "CboPrPr");
    CboLh = nomme(new QComboBox(page), "CboLh");
    CboDh = nomme(new QComboBox(page), "CboDh");
    // A box sized to its longest name would push the window past the screen.
    for (QComboBox* c : {CboLs, CboDs, CboPrPr, CboLh, CboDh}) {
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(12);
    }
    filtres->addWidget(new QLabel(QStringLiteral("Par médicament"), page), 0, 0);
    filtres->addWidget(new QLabel(QStringLiteral("Par laboratoire"), page), 0, 1);
    filtres->addWidget(new QLabel(QStringLiteral("Par délégué médical"), page), 0, 2);
    filtres->addWidget(CboPrPr, 1, 0);
    filtres->addWidget(CboLh, 1, 1);
    filtres->addWidget(CboDh, 1, 2);
    CmdTH = nomme(new QPushButton(QStringLiteral("Supprimer tout l'historique"), page), "CmdTH");
    ChkL = nomme(new QCheckBox(QStringLiteral("Ou click sur la liste des laboratoires"), page), "ChkL");
    filtres->addWidget(CmdTH, 2, 0);
    filtres->addWidget(ChkL, 2, 1);
    l->addLayout(filtres);
    LstHistPr = nomme(new QListWidget(page), "LstHistPr");
    l->addWidget(LstHistPr, 1);
    return page;
}

void FrmLabo::construireMenus()
{
    mnuParametres = nomme(new QMenu(QStringLiteral("Parametres"), this), "mnuParametres");
    mnuparaAG = mnuParametres->addMenu(QStringLiteral("Paramètres Agenda"));
    mnuparaAG->setObjectName(QStringLiteral("mnuparaAG"));
    mnuSansRV = mnuparaAG->addAction(QStringLiteral("Jours sans RV pour congés, absence..."));
    mnuMax = mnuparaAG->addAction(QStringLiteral("Nombre maximum de labos reçus par jour"));
    mnuVoirRV = mnuparaAG->addAction(QStringLiteral("Voir les RV d'un mois pour un médecin"));

    mnuOptions = nomme(new QMenu(QStringLiteral("Options"), this), "mnuOptions");
    mnuSelMed = mnuOptions->addAction(QStringLiteral("Sélectionner un Médecin à l'ouverture du programme"));
    mnuHeure = mnuOptions->addAction(QStringLiteral("Enregistrer l'heure des RV"));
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
    mnuExporter = mnuOptions->addAction(QStringLiteral("Exporter les rendez-vous vers un agenda (iCalendar)…"));
    mnuSauvegarder = mnuOptions->addAction(QStringLiteral("Sauvegarder maintenant"));
    mnuRestaurer = mnuOptions->addAction(QStringLiteral("Restaurer une sauvegarde…"));

    mnuAPropos = nomme(new QMenu(QStringLiteral("A propos"), this), "mnuAPropos");
    mnuEcrire = mnuAPropos->addAction(QStringLiteral("M'écrire ..."));
    mnuSite = mnuAPropos->addAction(QStringLiteral("Mon site Ouaib ..."));
    mnuAP = mnuAPropos->addAction(QStringLiteral("A propos ..."));

    connect(mnuAP, &QAction::triggered, this, [this] {
        FrmApropos fenetre(this);
        fenetre.exec();
    });
    connect(mnuEcrire, &QAction::triggered, this, [] { confierAuBureau(adresseCourrielAuteur(true)); });
    connect(mnuSite, &QAction::triggered, this, [] { confierAuBureau(adresseSiteAuteur()); });

    struct Nom { QAction* a; const char* n; };
    for (const Nom& x : {Nom{mnuSansRV, "mnuSansRV"}, Nom{mnuMax, "mnuMax"}, Nom{mnuVoirRV, "mnuVoirRV"},
                         Nom{mnuSelMed, "mnuSelMed"}, Nom{mnuHeure, "mnuHeure"}, Nom{mnuProduits, "mnuProduits"},
                         Nom{mnuDeplaceBDD, "mnuDeplaceBDD"}, Nom{mnuCheminBDD, "mnuCheminBDD"},
                         Nom{mnurenomlabo, "mnurenomlabo"}, Nom{mnuSuplabo, "mnuSuplabo"},
                         Nom{mnuSupMed, "mnuSupMed"}, Nom{mnusupRV, "mnusupRV"}, Nom{mnuPurger, "mnuPurger"},
                         Nom{mnuRepare, "mnuRepare"}, Nom{mnuEcrire, "mnuEcrire"}, Nom{mnuSite, "mnuSite"},
                         Nom{mnuAP, "mnuAP"}, Nom{mnuImprimerJour, "mnuImprimerJour"},
                         Nom{mnuImprimerMois, "mnuImprimerMois"}, Nom{mnuImprimerFiche, "mnuImprimerFiche"},
                         Nom{mnuExporter, "mnuExporter"}, Nom{mnuSauvegarder, "mnuSauvegarder"},
                         Nom{mnuRestaurer, "mnuRestaurer"}})
        x.a->setObjectName(QLatin1String(x.n));
}

void FrmLabo::cliquerMenu(int index)
{
    switch (index) {
    case 0: medecins->Ajouter_Medecin(); break;
    case 1: laboratoires->Ajouter_Laboratoire(); break;
    case 2: dernierMenuOuvert = mnuParametres; break;
    case 3: close(); return;
    case 4: dernierMenuOuvert = mnuOptions; break;
    case 5: dernierMenuOuvert = mnuAPropos; break;
    case 6: laboratoires->Ouvrir_Site_Laboratoire(); break;
    case 7: laboratoires->Ecrire_Au_Laboratoire(); break;
    default: return;
    }
    if (index == 2 || index == 4 || index == 5)
        dernierMenuOuvert->popup(QCursor::pos());
}

void FrmLabo::changerOnglet(int index)
{
    if (index < 0)
        return;
    OngletCourant = index + 1;
    if (TS->count() == 3) {
        DTP->setDate(aujourdhui());
        // Leaving the card for the products page writes its pending edits first.
        if (OngletCourant == 3)
            laboratoires->ecrireFiche();
    }
    focusSurCmdFoc();
}

void FrmLabo::afficherOnglet(int numero)
{
    if (numero - 1 < TS->count())
        TS->setCurrentIndex(numero - 1);
}

void FrmLabo::focusSurCmdFoc()
{
    cmdFoc->setFocus(Qt::OtherFocusReason);
}

} // namespace calvora
