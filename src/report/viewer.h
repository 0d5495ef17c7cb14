#pragma once
// The "Screen" device: a scroll area that shows produced pages one below
// another (or one page at a time), with zoom, page moves and a status text.
// It shows the first page as soon as it exists and produces the rest in idle
// time; only the visible pages are painted. The viewer shares the document.
// It also finds a text in the produced pages (see TextSearch) and highlights
// the hits on the pages it shows.
#include "report/document.h"
#include "report/textsearch.h"
#include <QAbstractScrollArea>
#include <QColor>
#include <QTimer>
#include <memory>
#include <optional>

class QPainter;

namespace report {

class Viewer : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class ZoomSetting { PageWidth, WholePage, Percentage };

    explicit Viewer(QWidget *parent = nullptr);

    void setDocument(std::shared_ptr<Document> doc);
    std::shared_ptr<Document> document() const { return m_doc; }

    // 1-based number of the page at the top of the view; 0 without pages.
    int absolutePageNo() const;
    int pagesProduced() const;
    bool isComplete() const;
    // Numbers outside the pages are clamped to the first or last page.
    void gotoPage(int page);
    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage(); // produces every page first
    // Where the view stands among the pages: on the first page; on the last
    // one, which is known only once every page is produced.
    bool onFirstPage() const;
    bool onLastPage() const;

    // The paging keys of a document viewer, for the viewer and any control
    // that drives it: Page Down scrolls ten lines and, at the bottom of a
    // page, shows the next one from its top (Page Up the previous one at its
    // bottom); Ctrl+Home and Ctrl+End the first and last page; Home and End
    // the top and bottom of the page; the arrows one line. False for any
    // other key.
    bool pageKey(int key, Qt::KeyboardModifiers modifiers);

    // The title of the progress box that long work (the last page, printing)
    // shows; the window's own when empty.
    void setWorkTitle(const QString &title) { m_workTitle = title; }
    QString workTitle() const { return m_workTitle; }

    ZoomSetting zoomSetting() const { return m_zoom; }
    void setZoomSetting(ZoomSetting z);
    int zoomPercentage() const { return m_percent; }
    void setZoomPercentage(int percent); // also switches the setting to Percentage
    // Pixels per millimetre at the current zoom.
    double scale() const;

    // One page at a time, the scroll bars spanning that page only; off: every
    // page one below another.
    void setContinuous(bool on);
    bool continuous() const { return m_continuous; }

    QString status() const { return m_status; }
    // Prints through the printer device and its dialog; false when cancelled.
    bool print();

    static constexpr int kDeadSpace = 30; // pixels around each page

    // Searches the pages for text (empty: no search, no highlights) and shows
    // the first hit from the top of the page shown; letter case and accents
    // count only as asked. Pages produced later are searched as they come.
    void setSearchText(const QString &text, bool matchCase, bool matchAccents = true);
    // The next (previous) hit from the current one, or from the page shown
    // when the view has moved away from it; at the end it wraps round. A hit
    // on a page not searched yet is shown when its page comes. False without
    // a search.
    bool findNext();
    bool findPrevious();
    const TextSearch &search() const { return m_search; }
    int searchHitCount() const { return m_search.hitCount(); }
    // 1-based number of the hit shown, 0 without one.
    int currentHit() const;
    // The page (1-based) of the hit shown, 0 without one.
    int currentHitPage() const { return m_hit ? m_hit->page + 1 : 0; }
    // Every page searched and the report complete: the count is final.
    bool searchFinished() const;
    // Where the highlights of a page (0-based) stand, in millimetres.
    std::vector<QRectF> highlightsMm(int page) const;

signals:
    void pageChanged(int page);
    void statusChanged(const QString &status);
    // The hits found or the hit shown changed.
    void searchChanged();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *e) override;
    // Past the bottom (top) of a page the wheel goes on to the next
    // (previous) page, as Page Down and Page Up do.
    void wheelEvent(QWheelEvent *e) override;

private:
    void produceSome();
    void relayout(int keepPage);
    QSizeF pageSizePx() const;
    int pageStride() const; // height of a page and the dead space below it
    void setStatus(const QString &s);
    // The next (previous) page at its top (bottom); false when there is none.
    bool stepPage(bool forward);
    void notePage();
    void searchSome();
    void paintHits(QPainter &p, int pageIndex, const Page &page, const QRectF &target);
    void seek(TextSearch::Pos anchor, bool forward);
    void resolvePending();
    void showHit(TextSearch::Pos hit);
    // Where to move from: the hit shown while its page is in view, else the
    // start (forward) or end of the page shown.
    TextSearch::Pos searchAnchor(bool forward) const;

    std::shared_ptr<Document> m_doc;
    ZoomSetting m_zoom = ZoomSetting::PageWidth;
    int m_percent = 100;
    bool m_continuous = true;
    int m_current = 0;     // 0-based, single-page mode
    int m_lastNotified = 0;
    QString m_status;
    QString m_workTitle;
    QTimer m_idle;
    QColor m_background = QColor(128, 128, 128);

    TextSearch m_search;
    QTimer m_searchIdle;
    std::optional<TextSearch::Pos> m_hit;
    struct Pending {
        TextSearch::Pos anchor;
        bool forward;
    };
    std::optional<Pending> m_pending; // a move waiting for pages to be searched
};

} // namespace report
