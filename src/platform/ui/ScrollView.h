#pragma once
// A scrolling area: content of contentSize() seen through the view at contentOffset(), dragged
// with the mouse (with deceleration, rubber-band bounce and paging) and the wheel.
//
// Children go into contentView(), at content coordinates. Subclasses that place their own
// widgets (TableView) override layoutContent() instead and leave contentView() unused.
//
// Events reach the delegate in the platform's order:
//   drag:   willBeginDragging, didScroll..., didEndDragging(decelerate),
//           [willBeginDecelerating, didScroll..., didEndDecelerating]   when decelerate
//   setContentOffset(p, true): didScroll..., didEndScrollingAnimation
//   setContentOffset(p, false) and the wheel: didScroll
// With paging, a drag (or a wheel notch) settles on a whole page, one page at most per drag.
#include <QtCore/QMarginsF>
#include <QtCore/QPointF>
#include <QtCore/QSizeF>
#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <deque>
#include <memory>

#include "TouchRouter.h"

namespace platform {

class Animation;
class ScrollView;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView* sv) {}
    virtual void scrollViewWillBeginDragging(ScrollView* sv) {}
    virtual void scrollViewDidEndDragging(ScrollView* sv, bool willDecelerate) {}
    virtual void scrollViewWillBeginDecelerating(ScrollView* sv) {}
    virtual void scrollViewDidEndDecelerating(ScrollView* sv) {}
    virtual void scrollViewDidEndScrollingAnimation(ScrollView* sv) {}
};

class ScrollView : public QWidget, protected DragInterceptor {
    Q_OBJECT
public:
    explicit ScrollView(QWidget* parent = nullptr);
    ~ScrollView() override;

    // The widget that holds the content, moved as the offset changes.
    QWidget* contentView();

    QSizeF contentSize() const { return contentSize_; }
    void setContentSize(const QSizeF& s);
    QPointF contentOffset() const { return offset_; }
    // Where the offset is headed: the end of a running scroll animation, else the offset. A
    // caller that keeps the reader's place while the view changes size keeps this one, so it
    // does not undo a scroll that has only begun.
    QPointF targetContentOffset() const;
    // Programmatic offsets are not clamped (as on the phone). Overridable so that a subclass
    // can refuse them (a table that freezes its offset briefly after a reload).
    virtual void setContentOffset(const QPointF& p, bool animated = false);
    // A programmatic scroll under way takes its next frame's step now (Animation::stepAhead).
    void stepScrollAnimationAhead();
    QMarginsF contentInset() const { return inset_; }
    void setContentInset(const QMarginsF& m);
    // Makes the rectangle (content coordinates) visible with the least movement.
    void scrollRectToVisible(const QRectF& r, bool animated);

    // The smallest and largest offsets a drag settles on.
    QPointF minimumContentOffset() const;
    QPointF maximumContentOffset() const;

    bool isPagingEnabled() const { return paging_; }
    void setPagingEnabled(bool on) { paging_ = on; }
    bool bounces() const { return bounces_; }
    void setBounces(bool on) { bounces_ = on; }
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool on) { scrollEnabled_ = on; }
    // Drag vertically even when the content is not taller than the view (pull-to-refresh).
    void setAlwaysBounceVertical(bool on) { alwaysBounceV_ = on; }
    void setAlwaysBounceHorizontal(bool on) { alwaysBounceH_ = on; }
    // A drag moves along one axis only, the one it started in.
    void setDirectionalLockEnabled(bool on) { directionalLock_ = on; }

    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return decelerating_; }

    void setDelegate(ScrollViewDelegate* d) { delegate_ = d; }
    ScrollViewDelegate* delegate() const { return delegate_; }

    void setBackgroundColor(const QColor& c);
    QColor backgroundColor() const { return background_; }

protected:
    // Called after every change of offset, size or content size; the default moves
    // contentView().
    virtual void layoutContent();
    // Called when a drag is taken away from a child: a subclass drops its pressed state.
    virtual void touchesCancelled() {}
    // Changes the offset as the user moves it (not refusable) and tells the delegate.
    void applyOffset(const QPointF& p);
    void stopScrolling();

    void resizeEvent(QResizeEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

    // DragInterceptor
    bool mayTrack(const QPoint& globalPos) override;
    bool shouldTakeDrag(const QPoint& delta) override;
    void dragBegan(const QPoint& pressGlobal, const QPoint& globalPos) override;
    void dragMoved(const QPoint& globalPos) override;
    void dragEnded(const QPoint& globalPos) override;

    bool canScrollHorizontally() const;
    bool canScrollVertically() const;

private:
    void animateTo(const QPointF& target, int ms, bool userDriven);
    QPointF clamp(const QPointF& p) const;
    QPointF pageTarget(const QPointF& velocity) const;

    QWidget* content_ = nullptr;
    QSizeF contentSize_;
    QPointF offset_;
    QMarginsF inset_;
    bool paging_ = false, bounces_ = true, scrollEnabled_ = true;
    bool alwaysBounceV_ = false, alwaysBounceH_ = false, directionalLock_ = false;
    bool dragging_ = false, decelerating_ = false;
    ScrollViewDelegate* delegate_ = nullptr;
    QColor background_;
    std::shared_ptr<Animation> animation_;
    QPointF animationTarget_;
    // Drag state.
    QPoint lastDragPos_;
    QPointF dragStartOffset_;
    int lockAxis_ = 0;  // 0 none, 1 horizontal, 2 vertical
    std::deque<std::pair<qint64, QPointF>> samples_;
    int wheelAccum_ = 0;
};

}  // namespace platform
