#include "platform/glyphs.h"
#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>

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

const QColor kNavy(0, 0, 128);
const QColor kGrey(160, 160, 160);

// The shape of a glyph in a 16 by 16 box: the page moves' arrows, or a
// rounded frame for a missing theme icon.
void drawShape(QPainter &p, Glyph g, const QColor &colour)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    QPainterPath path;
    switch (g) {
    case Glyph::First:
        p.drawRect(QRectF(3, 3, 2, 10));
        path.moveTo(13, 3); path.lineTo(6, 8); path.lineTo(13, 13);
        break;
    case Glyph::Prior:
        path.moveTo(11, 3); path.lineTo(4, 8); path.lineTo(11, 13);
        break;
    case Glyph::Next:
        path.moveTo(5, 3); path.lineTo(12, 8); path.lineTo(5, 13);
        break;
    case Glyph::Last:
        p.drawRect(QRectF(11, 3, 2, 10));
        path.moveTo(3, 3); path.lineTo(10, 8); path.lineTo(3, 13);
        break;
    default:
        p.setPen(QPen(colour, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 2, 2);
        break;
    }
    p.drawPath(path);
}

// A drawn glyph: painted at whatever size and pixel ratio it is asked for
// (sharp on a high-density screen), navy, grey when disabled.
class DrawnGlyph : public QIconEngine {
public:
    explicit DrawnGlyph(Glyph g) : m_glyph(g) {}

    void paint(QPainter *p, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        const double side = std::min(rect.width(), rect.height());
        if (side <= 0)
            return;
        p->save();
        p->translate(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2);
        p->scale(side / 16, side / 16);
        drawShape(*p, m_glyph, mode == QIcon::Disabled ? kGrey : kNavy);
        p->restore();
    }
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        QPixmap pm(size * scale);
        pm.setDevicePixelRatio(scale);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(), size), mode, state);
        return pm;
    }
    QIconEngine *clone() const override { return new DrawnGlyph(m_glyph); }
    QString key() const override { return QStringLiteral("DrawnGlyph"); }

private:
    Glyph m_glyph;
};

} // namespace

QIcon glyph(Glyph g)
{
    // The theme's page arrows are light grey: beside enabled buttons they
    // look disabled. The page moves draw their own.
    switch (g) {
    case Glyph::First:
    case Glyph::Prior:
    case Glyph::Next:
    case Glyph::Last: return QIcon(new DrawnGlyph(g));
    default: break;
    }
    QIcon icon;
    const QString name = QString::fromLatin1(themeName(g));
    for (const char *size : {"16x16", "24x24", "32x32", "48x48"}) {
        const QString path = QStringLiteral("/usr/share/icons/Adwaita/%1/legacy/%2.png").arg(QLatin1String(size), name);
        if (QFile::exists(path))
            icon.addFile(path);
    }
    if (icon.isNull())
        return QIcon(new DrawnGlyph(g));
    return icon;
}

} // namespace platform
