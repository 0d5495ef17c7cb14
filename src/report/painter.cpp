#include "report/painter.h"

#include <QGlyphRun>
#include <QPen>

namespace report {

namespace {
constexpr double kPointsPerMm = 72.0 / 25.4;
}

void paintPage(QPainter &p, const Document &doc, const Page &page, const QRectF &target)
{
    const PageSetup &ps = doc.pageSetup();
    p.save();
    p.translate(target.topLeft());
    // Work in points from here on: glyph runs at a pixel size equal to the point size.
    p.scale(target.width() / (ps.width * kPointsPerMm), target.height() / (ps.height * kPointsPerMm));
    p.setRenderHint(QPainter::Antialiasing, true);

    for (const BoxItem &b : page.boxes) {
        const QRectF r(b.rect.x() * kPointsPerMm, b.rect.y() * kPointsPerMm, b.rect.width() * kPointsPerMm,
                       b.rect.height() * kPointsPerMm);
        if (b.filled)
            p.fillRect(r, QColor::fromRgb(b.fill));
        if (b.penPt > 0) {
            p.setPen(QPen(QColor::fromRgb(b.pen), b.penPt));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r);
        }
    }
    for (const ImageItem &im : page.images) {
        const QRectF r(im.rect.x() * kPointsPerMm, im.rect.y() * kPointsPerMm, im.rect.width() * kPointsPerMm,
                       im.rect.height() * kPointsPerMm);
        p.drawImage(r, doc.image(im.image));
    }
    for (const LineItem &l : page.lines) {
        QPen pen(QColor::fromRgb(l.color), l.widthPt);
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        p.drawLine(QPointF(l.x1 * kPointsPerMm, l.y1 * kPointsPerMm), QPointF(l.x2 * kPointsPerMm, l.y2 * kPointsPerMm));
    }

    // One glyph run per font of the page for the runs drawn whole; each
    // clipped run on its own, inside its clip.
    thread_local std::vector<quint32> glyphs;
    thread_local std::vector<QPointF> positions;
    QString buf;
    auto addGlyphs = [&](const TextRun &r, const FontFace &face, double size, double ascent) {
        double x = r.xMm() * kPointsPerMm;
        const double y = r.yMm() * kPointsPerMm + ascent;
        for (QChar c : page.textView(r, buf)) {
            const FontFace::Glyph g = face.glyph(c.unicode());
            glyphs.push_back(g.index);
            positions.emplace_back(x, y);
            x += g.advance * size;
        }
    };
    auto draw = [&](const Font &font, const FontFace &face, double size) {
        if (glyphs.empty())
            return;
        QGlyphRun run;
        run.setRawFont(face.rawFont(size));
        run.setRawData(glyphs.data(), positions.data(), int(glyphs.size()));
        p.setPen(QColor::fromRgb(font.color));
        p.drawGlyphRun(QPointF(0, 0), run);
    };
    const double paperHeight = ps.height * kPointsPerMm;
    for (int f = 0; f < doc.fontCount(); ++f) {
        glyphs.clear();
        positions.clear();
        const Font &font = doc.font(f);
        const FontFace &face = doc.face(f);
        const double size = font.pointSize;
        const double ascent = face.ascentEm() * size;
        auto clip = page.clips.begin();
        for (size_t i = 0; i < page.texts.size(); ++i) {
            const TextRun &r = page.texts[i];
            while (clip != page.clips.end() && clip->run < i)
                ++clip;
            if (r.font != f || (clip != page.clips.end() && clip->run == i))
                continue;
            addGlyphs(r, face, size, ascent);
        }
        draw(font, face, size);
    }
    for (const TextClip &c : page.clips) {
        const TextRun &r = page.texts[c.run];
        const Font &font = doc.font(r.font);
        const FontFace &face = doc.face(r.font);
        glyphs.clear();
        positions.clear();
        addGlyphs(r, face, font.pointSize, face.ascentEm() * font.pointSize);
        p.save();
        p.setClipRect(QRectF(c.leftMm() * kPointsPerMm, 0, (c.rightMm() - c.leftMm()) * kPointsPerMm, paperHeight),
                      Qt::IntersectClip);
        draw(font, face, font.pointSize);
        p.restore();
    }
    p.restore();
}

int paintPages(Document &doc, QPagedPaintDevice &device, int first, int last, const PageCallback &onPage)
{
    const PageSetup &ps = doc.pageSetup();
    QPainter p;
    if (!p.begin(&device))
        return -1;
    const double dpmm = device.logicalDpiX() / 25.4;
    const QRectF target(0, 0, ps.width * dpmm, ps.height * dpmm);
    int painted = 0;
    for (int i = std::max(first, 1) - 1; last <= 0 || i < last; ++i) {
        const Page *page = doc.page(i);
        if (!page)
            break;
        if (painted > 0)
            device.newPage();
        paintPage(p, doc, *page, target);
        ++painted;
        if (onPage && !onPage(painted)) {
            p.end();
            return kPaintingStopped;
        }
    }
    p.end();
    return painted;
}

} // namespace report
