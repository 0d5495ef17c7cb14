#pragma once
// The "PDFFile" device: writes pages straight to a PDF file, with no dialog.
#include "report/document.h"
#include <QString>

namespace report {

// Writes every page (producing them as it goes) to path, through a temporary
// file renamed at the end, so a failure never leaves a half-written file.
// Fonts are embedded as subsets. Throws platform::Exception on failure.
void writePdf(Document &doc, const QString &path);

} // namespace report
