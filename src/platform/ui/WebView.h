#pragma once
// A web page inside a screen, over Qt WebEngine. It loads addresses, reports progress (0 to 1),
// the title, and finished or failed loads, goes back through its history, and hands the
// schemes the app handles itself to a hook instead of loading them.
//
// The engine's library (ui/WebEngine.h) is loaded after the program's first paint, off the main
// thread, or else with the first web view, so that the program starts without it; where it
// cannot be loaded the view stays blank and every load fails. The engine itself starts with the
// first web view, a moment after that view is made (see WebView()).
// Pages are always fetched from the network: the shared profile keeps no HTTP cache.
// QTWEBENGINE_CHROMIUM_FLAGS gets the flags this program needs to run offscreen and as root
// (see ensureChromiumFlags) unless the environment already sets them.
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

#include "WebEngine.h"

namespace platform {

class Window;

class WebView : public QWidget {
    Q_OBJECT
public:
    // The first view of the process starts the engine, which holds the main thread for a quarter
    // of a second to a second (the engine waits for its helper process to start). That view
    // makes its page two turns of the event loop later, so that what made it goes on first (the
    // screen starts sliding in, the page's address is asked of the server) and the page loads
    // as soon as the engine stands; what the view is asked meanwhile is done then.
    // Later views make their page at once.
    explicit WebView(QWidget* parent = nullptr);
    ~WebView() override;

    // Sets QTWEBENGINE_CHROMIUM_FLAGS to kChromiumFlags when unset; call before the
    // QApplication is made.
    static void ensureChromiumFlags();
    // No sandbox (the program may run as root), no GPU (offscreen and virtual displays), no
    // traffic the pages did not ask for, and one helper process started with the engine instead
    // of two: the engine's start waits on its helper, which loads the whole engine library
    // again, and the second (for helpers run without a sandbox, which no page here starts) only
    // competed with the first for the processor.
    static constexpr char kChromiumFlags[] =
        "--no-sandbox --disable-gpu --disable-background-networking --no-unsandboxed-zygote";
    // Loads the engine's libraries now, on the calling thread (any thread): their loading and
    // linking is a tenth of a second that the first page then does not wait for. The engine
    // itself starts with the first page, on the main thread as it must. False when the
    // library cannot be loaded.
    static bool loadEngine();
    // loadEngine on a pool thread a while after the window's first paint, once a launch's own
    // work after it is done. A process that quits at its first paint never loads them.
    static void loadEngineAfterFirstPaint(Window* window);
    static constexpr qint64 kEngineLoadDelayMs = 300;

    void load(const QUrl& url);
    void loadHtml(const QString& html, const QUrl& baseUrl = {});
    void reload();
    void stop();
    bool canGoBack() const;
    void goBack();
    bool canGoForward() const;
    void goForward();
    QUrl url() const;
    QString title() const;
    double progress() const { return progress_; }
    bool isLoading() const { return loading_; }
    // Runs script in the page; the result (converted to QVariant) goes to `done`.
    void runJavaScript(const QString& script, std::function<void(const QVariant&)> done = {});

    // Navigations to these schemes go to the hook and are not loaded.
    void setHandledSchemes(const QStringList& schemes, std::function<void(const QUrl&)> hook);

    // Receives links of the handled schemes that the engine passes to the desktop.
    Q_INVOKABLE void handleExternalUrl(const QUrl& url);

signals:
    void loadStarted();
    void progressChanged(double progress);
    void titleChanged(const QString& title);
    void urlChanged(const QUrl& url);
    void loadFinished();
    void loadFailed(const QUrl& url);

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void makeEngine();
    std::unique_ptr<WebEngine> engine_;
    // Until the page is made: its maker, and what was asked of it meanwhile.
    WebEngineFactory make_ = nullptr;
    WebEngine::Events events_;
    std::function<void()> pendingLoad_;
    QUrl pendingUrl_;
    QList<std::pair<QString, std::function<void(const QVariant&)>>> pendingScripts_;
    QStringList schemes_;
    std::function<void(const QUrl&)> hook_;
    double progress_ = 0;
    bool loading_ = false;
};

}  // namespace platform
