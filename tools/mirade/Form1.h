#pragma once
// Mirade's window: one button that brings the legacy store Ostrel.mdb into the
// Quarvel.mdb of the tool's own folder.
#include "store/BaseEnService.h"

#include <QWidget>

class QPushButton;

namespace calvora {

inline const QString kTitreMirade = QStringLiteral("Mirade");
inline const QString kBaseAncienne = QStringLiteral("Ostrel.mdb");

class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(const QString& repProgramme, QWidget* parent = nullptr);
    void mettreAJour(); // Command1


private:
    // The controls, under the names the tests find them by.
    QPushButton* Command1 = nullptr;
    QString rep_;
    // The store it imports into, reached as every program of the practice reaches it.
    BaseEnService base_;
};

} // namespace calvora
