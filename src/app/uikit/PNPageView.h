#pragma once
// A horizontally paged container. It asks its delegate for a page count and, one page at a
// time, for page views; it keeps only the pages near the visible one, and tells the delegate
// when a page is about to become current (will), when that expectation is withdrawn (unWill)
// and when the current page has changed (did). In endless mode (repeatScroll) paging past
// the last page shows the first again, and paging before the first shows the last.
//
// Page i lies in slot i + 1 in endless mode (slot 0 and slot pageCount + 1 hold the wrapped
// neighbours while the user pages across the ends), in slot i otherwise. There is one view per
// page, moved into whichever slot is needed.
#include <QtCore/QHash>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <optional>

#include "ui/ScrollView.h"

class PNPageView;

// Every operation is optional.
class PNPageViewDelegate {
public:
    virtual ~PNPageViewDelegate() = default;
    // Nothing means the delegate does not answer: the count stays as it was.
    virtual std::optional<qint64> pageViewForPageNumbers(PNPageView* pv) { return std::nullopt; }
    // The page view sets only the view's origin; the view keeps its size.
    virtual QWidget* pageViewViewAtindex(PNPageView* pv, qint64 index) { return nullptr; }
    virtual void pageViewWillScrollWithIndex(PNPageView* pv, qint64 index) {}
    virtual void pageViewUnWillScrollWithIndex(PNPageView* pv, qint64 index) {}
    virtual void pageViewDidScrollWithIndex(PNPageView* pv, qint64 index) {}
    // Declared for delegates; never sent.
    virtual void pageViewDidScrollFinish(PNPageView* pv) {}
};

class PNPageView : public QWidget, public platform::ScrollViewDelegate {
    Q_OBJECT
public:
    explicit PNPageView(const QRectF& frame, QWidget* parent = nullptr);
    ~PNPageView() override;

    void reloadData();
    void scrollToPageAtIndex(qint64 index, bool animated);
    // Loads the pages the first time the view is laid out.
    void layoutSubviews();

    bool repeatScroll() const { return repeatScroll_; }
    // Takes effect at the next reloadData, so set it before the first layout.
    void setRepeatScroll(bool on) { repeatScroll_ = on; }
    qint64 currentIndex() const { return currentIndex_; }
    void setCurrentIndex(qint64 i) { currentIndex_ = i; }
    PNPageViewDelegate* delegate() const { return delegate_; }
    void setDelegate(PNPageViewDelegate* d) { delegate_ = d; }
    qint64 pageCount() const { return pageCount_; }
    platform::ScrollView* scrollView() const { return scrollView_; }
    bool loaded() const { return loaded_; }
    qint64 willScrollToIndex() const { return willScrollToIndex_; }
    // The cached page views by page index.
    QList<qint64> cachedPages() const;
    QWidget* cachedPage(qint64 index) const { return dict_.value(index); }

    qint64 validateOverIndex(qint64 i) const;

    // Scroll view callbacks (public so that an owner can forward scripted events).
    void scrollViewDidScroll(platform::ScrollView* sv) override;
    void scrollViewWillBeginDragging(platform::ScrollView* sv) override;
    void scrollViewDidEndDecelerating(platform::ScrollView* sv) override;
    void scrollViewDidEndScrollingAnimation(platform::ScrollView* sv) override;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    qint64 slot(qint64 i) const { return repeatScroll_ ? i + 1 : i; }
    void visibleViewAtIndex(qint64 i);
    void hiddenViewAtIndex(qint64 i);
    void makeViewVisibleAtIndex(qint64 i);
    void willScrollToPageIndex(qint64 i);
    void cleanupWillScrollStatus();

    bool repeatScroll_ = false;
    qint64 currentIndex_ = 0;
    platform::ScrollView* scrollView_ = nullptr;
    PNPageViewDelegate* delegate_ = nullptr;
    QHash<qint64, QPointer<QWidget>> dict_;
    qint64 pageCount_ = 0;
    QPointF lastPoit_;
    bool loaded_ = false;
    qint64 willScrollToIndex_ = -1;
};
