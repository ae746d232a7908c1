/*
 * Keeps the application's state and passes its changes to a delegate, which may be absent. Window
 * changes enter through updateState(), which breaks a jump into single steps; delegate events are
 * held back until launch() has begun. The badge and title name meet in updateTitle(), which writes
 * the window title and the tray tooltip together.
 */
#include "Application.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QSystemTrayIcon>

#include "Window.h"
#include "foundation/Log.h"
#include "foundation/WebAddress.h"

namespace platform {

Application& Application::shared() {
    static Application* app = new Application();  // lives for the whole run
    return *app;
}

Application::Application() {
    // The quit hook is made only if the Qt application exists by the first call of shared().
    if (auto* core = QCoreApplication::instance())
        connect(core, &QCoreApplication::aboutToQuit, this, [this] { terminate(); });
}

bool Application::launch(const QVariantMap& options) {
    if (launched_) return true;
    // Set before the delegate runs, so a nested launch() does not start it twice. Later calls
    // answer true whatever the first one answered.
    launched_ = true;
    const bool ok = delegate_ ? delegate_->didFinishLaunching(*this, options) : true;
    // An activation before launch reached no delegate, so it is reported here.
    if (state_ == ApplicationState::Active && delegate_) delegate_->didBecomeActive(*this);
    return ok;
}

void Application::terminate() {
    if (terminated_) return;
    terminated_ = true;
    if (delegate_) delegate_->willTerminate(*this);
}

void Application::updateState(bool windowActive, bool windowHiddenOrMinimised) {
    // Hidden or minimised wins even if the window also counts as active.
    const ApplicationState next = windowHiddenOrMinimised ? ApplicationState::Background
                                  : windowActive          ? ApplicationState::Active
                                                          : ApplicationState::Inactive;
    if (next == state_) return;
    // Walk through Inactive so that the delegate hears every step in order.
    if (state_ == ApplicationState::Active) {
        // Leaving events are sent before the state changes, so the delegate still reads Active
        // from state() here; didBecomeActive is sent after the change.
        if (launched_ && delegate_) delegate_->willResignActive(*this);
        setState(ApplicationState::Inactive);
        if (next == ApplicationState::Background) {
            if (launched_ && delegate_) delegate_->didEnterBackground(*this);
            setState(ApplicationState::Background);
        }
    } else if (state_ == ApplicationState::Background) {
        if (launched_ && delegate_) delegate_->willEnterForeground(*this);
        setState(ApplicationState::Inactive);
        if (next == ApplicationState::Active) {
            setState(ApplicationState::Active);
            if (launched_ && delegate_) delegate_->didBecomeActive(*this);
        }
    } else {  // Inactive
        if (next == ApplicationState::Active) {
            setState(ApplicationState::Active);
            if (launched_ && delegate_) delegate_->didBecomeActive(*this);
        } else {
            if (launched_ && delegate_) delegate_->didEnterBackground(*this);
            setState(ApplicationState::Background);
        }
    }
}

void Application::setState(ApplicationState s) {
    // Stored before the signal, so listeners that ask state() read the new value.
    state_ = s;
    emit stateChanged(s);
}

bool Application::openURL(const QUrl& url) {
    // Checked ahead of the replaceable opener, so a replacement too receives only addresses that
    // pass.
    if (!platform::isWebAddress(url)) return false;
    if (opener_) return opener_(url);
    return QDesktopServices::openUrl(url);
}

bool Application::handleOpenURL(const QUrl& url, const QString& sourceApplication) {
    return delegate_ ? delegate_->openURL(*this, url, sourceApplication) : false;
}

void Application::setBadgeNumber(int n) {
    badge_ = std::max(0, n);
    updateTitle();
}

void Application::setTitleName(const QString& name) {
    titleName_ = name;
    updateTitle();
}

void Application::updateTitle() {
    const QString app = QCoreApplication::applicationName();
    // Name "Ann", program "App" and badge 3 give "Ann - App (3)"; without a name it is "App (3)".
    const QString base = titleName_.isEmpty() ? app : QStringLiteral("%1 - %2").arg(titleName_, app);
    const QString title = badge_ > 0 ? QStringLiteral("%1 (%2)").arg(base).arg(badge_) : base;
    if (Window* w = keyWindow()) w->setWindowTitle(title);
    // Uses the member, not tray(), so changing the title never creates a tray icon.
    if (tray_) tray_->setToolTip(title);
}

QSystemTrayIcon* Application::tray() {
    // Made on first use; while the desktop offers no tray, each later call tries again.
    if (!tray_ && QSystemTrayIcon::isSystemTrayAvailable()) {
        tray_ = new QSystemTrayIcon(this);
        if (Window* w = keyWindow()) tray_->setIcon(w->windowIcon());
        connect(tray_, &QSystemTrayIcon::messageClicked, this, [this] {
            // Reports the newest notification still kept; once the list is cleared, a click
            // reaches no one.
            if (!delivered_.isEmpty() && delegate_) delegate_->didReceiveLocalNotification(*this, delivered_.last());
        });
        tray_->show();
        // Gives the new icon the title and badge set before it existed.
        updateTitle();
    }
    return tray_;
}

void Application::presentLocalNotification(const LocalNotification& n) {
    // Kept even when no tray can show it.
    delivered_ << n;
    if (QSystemTrayIcon* t = tray()) t->showMessage(n.title, n.body, QSystemTrayIcon::Information, 5000);
}

Window* Application::keyWindow() const {
    if (Window* m = Window::mainWindow()) return m;
    // Without a main window, the first added window still alive is used; destroyed ones have
    // become null and are passed over.
    for (const auto& w : windows_)
        if (w) return static_cast<Window*>(w.data());
    return nullptr;
}

void Application::addWindow(Window* w) { windows_ << w; }

}  // namespace platform
