#pragma once
// The produced pages of one run of a layout over its rows. Pages are laid out
// on demand, one after another, and kept once made: a viewer can show the first
// page before the last one exists, and every device paints the same pages.
#include "report/fonts.h"
#include "report/layout.h"
#include "report/page.h"
#include "report/rowsource.h"
#include <QImage>
#include <memory>
#include <vector>

namespace report {

class Producer;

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
    // 0-based; produces as far as needed; nullptr beyond the last page.
    const Page *page(int index);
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

    // Memory held by the produced pages.
    size_t bytes() const;

private:
    friend class Producer;
    Layout m_layout;
    double m_printDateTime;
    std::vector<Font> m_fonts;
    std::vector<const FontFace *> m_faces;
    std::vector<QImage> m_images;
    std::vector<std::unique_ptr<Page>> m_pages;
    std::unique_ptr<Producer> m_producer;
};

} // namespace report
