#pragma once
// FrmDM: finds a laboratory from its representative's name.
#include <QDialog>
#include <QString>

class QLabel;
class QListView;
class QPushButton;

namespace calvora {

class ModeleEntrees;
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
    // Reads the names again and puts the window back as it first opens: nothing chosen,
    // the top of the list shown, at its first size, no control holding the focus.
    void relire();

private:
    // The controls, under the names the tests find them by.
    // A practice's thousands of representatives: one model of their names, no object
    // per line.
    QListView* LstDM = nullptr;
    QLabel* LblLabo = nullptr;
    QPushButton* CmdQuit = nullptr;
    void choisirDelegue();
    Store& store_;
    QString echecLecture_;
    ModeleEntrees* modele_ = nullptr;
    // The names as last read: the same names again are not sorted again.
    QStringList lus_;
};

} // namespace calvora
