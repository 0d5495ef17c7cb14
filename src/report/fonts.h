#pragma once
// Font faces with cached glyph metrics. Layout measures text from these tables
// and painters draw glyph runs from them, so no string is shaped twice.
// Widths are unhinted design metrics: the same on screen, paper and PDF.
#include "report/layout.h"
#include <QHash>
#include <QRawFont>
#include <QStringView>
#include <array>
#include <map>
#include <vector>

namespace report {

// The family actually used: Arial is met by the metric-compatible Liberation
// Sans when the machine has no Arial.
QString resolveFamily(const QString &family);

class FontFace {
public:
    FontFace(const QString &family, bool bold, bool italic);

    // Glyph index and advance (in ems) of one character.
    struct Glyph {
        quint32 index = 0;
        float advance = 0;
    };
    Glyph glyph(char16_t c) const
    {
        return c < m_latin.size() ? m_latin[c] : slowGlyph(c);
    }
    double widthEm(QStringView s) const;
    double ascentEm() const { return m_ascent; }
    double descentEm() const { return m_descent; }
    double lineSpacingEm() const { return m_ascent + m_descent + m_leading; }
    // The raw font at a pixel size (painters work in units of points).
    const QRawFont &rawFont(double pixelSize) const;
    QString family() const { return m_family; }

private:
    Glyph slowGlyph(char16_t c) const;

    QString m_family;
    QRawFont m_reference; // at kReferenceSize pixels
    std::array<Glyph, 256> m_latin{};
    mutable QHash<char16_t, Glyph> m_other;
    mutable std::map<double, QRawFont> m_sized;
    double m_ascent = 0.9, m_descent = 0.2, m_leading = 0;
};

// Faces are made once per process and live until it ends.
const FontFace &fontFace(const Font &font);

constexpr double kMmPerPoint = 25.4 / 72.0;

// Text width in millimetres.
inline double textWidthMm(const FontFace &face, const Font &font, QStringView s)
{
    return face.widthEm(s) * font.pointSize * kMmPerPoint;
}

} // namespace report
