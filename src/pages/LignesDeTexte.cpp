#include "pages/LignesDeTexte.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QtMath>
#include <limits>

namespace calvora {

namespace {
// Many times the lines a list shows at once; a list scrolled through its thousands of
// names reaches it, and then the texts are laid out again. A few kilobytes each.
constexpr qsizetype kTracesMax = 1024;
// The width the style measures a text in: its text engine's largest.
constexpr int kSansLimite = std::numeric_limits<int>::max() / 256;

// A line of one line of text, without icon or check box, in the reading direction of the
// program, neither chosen nor focused nor edited: its look is the style's background and
// the text alone.
bool lignePlate(const QStyleOptionViewItem& o)
{
    constexpr auto autres = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration |
                            QStyleOptionViewItem::WrapText;
    if ((o.features & autres) || !(o.features & QStyleOptionViewItem::HasDisplay))
        return false;
    if (o.state & (QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_Editing))
        return false;
    if (o.direction != Qt::LeftToRight || o.decorationPosition != QStyleOptionViewItem::Left || o.rect.isEmpty())
        return false;
    for (const QChar c : o.text)
        if (c == QLatin1Char('\n') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return false;
    return true;
}

// As the style lays a text out: unwrapped, over the given width; its natural width and height.
QSizeF disposer(QTextLayout& mise, qreal largeur)
{
    qreal hauteur = 0, naturelle = 0;
    mise.beginLayout();
    for (QTextLine l = mise.createLine(); l.isValid(); l = mise.createLine()) {
        l.setLineWidth(largeur);
        l.setPosition(QPointF(0, hauteur));
        hauteur += l.height();
        naturelle = qMax(naturelle, l.naturalTextWidth());
    }
    mise.endLayout();
    return {naturelle, hauteur};
}
} // namespace

size_t qHash(const LignesDeTexte::Cle& c, size_t graine)
{
    return qHashMulti(graine, c.texte, c.police, c.largeur, c.reglages, c.marge);
}

const LignesDeTexte::Trace& LignesDeTexte::trace(const QStyleOptionViewItem& o) const
{
    const QStyle* style = o.widget ? o.widget->style() : QApplication::style();
    const int marge = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, o.widget) + 1;
    const Cle cle{o.text, o.font, o.rect.width(),
                  int(o.displayAlignment) | int(o.textElideMode) << 16 | int(o.showDecorationSelected) << 20, marge};
    if (auto it = traces_.constFind(cle); it != traces_.cend())
        return **it;
    if (traces_.size() >= kTracesMax)
        traces_.clear();
    auto t = std::make_shared<Trace>();
    t->marge = marge;
    QTextOption reglage;
    reglage.setWrapMode(QTextOption::ManualWrap);
    reglage.setTextDirection(o.direction);
    reglage.setAlignment(QStyle::visualAlignment(o.direction, o.displayAlignment));
    // The text's own size, as the style measures it to place the text in the line.
    QTextLayout mesure(o.text, o.font);
    const QSizeF naturelle = disposer(mesure, kSansLimite);
    t->tailleTexte = QSize(qCeil(naturelle.width()) + 2 * t->marge, qCeil(naturelle.height()));
    // Cut (…) where it is wider than its place, as the style cuts it.
    const int place = (o.showDecorationSelected ? o.rect.width()
                                                : std::min(t->tailleTexte.width(), o.rect.width())) -
                      2 * t->marge;
    QString texte = o.text;
    if (naturelle.width() > place)
        texte = QFontMetricsF(o.font).elidedText(o.text, o.textElideMode, place);
    t->mise.setText(texte);
    t->mise.setFont(o.font);
    t->mise.setTextOption(reglage);
    t->mise.setCacheEnabled(true);
    disposer(t->mise, place);
    // Placed by the whole text's height, as the style places it: a cut text may have lost
    // a character of a taller font.
    t->tailleMise = QSize(t->mise.boundingRect().size().toSize().width(), qRound(naturelle.height()));
    return **traces_.insert(cle, std::move(t));
}

void LignesDeTexte::paint(QPainter* peintre, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem o = option;
    initStyleOption(&o, index);
    if (!lignePlate(o)) {
        QStyledItemDelegate::paint(peintre, option, index);
        return;
    }
    const Trace& t = trace(o);
    // The background, the alternate colour and the frame, by the style: it draws no text
    // for a line without one.
    QStyleOptionViewItem fond = o;
    fond.text.clear();
    const QStyle* style = o.widget ? o.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &fond, peintre, o.widget);

    // The text where the style puts it: its own box aligned in the line (or the whole
    // line when the style says so), less the margins, and the text aligned in that.
    const QRect boite = o.showDecorationSelected
                            ? o.rect
                            : QStyle::alignedRect(o.direction, o.displayAlignment,
                                                  t.tailleTexte.boundedTo(o.rect.size()), o.rect);
    const QRect zone = boite.adjusted(t.marge, 0, -t.marge, 0);
    const QRect placee = QStyle::alignedRect(Qt::LayoutDirectionAuto, o.displayAlignment, t.tailleMise, zone);
    QPalette::ColorGroup groupe = (o.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    if (groupe == QPalette::Normal && !(o.state & QStyle::State_Active))
        groupe = QPalette::Inactive;
    peintre->save();
    peintre->setClipRect(o.rect, Qt::IntersectClip);
    peintre->setPen(o.palette.color(groupe, QPalette::Text));
    t.mise.draw(peintre, QPointF(zone.x(), placee.top()));
    peintre->restore();
}

} // namespace calvora
