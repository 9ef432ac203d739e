#include "agenda/CellulesGrille.h"

#include <QAbstractItemView>
#include <QPainter>

namespace calvora {

namespace {
// More than the looks the calendar shows over months and doctors (a few hundred); a
// view whose texts never repeat would reach it, and then the pictures are drawn again.
// At most a few megabytes of pictures.
constexpr qsizetype kImagesMax = 1024;
} // namespace

size_t qHash(const DelegueCellulesMemorisees::Cle& c, size_t graine)
{
    return qHashMulti(graine, c.texte, c.police, c.couleur, c.fond, c.styleFond, c.etat, c.alignement, c.taille.width(),
                      c.taille.height(), c.palette);
}

void DelegueCellulesMemorisees::paint(QPainter* peintre, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    QStyleOptionViewItem o = option;
    initStyleOption(&o, index);
    const auto* vue = qobject_cast<const QAbstractItemView*>(option.widget);
    const QBrush fondVue =
        vue ? vue->viewport()->palette().brush(vue->viewport()->backgroundRole()) : QBrush();
    // Only what the standard delegate draws from is in the key; a view with icons,
    // check boxes or a non-plain background is drawn as usual.
    if (!vue || o.rect.isEmpty() || !o.icon.isNull() || (o.features & QStyleOptionViewItem::HasCheckIndicator) ||
        (o.backgroundBrush.style() != Qt::NoBrush && o.backgroundBrush.style() != Qt::SolidPattern) ||
        fondVue.style() != Qt::SolidPattern) {
        QStyledItemDelegate::paint(peintre, option, index);
        return;
    }
    const qreal echelle = peintre->device() ? peintre->device()->devicePixelRatio() : 1.0;
    const Cle cle{o.text,
                  o.font,
                  o.palette.color(QPalette::Text).rgba(),
                  o.backgroundBrush.color().rgba(),
                  int(o.backgroundBrush.style()),
                  int(o.state),
                  int(o.displayAlignment) | int(o.features) << 16 | int(o.textElideMode) << 24 |
                      int(o.direction) << 28,
                  o.rect.size(),
                  echelle,
                  vue->palette().cacheKey(),
                  vue->style()};
    auto it = images_.constFind(cle);
    if (it == images_.cend()) {
        if (images_.size() >= kImagesMax)
            images_.clear();
        // The picture starts as the view's background, as the cell does on screen, so
        // that its text is smoothed against the same colour.
        QPixmap image(o.rect.size() * echelle);
        image.setDevicePixelRatio(echelle);
        image.fill(fondVue.color());
        QStyleOptionViewItem aZero = option;
        aZero.rect.moveTopLeft(QPoint(0, 0));
        QPainter p(&image);
        p.setRenderHints(peintre->renderHints());
        QStyledItemDelegate::paint(&p, aZero, index);
        p.end();
        it = images_.insert(cle, image);
    }
    peintre->drawPixmap(option.rect.topLeft(), *it);
}

} // namespace calvora
