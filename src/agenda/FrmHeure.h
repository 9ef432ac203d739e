#pragma once
// FrmHeure: the optional time of the visit being booked, with the day's bookings.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace calvora {

class Store;

class FrmHeure : public QDialog {
    Q_OBJECT
public:
    FrmHeure(Store& store, const QString& medecin, const QString& jour, const QString& mois, const QString& an,
             QWidget* parent = nullptr);

    // The time left for the visit: empty when none (or an incomplete one) was typed.
    QString HeureRV;

    QLineEdit* MEB = nullptr;
    QLabel* LblHeure = nullptr;
    QPushButton* CmdOK = nullptr;

    void done(int r) override;
};

} // namespace calvora
