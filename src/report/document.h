#pragma once
// The produced pages of one run of a layout over its rows. Pages are laid out
// on demand, one after another, and kept once made: a viewer can show the first
// page before the last one exists, and every device paints the same pages.
// When the rows can seek, pages beyond a memory budget are dropped (oldest
// first) and laid out again from a checkpoint when wanted, so memory stays flat
// on reports of millions of rows. A device writing the report straight
// through releases each page once written, whatever the rows.
#include "report/fonts.h"
#include "report/layout.h"
#include "report/page.h"
#include "report/rowsource.h"
#include <QImage>
#include <deque>
#include <memory>
#include <vector>

namespace report {

class Producer;
struct Checkpoint;

class Document {
public:
    // Takes a copy of the layout (pictures included), shares the rows. The rows
    // must be positioned before their first row.
    Document(const Layout &layout, std::shared_ptr<RowSource> rows, double printDateTime);
    ~Document();
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    const Layout &layout() const { return m_layout; }
    const PageSetup &pageSetup() const { return m_layout.page; }
    double printDateTime() const { return m_printDateTime; }

    bool isComplete() const;
    int pagesProduced() const { return int(m_pages.size()); }
    // Produces every page; the total is known only then.
    int pageCount();
    // 0-based; produces as far as needed; nullptr beyond the last page. The
    // pointer stays valid until the next call that produces or reproduces pages.
    const Page *page(int index);
    // The same page, kept alive for as long as the caller holds it (a device
    // working on it on another thread while later pages are laid out).
    std::shared_ptr<const Page> sharedPage(int index);
    // The caller is done with the pages before `before` (a device writing the
    // report straight through): they are dropped now. With rows that cannot
    // seek they cannot be laid out again, and page() gives nullptr for them.
    void release(int before);
    // Lays out one more page; false when the report is complete.
    bool produceNextPage();
    void produceAll();

    int fontCount() const { return int(m_fonts.size()); }
    const Font &font(int id) const { return m_fonts[size_t(id)]; }
    const FontFace &face(int id) const { return *m_faces[size_t(id)]; }
    const QImage &image(quint32 id) const { return m_images[id]; }
    int imageCount() const { return int(m_images.size()); }

    // The advance width of a run's text.
    double widthMm(const Page &page, const TextRun &run) const;

    // Memory held by the pages kept.
    size_t bytes() const { return m_keptBytes; }
    // Bytes of pages kept before older ones are dropped (only with rows that seek).
    void setPageBudget(size_t bytes) { m_budget = bytes; }
    size_t pageBudget() const { return m_budget; }
    // Pages laid out again after they were dropped.
    int reproduced() const { return m_reproduced; }

private:
    friend class Producer;
    void keep(int index, std::shared_ptr<Page> page);

    Layout m_layout;
    double m_printDateTime;
    std::vector<Font> m_fonts;
    std::vector<const FontFace *> m_faces;
    std::vector<QImage> m_images;
    std::vector<std::shared_ptr<Page>> m_pages; // null: dropped
    std::vector<Checkpoint> m_checkpoints;      // per page: the state to lay it out again
    std::deque<int> m_keptOrder;
    size_t m_keptBytes = 0;
    // Some two thousand pages of a list report: paging about a preview stays
    // among kept pages, a walk over a long report lays pages out again.
    size_t m_budget = size_t(16) << 20;
    bool m_seekable = false;
    int m_released = 0; // pages before it were given up by release()
    int m_reproduced = 0;
    std::shared_ptr<RowSource> m_rows;
    std::unique_ptr<Producer> m_producer;
};

} // namespace report
