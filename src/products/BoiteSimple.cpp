#include "products/BoiteSimple.h"

#include "common/ListesUi.h"

#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace calvora {

BoiteSimple::BoiteSimple(QWidget* parent) : QWidget(parent)
{
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(1);
    champ = new QLineEdit(this);
    liste = new QListWidget(this);
    l->addWidget(champ);
    l->addWidget(liste, 1);
    setFocusProxy(champ);
    champ->installEventFilter(this);
    connect(liste, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) { setCurrentIndex(liste->row(it)); });
    connect(liste, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* it) {
        setCurrentIndex(liste->row(it));
        emit doubleClic();
    });
    connect(champ, &QLineEdit::textEdited, this, [this] { liste->clearSelection(); liste->setCurrentRow(-1); });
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
    const auto sel = liste->selectedItems();
    return sel.isEmpty() ? -1 : liste->row(sel.first());
}

void BoiteSimple::setCurrentIndex(int i)
{
    if (i < 0 || i >= liste->count()) {
        liste->clearSelection();
        liste->setCurrentRow(-1);
        return;
    }
    liste->setCurrentRow(i);
    liste->item(i)->setSelected(true);
    champ->setText(liste->item(i)->text());
}

int BoiteSimple::count() const
{
    return liste->count();
}

QString BoiteSimple::itemText(int i) const
{
    return liste->item(i) ? liste->item(i)->text() : QString();
}

int BoiteSimple::insererTrie(const QString& t)
{
    return calvora::insererTrie(liste, t);
}

void BoiteSimple::remplir(const QStringList& triees)
{
    liste->clear();
    liste->addItems(triees);
}

void BoiteSimple::retirer(int i)
{
    delete liste->takeItem(i);
}

void BoiteSimple::clear()
{
    liste->clear();
}

} // namespace calvora
