/*
 * Holds the shown alerts in a list of QPointers, oldest first, and decides which window each one
 * goes on. Keyboard notifications update the stored state, and addAlertView reads it when it
 * chooses the window. Removal takes an alert off its window and schedules its deletion, either
 * singly or for the whole list.
 */
#include "uikit/AlertView_Manager.h"

#include <QtCore/QLoggingCategory>

#include "uikit/AlertView_Base.h"
#include "foundation/Dispatch.h"
#include "foundation/NotificationCenter.h"
#include "ui/Application.h"
#include "ui/Window.h"

namespace {

Q_LOGGING_CATEGORY(lcAlertView, "pellion.widgets.alert")

std::function<platform::Window*()>& topmostSource() {
    // Function-local, so it exists from the first use whatever the order of static initialisation.
    // It starts empty, which means the key window.
    static std::function<platform::Window*()> source;
    return source;
}

}  // namespace

// The manager is allocated once and never deleted, so the observers and deferred calls that
// capture it stay valid up to process exit.
AlertView_Manager& AlertView_Manager::shared() {
    static AlertView_Manager* manager = new AlertView_Manager;
    return *manager;
}

AlertView_Manager::AlertView_Manager() {
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, kKeyboardWillShowNotification,
                       [this](const platform::Notification& n) { onKeyboard(true, n.userInfo); });
    center.addObserver(this, kKeyboardWillHideNotification,
                       [this](const platform::Notification& n) { onKeyboard(false, n.userInfo); });
}

// A key absent from userInfo yields a null rectangle or zero. The hide notification overwrites the
// frame as well, so check keyboardHidden() before using it.
void AlertView_Manager::onKeyboard(bool shown, const QVariantMap& userInfo) {
    keyboardHidden_ = !shown;
    keyboardFrame_ = userInfo.value(kKeyboardFrameEndUserInfoKey).toRectF();
    keyboardAnimationDuration_ = userInfo.value(kKeyboardAnimationDurationUserInfoKey).toDouble();
    keyboardAnimationCurve_ = userInfo.value(kKeyboardAnimationCurveUserInfoKey).toInt();
}

platform::Window* AlertView_Manager::keyWindow() { return platform::Application::shared().keyWindow(); }

// A source that returns null falls back to the key window.
platform::Window* AlertView_Manager::topmostWindow() {
    if (topmostSource())
        if (platform::Window* w = topmostSource()()) return w;
    return keyWindow();
}

void AlertView_Manager::setTopmostWindowSource(std::function<platform::Window*()> source) {
    topmostSource() = std::move(source);
}

// Builds a fresh list without the alerts that have been destroyed elsewhere, so callers can remove
// alerts while walking it.
QList<AlertView_Base*> AlertView_Manager::alertViews() const {
    QList<AlertView_Base*> out;
    for (const auto& a : alertViews_)
        if (a) out << a.data();
    return out;
}

void AlertView_Manager::addAlertView(AlertView_Base* alert) {
    if (!alert) return;
    // Entries of destroyed alerts must go first, because last() is dereferenced below.
    alertViews_.removeAll(nullptr);
    if (alertViews_.contains(alert)) return;

    if (!alertViews_.isEmpty() && alertViews_.last()->isTopLevel() && alert->autoTopLevel())
        alert->setTopLevel(true);

    // Both conditions are needed: a top-level alert goes on the key window while the keyboard is
    // hidden. Without a window the alert is still listed, after a warning.
    platform::Window* parent = (alert->isTopLevel() && !keyboardHidden_) ? topmostWindow() : keyWindow();
    if (parent) parent->addOverlay(alert);
    else qCWarning(lcAlertView) << "alert shown without a window";
    alertViews_ << alert;

    if (alert->unique() != 0) {
        // Deferred so that the new alert is already on screen when the older ones go.
        const qint64 tag = alert->unique();
        // Only compared by address, never dereferenced, so it does not matter if the alert has
        // gone by the time this runs.
        const AlertView_Base* newest = alert;
        platform::runOnMain([this, tag, newest] {
            QList<AlertView_Base*> evicted;
            for (AlertView_Base* a : alertViews())
                if (a != newest && a->unique() == tag) evicted << a;
            removeAlertViews(evicted);
        });
    }
}

// The alert leaves the list before anything else, so a repeated call returns early. deleteLater()
// is used because the request may come from the alert's own code, still on the call stack.
void AlertView_Manager::removeAlertView(AlertView_Base* alert) {
    if (!alert || !alertViews_.contains(alert)) return;
    alertViews_.removeAll(alert);
    alert->removeFromSuperview();
    alert->deleteLater();
}

void AlertView_Manager::removeAlertViews(const QList<AlertView_Base*>& alerts) {
    // Matches only the same alerts in the same order; a full but reordered list is removed one by
    // one.
    if (!alerts.isEmpty() && alerts == alertViews()) {
        removeAllAlertViews();
        return;
    }
    for (AlertView_Base* a : alerts) removeAlertView(a);
}

void AlertView_Manager::removeAllAlertViews() {
    const QList<AlertView_Base*> all = alertViews();
    for (AlertView_Base* a : all) {
        // Each leaves its window first; the list is emptied after all of them have gone.
        a->removeFromSuperview();
        a->deleteLater();
    }
    alertViews_.clear();
}
