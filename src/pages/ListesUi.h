#pragma once
// Widget helpers shared by the windows: sorted insertion in lists and boxes (the
// program's lists keep alphabetical order, letter case ignored), the list whose
// "chosen" signal fires once per user click or selection change, and the clickable label.
#include "pages/LignesDeTexte.h"
#include "store/Store.h"

#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QComboBox>
#include <QStyledItemDelegate>
#include <optional>
#include <vector>

namespace calvora {

// Names a control (its objectName: the name the program's documentation and the tests
// know it by).
template <typename W>
W* nomme(W* w, const char* nom)
{
    w->setObjectName(QLatin1String(nom));
    return w;
}
// The caption over a list or a card section.
QLabel* titreSection(const QString& texte, QWidget* parent);

int insererTrie(QListWidget* liste, const QString& texte);
int insererTrie(QComboBox* boite, const QString& texte);
// Removes an entry without that counting as a choice: a removed chosen entry leaves the
// box with nothing chosen.
void retirerEntree(QComboBox* boite, int position);
// Replaces the content, keeping the list's order as given.
void remplir(QListWidget* liste, const QStringList& lignes);
// The first line naming nom (blanks around ignored, compared as the store compares
// names: letter case ignored, accents kept), or -1.
int ligneDuNom(const QListWidget* liste, const QString& nom);
// Lines that stand for rows of the store keep the row's number (Qt::UserRole): a
// line is found by it, whatever its text says by now.
void remplirNumerotees(QListWidget* liste, const QStringList& lignes, const std::vector<qint64>& nums);
void remplirNumerotees(QComboBox* boite, const QStringList& lignes, const std::vector<qint64>& nums);
// Lines sorted as the lists show them, each with its row's number: sorted once, they fill
// as many lists and boxes as show them.
struct Numerotees {
    QStringList lignes;
    std::vector<qint64> nums;
};
Numerotees trierNumerotees(const QStringList& lignes, const std::vector<qint64>& nums);
void remplirTriees(QListWidget* liste, const Numerotees& triees);
void remplirTriees(QComboBox* boite, const Numerotees& triees);
// The laboratories' names and their representatives', as the lists and boxes show them.
struct LaboratoiresTries {
    Numerotees noms, delegues;
};
LaboratoiresTries trierLaboratoires(const std::vector<LigneLabo>& labos);
int ligneDuNum(const QListWidget* liste, qint64 num);
int entreeDuNum(const QComboBox* boite, qint64 num);
// The row number of a line or entry, or nothing.
std::optional<qint64> numDe(const QListWidgetItem* ligne);
std::optional<qint64> numDe(const QComboBox* boite, int position);
// Gives a line a new text, moved to its sorted place; a chosen line stays chosen, and
// nothing is announced. Its new position.
int renommerLigne(QListWidget* liste, int ligne, const QString& texte);
int renommerEntree(QComboBox* boite, int position, const QString& texte);
// Every line's text, in order.
QStringList lignesDe(const QListWidget* liste);
// The selected line's text, or the empty text.
QString texteSelectionne(const QListWidget* liste);

// A list that says when a line is chosen: a new selection (mouse, keyboard or code)
// or a click on the line already selected, each once.
class ListeChoix : public QListWidget {
    Q_OBJECT
public:
    explicit ListeChoix(QWidget* parent = nullptr);
    // Selects row without telling (rebuilds that must not re-run the handlers).
    void selectionnerSansSignal(int ligne);
signals:
    void choisie(int ligne);
    // A mouse button pressed on the list (its row after the press).
    void pressee(int ligne, Qt::MouseButton bouton);
protected:
    void mousePressEvent(QMouseEvent* e) override;
    // Only the left button's double click is one (a right double click must not delete).
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    // A chosen line stays chosen: Ctrl+click on it does not leave the list without one.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* e = nullptr) const override;
private:
    bool changeeParClic_ = false;
    bool muet_ = false;
};

// Sizes the lines of a long one-column list of plain texts without measuring each:
// installed with uniform item sizes, the view asks for one line's size, and is given one
// line's height and the widest line's width, which is what sets its horizontal scroll.
// The widest is found among the lines that are longest by their characters' widths,
// each then measured as the view would have measured it. What is shown is the same as
// when every line is measured; a list of thousands of lines is filled without the
// wait of measuring every one at its first paint.
class LignesDeMemeTaille : public LignesDeTexte {
    Q_OBJECT
public:
    // Installs itself on liste, and makes its sizes uniform.
    explicit LignesDeMemeTaille(QListView* liste);
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The lines no wider than the list (see lignesALaLargeur).
    void aLaLargeur() { aLaLargeur_ = true; }

private:
    void oublier() { largeur_.reset(); }
    void suivre(QAbstractItemModel* modele);
    int largeurMax(const QStyleOptionViewItem& option, const QAbstractItemModel* modele) const;
    mutable std::optional<int> largeur_;
    mutable QFont police_;
    QMetaObject::Connection liens_[6];
    bool aLaLargeur_ = false;
};

// A list whose lines are no wider than it: a line too long is cut in its middle, where
// the names of two laboratories that differ only at their end still differ, instead of
// running out of sight behind a sideways scroll. The whole line is for its tooltip.
// The lines are laid out again when the list changes width. Its delegate, unless it has
// one of its own that keeps to the width (LignesDeMemeTaille::aLaLargeur), is one that
// does.
void lignesALaLargeur(QListView* liste);

// A list read as it is scrolled (a ModeleLignes): End and Ctrl+End go to its last
// line, read from the list's end, not to the last of the lines read so far; the lines
// scrolled to are read before they are drawn.
class ListeLongue : public QListView {
    Q_OBJECT
public:
    explicit ListeLongue(QWidget* parent = nullptr);
protected:
    void keyPressEvent(QKeyEvent* e) override;
private:
    void lireLignesVisibles();
};

// A label that shows data (a laboratory's or a doctor's name, an allowance): however
// long its text, it asks for no more width than its layout gives, and a line that does
// not fit is cut with "…" on screen; text() keeps the whole text.
class EtiquetteDonnee : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
protected:
    void paintEvent(QPaintEvent* e) override;
};

// A label that reports mouse presses (the month selectors, links).
class EtiquetteCliquable : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clique(Qt::MouseButton bouton);
protected:
    void mousePressEvent(QMouseEvent* e) override;
};

} // namespace calvora
