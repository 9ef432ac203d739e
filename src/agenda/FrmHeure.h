#pragma once
// FrmHeure: the optional time of the visit being booked, with the day's bookings.
#include <QDialog>
#include <QLineEdit>

class QLabel;
class QPushButton;

namespace calvora {

class Store;

// The time box: whatever is typed, pasted or edited in it is read as a time
// (lireHeure), the "H" put in by the box after the hours. A digit typed over a digit
// replaces it, the "H" skipped, as in a box with a mask; at the end, Backspace takes
// back the last digit, across the "H".
class BoiteHeure : public QLineEdit {
    Q_OBJECT
public:
    explicit BoiteHeure(QWidget* parent = nullptr);
protected:
    void keyPressEvent(QKeyEvent* e) override;
private:
    // Shows texte as read, the cursor as far from the end as it was.
    void relire(const QString& texte, int depuisLaFin);
    bool relecture_ = false;
};

class FrmHeure : public QDialog {
    Q_OBJECT
public:
    FrmHeure(Store& store, const QString& medecin, const QString& jour, const QString& mois, const QString& an,
             QWidget* parent = nullptr);

    // The time left for the visit: empty when none (or an incomplete one) was typed. A
    // time that is no time of the day keeps the window open, said.
    QString HeureRV;

    void done(int r) override;

private:
    // The controls, under the names the tests find them by.
    QLineEdit* MEB = nullptr;
    QLabel* LblHeure = nullptr;
    QPushButton* CmdOK = nullptr;
};

} // namespace calvora
