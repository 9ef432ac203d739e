/*
 * Connects the laboratory controls of FrmLabo to the store, so that choosing, adding, renaming and
 * deleting laboratories, editing their card and setting a yearly allowance all go through the
 * store first. The laboratory is then placed in LstLabo and the combo boxes in sorted order.
 * Choosing a laboratory runs Choisir_Laboratoire, which calls requeteFiche: it writes the edits of
 * the card on screen, then reads the chosen one. afficherFiche keeps the shown row in fiche_ and
 * the text of each box in affiche_. Whenever a box loses the focus, quitterBoite calls
 * ecrireFiche, which writes only the boxes whose text differs from that snapshot. numPassage_
 * holds the allowance row number from the last lirePassage, which Fixer_Passages writes through.
 */
#include "labs/LaboratoiresUi.h"

#include "agenda/AgendaUi.h"
#include "common/Dialogues.h"
#include "common/ListesUi.h"
#include "doctors/MedecinsUi.h"
#include "labs/FrmDM.h"
#include "labs/Telephone.h"
#include "products/ProduitsUi.h"
#include "mainwindow/FrmLabo.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace calvora {

LaboratoiresUi::LaboratoiresUi(FrmLabo& f) : f_(f)
{
    connect(f.LstLabo, &ListeChoix::choisie, this, [this] { Choisir_Laboratoire(); });
    // The row under the pressed mouse is kept because the double click that deletes a laboratory
    // acts on that row, not on the current one.
    connect(f.LstLabo, &ListeChoix::pressee, this, [this](int ligne, Qt::MouseButton) { IndexLaboSouris = ligne; });
    connect(f.LstLabo, &QListWidget::itemDoubleClicked, this, [this] { Supprimer_Laboratoire(); });
    connect(f.CmdR, &QToolButton::clicked, this, [this] { Recherche_Rapide(); });
    connect(f.CmdRL_VM, &QToolButton::clicked, this, [this] { Chercher_Par_Delegue(); });
    connect(f.CmdPassage, &QToolButton::clicked, this, [this] { Fixer_Passages(); });
    connect(f.mnurenomlabo, &QAction::triggered, this, [this] { Renommer_Laboratoire(); });
    connect(f.mnuSuplabo, &QAction::triggered, this,
            [] { information(QStringLiteral("Faites un double click sur le laboratoire à supprimer.")); });
    connect(f.CmdVoirMdp, &QToolButton::toggled, this, [this](bool voir) {
        f_.TextVM[3]->setEchoMode(voir ? QLineEdit::Normal : QLineEdit::Password);
    });

    // Each card box is filtered for focus-out, so edits are written when it is left, and for mouse
    // presses, which handle the site prefix and the copy on right click.
    QObject* boites[] = {f.TextVM[0], f.TextVM[1], f.TextVM[2], f.TextVM[3], f.TextVM[4],
                         f.TxtTel[1], f.TxtTel[2], f.TxtCommune, f.Text4,     f.Text5};
    for (QObject* b : boites)
        b->installEventFilter(this);
    // The log-in boxes copy on a right click instead of showing the edit menu.
    f.TextVM[2]->setContextMenuPolicy(Qt::NoContextMenu);
    f.TextVM[3]->setContextMenuPolicy(Qt::NoContextMenu);
}

// ---------------------------------------------------------------- lists

int LaboratoiresUi::insererLabo(const QString& nom)
{
    // Every list entry is the name behind two blanks, so lookups elsewhere add the same "  "
    // prefix.
    const QString ligne = QStringLiteral("  ") + nom;
    const int pos = insererTrie(f_.LstLabo, ligne);
    f_.LstLabo->item(pos)->setToolTip(ligne + QStringLiteral("  "));
    // Same order, so the same position in the two boxes.
    insererTrie(f_.CboLs, ligne);
    insererTrie(f_.CboLh, ligne);
    return pos;
}

void LaboratoiresUi::retirerLabo(int position)
{
    // A position outside the list, such as IndexLaboSouris left at -1, does nothing.
    if (position < 0 || position >= f_.LstLabo->count())
        return;
    // Signals are blocked so that removing the current item and clearing the selection cannot fire
    // a choice that would load another laboratory's card.
    f_.LstLabo->blockSignals(true);
    delete f_.LstLabo->takeItem(position);
    f_.LstLabo->clearSelection();
    f_.LstLabo->blockSignals(false);
    retirerEntree(f_.CboLs, position);
    retirerEntree(f_.CboLh, position);
}

void LaboratoiresUi::chargerListes()
{
    for (const LigneLabo& l : f_.store->labos()) {
        insererLabo(l.labo.trimmed());
        insererTrie(f_.CboDs, QStringLiteral("  ") + l.nom.trimmed());
        insererTrie(f_.CboDh, QStringLiteral("  ") + l.nom.trimmed());
    }
    // No entry is chosen in any of the four boxes at startup.
    for (QComboBox* c : {f_.CboLs, f_.CboLh, f_.CboDs, f_.CboDh})
        c->setCurrentIndex(-1);
}

// ---------------------------------------------------------------- card

namespace {
// The card's boxes in one order, with the column each shows.
struct BoiteFiche {
    ChampLabo champ;
    // A pointer to the LigneLabo member lets ecrireFiche update the cached row for any box with
    // one line.
    QString LigneLabo::*colonne;
};
// Entry i must describe the box texteBoite(i) returns: index 5 is TxtTel[1] with ChampLabo::Tel.
// Reordering this table without texteBoite would write a box into another column.
constexpr BoiteFiche kBoitesFiche[] = {
    {ChampLabo::Nom, &LigneLabo::nom},
    {ChampLabo::Url, &LigneLabo::url},
    {ChampLabo::Budget, &LigneLabo::budget},
    {ChampLabo::Mdp, &LigneLabo::mdp},
    {ChampLabo::Email, &LigneLabo::email},
    {ChampLabo::Tel, &LigneLabo::tel},
    {ChampLabo::TelP, &LigneLabo::telP},
    {ChampLabo::CommuneVM, &LigneLabo::communeVM},
    {ChampLabo::Adresse, &LigneLabo::adresse},
    {ChampLabo::Laboratoire, &LigneLabo::laboratoire},
};
} // namespace

QString LaboratoiresUi::texteBoite(int i) const
{
    switch (i) {
    case 0: return f_.TextVM[0]->text();
    case 1: return f_.TextVM[1]->text();
    case 2: return f_.TextVM[2]->text();
    case 3: return f_.TextVM[3]->text();
    case 4: return f_.TextVM[4]->text();
    case 5: return f_.TxtTel[1]->text();
    case 6: return f_.TxtTel[2]->text();
    case 7: return f_.TxtCommune->toPlainText();
    case 8: return f_.Text4->toPlainText();
    // Index 9, and any higher index, returns the notes box Text5.
    default: return f_.Text5->toPlainText();
    }
}

void LaboratoiresUi::afficherFiche(const std::optional<LigneLabo>& l)
{
    fiche_ = l;
    // With nullopt every box is emptied and fiche_ is empty, so ecrireFiche writes nothing until a
    // card is read again.
    const LigneLabo v = l.value_or(LigneLabo{});
    // Another laboratory's password is never shown in clear because "Voir" was left on.
    f_.CmdVoirMdp->setChecked(false);
    f_.LBlLabo->setText(v.labo);
    f_.TextVM[0]->setText(v.nom);
    f_.TextVM[1]->setText(v.url);
    f_.TextVM[2]->setText(v.budget);
    f_.TextVM[3]->setText(v.mdp);
    f_.TextVM[4]->setText(v.email);
    f_.TxtTel[1]->setText(v.tel);
    f_.TxtTel[2]->setText(v.telP);
    f_.TxtCommune->setPlainText(v.communeVM);
    f_.Text4->setPlainText(v.adresse);
    f_.Text5->setPlainText(v.laboratoire);
    // What the boxes show may differ from the row (a text box turns CR LF into LF): a
    // box is written back only when its text differs from what it showed at first.
    for (int i = 0; i < kNombreBoites; ++i)
        affiche_[i] = texteBoite(i);
}

void LaboratoiresUi::ecrireFiche()
{
    if (!fiche_ || !f_.store)
        return;
    LigneLabo& l = *fiche_;
    for (int i = 0; i < kNombreBoites; ++i) {
        const QString texte = texteBoite(i);
        // A box still showing its first text is skipped, so a text box turning CR LF into LF
        // causes no write.
        if (texte == affiche_[i])
            continue;
        QString valeur = texte;
        // Telephones are formatted before every write, not only when their box loses
        // the focus (a toolbar click does not take it).
        if (kBoitesFiche[i].champ == ChampLabo::Tel || kBoitesFiche[i].champ == ChampLabo::TelP) {
            valeur = formaterTelephone(texte);
            // Box 5 is TxtTel[1] and box 6 is TxtTel[2], matching texteBoite.
            if (valeur != texte)
                f_.TxtTel[i == 5 ? 1 : 2]->setText(valeur);
        } else if (kBoitesFiche[i].champ == ChampLabo::Nom) {
            // The representative is looked up by name: no surrounding blanks.
            valeur = texte.trimmed();
        }
        // The first failed write stops the loop: that box and the later ones keep their old
        // snapshot, so the next ecrireFiche tries them again.
        if (!f_.store->majChampLabo(l.num, kBoitesFiche[i].champ, valeur)) {
            f_.signalerErreurBase();
            return;
        }
        // The cached row follows the store, so fiche_ matches what was written.
        l.*kBoitesFiche[i].colonne = valeur;
        // The snapshot is read back from the box after any reformatting, so the same text is not
        // written twice.
        affiche_[i] = texteBoite(i);
    }
}

void LaboratoiresUi::requeteFiche()
{
    // The old card is written before fiche_ is replaced; in the other order the typed text would
    // be lost or written to the new row.
    ecrireFiche();
    afficherFiche(f_.store->laboParNom(f_.laboSelectionne()));
}

bool LaboratoiresUi::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::FocusIn && o == f_.TextVM[0]) {
        // The old name is kept in the "  NAME" form of the CboDs entries so changerNomDelegue can
        // find and replace it.
        NomVMAvantSaisie = QStringLiteral("  ") + f_.TextVM[0]->text();
    } else if (e->type() == QEvent::FocusOut) {
        quitterBoite(o);
    } else if (e->type() == QEvent::MouseButtonPress) {
        const auto* m = static_cast<QMouseEvent*>(e);
        // A click on an empty site box fills in the prefix, puts the cursor at its end and
        // consumes the click so it does not move the cursor.
        if (o == f_.TextVM[1] && f_.TextVM[1]->text().isEmpty()) {
            f_.TextVM[1]->setText(kPrefixeWeb);
            f_.TextVM[1]->setFocus(Qt::MouseFocusReason);
            f_.TextVM[1]->end(false);
            return true;
        }
        // A right click on the login or password box copies it and is consumed, so no menu opens.
        if (m->button() == Qt::RightButton && (o == f_.TextVM[2] || o == f_.TextVM[3])) {
            copierIdentifiant(o == f_.TextVM[2] ? 2 : 3);
            return true;
        }
    }
    return QObject::eventFilter(o, e);
}

void LaboratoiresUi::quitterBoite(QObject* o)
{
    if (o == f_.TxtTel[1] || o == f_.TxtTel[2]) {
        auto* t = static_cast<QLineEdit*>(o);
        t->setText(formaterTelephone(t->text()));
    } else if (o == f_.TextVM[1]) {
        if (f_.TextVM[1]->text() == kPrefixeWeb)
            f_.TextVM[1]->clear();
    } else if (o == f_.TextVM[0]) {
        changerNomDelegue();
    }
    // The write comes after the formatting and clearing above, so the adjusted text is what gets
    // stored.
    ecrireFiche();
}

void LaboratoiresUi::changerNomDelegue()
{
    const QString nouveau = f_.TextVM[0]->text().trimmed();
    // Nothing happens when the box was never focused or when the trimmed name did not change, for
    // example "  DUPONT" compared with "DUPONT ".
    if (NomVMAvantSaisie.isEmpty() || NomVMAvantSaisie.trimmed() == nouveau)
        return;
    // The old entry is found by exact, case-sensitive text, including the two leading blanks.
    const int k = f_.CboDs->findText(NomVMAvantSaisie, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // When the old name is not among the boxes' entries, the new one is only added.
    if (k >= 0) {
        retirerEntree(f_.CboDs, k);
        // The CboDh entry at the same index is removed only if that index exists, since both boxes
        // are kept in the same order.
        if (k < f_.CboDh->count())
            retirerEntree(f_.CboDh, k);
    }
    const QString ligne = QStringLiteral("  ") + nouveau;
    // The new name becomes current in CboDs, and the products page is told to follow it.
    f_.CboDs->setCurrentIndex(insererTrie(f_.CboDs, ligne));
    f_.produits->choisirLaboProduits();
    insererTrie(f_.CboDh, ligne);
    f_.CboDh->setCurrentIndex(-1);
    // Updating the snapshot means a second focus-out without changes does nothing, and a later
    // rename finds this entry.
    NomVMAvantSaisie = ligne;
}

void LaboratoiresUi::copierIdentifiant(int index)
{
    const QString t = f_.TextVM[index]->text().trimmed();
    if (t.isEmpty())
        return;
    QClipboard* c = QGuiApplication::clipboard();
    c->clear();
    c->setText(t);
    // The password is copied, never shown: the message names it as the box masks it.
    const QString montre = index == 3 ? QString(t.size(), QChar(0x25CF)) : t;
    information(QStringLiteral("\"") + montre + QStringLiteral("\" copié dans le presse papiers !"));
}

// ---------------------------------------------------------------- choosing

void LaboratoiresUi::Choisir_Laboratoire()
{
    // With an empty list or no laboratory chosen, nothing is done.
    if (f_.LstLabo->count() == 0 || !f_.laboChoisi())
        return;
    const QString l = f_.laboSelectionne();
    FrmLabo::Lectures lectures(f_);
    f_.medecins->ChoixMedecinDemarrage = false;
    f_.LblLaboratoire->setText(QStringLiteral("Notes pour le laboratoire\n") + l);
    f_.LblDateRV->clear();
    if (f_.medecinChoisi())
        f_.LblPass->show();
    f_.agenda->selectionnerJourPourLabo(l);
    // Without doctors it returns before requeteFiche, so the card, allowance and visits are not
    // reloaded.
    if (f_.LstMed->count() == 0) {
        information(QStringLiteral("Veuillez d'abord inscrire le nom du ou des médecins concernés par ce programme."));
        return;
    }
    // The combo box is found by exact text with the same two-blank prefix as the list entries.
    f_.CboLs->setCurrentIndex(f_.CboLs->findText(QStringLiteral("  ") + l, Qt::MatchExactly));
    f_.CmdEnrPr->setEnabled(true);
    requeteFiche();
    if (f_.medecinChoisi())
        lirePassage();
    // When no allowance was read (no doctor chosen), the label shows 0.
    if (f_.LblPass->text().isEmpty())
        f_.LblPass->setText(QStringLiteral("0"));
    f_.Charger_RV_Labo();
    f_.Charger_Produits_Visite(l);
    if (f_.prefs.optionListeLabos == 1)
        f_.CboLh->setCurrentIndex(f_.CboLh->findText(QStringLiteral("  ") + l, Qt::MatchExactly));
}

void LaboratoiresUi::lirePassage()
{
    const LecturesSurveillees lecture(*f_.store);
    const auto p = f_.store->passage(f_.laboSelectionne(), f_.medecinSelectionne());
    // Unknown is not "0": a failed read must not show the laboratory as refused.
    if (lecture.echec()) {
        // -1 makes Fixer_Passages create the pair's row again instead of writing to a row number
        // that may be stale.
        numPassage_ = -1;
        f_.LblPass->setText(QStringLiteral("?"));
        return;
    }
    // A pair without a row also gives -1.
    numPassage_ = p ? p->num : -1;
    f_.LblPassMed->setText(QStringLiteral("pour ") + f_.medecinSelectionne());
    const QString v = p ? p->passage : QString();
    f_.LblPass->setText(v.isEmpty() ? QStringLiteral("0") : v);
}

// ---------------------------------------------------------------- administration

void LaboratoiresUi::Ajouter_Laboratoire()
{
    // Pending card edits are written before the selection is cleared.
    ecrireFiche();
    f_.LstLabo->clearSelection();
    const auto reponse = dialogues().saisir(
        {QStringLiteral("Inscrire le nom du laboratoire ."), QStringLiteral("Ajouter laboratoire"), QString()});
    // Cancel gives an empty name and ends the command; names are stored in upper case, so "beta"
    // becomes "BETA".
    const QString nom = reponse.value_or(QString()).trimmed().toUpper();
    if (nom.isEmpty())
        return;
    // Compared as the store compares names (letter case ignored, accents kept): an
    // older store may hold "beta", and a second row "BETA" would be one laboratory
    // twice for every later command.
    if (ligneDuNom(f_.LstLabo, nom) >= 0 || f_.store->laboParNom(nom)) {
        critique(QStringLiteral("Nom déjà présent dans la liste !"));
        return;
    }
    // A negative number means the insert failed.
    const qint64 num = f_.store->ajouterLabo(nom);
    if (num < 0) {
        f_.signalerErreurBase();
        return;
    }
    // The placeholder representative is built from the new row number: row 42 gives "
    // Nom_Labo_42" in both representative boxes.
    const QString delegue = QStringLiteral("  Nom_Labo_%1").arg(num);
    insererTrie(f_.CboDs, delegue);
    insererTrie(f_.CboDh, delegue);
    std::vector<std::pair<QString, QString>> paires;
    // Each enrolled doctor gets an allowance row for the new laboratory. If that fails, the error
    // is reported, but the laboratory still enters the lists.
    for (const QString& m : f_.medecinsInscrits())
        paires.emplace_back(nom, m);
    if (!f_.store->ajouterPassages(paires))
        f_.signalerErreurBase();
    // The new laboratory becomes current, and its card tab opens with the name box focused and its
    // text selected, ready to be typed over.
    f_.LstLabo->setCurrentRow(insererLabo(nom));
    f_.afficherOnglet(2);
    f_.TextVM[0]->setFocus(Qt::OtherFocusReason);
    f_.TextVM[0]->selectAll();
}

void LaboratoiresUi::Renommer_Laboratoire()
{
    if (!f_.laboChoisi()) {
        questionOk(QStringLiteral("Quel est le laboratoire à renommer ?"));
        return;
    }
    ecrireFiche();
    const QString o = f_.laboSelectionne();
    // The position is taken before the dialog, because retirerLabo removes by position.
    const int position = f_.LstLabo->currentRow();
    const auto reponse =
        dialogues().saisir({QStringLiteral("Inscrire le nouveau nom"), QStringLiteral("Renommer"), o});
    const QString r = reponse.value_or(QString()).trimmed().toUpper();
    if (r.isEmpty())
        return;
    // The lists change only after the store has renamed the laboratory.
    if (!f_.store->renommerLabo(o, r)) {
        f_.signalerErreurBase();
        return;
    }
    // Removing and inserting again puts the new name in its sorted place in all three lists.
    retirerLabo(position);
    insererLabo(r);
    // The card keeps its row, now under the new name.
    if (fiche_ && fiche_->labo == o) {
        fiche_->labo = r;
        f_.LBlLabo->setText(r);
    }
    f_.Charger_RV_Medecin();
    // The visit lists are reloaded because they show the laboratory's name.
    f_.Charger_RV_Labo();
}

void LaboratoiresUi::Supprimer_Laboratoire()
{
    // The row last pressed with the mouse is used; -1 or a row past the end gives no item and
    // nothing happens.
    const QListWidgetItem* it = f_.LstLabo->item(IndexLaboSouris);
    if (!it)
        return;
    const QString n = it->text().trimmed();
    // The question defaults to No, so pressing Return keeps the laboratory.
    if (!question(QStringLiteral("Supprimer de la liste ") + n + QStringLiteral(", et supprimer tous ses rendez vous ?"),
                  Reponse::Non))
        return;
    // Nothing is deleted when the save before the deletion does not go through.
    if (!f_.sauvegarderAvant())
        return;
    if (!f_.store->supprimerLabo(n)) {
        f_.signalerErreurBase();
        return;
    }
    // The card's row is gone: nothing of it may be written back.
    if (fiche_ && fiche_->labo.compare(n, Qt::CaseInsensitive) == 0)
        afficherFiche(std::nullopt);
    // The row is removed from the lists only after the store has deleted it.
    retirerLabo(IndexLaboSouris);
    f_.CboDs->setCurrentIndex(-1);
    f_.LblLaboratoire->setText(QStringLiteral("Notes pour le laboratoire\n"));
    f_.LblDateRV->clear();
    f_.rafraichirVisites();
}

void LaboratoiresUi::Recherche_Rapide()
{
    const auto reponse = dialogues().saisir({QStringLiteral("Inscrire les premières lettres \ndu nom du laboratoire"),
                                             QStringLiteral("Recherche rapide"), QString()});
    const QString debut = reponse.value_or(QString());
    if (debut.isEmpty())
        return;
    const QString cherche = debut.toUpper();
    // The scan compares the first letters regardless of letter case: "sa" matches "SANOFI". The
    // first match in the sorted list wins.
    for (int i = 0; i < f_.LstLabo->count(); ++i) {
        const QString nom = f_.LstLabo->item(i)->text().trimmed();
        if (nom.left(debut.size()).toUpper() == cherche) {
            f_.LstLabo->scrollToItem(f_.LstLabo->item(i), QAbstractItemView::PositionAtTop);
            f_.LstLabo->setCurrentRow(i);
            return;
        }
    }
    information(QStringLiteral("Pas de nom de laboratoire ") + QStringLiteral("commençant par ") + cherche);
}

void LaboratoiresUi::Chercher_Par_Delegue()
{
    // The dialog is modal over the main window, and laboTrouve is read after exec returns.
    FrmDM fenetre(*f_.store, &f_);
    fenetre.exec();
    const QString labo = fenetre.laboTrouve().trimmed();
    if (!labo.isEmpty()) {
        for (int i = 0; i < f_.LstLabo->count(); ++i) {
            // Only an exact trimmed name is selected; with no match the selection stays as it was.
            if (f_.LstLabo->item(i)->text().trimmed() == labo) {
                f_.LstLabo->setCurrentRow(i);
                break;
            }
        }
    }
    f_.afficherOnglet(2);
}

void LaboratoiresUi::Ecrire_Au_Laboratoire()
{
    const QString adresse = f_.TextVM[4]->text().trimmed();
    // The only test is a non-empty text holding "@".
    if (!estAdresseCourriel(adresse)) {
        critique(QStringLiteral("Aucune adresse valide n'est inscrite !"));
        return;
    }
    if (!question(QStringLiteral("Etes vous prêt à adresser un courrier à ") + f_.laboSelectionne() +
                  QStringLiteral(" ?")))
        return;
    // Only ever a mail address: whatever the box holds goes after "mailto:".
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(adresse);
    confierAuBureau(url);
}

void LaboratoiresUi::Ouvrir_Site_Laboratoire()
{
    const QString texte = f_.TextVM[1]->text();
    const auto url = urlSite(texte);
    if (!url) {
        critique(QStringLiteral("L'adresse indiquée n'est pas une URL !"));
        return;
    }
    if (!question(QStringLiteral("Etes vous prêt à vous connecter à ") + texte + QStringLiteral(" ?")))
        return;
    confierAuBureau(*url);
}

void LaboratoiresUi::Fixer_Passages()
{
    if (!f_.medecinChoisi() || !f_.laboChoisi()) {
        information(QStringLiteral("Un médecin et un laboratoire doivent être renseignés !"));
        return;
    }
    std::optional<QString> lu;
    QString defaut = f_.LblPass->text();
    // The dialog is asked again, prefilled with the rejected answer, until passageSaisi accepts
    // one.
    while (!lu) {
        const auto reponse = dialogues().saisir(
            {QStringLiteral("Nombre de passages annuels autorisés ?"), texteSelectionne(f_.LstLabo), defaut});
        // Cancel, like an empty answer, refuses the laboratory.
        lu = passageSaisi(reponse.value_or(QString()));
        if (!lu) {
            exclamation(QStringLiteral("Le nombre de passages doit être un nombre entier de 0 à 32767 : ") +
                        QStringLiteral("inscrivez-le en chiffres, sans autre caractère."));
            defaut = reponse->trimmed();
        }
    }
    const QString valeur = *lu;
    // The label shows the typed value at once; lirePassage at the end replaces it with what the
    // store holds.
    f_.LblPass->setText(valeur);
    const QString l = f_.laboSelectionne();
    const QString d = f_.medecinSelectionne();
    bool ok;
    // numPassage_ comes from the last lirePassage for this laboratory and doctor.
    if (numPassage_ >= 0) {
        ok = f_.store->fixerPassage(numPassage_, valeur);
    } else {
        // The pair's row was removed outside the program: it is made again so that the
        // value typed is kept rather than lost.
        ok = f_.store->ajouterPassages({{l, d}});
        if (ok) {
            const auto p = f_.store->passage(l, d);
            // The pair is read again to get the new row's number before writing the value.
            ok = p && f_.store->fixerPassage(p->num, valeur);
        }
    }
    if (!ok) {
        f_.signalerErreurBase();
    } else if (f_.LstMed->count() > 1 &&
               question(QStringLiteral("Accorder aussi %1 visite(s) par an à %2 pour chacun des autres médecins ?")
                            .arg(valeur, l),
                        Reponse::Non)) {
        // A new laboratory starts refused for every doctor: one answer for them all.
        if (!f_.store->fixerPassagePourTous(l, f_.medecinsInscrits(), valeur))
            f_.signalerErreurBase();
    }
    // Reading back resets both the label and numPassage_ from the store.
    lirePassage();
}

} // namespace calvora
