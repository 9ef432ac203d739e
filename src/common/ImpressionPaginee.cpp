#include "common/ImpressionPaginee.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <algorithm>
#include <limits>
#include <vector>

namespace calvora {

namespace {

// A horizontal strip of the laid-out document, top and bottom in layout units.
struct Bande {
    qreal haut = 0, bas = 0;
    qreal hauteur() const { return bas - haut; }
};

// A section of the sheet: what it is kept whole with, and where it may be broken.
struct Section {
    Bande tete;                // its heading and notes, printed again above rows that go on
    Bande entete;              // its table's header rows, printed again likewise
    std::vector<Bande> lignes; // the pieces between which a page may break
    Bande fin;                 // what follows its table, kept with the last row
    qreal haut() const { return tete.hauteur() > 0 ? tete.haut : entete.hauteur() > 0 ? entete.haut : lignes.empty() ? fin.haut : lignes.front().haut; }
    qreal bas() const { return fin.hauteur() > 0 ? fin.bas : lignes.empty() ? std::max(tete.bas, entete.bas) : lignes.back().bas; }
};

// The document as title and sections, read from its layout.
struct Decoupage {
    Bande titre;
    std::vector<Section> sections;
};

// The rows of a table as strips: the first from the table's top, a break between two
// rows halfway between the text of one and that of the next (on the cells' common
// border), the last to the table's bottom.
std::vector<Bande> bandesDesRangees(QTextTable* t, QAbstractTextDocumentLayout* mise, const Bande& tableau)
{
    const int n = t->rows();
    std::vector<qreal> hauts(n, std::numeric_limits<qreal>::max()), bas(n, std::numeric_limits<qreal>::lowest());
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < t->columns(); ++c) {
            const QTextTableCell cellule = t->cellAt(r, c);
            if (cellule.row() != r || cellule.column() != c)
                continue;
            for (auto it = cellule.begin(); !it.atEnd(); ++it) {
                const QRectF rect = it.currentFrame() ? mise->frameBoundingRect(it.currentFrame())
                                                      : mise->blockBoundingRect(it.currentBlock());
                hauts[r] = std::min(hauts[r], rect.top());
                bas[r] = std::max(bas[r], rect.bottom());
            }
        }
    std::vector<Bande> bandes;
    qreal debut = tableau.haut;
    for (int r = 0; r < n; ++r) {
        const qreal fin = r + 1 < n ? (bas[r] + hauts[r + 1]) / 2 : tableau.bas;
        bandes.push_back({debut, fin});
        debut = fin;
    }
    return bandes;
}

Decoupage decouper(QTextDocument& doc)
{
    QAbstractTextDocumentLayout* mise = doc.documentLayout();
    Decoupage d;
    bool dansTitre = true, titreVu = false;
    Section courante;
    bool sectionOuverte = false, tableauVu = false;
    const auto fermer = [&] {
        if (sectionOuverte)
            d.sections.push_back(courante);
        courante = Section{};
        sectionOuverte = false;
        tableauVu = false;
    };
    const auto etendre = [](Bande& b, const Bande& e) {
        if (b.hauteur() <= 0)
            b = e;
        else
            b.bas = e.bas;
    };
    // The document's top-level blocks and tables with what they cover. A table's
    // bounding rectangle as the layout gives it runs past the table's last row by its
    // border and padding, over what follows: the next thing shown bounds it.
    struct Element {
        QTextTable* table;
        QTextBlock bloc;
        QRectF rect;
        bool visible;
    };
    std::vector<Element> elements;
    for (auto it = doc.rootFrame()->begin(); !it.atEnd(); ++it) {
        auto* table = qobject_cast<QTextTable*>(it.currentFrame());
        if (it.currentFrame() && !table)
            continue;
        const QTextBlock b = table ? QTextBlock() : it.currentBlock();
        elements.push_back({table, b, table ? mise->frameBoundingRect(table) : mise->blockBoundingRect(b),
                            table || !b.text().trimmed().isEmpty()});
    }
    qreal precedent = 0;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const Element& e = elements[i];
        QTextTable* table = e.table;
        qreal bas = e.rect.bottom();
        for (std::size_t j = i + 1; j < elements.size(); ++j)
            if (elements[j].visible) {
                bas = std::min(bas, elements[j].rect.top());
                break;
            }
        // The gap above an element (its margin) goes with it.
        const Bande bande{precedent, std::max(precedent, bas)};
        precedent = bande.bas;
        if (!e.visible && !dansTitre)
            continue;
        const int niveau = table ? 0 : e.bloc.blockFormat().headingLevel();
        if (dansTitre) {
            // The first heading and the paragraphs about it, up to the next heading or table.
            if (!table && !(niveau > 0 && titreVu)) {
                titreVu = titreVu || niveau > 0;
                d.titre.bas = bande.bas;
                continue;
            }
            dansTitre = false;
        }
        if (niveau >= 1) {
            fermer();
            sectionOuverte = true;
            courante.tete = bande;
        } else if (table) {
            if (tableauVu || !courante.lignes.empty())
                fermer();
            sectionOuverte = true;
            tableauVu = true;
            std::vector<Bande> rangees = bandesDesRangees(table, mise, bande);
            const int entete = std::min<int>(table->format().headerRowCount(), int(rangees.size()));
            if (entete > 0)
                courante.entete = {rangees.front().haut, rangees[entete - 1].bas};
            courante.lignes.assign(rangees.begin() + entete, rangees.end());
        } else if (!sectionOuverte) {
            // Paragraphs under no heading: each a piece of its own.
            sectionOuverte = true;
            courante.lignes.push_back(bande);
        } else if (tableauVu) {
            etendre(courante.fin, bande);
        } else if (courante.lignes.empty()) {
            etendre(courante.tete, bande);
        } else {
            courante.lignes.push_back(bande);
        }
    }
    fermer();
    return d;
}

// Which strips go on which page, for a page body of hauteurPage layout units.
std::vector<std::vector<Bande>> paginer(const Decoupage& d, qreal hauteurPage)
{
    std::vector<std::vector<Bande>> pages;
    std::vector<Bande> page;
    qreal libre = 0;
    bool vide = true;
    const auto nouvellePage = [&] {
        if (!page.empty())
            pages.push_back(page);
        page.clear();
        if (d.titre.hauteur() > 0)
            page.push_back(d.titre);
        libre = hauteurPage - d.titre.hauteur();
        vide = true;
    };
    const auto poser = [&](const Bande& b) {
        if (b.hauteur() <= 0)
            return;
        // Strips that follow each other in the document are one strip on the page.
        if (!page.empty() && !vide && qFuzzyCompare(page.back().bas, b.haut))
            page.back().bas = b.bas;
        else
            page.push_back(b);
        libre -= b.hauteur();
        vide = false;
    };
    nouvellePage();
    const qreal pleine = hauteurPage - d.titre.hauteur();
    for (const Section& s : d.sections) {
        const Bande entiere{s.haut(), s.bas()};
        if (entiere.hauteur() <= libre) {
            poser(entiere);
            continue;
        }
        if (!vide && entiere.hauteur() <= pleine) {
            nouvellePage();
            poser(entiere);
            continue;
        }
        const std::size_t n = s.lignes.size();
        if (n == 0) {
            // Taller than a page and nowhere to break it: cut where the page ends.
            if (!vide)
                nouvellePage();
            for (qreal y = entiere.haut; y < entiere.bas; y += pleine) {
                if (y > entiere.haut)
                    nouvellePage();
                poser({y, std::min(entiere.bas, y + pleine)});
            }
            continue;
        }
        std::size_t i = 0;
        while (i < n) {
            qreal h = s.tete.hauteur() + s.entete.hauteur();
            std::size_t k = i;
            while (k < n && h + s.lignes[k].hauteur() + (k + 1 == n ? s.fin.hauteur() : 0) <= libre)
                h += s.lignes[k++].hauteur();
            // No row left alone on the next page.
            if (k < n && n - k < 2 && k - i > 2)
                k = n - 2;
            // Nor a heading with a single row at the foot of this one.
            if (k - i < std::min<std::size_t>(2, n - i)) {
                if (!vide) {
                    nouvellePage();
                    continue;
                }
                k = std::max(k, i + 1);
            }
            poser(s.tete);
            poser(s.entete);
            for (std::size_t r = i; r < k; ++r)
                poser(s.lignes[r]);
            if (k == n)
                poser(s.fin);
            i = k;
            if (i < n)
                nouvellePage();
        }
    }
    if (!page.empty())
        pages.push_back(page);
    return pages;
}

} // namespace

bool imprimerDocument(const QString& document, QPagedPaintDevice& appareil)
{
    QTextDocument doc;
    // Laid out for the device: fonts, borders and paddings at its resolution.
    doc.documentLayout()->setPaintDevice(&appareil);
    doc.setDocumentMargin(0);
    doc.setHtml(document);
    const qreal largeur = appareil.width();
    QFont police = doc.defaultFont();
    police.setPointSizeF(8);
    const QFontMetricsF mesures(police, &appareil);
    const qreal pied = mesures.height() * 2;
    const qreal hauteur = appareil.height() - pied;

    // One page when the sheet fits it slightly smaller.
    qreal echelle = 1;
    doc.setTextWidth(largeur);
    if (doc.size().height() > hauteur) {
        echelle = 0;
        for (const qreal e : {0.95, 0.9, 0.85, 0.8}) {
            doc.setTextWidth(largeur / e);
            if (doc.size().height() <= hauteur / e) {
                echelle = e;
                break;
            }
        }
        if (echelle == 0) {
            echelle = 1;
            doc.setTextWidth(largeur);
        }
    }
    const auto pages = paginer(decouper(doc), hauteur / echelle);

    QPainter p;
    if (!p.begin(&appareil))
        return false;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i > 0 && !appareil.newPage())
            return false;
        qreal y = 0;
        for (const Bande& b : pages[i]) {
            p.save();
            p.scale(echelle, echelle);
            p.translate(0, y - b.haut);
            // Clipped to the strip, a device pixel inside it: the block whose margin
            // starts where the strip ends would otherwise be written too (clipped out of
            // sight, but its text still in the file, found by a search or a copy).
            doc.drawContents(&p, QRectF(0, b.haut + 1, largeur / echelle, b.hauteur() - 2));
            p.restore();
            y += b.hauteur();
        }
        p.setFont(police);
        p.drawText(QRectF(0, hauteur, largeur, pied), Qt::AlignRight | Qt::AlignBottom, QString::number(i + 1));
    }
    return p.end();
}

} // namespace calvora
