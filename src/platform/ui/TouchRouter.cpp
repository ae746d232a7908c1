/*
 * Watches the application's left-button mouse events and can hand a running drag from the pressed
 * widget to a registered container. A press records its receiver and collects the willing
 * interceptors among the widget and its ancestors; later moves ask them in order until one takes
 * the drag. From then on the filter swallows the moves and the release and forwards them as
 * callbacks. claim() reaches the same taken state without a move. All of it is one shared state
 * for a single press, cleared by reset().
 */
#include "TouchRouter.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QWidget>

#include "Control.h"

namespace platform {

namespace {
const char* kProp = "_pn_drag_interceptor";
}

// Needs an existing application object, so the first install(), uninstall() of a widget or claim()
// must come after it is created.
TouchRouter::TouchRouter() { QCoreApplication::instance()->installEventFilter(this); }

TouchRouter& TouchRouter::instance() {
    static TouchRouter* r = new TouchRouter();
    return *r;
}

void TouchRouter::install(QWidget* widget, DragInterceptor* interceptor) {
    instance();
    // The pointer is stored as a number on the widget, so the registration goes when the widget
    // does. It does not keep the interceptor alive: an interceptor that goes first must be
    // uninstalled.
    widget->setProperty(kProp, QVariant::fromValue(reinterpret_cast<quintptr>(interceptor)));
}

void TouchRouter::uninstall(QWidget* widget) {
    if (!widget) return;
    widget->setProperty(kProp, QVariant());
    auto& r = instance();
    if (r.taker_.widget == widget) r.reset();
    // Entries are blanked, not erased, because eventFilter() may be looping over this list when an
    // interceptor uninstalls a widget.
    for (auto& c : r.candidates_)
        if (c.widget == widget) c.widget = nullptr;
}

void TouchRouter::reset() {
    candidates_.clear();
    receiver_ = nullptr;
    taker_ = {};
    tracking_ = false;
    down_ = false;
    taken_ = false;
}

void TouchRouter::cancelReceiver(Qt::KeyboardModifiers modifiers) {
    if (!receiver_) return;
    // sendEvent() passes through this same filter. Without the flag the fake release would be
    // handled as the real one and end the drag that is just starting.
    sending_ = true;
    const QPointF far = Control::cancelPosition();
    QMouseEvent cancel(QEvent::MouseButtonRelease, far, far, Qt::LeftButton, Qt::NoButton, modifiers);
    QCoreApplication::sendEvent(receiver_, &cancel);
    sending_ = false;
}

bool TouchRouter::claim(QWidget* view, DragInterceptor* taker) {
    auto& r = instance();
    if (!r.down_ || r.taken_ || !view) return false;
    r.taker_ = Candidate{view, taker};
    r.taken_ = true;
    // A press without candidates has tracking switched off; it must be on again, or eventFilter()
    // would let the rest of the sequence through.
    r.tracking_ = true;
    // Sent last, so code that runs in response already sees the press as taken. Unlike a drag
    // taken by movement, a claim is not followed by dragBegan(); the taker gets only moves and the
    // end.
    r.cancelReceiver(Qt::NoModifier);
    return true;
}

bool TouchRouter::holds(const DragInterceptor* taker) {
    auto& r = instance();
    return r.taken_ && r.taker_.widget && r.taker_.interceptor == taker;
}

void TouchRouter::release(const DragInterceptor* taker) {
    auto& r = instance();
    // Only the taker is cleared. The press stays taken, so its remaining events are still
    // swallowed and do not reach the widgets below.
    if (r.taken_ && r.taker_.interceptor == taker) r.taker_ = {};
}

bool TouchRouter::eventFilter(QObject* o, QEvent* e) {
    const auto type = e->type();
    if (sending_ || (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
                     type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick))
        return false;
    auto* w = qobject_cast<QWidget*>(o);
    if (!w) return false;  // window-level copies of the event
    auto* me = static_cast<QMouseEvent*>(e);
    const QPoint global = me->globalPosition().toPoint();

    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        if (me->button() != Qt::LeftButton) return false;
        // An ignored press is offered to each parent in turn. Treating those as new presses would
        // make an ancestor the receiver and lose the inner candidates.
        if ((tracking_ || down_) && receiver_ && (w == receiver_ || w->isAncestorOf(receiver_)))
            return false;  // propagation
        reset();
        tracking_ = true;
        down_ = true;
        receiver_ = w;
        pressGlobal_ = global;
        QList<Candidate> edges, others;
        for (QWidget* p = w; p; p = p->parentWidget()) {
            const QVariant v = p->property(kProp);
            if (!v.isValid()) continue;
            auto* ic = reinterpret_cast<DragInterceptor*>(v.value<quintptr>());
            // Asked once per press; an interceptor that declines here is not asked about later
            // moves.
            if (!ic || !ic->mayTrack(global)) continue;
            (ic->isEdgeGesture() ? edges : others) << Candidate{p, ic};
        }
        candidates_ = edges + others;
        // down_ stays set, so claim() still works for a press that no container wanted.
        if (candidates_.isEmpty()) tracking_ = false;
        return false;
    }

    // Without tracking the release code below is not reached, so the press ends here; otherwise
    // claim() would succeed with no button down.
    if (type == QEvent::MouseButtonRelease && !tracking_ && w == receiver_) down_ = false;
    if (!tracking_) return false;

    if (type == QEvent::MouseMove) {
        if (!(me->buttons() & Qt::LeftButton)) return false;
        // The same move is offered to each widget up the chain; handle it once.
        const quint64 stamp = me->timestamp();
        const bool repeat = stamp == lastMoveStamp_ && global == lastMovePos_;
        lastMoveStamp_ = stamp;
        lastMovePos_ = global;
        if (taken_) {
            // A repeated move is still swallowed, but the taker hears of it only once.
            if (!repeat && taker_.widget) taker_.interceptor->dragMoved(global);
            return true;
        }
        if (repeat) return false;
        const QPoint delta = global - pressGlobal_;
        // Measured from the press, so slow drags add up. The sum of both axes counts: (3, 2) gives
        // 5 and is too short, (4, 2) gives 6 and is enough. If all candidates decline, the next
        // move asks them again.
        if (delta.manhattanLength() < kDragThreshold) return false;
        for (const auto& c : candidates_) {
            if (!c.widget || !c.interceptor->shouldTakeDrag(delta)) continue;
            taker_ = c;
            taken_ = true;
            // Cancel the press for whoever got it: a release far outside.
            cancelReceiver(me->modifiers());
            // Checked again because handling the cancelling release may have destroyed or
            // uninstalled the container.
            if (taker_.widget) {
                taker_.interceptor->dragBegan(pressGlobal_, global);
            }
            return true;
        }
        return false;
    }

    // Release.
    if (me->button() != Qt::LeftButton) return false;
    if (taken_) {
        // Copied and reset before the callback, so dragEnded() may uninstall its widget or start
        // something new without meeting the old state.
        const Candidate t = taker_;
        reset();
        if (t.widget) t.interceptor->dragEnded(global);
        return true;
    }
    // A release that is not taken: let it through, then stop tracking after its propagation.
    if (receiver_ && w != receiver_ && !w->isAncestorOf(receiver_)) reset();
    if (w == receiver_) {
        // Keep the candidates until the release finished propagating; nothing else to do.
        tracking_ = false;
        // The filter runs before the widget gets the event, so claim() already answers false while
        // the widget handles this release.
        down_ = false;
    }
    return false;
}

}  // namespace platform
