#pragma once

#include <QSize>
#include <QTabWidget>

namespace calvora {

// The window's tabs. A change of size inside a page (a label's new text) reaches the
// tab widget as a layout request, and QTabWidget answers every one by placing its bar
// and pages again and repainting itself whole, about a millisecond at each click. When
// neither its own size nor its bar's changed, the places are the same: only the request
// goes on up, for the window's minimum size.
class Onglets : public QTabWidget {
    Q_OBJECT
public:
    using QTabWidget::QTabWidget;

protected:
    bool event(QEvent* e) override;

private:
    QSize taille_;
    QSize barre_;
};

} // namespace calvora
