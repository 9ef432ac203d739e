#pragma once
// FrmFendrel: repairs and compacts the store of the data directory, and can start the
// main program again.
#include "store/BaseEnService.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace calvora {

inline const QString kTitreFendrel = QStringLiteral("Fendrel");

class FrmFendrel : public QWidget {
    Q_OBJECT
public:
    explicit FrmFendrel(const QString& repProgramme, QWidget* parent = nullptr);

    // Reads the data directory; false (after saying so) when the path was never chosen.
    bool charger();
    void reparerEtCompacter(); // CmdRepare
    void revenirACalvora();    // CmdCompacte

    QString CheminBase;

private:
    // The controls, under the names the tests find them by.
    QLabel* LblInfo = nullptr;
    QPushButton* CmdRepare = nullptr;
    QPushButton* CmdCompacte = nullptr;
    QPushButton* CmdExit = nullptr;
    void afficher(const QString& etat);
    QString repProgramme_;
    // The store it repairs, reached as every program of the practice reaches it.
    BaseEnService base_;
};

} // namespace calvora
