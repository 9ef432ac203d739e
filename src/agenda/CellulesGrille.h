#pragma once

#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>

namespace calvora {

// Draws a grid's cells as the standard delegate does, each look once: a cell already
// drawn with the same text, font, colours, state and size is copied from its picture.
// A month's 155 cells share a few hundred looks (day numbers, weekdays, colours), and
// laying out each cell's text again was most of the month grid's repaint.
class DelegueCellulesMemorisees : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* peintre, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    struct Cle {
        QString texte;
        QFont police;
        QRgb couleur = 0;
        QRgb fond = 0;
        int styleFond = 0;
        int etat = 0;
        int alignement = 0;
        QSize taille;
        qreal echelle = 1;
        qint64 palette = 0;
        const void* style = nullptr;
        bool operator==(const Cle&) const = default;
    };

private:
    mutable QHash<Cle, QPixmap> images_;
};

size_t qHash(const DelegueCellulesMemorisees::Cle& c, size_t graine = 0);

} // namespace calvora
