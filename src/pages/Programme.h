#pragma once
// What every program of Calvora does before its first window: its name, Qt's French
// texts, the dialog seam as the user sees it, and the wait cursor while the store waits
// for another workstation's lock.
#include <QString>

namespace calvora {

void preparerApplication(const QString& nom);

} // namespace calvora
