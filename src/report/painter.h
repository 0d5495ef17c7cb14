#pragma once
// Paints produced pages. Every device (screen, printer, PDF, PNG) goes through
// paintPage, which reads the display list and never changes it.
#include "report/document.h"
#include <QPagedPaintDevice>
#include <QPainter>

namespace report {

// Paints the paper of page into target (painter coordinates). Text is drawn as
// glyph runs from the cached glyph metrics, one run per font and page.
void paintPage(QPainter &p, const Document &doc, const Page &page, const QRectF &target);

// Pages first..last (1-based, inclusive; last 0 = to the end) onto a paged
// device whose origin is the paper's corner, producing pages as it goes.
// Returns the number of pages painted.
int paintPages(Document &doc, QPagedPaintDevice &device, int first = 1, int last = 0);

} // namespace report
