#include "WebView.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLoggingCategory>
#include <QtGui/QDesktopServices>

#include <utility>

#include "WebEngine.h"
#include "Window.h"
#include "foundation/Dispatch.h"
#include "foundation/Guard.h"
#include "foundation/ModuleLibrary.h"

Q_LOGGING_CATEGORY(lcWebView, "pellion.webview")

namespace platform {

namespace {

// The engine library's factory, loaded once from the program's folder (or the library path);
// null when it cannot be loaded. The library stays loaded for the life of the program. Any
// thread may ask first; one that asks meanwhile waits for that load.
WebEngineFactory engineFactory() {
    static const WebEngineFactory factory = [] {
        const auto make = reinterpret_cast<WebEngineFactory>(loadModuleEntry(kWebEngineLibraryName, kWebEngineFactoryName));
        if (!make) qCWarning(lcWebView) << "the web engine library cannot be loaded: web pages stay blank";
        return make;
    }();
    return factory;
}

// Qt's engine shares OpenGL contexts with the application, which Qt sets up only when asked
// before the application is made. Linked in, the engine asks by itself before main runs;
// loaded later, it is asked for here, in every program that can make a web view.
void shareOpenGLContextsForTheEngine() { QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); }
Q_CONSTRUCTOR_FUNCTION(shareOpenGLContextsForTheEngine)

// Whether a page was made in this process, which started the engine. Main thread only.
bool engineStarted = false;

}  // namespace

bool WebView::loadEngine() { return engineFactory() != nullptr; }

void WebView::loadEngineAfterFirstPaint(Window* window) {
    window->afterFirstPaint([] { runInPoolAfter(kEngineLoadDelayMs, [] { loadEngine(); }); });
}

void WebView::ensureChromiumFlags() {
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) qputenv("QTWEBENGINE_CHROMIUM_FLAGS", kChromiumFlags);
}

WebView::WebView(QWidget* parent) : QWidget(parent) {
    WebEngine::Events events;
    events.loadStarted = [this] {
        loading_ = true;
        progress_ = 0;
        emit progressChanged(0);
        emit loadStarted();
    };
    events.loadProgress = [this](int p) {
        progress_ = p / 100.0;
        emit progressChanged(progress_);
    };
    events.loadFinished = [this](bool ok) {
        loading_ = false;
        if (ok) {
            progress_ = 1;
            emit progressChanged(1);
            emit loadFinished();
        } else {
            emit loadFailed(engine_->requestedUrl());
        }
    };
    events.titleChanged = [this](const QString& t) { emit titleChanged(t); };
    events.urlChanged = [this](const QUrl& u) { emit urlChanged(u); };
    events.acceptNavigation = [this](const QUrl& url) {
        if (hook_ && schemes_.contains(url.scheme(), Qt::CaseInsensitive)) {
            hook_(url);
            return false;
        }
        return true;
    };
    resize(375, 603);
    events_ = std::move(events);
    make_ = engineFactory();
    if (!make_) return;
    if (engineStarted) {
        makeEngine();
        return;
    }
    // Two turns of the event loop: in the first, what the view's maker sent goes out (sockets
    // are written as the loop runs), so that the server answers while the engine starts.
    runOnMain(guard(this, [this] { runOnMain(guard(this, [this] { makeEngine(); })); }));
}

void WebView::makeEngine() {
    if (engine_ || !make_) return;
    engineStarted = true;
    engine_.reset(make_(this, std::move(events_)));
    make_ = nullptr;
    QWidget* page = engine_->widget();
    page->setGeometry(rect());
    page->show();
    if (const auto load = std::exchange(pendingLoad_, nullptr)) load();
    pendingUrl_ = QUrl();
    for (auto& [script, done] : std::exchange(pendingScripts_, {})) engine_->runJavaScript(script, std::move(done));
}

WebView::~WebView() {
    for (const QString& s : std::as_const(schemes_)) QDesktopServices::unsetUrlHandler(s);
    engine_.reset();
}

void WebView::resizeEvent(QResizeEvent*) {
    if (engine_) engine_->widget()->setGeometry(rect());
}

void WebView::load(const QUrl& url) {
    if (engine_) {
        engine_->load(url);
    } else if (make_) {
        pendingUrl_ = url;
        pendingLoad_ = [this, url] { engine_->load(url); };
    } else {
        emit loadFailed(url);
    }
}
void WebView::loadHtml(const QString& html, const QUrl& baseUrl) {
    if (engine_) {
        engine_->loadHtml(html, baseUrl);
    } else if (make_) {
        pendingUrl_ = baseUrl;
        pendingLoad_ = [this, html, baseUrl] { engine_->loadHtml(html, baseUrl); };
    } else {
        emit loadFailed(baseUrl);
    }
}
void WebView::reload() {
    if (engine_) engine_->reload();
}
void WebView::stop() {
    if (engine_) engine_->stop();
    pendingLoad_ = nullptr;
    pendingUrl_ = QUrl();
}
bool WebView::canGoBack() const { return engine_ && engine_->canGoBack(); }
void WebView::goBack() {
    if (engine_) engine_->goBack();
}
bool WebView::canGoForward() const { return engine_ && engine_->canGoForward(); }
void WebView::goForward() {
    if (engine_) engine_->goForward();
}
QUrl WebView::url() const { return engine_ ? engine_->url() : pendingUrl_; }
QString WebView::title() const { return engine_ ? engine_->title() : QString(); }

void WebView::runJavaScript(const QString& script, std::function<void(const QVariant&)> done) {
    if (engine_) engine_->runJavaScript(script, std::move(done));
    else if (make_) pendingScripts_.append({script, std::move(done)});
    else if (done) done(QVariant());
}

void WebView::setHandledSchemes(const QStringList& schemes, std::function<void(const QUrl&)> hook) {
    for (const QString& s : std::as_const(schemes_)) QDesktopServices::unsetUrlHandler(s);
    schemes_ = schemes;
    hook_ = std::move(hook);
    // Links to schemes the engine does not know leave it as external URLs through the desktop
    // services; catch ours there (the most recent web view that asked gets them).
    for (const QString& s : schemes) QDesktopServices::setUrlHandler(s, this, "handleExternalUrl");
}

void WebView::handleExternalUrl(const QUrl& url) {
    if (hook_ && schemes_.contains(url.scheme(), Qt::CaseInsensitive)) hook_(url);
}

}  // namespace platform
