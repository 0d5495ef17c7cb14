#include "report/textsearch.h"

#include "report/fonts.h"

#include <QElapsedTimer>
#include <algorithm>
#include <array>
#include <climits>

namespace report {

namespace {

// A text without its accents, and where each of its characters came from:
// "Çã" gives "Ca" from 0 and 1. Letters decompose canonically and the marks
// go; a mark typed on its own goes too.
struct Folded {
    QString text;
    std::vector<qsizetype> from;
};

bool isMark(char32_t c)
{
    const QChar::Category k = QChar::category(c);
    return k == QChar::Mark_NonSpacing || k == QChar::Mark_SpacingCombining || k == QChar::Mark_Enclosing;
}

// Latin-1, most report text: each letter folds to one letter, so a table
// made once serves without normalising character by character.
const std::array<char16_t, 256> &latin1Folds()
{
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const QString d = QString(QChar(char16_t(i))).normalized(QString::NormalizationForm_D);
            t[size_t(i)] = d.isEmpty() ? char16_t(i) : d.at(0).unicode();
        }
        return t;
    }();
    return table;
}

Folded fold(QStringView s)
{
    const std::array<char16_t, 256> &latin1 = latin1Folds();
    Folded f;
    f.text.reserve(s.size());
    f.from.reserve(size_t(s.size()));
    for (qsizetype i = 0; i < s.size();) {
        const qsizetype at = i;
        char32_t c = s[i].unicode();
        ++i;
        if (QChar::isHighSurrogate(c) && i < s.size() && s[i].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), s[i++].unicode());
        if (c < 0x100) {
            f.text.append(QChar(latin1[c]));
            f.from.push_back(at);
            continue;
        }
        const QString decomposed = QStringView(s.sliced(at, i - at)).toString().normalized(QString::NormalizationForm_D);
        for (const char32_t d : decomposed.toUcs4()) {
            if (isMark(d))
                continue;
            for (const QChar u : QChar::fromUcs4(d)) {
                f.text.append(u);
                f.from.push_back(at);
            }
        }
    }
    return f;
}


// The matches of a needle already folded in a text that is not.
std::vector<std::pair<qsizetype, qsizetype>> matchFolded(QStringView haystack, const QString &needle, Qt::CaseSensitivity cs)
{
    std::vector<std::pair<qsizetype, qsizetype>> out;
    const qsizetype len = needle.size();
    if (len == 0)
        return out;
    // Plain ASCII, most report text, folds to itself.
    if (std::all_of(haystack.begin(), haystack.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        for (qsizetype at = haystack.indexOf(needle, 0, cs); at >= 0; at = haystack.indexOf(needle, at + len, cs))
            out.emplace_back(at, len);
        return out;
    }
    const Folded h = fold(haystack);
    for (qsizetype at = h.text.indexOf(needle, 0, cs); at >= 0; at = h.text.indexOf(needle, at + len, cs)) {
        // Back to the text's own characters: a match takes in the marks
        // that follow its last letter.
        const qsizetype start = h.from[size_t(at)];
        const qsizetype end = at + len < h.text.size() ? std::max(h.from[size_t(at + len)], h.from[size_t(at + len - 1)] + 1)
                                                      : haystack.size();
        out.emplace_back(start, end - start);
    }
    return out;
}

} // namespace

std::vector<std::pair<qsizetype, qsizetype>> TextSearch::matches(QStringView haystack, QStringView needle,
                                                                  Qt::CaseSensitivity cs, bool matchAccents)
{
    if (!matchAccents)
        return matchFolded(haystack, fold(needle).text, cs);
    std::vector<std::pair<qsizetype, qsizetype>> out;
    if (needle.isEmpty())
        return out;
    for (qsizetype at = haystack.indexOf(needle, 0, cs); at >= 0; at = haystack.indexOf(needle, at + needle.size(), cs))
        out.emplace_back(at, needle.size());
    return out;
}

void TextSearch::setQuery(const QString &text, Qt::CaseSensitivity cs, bool matchAccents)
{
    m_query = text.left(65535);
    m_cs = cs;
    m_accents = matchAccents;
    m_scanned = 0;
    m_total = 0;
    m_pages.clear();
    m_before.clear();
    m_hits.clear();
}

std::vector<TextSearch::Hit> TextSearch::find(const Page &page, QStringView text, Qt::CaseSensitivity cs,
                                              bool matchAccents)
{
    std::vector<Hit> out;
    const QString needle = matchAccents ? text.toString() : fold(text).text;
    if (needle.isEmpty())
        return out;
    QString buf;
    for (size_t i = 0; i < page.texts.size(); ++i) {
        const TextRun &r = page.texts[i];
        // A Latin-1 run never grows by folding: too short stays too short.
        if (r.length < needle.size() && (matchAccents || !r.wide))
            continue;
        const QStringView s = page.textView(r, buf);
        // Matches do not overlap: "aa" is found once in "aaa".
        const auto found = matchAccents ? matches(s, needle, cs, true) : matchFolded(s, needle, cs);
        for (const auto &[at, length] : found)
            out.push_back({quint32(i), quint16(at), quint16(length)});
    }
    return out;
}

int TextSearch::scan(Document &doc, int endPage, int budgetMs)
{
    if (!isActive())
        return 0;
    endPage = std::min(endPage, doc.pagesProduced());
    QElapsedTimer t;
    t.start();
    int done = 0;
    while (m_scanned < endPage) {
        // A page dropped to save memory is laid out again here.
        const Page *page = doc.page(m_scanned);
        if (!page)
            break;
        std::vector<Hit> hits = find(*page, m_query, m_cs, m_accents);
        if (!hits.empty()) {
            m_pages.push_back(m_scanned);
            m_before.push_back(m_total);
            m_total += int(hits.size());
            m_hits.push_back(std::move(hits));
        }
        ++m_scanned;
        ++done;
        if (budgetMs >= 0 && t.elapsed() >= budgetMs)
            break;
    }
    return done;
}

int TextSearch::slot(int page) const
{
    auto it = std::lower_bound(m_pages.begin(), m_pages.end(), page);
    return it != m_pages.end() && *it == page ? int(it - m_pages.begin()) : -1;
}

const std::vector<TextSearch::Hit> &TextSearch::hitsOn(int page) const
{
    static const std::vector<Hit> none;
    const int s = slot(page);
    return s < 0 ? none : m_hits[size_t(s)];
}

int TextSearch::ordinal(Pos p) const
{
    const int s = slot(p.page);
    return s < 0 ? 0 : m_before[size_t(s)] + p.index + 1;
}

std::optional<TextSearch::Pos> TextSearch::after(Pos p) const
{
    auto it = std::lower_bound(m_pages.begin(), m_pages.end(), p.page);
    if (it != m_pages.end() && *it == p.page) {
        const auto &hits = m_hits[size_t(it - m_pages.begin())];
        if (p.index < int(hits.size()) - 1)
            return Pos{p.page, std::max(p.index + 1, 0)};
        ++it;
    }
    if (it == m_pages.end())
        return std::nullopt;
    return Pos{*it, 0};
}

std::optional<TextSearch::Pos> TextSearch::before(Pos p) const
{
    auto it = std::lower_bound(m_pages.begin(), m_pages.end(), p.page);
    if (it != m_pages.end() && *it == p.page && p.index > 0) {
        const auto &hits = m_hits[size_t(it - m_pages.begin())];
        return Pos{p.page, std::min(p.index, int(hits.size())) - 1};
    }
    if (it == m_pages.begin())
        return std::nullopt;
    --it;
    return Pos{*it, int(m_hits[size_t(it - m_pages.begin())].size()) - 1};
}

std::optional<TextSearch::Pos> TextSearch::first() const
{
    return after({0, -1});
}

std::optional<TextSearch::Pos> TextSearch::last() const
{
    return before({INT_MAX, INT_MAX});
}

QRectF TextSearch::rectMm(const Document &doc, const Page &page, const Hit &hit)
{
    const TextRun &r = page.texts[hit.run];
    const Font &font = doc.font(r.font);
    const FontFace &face = doc.face(r.font);
    QString buf;
    const QStringView s = page.textView(r, buf);
    double left = r.xMm() + textWidthMm(face, font, s.left(hit.start));
    double right = left + textWidthMm(face, font, s.mid(hit.start, hit.length));
    if (const TextClip *c = page.clipOf(hit.run)) {
        left = std::max(left, c->leftMm());
        right = std::min(right, c->rightMm());
    }
    const double height = (face.ascentEm() + face.descentEm()) * font.pointSize * kMmPerPoint;
    return {left, r.yMm(), std::max(right - left, 0.0), height};
}

} // namespace report
