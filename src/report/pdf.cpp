#include "report/pdf.h"

#include "platform/exceptions.h"
#include "platform/safefile.h"
#include "report/painter.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

namespace report {

void writePdf(Document &doc, const QString &path, const PageCallback &onPage)
{
    platform::SafeFile file(path);
    {
        QPdfWriter writer(&file.open());
        const PageSetup &ps = doc.pageSetup();
        writer.setPageLayout(QPageLayout(QPageSize(QSizeF(ps.width, ps.height), QPageSize::Millimeter),
                                         QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
        writer.setTitle(doc.layout().documentName);
        writer.setCreator(QStringLiteral("ORVEX"));
        const int painted = paintPages(doc, writer, 1, 0, onPage);
        if (painted == kPaintingStopped)
            platform::Abort();
        if (painted < 0)
            throw platform::Exception(platform::SafeFile::cannotWrite(path, QStringLiteral("the pages could not be drawn")));
    }
    file.commit();
}

} // namespace report
