#pragma once
// One face embedded in a PDF as an Identity-H CID font: the glyphs the pages
// used, their widths and characters (for the W array and the ToUnicode map),
// and the subset font program cut by HarfBuzz with the glyph ids kept, so page
// streams can be written before the last glyph is known.
#include "report/fonts.h"
#include "report/pdfsyntax.h"
#include <QString>
#include <cmath>
#include <string>
#include <vector>

namespace report {

class PdfFont {
public:
    // The objects of one font: the Type0 font pages refer to, then its CID
    // font, descriptor, font program and ToUnicode map.
    static constexpr int kObjects = 5;

    PdfFont(const FontFace &face, int firstObject);

    int object() const { return m_first; }
    // A glyph's width in the W array: thousandths of an em, rounded.
    static long roundedWidth(float advanceEm) { return long(pdf::roundHalfAway(double(advanceEm) * 1000.0)); }
    // Notes a glyph drawn for character c; its width comes from the face.
    void use(quint32 glyph, float advanceEm, char16_t c)
    {
        if (glyph < m_used.size() && m_used[glyph])
            return;
        noteNew(glyph, advanceEm, c);
    }
    // The five objects as (number, "N 0 obj ... endobj\n"); false with
    // *error set when the font program cannot be subset.
    bool objects(std::vector<std::pair<int, std::string>> &out, int compression, QString *error) const;

private:
    void noteNew(quint32 glyph, float advanceEm, char16_t c);

    const FontFace &m_face;
    int m_first;
    std::vector<bool> m_used;
    std::vector<float> m_width;     // ems, by glyph
    std::vector<char16_t> m_unicode; // by glyph
};

} // namespace report
