// The web engine of platform::WebView over Qt WebEngine, built as a library of its own and
// loaded off the main thread after the first paint, or when the first page is made.
#include <QtWebEngineCore/QWebEngineHistory>
#include <QtWebEngineCore/QWebEnginePage>
#include <QtWebEngineCore/QWebEngineProfile>
#include <QtQuick/QQuickWindow>
#include <QtWebEngineWidgets/QWebEngineView>

#include "ui/WebEngine.h"

namespace {

class Page : public QWebEnginePage {
public:
    Page(QWebEngineProfile* profile, QObject* parent, std::function<bool(const QUrl&)> accept)
        : QWebEnginePage(profile, parent), accept_(std::move(accept)) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (accept_ && !accept_(url)) return false;
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }

private:
    std::function<bool(const QUrl&)> accept_;
};

// The engine composes its pages in software (it runs without the GPU), and its view draws
// them the same way: a view drawn with OpenGL makes the window it is put in switch to OpenGL
// drawing, which destroys and re-creates that window (a visible flash) and makes the first
// page wait for a GL context on top of the engine's start. Asked for before any view exists.
void drawPagesInSoftware() {
    static const bool asked = [] {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        return true;
    }();
    Q_UNUSED(asked);
}

QWebEngineProfile* sharedProfile() {
    static QWebEngineProfile* profile = [] {
        auto* p = new QWebEngineProfile();  // off the record: nothing kept on disk
        p->setHttpCacheType(QWebEngineProfile::NoCache);
        return p;
    }();
    return profile;
}

class QtWebEngine final : public platform::WebEngine {
public:
    QtWebEngine(QWidget* parent, Events events) : events_(std::move(events)) {
        drawPagesInSoftware();
        view_ = new QWebEngineView(parent);
        page_ = new Page(sharedProfile(), view_, events_.acceptNavigation);
        view_->setPage(page_);
        QObject::connect(page_, &QWebEnginePage::loadStarted, view_, [this] {
            if (events_.loadStarted) events_.loadStarted();
        });
        QObject::connect(page_, &QWebEnginePage::loadProgress, view_, [this](int p) {
            if (events_.loadProgress) events_.loadProgress(p);
        });
        QObject::connect(page_, &QWebEnginePage::loadFinished, view_, [this](bool ok) {
            if (events_.loadFinished) events_.loadFinished(ok);
        });
        QObject::connect(page_, &QWebEnginePage::titleChanged, view_, [this](const QString& t) {
            if (events_.titleChanged) events_.titleChanged(t);
        });
        QObject::connect(page_, &QWebEnginePage::urlChanged, view_, [this](const QUrl& u) {
            if (events_.urlChanged) events_.urlChanged(u);
        });
    }
    ~QtWebEngine() override {
        // The page goes before the view that shows it.
        view_->setPage(nullptr);
        delete page_;
        delete view_;
    }

    QWidget* widget() override { return view_; }
    void load(const QUrl& url) override { page_->load(url); }
    void loadHtml(const QString& html, const QUrl& baseUrl) override { page_->setHtml(html, baseUrl); }
    void reload() override { page_->triggerAction(QWebEnginePage::ReloadAndBypassCache); }
    void stop() override { page_->triggerAction(QWebEnginePage::Stop); }
    bool canGoBack() const override { return page_->history()->canGoBack(); }
    void goBack() override { page_->triggerAction(QWebEnginePage::Back); }
    bool canGoForward() const override { return page_->history()->canGoForward(); }
    void goForward() override { page_->triggerAction(QWebEnginePage::Forward); }
    QUrl url() const override { return page_->url(); }
    QUrl requestedUrl() const override { return page_->requestedUrl(); }
    QString title() const override { return page_->title(); }
    void runJavaScript(const QString& script, std::function<void(const QVariant&)> done) override {
        if (done) page_->runJavaScript(script, [done = std::move(done)](const QVariant& v) { done(v); });
        else page_->runJavaScript(script);
    }

private:
    Events events_;
    QWebEngineView* view_;
    Page* page_;
};

}  // namespace

extern "C" Q_DECL_EXPORT platform::WebEngine* pellion_make_web_engine(QWidget* parent,
                                                                      platform::WebEngine::Events events) {
    return new QtWebEngine(parent, std::move(events));
}
