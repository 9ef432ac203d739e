#pragma once
// What every program of Calvora does before its first window: its name, Qt's French
// texts, and the dialog seam as the user sees it.
#include <QString>

namespace calvora {

void preparerApplication(const QString& nom);

} // namespace calvora
