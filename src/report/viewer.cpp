/*
 * Shows the pages of a shared Document in a scroll area and produces the rest a slice at a time on
 * a zero-interval timer, so the first page appears at once. scale() drives pageSizePx() and
 * pageStride(). relayout() uses them to size the scroll bars, and absolutePageNo() reads the page
 * number back from the vertical bar. paintEvent paints only the pages that cross the exposed
 * rectangle. Text search runs on a second idle timer: seek() records a pending move, the scans
 * advance over produced pages, and resolvePending() turns the move into a shown hit once enough
 * pages are searched.
 */
#include "report/viewer.h"

#include "report/painter.h"
#include "report/longwork.h"
#include "report/printer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QWheelEvent>
#include <QPainter>
#include <QScrollBar>
#include <climits>
#include <cmath>
#include <memory>

namespace report {

Viewer::Viewer(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    // A click on the page gives the viewer the keys.
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    // A zero-interval timer fires whenever the event loop is idle, so one timer produces pages and
    // the other searches them without blocking input.
    m_idle.setInterval(0);
    connect(&m_idle, &QTimer::timeout, this, &Viewer::produceSome);
    m_searchIdle.setInterval(0);
    connect(&m_searchIdle, &QTimer::timeout, this, &Viewer::searchSome);
}

void Viewer::setDocument(std::shared_ptr<Document> doc)
{
    m_doc = std::move(doc);
    m_current = 0;
    m_lastNotified = 0;
    // The same search over the new pages.
    m_search.setQuery(m_search.query(), m_search.caseSensitivity());
    // The old hit and any pending move point into the old document's pages, so both are dropped.
    m_hit.reset();
    m_pending.reset();
    m_searchIdle.stop();
    if (m_doc)
        m_doc->page(0); // the first page at once; the rest in idle time
    // With keepPage 0, a continuous view left scrolled elsewhere by the previous document goes
    // back to the top.
    relayout(0);
    // m_lastNotified was reset to 0, so a document with pages always emits pageChanged here.
    notePage();
    if (m_doc && !m_doc->isComplete())
        m_idle.start();
    else
        m_idle.stop();
    setStatus(m_doc ? tr("Página %1 de %2").arg(absolutePageNo()).arg(pagesProduced()) : QString());
    // While production goes on, the "Gerando" status replaces the page count just set.
    if (m_doc && !m_doc->isComplete())
        setStatus(tr("Gerando página %1").arg(pagesProduced()));
    if (m_doc && m_search.isActive())
        seek({0, -1}, true);
    emit searchChanged();
}

int Viewer::pagesProduced() const
{
    return m_doc ? m_doc->pagesProduced() : 0;
}

bool Viewer::isComplete() const
{
    return m_doc && m_doc->isComplete();
}

void Viewer::produceSome()
{
    if (!m_doc || m_doc->isComplete()) {
        m_idle.stop();
        return;
    }
    QElapsedTimer t;
    t.start();
    // Each tick produces pages for about 25 ms at most, and stops early when produceNextPage
    // reports nothing more to make.
    while (t.elapsed() < 25 && m_doc->produceNextPage()) {
    }
    // The 0-based index of the page now at the top. relayout scrolls back to it only if the grown
    // range moved the view off it.
    const int keep = absolutePageNo() - 1;
    relayout(std::max(keep, 0));
    if (m_search.isActive())
        m_searchIdle.start(); // the new pages, and a wrap round once complete
    if (m_doc->isComplete()) {
        m_idle.stop();
        setStatus(tr("Página %1 de %2").arg(absolutePageNo()).arg(pagesProduced()));
    } else {
        setStatus(tr("Gerando página %1").arg(pagesProduced()));
    }
}

double Viewer::scale() const
{
    if (!m_doc)
        return 1;
    const PageSetup &ps = m_doc->pageSetup();
    // The 50-pixel floor keeps the scale positive on a tiny viewport.
    const double w = std::max(viewport()->width() - 2 * kDeadSpace, 50);
    const double h = std::max(viewport()->height() - 2 * kDeadSpace, 50);
    switch (m_zoom) {
    // Width in pixels over width in millimetres. For example, an 860 px viewport gives 800 usable
    // pixels, and a 210 mm page gives about 3.81 px/mm.
    case ZoomSetting::PageWidth: return w / ps.width;
    case ZoomSetting::WholePage: return std::min(w / ps.width, h / ps.height);
    case ZoomSetting::Percentage: break;
    }
    // Percentage ignores the viewport: at 100% and 96 dpi this gives 96 / 25.4, about 3.78 px/mm.
    return m_percent / 100.0 * logicalDpiX() / 25.4;
}

QSizeF Viewer::pageSizePx() const
{
    if (!m_doc)
        return {};
    const double s = scale();
    return {m_doc->pageSetup().width * s, m_doc->pageSetup().height * s};
}

int Viewer::pageStride() const
{
    // The page height is rounded up, so consecutive pages never overlap by a fraction of a pixel.
    return int(std::ceil(pageSizePx().height())) + kDeadSpace;
}

void Viewer::relayout(int keepPage)
{
    const QSizeF ps = pageSizePx();
    const int n = m_continuous ? pagesProduced() : (m_doc ? 1 : 0);
    // A dead space on top, then each page with its gap below. For example, 3 pages with a stride
    // of 1000 give 3030. Single-page mode counts one page.
    const int contentH = kDeadSpace + n * pageStride();
    const int contentW = int(std::ceil(ps.width())) + 2 * kDeadSpace;
    QScrollBar *v = verticalScrollBar(), *h = horizontalScrollBar();
    const int oldV = v->value();
    // The bar's maximum is the content less the view, never negative when the content fits.
    v->setRange(0, std::max(0, contentH - viewport()->height()));
    v->setPageStep(viewport()->height());
    v->setSingleStep(20);
    h->setRange(0, std::max(0, contentW - viewport()->width()));
    h->setPageStep(viewport()->width());
    h->setSingleStep(20);
    if (m_continuous && keepPage >= 0 && keepPage != absolutePageNo() - 1)
        v->setValue(keepPage * pageStride());
    else
        v->setValue(oldV);
    viewport()->update();
}

int Viewer::absolutePageNo() const
{
    const int n = pagesProduced();
    if (n == 0)
        return 0;
    if (!m_continuous)
        return m_current + 1;
    const int stride = std::max(pageStride(), 1);
    // The page that fills the top part of the view.
    const int idx = (verticalScrollBar()->value() + viewport()->height() / 4) / stride;
    return std::clamp(idx, 0, n - 1) + 1;
}

void Viewer::gotoPage(int page)
{
    if (!m_doc)
        return;
    int idx = std::max(page, 1) - 1;
    if (!m_doc->page(idx))
        idx = m_doc->pageCount() - 1; // beyond the end: the last page
    if (m_continuous) {
        // page(idx) above may have produced new pages. The range must grow first, or setValue
        // would be clamped to the old maximum.
        relayout(-1);
        verticalScrollBar()->setValue(idx * pageStride());
    } else {
        m_current = idx;
        verticalScrollBar()->setValue(0);
    }
    viewport()->update();
    // In single-page mode the bar value may not change, so scrollContentsBy would not report the
    // new page.
    notePage();
}

bool Viewer::onFirstPage() const
{
    return absolutePageNo() <= 1;
}

bool Viewer::onLastPage() const
{
    // Until production completes, the page count is not final, so no page counts as the last.
    return isComplete() && absolutePageNo() >= pagesProduced();
}

bool Viewer::stepPage(bool forward)
{
    const int before = absolutePageNo();
    if (forward ? onLastPage() : onFirstPage())
        return false;
    if (forward)
        nextPage();
    else
        priorPage();
    // gotoPage clamps to the last existing page, so an unchanged number means there was no page to
    // step to.
    if (absolutePageNo() == before)
        return false; // the report ended on the page shown
    QScrollBar *v = verticalScrollBar();
    v->setValue(forward ? v->minimum() : v->maximum());
    return true;
}

bool Viewer::pageKey(int key, Qt::KeyboardModifiers modifiers)
{
    QScrollBar *v = verticalScrollBar();
    QScrollBar *h = horizontalScrollBar();
    // Ctrl alone: with Shift or Alt as well it counts as not held.
    const bool ctrlAlone = (modifiers & ~Qt::KeypadModifier) == Qt::ControlModifier;
    // The bar's maximum is its range minus the view's height. At the first
    // page's top (the last page's bottom) there is nowhere to go: the view stays.
    switch (key) {
    case Qt::Key_PageUp:
        if (v->value() == v->minimum())
            stepPage(false);
        else
            v->setValue(v->value() - 10 * v->singleStep());
        return true;
    case Qt::Key_PageDown:
        if (v->value() == v->maximum())
            stepPage(true);
        else
            v->setValue(v->value() + 10 * v->singleStep());
        return true;
    case Qt::Key_End:
        if (ctrlAlone)
            lastPage();
        else
            v->setValue(v->maximum());
        return true;
    case Qt::Key_Home:
        if (ctrlAlone)
            firstPage();
        else
            v->setValue(v->minimum());
        return true;
    case Qt::Key_Left: h->setValue(h->value() - h->singleStep()); return true;
    case Qt::Key_Up: v->setValue(v->value() - v->singleStep()); return true;
    case Qt::Key_Right: h->setValue(h->value() + h->singleStep()); return true;
    case Qt::Key_Down: v->setValue(v->value() + v->singleStep()); return true;
    default: return false;
    }
}

void Viewer::keyPressEvent(QKeyEvent *e)
{
    if (pageKey(e->key(), e->modifiers()))
        e->accept();
    else
        QAbstractScrollArea::keyPressEvent(e);
}

// This applies only in single-page mode without Ctrl. A negative dy scrolls down; at the bar's end
// in that direction the wheel turns the page, and otherwise the base class scrolls.
void Viewer::wheelEvent(QWheelEvent *e)
{
    const int dy = e->angleDelta().y();
    QScrollBar *v = verticalScrollBar();
    if (!m_continuous && dy != 0 && !(e->modifiers() & Qt::ControlModifier)
        && (dy < 0 ? v->value() == v->maximum() : v->value() == v->minimum())) {
        stepPage(dy < 0);
        e->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(e);
}

void Viewer::firstPage() { gotoPage(1); }
void Viewer::priorPage() { gotoPage(std::max(absolutePageNo() - 1, 1)); }
// gotoPage clamps a number past the end, so this is harmless on the last page.
void Viewer::nextPage() { gotoPage(absolutePageNo() + 1); }


void Viewer::lastPage()
{
    if (!m_doc)
        return;
    if (!m_doc->isComplete()) {
        // Every page must exist first: in slices, with a way out.
        LongWork work(this, m_workTitle);
        QElapsedTimer slice;
        while (!m_doc->isComplete()) {
            slice.start();
            while (slice.elapsed() < 25 && m_doc->produceNextPage()) {
            }
            // The total is 0 because the page count is unknown. A false step means the user
            // cancelled.
            if (!work.step(0, 0, tr("Gerando página %1").arg(pagesProduced())))
                break;
        }
        if (!m_doc || !m_doc->isComplete()) { // cancelled (or the window went)
            if (m_doc)
                produceSome();
            return;
        }
    }
    gotoPage(m_doc->pageCount());
    // Production is now complete, so produceSome stops the idle timer and sets the final
    // page-count status.
    produceSome();
}

void Viewer::setZoomSetting(ZoomSetting z)
{
    // Zoom changes the stride, so the bar value alone would land on another page. The page number
    // is taken before the change and restored after.
    const int keep = absolutePageNo();
    m_zoom = z;
    relayout(-1);
    if (keep > 0)
        gotoPage(keep);
}

void Viewer::setZoomPercentage(int percent)
{
    m_percent = std::clamp(percent, 5, 1000);
    setZoomSetting(ZoomSetting::Percentage);
}

void Viewer::setContinuous(bool on)
{
    const int keep = absolutePageNo();
    m_continuous = on;
    // The page shown becomes m_current, so switching to single-page mode keeps the same page in
    // view.
    m_current = std::max(keep - 1, 0);
    relayout(-1);
    if (keep > 0)
        gotoPage(keep);
}

bool Viewer::print()
{
    if (!m_doc)
        return false;
    std::unique_ptr<LongWork> work;
    // The progress box is made on the first callback only, so nothing appears if printing never
    // starts. Its total stays 0 while the page count is unknown, and step's result is passed back
    // to the printer.
    const Printed printed = printDocument(*m_doc, this, [this, &work](int painted) {
        if (!work)
            work = std::make_unique<LongWork>(this, m_workTitle);
        const int total = m_doc->isComplete() ? m_doc->pageCount() : 0;
        return work->step(painted, total, tr("Imprimindo página %1").arg(painted));
    });
    // The box closes before the status line reports the result.
    work.reset();
    // The status line tells the user it is done, and where it went.
    if (printed)
        setStatus(printedMessage(printed));
    return bool(printed);
}

void Viewer::setStatus(const QString &s)
{
    // The signal fires only on a real change, so repeated calls with one text stay silent.
    if (s == m_status)
        return;
    m_status = s;
    emit statusChanged(s);
}

// pageChanged fires once per page change, not once per scroll event, and the status follows only
// when the count is final.
void Viewer::notePage()
{
    const int p = absolutePageNo();
    if (p != m_lastNotified) {
        m_lastNotified = p;
        emit pageChanged(p);
        if (isComplete())
            setStatus(tr("Página %1 de %2").arg(p).arg(pagesProduced()));
    }
}

void Viewer::paintEvent(QPaintEvent *e)
{
    QPainter p(viewport());
    // Pictures (the company logo) are enlarged smoothly: on a high-density
    // screen a small bitmap would otherwise show its pixels as blocks.
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(e->rect(), m_background);
    if (!m_doc)
        return;
    const QSizeF ps = pageSizePx();
    const int stride = pageStride();
    const int v = verticalScrollBar()->value();
    // The page is centred when it is narrower than the view, otherwise kept a dead space from the
    // left edge, then shifted by the horizontal bar.
    const double x0 = std::max<double>(kDeadSpace, (viewport()->width() - ps.width()) / 2) - horizontalScrollBar()->value();
    auto paintOne = [&](int idx, double top) {
        const Page *page = m_doc->page(idx);
        if (!page)
            return;
        const QRectF r(x0, top, ps.width(), ps.height());
        if (!r.intersects(e->rect()))
            return;
        p.fillRect(r, Qt::white);
        paintPage(p, *m_doc, *page, r);
        paintHits(p, idx, *page, r);
    };
    if (!m_continuous) {
        paintOne(m_current, kDeadSpace - v);
        return;
    }
    const int n = pagesProduced();
    // This is the first page that can reach the view. For example, v = 2500 and stride 1000 give
    // (2500 - 30) / 1000 = 2, the third page.
    const int first = std::max(0, (v - kDeadSpace) / std::max(stride, 1));
    for (int i = first; i < n; ++i) {
        const double top = kDeadSpace + double(i) * stride - v;
        // Pages below the bottom of the view are never fetched.
        if (top > viewport()->height())
            break;
        paintOne(i, top);
    }
}

void Viewer::paintHits(QPainter &p, int idx, const Page &page, const QRectF &target)
{
    const auto &hits = m_search.hitsOn(idx);
    if (hits.empty())
        return;
    // Pixels per millimetre, taken from the width actually painted.
    const double s = target.width() / m_doc->pageSetup().width;
    p.save();
    // Multiplied over the paper: the marker colours the white, the text stays dark.
    p.setCompositionMode(QPainter::CompositionMode_Multiply);
    for (size_t i = 0; i < hits.size(); ++i) {
        const QRectF mm = TextSearch::rectMm(*m_doc, page, hits[i]);
        if (mm.width() <= 0)
            continue; // clipped away with the rest of a value too long for its box
        const QRectF px(target.x() + mm.x() * s, target.y() + mm.y() * s, mm.width() * s, mm.height() * s);
        const bool current = m_hit && m_hit->page == idx && m_hit->index == int(i);
        // The hit shown is orange and the others yellow, widened one pixel on each side.
        p.fillRect(px.adjusted(-1, 0, 1, 0), current ? QColor(255, 150, 40) : QColor(255, 235, 60));
    }
    p.restore();
}

void Viewer::resizeEvent(QResizeEvent *e)
{
    // Taken before the resize, because fit zooms change the stride with the viewport size.
    const int keep = absolutePageNo();
    QAbstractScrollArea::resizeEvent(e);
    relayout(-1);
    // At a fixed percentage the stride is unchanged, so the bar value already holds the page.
    if (keep > 0 && m_continuous && m_zoom != ZoomSetting::Percentage)
        verticalScrollBar()->setValue((keep - 1) * pageStride());
}

void Viewer::scrollContentsBy(int, int)
{
    // The whole viewport is repainted instead of scrolling its pixels.
    viewport()->update();
    notePage();
}

} // namespace report

namespace report {

void Viewer::setSearchText(const QString &text, bool matchCase, bool matchAccents)
{
    m_search.setQuery(text, matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive, matchAccents);
    m_hit.reset();
    m_pending.reset();
    m_searchIdle.stop();
    if (m_doc && m_search.isActive())
        seek({std::max(absolutePageNo() - 1, 0), -1}, true);
    viewport()->update();
    emit searchChanged();
}

TextSearch::Pos Viewer::searchAnchor(bool forward) const
{
    const int shown = std::max(absolutePageNo() - 1, 0);
    if (m_hit && m_hit->page == shown)
        return *m_hit;
    // -1 lies before every hit on the page and INT_MAX after every one, so the move covers the
    // whole page shown.
    return {shown, forward ? -1 : INT_MAX};
}

bool Viewer::findNext()
{
    if (!m_doc || !m_search.isActive())
        return false;
    seek(searchAnchor(true), true);
    // True even when no hit is found yet: the move may complete later as pages are searched.
    return true;
}

bool Viewer::findPrevious()
{
    if (!m_doc || !m_search.isActive())
        return false;
    seek(searchAnchor(false), false);
    return true;
}

int Viewer::currentHit() const
{
    return m_hit ? m_search.ordinal(*m_hit) : 0;
}

bool Viewer::searchFinished() const
{
    return m_doc && m_doc->isComplete() && m_search.scannedPages() >= m_doc->pagesProduced();
}

void Viewer::seek(TextSearch::Pos anchor, bool forward)
{
    m_pending = Pending{anchor, forward};
    // The pages up to the anchor at once when they are few; the rest in slices.
    m_search.scan(*m_doc, std::min(anchor.page + 1, m_doc->pagesProduced()), 50);
    resolvePending();
    if (m_pending || m_search.scannedPages() < m_doc->pagesProduced())
        m_searchIdle.start();
}

void Viewer::resolvePending()
{
    if (!m_pending || !m_doc)
        return;
    const auto [anchor, forward] = *m_pending;
    const bool all = searchFinished();
    std::optional<TextSearch::Pos> to;
    if (forward) {
        // Pages are searched in order, so the first hit found after the
        // anchor is the next one.
        to = m_search.after(anchor);
        if (!to && all)
            to = m_search.first();
    } else {
        // Backward, the search looks below the anchor only once the anchor's page is scanned. An
        // unscanned page could still hold a nearer hit.
        if (m_search.scannedPages() > anchor.page || all)
            to = m_search.before(anchor);
        if (!to && all)
            to = m_search.last();
    }
    if (to) {
        m_pending.reset();
        showHit(*to);
    } else if (all) {
        // When not every page is searched yet, the move stays pending and searchSome retries it.
        m_pending.reset(); // no hit anywhere
    }
}

void Viewer::searchSome()
{
    if (!m_doc || !m_search.isActive()) {
        m_searchIdle.stop();
        return;
    }
    const int hits = m_search.hitCount();
    const bool finished = searchFinished();
    m_search.scan(*m_doc, m_doc->pagesProduced(), 20);
    resolvePending();
    if (m_search.scannedPages() >= m_doc->pagesProduced())
        m_searchIdle.stop(); // production starts it again with new pages
    // The search state is announced only when the hit count or the finished state changed in this
    // tick.
    if (m_search.hitCount() != hits || searchFinished() != finished) {
        viewport()->update();
        emit searchChanged();
    }
}

void Viewer::showHit(TextSearch::Pos hit)
{
    m_hit = hit;
    gotoPage(hit.page + 1);
    // Scroll the hit into view when the page is taller or wider than the view.
    if (const Page *page = m_doc->page(hit.page)) {
        const QRectF mm = TextSearch::rectMm(*m_doc, *page, m_search.hitsOn(hit.page)[size_t(hit.index)]);
        const double s = scale();
        // In continuous mode the page sits at its index times the stride below the top dead space.
        const int pageTop = kDeadSpace + (m_continuous ? hit.page * pageStride() : 0);
        const int top = pageTop + int(std::floor(mm.top() * s));
        const int bottom = pageTop + int(std::ceil(mm.bottom() * s));
        QScrollBar *v = verticalScrollBar();
        if (top < v->value() || bottom > v->value() + viewport()->height())
            v->setValue(top - viewport()->height() / 3);
        const int pageLeft = int(std::max<double>(kDeadSpace, (viewport()->width() - pageSizePx().width()) / 2));
        const int left = pageLeft + int(std::floor(mm.left() * s));
        const int right = pageLeft + int(std::ceil(mm.right() * s));
        QScrollBar *h = horizontalScrollBar();
        if (left < h->value() || right > h->value() + viewport()->width())
            h->setValue(left - viewport()->width() / 3);
    }
    viewport()->update();
    emit searchChanged();
}

std::vector<QRectF> Viewer::highlightsMm(int page) const
{
    std::vector<QRectF> out;
    const auto &hits = m_search.hitsOn(page);
    if (hits.empty() || !m_doc)
        return out;
    // Pages searched are produced; one dropped since is laid out again.
    const Page *p = m_doc->page(page);
    if (!p)
        return out;
    out.reserve(hits.size());
    // The rectangles come in the same order as the page's hits.
    for (const TextSearch::Hit &h : hits)
        out.push_back(TextSearch::rectMm(*m_doc, *p, h));
    return out;
}

} // namespace report
