#include "errors/artwork.h"
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace errors {

namespace {
const QColor kBandTop(0x1f, 0x4e, 0x9c);
const QColor kBandBottom(0x0b, 0x2a, 0x66);
const QColor kNavy(0x00, 0x00, 0x80);
const QColor kFrame(0x7a, 0x8c, 0xa8);
} // namespace

BandBackground::BandBackground(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

int BandBackground::bandWidth() const
{
    return width() * 31 / 100; // ends left of the icon and the memo
}

void BandBackground::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect r = rect();
    p.fillRect(r, Qt::white);

    const int inset = 4;
    const QRectF band(inset, inset, bandWidth() - inset, r.height() - 2 * inset);
    QLinearGradient g(band.topLeft(), band.bottomLeft());
    g.setColorAt(0, kBandTop);
    g.setColorAt(1, kBandBottom);
    p.fillRect(band, g);

    // A light stripe on the band's right edge sets it off from the white area.
    p.fillRect(QRectF(band.right() - 3, band.top(), 3, band.height()), QColor(0x5b, 0x8c, 0xd6));

    // Word mark: the name in heavy capitals, a rule and the product line under it.
    QFont mark(QStringLiteral("Liberation Sans"));
    mark.setPixelSize(30);
    mark.setWeight(QFont::Black);
    mark.setItalic(true);
    mark.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    p.setFont(mark);
    p.setPen(Qt::white);
    const QRectF markBox(band.left(), band.center().y() - 34, band.width() - 3, 40);
    p.drawText(markBox, Qt::AlignCenter, QStringLiteral("ORVEX"));

    const QFontMetricsF fm(mark);
    const qreal markWidth = fm.horizontalAdvance(QStringLiteral("ORVEX"));
    const qreal ruleLeft = markBox.center().x() - markWidth / 2;
    p.setPen(QPen(QColor(0xff, 0xb0, 0x20), 2));
    p.drawLine(QPointF(ruleLeft, markBox.bottom() + 2), QPointF(ruleLeft + markWidth, markBox.bottom() + 2));

    QFont sub(QStringLiteral("Liberation Sans"));
    sub.setPixelSize(8);
    sub.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    p.setFont(sub);
    p.setPen(QColor(0xdd, 0xe6, 0xf5));
    p.drawText(QRectF(band.left(), markBox.bottom() + 7, band.width() - 3, 14), Qt::AlignCenter,
               QStringLiteral("SISTEMAS CORPORATIVOS"));

    // The frame around the whole picture.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(kFrame, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(QPen(QColor(0xc8, 0xd2, 0xe0), 1));
    p.drawRect(r.adjusted(2, 2, -3, -3));
}

ExclamationIcon::ExclamationIcon(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ExclamationIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal d = qMin(width(), height()) - 4;
    const QRectF circle((width() - d) / 2, (height() - d) / 2, d, d);
    p.setPen(QPen(QColor(0x9a, 0xa8, 0xc8), 1.5));
    p.setBrush(kNavy);
    p.drawEllipse(circle);

    // The mark: a tapering bar and a dot.
    const qreal cx = circle.center().x();
    const qreal top = circle.top() + d * 0.18;
    const qreal barBottom = circle.top() + d * 0.62;
    QPainterPath bar;
    bar.moveTo(cx - d * 0.075, top);
    bar.lineTo(cx + d * 0.075, top);
    bar.lineTo(cx + d * 0.035, barBottom);
    bar.lineTo(cx - d * 0.035, barBottom);
    bar.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(bar);
    const qreal dot = d * 0.13;
    p.drawEllipse(QRectF(cx - dot / 2, circle.top() + d * 0.70, dot, dot));
}

} // namespace errors
