#pragma once
// Finding a text in produced pages: the text runs of the display lists are
// searched, not the pixels. Pages are scanned in order, as far as they have
// been produced, so a search can start while the report is still running and
// pick up later pages as they come. Only the hits are kept (per page that has
// any), so a search over thousands of pages holds little memory.
// A match lies inside one run (a run is one value or caption); letter case
// and accents are told apart as asked ("exportacao" finds "EXPORTAÇÃO" when
// neither is).
#include "report/document.h"
#include <QRectF>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace report {

class TextSearch {
public:
    // One match inside one run of a page.
    struct Hit {
        quint32 run = 0;
        quint16 start = 0, length = 0; // in characters of the run
    };
    // A hit by page (0-based) and its index among that page's hits.
    struct Pos {
        int page = 0;
        int index = 0;
        bool operator==(const Pos &) const = default;
    };

    // Forgets every hit; an empty text searches nothing.
    void setQuery(const QString &text, Qt::CaseSensitivity cs, bool matchAccents = true);
    const QString &query() const { return m_query; }
    Qt::CaseSensitivity caseSensitivity() const { return m_cs; }
    bool matchesAccents() const { return m_accents; }
    bool isActive() const { return !m_query.isEmpty(); }

    // Scans pages from scannedPages() up to (not including) endPage, which
    // must have been produced, for about budgetMs milliseconds (negative: no
    // limit). Returns the number of pages scanned.
    int scan(Document &doc, int endPage, int budgetMs = -1);
    int scannedPages() const { return m_scanned; }
    int hitCount() const { return m_total; }

    // The hits of a page, empty when it has none or is not scanned yet.
    const std::vector<Hit> &hitsOn(int page) const;
    // 1-based number of a hit among all hits found.
    int ordinal(Pos p) const;
    // The first hit after p (index -1: from the page's start), the last one
    // before p (index INT_MAX: from the page's end), among the scanned pages.
    std::optional<Pos> after(Pos p) const;
    std::optional<Pos> before(Pos p) const;
    std::optional<Pos> first() const;
    std::optional<Pos> last() const;

    // The matches of text in one page, in the order of its runs.
    static std::vector<Hit> find(const Page &page, QStringView text, Qt::CaseSensitivity cs, bool matchAccents = true);
    // The matches of needle in one text, as (start, length) in its characters;
    // they do not overlap.
    static std::vector<std::pair<qsizetype, qsizetype>> matches(QStringView haystack, QStringView needle,
                                                                 Qt::CaseSensitivity cs, bool matchAccents);
    // Where a hit stands on the paper, in millimetres (inside its run's clip).
    static QRectF rectMm(const Document &doc, const Page &page, const Hit &hit);

private:
    int slot(int page) const; // index in m_pages of page, -1 without hits

    QString m_query;
    Qt::CaseSensitivity m_cs = Qt::CaseInsensitive;
    bool m_accents = true;
    int m_scanned = 0;
    int m_total = 0;
    std::vector<int> m_pages;             // pages with hits, ascending
    std::vector<int> m_before;            // per entry: hits on earlier pages
    std::vector<std::vector<Hit>> m_hits; // per entry: the page's hits
};

} // namespace report
