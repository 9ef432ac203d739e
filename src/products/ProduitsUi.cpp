/*
 * Links the main window's presented-products controls to the medication catalogue file, the store
 * and the history list. The catalogue file is read into the entry box CboPr and the history filter
 * CboPrPr; adding or removing a medication writes the file first, then updates or reloads both
 * boxes. LstPr holds the products of one visit, keyed by the laboratory box, the selected doctor
 * and the date picker, and enregistrerProduits adds, updates or deletes that store row.
 * ChoixDelegue is set when CboDs gains focus and cleared by choisirLaboProduits, so only a
 * representative picked by the user leads to a laboratory lookup. The history list is filled whole
 * or through one of three filters at a time, and CmdTH's text records whether the whole history is
 * shown.
 */
#include "products/ProduitsUi.h"

#include "common/Application.h"
#include "common/Tri.h"

#include "common/Dialogues.h"
#include "common/FichierTexte.h"
#include "common/ListesUi.h"
#include "mainwindow/FrmLabo.h"
#include "products/BoiteSimple.h"
#include "products/Produits.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFile>
#include <QSignalBlocker>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace calvora {

// Index -1, which setCurrentIndex(-1) and clear() send, never runs the action; filtrer and
// Historique_Medecin rely on this to empty the other boxes without running their filters.
void ProduitsUi::quandChoisie(QComboBox* boite, void (ProduitsUi::*action)())
{
    // An entry chosen, by the user or by the program; a box emptied of its choice is not.
    connect(boite, &QComboBox::currentIndexChanged, this, [this, action](int i) {
        if (i >= 0)
            (this->*action)();
    });
}

ProduitsUi::ProduitsUi(FrmLabo& f) : f_(f)
{
    connect(f.menu[8], &QToolButton::clicked, this, [this] { ajouterMedicament(); });
    connect(f.menu[9], &QToolButton::clicked, this, [this] { retirerMedicament(); });
    connect(f.CboPr, &BoiteSimple::texteChange, this, [this](const QString& t) { appliquerMarge(t); });
    // On focus, an empty or blank box gets the two-space margin, and the caret goes to its end
    // without selecting; a box holding exactly the margin is left as it is.
    connect(f.CboPr, &BoiteSimple::focusRecu, this, [this] {
        if (f_.CboPr->text().trimmed().isEmpty() && f_.CboPr->text() != QLatin1String("  ")) {
            f_.CboPr->setText(QStringLiteral("  "));
            f_.CboPr->champ->end(false);
        }
    });
    connect(f.CboPr, &BoiteSimple::doubleClic, this, [this] { ajouterProduit(); });
    quandChoisie(f.CboLs, &ProduitsUi::choisirLaboProduits);
    f.CboDs->installEventFilter(this);
    quandChoisie(f.CboDs, &ProduitsUi::choisirDelegue);
    connect(f.DTP, &QDateEdit::dateChanged, this, [this] { Charger_Produits_Visite(); });
    connect(f.CmdAjoutePr, &QPushButton::clicked, this, [this] { ajouterProduit(); });
    connect(f.CmdRetirePr, &QPushButton::clicked, this, [this] { retirerProduit(); });
    connect(f.LstPr, &QListWidget::itemDoubleClicked, this, [this] { retirerProduit(); });
    connect(f.CmdEnrPr, &QPushButton::clicked, this, [this] { enregistrerProduits(); });
    quandChoisie(f.CboDh, &ProduitsUi::filtrerParDelegue);
    quandChoisie(f.CboLh, &ProduitsUi::filtrerParLabo);
    quandChoisie(f.CboPrPr, &ProduitsUi::filtrerParMedicament);
    connect(f.CmdTH, &QPushButton::clicked, this, [this] { basculerHistorique(); });
    connect(f.mnuProduits, &QAction::triggered, this, [this] { basculerOptionProduits(); });
    connect(f.ChkL, &QCheckBox::clicked, this, [this] { cliquerChkL(); });
}

bool ProduitsUi::eventFilter(QObject* o, QEvent* e)
{
    // Focus arriving on CboDs marks its next choice as the user's; a choice set by
    // choisirLaboProduits comes while the flag is false, so choisirDelegue ignores it and the two
    // boxes do not drive each other in a loop.
    if (o == f_.CboDs && e->type() == QEvent::FocusIn)
        ChoixDelegue = true;
    return QObject::eventFilter(o, e);
}

QString ProduitsUi::fichierMedicaments() const
{
    return f_.fichierDonnees(kFichierMedicaments);
}

// ---------------------------------------------------------------- catalogue

void ProduitsUi::Charger_Medicaments()
{
    // Without the file the boxes keep what they hold.
    if (!QFile::exists(fichierMedicaments()))
        return;
    const CurseurAttente attente;
    // Sorted once and filled at once: a catalogue of tens of thousands of lines
    // inserted one by one, each at its place, takes seconds.
    const QStringList entrees = trier(entreesCatalogue(lireLignes(fichierMedicaments()).value_or(QStringList())));
    f_.CboPr->remplir(entrees);
    // Filling the box is no choice of a medication by the user.
    const QSignalBlocker silence(f_.CboPrPr);
    f_.CboPrPr->clear();
    f_.CboPrPr->addItems(entrees);
    f_.CboPrPr->setCurrentIndex(-1);
}

void ProduitsUi::appliquerMarge(const QString& texte)
{
    // For example, "a" typed in an empty box becomes "  a" with the caret at 3; texts of three
    // characters or more are never changed.
    if (const auto m = margeMedicament(texte)) {
        f_.CboPr->setText(m->texte);
        f_.CboPr->champ->setCursorPosition(m->curseur);
    }
}

void ProduitsUi::ajouterMedicament()
{
    const QString texte = f_.CboPr->text();
    if (texte.trimmed().isEmpty()) {
        f_.CboPr->setFocus();
        return;
    }
    // The comparison trims and upper-cases both sides, so " aspirine" matches the entry "
    // ASPIRINE"; a duplicate empties the box and writes nothing.
    for (int i = 0; i < f_.CboPr->count(); ++i) {
        if (memeMedicament(f_.CboPr->itemText(i), texte)) {
            information(QStringLiteral("Produit déjà enregistré !"));
            f_.CboPr->setCurrentIndex(-1);
            f_.CboPr->setText(QString());
            f_.CboPr->setFocus();
            return;
        }
    }
    // The file first: a name that could not be written must not be listed.
    QString erreur;
    if (!ajouterLigne(fichierMedicaments(), texte.trimmed(), &erreur)) {
        critique(QStringLiteral("Le médicament n'a pas pu être enregistré :\n") + erreur);
        return;
    }
    // The text is not trimmed, so the margin the box keeps stays in the entry, as in the "  " +
    // upper-case form that Charger_Medicaments gives.
    const QString entree = texte.toUpper();
    // insererTrie returns where the entry landed; once the text is cleared, that index selects the
    // new medication.
    const int pos = f_.CboPr->insererTrie(entree);
    insererTrie(f_.CboPrPr, entree);
    f_.CboPrPr->setCurrentIndex(-1);
    f_.CboPr->setText(QString());
    f_.CboPr->setCurrentIndex(pos);
}

void ProduitsUi::retirerMedicament()
{
    if (f_.CboPr->currentIndex() < 0) {
        questionOk(QStringLiteral("Quel médicament faut-il suuprimer de la liste ?"));
        return;
    }
    const QString texte = f_.CboPr->text();
    // The question defaults to No, so a mistaken Enter removes nothing.
    if (!question(QStringLiteral("Supprimer ") + texte + QStringLiteral(" ?"), Reponse::Non))
        return;
    // The target is trimmed and upper-cased, but each file line is only upper-cased, so a line
    // with surrounding blanks does not match and stays, stored trimmed.
    const QStringList restent = retirerDuCatalogue(lireLignes(fichierMedicaments()).value_or(QStringList()), texte);
    QString erreur;
    if (!remplacerParTemporaire(fichierMedicaments(), f_.fichierDonnees(kFichierMedicamentsTmp), restent, &erreur)) {
        critique(QStringLiteral("Le catalogue des médicaments n'a pas pu être réécrit :\n") + erreur);
        return;
    }
    // Both boxes are emptied and refilled from the rewritten file, so they list exactly what
    // remains.
    f_.CboPr->clear();
    // The removed name must not stay in the box, where "+" would add it back.
    f_.CboPr->setText(QString());
    f_.CboPrPr->clear();
    Charger_Medicaments();
}

// ---------------------------------------------------------------- products of a visit

void ProduitsUi::Charger_Produits_Visite(const QString& labo)
{
    // The list is cleared before the store check, so without a store it stays empty.
    f_.LstPr->clear();
    if (!f_.store)
        return;
    // Only a null labo falls back to the laboratory box; an empty but non-null string is looked up
    // as it is.
    const QString l = labo.isNull() ? f_.CboLs->currentText().trimmed() : labo;
    // Each stored line becomes a sorted entry with the margin; "A\nB\n" gives "  A", "  B" and "
    // ".
    if (const auto p = f_.store->produitVisite(l, f_.medecinSelectionne(), f_.DTP->date()))
        for (const QString& e : entreesProduits(p->produit))
            insererTrie(f_.LstPr, e);
}

void ProduitsUi::choisirLaboProduits()
{
    // Cleared first so that setting CboDs below does not make choisirDelegue look up a laboratory
    // again.
    ChoixDelegue = false;
    // A representative not found in CboDs gives index -1, which changes nothing through
    // quandChoisie.
    if (const auto l = f_.store->laboParNom(f_.CboLs->currentText().trimmed()))
        f_.CboDs->setCurrentIndex(f_.CboDs->findText(QStringLiteral("  ") + l->nom.trimmed(), Qt::MatchExactly));
    Charger_Produits_Visite();
}

void ProduitsUi::choisirDelegue()
{
    if (!ChoixDelegue)
        return;
    // The first laboratory returned for the representative is the one selected.
    const auto labos = f_.store->labosParDelegue(f_.CboDs->currentText().trimmed());
    if (labos.empty()) {
        ChoixDelegue = false;
        f_.CboDs->setCurrentIndex(-1);
        f_.CboLs->setCurrentIndex(-1);
        information(QStringLiteral("Laboratoire correspondant effacé ou renommé !"));
    } else {
        const int i = f_.CboLs->findText(QStringLiteral("  ") + labos.front().labo.trimmed(), Qt::MatchExactly);
        // Setting the index already current sends no signal, so the laboratory's products are
        // loaded directly; any other index runs choisirLaboProduits through the box's signal.
        if (i == f_.CboLs->currentIndex())
            choisirLaboProduits();
        else
            f_.CboLs->setCurrentIndex(i);
    }
    f_.focusSurCmdFoc();
}

void ProduitsUi::ajouterProduit()
{
    f_.focusSurCmdFoc();
    const QString t = f_.CboPr->text().trimmed();
    if (t.isEmpty()) {
        information(QStringLiteral("Sélectionnez un produit !"));
        return;
    }
    // The list does not check for an entry already present, so a product can appear twice.
    insererTrie(f_.LstPr, QStringLiteral("  ") + t);
}

void ProduitsUi::retirerProduit()
{
    f_.focusSurCmdFoc();
    const auto sel = f_.LstPr->selectedItems();
    if (sel.isEmpty()) {
        questionOk(QStringLiteral("Quel produit faut il retirer !"));
        return;
    }
    // Deleting a QListWidgetItem removes it from its list; only the first selected item goes.
    delete sel.first();
}

void ProduitsUi::enregistrerProduits()
{
    QStringList entrees;
    for (int i = 0; i < f_.LstPr->count(); ++i)
        entrees << f_.LstPr->item(i)->text();
    // Entries are trimmed and blank ones skipped, so a list holding only blanks gives an empty
    // value.
    const QString valeur = valeurProduits(entrees);
    const QString labo = f_.CboLs->currentText().trimmed();
    const QString delegue = f_.CboDs->currentText().trimmed();
    const QString medecin = f_.medecinSelectionne();
    const QDate date = f_.DTP->date();
    const auto ligne = f_.store->produitVisite(labo, medecin, date);
    // An empty list with no stored row has nothing to save; an empty list with a stored row goes
    // on to delete that row.
    if (valeur.isEmpty() && !ligne) {
        exclamation(QStringLiteral("Aucun produit n'est sélectionné !"));
        f_.focusSurCmdFoc();
        return;
    }
    if (labo.isEmpty() || delegue.isEmpty()) {
        exclamation(QStringLiteral("Une donnée n'est pas renseignée !"));
        f_.focusSurCmdFoc();
        return;
    }
    // The 0 num is used only for a new row; an update passes the stored row's num.
    const LigneProduit p{0, medecin, labo, delegue, date, valeur};
    bool ok;
    // A new row is added (a negative id is a failure); a stored row is deleted when the value is
    // empty, otherwise updated in place.
    if (!ligne) {
        ok = f_.store->ajouterProduit(p) >= 0;
    } else if (valeur.trimmed().isEmpty()) {
        if (!f_.store->supprimerProduit(ligne->num)) {
            f_.signalerErreurBase();
            return;
        }
        information(QStringLiteral("Suppression des données enregistrées !"));
        f_.focusSurCmdFoc();
        return;
    } else {
        ok = f_.store->majProduit(ligne->num, p);
    }
    if (!ok) {
        f_.signalerErreurBase();
        return;
    }
    information(QStringLiteral("Données enregistrées !"));
    f_.focusSurCmdFoc();
}

// ---------------------------------------------------------------- history

void ProduitsUi::afficherHistorique(const QStringList& lignes)
{
    f_.LstHistPr->clear();
    f_.LstHistPr->addItems(lignes);
    // Lines longer than the list is wide are read in full in their tooltip.
    for (int i = 0; i < f_.LstHistPr->count(); ++i)
        f_.LstHistPr->item(i)->setToolTip(f_.LstHistPr->item(i)->text());
}

void ProduitsUi::Historique_Medecin()
{
    // The -1 indexes run no filter, so the history is not filtered before it is reloaded below.
    for (QComboBox* c : {f_.CboPrPr, f_.CboLh, f_.CboDh})
        c->setCurrentIndex(-1);
    f_.LstHistPr->clear();
    if (!f_.store)
        return;
    afficherHistorique(lignesHistorique(f_.store->produitsMedecin(f_.medecinSelectionne()), FormeHistorique::Tout));
}

void ProduitsUi::filtrer(QComboBox* autre1, QComboBox* autre2, const std::vector<LigneProduit>& lignes,
                         FormeHistorique forme)
{
    // One filter at a time: the two others lose their choice.
    autre1->setCurrentIndex(-1);
    autre2->setCurrentIndex(-1);
    f_.CmdTH->setText(QStringLiteral("Montrer tout l'historique"));
    afficherHistorique(lignesHistorique(lignes, forme));
}

void ProduitsUi::filtrerParDelegue()
{
    filtrer(f_.CboPrPr, f_.CboLh, f_.store->produitsDelegue(f_.CboDh->currentText().trimmed(), f_.medecinSelectionne()),
            FormeHistorique::Delegue);
}

void ProduitsUi::filtrerParLabo()
{
    filtrer(f_.CboPrPr, f_.CboDh, f_.store->produitsLabo(f_.CboLh->currentText().trimmed(), f_.medecinSelectionne()),
            FormeHistorique::Labo);
}

void ProduitsUi::filtrerParMedicament()
{
    filtrer(f_.CboLh, f_.CboDh,
            f_.store->chercherProduits(f_.CboPrPr->currentText().trimmed(), f_.medecinSelectionne()),
            FormeHistorique::Medicament);
}

void ProduitsUi::basculerHistorique()
{
    // The button's own text is the state: "Supprimer" means the whole history is shown, so a click
    // hides it; any other text shows it.
    if (f_.CmdTH->text() == QLatin1String("Supprimer tout l'historique")) {
        f_.CmdTH->setText(QStringLiteral("Montrer tout l'historique"));
        for (QComboBox* c : {f_.CboPrPr, f_.CboLh, f_.CboDh})
            c->setCurrentIndex(-1);
        f_.LstHistPr->clear();
    } else {
        f_.CmdTH->setText(QStringLiteral("Supprimer tout l'historique"));
        Historique_Medecin();
    }
    f_.focusSurCmdFoc();
}

void ProduitsUi::basculerOptionProduits()
{
    // The action has already switched its check mark.
    if (!f_.mnuProduits->isChecked()) {
        // Tab 2 is the products tab; whether it was current is noted before it goes, so the view
        // falls back to tab 0 only then.
        const bool choisie = f_.TS->currentIndex() == 2;
        if (f_.TS->count() == 3)
            f_.TS->removeTab(2);
        if (choisie)
            f_.TS->setCurrentIndex(0);
        f_.prefs.optionProduits = 0;
    } else {
        // The tab is added only when missing; the current tab is restored afterwards so the user
        // stays where they were.
        if (f_.TS->count() == 2) {
            const int courant = f_.TS->currentIndex();
            f_.TS->addTab(f_.PctTab[2], QStringLiteral("Produits présentés"));
            f_.TS->setCurrentIndex(courant);
        }
        f_.prefs.optionProduits = 1;
        Historique_Medecin();
    }
    f_.enregistrerPreferences();
}

void ProduitsUi::appliquerChkL()
{
    // A checked ChkL takes CboLh out of the user's hands.
    f_.CboLh->setEnabled(!f_.ChkL->isChecked());
}

void ProduitsUi::cliquerChkL()
{
    appliquerChkL();
    // Stored as 0 or 1 and saved at once, like optionProduits.
    f_.prefs.optionListeLabos = f_.ChkL->isChecked() ? 1 : 0;
    f_.enregistrerPreferences();
    f_.focusSurCmdFoc();
}

} // namespace calvora
