// The preview on a high-density screen: pages are drawn at the device pixel
// ratio, not enlarged from a picture made at 1x.
#include "platform/glyphs.h"
#include "report/report.h"
#include "report/viewer.h"
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Share of the ink that is anti-aliased edge: a sharp picture at twice the
// pixels has about half the share of the same picture at 1x.
double edgeShare(const QImage &img)
{
    qint64 ink = 0, edge = 0;
    for (int y = 0; y < img.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int g = qGray(line[x]);
            if (g < 215) {
                ++ink;
                if (g > 40)
                    ++edge;
            }
        }
    }
    return ink ? double(edge) / double(ink) : 1;
}

QImage render(QWidget &w, qreal dpr)
{
    QImage img(w.size() * dpr, QImage::Format_RGB32);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::white);
    w.render(&img);
    return img;
}

} // namespace

TEST(HighDensity, PagesArePaintedAtTheDevicePixelRatio)
{
    report::Report r;
    r.layout.detail.height = 5;
    r.layout.detail.field(QStringLiteral("T"), {10, 0, 150, 5}, report::Font::arial(10));
    std::vector<std::vector<report::Value>> rows;
    for (int i = 0; i < 60; ++i)
        rows.push_back({report::Value::fromText(QStringLiteral("Relação de etiquetas %1 Picanha maturada").arg(i))});
    auto source = std::make_shared<report::VectorRowSource>(QStringList{QStringLiteral("T")}, std::move(rows));
    report::Viewer v;
    v.resize(500, 400);
    v.setZoomPercentage(100);
    v.setDocument(r.run(source));

    const QImage one = render(v, 1);
    const QImage two = render(v, 2);
    ASSERT_EQ(two.size(), one.size() * 2);
    // Only the page: the dead space around it is grey, not ink.
    const QRect page(report::Viewer::kDeadSpace + 10, report::Viewer::kDeadSpace + 10, 300, 300);
    const QImage onePage = one.copy(page);
    const QImage twoPage = two.copy(QRect(page.topLeft() * 2, page.size() * 2));
    const double e1 = edgeShare(onePage), e2 = edgeShare(twoPage);
    EXPECT_GT(e1, 0.2) << "no text drawn at 1x";
    EXPECT_LT(e2, e1 * 0.75) << "the 2x picture is not sharper: " << e1 << " vs " << e2;
}

namespace {

// A glyph painted into a 16 by 16 box at a device pixel ratio.
QImage paintGlyph(platform::Glyph g, qreal dpr)
{
    QImage img(QSize(16, 16) * dpr, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    QPainter p(&img);
    platform::glyph(g).paint(&p, QRect(0, 0, 16, 16));
    return img;
}

// Device pixels that are ink: opaque enough to count.
QRect inkBox(const QImage &img)
{
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 128)
                box |= QRect(x, y, 1, 1);
    return box;
}

// Share of the painted pixels that are partly transparent (edge).
double alphaEdgeShare(const QImage &img)
{
    qint64 ink = 0, edge = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const int a = qAlpha(img.pixel(x, y));
            ink += a > 0;
            edge += a > 0 && a < 230;
        }
    return ink ? double(edge) / double(ink) : 1;
}

} // namespace

// Every tool-bar glyph fills twice the pixels at twice the pixel ratio; the
// drawn ones (the page arrows, a missing theme icon) are drawn there, not
// enlarged from a small picture.
TEST(HighDensity, GlyphsAreDrawnAtTheDevicePixelRatio)
{
    using G = platform::Glyph;
    const struct {
        G glyph;
        bool drawn;
    } glyphs[] = {
        {G::View, false}, {G::Print, false}, {G::Exit, false}, {G::Export, false}, {G::Send, false},
        {G::Find, false}, {G::Details, false}, {G::Chart, true}, {G::First, true}, {G::Prior, true},
        {G::Next, true}, {G::Last, true}, {G::Setup, false}, {G::Open, false},
    };
    for (const auto &g : glyphs) {
        SCOPED_TRACE(int(g.glyph));
        const QImage one = paintGlyph(g.glyph, 1), two = paintGlyph(g.glyph, 2);
        const QRect a = inkBox(one), b = inkBox(two);
        ASSERT_FALSE(a.isEmpty());
        // The theme's pictures of two sizes round a pixel or two apart.
        EXPECT_NEAR(double(b.width()) / a.width(), 2, 0.3);
        EXPECT_NEAR(double(b.height()) / a.height(), 2, 0.3);
        if (g.drawn)
            EXPECT_LT(alphaEdgeShare(two), alphaEdgeShare(one) * 0.8) << "enlarged, not drawn at 2x";
    }
}
