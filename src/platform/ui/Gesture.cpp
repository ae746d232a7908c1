/*
 * The base class filters the view's left-button events into pressed(), moved() and released();
 * subclasses judge the gesture there and report through transition(), which asks shouldBegin_ and
 * runs the action. The filter never consumes an event, so the widget keeps receiving the press
 * unless cancelTouchesInView() claims it, after which Claim feeds the same hooks. lastGlobal_ is
 * updated before each hook, so an action reads the current position. A finished state stays
 * readable until the next press returns it to Possible.
 */
#include "Gesture.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QWidget>

#include <cmath>

#include "Control.h"
#include "TouchRouter.h"
#include "foundation/Alive.h"
#include "foundation/Clock.h"
#include "foundation/Guard.h"

namespace platform {

// ================================================================ base

GestureRecognizer::GestureRecognizer(QWidget* view, Action action)
    : QObject(view), view_(view), action_(std::move(action)) {
    // The view is dereferenced here, so it must not be null.
    view->installEventFilter(this);
}

// Hears the rest of a press the recogniser took from the widgets under it.
class GestureRecognizer::Claim : public DragInterceptor {
public:
    explicit Claim(GestureRecognizer* g) : g_(g) {}
    // Declines both questions: this object gets its press through the explicit claim in
    // cancelTouchesInView().
    bool mayTrack(const QPoint&) override { return false; }
    bool shouldTakeDrag(const QPoint&) override { return false; }
    void dragBegan(const QPoint&, const QPoint&) override {}
    void dragMoved(const QPoint& globalPos) override {
        g_->lastGlobal_ = globalPos;
        g_->moved(globalPos);
    }
    void dragEnded(const QPoint& globalPos) override {
        // The event filter ignores the view while the claim holds, so the button state has to be
        // cleared here.
        g_->down_ = false;
        g_->lastGlobal_ = globalPos;
        g_->released(globalPos);
    }

private:
    GestureRecognizer* g_;
};

GestureRecognizer::~GestureRecognizer() {
    // Withdrawn before claim_ is destroyed, so the router is not left with a pointer to it.
    if (claim_) TouchRouter::release(claim_.get());
}

void GestureRecognizer::cancelTouchesInView() {
    if (!claim_) claim_ = std::make_unique<Claim>(this);
    TouchRouter::claim(view_, claim_.get());
}

void GestureRecognizer::setEnabled(bool on) {
    enabled_ = on;
    if (!on && claim_) TouchRouter::release(claim_.get());
    // Must come before the state is put back to Possible, or the action would never hear that its
    // running gesture stopped.
    if (!on && (state_ == State::Began || state_ == State::Changed)) transition(State::Cancelled);
    if (!on) {
        down_ = false;
        reset();
        state_ = State::Possible;
    }
}

QPointF GestureRecognizer::locationIn(QWidget* in) const {
    QWidget* w = in ? in : view_.data();
    return w ? QPointF(w->mapFromGlobal(lastGlobal_.toPoint())) : lastGlobal_;
}

// Asks shouldBegin_ once per gesture: at Began, or at an Ended straight from Possible, as taps and
// swipes do. The Ended of a pan or long press is not asked again. A refusal leaves Failed and
// skips the action.
bool GestureRecognizer::transition(State s) {
    const bool starting = (s == State::Began || (s == State::Ended && state_ == State::Possible));
    if (starting && shouldBegin_ && !shouldBegin_(*this)) {
        state_ = State::Failed;
        return false;
    }
    state_ = s;
    if (action_ && s != State::Failed) action_(*this);
    return true;
}

bool GestureRecognizer::eventFilter(QObject* o, QEvent* e) {
    if (o != view_ || !enabled_) return false;
    // The rest of a press this recogniser took comes through the claim, not the widgets.
    if (claim_ && TouchRouter::holds(claim_.get())) return false;
    const auto t = e->type();
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonDblClick && t != QEvent::MouseMove &&
        t != QEvent::MouseButtonRelease)
        return false;
    auto* me = static_cast<QMouseEvent*>(e);
    // Move events carry no button of their own, so the held buttons are tested further down
    // instead.
    if (me->button() != Qt::LeftButton && t != QEvent::MouseMove) return false;
    const QPointF g = me->globalPosition();
    if (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick) {
        // The same timestamp while the button is down is treated as the same press arriving again;
        // handling it twice would restart the gesture.
        if (down_ && me->timestamp() == lastStamp_) return false;
        down_ = true;
        lastStamp_ = me->timestamp();
        if (state_ != State::Possible && state_ != State::Began && state_ != State::Changed) state_ = State::Possible;
        lastGlobal_ = g;
        pressed(g);
        // Let the press reach the widget too, so the gesture sees the rest of the sequence.
        e->accept();
        return false;
    }
    if (!down_) return false;
    if (t == QEvent::MouseMove) {
        if (!(me->buttons() & Qt::LeftButton)) return false;
        lastGlobal_ = g;
        moved(g);
        return false;
    }
    down_ = false;
    // Tested ahead of released(), or a cancelled press could still count as a tap or swipe.
    if (Control::isCancelPosition(me->position().toPoint())) {
        // A scroll view took the drag: the gesture is off.
        if (state_ == State::Began || state_ == State::Changed) transition(State::Cancelled);
        reset();
        state_ = State::Possible;
        return false;
    }
    lastGlobal_ = g;
    released(g);
    return false;
}

// ================================================================ tap

void TapGestureRecognizer::pressed(const QPointF& global) {
    const qint64 now = nowMs();
    // The pause runs from the last release to this press: 350 ms keeps the count, 351 ms starts it
    // over.
    if (taps_ > 0 && now - lastTapMs_ > kTapIntervalMs) taps_ = 0;
    start_ = global;
    failed_ = false;
}

void TapGestureRecognizer::moved(const QPointF& global) {
    if (QLineF(start_, global).length() > kSlop) failed_ = true;
}

void TapGestureRecognizer::released(const QPointF& global) {
    // The release may lie farther out than the last move heard, so it gets the same distance test.
    moved(global);
    if (failed_ || !view() || !view()->rect().contains(view()->mapFromGlobal(global.toPoint()))) {
        reset();
        return;
    }
    ++taps_;
    lastTapMs_ = nowMs();
    // With two taps required, the first release only counts 1 and the second fires. The count is
    // cleared before the action runs, so the next tap starts a new series.
    if (taps_ >= tapsRequired_) {
        taps_ = 0;
        transition(State::Ended);
    }
}

void TapGestureRecognizer::reset() {
    taps_ = 0;
    failed_ = false;
}

// ================================================================ long press

LongPressGestureRecognizer::~LongPressGestureRecognizer() {
    if (timer_) timer_->invalidate();
}

void LongPressGestureRecognizer::pressed(const QPointF& global) {
    start_ = global;
    if (timer_) timer_->invalidate();
    timer_ = runOnMainAfter(durationMs_, guard(this, [this] {
        if (state() != State::Possible) return;
        // A press held this long is not also a tap on whatever lies under it (a row would
        // otherwise open its next screen under the menu this gesture shows); the began handler
        // may have let this recognizer go.
        const Alive alive(this);
        // The widgets lose the press only if the gesture was allowed to begin; after a refusal
        // they keep it.
        if (transition(State::Began) && alive) cancelTouchesInView();
    }));
}

// Once begun, the finger may wander any distance. Before that, going beyond the slop stops the
// timer and this press can no longer begin.
void LongPressGestureRecognizer::moved(const QPointF& global) {
    if (state() == State::Began || state() == State::Changed) {
        transition(State::Changed);
    } else if (QLineF(start_, global).length() > TapGestureRecognizer::kSlop) {
        reset();  // moved too far before the time was up
    }
}

// A release before the time is up just stops the timer, with no action call.
void LongPressGestureRecognizer::released(const QPointF&) {
    const bool active = state() == State::Began || state() == State::Changed;
    reset();
    if (active) transition(State::Ended);
}

void LongPressGestureRecognizer::reset() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

// ================================================================ pan

void PanGestureRecognizer::pressed(const QPointF& global) {
    start_ = global;
    prev_ = global;
    lastMs_ = nowMs();
    velocity_ = {};
    began_ = false;
}

void PanGestureRecognizer::moved(const QPointF& global) {
    const qint64 now = nowMs();
    // Two moves in the same millisecond keep the old velocity, which avoids dividing by zero.
    // Moving 6 points in 12 ms gives 500 points per second.
    if (now > lastMs_) velocity_ = (global - prev_) * 1000.0 / double(now - lastMs_);
    prev_ = global;
    lastMs_ = now;
    if (!began_) {
        if (QLineF(start_, global).length() < TapGestureRecognizer::kSlop) return;
        // Set even if shouldBegin_ then refuses: the state is Failed, so later moves of this press
        // neither retry nor report.
        began_ = true;
        // A press at x 100 that begins at 112 and reaches 130 reports a translation of 18, not 30.
        start_ = global;  // translation counts from where the pan began
        transition(State::Began);
        return;
    }
    if (state() == State::Began || state() == State::Changed) transition(State::Changed);
}

void PanGestureRecognizer::released(const QPointF&) {
    if (began_ && (state() == State::Began || state() == State::Changed)) transition(State::Ended);
    began_ = false;
}

// ================================================================ swipe

void SwipeGestureRecognizer::pressed(const QPointF& global) {
    start_ = global;
    startMs_ = nowMs();
}

// Judged wholly from the press and release points; the path between is ignored.
void SwipeGestureRecognizer::released(const QPointF& global) {
    const QPointF d = global - start_;
    const qint64 elapsed = nowMs() - startMs_;
    if (elapsed > 500) return;  // too slow for a swipe
    const bool horizontal = std::abs(d.x()) > std::abs(d.y());
    const double along = horizontal ? std::abs(d.x()) : std::abs(d.y());
    const double across = horizontal ? std::abs(d.y()) : std::abs(d.x());
    // The sideways part may be at most half the main one: 80 across and 30 down is a swipe, 80 and
    // 45 is not.
    if (along < 50 || across > along / 2) return;
    const Direction dir = horizontal ? (d.x() > 0 ? Right : Left) : (d.y() > 0 ? Down : Up);
    if (!(directions_ & dir)) return;
    // Stored before the action runs, so the action can read recognizedDirection().
    recognized_ = dir;
    transition(State::Ended);
}

}  // namespace platform
