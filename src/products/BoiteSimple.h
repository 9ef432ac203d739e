#pragma once
// The medication box: a one-line text field with its list always shown below it. A
// click on an entry puts the entry's text in the field and selects it; typing in the
// field leaves no entry selected.
#include <QWidget>

class QLineEdit;
class QListWidget;

namespace calvora {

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
    // Inserts in alphabetical order (case ignored); the entry's position.
    int insererTrie(const QString& t);
    // Replaces the entries with these, already in order.
    void remplir(const QStringList& triees);
    void retirer(int i);
    void clear();

    QLineEdit* champ = nullptr;
    QListWidget* liste = nullptr;

signals:
    void doubleClic();
    // The text changed (typed or set); the owner applies its margin rule.
    void texteChange(const QString& t);
    void focusRecu();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
};

} // namespace calvora
