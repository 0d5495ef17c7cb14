#pragma once
// PNG pictures of produced pages, for looking at them.
#include "report/document.h"
#include <QImage>

namespace report {

// Page index (0-based) on white paper at dpi; a null image beyond the last page.
QImage renderPage(Document &doc, int index, double dpi = 96);
// Throws platform::Exception when the page does not exist or the file cannot be written.
void savePagePng(Document &doc, int index, const QString &path, double dpi = 96);

} // namespace report
