/*
 * Helpers for lists and combo boxes that keep lines in sorted order and carry each line's row
 * number as item data (Qt::UserRole), so a line is found by number rather than by text that the
 * user reads and another workstation may change. Inserts, renames, removals and fills run with
 * signals blocked and restore the choice that was there, so none looks like a user's choice.
 * ListeChoix turns selection changes and presses into one choisie signal, ListeLongue asks a
 * ModeleLignes to read the rows in view, and the label classes cap how wide a data label asks to
 * be. LignesDeMemeTaille gives every line of a uniform-size list the width of its widest, measured
 * again when the model changes or the font does.
 */
#include "pages/ListesUi.h"

#include "store/Store.h"

#include "common/ModeleEntrees.h"
#include "pages/ModeleLignes.h"
#include "common/Tri.h"

#include <QFontMetricsF>
#include <algorithm>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QSignalBlocker>

namespace calvora {

// The label is owned by parent; the style sheet's selector names the object, so the gradient is
// meant for this label and not for the parent's other labels.
QLabel* titreSection(const QString& texte, QWidget* parent)
{
    auto* l = new QLabel(texte, parent);
    l->setObjectName(QStringLiteral("titre"));
    l->setStyleSheet(QStringLiteral("QLabel#titre { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                                    "stop:0 #2d5f8b, stop:1 #8fb3d3); color: white; font-weight: bold; "
                                    "padding: 3px; }"));
    return l;
}

int insererTrie(QListWidget* liste, const QString& texte)
{
    // Assumes the list is already in positionTriee's order; the text goes where that order places
    // it among the current lines, so the order holds after the insert.
    const int pos = positionTriee(liste->count(), [&](int i) { return liste->item(i)->text(); }, texte);
    liste->insertItem(pos, texte);
    return pos;
}

int insererTrie(QComboBox* boite, const QString& texte)
{
    const int pos = positionTriee(boite->count(), [&](int i) { return boite->itemText(i); }, texte);
    // An entry added is not a choice: a box with nothing chosen (which Qt would set on
    // its first entry) keeps nothing chosen, and a chosen entry stays chosen.
    const int avant = boite->currentIndex();
    // Silent as well because an insert before the chosen entry moves currentIndex, which Qt would
    // report as a change of choice.
    const QSignalBlocker silence(boite);
    boite->insertItem(pos, texte);
    if (avant < 0)
        boite->setCurrentIndex(-1);
    return pos;
}

void retirerEntree(QComboBox* boite, int position)
{
    const QSignalBlocker silence(boite);
    const bool choisie = boite->currentIndex() == position;
    boite->removeItem(position);
    // Qt would make a neighbouring entry current after removing the current one; clearing instead
    // keeps a removal from choosing another entry.
    if (choisie)
        boite->setCurrentIndex(-1);
}

// Replaces every line in the order given, without sorting and without numbers.
void remplir(QListWidget* liste, const QStringList& lignes)
{
    liste->clear();
    liste->addItems(lignes);
}

// Precondition: nums holds one number per line, in the same order. ordreTrie gives the lines'
// indices in sorted order and each number moves with its line: lines {"b","a"} with nums {7,3}
// keep 7 with "b" and 3 with "a", whichever comes first.
Numerotees trierNumerotees(const QStringList& lignes, const std::vector<qint64>& nums)
{
    Numerotees r;
    r.lignes.reserve(lignes.size());
    r.nums.reserve(nums.size());
    for (const qsizetype i : ordreTrie(lignes)) {
        r.lignes << lignes[i];
        r.nums.push_back(nums[std::size_t(i)]);
    }
    return r;
}

LaboratoiresTries trierLaboratoires(const std::vector<LigneLabo>& labos)
{
    // Each entry keeps its laboratory's number, a representative's too: two laboratories
    // may have representatives of one name.
    QStringList noms, delegues;
    std::vector<qint64> nums;
    noms.reserve(qsizetype(labos.size()));
    delegues.reserve(qsizetype(labos.size()));
    nums.reserve(labos.size());
    for (const LigneLabo& l : labos) {
        // Both lists show each text behind two spaces and are sorted on that text; trimming first
        // keeps stray spaces in the data from changing the order.
        noms << QStringLiteral("  ") + l.labo.trimmed();
        delegues << QStringLiteral("  ") + l.nom.trimmed();
        nums.push_back(l.num);
    }
    // The two lists are sorted apart, so a laboratory's place in one need not be its
    // representative's place in the other; each line still carries the laboratory's number.
    return {trierNumerotees(noms, nums), trierNumerotees(delegues, nums)};
}

void remplirTriees(QListWidget* liste, const Numerotees& triees)
{
    remplir(liste, triees.lignes);
    // The numbers are given with the model silent: the lines were inserted in one go
    // and are laid out and painted afresh anyway, while a signal per line (the view and
    // the list answer each) would be most of the time a fill of thousands takes.
    const QSignalBlocker silence(liste->model());
    // Relies on triees.nums having one number per line, as trierNumerotees builds it.
    for (int i = 0; i < liste->count(); ++i)
        liste->item(i)->setData(Qt::UserRole, triees.nums[std::size_t(i)]);
}

void remplirTriees(QComboBox* boite, const Numerotees& triees)
{
    // Silent for the whole fill: clearing and adding would otherwise report the current entry
    // changing several times.
    const QSignalBlocker silence(boite);
    if (auto* modele = qobject_cast<ModeleEntrees*>(boite->model())) {
        modele->remplacer(triees.lignes, triees.nums);
        // A fill leaves nothing chosen on either path; an earlier choice has to be set again by
        // number, for instance through entreeDuNum.
        boite->setCurrentIndex(-1);
        return;
    }
    boite->clear();
    boite->addItems(triees.lignes);
    for (int i = 0; i < boite->count(); ++i)
        boite->setItemData(i, triees.nums[std::size_t(i)]);
    boite->setCurrentIndex(-1);
}

void remplirNumerotees(QListWidget* liste, const QStringList& lignes, const std::vector<qint64>& nums)
{
    remplirTriees(liste, trierNumerotees(lignes, nums));
}

void remplirNumerotees(QComboBox* boite, const QStringList& lignes, const std::vector<qint64>& nums)
{
    remplirTriees(boite, trierNumerotees(lignes, nums));
}

// Linear scan, first match, -1 when none; a line with no number never matches, since an empty
// optional differs from every number.
int ligneDuNum(const QListWidget* liste, qint64 num)
{
    for (int i = 0; i < liste->count(); ++i)
        if (numDe(liste->item(i)) == num)
            return i;
    return -1;
}

int entreeDuNum(const QComboBox* boite, qint64 num)
{
    for (int i = 0; i < boite->count(); ++i)
        if (numDe(boite, i) == num)
            return i;
    return -1;
}

// A null item or one without UserRole data gives no number; a stored 0 is still a number.
std::optional<qint64> numDe(const QListWidgetItem* ligne)
{
    const QVariant v = ligne ? ligne->data(Qt::UserRole) : QVariant();
    if (!v.isValid())
        return std::nullopt;
    return v.toLongLong();
}

std::optional<qint64> numDe(const QComboBox* boite, int position)
{
    // A negative position, such as currentIndex() of a box with nothing chosen, gives no number.
    const QVariant v = position >= 0 ? boite->itemData(position) : QVariant();
    if (!v.isValid())
        return std::nullopt;
    return v.toLongLong();
}

// Precondition: ligne is a valid row, as its item is used without a check. The line is moved, not
// copied, so its number and other data go with it.
int renommerLigne(QListWidget* liste, int ligne, const QString& texte)
{
    const QSignalBlocker silence(liste);
    const bool choisie = liste->item(ligne)->isSelected();
    const bool courante = liste->currentRow() == ligne;
    // Taken out before the search, so the new text is compared only with the other lines: renaming
    // row 2 of 5 places it among the 4 others.
    QListWidgetItem* it = liste->takeItem(ligne);
    it->setText(texte);
    const int pos = positionTriee(liste->count(), [&](int i) { return liste->item(i)->text(); }, texte);
    liste->insertItem(pos, it);
    // The current row follows the moved line; it is selected again only if it was selected before,
    // otherwise the current row moves without selecting.
    if (courante)
        liste->setCurrentRow(pos, choisie ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::NoUpdate);
    else if (choisie)
        it->setSelected(true);
    return pos;
}

int renommerEntree(QComboBox* boite, int position, const QString& texte)
{
    const QSignalBlocker silence(boite);
    // Another entry chosen stays chosen (the box follows its entry as entries move).
    const int avant = boite->currentIndex();
    // The number is kept so that it is put back with the renamed text at its new place.
    const QVariant num = boite->itemData(position);
    boite->removeItem(position);
    const int pos = positionTriee(boite->count(), [&](int i) { return boite->itemText(i); }, texte);
    boite->insertItem(pos, texte, num);
    // The renamed entry was the chosen one; its removal moved or cleared the choice, so it is
    // chosen again at its new position.
    if (avant == position)
        boite->setCurrentIndex(pos);
    else if (avant < 0)
        boite->setCurrentIndex(-1);
    return pos;
}

// Both sides are trimmed and passed through plier, so the two leading spaces of trierLaboratoires'
// lines do not prevent a match; first match, -1 when none.
int ligneDuNom(const QListWidget* liste, const QString& nom)
{
    const QString cle = plier(nom.trimmed());
    for (int i = 0; i < liste->count(); ++i)
        if (plier(liste->item(i)->text().trimmed()) == cle)
            return i;
    return -1;
}

QStringList lignesDe(const QListWidget* liste)
{
    QStringList r;
    r.reserve(liste->count());
    for (int i = 0; i < liste->count(); ++i)
        r << liste->item(i)->text();
    return r;
}

// The text as shown, untrimmed; an empty QString when nothing is selected.
QString texteSelectionne(const QListWidget* liste)
{
    const auto sel = liste->selectedItems();
    return sel.isEmpty() ? QString() : sel.first()->text();
}

ListeChoix::ListeChoix(QWidget* parent) : QListWidget(parent)
{
    setItemDelegate(new LignesDeTexte(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Reports only a selection that exists and only while not muted; a cleared selection emits
    // nothing.
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        if (muet_)
            return;
        const auto sel = selectedItems();
        if (sel.isEmpty())
            return;
        // Tells mousePressEvent that the press already produced choisie, so a press that changes
        // the selection emits it only once.
        changeeParClic_ = true;
        emit choisie(row(sel.first()));
    });
}

// muet_ stays set for the whole call, so this change of selection emits no choisie. An
// out-of-range row, such as -1, clears the selection.
void ListeChoix::selectionnerSansSignal(int ligne)
{
    muet_ = true;
    if (ligne < 0 || ligne >= count())
        clearSelection();
    else
        setCurrentRow(ligne);
    muet_ = false;
}

void ListeChoix::mousePressEvent(QMouseEvent* e)
{
    // Reset before the base handler, which may change the selection and so set it through the
    // itemSelectionChanged handler.
    changeeParClic_ = false;
    QListWidget::mousePressEvent(e);
    QListWidgetItem* it = itemAt(e->position().toPoint());
    const int ligne = it ? row(it) : -1;
    // A press on the line already selected changes nothing; it is still a choice.
    if (!changeeParClic_ && it && it->isSelected() && e->button() == Qt::LeftButton)
        emit choisie(ligne);
    // Sent for every press, on a line or on the blank part, with the current row after the press
    // has been handled.
    emit pressee(currentRow(), e->button());
}

void ListeChoix::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Only left double-clicks reach QListWidget, so its double-click signals and edit triggers
    // never see another button.
    if (e->button() != Qt::LeftButton) {
        e->accept();
        return;
    }
    QListWidget::mouseDoubleClickEvent(e);
}

QItemSelectionModel::SelectionFlags ListeChoix::selectionCommand(const QModelIndex& index, const QEvent* e) const
{
    const auto drapeaux = QListWidget::selectionCommand(index, e);
    // A command that would deselect the chosen line (a Ctrl-click on it, for instance) is dropped,
    // so the line stays chosen.
    if ((drapeaux & QItemSelectionModel::Deselect) && index.isValid() && selectionModel()->isSelected(index))
        return QItemSelectionModel::NoUpdate;
    // A command that only clears, with nothing to select, is dropped too. Together with the next
    // test, once a line is chosen only a choice of another line changes the selection;
    // clearSelection() called from code is not affected.
    if ((drapeaux & QItemSelectionModel::Clear) && !(drapeaux & (QItemSelectionModel::Select | QItemSelectionModel::Toggle)))
        return QItemSelectionModel::NoUpdate;
    // A press on the blank part below the lines chooses nothing: it would otherwise
    // clear the choice while the card stays on screen.
    if (!index.isValid() && (drapeaux & (QItemSelectionModel::Clear | QItemSelectionModel::Deselect)))
        return QItemSelectionModel::NoUpdate;
    return drapeaux;
}

ListeLongue::ListeLongue(QWidget* parent) : QListView(parent)
{
    setItemDelegate(new LignesDeTexte(this));
    // After the view has taken its new place (its own handlers come first).
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &ListeLongue::lireLignesVisibles);
}

void ListeLongue::keyPressEvent(QKeyEvent* e)
{
    // Called before QListView handles the key, so it runs before the view moves to the last row.
    if (e->key() == Qt::Key_End)
        if (auto* m = qobject_cast<ModeleLignes*>(model()))
            m->lireLaFin();
    QListView::keyPressEvent(e);
}

void ListeLongue::lireLignesVisibles()
{
    auto* m = qobject_cast<ModeleLignes*>(model());
    if (!m)
        return;
    // Samples one pixel inside the viewport's top and bottom edges. When the lines end above the
    // bottom, the lower index is invalid and the range runs to the last row.
    const QModelIndex haut = indexAt(QPoint(1, 1));
    const QModelIndex bas = indexAt(QPoint(1, viewport()->height() - 2));
    m->lireLignes(haut.isValid() ? haut.row() : 0, bas.isValid() ? bas.row() : m->rowCount() - 1);
}

namespace {
// The width a data label may ask for: enough for a usual name, never the whole text.
constexpr int kLargeurDonnee = 220;
} // namespace

QSize EtiquetteDonnee::sizeHint() const
{
    QSize s = QLabel::sizeHint();
    // A long text asks for at most kLargeurDonnee: text 400 px wide asks for 220, text 150 px wide
    // asks for 150.
    s.setWidth(std::min(s.width(), kLargeurDonnee));
    return s;
}

QSize EtiquetteDonnee::minimumSizeHint() const
{
    // The same whatever the text, so that no name changes the window's minimum.
    QSize s = QLabel::minimumSizeHint();
    // Four advances of 'M' in the label's font.
    s.setWidth(fontMetrics().horizontalAdvance(QLatin1Char('M')) * 4);
    return s;
}

void EtiquetteDonnee::paintEvent(QPaintEvent* e)
{
    const QRect zone = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QFontMetrics fm = fontMetrics();
    const QStringList lignes = text().split(QLatin1Char('\n'));
    bool tient = true;
    for (const QString& l : lignes)
        tient = tient && fm.horizontalAdvance(l) <= zone.width();
    // The label draws itself when every line fits, or when it wraps or shows rich text, which this
    // eliding by line does not handle.
    if (tient || wordWrap() || textFormat() == Qt::RichText) {
        QLabel::paintEvent(e);
        return;
    }
    QStringList coupees;
    // Each line is cut at the right to the width inside the margins, and the lines are drawn again
    // joined, with the label's frame, alignment and palette.
    for (const QString& l : lignes)
        coupees << fm.elidedText(l, Qt::ElideRight, zone.width());
    QPainter p(this);
    drawFrame(&p);
    style()->drawItemText(&p, zone, int(alignment()), palette(), isEnabled(), coupees.join(QLatin1Char('\n')),
                          foregroundRole());
}

void EtiquetteCliquable::mousePressEvent(QMouseEvent* e)
{
    QLabel::mousePressEvent(e);
    // Emitted after QLabel's own handling, for any button.
    emit clique(e->button());
}

LignesDeMemeTaille::LignesDeMemeTaille(QListView* liste) : LignesDeTexte(liste)
{
    // The delegate is parented to the list and installs itself. With uniform sizes the view asks
    // for a size once and uses it for every line, so the width returned must be the widest.
    liste->setItemDelegate(this);
    liste->setUniformItemSizes(true);
    // Only this model is followed; a model set on the list later is followed only once suivre is
    // called with it.
    suivre(liste->model());
}

void LignesDeMemeTaille::suivre(QAbstractItemModel* modele)
{
    // Links to a previous model are dropped first, so its changes no longer reach this delegate.
    for (auto& l : liens_)
        disconnect(l);
    if (!modele)
        return;
    // Any change of the lines may change the widest.
    const auto oubli = [this] { oublier(); };
    liens_[0] = connect(modele, &QAbstractItemModel::rowsInserted, this, oubli);
    liens_[1] = connect(modele, &QAbstractItemModel::rowsRemoved, this, oubli);
    liens_[2] = connect(modele, &QAbstractItemModel::dataChanged, this, oubli);
    liens_[3] = connect(modele, &QAbstractItemModel::modelReset, this, oubli);
    liens_[4] = connect(modele, &QAbstractItemModel::layoutChanged, this, oubli);
    liens_[5] = connect(modele, &QAbstractItemModel::rowsMoved, this, oubli);
}

QSize LignesDeMemeTaille::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize taille = QStyledItemDelegate::sizeHint(option, index);
    // The widest width is measured again when none is known or when the font differs from the one
    // it was measured in.
    if (!largeur_ || police_ != option.font) {
        police_ = option.font;
        largeur_ = largeurMax(option, index.model());
    }
    taille.setWidth(std::max(taille.width(), *largeur_));
    // With aLaLargeur_ set, the width is then capped at the viewport's: widest 300 px in a 250 px
    // viewport gives 250.
    if (aLaLargeur_)
        if (const auto* liste = qobject_cast<const QListView*>(parent()))
            taille.setWidth(std::min(taille.width(), liste->viewport()->width()));
    return taille;
}

namespace {
class LignesALaLargeur : public LignesDeTexte {
public:
    using LignesDeTexte::LignesDeTexte;
    // Each line asks for its own width, capped at the viewport's, so no line makes the list scroll
    // sideways.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize taille = QStyledItemDelegate::sizeHint(option, index);
        if (const auto* liste = qobject_cast<const QListView*>(parent()))
            taille.setWidth(std::min(taille.width(), liste->viewport()->width()));
        return taille;
    }
};
} // namespace

void lignesALaLargeur(QListView* liste)
{
    // A same-size delegate is kept and told to cap its width; any other delegate is replaced.
    if (auto* memeTaille = qobject_cast<LignesDeMemeTaille*>(liste->itemDelegate()))
        memeTaille->aLaLargeur();
    else
        liste->setItemDelegate(new LignesALaLargeur(liste));
    liste->setTextElideMode(Qt::ElideMiddle);
    liste->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Adjust lays the lines out again when the list is resized, so the cap follows the viewport's
    // new width.
    liste->setResizeMode(QListView::Adjust);
}

int LignesDeMemeTaille::largeurMax(const QStyleOptionViewItem& option, const QAbstractItemModel* modele) const
{
    // Without a model, or with no rows (n is then 0), the widest width is 0.
    if (!modele)
        return 0;
    // Each line's width from its characters' advances (kerning left out), a character
    // measured once; then the few longest measured whole, as the view measures a line.
    const QFontMetricsF mesure(option.font);
    QHash<QChar, qreal> avances;
    const int lignes = modele->rowCount();
    std::vector<std::pair<qreal, int>> estimees;
    estimees.reserve(std::size_t(lignes));
    // Only column 0 is measured, by its display text.
    for (int r = 0; r < lignes; ++r) {
        const QString texte = modele->index(r, 0).data(Qt::DisplayRole).toString();
        qreal l = 0;
        for (const QChar c : texte) {
            auto it = avances.find(c);
            if (it == avances.end())
                it = avances.insert(c, mesure.horizontalAdvance(c));
            l += *it;
        }
        estimees.emplace_back(l, r);
    }
    // The sum of advances ignores kerning and shaping, so the estimated widest line need not be
    // the widest drawn; measuring the 12 longest estimates exactly covers that. With 5000 rows,
    // that means 5000 sums and 12 real measurements.
    constexpr std::size_t kCandidates = 12;
    const std::size_t n = std::min(kCandidates, estimees.size());
    std::partial_sort(estimees.begin(), estimees.begin() + std::ptrdiff_t(n), estimees.end(),
                      [](const auto& a, const auto& b) { return a.first > b.first; });
    int largeur = 0;
    for (std::size_t i = 0; i < n; ++i)
        largeur = std::max(largeur, QStyledItemDelegate::sizeHint(option, modele->index(estimees[i].second, 0)).width());
    return largeur;
}

} // namespace calvora

