#pragma once
// The medication box: a one-line text field with its list always shown below it. The
// entry highlighted in the list, by a click or by the arrow keys, is the chosen one: its
// text is put in the field. Typing in the field leaves no entry chosen.
#include <QWidget>

class QLineEdit;
class QListView;

namespace calvora {

class ModeleEntrees;

class BoiteSimple : public QWidget {
    Q_OBJECT
public:
    explicit BoiteSimple(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& t);
    // The selected entry, -1 for none.
    int currentIndex() const;
    void setCurrentIndex(int i);
    int count() const;
    QString itemText(int i) const;
    // The first entry that is exactly t, or -1.
    int trouver(const QString& t, int depuis = 0) const;
    // Inserts in alphabetical order (case ignored); the entry's position.
    int insererTrie(const QString& t);
    // Replaces the entries with these, already in order.
    void remplir(const QStringList& triees);
    void retirer(int i);
    void clear();

    QLineEdit* champ = nullptr;
    // The catalogue may hold tens of thousands of entries: the list shows them from one
    // model, with no object per entry.
    QListView* liste = nullptr;

signals:
    void doubleClic();
    // The text changed (typed or set); the owner applies its margin rule.
    void texteChange(const QString& t);
    void focusRecu();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    ModeleEntrees* modele_ = nullptr;
};

} // namespace calvora
