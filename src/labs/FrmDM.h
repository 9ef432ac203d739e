#pragma once
// FrmDM: finds a laboratory from its representative's name.
#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

namespace calvora {

class Store;

class FrmDM : public QDialog {
    Q_OBJECT
public:
    FrmDM(Store& store, QWidget* parent = nullptr);
    // The laboratory shown when the window closed (may be empty).
    QString laboTrouve() const;

    QListWidget* LstDM = nullptr;
    QLabel* LblLabo = nullptr;
    QPushButton* CmdQuit = nullptr;

private:
    void choisirDelegue();
    Store& store_;
};

} // namespace calvora
