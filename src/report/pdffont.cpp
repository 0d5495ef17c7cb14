#include "report/pdffont.h"

#include "report/pdfsyntax.h"

#include <QByteArray>
#include <hb-subset.h>
#include <hb.h>
#include <cmath>
#include <cstring>
#include <memory>

namespace report {

namespace {

using pdf::appendInt;
using pdf::appendNum;

quint16 be16(const QByteArray &t, int at)
{
    return at + 2 <= t.size() ? quint16((uchar(t[at]) << 8) | uchar(t[at + 1])) : 0;
}
qint16 be16s(const QByteArray &t, int at) { return qint16(be16(t, at)); }

// The tables a TrueType font program needs, gathered from the raw font into
// one sfnt file: Qt hands out tables, not the file the face came from.
QByteArray sfntFromTables(const QRawFont &font)
{
    static const char *const tags[] = {"OS/2", "cmap", "cvt ", "fpgm", "gasp", "glyf", "head",
                                       "hhea", "hmtx", "loca", "maxp", "name", "post", "prep"};
    std::vector<std::pair<const char *, QByteArray>> tables;
    for (const char *tag : tags) {
        QByteArray data = font.fontTable(tag);
        if (!data.isEmpty())
            tables.emplace_back(tag, std::move(data));
    }
    const int n = int(tables.size());
    int pow2 = 1, log2 = 0;
    while (pow2 * 2 <= n) {
        pow2 *= 2;
        ++log2;
    }
    QByteArray out;
    auto put16 = [&](quint16 v) { out.append(char(v >> 8)).append(char(v)); };
    auto put32 = [&](quint32 v) { put16(quint16(v >> 16)); put16(quint16(v)); };
    put32(0x00010000);
    put16(quint16(n));
    put16(quint16(pow2 * 16));
    put16(quint16(log2));
    put16(quint16(n * 16 - pow2 * 16));
    quint32 offset = quint32(12 + 16 * n);
    for (const auto &[tag, data] : tables) {
        out.append(tag, 4);
        quint32 sum = 0;
        for (int i = 0; i < data.size(); i += 4) {
            quint32 word = 0;
            for (int k = 0; k < 4; ++k)
                word = (word << 8) | (i + k < data.size() ? uchar(data[i + k]) : 0);
            sum += word;
        }
        put32(sum);
        put32(offset);
        put32(quint32(data.size()));
        offset += quint32((data.size() + 3) & ~3);
    }
    for (const auto &entry : tables) {
        out.append(entry.second);
        while (out.size() % 4)
            out.append('\0');
    }
    return out;
}

struct HbDeleter {
    void operator()(hb_blob_t *b) const { hb_blob_destroy(b); }
    void operator()(hb_face_t *f) const { hb_face_destroy(f); }
    void operator()(hb_subset_input_t *i) const { hb_subset_input_destroy(i); }
};
template <class T>
using HbPtr = std::unique_ptr<T, HbDeleter>;

// Letters A-Z from a hash of the name and the glyphs: the same subset always
// gets the same tag, and different subsets of one face differ.
std::string subsetTag(const std::string &name, const std::vector<bool> &used)
{
    quint64 h = 1469598103934665603ull;
    auto mix = [&](quint64 v) { h = (h ^ v) * 1099511628211ull; };
    for (char c : name)
        mix(uchar(c));
    for (size_t g = 0; g < used.size(); ++g)
        if (used[g])
            mix(g);
    std::string tag;
    for (int i = 0; i < 6; ++i) {
        tag += char('A' + h % 26);
        h /= 26;
    }
    return tag;
}

std::string postScriptName(hb_face_t *face, const QString &family)
{
    char buf[128];
    unsigned size = sizeof buf;
    std::string raw;
    if (hb_ot_name_get_utf8(face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &size, buf) > 0)
        raw.assign(buf, size);
    else
        raw = family.toStdString();
    // A PDF name of plain characters, as PostScript names are.
    std::string name;
    for (char c : raw)
        if (c > 32 && c < 127 && !std::strchr("()<>[]{}/%#", c))
            name += c;
    return name.empty() ? std::string("Font") : name;
}

void appendHex4(std::string &s, unsigned v)
{
    static const char hex[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4)
        s += hex[(v >> shift) & 0xf];
}

} // namespace

PdfFont::PdfFont(const FontFace &face, int firstObject) : m_face(face), m_first(firstObject) {}

void PdfFont::noteNew(quint32 glyph, float advanceEm, char16_t c)
{
    if (glyph >= m_used.size()) {
        const size_t n = std::max<size_t>(glyph + 1, 1024);
        m_used.resize(n);
        m_width.resize(n);
        m_unicode.resize(n);
    }
    m_used[glyph] = true;
    m_width[glyph] = advanceEm;
    m_unicode[glyph] = c;
}

bool PdfFont::objects(std::vector<std::pair<int, std::string>> &out, int compression, QString *error) const
{
    const QRawFont &raw = m_face.rawFont(1000);
    const QByteArray file = sfntFromTables(raw);
    HbPtr<hb_blob_t> blob(hb_blob_create(file.constData(), unsigned(file.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr));
    HbPtr<hb_face_t> face(hb_face_create(blob.get(), 0));
    HbPtr<hb_subset_input_t> input(hb_subset_input_create_or_fail());
    if (!input) {
        if (error)
            *error = QStringLiteral("no memory to subset the font %1").arg(m_face.family());
        return false;
    }
    hb_set_t *glyphs = hb_subset_input_glyph_set(input.get());
    for (size_t g = 0; g < m_used.size(); ++g)
        if (m_used[g])
            hb_set_add(glyphs, hb_codepoint_t(g));
    // Glyph ids kept: the page streams already name them.
    hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_RETAIN_GIDS);
    HbPtr<hb_face_t> subset(hb_subset_or_fail(face.get(), input.get()));
    HbPtr<hb_blob_t> program(subset ? hb_face_reference_blob(subset.get()) : nullptr);
    unsigned programSize = 0;
    const char *programData = program ? hb_blob_get_data(program.get(), &programSize) : nullptr;
    if (!programData || programSize == 0) {
        if (error)
            *error = QStringLiteral("the font %1 could not be subset").arg(m_face.family());
        return false;
    }

    const std::string base = subsetTag(postScriptName(face.get(), m_face.family()), m_used) + '+'
                             + postScriptName(face.get(), m_face.family());
    const QByteArray head = raw.fontTable("head"), hhea = raw.fontTable("hhea"), post = raw.fontTable("post"),
                     os2 = raw.fontTable("OS/2");
    const double upem = be16(head, 18) ? be16(head, 18) : 1000;
    auto em = [&](int units) { return units * 1000.0 / upem; };
    const double italic = be16s(post, 4) + be16(post, 6) / 65536.0;
    const int capHeight = be16(os2, 0) >= 2 ? be16s(os2, 88) : be16s(hhea, 4);

    const int type0 = m_first, cid = m_first + 1, descriptor = m_first + 2, fontFile = m_first + 3, toUnicode = m_first + 4;
    std::string s;
    appendInt(s, type0);
    s += " 0 obj\n<</Type/Font/Subtype/Type0/BaseFont/" + base + "/Encoding/Identity-H/DescendantFonts[";
    appendInt(s, cid);
    s += " 0 R]/ToUnicode ";
    appendInt(s, toUnicode);
    s += " 0 R>>\nendobj\n";
    out.emplace_back(type0, std::move(s));

    s.clear();
    appendInt(s, cid);
    s += " 0 obj\n<</Type/Font/Subtype/CIDFontType2/BaseFont/" + base
         + "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/FontDescriptor ";
    appendInt(s, descriptor);
    s += " 0 R/CIDToGIDMap/Identity/DW 0/W[";
    for (size_t g = 0; g < m_used.size();) {
        if (!m_used[g]) {
            ++g;
            continue;
        }
        appendInt(s, static_cast<long long>(g));
        s += '[';
        for (bool first = true; g < m_used.size() && m_used[g]; ++g, first = false) {
            if (!first)
                s += ' ';
            appendInt(s, roundedWidth(m_width[g]));
        }
        s += ']';
    }
    s += "]>>\nendobj\n";
    out.emplace_back(cid, std::move(s));

    s.clear();
    appendInt(s, descriptor);
    s += " 0 obj\n<</Type/FontDescriptor/FontName/" + base + "/Flags ";
    appendInt(s, 32 | (italic != 0 ? 64 : 0));
    s += "/FontBBox[";
    for (int at : {36, 38, 40, 42}) {
        appendNum(s, em(be16s(head, at)), 4);
        s += at == 42 ? "]" : " ";
    }
    s += "/ItalicAngle ";
    appendNum(s, italic, 2);
    s += "/Ascent ";
    appendNum(s, em(be16s(hhea, 4)), 4);
    s += "/Descent ";
    appendNum(s, em(be16s(hhea, 6)), 4);
    s += "/CapHeight ";
    appendNum(s, em(capHeight), 4);
    s += "/StemV 80/FontFile2 ";
    appendInt(s, fontFile);
    s += " 0 R>>\nendobj\n";
    out.emplace_back(descriptor, std::move(s));

    std::string dict = "/Length1 ";
    appendInt(dict, programSize);
    out.emplace_back(fontFile, pdf::streamObject(fontFile, dict, std::string_view(programData, programSize), compression));

    // Each glyph to the character it was first drawn for, so text can be
    // copied and searched.
    std::string cmap = "/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                       "/CIDSystemInfo<</Registry(Adobe)/Ordering(UCS)/Supplement 0>>def\n"
                       "/CMapName/Adobe-Identity-UCS def\n/CMapType 2 def\n"
                       "1 begincodespacerange\n<0000><FFFF>\nendcodespacerange\n";
    std::vector<unsigned> mapped;
    for (size_t g = 1; g < m_used.size(); ++g)
        if (m_used[g] && m_unicode[g])
            mapped.push_back(unsigned(g));
    for (size_t i = 0; i < mapped.size(); i += 100) {
        const size_t n = std::min<size_t>(100, mapped.size() - i);
        appendInt(cmap, static_cast<long long>(n));
        cmap += " beginbfchar\n";
        for (size_t k = i; k < i + n; ++k) {
            cmap += '<';
            appendHex4(cmap, mapped[k]);
            cmap += "><";
            appendHex4(cmap, m_unicode[mapped[k]]);
            cmap += ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict/CMap defineresource pop\nend\nend\n";
    out.emplace_back(toUnicode, pdf::streamObject(toUnicode, {}, cmap, compression));
    return true;
}

} // namespace report
