#include "report/textsearch.h"

#include "report/fonts.h"

#include <QElapsedTimer>
#include <algorithm>
#include <climits>

namespace report {

void TextSearch::setQuery(const QString &text, Qt::CaseSensitivity cs)
{
    m_query = text.left(65535);
    m_cs = cs;
    m_scanned = 0;
    m_total = 0;
    m_pages.clear();
    m_before.clear();
    m_hits.clear();
}

std::vector<TextSearch::Hit> TextSearch::find(const Page &page, QStringView text, Qt::CaseSensitivity cs)
{
    std::vector<Hit> out;
    if (text.isEmpty())
        return out;
    QString buf;
    for (size_t i = 0; i < page.texts.size(); ++i) {
        const TextRun &r = page.texts[i];
        if (r.length < text.size())
            continue;
        const QStringView s = page.textView(r, buf);
        // Matches do not overlap: "aa" is found once in "aaa".
        for (qsizetype at = s.indexOf(text, 0, cs); at >= 0; at = s.indexOf(text, at + text.size(), cs))
            out.push_back({quint32(i), quint16(at), quint16(text.size())});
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
        std::vector<Hit> hits = find(*page, m_query, m_cs);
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
