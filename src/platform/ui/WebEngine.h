#pragma once
// The web engine behind platform::WebView. It lives in a library of its own
// (libpellion_webengine, next to the program), which WebView loads after the first paint or when
// the first page is made, so that the program starts without the engine's libraries.
#include <QtCore/QUrl>
#include <QtCore/QVariant>
#include <QtWidgets/QWidget>

#include <functional>

namespace platform {

class WebEngine {
public:
    // What the page reports, on the main thread.
    struct Events {
        std::function<void()> loadStarted;
        std::function<void(int percent)> loadProgress;
        std::function<void(bool ok)> loadFinished;
        std::function<void(const QString& title)> titleChanged;
        std::function<void(const QUrl& url)> urlChanged;
        // Asked before each navigation; false keeps it from loading.
        std::function<bool(const QUrl& url)> acceptNavigation;
    };

    virtual ~WebEngine() = default;
    // The engine's view, a child of the parent it was made with.
    virtual QWidget* widget() = 0;
    virtual void load(const QUrl& url) = 0;
    virtual void loadHtml(const QString& html, const QUrl& baseUrl) = 0;
    virtual void reload() = 0;
    virtual void stop() = 0;
    virtual bool canGoBack() const = 0;
    virtual void goBack() = 0;
    virtual bool canGoForward() const = 0;
    virtual void goForward() = 0;
    virtual QUrl url() const = 0;
    virtual QUrl requestedUrl() const = 0;
    virtual QString title() const = 0;
    // `done`, when set, gets the script's result converted to QVariant.
    virtual void runJavaScript(const QString& script, std::function<void(const QVariant&)> done) = 0;
};

// The library's one entry point, found by the name below.
using WebEngineFactory = WebEngine* (*)(QWidget* parent, WebEngine::Events events);
inline constexpr char kWebEngineFactoryName[] = "pellion_make_web_engine";
inline constexpr char kWebEngineLibraryName[] = "pellion_webengine";

}  // namespace platform
