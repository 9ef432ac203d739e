#pragma once

#include <QFont>
#include <QHash>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <memory>

namespace calvora {

// Draws a list's lines of plain text as the standard delegate does, each text laid out
// once. The standard delegate shapes a line's text four or five times at every paint
// (its size, its place, whether to cut it, then to draw it): a list of names repainted
// because a laboratory or a doctor was chosen spent most of its time there. The line's
// background and frame are still the style's; a line with an icon, a check box, several
// lines of text, the keyboard's focus or an editor is drawn by the standard delegate.
class LignesDeTexte : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* peintre, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    struct Cle {
        QString texte;
        QFont police;
        int largeur = 0;
        int reglages = 0;
        // The style's margin around a text.
        int marge = 0;
        bool operator==(const Cle&) const = default;
    };
    // A text as it is drawn in a line of a given width: cut as the style cuts it, laid
    // out, with the sizes the style places it by.
    struct Trace {
        QTextLayout mise;
        QSize tailleTexte;
        QSize tailleMise;
        int marge = 0;
    };

private:
    const Trace& trace(const QStyleOptionViewItem& o) const;
    mutable QHash<Cle, std::shared_ptr<Trace>> traces_;
};

size_t qHash(const LignesDeTexte::Cle& c, size_t graine = 0);

} // namespace calvora
