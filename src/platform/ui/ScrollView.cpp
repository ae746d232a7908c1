#include "ScrollView.h"

#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>

#include <cmath>

#include "Animation.h"
#include "foundation/Clock.h"
#include "foundation/Guard.h"

namespace platform {

namespace {
constexpr int kScrollAnimationMs = 300;
constexpr double kFlickVelocity = 0.3;  // points per ms that count as a flick
constexpr double kDecelerationMs = 325.0;
constexpr int kWheelStep = 48;
}  // namespace

ScrollView::ScrollView(QWidget* parent) : QWidget(parent) {
    TouchRouter::install(this, this);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

ScrollView::~ScrollView() {
    TouchRouter::uninstall(this);
    if (animation_) animation_->stop();
}

QWidget* ScrollView::contentView() {
    if (!content_) {
        content_ = new QWidget(this);
        content_->lower();
        layoutContent();
        content_->show();
    }
    return content_;
}

void ScrollView::setContentSize(const QSizeF& s) {
    contentSize_ = s;
    layoutContent();
}

void ScrollView::setContentInset(const QMarginsF& m) {
    inset_ = m;
    layoutContent();
}

void ScrollView::setBackgroundColor(const QColor& c) {
    background_ = c;
    update();
}

void ScrollView::setContentOffset(const QPointF& p, bool animated) {
    if (animation_) animation_->stop();
    if (!animated) {
        applyOffset(p);
        return;
    }
    animateTo(p, kScrollAnimationMs, false);
}

void ScrollView::stepScrollAnimationAhead() {
    if (animation_ && animation_->isRunning() && !decelerating_) animation_->stepAhead();
}

QPointF ScrollView::targetContentOffset() const {
    return animation_ && animation_->isRunning() ? animationTarget_ : offset_;
}

void ScrollView::applyOffset(const QPointF& p) {
    if (p == offset_) return;
    offset_ = p;
    layoutContent();
    if (delegate_) delegate_->scrollViewDidScroll(this);
}

void ScrollView::stopScrolling() {
    if (animation_) animation_->stop();
    animation_.reset();
    decelerating_ = false;
}

QPointF ScrollView::minimumContentOffset() const { return QPointF(-inset_.left(), -inset_.top()); }

QPointF ScrollView::maximumContentOffset() const {
    const QPointF mn = minimumContentOffset();
    return QPointF(std::max(mn.x(), contentSize_.width() + inset_.right() - width()),
                   std::max(mn.y(), contentSize_.height() + inset_.bottom() - height()));
}

QPointF ScrollView::clamp(const QPointF& p) const {
    const QPointF mn = minimumContentOffset(), mx = maximumContentOffset();
    return QPointF(std::clamp(p.x(), mn.x(), mx.x()), std::clamp(p.y(), mn.y(), mx.y()));
}

bool ScrollView::canScrollHorizontally() const {
    return alwaysBounceH_ || contentSize_.width() + inset_.left() + inset_.right() > width();
}

bool ScrollView::canScrollVertically() const {
    return alwaysBounceV_ || contentSize_.height() + inset_.top() + inset_.bottom() > height();
}

void ScrollView::scrollRectToVisible(const QRectF& r, bool animated) {
    QPointF p = offset_;
    if (r.right() > p.x() + width()) p.setX(r.right() - width());
    if (r.left() < p.x()) p.setX(r.left());
    if (r.bottom() > p.y() + height()) p.setY(r.bottom() - height());
    if (r.top() < p.y()) p.setY(r.top());
    setContentOffset(clamp(p), animated);
}

void ScrollView::layoutContent() {
    if (content_)
        content_->setGeometry(int(std::round(-offset_.x())), int(std::round(-offset_.y())),
                              int(std::ceil(contentSize_.width())), int(std::ceil(contentSize_.height())));
}

void ScrollView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    layoutContent();
}

void ScrollView::paintEvent(QPaintEvent*) {
    if (!background_.isValid() || background_.alpha() == 0) return;
    QPainter p(this);
    p.fillRect(rect(), background_);
}

void ScrollView::animateTo(const QPointF& target, int ms, bool userDriven) {
    if (animation_) animation_->stop();
    const QPointF start = offset_;
    animationTarget_ = target;
    if (userDriven) {
        decelerating_ = true;
        if (delegate_) delegate_->scrollViewWillBeginDecelerating(this);
    }
    animation_ = Animation::start(
        this, ms, guard(this, [this, start, target](double t) { applyOffset(start + (target - start) * t); }),
        guard(this, [this, userDriven] {
            animation_.reset();
            if (userDriven) {
                decelerating_ = false;
                if (delegate_) delegate_->scrollViewDidEndDecelerating(this);
            } else if (delegate_) {
                delegate_->scrollViewDidEndScrollingAnimation(this);
            }
        }),
        Animation::Curve::EaseOut);
}

// ---------------------------------------------------------------- dragging

bool ScrollView::mayTrack(const QPoint&) {
    return scrollEnabled_ && isVisible() && (canScrollHorizontally() || canScrollVertically());
}

bool ScrollView::shouldTakeDrag(const QPoint& delta) {
    const bool horizontal = std::abs(delta.x()) > std::abs(delta.y());
    return horizontal ? canScrollHorizontally() : canScrollVertically();
}

void ScrollView::dragBegan(const QPoint& pressGlobal, const QPoint& globalPos) {
    const bool wasMoving = animation_ != nullptr;
    stopScrolling();
    if (wasMoving && delegate_) delegate_->scrollViewDidEndDecelerating(this);
    touchesCancelled();
    dragging_ = true;
    dragStartOffset_ = offset_;
    lastDragPos_ = pressGlobal;
    samples_.clear();
    samples_.push_back({nowMs(), offset_});
    const QPoint d = globalPos - pressGlobal;
    lockAxis_ = !directionalLock_ ? 0 : (std::abs(d.x()) > std::abs(d.y()) ? 1 : 2);
    if (delegate_) delegate_->scrollViewWillBeginDragging(this);
    dragMoved(globalPos);
}

void ScrollView::dragMoved(const QPoint& globalPos) {
    if (!dragging_) return;
    QPointF d = globalPos - lastDragPos_;
    lastDragPos_ = globalPos;
    if (!canScrollHorizontally() || lockAxis_ == 2) d.setX(0);
    if (!canScrollVertically() || lockAxis_ == 1) d.setY(0);
    QPointF next = offset_ - d;
    const QPointF mn = minimumContentOffset(), mx = maximumContentOffset();
    // Beyond the edges the content follows at half speed (bounce) or not at all.
    auto axis = [&](double cur, double want, double lo, double hi) {
        if (want >= lo && want <= hi) return want;
        if (!bounces_) return std::clamp(want, lo, hi);
        if (cur >= lo && cur <= hi) {
            const double edge = want < lo ? lo : hi;
            return edge + (want - edge) / 2;
        }
        return cur + (want - cur) / 2;
    };
    next.setX(axis(offset_.x(), next.x(), mn.x(), mx.x()));
    next.setY(axis(offset_.y(), next.y(), mn.y(), mx.y()));
    applyOffset(next);
    const qint64 now = nowMs();
    samples_.push_back({now, offset_});
    while (samples_.size() > 2 && now - samples_.front().first > 100) samples_.pop_front();
}

void ScrollView::dragEnded(const QPoint& globalPos) {
    if (!dragging_) return;
    dragMoved(globalPos);
    dragging_ = false;
    QPointF velocity;  // points per ms, in offset direction
    if (samples_.size() >= 2) {
        const auto& a = samples_.front();
        const auto& b = samples_.back();
        if (b.first > a.first) velocity = (b.second - a.second) / double(b.first - a.first);
    }
    int ms = kScrollAnimationMs;
    const auto settle = [this, &ms](const QPointF& v) {
        ms = kScrollAnimationMs;
        if (paging_) return pageTarget(v);
        QPointF target = offset_;
        if (std::hypot(v.x(), v.y()) > kFlickVelocity) {
            target += v * kDecelerationMs;
            ms = 600;
        }
        return clamp(target);
    };
    const QPointF released = offset_;
    const bool decelerate = settle(velocity) != offset_;
    if (delegate_) delegate_->scrollViewDidEndDragging(this, decelerate);
    // The delegate may have changed the insets (a pull that loads keeps its strip in view) or
    // moved the content itself (a page put above keeps its rows in place): the list settles from
    // what it left, and content it moved no longer carries the finger's speed.
    const QPointF target = settle(offset_ == released ? velocity : QPointF());
    if (target != offset_) animateTo(target, ms, true);
    else if (decelerate && delegate_) delegate_->scrollViewDidEndDecelerating(this);
}

QPointF ScrollView::pageTarget(const QPointF& velocity) const {
    const double w = std::max(1, width()), h = std::max(1, height());
    auto pick = [](double offset, double start, double size, double v) {
        const double startPage = std::round(start / size);
        double page = std::round(offset / size);
        if (v > kFlickVelocity) page = std::floor(offset / size) + 1;
        else if (v < -kFlickVelocity) page = std::ceil(offset / size) - 1;
        page = std::clamp(page, startPage - 1, startPage + 1);
        return page * size;
    };
    return clamp(QPointF(pick(offset_.x(), dragStartOffset_.x(), w, velocity.x()),
                         pick(offset_.y(), dragStartOffset_.y(), h, velocity.y())));
}

void ScrollView::wheelEvent(QWheelEvent* e) {
    if (!scrollEnabled_) {
        e->ignore();
        return;
    }
    QPoint d = e->pixelDelta();
    if (d.isNull()) d = e->angleDelta() * kWheelStep / 120;
    // A vertical wheel scrolls a view that only scrolls sideways.
    if (!canScrollVertically() && canScrollHorizontally() && d.x() == 0) d = QPoint(d.y(), 0);
    if (!canScrollHorizontally()) d.setX(0);
    if (!canScrollVertically()) d.setY(0);
    if (d.isNull()) {
        e->ignore();
        return;
    }
    e->accept();
    if (paging_) {
        if (animation_) return;  // one page per notch; ignore the rest of a running turn
        wheelAccum_ += std::abs(d.x()) > std::abs(d.y()) ? d.x() : d.y();
        if (std::abs(wheelAccum_) < kWheelStep / 2) return;
        const int dir = wheelAccum_ > 0 ? -1 : 1;
        wheelAccum_ = 0;
        dragStartOffset_ = offset_;
        QPointF v(canScrollHorizontally() ? dir : 0, canScrollVertically() && !canScrollHorizontally() ? dir : 0);
        const QPointF target = pageTarget(v);
        if (target == offset_) return;
        if (delegate_) delegate_->scrollViewWillBeginDragging(this);
        if (delegate_) delegate_->scrollViewDidEndDragging(this, true);
        animateTo(target, kScrollAnimationMs, true);
        return;
    }
    stopScrolling();
    applyOffset(clamp(offset_ - QPointF(d)));
}

}  // namespace platform
