#pragma once
// Paints produced pages. Every device (screen, printer, PDF, PNG) goes through
// paintPage, which reads the display list and never changes it.
#include "report/document.h"
#include <QPagedPaintDevice>
#include <QPainter>
#include <functional>

namespace report {

// Paints the paper of page into target (painter coordinates). Text is drawn as
// glyph runs from the cached glyph metrics, one run per font and page.
void paintPage(QPainter &p, const Document &doc, const Page &page, const QRectF &target);

// Called after each page painted with the count so far; false stops.
using PageCallback = std::function<bool(int painted)>;
inline constexpr int kPaintingStopped = -2;

// Pages first..last (1-based, inclusive; last 0 = to the end) onto a paged
// device whose origin is the paper's corner, producing pages as it goes.
// Returns the number of pages painted, -1 when the device cannot be painted
// on, kPaintingStopped when onPage said stop.
int paintPages(Document &doc, QPagedPaintDevice &device, int first = 1, int last = 0,
               const PageCallback &onPage = {});

} // namespace report
