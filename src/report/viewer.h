#pragma once
// The "Screen" device: a scroll area that shows produced pages one below
// another (or one page at a time), with zoom, page moves and a status text.
// It shows the first page as soon as it exists and produces the rest in idle
// time; only the visible pages are painted. The viewer shares the document.
#include "report/document.h"
#include <QAbstractScrollArea>
#include <QColor>
#include <QTimer>
#include <memory>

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

signals:
    void pageChanged(int page);
    void statusChanged(const QString &status);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void produceSome();
    void relayout(int keepPage);
    QSizeF pageSizePx() const;
    int pageStride() const; // height of a page and the dead space below it
    void setStatus(const QString &s);
    void notePage();

    std::shared_ptr<Document> m_doc;
    ZoomSetting m_zoom = ZoomSetting::PageWidth;
    int m_percent = 100;
    bool m_continuous = true;
    int m_current = 0;     // 0-based, single-page mode
    int m_lastNotified = 0;
    QString m_status;
    QTimer m_idle;
    QColor m_background = QColor(128, 128, 128);
};

} // namespace report
