#include "labs/PageLabo.h"

#include "agenda/DeplacementRV.h"

#include "doctors/Medecins.h"

#include "agenda/ListesRV.h"
#include "pages/Contexte.h"
#include "common/Dialogues.h"
#include "pages/ListesUi.h"
#include "labs/AdministrationLabos.h"
#include "labs/FicheLabo.h"
#include "regles/Passages.h"
#include "regles/Telephone.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <cmath>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace calvora {

namespace {
// A text box as high as its lines, in the font it has when shown: the card's fonts are
// set after it is built, and the window's scale enlarges them on a large screen, where
// a height taken from the first font would cut the last line.
class ZoneDeLignes : public QPlainTextEdit {
public:
    ZoneDeLignes(int lignes, QWidget* parent) : QPlainTextEdit(parent), lignes_(lignes) { ajuster(); }

protected:
    void changeEvent(QEvent* e) override
    {
        QPlainTextEdit::changeEvent(e);
        if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
            ajuster();
    }

private:
    void ajuster()
    {
        const QFontMetrics fm(document()->defaultFont());
        setFixedHeight(fm.lineSpacing() * lignes_ + int(std::ceil(2 * document()->documentMargin())) +
                       2 * frameWidth() + 2);
    }
    int lignes_;
};

QPlainTextEdit* zoneTexte(const char* nom, int lignesVisibles, QWidget* parent)
{
    auto* z = nomme(new ZoneDeLignes(lignesVisibles, parent), nom);
    z->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    z->setTabChangesFocus(true);
    return z;
}
} // namespace

PageLabo::PageLabo(Contexte& c, QWidget* parent) : QWidget(parent), c_(c)
{
    setObjectName(QStringLiteral("PctTab_1"));

    auto* l = new QVBoxLayout(this);
    LBlLabo = nomme(new EtiquetteDonnee(this), "LBlLabo");
    QFont f = LBlLabo->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    LBlLabo->setFont(f);
    LBlLabo->setStyleSheet(QStringLiteral("color: #1f4e79;"));
    l->addWidget(LBlLabo);

    auto* sections = new QHBoxLayout;
    auto* vm = new QGroupBox(QStringLiteral("DELEGUE MEDICAL"), this);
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
    // The address under its caption, as wide as the section: its lines are long.
    gvm->addWidget(new QLabel(QStringLiteral("Adresse"), vm), 3, 0, 1, 2);
    gvm->addWidget(TxtCommune, 4, 0, 1, 2);
    gvm->setRowStretch(5, 1);
    // The laboratory's boxes (address, site, e-mail) hold the longer texts: on a small
    // screen they get the larger share, the representative's name and telephones need
    // less.
    sections->addWidget(vm, 2);

    auto* lab = new QGroupBox(QStringLiteral("LABORATOIRE"), this);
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
    cmdSite_ = nomme(new QToolButton(lab), "menu_6");
    cmdSite_->setIcon(style()->standardIcon(QStyle::SP_DriveNetIcon));
    cmdSite_->setToolTip(QStringLiteral("Lancer le navigateur"));
    cmdCourriel_ = nomme(new QToolButton(lab), "menu_7");
    cmdCourriel_->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    cmdCourriel_->setToolTip(QStringLiteral("Ecrire au laboratoire"));
    glab->addWidget(new QLabel(QStringLiteral("Adresse"), lab), 0, 0, Qt::AlignTop);
    glab->addWidget(Text4, 0, 1, 1, 2);
    glab->addWidget(new QLabel(QStringLiteral("Site internet"), lab), 1, 0);
    glab->addWidget(TextVM[1], 1, 1);
    glab->addWidget(cmdSite_, 1, 2);
    glab->addWidget(new QLabel(QStringLiteral("Identifiant"), lab), 2, 0);
    glab->addWidget(TextVM[2], 2, 1, 1, 2);
    glab->addWidget(new QLabel(QStringLiteral("Mot de passe"), lab), 3, 0);
    glab->addWidget(TextVM[3], 3, 1);
    glab->addWidget(CmdVoirMdp, 3, 2);
    glab->addWidget(new QLabel(QStringLiteral("Email"), lab), 4, 0);
    glab->addWidget(TextVM[4], 4, 1);
    glab->addWidget(cmdCourriel_, 4, 2);
    sections->addWidget(lab, 3);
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
    LblLaboratoire = nomme(new EtiquetteDonnee(QStringLiteral("Notes pour le laboratoire\n"), this), "LblLaboratoire");
    QFont fb = LblLaboratoire->font();
    fb.setBold(true);
    LblLaboratoire->setFont(fb);
    notes->addWidget(LblLaboratoire);
    Text5 = nomme(new QPlainTextEdit(this), "Text5");
    Text5->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text5->setTabChangesFocus(true);
    notes->addWidget(Text5, 1);
    bas->addLayout(notes, 3);

    auto* cote = new QVBoxLayout;
    auto* passe = new QGroupBox(this);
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
    rva->addWidget(new QLabel(QStringLiteral("Rendez-vous avec"), this));
    LblMedRV = nomme(new EtiquetteDonnee(this), "LblMedRV");
    QFont fr = LblMedRV->font();
    fr.setBold(true);
    LblMedRV->setFont(fr);
    LblMedRV->hide();
    rva->addWidget(LblMedRV, 1);
    cote->addLayout(rva);
    LstRV = nomme(new ListeChoix(this), "LstRV");
    cote->addWidget(LstRV, 1);
    bas->addLayout(cote, 2);
    l->addLayout(bas, 1);
    LstRV->setUniformItemSizes(true);

    connect(CmdPassage, &QToolButton::clicked, this, [this] { Fixer_Passages(); });
    connect(cmdSite_, &QToolButton::clicked, this, [this] { Ouvrir_Site_Laboratoire(); });
    connect(cmdCourriel_, &QToolButton::clicked, this, [this] { Ecrire_Au_Laboratoire(); });
    // Tab goes from the password to its "Voir" beside it, then on down the card (the
    // button is laid out after the boxes, which would otherwise put it after the e-mail).
    QWidget::setTabOrder(TextVM[3], CmdVoirMdp);
    QWidget::setTabOrder(CmdVoirMdp, TextVM[4]);
    connect(CmdVoirMdp, &QToolButton::toggled, this,
            [this](bool voir) { TextVM[3]->setEchoMode(voir ? QLineEdit::Normal : QLineEdit::Password); });
    connect(LstRV, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* it) { supprimerRV(LstRV->row(it)); });
    ajouterActionDeplacer(LstRV, [this] {
        if (const QListWidgetItem* it = LstRV->currentItem())
            deplacerRendezVous(c_, it->data(Qt::UserRole).toLongLong());
    });

    QObject* boites[] = {TextVM[0], TextVM[1], TextVM[2],  TextVM[3], TextVM[4],
                         TxtTel[1], TxtTel[2], TxtCommune, Text4,     Text5};
    for (QObject* b : boites)
        b->installEventFilter(this);
    // The log-in boxes copy on a right click instead of showing the edit menu.
    TextVM[2]->setContextMenuPolicy(Qt::NoContextMenu);
    TextVM[3]->setContextMenuPolicy(Qt::NoContextMenu);
}

// ---------------------------------------------------------------- card

namespace {
// The card's boxes in one order, with the column each shows.
struct BoiteFiche {
    ChampLabo champ;
    QString LigneLabo::*colonne;
};
constexpr BoiteFiche kBoitesFiche[] = {
    {ChampLabo::Nom, &LigneLabo::nom},         {ChampLabo::Url, &LigneLabo::url},
    {ChampLabo::Budget, &LigneLabo::budget},   {ChampLabo::Mdp, &LigneLabo::mdp},
    {ChampLabo::Email, &LigneLabo::email},     {ChampLabo::Tel, &LigneLabo::tel},
    {ChampLabo::TelP, &LigneLabo::telP},       {ChampLabo::CommuneVM, &LigneLabo::communeVM},
    {ChampLabo::Adresse, &LigneLabo::adresse}, {ChampLabo::Laboratoire, &LigneLabo::laboratoire},
};
} // namespace

QString PageLabo::texteBoite(int i) const
{
    switch (i) {
    case 0: return TextVM[0]->text();
    case 1: return TextVM[1]->text();
    case 2: return TextVM[2]->text();
    case 3: return TextVM[3]->text();
    case 4: return TextVM[4]->text();
    case 5: return TxtTel[1]->text();
    case 6: return TxtTel[2]->text();
    case 7: return TxtCommune->toPlainText();
    case 8: return Text4->toPlainText();
    default: return Text5->toPlainText();
    }
}

void PageLabo::afficherFiche(const std::optional<LigneLabo>& l)
{
    fiche_ = l;
    const LigneLabo v = l.value_or(LigneLabo{});
    // Another laboratory's password is never shown in clear because "Voir" was left on.
    CmdVoirMdp->setChecked(false);
    LBlLabo->setText(v.labo);
    TextVM[0]->setText(v.nom);
    TextVM[1]->setText(v.url);
    TextVM[2]->setText(v.budget);
    TextVM[3]->setText(v.mdp);
    TextVM[4]->setText(v.email);
    TxtTel[1]->setText(v.tel);
    TxtTel[2]->setText(v.telP);
    TxtCommune->setPlainText(v.communeVM);
    Text4->setPlainText(v.adresse);
    Text5->setPlainText(v.laboratoire);
    // What the boxes show may differ from the row (a text box turns CR LF into LF): a
    // box is written back only when its text differs from what it showed at first.
    for (int i = 0; i < kNombreBoites; ++i)
        affiche_[i] = texteBoite(i);
}

void PageLabo::ecrireFiche()
{
    if (!fiche_ || !c_.base())
        return;
    LigneLabo& l = *fiche_;
    bool ecrit = false;
    for (int i = 0; i < kNombreBoites; ++i) {
        const QString texte = texteBoite(i);
        if (texte == affiche_[i])
            continue;
        QString valeur = texte;
        // Telephones are formatted before every write, not only when their box loses
        // the focus (a toolbar click does not take it).
        if (kBoitesFiche[i].champ == ChampLabo::Tel || kBoitesFiche[i].champ == ChampLabo::TelP) {
            valeur = formaterTelephone(texte);
            if (valeur != texte)
                TxtTel[i == 5 ? 1 : 2]->setText(valeur);
        } else if (kBoitesFiche[i].champ == ChampLabo::Nom) {
            // The representative is looked up by name: no surrounding blanks.
            valeur = texte.trimmed();
        }
        const Ecriture e = c_.base()->majChampLabo(l.num, kBoitesFiche[i].champ, valeur);
        if (e.etat() == Ecriture::Etat::Disparue) {
            const QString nom = l.labo;
            // Nothing of the card can be written any more: it closes as the list
            // follows the removal.
            afficherFiche(std::nullopt);
            information(QStringLiteral("Le laboratoire %1 n'existe plus : il a été supprimé depuis un autre poste.\n\n"
                                       "Ce que vous avez inscrit sur sa fiche n'a pas pu être enregistré.")
                            .arg(nom));
            c_.baseModifiee();
            return;
        }
        if (!e) {
            c_.signalerErreurBase();
            break;
        }
        l.*kBoitesFiche[i].colonne = valeur;
        affiche_[i] = texteBoite(i);
        ecrit = true;
    }
    // The lists and the products page follow the card (a representative's new name)
    // as they follow another workstation's change.
    if (ecrit)
        c_.baseModifiee();
}

bool PageLabo::saisieEnCours(int i) const
{
    QWidget* boites[] = {TextVM[0], TextVM[1], TextVM[2], TextVM[3], TextVM[4],
                         TxtTel[1], TxtTel[2], TxtCommune, Text4,     Text5};
    return boites[i]->hasFocus() || texteBoite(i) != affiche_[i];
}

void PageLabo::ficheChangee(const LigneLabo& avant, const LigneLabo& apres, bool avantConnu)
{
    if (!fiche_ || fiche_->num != apres.num)
        return;
    // What was held unknown, the card as read when shown tells what changed since.
    for (int i = 0; i < kNombreBoites; ++i) {
        const auto colonne = kBoitesFiche[i].colonne;
        if ((avantConnu && avant.*colonne == apres.*colonne) || (*fiche_).*colonne == apres.*colonne ||
            saisieEnCours(i))
            continue;
        (*fiche_).*colonne = apres.*colonne;
        switch (i) {
        case 0: case 1: case 2: case 3: case 4: TextVM[std::size_t(i)]->setText(apres.*colonne); break;
        case 5: TxtTel[1]->setText(apres.*colonne); break;
        case 6: TxtTel[2]->setText(apres.*colonne); break;
        case 7: TxtCommune->setPlainText(apres.*colonne); break;
        case 8: Text4->setPlainText(apres.*colonne); break;
        default: Text5->setPlainText(apres.*colonne); break;
        }
        affiche_[std::size_t(i)] = texteBoite(i);
    }
}

void PageLabo::requeteFiche()
{
    ecrireFiche();
    // A card that could not be read (the command's Lectures says so) shows empty, and
    // nothing typed in it is written: the previous laboratory's card must not stay under
    // this one's name.
    const auto num = c_.numLaboSelectionne();
    montrerFiche(num ? c_.base()->laboParNum(*num) : c_.base()->laboParNom(c_.laboSelectionne()));
}

void PageLabo::montrerFiche(const Lu<std::optional<LigneLabo>>& fiche)
{
    afficherFiche(fiche.ok() ? *fiche : std::nullopt);
}

bool PageLabo::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::FocusOut) {
        quitterBoite(o);
    } else if (e->type() == QEvent::MouseButtonPress) {
        const auto* m = static_cast<QMouseEvent*>(e);
        if (o == TextVM[1] && TextVM[1]->text().isEmpty()) {
            TextVM[1]->setText(kPrefixeWeb);
            TextVM[1]->setFocus(Qt::MouseFocusReason);
            TextVM[1]->end(false);
            return true;
        }
        if (m->button() == Qt::RightButton && (o == TextVM[2] || o == TextVM[3])) {
            copierIdentifiant(o == TextVM[2] ? 2 : 3);
            return true;
        }
    }
    return QObject::eventFilter(o, e);
}

void PageLabo::quitterBoite(QObject* o)
{
    if (o == TxtTel[1] || o == TxtTel[2]) {
        auto* t = static_cast<QLineEdit*>(o);
        t->setText(formaterTelephone(t->text()));
    } else if (o == TextVM[1]) {
        if (TextVM[1]->text() == kPrefixeWeb)
            TextVM[1]->clear();
    }
    ecrireFiche();
}

void PageLabo::copierIdentifiant(int index)
{
    const QString t = TextVM[index]->text().trimmed();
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

void PageLabo::afficherLabo(const QString& nom, bool medecinChoisi)
{
    LblLaboratoire->setText(QStringLiteral("Notes pour le laboratoire\n") + nom);
    // The caption follows its row by number: a name is what another workstation changes
    // (two swapped in one look would each match the other's old name).
    numLegende_ = c_.numLaboSelectionne();
    if (medecinChoisi)
        LblPass->show();
}

void PageLabo::afficherMedecin(const QString& ligne, bool laboChoisi)
{
    if (laboChoisi)
        LblPass->show();
    LblMedRV->show();
    LblMedRV->setText(ligne + QStringLiteral("  "));
}

void PageLabo::medecinRetire()
{
    LblMedRV->hide();
}

QString PageLabo::passageAffiche() const
{
    return LblPass->text();
}

void PageLabo::completerPassage()
{
    if (LblPass->text().isEmpty())
        LblPass->setText(QStringLiteral("0"));
}

void PageLabo::saisirDelegue()
{
    TextVM[0]->setFocus(Qt::OtherFocusReason);
    TextVM[0]->selectAll();
}

void PageLabo::montrerPassages()
{
    CmdPassage->setFocus(Qt::OtherFocusReason);
}

void PageLabo::laboRenomme(qint64 num, const QString& ancien, const QString& nouveau)
{
    // The notes' caption names the laboratory chosen even when its card is not read
    // (no doctor yet).
    const QString legende = QStringLiteral("Notes pour le laboratoire\n");
    if (numLegende_ ? *numLegende_ == num : LblLaboratoire->text() == legende + ancien)
        LblLaboratoire->setText(legende + nouveau);
    // The card keeps its row, and what is being typed in it, under the new name.
    if (!fiche_ || fiche_->num != num)
        return;
    fiche_->labo = nouveau;
    LBlLabo->setText(nouveau);
    LblLaboratoire->setText(legende + nouveau);
}

void PageLabo::laboRetire(const LigneLabo& l)
{
    const QString legende = QStringLiteral("Notes pour le laboratoire\n");
    if (numLegende_ ? *numLegende_ == l.num : LblLaboratoire->text() == legende + l.labo.trimmed()) {
        LblLaboratoire->setText(legende);
        numLegende_.reset();
    }
    if (!fiche_ || fiche_->num != l.num)
        return;
    bool saisie = false;
    for (int i = 0; i < kNombreBoites; ++i)
        saisie = saisie || texteBoite(i) != affiche_[std::size_t(i)];
    // The card's row is gone: nothing of it may be written back, nor its allowance
    // shown.
    afficherFiche(std::nullopt);
    LblLaboratoire->setText(QStringLiteral("Notes pour le laboratoire\n"));
    LblPass->clear();
    LblPass->hide();
    LstRV->clear();
    if (saisie)
        information(QStringLiteral("Le laboratoire %1 a été supprimé depuis un autre poste : ce que vous aviez "
                                   "inscrit sur sa fiche n'a pas pu être enregistré.")
                        .arg(l.labo.trimmed()));
}

// ---------------------------------------------------------------- visits

void PageLabo::Charger_RV_Labo()
{
    if (!c_.base())
        return;
    const QString l = c_.laboSelectionne();
    const QString d = c_.medecinSelectionne();
    if (l.isEmpty() || d.isEmpty()) {
        LstRV->clear();
        return;
    }
    const auto visites = c_.base()->visitesLaboMedecin(l, d);
    // Another pair's visits must not stay listed under this one (the command's Lectures
    // says the failure).
    if (!visites.ok()) {
        LstRV->clear();
        return;
    }
    afficherRV(entreesListeLabo(*visites));
}

void PageLabo::afficherRV(const std::vector<EntreeVisite>& entrees)
{
    // Each line keeps the number of the row it shows: the deletion takes that row,
    // whatever shape its stored date has.
    QStringList textes;
    for (const auto& e : entrees)
        textes << e.texte;
    remplir(LstRV, textes);
    for (int i = 0; i < LstRV->count() && i < int(entrees.size()); ++i)
        LstRV->item(i)->setData(Qt::UserRole, entrees[std::size_t(i)].num);
}

void PageLabo::suivreAutresPostes()
{
    if (!c_.base())
        return;
    if (c_.laboSelectionne().isEmpty() || c_.medecinSelectionne().isEmpty()) {
        LstRV->clear();
        return;
    }
    // The allowance another workstation set.
    lirePassage();
    const auto visites = c_.base()->visitesLaboMedecin(c_.laboSelectionne(), c_.medecinSelectionne());
    // What could not be read again stays as it was shown.
    if (!visites.ok())
        return;
    const auto entrees = entreesListeLabo(*visites);
    QStringList apres;
    for (const auto& e : entrees)
        apres << e.texte;
    if (apres == lignesDe(LstRV))
        return;
    const QString choisie = LstRV->currentItem() ? LstRV->currentItem()->text() : QString();
    const bool signaux = LstRV->blockSignals(true);
    afficherRV(entrees);
    if (!choisie.isEmpty())
        if (const auto trouvees = LstRV->findItems(choisie, Qt::MatchExactly); !trouvees.isEmpty())
            LstRV->setCurrentItem(trouvees.first());
    LstRV->blockSignals(signaux);
}

void PageLabo::supprimerRV(int ligne)
{
    const QListWidgetItem* it = LstRV->item(ligne);
    if (!it)
        return;
    const QString e = it->text();
    const QString d = c_.medecinSelectionne();
    const QString l = c_.laboSelectionne();
    if (l.isEmpty()) {
        questionOk(QStringLiteral("Quel est le laboratoire concerné ?"));
        return;
    }
    if (d.isEmpty()) {
        questionOk(QStringLiteral("Quel est le médecin concerné ?"));
        return;
    }
    if (!question(QStringLiteral("Supprimer le rendez vous du ") + e + QStringLiteral(" avec ") + d +
                      QStringLiteral(" ?   "),
                  Reponse::Non))
        return;
    Lectures lectures(c_);
    if (!c_.base()->supprimerVisiteNum(it->data(Qt::UserRole).toLongLong(), l, d)) {
        if (!c_.base()->derniereErreur().isEmpty())
            c_.signalerErreurBase();
        else
            information(kRendezVousDisparu);
    }
    emit visitesChangees();
}

// ---------------------------------------------------------------- allowance

void PageLabo::lirePassage()
{
    const auto lu = c_.base()->passage(c_.laboSelectionne(), c_.medecinSelectionne());
    // Unknown is not "0": a failed read must not show the laboratory as refused.
    if (!lu.ok()) {
        LblPass->setText(QStringLiteral("?"));
        return;
    }
    const std::optional<LignePassage>& p = *lu;
    LblPassMed->setText(QStringLiteral("pour ") + c_.medecinSelectionne());
    const QString v = p ? p->passage : QString();
    LblPass->setText(v.isEmpty() ? QStringLiteral("0") : v);
}

// ---------------------------------------------------------------- desktop and allowance

void PageLabo::Ecrire_Au_Laboratoire()
{
    const QString adresse = TextVM[4]->text().trimmed();
    if (!estAdresseCourriel(adresse)) {
        critique(QStringLiteral("Aucune adresse valide n'est inscrite !"));
        return;
    }
    if (!question(QStringLiteral("Etes vous prêt à adresser un courrier à ") + c_.laboSelectionne() +
                  QStringLiteral(" ?")))
        return;
    // Only ever a mail address: whatever the box holds goes after "mailto:".
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(adresse);
    confierAuBureau(url);
}

void PageLabo::Ouvrir_Site_Laboratoire()
{
    const QString texte = TextVM[1]->text();
    const auto url = urlSite(texte);
    if (!url) {
        critique(QStringLiteral("L'adresse indiquée n'est pas une URL !"));
        return;
    }
    if (!question(QStringLiteral("Etes vous prêt à vous connecter à ") + texte + QStringLiteral(" ?")))
        return;
    confierAuBureau(*url);
}

void PageLabo::Fixer_Passages()
{
    if (!c_.medecinChoisi() || !c_.laboChoisi()) {
        information(QStringLiteral("Un médecin et un laboratoire doivent être renseignés !"));
        return;
    }
    std::optional<QString> lu;
    QString defaut = LblPass->text();
    bool annule = false;
    while (!lu) {
        const auto reponse = dialogues().saisir({QStringLiteral("Nombre de passages annuels autorisés ?"),
                                                 QStringLiteral("  ") + c_.laboSelectionne(), defaut});
        annule = !reponse;
        // Cancel, like an empty answer, refuses the laboratory.
        lu = passageSaisi(reponse.value_or(QString()));
        if (!lu) {
            exclamation(QStringLiteral("Le nombre de passages doit être un nombre entier de 0 à 32767 : ") +
                        QStringLiteral("inscrivez-le en chiffres, sans autre caractère."));
            defaut = reponse->trimmed();
        }
    }
    const QString valeur = *lu;
    LblPass->setText(valeur);
    const QString l = c_.laboSelectionne();
    const QString medecin = c_.medecinSelectionne();
    const auto num = c_.numLaboSelectionne();
    if (!num)
        return;
    // Every doctor's allowance as it is before this answer: the others are asked about
    // only after a real change of this one's, and told apart by whether they have one of
    // their own. A read that fails stops here (said once the command ends).
    Lectures lectures(c_);
    const auto passageDe = [&](const QString& m) {
        const auto p = c_.base()->passage(l, m);
        return p.ok() && *p ? (*p)->passage : QString();
    };
    const QString avant = passageDe(medecin);
    QList<std::pair<QString, QString>> autres;
    for (const QString& m : c_.medecinsInscrits())
        if (plier(m) != plier(medecin))
            autres.append({m, passageDe(m)});
    if (lectures.echec()) {
        c_.baseModifiee();
        return;
    }
    // Written to the laboratory's row as it is now, under the lock: under its new name
    // when another workstation renamed it, nowhere when it removed it.
    // A doctor deleted on another workstation meanwhile gets nothing: Medecin.ini is read
    // under the store's write lock, which his deletion holds too.
    const QString dossier = c_.repertoireDonnees();
    const auto inscrit = [&](const QString& m) { return medecinInscrit(dossier, m); };
    const auto accorder = [&](const QStringList& medecins) {
        QStringList partis;
        const Ecriture e = c_.base()->accorderPassages(*num, medecins, valeur, inscrit, &partis);
        if (e.etat() == Ecriture::Etat::Disparue)
            information(messageLaboDisparu(l));
        else if (!e)
            c_.signalerErreurBase();
        for (const QString& m : partis)
            information(QStringLiteral("Le médecin %1 n'existe plus : il a été supprimé depuis un autre poste.\n\n"
                                       "Rien n'a été enregistré pour lui.")
                            .arg(m));
        return bool(e) && partis.size() < medecins.size();
    };
    // An unchanged number (an allowance never set reads as 0) is not written: it would
    // make an unset allowance one of the doctor's own.
    const bool change = nombrePassages(avant) != nombrePassages(valeur);
    if (change && accorder({medecin}) && !annule && !autres.isEmpty()) {
        // A new laboratory starts refused for every doctor: one answer for them all. A
        // doctor's own allowance, a refusal above all, stays unless the user says so.
        const AutresPassages a = repartirPassages(autres, valeur);
        const QString liste = QStringLiteral("\n  ") + a.lignesPropres.join(QStringLiteral("\n  "));
        bool memeAuxAutres = a.sansPropre.isEmpty();
        if (!a.sansPropre.isEmpty()) {
            QString texte = QStringLiteral("Accorder aussi %1 visite(s) par an à %2 pour chacun des autres médecins ?")
                                .arg(valeur, l);
            if (!a.avecPropre.isEmpty())
                texte += QStringLiteral("\n\nCes médecins gardent leur propre nombre de passages :") + liste;
            memeAuxAutres = question(texte, Reponse::Non);
            if (memeAuxAutres)
                memeAuxAutres = accorder(a.sansPropre);
        }
        if (memeAuxAutres && !a.avecPropre.isEmpty() &&
            question(QStringLiteral("Ces médecins ont leur propre nombre de passages pour %1 :").arg(l) + liste +
                         QStringLiteral("\n\nLeur accorder aussi %1 visite(s) par an à la place ?").arg(valeur),
                     Reponse::Non))
            accorder(a.avecPropre);
    }
    // The label shows the allowance read back, as every view follows a write.
    c_.baseModifiee();
}

} // namespace calvora
