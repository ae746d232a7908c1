/*
 * Ends the editing of registered inputs when a left-button tap or drag starts outside them on a
 * view. An application-wide event filter follows press, move and release, and passes one global
 * point per gesture to endEditingOutside. The holder is a child object of its view, and the PNView
 * functions find it there by type, so the view needs no field for it and deletes it when it goes.
 */
#include "uikit/PNViewHideKeyboard_Internal.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace {

// A press that moves further than this (in points) is a drag, not a tap.
constexpr int kPanThreshold = 10;

}  // namespace

PNViewHideKeyboard_Internal::PNViewHideKeyboard_Internal(QWidget* view) : QObject(view), view_(view) {
    // Touches on the subviews go to them directly; watching the application sees them all.
    qApp->installEventFilter(this);
}

PNViewHideKeyboard_Internal::~PNViewHideKeyboard_Internal() { qApp->removeEventFilter(this); }

void PNViewHideKeyboard_Internal::addResponder(QWidget* input) {
    if (input) responders_.append(QPointer<QWidget>(input));
}

QList<QWidget*> PNViewHideKeyboard_Internal::hideKeyboardResponders() const {
    QList<QWidget*> list;
    // A deleted input leaves a null entry in responders_, which is passed over here.
    for (const auto& r : responders_)
        if (r) list.append(r.data());
    return list;
}

void PNViewHideKeyboard_Internal::removeAllResponders() { responders_.clear(); }

bool PNViewHideKeyboard_Internal::shouldRecognizeSimultaneously(const QPoint& globalPos) const {
    for (const auto& r : responders_)
        if (r && r->rect().contains(r->mapFromGlobal(globalPos))) return false;
    return true;
}

void PNViewHideKeyboard_Internal::onHideKeyboardTapGesture(const QPoint& globalPos) { endEditingOutside(globalPos); }

void PNViewHideKeyboard_Internal::onHideKeyboardPanGesture(const QPoint& globalPos) { endEditingOutside(globalPos); }

void PNViewHideKeyboard_Internal::endEditingOutside(const QPoint& globalPos) {
    // Copy first: ending one input's editing may run code that changes the list.
    const QList<QPointer<QWidget>> inputs = responders_;
    for (const auto& input : inputs) {
        if (!input) continue;
        if (input->rect().contains(input->mapFromGlobal(globalPos))) continue;
        // Asked again for each input, since clearing focus may have moved it. The ancestor test
        // covers an input whose inner editor holds the focus.
        QWidget* focus = QApplication::focusWidget();
        if (focus && (focus == input || input->isAncestorOf(focus))) focus->clearFocus();
    }
}

bool PNViewHideKeyboard_Internal::isOnView(QObject* target) const {
    auto* widget = qobject_cast<QWidget*>(target);
    // The filter also sees events for objects that are not widgets, such as native windows; the
    // failed cast turns those away. isAncestorOf stops at window borders, so a dialog opened from
    // the view does not count as on it.
    return view_ && widget && (widget == view_ || view_->isAncestorOf(widget));
}

bool PNViewHideKeyboard_Internal::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (isOnView(watched) && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            pressed_ = true;
            panning_ = false;
            pressPos_ = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        }
        break;
    case QEvent::MouseMove:
        if (pressed_ && !panning_ && isOnView(watched)) {
            const QPoint pos = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            // The distance is the sum of both axes: from (100, 100), a move to (105, 105) gives 10
            // and is still a tap, while (106, 105) gives 11 and starts a drag.
            if ((pos - pressPos_).manhattanLength() > kPanThreshold) {
                // Once per drag, when it begins, judged where the touch began.
                panning_ = true;
                onHideKeyboardPanGesture(pressPos_);
            }
        }
        break;
    case QEvent::MouseButtonRelease:
        if (pressed_ && isOnView(watched) && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // Cleared before the tap is handled. An ignored release travels on to the parent
            // widgets and passes this filter again, and must not count as a second tap.
            pressed_ = false;
            if (!panning_) onHideKeyboardTapGesture(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            panning_ = false;
        }
        break;
    default:
        break;
    }
    return false;  // the touch still goes where it was going
}

namespace PNView {

PNViewHideKeyboard_Internal* viewHideKeyboard(const QWidget* view) {
    // The search stays with direct children so that a holder belonging to a subview is not taken
    // for this view's.
    return view->findChild<PNViewHideKeyboard_Internal*>(QString(), Qt::FindDirectChildrenOnly);
}

void setViewHideKeyboard(QWidget* view, PNViewHideKeyboard_Internal* holder) {
    PNViewHideKeyboard_Internal* old = viewHideKeyboard(view);
    // Without this test, setting the present holder again would delete it and then use it.
    if (old == holder) return;
    delete old;
    if (holder) holder->setParent(view);
}

void addHideKeyboardWhenTouchIn(QWidget* view, QWidget* input) {
    PNViewHideKeyboard_Internal* holder = viewHideKeyboard(view);
    if (!holder) holder = new PNViewHideKeyboard_Internal(view);
    holder->addResponder(input);
}

void removeAllHideKeyboardsWhenTouchIn(QWidget* view) {
    if (PNViewHideKeyboard_Internal* holder = viewHideKeyboard(view)) {
        holder->removeAllResponders();
        // The destructor ends the application filter, and the view loses this child at once, so
        // the next registration builds a new holder.
        delete holder;
    }
}

}  // namespace PNView
