#pragma once
// Our own PDF writer: content streams written straight from the display lists
// (text as glyph ids of Identity-H CID fonts, boxes and lines as paths, images
// as shared XObjects) and the fonts embedded as subsets. The pages look as
// paintPage() draws them; the screen and the printer keep painting through
// QPainter.
#include "report/document.h"
#include "report/painter.h"
#include <QIODevice>
#include <QString>

namespace report {

struct PdfWriteOptions {
    // Make each page's stream on one thread and compress and write it on
    // another while the next pages are laid out. The bytes are the same
    // either way.
    bool parallel = true;
    // zlib level of the streams (1 fastest .. 9 smallest). 3 writes a
    // million labels a third faster than 6 for a file a sixth larger, still
    // smaller than QPdfWriter's.
    int compression = 3;
};

// Writes every page of doc (producing them as it goes) to out, which must be
// open for writing. Pages are released from doc once handed on: with rows that
// cannot seek, a second write of the same document fails. Returns the number of pages written, kPaintingStopped when
// onPage said stop (out then holds a partial file), or -1 with *error set when
// the device or a font failed.
int writePdfPages(Document &doc, QIODevice &out, const PageCallback &onPage = {},
                  const PdfWriteOptions &options = {}, QString *error = nullptr);

} // namespace report
