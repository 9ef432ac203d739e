#pragma once
// Window helpers every program shares: a title's width, a text made a file's name, the
// wait cursor.
#include <QString>

class QWidget;

namespace calvora {

// The width a window needs for its title to be read whole in its title bar: the caption
// in the window system's usual bold, plus its buttons and margins.
int largeurPourTitre(const QWidget& fenetre, const QString& titre = QString());

// A text as a file's name: the characters no file name holds (on Windows either)
// replaced by "_".
QString nomDeFichier(const QString& texte);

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
