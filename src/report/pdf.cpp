#include "report/pdf.h"

#include "platform/exceptions.h"
#include "platform/safefile.h"
#include "report/pdfwriter.h"

namespace report {

void writePdf(Document &doc, const QString &path, const PageCallback &onPage)
{
    platform::SafeFile file(path);
    QString error;
    const int written = writePdfPages(doc, file.open(), onPage, {}, &error);
    if (written == kPaintingStopped)
        platform::Abort();
    if (written < 0)
        throw platform::Exception(platform::SafeFile::cannotWrite(path, error));
    file.commit();
}

} // namespace report
