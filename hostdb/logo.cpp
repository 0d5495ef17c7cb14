#include "hostdb/logo.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <cmath>

namespace hostdb {

// A 5 by 7 dot font for the capital letters, one row per string.
static const char *glyph(QChar c)
{
    static const char *const font[26] = {
        "01110100011000111111100011000110001", // A
        "11110100011000111110100011000111110", // B
        "01111100001000010000100001000001111", // C
        "11110100011000110001100011000111110", // D
        "11111100001000011110100001000011111", // E
        "11111100001000011110100001000010000", // F
        "01111100001000010111100011000101111", // G
        "10001100011000111111100011000110001", // H
        "01110001000010000100001000010001110", // I
        "00111000100001000010000101001001100", // J
        "10001100101010011000101001001010001", // K
        "10000100001000010000100001000011111", // L
        "10001110111010110101100011000110001", // M
        "10001110011010110011100011000110001", // N
        "01110100011000110001100011000101110", // O
        "11110100011000111110100001000010000", // P
        "01110100011000110001101011001001101", // Q
        "11110100011000111110101001001010001", // R
        "01111100001000001110000010000111110", // S
        "11111001000010000100001000010000100", // T
        "10001100011000110001100011000101110", // U
        "10001100011000110001100010101000100", // V
        "10001100011000110101101011010101010", // W
        "10001100010101000100010101000110001", // X
        "10001100010101000100001000010000100", // Y
        "11111000010001000100010001000011111", // Z
    };
    const char u = c.toUpper().toLatin1();
    return (u >= 'A' && u <= 'Z') ? font[u - 'A'] : nullptr;
}

QByteArray makeLogoBmp(const QString &initials, const QColor &color)
{
    const int w = 160, h = 64;
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    const QRgb ink = color.rgb();
    const QRgb light = color.lighter(160).rgb();

    // Disc with a lighter rim.
    const double cx = 32, cy = 32;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 64; ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            if (d <= 30)
                img.setPixel(x, y, d > 27 ? light : ink);
        }

    // Initials at three pixels per dot, centred in the disc.
    const int scale = 3, gap = 3;
    const int n = int(std::min<qsizetype>(initials.size(), 3));
    const int textW = n * 5 * scale + (n - 1) * gap;
    int x0 = int(cx) - textW / 2;
    const int y0 = int(cy) - 7 * scale / 2;
    for (int i = 0; i < n; ++i, x0 += 5 * scale + gap) {
        const char *g = glyph(initials.at(i));
        if (!g)
            continue;
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 5; ++c)
                if (g[r * 5 + c] == '1')
                    for (int dy = 0; dy < scale; ++dy)
                        for (int dx = 0; dx < scale; ++dx)
                            img.setPixel(x0 + c * scale + dx, y0 + r * scale + dy, qRgb(255, 255, 255));
    }

    // Band and a thin rule to the right of the disc.
    for (int y = 22; y < 42; ++y)
        for (int x = 70; x < 156; ++x)
            img.setPixel(x, y, y < 38 ? ink : light);
    for (int x = 70; x < 156; ++x)
        img.setPixel(x, 46, ink);

    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "BMP");
    return bytes;
}

} // namespace hostdb
