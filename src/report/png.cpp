#include "report/png.h"

#include "platform/exceptions.h"
#include "platform/safefile.h"
#include "report/painter.h"

namespace report {

QImage renderPage(Document &doc, int index, double dpi)
{
    const Page *page = doc.page(index);
    if (!page)
        return {};
    const PageSetup &ps = doc.pageSetup();
    const double dpmm = dpi / 25.4;
    QImage img(qRound(ps.width * dpmm), qRound(ps.height * dpmm), QImage::Format_ARGB32_Premultiplied);
    img.setDotsPerMeterX(qRound(dpmm * 1000));
    img.setDotsPerMeterY(qRound(dpmm * 1000));
    img.fill(Qt::white);
    QPainter p(&img);
    paintPage(p, doc, *page, QRectF(0, 0, img.width(), img.height()));
    return img;
}

void savePagePng(Document &doc, int index, const QString &path, double dpi)
{
    const QImage img = renderPage(doc, index, dpi);
    if (img.isNull())
        throw platform::Exception(QStringLiteral("Page %1 does not exist").arg(index + 1));
    platform::SafeFile file(path);
    if (!img.save(&file.open(), "PNG"))
        throw platform::Exception(platform::SafeFile::cannotWrite(path, QStringLiteral("the picture could not be encoded")));
    file.commit();
}

} // namespace report
