/*
 * Maps a requested family to one that is installed, then builds faces whose metrics are read once
 * at a 1000-pixel reference size and divided down to ems. Each face fills a table for characters 0
 * to 255 when it is constructed, and looks up any other character on first use, caching it under a
 * lock. fontFace() keeps one face per family, bold and italic combination for the life of the
 * process. Layout and painters share these faces.
 */
#include "report/fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <memory>
#include <mutex>

namespace report {

namespace {
constexpr double kReferenceSize = 1000.0;
}

QString resolveFamily(const QString &family)
{
    static QHash<QString, QString> resolved;
    auto it = resolved.constFind(family);
    if (it != resolved.constEnd())
        return *it;
    // Arial is swapped only when no installed family matches it case-insensitively. The answer is
    // stored per requested name, so the font database is queried once per family.
    QString use = family;
    if (family.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0
        && !QFontDatabase::families().contains(family, Qt::CaseInsensitive))
        use = QStringLiteral("Liberation Sans");
    resolved.insert(family, use);
    return use;
}

FontFace::FontFace(const QString &family, bool bold, bool italic)
    : m_family(resolveFamily(family))
{
    QFont f(m_family);
    f.setBold(bold);
    f.setItalic(italic);
    f.setPixelSize(100);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::NoFontMerging);
    m_reference = QRawFont::fromFont(f);
    // The font is made at 100 pixels and the raw font is resized to the reference size. Dividing
    // by 1000 then gives ems: an advance of 556 pixels becomes 0.556 em.
    m_reference.setPixelSize(kReferenceSize);
    // An invalid font keeps the member defaults for ascent, descent and leading, and an all-zero
    // Latin table.
    if (!m_reference.isValid())
        return;
    m_ascent = m_reference.ascent() / kReferenceSize;
    m_descent = m_reference.descent() / kReferenceSize;
    m_leading = m_reference.leading() / kReferenceSize;

    QChar chars[256];
    for (int c = 0; c < 256; ++c)
        chars[c] = QChar(c);
    quint32 glyphs[256];
    int n = 256;
    m_reference.glyphIndexesForChars(chars, 256, glyphs, &n);
    QPointF adv[256];
    m_reference.advancesForGlyphIndexes(glyphs, adv, 256, QRawFont::UseDesignMetrics);
    for (int c = 0; c < 256; ++c)
        m_latin[size_t(c)] = {glyphs[c], float(adv[c].x() / kReferenceSize)};
}

FontFace::Glyph FontFace::slowGlyph(char16_t c) const
{
    // Faces are shared by the layout and the PDF writer's thread.
    static std::mutex mutex;
    // One mutex serves every face and covers both the lookup and the insert.
    std::lock_guard lock(mutex);
    auto it = m_other.constFind(c);
    if (it != m_other.constEnd())
        return *it;
    Glyph g;
    if (m_reference.isValid()) {
        QChar ch(c);
        int n = 1;
        m_reference.glyphIndexesForChars(&ch, 1, &g.index, &n);
        QPointF adv;
        m_reference.advancesForGlyphIndexes(&g.index, &adv, 1, QRawFont::UseDesignMetrics);
        g.advance = float(adv.x() / kReferenceSize);
    }
    // The result is cached even when the font is invalid, with index 0 and advance 0.
    m_other.insert(c, g);
    return g;
}

double FontFace::widthEm(QStringView s) const
{
    double w = 0;
    // Sums one advance per UTF-16 code unit, so a surrogate pair counts as two units.
    for (QChar c : s)
        w += glyph(c.unicode()).advance;
    return w;
}

const QRawFont &FontFace::rawFont(double pixelSize) const
{
    // Keyed by the exact double, so sizes differing in the last bit get separate copies.
    auto it = m_sized.find(pixelSize);
    if (it == m_sized.end()) {
        QRawFont f = m_reference;
        f.setPixelSize(pixelSize);
        it = m_sized.emplace(pixelSize, f).first;
    }
    return it->second;
}

const FontFace &fontFace(const Font &font)
{
    static QHash<QString, std::shared_ptr<FontFace>> faces;
    // A bold, upright Arial gives the key "Arial|b-". The key uses the requested family, not the
    // resolved one.
    const QString key = font.family + QLatin1Char('|') + QLatin1Char(font.bold ? 'b' : '-') + QLatin1Char(font.italic ? 'i' : '-');
    auto it = faces.constFind(key);
    if (it == faces.constEnd())
        it = faces.insert(key, std::make_shared<FontFace>(font.family, font.bold, font.italic));
    return **it;
}

} // namespace report
