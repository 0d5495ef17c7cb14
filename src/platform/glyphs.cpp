#include "platform/glyphs.h"
#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace platform {

namespace {

const char *themeName(Glyph g)
{
    switch (g) {
    case Glyph::View: return "document-print-preview";
    case Glyph::Print: return "document-print";
    case Glyph::Exit: return "application-exit";
    case Glyph::Export: return "document-save-as";
    case Glyph::Send: return "mail-send";
    case Glyph::Find: return "edit-find";
    case Glyph::Details: return "document-properties";
    case Glyph::Chart: return "x-office-spreadsheet";
    case Glyph::First: return "go-first";
    case Glyph::Prior: return "go-previous";
    case Glyph::Next: return "go-next";
    case Glyph::Last: return "go-last";
    case Glyph::Setup: return "document-page-setup";
    case Glyph::Open: return "document-open";
    }
    return "";
}

// A plain navy shape for a missing theme icon.
QPixmap drawn(Glyph g)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 128));
    QPainterPath path;
    switch (g) {
    case Glyph::First:
        p.drawRect(3, 3, 2, 10);
        path.moveTo(13, 3); path.lineTo(6, 8); path.lineTo(13, 13);
        break;
    case Glyph::Prior:
        path.moveTo(11, 3); path.lineTo(4, 8); path.lineTo(11, 13);
        break;
    case Glyph::Next:
        path.moveTo(5, 3); path.lineTo(12, 8); path.lineTo(5, 13);
        break;
    case Glyph::Last:
        p.drawRect(11, 3, 2, 10);
        path.moveTo(3, 3); path.lineTo(10, 8); path.lineTo(3, 13);
        break;
    default:
        p.setPen(QPen(QColor(0, 0, 128), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 2, 2);
        break;
    }
    p.drawPath(path);
    return pm;
}

} // namespace

QIcon glyph(Glyph g)
{
    QIcon icon;
    const QString name = QString::fromLatin1(themeName(g));
    for (const char *size : {"16x16", "24x24", "32x32", "48x48"}) {
        const QString path = QStringLiteral("/usr/share/icons/Adwaita/%1/legacy/%2.png").arg(QLatin1String(size), name);
        if (QFile::exists(path))
            icon.addFile(path);
    }
    if (icon.isNull())
        icon.addPixmap(drawn(g));
    return icon;
}

} // namespace platform
