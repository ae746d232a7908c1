/*
 * Turns left-button mouse events into touch events and runs the actions bound to them. A press
 * starts a touch, moves continue it and a release ends or cancels it; at each stage the subclass's
 * tracking hook runs before the matching actions. Highlighted, selected and enabled changes meet
 * in controlStateChanged, which repaints and signals. An action may delete the control, which is
 * what the Alive objects watch for.
 */
#include "Control.h"

#include <QtGui/QMouseEvent>

#include "foundation/Alive.h"

namespace platform {

Control::Control(QWidget* parent) : QWidget(parent) {}

int Control::addAction(ControlEvents events, Action action) {
    const int id = nextId_++;
    actions_.push_back({id, events, std::move(action)});
    return id;
}

// Ids count up from 1 and are not reused after a removal, so a stale or unknown id matches
// nothing.
void Control::removeAction(int id) {
    std::erase_if(actions_, [id](const Binding& b) { return b.id == id; });
}

void Control::removeAllActions() { actions_.clear(); }

void Control::sendActions(ControlEvents events) {
    // Copy first: an action may add or remove actions, or schedule the control's deletion.
    const auto bindings = actions_;
    const Alive alive(this);
    // Because of the copy, an action added during this pass waits for the next one, and one
    // removed during it still runs.
    for (const auto& b : bindings) {
        if (!alive) return;
        if (b.events & events) b.action(this);
    }
}

int Control::onTouchUpInside(std::function<void()> f) {
    return addAction(ControlEventFlag::TouchUpInside, [f = std::move(f)](Control*) { f(); });
}

int Control::onValueChanged(std::function<void()> f) {
    return addAction(ControlEventFlag::ValueChanged, [f = std::move(f)](Control*) { f(); });
}

ControlState Control::state() const {
    ControlState s = ControlStateFlag::Normal;
    if (highlighted_) s |= ControlStateFlag::Highlighted;
    if (selected_) s |= ControlStateFlag::Selected;
    if (!isEnabled()) s |= ControlStateFlag::Disabled;
    return s;
}

void Control::setHighlighted(bool on) {
    if (highlighted_ == on) return;
    highlighted_ = on;
    controlStateChanged();
}

void Control::setSelected(bool on) {
    if (selected_ == on) return;
    selected_ = on;
    controlStateChanged();
}

void Control::controlStateChanged() {
    update();
    emit stateChanged();
}

void Control::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    // The answer decides only whether later moves and the release reach the tracking hooks;
    // highlighting and touch events happen either way.
    tracking_ = beginTracking(e->position().toPoint());
    wasInside_ = true;
    setHighlighted(true);
    sendActions(ControlEventFlag::TouchDown);
    e->accept();
}

void Control::mouseDoubleClickEvent(QMouseEvent* e) {
    // A second press in quick succession: still a press, plus the repeat event, unless the
    // press's actions let the control go.
    const Alive alive(this);
    mousePressEvent(e);
    if (alive && e->isAccepted()) sendActions(ControlEventFlag::TouchDownRepeat);
}

void Control::mouseMoveEvent(QMouseEvent* e) {
    if (!(e->buttons() & Qt::LeftButton)) {
        e->ignore();
        return;
    }
    const bool inside = rect().contains(e->position().toPoint());
    if (tracking_) continueTracking(e->position().toPoint());
    setHighlighted(inside);
    ControlEvents ev = inside ? ControlEventFlag::TouchDragInside : ControlEventFlag::TouchDragOutside;
    // Leaving the control gives TouchDragOutside | TouchDragExit in one call, so an action bound
    // to both runs once.
    if (inside != wasInside_) ev |= inside ? ControlEventFlag::TouchDragEnter : ControlEventFlag::TouchDragExit;
    wasInside_ = inside;
    sendActions(ev);
}

void Control::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    const QPoint pos = e->position().toPoint();
    const bool inside = rect().contains(pos);
    // A release far outside is how a scroll view or gesture that took the drag cancels us.
    const bool cancelled = isCancelPosition(pos);
    const Alive alive(this);
    // The hook runs first, so a ValueChanged it sends arrives before TouchUpInside and while
    // isTracking() is still true.
    if (tracking_) {
        if (cancelled) cancelTracking();
        else endTracking(pos, inside);
    }
    if (!alive) return;
    tracking_ = false;
    setHighlighted(false);
    if (cancelled) sendActions(ControlEventFlag::TouchCancel);
    else sendActions(inside ? ControlEventFlag::TouchUpInside : ControlEventFlag::TouchUpOutside);
}

void Control::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::EnabledChange) {
        // Cleared directly, not through setHighlighted, so that disabling a pressed control
        // reports one state change instead of two.
        if (!isEnabled()) highlighted_ = false;
        controlStateChanged();
    }
}

}  // namespace platform
