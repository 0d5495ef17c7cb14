#include "report/pdf.h"

#include "platform/exceptions.h"
#include "platform/safefile.h"
#include "report/pdfwriter.h"

namespace report {

void writePdf(Document &doc, const QString &path, const PageCallback &onPage)
{
    platform::SafeFile file(path);
    writePdf(doc, file, onPage);
    file.commit();
}

void writePdf(Document &doc, platform::SafeFile &file, const PageCallback &onPage)
{
    QString error;
    const int written = writePdfPages(doc, file.open(), onPage, {}, &error);
    if (written == kPaintingStopped || (written < 0 && file.stopped())) {
        file.discard();
        platform::Abort();
    }
    if (written < 0) {
        file.discard();
        throw platform::Exception(platform::SafeFile::cannotWrite(file.shownName(), error));
    }
}

} // namespace report
