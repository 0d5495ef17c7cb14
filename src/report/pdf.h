#pragma once
// The "PDFFile" device: writes pages straight to a PDF file, with no dialog.
#include "report/document.h"
#include <QString>

namespace report {

// Writes every page (producing them as it goes) to path through
// platform::SafeFile: a file is replaced whole or not at all, a device or pipe
// is written straight.
// Fonts are embedded as subsets. Throws platform::Exception on failure.
void writePdf(Document &doc, const QString &path);

} // namespace report
