#pragma once
// What every program of Calvora does before its first window: its name, Qt's French
// texts, and the dialog seam as the user sees it.
#include <QString>

namespace calvora {

void preparerApplication(const QString& nom);

// The wait cursor for as long as it lives: a long command (a purge, a large catalogue)
// shows that the program is working rather than leave the window frozen without sign.
class CurseurAttente {
public:
    CurseurAttente();
    ~CurseurAttente();
    CurseurAttente(const CurseurAttente&) = delete;
    CurseurAttente& operator=(const CurseurAttente&) = delete;
};

} // namespace calvora
