#include "common/Application.h"

#include <QApplication>
#include <QFontMetrics>
#include <QWidget>

namespace calvora {

int largeurPourTitre(const QWidget& fenetre, const QString& titre)
{
    QFont police = fenetre.font();
    police.setBold(true);
    return QFontMetrics(police).horizontalAdvance(titre.isNull() ? fenetre.windowTitle() : titre) + 160;
}

CurseurAttente::CurseurAttente()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

CurseurAttente::~CurseurAttente()
{
    QApplication::restoreOverrideCursor();
}

} // namespace calvora
