/*
 * Builds the medication box: a QLineEdit above a QListView whose rows come from one ModeleEntrees,
 * read back through its textes(). A selection in the list, by click, keys or setCurrentIndex, puts
 * the entry's text in the field. Typing in the field clears the selection and the current row. The
 * field's textChanged is passed on as texteChange, and a focus-in on the field as focusRecu.
 */
#include "products/BoiteSimple.h"

#include "common/ModeleEntrees.h"
#include "common/Tri.h"

#include <QEvent>
#include <QLineEdit>
#include <QListView>
#include <QVBoxLayout>

namespace calvora {

BoiteSimple::BoiteSimple(QWidget* parent) : QWidget(parent)
{
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(1);
    champ = new QLineEdit(this);
    liste = new QListView(this);
    modele_ = new ModeleEntrees(this);
    liste->setModel(modele_);
    liste->setEditTriggers(QAbstractItemView::NoEditTriggers);
    liste->setSelectionMode(QAbstractItemView::SingleSelection);
    liste->setUniformItemSizes(true);
    l->addWidget(champ);
    l->addWidget(liste, 1);
    // Focus given to the box goes to the field, so the event filter below sees it.
    setFocusProxy(champ);
    champ->installEventFilter(this);
    connect(liste, &QListView::clicked, this, [this](const QModelIndex& i) { setCurrentIndex(i.row()); });
    connect(liste, &QListView::doubleClicked, this, [this](const QModelIndex& i) {
        setCurrentIndex(i.row());
        emit doubleClic();
    });
    // The entry highlighted by the arrow keys (or Page Down, Home...) is the chosen one:
    // "====>" adds it and "-" removes it, as after a click.
    connect(liste->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // The text is set only when it differs, so a selection that already matches the field does
        // not rewrite it.
        if (const int i = currentIndex(); i >= 0 && champ->text() != itemText(i))
            champ->setText(itemText(i));
    });
    // textEdited fires for typing only, not for setText, so the text set by a selection does not
    // undo that selection.
    connect(champ, &QLineEdit::textEdited, this, [this] {
        liste->clearSelection();
        liste->setCurrentIndex(QModelIndex());
    });
    connect(champ, &QLineEdit::textChanged, this, &BoiteSimple::texteChange);
}

bool BoiteSimple::eventFilter(QObject* o, QEvent* e)
{
    if (o == champ && e->type() == QEvent::FocusIn)
        emit focusRecu();
    return QWidget::eventFilter(o, e);
}

QString BoiteSimple::text() const
{
    return champ->text();
}

void BoiteSimple::setText(const QString& t)
{
    champ->setText(t);
}

int BoiteSimple::currentIndex() const
{
    const auto sel = liste->selectionModel()->selectedIndexes();
    // Single selection: at most one index, so -1 when the list has none.
    return sel.isEmpty() ? -1 : sel.first().row();
}

void BoiteSimple::setCurrentIndex(int i)
{
    // Any out-of-range index, -1 included, leaves nothing chosen; the field keeps its text.
    if (i < 0 || i >= count()) {
        liste->clearSelection();
        liste->setCurrentIndex(QModelIndex());
        return;
    }
    liste->selectionModel()->setCurrentIndex(modele_->index(i), QItemSelectionModel::ClearAndSelect);
    champ->setText(itemText(i));
}

int BoiteSimple::count() const
{
    return modele_->rowCount();
}

QString BoiteSimple::itemText(int i) const
{
    return i >= 0 && i < count() ? modele_->textes().at(i) : QString();
}

int BoiteSimple::trouver(const QString& t, int depuis) const
{
    // Exact, case-sensitive match, searched from position depuis.
    return int(modele_->textes().indexOf(t, depuis));
}

int BoiteSimple::insererTrie(const QString& t)
{
    const QStringList& textes = modele_->textes();
    // The position is found over the current texts before the empty row is inserted there and
    // given t.
    const int pos = positionTriee(count(), [&](int i) { return textes.at(i); }, t);
    modele_->insertRows(pos, 1);
    modele_->setData(modele_->index(pos), t);
    return pos;
}

void BoiteSimple::remplir(const QStringList& triees)
{
    modele_->remplacer(triees);
}

void BoiteSimple::retirer(int i)
{
    // A removal chooses nothing: the view would highlight the entry after a removed
    // current one, and the field would take its text.
    if (liste->currentIndex().row() == i)
        setCurrentIndex(-1);
    modele_->removeRows(i, 1);
}

void BoiteSimple::clear()
{
    modele_->remplacer({});
}

} // namespace calvora
