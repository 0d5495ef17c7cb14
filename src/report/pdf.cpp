#include "report/pdf.h"

#include "platform/exceptions.h"
#include "report/painter.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>

namespace report {

void writePdf(Document &doc, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw platform::Exception(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    {
        QPdfWriter writer(&file);
        const PageSetup &ps = doc.pageSetup();
        writer.setPageLayout(QPageLayout(QPageSize(QSizeF(ps.width, ps.height), QPageSize::Millimeter),
                                         QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
        writer.setTitle(doc.layout().documentName);
        writer.setCreator(QStringLiteral("ORVEX"));
        if (paintPages(doc, writer) < 0) {
            file.cancelWriting();
            throw platform::Exception(QStringLiteral("Cannot write %1").arg(path));
        }
    }
    if (!file.commit())
        throw platform::Exception(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
}

} // namespace report
