/*
 * Shows pages from a delegate in a paging scroll view and caches their widgets in dict_ by page
 * index. The first layout runs reloadData, which fetches the count, sizes the scroll area and
 * shows the current page. While the user scrolls, scrollViewDidScroll loads the page coming in,
 * drops a distant one and announces the likely target; the end of the movement settles
 * currentIndex_ and withdraws an announcement that did not come true. Indices passed around may
 * lie one past either end in endless mode: the cache uses the wrapped index, the position the
 * unwrapped one.
 */
#include "uikit/PNPageView.h"

#include <algorithm>
#include <cmath>

#include "uikit/PNFrameTransform.h"

PNPageView::PNPageView(const QRectF& frame, QWidget* parent) : QWidget(parent) {
    PNView::setFrame(this, frame);
    scrollView_ = new platform::ScrollView(this);
    scrollView_->setGeometry(rect());
    scrollView_->setPagingEnabled(true);
    scrollView_->setBounces(false);
    scrollView_->setDirectionalLockEnabled(true);
    scrollView_->setDelegate(this);
}

PNPageView::~PNPageView() {
    // The scroll view is a child and outlives this part of the object, so it must not call back
    // during destruction.
    scrollView_->setDelegate(nullptr);
}

QList<qint64> PNPageView::cachedPages() const {
    QList<qint64> keys = dict_.keys();
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Wraps once only: with 3 pages -1 becomes 2 and 3 becomes 0, but -4 becomes -1. Callers that need
// a real page still check the range.
qint64 PNPageView::validateOverIndex(qint64 i) const {
    if (!repeatScroll_) return i;
    if (i < 0) return i + pageCount_;
    if (i >= pageCount_) return i - pageCount_;
    return i;
}

void PNPageView::reloadData() {
    // Set before the delegate is asked, so a layout triggered from its answers does not start a
    // second reload.
    loaded_ = true;
    if (delegate_) {
        if (auto n = delegate_->pageViewForPageNumbers(this)) pageCount_ = std::max<qint64>(0, *n);
    }
    const double w = width(), h = height();
    // Endless mode adds a slot at each end: 3 pages 320 wide need 1600 instead of 960.
    scrollView_->setContentSize(QSizeF((pageCount_ + (repeatScroll_ ? 2 : 0)) * w, h));
    // Old views are taken out but not deleted here. An entry is null if its view was destroyed
    // elsewhere.
    for (auto& v : dict_)
        if (v) v->setParent(nullptr), v->hide();
    dict_.clear();
    // Fewer pages than before: stay on the last one instead of showing nothing.
    if (currentIndex_ >= pageCount_) currentIndex_ = std::max<qint64>(0, pageCount_ - 1);
    makeViewVisibleAtIndex(currentIndex_);
}

void PNPageView::visibleViewAtIndex(qint64 i) {
    const qint64 r = validateOverIndex(i);
    if (r < 0 || r >= pageCount_) return;
    // With 3 endless pages 320 wide, index 3 is page 0 placed in slot 4, at x 1280. If page 0 is
    // cached, its one view moves there.
    const QPointF origin(double(slot(i)) * scrollView_->width(), 0);
    if (QWidget* v = dict_.value(r)) {
        PNView::setPosition(v, origin);
        return;
    }
    if (!delegate_) return;
    QWidget* v = delegate_->pageViewViewAtindex(this, r);
    if (!v) return;
    dict_.insert(r, v);
    v->setParent(scrollView_->contentView());
    PNView::setPosition(v, origin);
    v->show();
}

// Up to three cached pages are all kept, so a small endless set never loses a page that is also
// the neighbour on the other side.
void PNPageView::hiddenViewAtIndex(qint64 i) {
    if (dict_.size() < 4) return;
    const qint64 r = validateOverIndex(i);
    if (r < 0 || !dict_.contains(r)) return;
    QPointer<QWidget> v = dict_.take(r);
    if (v) v->hide(), v->setParent(nullptr);
}

// Jumps without animation. After paging past the end this swaps the wrapped slot for the page's
// own: page 0 goes from slot 4 back to slot 1 without a visible change.
void PNPageView::makeViewVisibleAtIndex(qint64 i) {
    visibleViewAtIndex(i);
    const double w = scrollView_->width(), h = scrollView_->height();
    scrollView_->scrollRectToVisible(QRectF(double(slot(i)) * w, 0, w, h), false);
}

void PNPageView::scrollToPageAtIndex(qint64 i, bool animated) {
    if (!loaded_) reloadData();
    // Endless mode also accepts pageCount_ itself, which scrolls forward from the last page into
    // the first.
    const qint64 upper = repeatScroll_ ? pageCount_ : pageCount_ - 1;
    if (i < 0 || i > upper || i == currentIndex_) return;
    visibleViewAtIndex(i - 1);
    visibleViewAtIndex(i);
    visibleViewAtIndex(i + 1);
    scrollView_->setContentOffset(
        QPointF(double(slot(i)) * scrollView_->width(), scrollView_->contentOffset().y()), animated);
    const qint64 r = validateOverIndex(i);
    // The delegate is told before currentIndex_ changes, so currentIndex() still gives the old
    // page during the call. The cleanup comes after the change, or it would withdraw the page just
    // reached.
    if (delegate_) delegate_->pageViewDidScrollWithIndex(this, r);
    currentIndex_ = r;
    cleanupWillScrollStatus();
}

// At most one page is announced at a time; a new target first withdraws the old one.
void PNPageView::willScrollToPageIndex(qint64 i) {
    if (i < 0 || i >= pageCount_ || i == currentIndex_) return;
    if (willScrollToIndex_ == -1) {
        willScrollToIndex_ = i;
        if (delegate_) delegate_->pageViewWillScrollWithIndex(this, i);
        return;
    }
    if (willScrollToIndex_ == i) return;
    const qint64 old = willScrollToIndex_;
    if (delegate_) delegate_->pageViewUnWillScrollWithIndex(this, old);
    willScrollToIndex_ = i;
    if (delegate_) delegate_->pageViewWillScrollWithIndex(this, i);
}

void PNPageView::cleanupWillScrollStatus() {
    const qint64 pending = willScrollToIndex_;
    // Cleared before the delegate is called, so a call back into this view finds nothing pending.
    willScrollToIndex_ = -1;
    if (pending != -1 && pending != currentIndex_ && delegate_)
        delegate_->pageViewUnWillScrollWithIndex(this, pending);
}

void PNPageView::scrollViewWillBeginDragging(platform::ScrollView*) { cleanupWillScrollStatus(); }

void PNPageView::scrollViewDidScroll(platform::ScrollView* sv) {
    const QPointF offset = sv->contentOffset();
    const bool forward = offset.x() > lastPoit_.x();
    lastPoit_ = offset;
    if (sv->width() <= 0) return;
    // The page at the left edge: offset 400 at width 320 gives 1. Moving forward, page 2 is coming
    // in on the right; moving backward, page 1 is coming in on the left.
    qint64 p = qint64(std::trunc(float(offset.x()) / float(sv->width())));
    if (repeatScroll_) p -= 1;
    if (forward) {
        const qint64 b = validateOverIndex(p + 1);
        // During a long jump forward, pages two or more past the current one are neither loaded
        // nor announced on the way.
        if (b - currentIndex_ < 2) {
            visibleViewAtIndex(p + 1);
            hiddenViewAtIndex(p - 2);
            willScrollToPageIndex(b);
        }
    } else {
        visibleViewAtIndex(p);
        hiddenViewAtIndex(p + 3);
        willScrollToPageIndex(p);
    }
}

// Turns the resting slot into a page: with 3 endless pages 320 wide, x 1280 is slot 4, index 3,
// page 0. The delegate hears of it only if the page changed.
void PNPageView::scrollViewDidEndDecelerating(platform::ScrollView* sv) {
    if (sv->width() <= 0) return;
    qint64 q = qint64(std::trunc(sv->contentOffset().x() / sv->width()));
    if (repeatScroll_) q -= 1;
    q = validateOverIndex(q);
    if (q != currentIndex_ && delegate_) delegate_->pageViewDidScrollWithIndex(this, q);
    currentIndex_ = q;
    makeViewVisibleAtIndex(currentIndex_);
    cleanupWillScrollStatus();
}

void PNPageView::scrollViewDidEndScrollingAnimation(platform::ScrollView*) {
    makeViewVisibleAtIndex(currentIndex_);
    cleanupWillScrollStatus();
}

void PNPageView::layoutSubviews() {
    if (!loaded_) reloadData();
}

void PNPageView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    scrollView_->setGeometry(rect());
    // A view not yet visible waits for showEvent, which leaves time to set the delegate, the mode
    // and the starting page.
    if (isVisible()) layoutSubviews();
}

void PNPageView::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    layoutSubviews();
}
