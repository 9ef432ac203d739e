#include "products/PageProduits.h"

#include "common/Application.h"
#include "common/Tri.h"

#include "common/Dialogues.h"
#include "common/FichierTexte.h"
#include "common/Horloge.h"
#include "pages/ListesUi.h"
#include "pages/ModeleLignes.h"
#include "pages/Contexte.h"
#include "store/Preferences.h"
#include "store/Store.h"
#include "common/ModeleEntrees.h"
#include "products/BoiteSimple.h"
#include "products/Produits.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QListView>
#include <algorithm>
#include <memory>
#include <QVBoxLayout>
#include <QSignalBlocker>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>

namespace calvora {

void PageProduits::quandChoisie(QComboBox* boite, void (PageProduits::*action)())
{
    // An entry chosen, by the user or by the program; a box emptied of its choice is not.
    connect(boite, &QComboBox::currentIndexChanged, this, [this, action](int i) {
        if (i >= 0)
            (this->*action)();
    });
}

PageProduits::PageProduits(Contexte& c, QWidget* parent) : QWidget(parent), c_(c)
{
    setObjectName(QStringLiteral("PctTab_2"));

    auto* l = new QVBoxLayout(this);
    LblS = nomme(new EtiquetteDonnee(QStringLiteral("   Saisie des produits présentés   ___   "), this), "LblS");
    l->addWidget(LblS);
    auto* g = new QGridLayout;
    CboLs = nomme(new QComboBox(this), "CboLs");
    CboDs = nomme(new QComboBox(this), "CboDs");
    DTP = nomme(new QDateEdit(this), "DTP");
    DTP->setCalendarPopup(true);
    g->addWidget(new QLabel(QStringLiteral("Laboratoire"), this), 0, 0);
    g->addWidget(new QLabel(QStringLiteral("Délégué médical"), this), 0, 1);
    g->addWidget(CboLs, 1, 0);
    g->addWidget(CboDs, 1, 1);
    DTP->setMaximumWidth(170);
    g->addWidget(DTP, 1, 2, Qt::AlignLeft);
    CboPr = nomme(new BoiteSimple(this), "CboPr");
    g->addWidget(new QLabel(QStringLiteral("Médicaments"), this), 2, 0);
    g->addWidget(CboPr, 3, 0);
    cmdAjouteMedicament_ = nomme(new QToolButton(this), "menu_8");
    cmdAjouteMedicament_->setText(QStringLiteral("+"));
    cmdRetireMedicament_ = nomme(new QToolButton(this), "menu_9");
    cmdRetireMedicament_->setText(QStringLiteral("-"));
    auto* boutons = new QGridLayout;
    boutons->addWidget(cmdAjouteMedicament_, 0, 0);
    boutons->addWidget(new QLabel(QStringLiteral("Enregistrer nouveau médicament"), this), 0, 1);
    boutons->addWidget(cmdRetireMedicament_, 1, 0);
    boutons->addWidget(new QLabel(QStringLiteral("Supprimer "), this), 1, 1);
    CmdAjoutePr = nomme(new QPushButton(QStringLiteral("====>"), this), "CmdAjoutePr");
    CmdRetirePr = nomme(new QPushButton(QStringLiteral("<===="), this), "CmdRetirePr");
    boutons->addWidget(CmdAjoutePr, 2, 0, 1, 2);
    boutons->addWidget(CmdRetirePr, 3, 0, 1, 2);
    boutons->setRowStretch(4, 1);
    g->addLayout(boutons, 3, 1);
    g->setColumnStretch(0, 2);
    g->setColumnStretch(1, 2);
    g->setColumnStretch(2, 3);
    LstPr = nomme(new QListWidget(this), "LstPr");
    g->addWidget(new QLabel(QStringLiteral("Produits présentés"), this), 2, 2);
    g->addWidget(LstPr, 3, 2);
    g->addWidget(new QLabel(QStringLiteral("Pensez à enregistrer à la fin de la visite"), this), 4, 2);
    CmdEnrPr = nomme(new QPushButton(QStringLiteral("Enregistrer"), this), "CmdEnrPr");
    g->addWidget(CmdEnrPr, 5, 2);
    l->addLayout(g);

    LblH = nomme(new EtiquetteDonnee(QStringLiteral("  HISTORIQUE des produits présentés   ___     "), this), "LblH");
    for (QLabel* t : {LblS, LblH}) {
        QFont ft = t->font();
        ft.setBold(true);
        t->setFont(ft);
    }
    l->addWidget(LblH);
    l->addWidget(new QLabel(QStringLiteral("FILTRER"), this));
    auto* filtres = new QGridLayout;
    CboPrPr = nomme(new QComboBox(this), "CboPrPr");
    CboLh = nomme(new QComboBox(this), "CboLh");
    CboDh = nomme(new QComboBox(this), "CboDh");
    // The catalogue's and the laboratories' thousands of entries: one model per box,
    // filled at once, with no object per entry.
    catalogueFiltre_ = new ModeleEntrees(CboPrPr);
    CboPrPr->setModel(catalogueFiltre_);
    for (QComboBox* c : {CboLs, CboDs, CboLh, CboDh})
        c->setModel(new ModeleEntrees(c));
    // A box sized to its longest name would push the window past the screen.
    for (QComboBox* c : {CboLs, CboDs, CboPrPr, CboLh, CboDh}) {
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(12);
    }
    filtres->addWidget(new QLabel(QStringLiteral("Par médicament"), this), 0, 0);
    filtres->addWidget(new QLabel(QStringLiteral("Par laboratoire"), this), 0, 1);
    filtres->addWidget(new QLabel(QStringLiteral("Par délégué médical"), this), 0, 2);
    filtres->addWidget(CboPrPr, 1, 0);
    filtres->addWidget(CboLh, 1, 1);
    filtres->addWidget(CboDh, 1, 2);
    CmdTH = nomme(new QPushButton(QStringLiteral("Supprimer tout l'historique"), this), "CmdTH");
    ChkL = nomme(new QCheckBox(QStringLiteral("Ou click sur la liste des laboratoires"), this), "ChkL");
    filtres->addWidget(CmdTH, 2, 0);
    filtres->addWidget(ChkL, 2, 1);
    l->addLayout(filtres);
    LstHistPr = nomme(new ListeLongue(this), "LstHistPr");
    historique_ = new ModeleLignes(this);
    // Lines longer than the list is wide are read in full in their tooltip.
    historique_->setInfobulles(true);
    LstHistPr->setModel(historique_);
    LstHistPr->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LstHistPr->setUniformItemSizes(true);
    l->addWidget(LstHistPr, 1);
    // One line per entry in the lists: they need not measure each line.
    LstPr->setUniformItemSizes(true);
    if (auto* vue = qobject_cast<QListView*>(CboPrPr->view()))
        vue->setUniformItemSizes(true);

    connect(cmdAjouteMedicament_, &QToolButton::clicked, this, [this] { ajouterMedicament(); });
    connect(cmdRetireMedicament_, &QToolButton::clicked, this, [this] { retirerMedicament(); });
    connect(CboPr, &BoiteSimple::texteChange, this, [this](const QString& t) { appliquerMarge(t); });
    connect(CboPr, &BoiteSimple::focusRecu, this, [this] {
        if (CboPr->text().trimmed().isEmpty() && CboPr->text() != QLatin1String("  ")) {
            CboPr->setText(QStringLiteral("  "));
            CboPr->champ->end(false);
        }
    });
    connect(CboPr, &BoiteSimple::doubleClic, this, [this] { ajouterProduit(); });
    quandChoisie(CboLs, &PageProduits::choisirLaboProduits);
    CboDs->installEventFilter(this);
    quandChoisie(CboDs, &PageProduits::choisirDelegue);
    connect(DTP, &QDateEdit::dateChanged, this, [this] {
        Lectures lectures(c_);
        Charger_Produits_Visite();
    });
    connect(CmdAjoutePr, &QPushButton::clicked, this, [this] { ajouterProduit(); });
    connect(CmdRetirePr, &QPushButton::clicked, this, [this] { retirerProduit(); });
    connect(LstPr, &QListWidget::itemDoubleClicked, this, [this] { retirerProduit(); });
    connect(CmdEnrPr, &QPushButton::clicked, this, [this] { enregistrerProduits(); });
    quandChoisie(CboDh, &PageProduits::filtrerParDelegue);
    quandChoisie(CboLh, &PageProduits::filtrerParLabo);
    quandChoisie(CboPrPr, &PageProduits::filtrerParMedicament);
    connect(CmdTH, &QPushButton::clicked, this, [this] { basculerHistorique(); });
    connect(ChkL, &QCheckBox::clicked, this, [this] { cliquerChkL(); });
}

bool PageProduits::eventFilter(QObject* o, QEvent* e)
{
    if (o == CboDs && e->type() == QEvent::FocusIn)
        choixDelegue_ = true;
    return QObject::eventFilter(o, e);
}

QString PageProduits::fichierMedicaments() const
{
    return c_.fichierDonnees(kFichierMedicaments);
}

// ---------------------------------------------------------------- catalogue

void PageProduits::Charger_Medicaments()
{
    remplirCatalogue();
}

bool PageProduits::remplirCatalogue()
{
    // Taken before the read: a change made in between is read again at the next look.
    catalogueVu_ = empreinte(fichierMedicaments());
    QStringList entrees;
    if (QFile::exists(fichierMedicaments())) {
        const CurseurAttente attente;
        const auto lignes = lireLignes(fichierMedicaments());
        if (!lignes.ok()) {
            // The boxes stay as they are, and the failure is said once, not at every
            // look of the window: emptied, they would pass for an empty catalogue.
            if (lignes.erreur() != lectureSignalee_)
                critique(lignes.erreur());
            lectureSignalee_ = lignes.erreur();
            return false;
        }
        // Sorted once and filled at once: a catalogue of tens of thousands of lines
        // inserted one by one, each at its place, takes seconds.
        entrees = trier(entreesCatalogue(*lignes));
    }
    lectureSignalee_.clear();
    CboPr->remplir(entrees);
    // Filling the box is no choice of a medication by the user.
    const QSignalBlocker silence(CboPrPr);
    catalogueFiltre_->remplacer(entrees);
    CboPrPr->setCurrentIndex(-1);
    return true;
}

void PageProduits::suivreCatalogue()
{
    if (empreinte(fichierMedicaments()) != catalogueVu_)
        rechargerCatalogue();
}

void PageProduits::rechargerCatalogue()
{
    const QString tape = CboPr->text();
    const int choisi = CboPr->currentIndex();
    const QString entreeChoisie = choisi >= 0 ? CboPr->itemText(choisi) : QString();
    const QString filtre = CboPrPr->currentIndex() >= 0 ? CboPrPr->currentText() : QString();
    if (!remplirCatalogue())
        return;
    choisirMedicament(entreeChoisie);
    CboPr->setText(tape);
    // The history's filter stays as it is: no new choice by the user.
    const QSignalBlocker silence(CboPrPr);
    CboPrPr->setCurrentIndex(filtre.isEmpty() ? -1 : CboPrPr->findText(filtre, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void PageProduits::choisirMedicament(const QString& entree)
{
    if (entree.isEmpty())
        return;
    if (const int i = CboPr->trouver(entree); i >= 0)
        CboPr->setCurrentIndex(i);
}

void PageProduits::appliquerMarge(const QString& texte)
{
    if (const auto m = margeMedicament(texte)) {
        CboPr->setText(m->texte);
        CboPr->champ->setCursorPosition(m->curseur);
    }
}

void PageProduits::ajouterMedicament()
{
    const QString texte = CboPr->text();
    if (texte.trimmed().isEmpty()) {
        CboPr->setFocus();
        return;
    }
    for (int i = 0; i < CboPr->count(); ++i) {
        if (memeMedicament(CboPr->itemText(i), texte)) {
            information(QStringLiteral("Produit déjà enregistré !"));
            CboPr->setCurrentIndex(-1);
            CboPr->setText(QString());
            CboPr->setFocus();
            return;
        }
    }
    // The file first: a name that could not be written must not be listed.
    QString erreur;
    bool ailleurs = false;
    bool deja = false;
    if (!ajouterAuCatalogue(c_.base(), fichierMedicaments(), texte.trimmed(), &erreur, &catalogueVu_, &ailleurs,
                            &deja)) {
        if (deja) {
            // Another workstation added it since this one read the catalogue: said as for
            // a medication listed here, and the boxes show the file as it is now.
            information(QStringLiteral("Produit déjà enregistré !"));
            rechargerCatalogue();
            CboPr->setCurrentIndex(-1);
            CboPr->setText(QString());
            CboPr->setFocus();
            return;
        }
        critique(QStringLiteral("Le médicament n'a pas pu être enregistré :\n") + erreur);
        return;
    }
    const QString entree = texte.toUpper();
    if (ailleurs) {
        // Another workstation changed the file too: the boxes show all of it, the new
        // medication chosen.
        CboPr->setCurrentIndex(-1);
        CboPr->setText(entreesCatalogue({texte.trimmed()}).first());
        rechargerCatalogue();
        CboPrPr->setCurrentIndex(-1);
        choisirMedicament(CboPr->text());
        return;
    }
    const int pos = CboPr->insererTrie(entree);
    insererTrie(CboPrPr, entree);
    CboPrPr->setCurrentIndex(-1);
    CboPr->setText(QString());
    CboPr->setCurrentIndex(pos);
}

void PageProduits::retirerMedicament()
{
    if (CboPr->currentIndex() < 0) {
        questionOk(QStringLiteral("Quel médicament faut-il suuprimer de la liste ?"));
        return;
    }
    const QString texte = CboPr->text();
    if (!question(QStringLiteral("Supprimer ") + texte + QStringLiteral(" ?"), Reponse::Non))
        return;
    const CurseurAttente attente;
    QStringList lues;
    QString erreur;
    bool illisible = false;
    bool ailleurs = false;
    if (!retirerDuFichierCatalogue(c_.base(), fichierMedicaments(), c_.fichierDonnees(kFichierMedicamentsTmp), texte,
                                   &lues, &erreur, &illisible, &catalogueVu_, &ailleurs)) {
        critique(illisible ? erreur : QStringLiteral("Le catalogue des médicaments n'a pas pu être réécrit :\n") + erreur);
        return;
    }
    // The removed name must not stay in the box, where "+" would add it back.
    CboPr->setText(QString());
    // The file is written back with its lines trimmed: when that changes any entry the
    // boxes are filled again from it; otherwise only the removed entries go (a catalogue
    // of tens of thousands of lines is not sorted again for one removal).
    const bool memesEntrees = std::all_of(lues.cbegin(), lues.cend(), [](const QString& l) {
        return l.isEmpty() || (!l.front().isSpace() && !l.back().isSpace());
    });
    if (!memesEntrees || ailleurs) {
        rechargerCatalogue();
        return;
    }
    // Every line removed was the medication in capitals: its entries, side by side in
    // the sorted boxes, are that text after the margin.
    const QString entree = entreesCatalogue({texte.trimmed()}).first();
    // Looked for from where the last was: the lines before it are not it.
    for (int i = CboPr->trouver(entree); i >= 0; i = CboPr->trouver(entree, i))
        CboPr->retirer(i);
    CboPr->setCurrentIndex(-1);
    // Emptying the filter box is no choice of a medication by the user.
    const QSignalBlocker silence(CboPrPr);
    for (auto i = catalogueFiltre_->textes().indexOf(entree); i >= 0; i = catalogueFiltre_->textes().indexOf(entree, i))
        CboPrPr->removeItem(int(i));
    CboPrPr->setCurrentIndex(-1);
}

// ---------------------------------------------------------------- products of a visit

void PageProduits::Charger_Produits_Visite(const QString& labo)
{
    LstPr->clear();
    lus_.reset();
    if (!c_.base())
        return;
    const QString l = labo.isNull() ? CboLs->currentText().trimmed() : labo;
    const auto lu = c_.base()->produitVisite(l, c_.medecinSelectionne(), DTP->date());
    if (!lu.ok())
        return;
    const std::optional<LigneProduit>& p = *lu;
    lus_ = ProduitsLus{l, c_.medecinSelectionne(), DTP->date(), p};
    if (p)
        for (const QString& e : entreesProduits(p->produit))
            insererTrie(LstPr, e);
}

void PageProduits::choisirLaboProduits()
{
    choixDelegue_ = false;
    laboSupprime_.clear();
    Lectures lectures(c_);
    std::optional<Lu<std::optional<LigneLabo>>> lue;
    const Lu<std::optional<LigneLabo>>& l =
        ficheDonnee_ ? *ficheDonnee_ : lue.emplace(c_.base()->laboParNom(CboLs->currentText().trimmed()));
    // The previous laboratory's representative must not be saved with this one.
    if (!l.ok())
        CboDs->setCurrentIndex(-1);
    else if (*l)
        CboDs->setCurrentIndex(CboDs->findText(QStringLiteral("  ") + (*l)->nom.trimmed(), Qt::MatchExactly));
    Charger_Produits_Visite();
}

void PageProduits::choisirDelegue()
{
    if (!choixDelegue_)
        return;
    Lectures lectures(c_);
    const auto lus = c_.base()->labosParDelegue(CboDs->currentText().trimmed());
    // Unknown is not "removed": the choice is undone, the failure said.
    if (!lus.ok()) {
        choixDelegue_ = false;
        CboDs->setCurrentIndex(-1);
        c_.rendreFocus();
        return;
    }
    const auto& labos = *lus;
    if (labos.empty()) {
        choixDelegue_ = false;
        CboDs->setCurrentIndex(-1);
        CboLs->setCurrentIndex(-1);
        information(QStringLiteral("Laboratoire correspondant effacé ou renommé !"));
    } else {
        const int i = CboLs->findText(QStringLiteral("  ") + labos.front().labo.trimmed(), Qt::MatchExactly);
        if (i == CboLs->currentIndex())
            choisirLaboProduits();
        else
            CboLs->setCurrentIndex(i);
    }
    c_.rendreFocus();
}

void PageProduits::ajouterProduit()
{
    c_.rendreFocus();
    const QString t = CboPr->text().trimmed();
    if (t.isEmpty()) {
        information(QStringLiteral("Sélectionnez un produit !"));
        return;
    }
    insererTrie(LstPr, QStringLiteral("  ") + t);
}

void PageProduits::retirerProduit()
{
    c_.rendreFocus();
    const auto sel = LstPr->selectedItems();
    if (sel.isEmpty()) {
        questionOk(QStringLiteral("Quel produit faut il retirer !"));
        return;
    }
    delete sel.first();
}

void PageProduits::enregistrerProduits()
{
    QStringList entrees;
    for (int i = 0; i < LstPr->count(); ++i)
        entrees << LstPr->item(i)->text();
    const QString valeur = valeurProduits(entrees);
    const QString labo = CboLs->currentText().trimmed();
    const QString delegue = CboDs->currentText().trimmed();
    const QString medecin = c_.medecinSelectionne();
    const QDate date = DTP->date();
    const auto ligne = c_.base()->produitVisite(labo, medecin, date);
    if (!ligne.ok()) {
        critique(ligne.erreur());
        c_.rendreFocus();
        return;
    }
    if (valeur.isEmpty() && !*ligne) {
        exclamation(QStringLiteral("Aucun produit n'est sélectionné !"));
        c_.rendreFocus();
        return;
    }
    if (labo.isEmpty() && !laboSupprime_.isEmpty()) {
        exclamation(QStringLiteral("Le laboratoire %1 a été supprimé pendant la saisie des produits présentés : "
                                   "rien n'a été enregistré.\n\nLa liste des produits est gardée ; choisissez le "
                                   "laboratoire de la visite, puis enregistrez.")
                        .arg(laboSupprime_));
        c_.rendreFocus();
        return;
    }
    if (labo.isEmpty() || delegue.isEmpty()) {
        exclamation(QStringLiteral("Une donnée n'est pas renseignée !"));
        c_.rendreFocus();
        return;
    }
    const LigneProduit p{0, medecin, labo, delegue, date, valeur};
    // Read again and written under the write lock. The list was filled from this very
    // visit's row: if another workstation saved the visit since, its products are not
    // written over; the list shows them and the user makes his changes again.
    const bool memeVisite = lus_ && lus_->labo == labo && lus_->medecin == medecin && lus_->date == date;
    // A row read is known by its number: its laboratory renamed since, it still holds
    // the old name, and this save writes that row under the new one.
    const std::optional<qint64> numLu = memeVisite && lus_->ligne ? std::optional(lus_->ligne->num) : std::nullopt;
    bool autrePoste = false;
    bool supprimee = false;
    std::optional<LigneProduit> enBase, ecrite;
    const bool ok = c_.base()->sousVerrou([&] {
        const auto lu = numLu ? c_.base()->produitNumero(*numLu) : c_.base()->produitVisite(labo, medecin, date);
        if (!lu.ok())
            return false;
        enBase = *lu;
        const auto meme = [](const std::optional<LigneProduit>& a, const std::optional<LigneProduit>& b) {
            return a.has_value() == b.has_value() && (!a || (a->num == b->num && a->produit == b->produit));
        };
        if (memeVisite && !meme(lus_->ligne, enBase)) {
            autrePoste = true;
            return false;
        }
        ecrite = p;
        if (!enBase)
            return (ecrite->num = c_.base()->ajouterProduit(p)) >= 0;
        ecrite->num = enBase->num;
        if (valeur.trimmed().isEmpty()) {
            ecrite.reset();
            return supprimee = c_.base()->supprimerProduit(enBase->num);
        }
        return c_.base()->majProduit(enBase->num, p);
    });
    if (autrePoste) {
        Charger_Produits_Visite(labo);
        information(QStringLiteral("Les produits présentés à cette visite ont été enregistrés sur un autre poste "
                                   "pendant que vous les modifiiez : rien n'a été enregistré ici.\n\nLa liste montre "
                                   "maintenant ce qui est enregistré ; refaites vos changements, puis enregistrez."));
        c_.rendreFocus();
        return;
    }
    if (!ok) {
        c_.signalerErreurBase();
        return;
    }
    // The list stays as the user left it; it is now what the store holds.
    lus_ = ProduitsLus{labo, medecin, date, ecrite};
    // The history shows the save now, as another workstation's shows at the next look.
    if (medecin == c_.medecinSelectionne())
        rafraichirHistorique();
    information(supprimee ? QStringLiteral("Suppression des données enregistrées !")
                          : QStringLiteral("Données enregistrées !"));
    c_.rendreFocus();
}

// ---------------------------------------------------------------- history

void PageProduits::afficherHistorique(const QStringList& lignes)
{
    historique_->remplacer(lignes);
}

void PageProduits::Historique_Medecin()
{
    for (QComboBox* c : {CboPrPr, CboLh, CboDh})
        c->setCurrentIndex(-1);
    historiqueComplet_ = true;
    CmdTH->setText(QStringLiteral("Supprimer tout l'historique"));
    if (!c_.base()) {
        historique_->vider();
        return;
    }
    relireHistorique();
}

void PageProduits::relireHistorique()
{
    // Newest first, from the store as the list is scrolled.
    historique_->recharger(sourceDuMagasin(c_, std::make_shared<LecteurHistoriqueProduits>(c_.medecinSelectionne())),
                           LstHistPr->isVisible());
}

void PageProduits::suivreAutresPostes()
{
    if (!c_.base() || !c_.medecinChoisi() || !historiqueComplet_ || LstHistPr->verticalScrollBar()->value() != 0)
        return;
    relireHistorique();
}

void PageProduits::rafraichirHistorique()
{
    if (!c_.base() || !c_.medecinChoisi())
        return;
    if (historiqueComplet_) {
        relireHistorique();
        return;
    }
    Lectures lectures(c_);
    if (CboPrPr->currentIndex() >= 0)
        filtrerParMedicament();
    else if (CboLh->currentIndex() >= 0)
        filtrerParLabo();
    else if (CboDh->currentIndex() >= 0)
        filtrerParDelegue();
}

void PageProduits::filtrer(QComboBox* autre1, QComboBox* autre2, const Lu<std::vector<LigneProduit>>& lignes,
                           FormeHistorique forme)
{
    // One filter at a time: the two others lose their choice.
    autre1->setCurrentIndex(-1);
    autre2->setCurrentIndex(-1);
    historiqueComplet_ = false;
    CmdTH->setText(QStringLiteral("Montrer tout l'historique"));
    // The lines shown before are not this filter's: a filter that could not be read
    // shows none (the command's Lectures says why).
    if (!lignes.ok()) {
        historique_->vider();
        return;
    }
    afficherHistorique(lignesHistorique(*lignes, forme));
}

void PageProduits::filtrerParDelegue()
{
    Lectures lectures(c_);
    filtrer(CboPrPr, CboLh, c_.base()->produitsDelegue(CboDh->currentText().trimmed(), c_.medecinSelectionne()),
            FormeHistorique::Delegue);
}

void PageProduits::filtrerParLabo()
{
    Lectures lectures(c_);
    filtrer(CboPrPr, CboDh, c_.base()->produitsLabo(CboLh->currentText().trimmed(), c_.medecinSelectionne()),
            FormeHistorique::Labo);
}

void PageProduits::filtrerParMedicament()
{
    Lectures lectures(c_);
    filtrer(CboLh, CboDh, c_.base()->chercherProduits(CboPrPr->currentText().trimmed(), c_.medecinSelectionne()),
            FormeHistorique::Medicament);
}

void PageProduits::basculerHistorique()
{
    if (historiqueComplet_) {
        historiqueComplet_ = false;
        CmdTH->setText(QStringLiteral("Montrer tout l'historique"));
        for (QComboBox* c : {CboPrPr, CboLh, CboDh})
            c->setCurrentIndex(-1);
        historique_->vider();
    } else {
        Historique_Medecin();
    }
    c_.rendreFocus();
}

void PageProduits::appliquerOptionListe()
{
    ChkL->setChecked(c_.preferences().optionListeLabos == 1);
    appliquerChkL();
}

void PageProduits::appliquerChkL()
{
    CboLh->setEnabled(!ChkL->isChecked());
}

void PageProduits::cliquerChkL()
{
    appliquerChkL();
    c_.preferences().optionListeLabos = ChkL->isChecked() ? 1 : 0;
    c_.enregistrerPreferences();
    c_.rendreFocus();
}

// ---------------------------------------------------------------- what the window asks

void PageProduits::remplirLabos(const LaboratoiresTries& labos)
{
    // Sorted once for every box (a practice may list thousands of laboratories).
    for (QComboBox* c : {CboLs, CboLh})
        remplirTriees(c, labos.noms);
    for (QComboBox* c : {CboDs, CboDh})
        remplirTriees(c, labos.delegues);
}

void PageProduits::viderProduitsVisite()
{
    LstPr->clear();
}

void PageProduits::afficherMedecin(const QString& d)
{
    LblH->setText(QStringLiteral("  HISTORIQUE des produits présentés   ___     ") + d);
    LblS->setText(QStringLiteral("   Saisie des produits présentés   ___   ") + d);
    Historique_Medecin();
    LstPr->clear();
    laboSupprime_.clear();
    CboPrPr->setCurrentIndex(-1);
    CboLh->setCurrentIndex(-1);
    CboDh->setCurrentIndex(-1);
}

bool PageProduits::afficherLabo(const QString& nom, const Lu<std::optional<LigneLabo>>& fiche)
{
    const int avant = CboLs->currentIndex();
    // The box's handler (choisirLaboProduits) takes the card already read: on a server
    // each read is a round trip.
    ficheDonnee_ = &fiche;
    CboLs->setCurrentIndex(CboLs->findText(QStringLiteral("  ") + nom, Qt::MatchExactly));
    ficheDonnee_ = nullptr;
    CmdEnrPr->setEnabled(true);
    return CboLs->currentIndex() >= 0 && CboLs->currentIndex() != avant;
}

void PageProduits::suivreLabo(const QString& nom)
{
    if (c_.preferences().optionListeLabos == 1)
        CboLh->setCurrentIndex(CboLh->findText(QStringLiteral("  ") + nom, Qt::MatchExactly));
}

void PageProduits::afficherVisiteDuJour(const QString& labo)
{
    DTP->setDate(aujourdhui());
    CboLs->setCurrentIndex(CboLs->findText(QStringLiteral("  ") + labo, Qt::MatchExactly));
}

void PageProduits::revenirAujourdhui()
{
    DTP->setDate(aujourdhui());
}

void PageProduits::changerDeJour(const QDate& veille)
{
    if (DTP->date() == veille)
        revenirAujourdhui();
}

void PageProduits::ajouterLabo(const LigneLabo& l)
{
    const std::pair<QComboBox*, QString> entrees[] = {{CboDs, QStringLiteral("  ") + l.nom.trimmed()},
                                                      {CboDh, QStringLiteral("  ") + l.nom.trimmed()},
                                                      {CboLs, QStringLiteral("  ") + l.labo.trimmed()},
                                                      {CboLh, QStringLiteral("  ") + l.labo.trimmed()}};
    for (const auto& [boite, texte] : entrees)
        boite->setItemData(insererTrie(boite, texte), l.num);
}

void PageProduits::laboRetire(const LigneLabo& l)
{
    // The representative's entries stay: his products stay in the history.
    const bool choisi = numDe(CboLs, CboLs->currentIndex()) == l.num;
    for (QComboBox* c : {CboLs, CboLh})
        if (const int i = entreeDuNum(c, l.num); i >= 0)
            retirerEntree(c, i);
    if (choisi) {
        const QSignalBlocker silence(CboDs);
        CboDs->setCurrentIndex(-1);
        laboSupprime_ = l.labo.trimmed();
    }
}

void PageProduits::renommerLabo(qint64 num, const QString& ancien, const QString& nouveau)
{
    for (QComboBox* c : {CboLs, CboLh})
        if (const int i = entreeDuNum(c, num); i >= 0)
            renommerEntree(c, i, QStringLiteral("  ") + nouveau);
    // The products being entered are those of the same visit, under the laboratory's
    // new name. A row saved before keeps the name it was saved with (the history keeps
    // the names of its day) until the visit's next save, which writes that same row,
    // found by its number, under the new name: one visit stays one line.
    if (lus_ && lus_->labo == ancien)
        lus_->labo = nouveau;
}

void PageProduits::ficheChangee(const LigneLabo& avant, const LigneLabo& apres, bool)
{
    if (avant.nom.trimmed() == apres.nom.trimmed())
        return;
    const QString ligne = QStringLiteral("  ") + apres.nom.trimmed();
    // His entry is replaced in both boxes: the visit's box shows him under his new
    // name when his laboratory is the one chosen there, and a history filtered by his
    // old name loses its choice. Every other choice stays, and nothing is reloaded:
    // the visit's products may be being changed.
    const bool sonLabo = numDe(CboLs, CboLs->currentIndex()) == apres.num;
    for (QComboBox* c : {CboDs, CboDh}) {
        const QSignalBlocker silence(c);
        const int k = entreeDuNum(c, apres.num);
        const bool choisi = k >= 0 && c->currentIndex() == k;
        const int i = k >= 0 ? renommerEntree(c, k, ligne) : insererTrie(c, ligne);
        c->setItemData(i, apres.num);
        if (c == CboDs && sonLabo)
            c->setCurrentIndex(i);
        else if (c == CboDh && choisi)
            c->setCurrentIndex(-1);
    }
}

} // namespace calvora
