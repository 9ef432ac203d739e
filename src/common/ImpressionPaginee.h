#pragma once
// A printed sheet laid out on pages by the program itself: Qt's own pagination cuts a
// table anywhere, leaves a heading alone at the foot of a page and repeats nothing on
// the next one.
#include <QString>

class QPagedPaintDevice;

namespace calvora {

// Prints document (HTML kept to headings, paragraphs and tables) on appareil, a printer
// or a PDF writer whose page size and margins are set. The sheet's title is its first
// heading with the paragraphs under it; a section runs from a lower heading to the
// next, its notes and table with it; a table's header is its <thead>.
// - A page breaks between blocks or between a table's rows, never inside a row.
// - A section moves whole to the next page when it fits there; one longer than a page
//   is broken between rows, at least two rows on each side, and its heading, notes and
//   table header are printed again above the rows that go on.
// - Every page starts with the title; pages are numbered at the foot.
// - A sheet that fits one page when printed slightly smaller is printed on one page.
// False when nothing could be painted on appareil.
bool imprimerDocument(const QString& document, QPagedPaintDevice& appareil);

} // namespace calvora
