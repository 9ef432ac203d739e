#pragma once
// FrmHeure: the optional time of the visit being booked, with the day's bookings.
#include <QDialog>
#include <QLineEdit>

class QLabel;
class QPushButton;

namespace calvora {

class Store;

// The time box: it takes digits only and puts the "H" in itself after the hours, the
// way a masked box does. "H" (or ":") typed after a single digit makes it the hour
// ("9H30" gives 09H30); Backspace takes back the last digit, across the "H".
class BoiteHeure : public QLineEdit {
    Q_OBJECT
public:
    explicit BoiteHeure(QWidget* parent = nullptr);
protected:
    void keyPressEvent(QKeyEvent* e) override;
private:
    void ecrire(const QString& chiffres);
};

class FrmHeure : public QDialog {
    Q_OBJECT
public:
    FrmHeure(Store& store, const QString& medecin, const QString& jour, const QString& mois, const QString& an,
             QWidget* parent = nullptr);

    // The time left for the visit: empty when none (or an incomplete one) was typed.
    QString HeureRV;

    void done(int r) override;

private:
    // The controls, under the names the tests find them by.
    QLineEdit* MEB = nullptr;
    QLabel* LblHeure = nullptr;
    QPushButton* CmdOK = nullptr;
};

} // namespace calvora
