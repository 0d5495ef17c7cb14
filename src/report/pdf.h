#pragma once
// The "PDFFile" device: writes pages straight to a PDF file, with no dialog.
#include "report/document.h"
#include "report/painter.h"
#include <QString>

namespace platform { class SafeFile; }

namespace report {

// Writes every page (producing them as it goes) to path through
// platform::SafeFile: a file is replaced whole or not at all, a device or pipe
// is written straight.
// Fonts are embedded as subsets. Throws platform::Exception on failure.
// onPage sees every page written; when it says stop, nothing is written and
// platform::EAbort is thrown.
void writePdf(Document &doc, const QString &path, const PageCallback &onPage = {});
// The same into a file already checked, for a caller that commits it itself.
void writePdf(Document &doc, platform::SafeFile &file, const PageCallback &onPage = {});

} // namespace report
