#pragma once
// The application delegate: the launch sequence (window, first-run defaults, the wipe after
// an update or on the first run, or the restored session with the home tabs over the login
// screen), the life-cycle answers (background, foreground, termination), the tap on a
// notification, the reachability and phone-call watches, URLs handed to the app, and the
// console log.
//
// The root navigation controller holds a Login_VC at its bottom for the whole run; the home
// tabs and every later screen are pushed above it. Main thread only.
//
// Sources (split along the lines of the work):
//   AppDelegate.cpp           launch and the shared state
//   AppDelegate_LifeCycle.cpp life cycle, notifications, watches, URLs, console log
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <functional>
#include <memory>

#include "ui/Application.h"

namespace platform {
class NavigationController;
class SystemCallMonitor;
class Window;
}  // namespace platform

class AppDelegate : public QObject, public platform::ApplicationDelegate {
    Q_OBJECT
public:
    static inline const QString kRemoteNotificationKey = QStringLiteral("remoteNotification");
    static inline const QString kPostWillEnterBackground = QStringLiteral("postWillEnterBackground");
    static inline const QString kPostWillEnterForeground = QStringLiteral("postWillEnterForeground");
    static inline const QString kNoNetworkText = QStringLiteral("目前网络不可用，请检查您的网络设置！");
    static inline const QString kMobileNetworkText = QStringLiteral("您正在使用2G/3G/4G网络上网");
    // Bursts of reachability changes within this time cause one bootstrap check.
    static constexpr qint64 kNetChangeDebounceMs = 2000;

    AppDelegate();
    ~AppDelegate() override;

    // The delegate of this run (the last one made and still alive).
    static AppDelegate* shared();

    // --- Launch ---
    bool didFinishLaunching(platform::Application& app, const QVariantMap& options) override;

    platform::Window* window() const;
    platform::NavigationController* rootNavController() const;
    QString deviceToken() const { return deviceToken_; }
    void setDeviceToken(const QString& token) { deviceToken_ = token; }
    bool fromBackground() const { return fromBackground_; }
    void setFromBackground(bool on) { fromBackground_ = on; }
    // Whether the network is reachable, as read at launch and kept by the reachability watch.
    // The launch reads it once the first screen has painted, or at once when asked before.
    bool isValidNetwork();
    void setIsValidNetwork(bool on) {
        isValidNetwork_ = on;
        networkRead_ = true;
    }
    bool isRepeatNetChange() const { return isRepeatNetChange_; }

    // Pushes new home tabs (animated) unless home tabs are on top.
    void gotoMainVC();
    bool isHomeViewController() const;

    // Where the launch and the reachability watch start a bootstrap download (the session's
    // download by default); tests count the starts.
    void setBootstrapDownloader(std::function<void()> downloader);

    // --- Life cycle (AppDelegate_LifeCycle.cpp) ---
    void willResignActive(platform::Application& app) override;
    void didEnterBackground(platform::Application& app) override;
    void willEnterForeground(platform::Application& app) override;
    void didBecomeActive(platform::Application& app) override {}
    void willTerminate(platform::Application& app) override;
    bool openURL(platform::Application& app, const QUrl& url, const QString& sourceApplication) override;
    // A click on a desktop notification: one carrying a remote payload ("aps") is handled as
    // the tap on that notification.
    void didReceiveLocalNotification(platform::Application& app,
                                     const platform::LocalNotification& n) override;

    // A remote notification: acted on only while the app is coming to the front.
    void didReceiveRemoteNotification(platform::Application& app, const QVariantMap& payload);
    void handleRemoteMsg(const QVariantMap& payload);
    void handleRemoteAction(const QVariantMap& action);
    void handleRemoteO2OMsg(const QVariantMap& action);

    void startNotificationNetwork();
    void reachabilityChanged();
    void checkSystemPhone();
    platform::SystemCallMonitor* callCenter() const { return callCenter_.get(); }

    QString loggingPath() const;
    void startLog();
    void finishLog();
    // Empties the console log (after an upload the server accepted); answers whether there
    // was a file to remove.
    bool deleteLogFile();

private:
    void writeFirstRunDefaults();
    void wipeLocalStores();
    void restoreSession();
    // The home tabs over the login screen, once, and the window's title naming the user: the
    // end of every login, the one typed and the one restored at launch.
    void showHome(bool animated);
    void showOwnNameInTitle();
    void downloadBootstrap();
    void downloadBootstrapAfterFirstPaint();
    void popCallScreenIfOnTop();
    void readNetworkAtLaunch();

    std::unique_ptr<platform::Window> window_;
    QPointer<platform::NavigationController> rootNavController_;
    QString deviceToken_ = QStringLiteral("");
    bool fromBackground_ = false;
    bool isValidNetwork_ = true;
    bool networkRead_ = false;
    bool isRepeatNetChange_ = false;
    bool watchingNetwork_ = false;
    std::unique_ptr<platform::SystemCallMonitor> callCenter_;
    std::function<void()> bootstrapDownloader_;
};
