/*
 * Passes a layout request on without relaying out the tabs when the widget's size and its bar's
 * size hint match those seen at the last request QTabWidget handled.
 */
#include "mainwindow/Onglets.h"

#include <QEvent>
#include <QTabBar>

namespace calvora {

bool Onglets::event(QEvent* e)
{
    if (e->type() == QEvent::LayoutRequest && isVisible()) {
        const QSize barre = tabBar()->sizeHint();
        if (size() == taille_ && barre == barre_) {
            updateGeometry();
            return QWidget::event(e);
        }
        // Recorded only when QTabWidget handles the request; the stored sizes start invalid, so
        // the first visible request always reaches it.
        taille_ = size();
        barre_ = barre;
    }
    return QTabWidget::event(e);
}

} // namespace calvora
