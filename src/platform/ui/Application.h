#pragma once
// The one application object: its state (active, inactive, background), the life-cycle events
// its delegate receives, opening links on the desktop, the badge number and local
// notifications.
//
// State follows the main window: shown and active is Active; shown but not focused is
// Inactive; minimised or hidden is Background. The delegate hears the platform's sequence:
//   Active -> Inactive:     willResignActive
//   Inactive -> Background: didEnterBackground   (Active -> Background passes Inactive first)
//   Background -> Inactive: willEnterForeground
//   Inactive -> Active:     didBecomeActive
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>

#include <functional>

class QSystemTrayIcon;

namespace platform {

class Window;
class Application;

enum class ApplicationState { Active, Inactive, Background };

// A local notification: shown through the desktop's notification area.
struct LocalNotification {
    QString title;
    QString body;
    QVariantMap userInfo;
};

// What the app's delegate hears. Every operation has an empty default.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool didFinishLaunching(Application& app, const QVariantMap& options) { return true; }
    virtual void willResignActive(Application& app) {}
    virtual void didEnterBackground(Application& app) {}
    virtual void willEnterForeground(Application& app) {}
    virtual void didBecomeActive(Application& app) {}
    virtual void willTerminate(Application& app) {}
    // A URL handed to the app (on the command line or by another program); answer whether it
    // was handled.
    virtual bool openURL(Application& app, const QUrl& url, const QString& sourceApplication) { return false; }
    // The user clicked a local notification the app showed.
    virtual void didReceiveLocalNotification(Application& app, const LocalNotification& n) {}
};

class Application : public QObject {
    Q_OBJECT
public:
    static Application& shared();

    // Not owned. Set before launch().
    void setDelegate(ApplicationDelegate* d) { delegate_ = d; }
    ApplicationDelegate* delegate() const { return delegate_; }

    // Runs didFinishLaunching once, then the state events of the current window state.
    bool launch(const QVariantMap& options = {});
    // Runs willTerminate once (also on the main window's close and on application quit).
    void terminate();

    ApplicationState state() const { return state_; }
    // Driven by the main window; tests may call it directly.
    void updateState(bool windowActive, bool windowHiddenOrMinimised);

    // Opens an http or https link with the desktop's browser; any other scheme, or a text that
    // does not parse, is refused (false). Tests replace the opener to see what would open.
    bool openURL(const QUrl& url);
    void setUrlOpener(std::function<bool(const QUrl&)> opener) { opener_ = std::move(opener); }
    // Hands a URL given to the program to the delegate.
    bool handleOpenURL(const QUrl& url, const QString& sourceApplication = {});

    // The unread badge: shown as "(n)" after the main window's title and in the tray tooltip;
    // 0 hides it.
    int badgeNumber() const { return badge_; }
    void setBadgeNumber(int n);
    // Whose window it is, put before the program's name in the title ("name - Pellion"); empty
    // for none (the login screen). The one place the main window's title is composed, so the
    // badge and the name never overwrite each other.
    void setTitleName(const QString& name);

    // Shows the notification now through the tray (when the desktop has one) and keeps it in
    // deliveredNotifications(). A click on it reaches the delegate.
    void presentLocalNotification(const LocalNotification& n);
    QList<LocalNotification> deliveredNotifications() const { return delivered_; }
    void clearDeliveredNotifications() { delivered_.clear(); }

    Window* keyWindow() const;
    // Called by Window's constructor.
    void addWindow(Window* w);

signals:
    void stateChanged(platform::ApplicationState state);

private:
    Application();
    void setState(ApplicationState s);
    void updateTitle();
    QSystemTrayIcon* tray();

    ApplicationDelegate* delegate_ = nullptr;
    ApplicationState state_ = ApplicationState::Inactive;
    bool launched_ = false;
    bool terminated_ = false;
    int badge_ = 0;
    QString titleName_;
    std::function<bool(const QUrl&)> opener_;
    QList<LocalNotification> delivered_;
    QList<QPointer<QObject>> windows_;
    QSystemTrayIcon* tray_ = nullptr;
};

}  // namespace platform
