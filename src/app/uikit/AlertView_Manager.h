#pragma once
// The one keeper of the alerts on screen: it puts each shown alert on a window (the key window,
// or the window above the keyboard for a top-level alert while the keyboard is up), holds it
// until it leaves, keeps at most one alert per non-zero unique tag, and tracks the keyboard
// for the alerts and the toasts.
//
// Ownership: a managed alert belongs to its window; once it leaves (hidden, evicted, or removed
// with the rest) the manager deletes it on the next pass of the event loop, so callers keep a
// QPointer when they need to look at an alert later.
//
// Main thread only.
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtCore/QVariantMap>

#include <functional>

class AlertView_Base;
namespace platform {
class Window;
}

// The keyboard notifications (posted on the notification centre by whatever stands in for an
// on-screen keyboard; the desktop has none, tests post them). userInfo carries the end frame
// (QRectF, points), the animation duration (double, seconds) and the curve (int).
inline constexpr const char* kKeyboardWillShowNotification = "KeyboardWillShowNotification";
inline constexpr const char* kKeyboardWillHideNotification = "KeyboardWillHideNotification";
inline constexpr const char* kKeyboardFrameEndUserInfoKey = "KeyboardFrameEndUserInfoKey";
inline constexpr const char* kKeyboardAnimationDurationUserInfoKey = "KeyboardAnimationDurationUserInfoKey";
inline constexpr const char* kKeyboardAnimationCurveUserInfoKey = "KeyboardAnimationCurveUserInfoKey";

class AlertView_Manager {
public:
    static AlertView_Manager& shared();

    // Puts the alert on its window and into the list; an alert already managed is ignored.
    void addAlertView(AlertView_Base* alert);
    // Takes a managed alert off its window at once (no fade); an unmanaged one is ignored.
    void removeAlertView(AlertView_Base* alert);
    // Each alert as removeAlertView; the manager's own list means removeAllAlertViews.
    void removeAlertViews(const QList<AlertView_Base*>& alerts);
    void removeAllAlertViews();

    // Oldest first.
    QList<AlertView_Base*> alertViews() const;
    bool keyboardHidden() const { return keyboardHidden_; }
    QRectF keyboardFrame() const { return keyboardFrame_; }
    double keyboardAnimationDuration() const { return keyboardAnimationDuration_; }
    int keyboardAnimationCurve() const { return keyboardAnimationCurve_; }

    // The application's key window.
    static platform::Window* keyWindow();
    // The last of the application's windows, the one that holds the keyboard. The desktop has
    // a single window, so this is the key window unless a source is set (tests and any later
    // keyboard window set one; an empty function restores the default).
    static platform::Window* topmostWindow();
    static void setTopmostWindowSource(std::function<platform::Window*()> source);

private:
    AlertView_Manager();
    void onKeyboard(bool shown, const QVariantMap& userInfo);

    QList<QPointer<AlertView_Base>> alertViews_;
    bool keyboardHidden_ = true;
    QRectF keyboardFrame_;
    double keyboardAnimationDuration_ = 0;
    int keyboardAnimationCurve_ = 0;
};
