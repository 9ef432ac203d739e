#pragma once
// FrmDM: finds a laboratory from its representative's name.
#include <QDialog>
#include <QString>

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
    // Why the representatives' names could not be read; empty when they were. The window
    // is then not to be shown: its empty list would say there are none.
    QString echecLecture() const { return echecLecture_; }

private:
    // The controls, under the names the tests find them by.
    QListWidget* LstDM = nullptr;
    QLabel* LblLabo = nullptr;
    QPushButton* CmdQuit = nullptr;
    void choisirDelegue();
    Store& store_;
    QString echecLecture_;
};

} // namespace calvora
