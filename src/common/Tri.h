#pragma once
// The order of the program's sorted lists: alphabetical, letter case ignored.
#include <QString>
#include <QStringList>
#include <vector>

namespace calvora {

// Negative, zero or positive as a sorts before, with or after b (case ignored,
// accented letters beside their plain letter).
int comparerTexte(const QString& a, const QString& b);

// Position at which t goes in a list already in that order (after its equals).
template <typename TexteA>
int positionTriee(int nombre, TexteA texteA, const QString& t)
{
    int bas = 0, haut = nombre;
    while (bas < haut) {
        const int milieu = (bas + haut) / 2;
        if (comparerTexte(texteA(milieu), t) <= 0)
            bas = milieu + 1;
        else
            haut = milieu;
    }
    return bas;
}

// Sorted copy, stable for equals.
QStringList trier(QStringList liste);
// The positions of liste's lines in that order.
std::vector<qsizetype> ordreTrie(const QStringList& liste);

} // namespace calvora
