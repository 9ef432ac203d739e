#pragma once
// The main window's adaptation to the screen: the font rule of wide screens, the fixed
// corrections, the balloon tooltips of the toolbar, and the focus mark.
#include <QLabel>

class QTimer;

namespace calvora {


// A font size after the wide-screen rule: sizes above 10 points follow the vertical
// scale, then nothing stays below 11 points. On a screen 12000 twips wide or less the
// size is unchanged.
double tailleDePolice(double points, double echelleY, bool ecranLarge);

// The wide-screen font rule on every control below racine, each from its own size.
void appliquerReglePolices(QWidget* racine, double echelleY);

// Scales the window's controls once it has its new size.
void Mise_A_Echelle(QWidget& fenetre, double echelleX, double echelleY);

// A balloon tooltip: white on dark red, at most 200 pixels wide, shown 200 ms after the
// pointer rests on its control, centred on it, hidden after 5 s.
class Bulle : public QLabel {
    Q_OBJECT
public:
    // Attaches a balloon to cible (once: a second call for the same control replaces
    // the text of the one already there).
    static Bulle* attacher(QWidget* cible, const QString& texte);
    // Shows it now, without waiting for the delay.
    void montrer();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    Bulle(QWidget* cible, const QString& texte);
    QWidget* cible_;
    QTimer* attente_;
    QTimer* duree_;
};

// The six balloons of the main window.
void attacherBulles(QWidget& fenetre);

// The focus mark: a ring in a strong colour, three pixels wide, around the control the
// keyboard (Tab, Shift+Tab, a shortcut) took the focus to, in every window of the
// program; styles draw that focus faintly or not at all. A click hides it (the pointer
// shows where the user is). Installed once; its owner is fenetre.
void installerMarqueFocus(QWidget& fenetre);
// The ring's colour.
QColor couleurMarqueFocus();

} // namespace calvora
