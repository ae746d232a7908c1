#include "WebView.h"

#include <QtGui/QDesktopServices>
#include <QtWebEngineCore/QWebEnginePage>
#include <QtWebEngineCore/QWebEngineProfile>
#include <QtWebEngineCore/QWebEngineHistory>
#include <QtWebEngineWidgets/QWebEngineView>

namespace platform {

class WebView::Page : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;
    QStringList schemes;
    std::function<void(const QUrl&)> hook;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (hook && schemes.contains(url.scheme(), Qt::CaseInsensitive)) {
            hook(url);
            return false;
        }
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }
};

void WebView::ensureChromiumFlags() {
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu --disable-background-networking");
}

QWebEngineProfile* WebView::sharedProfile() {
    static QWebEngineProfile* profile = [] {
        auto* p = new QWebEngineProfile();  // off the record: nothing kept on disk
        p->setHttpCacheType(QWebEngineProfile::NoCache);
        return p;
    }();
    return profile;
}

WebView::WebView(QWidget* parent) : QWidget(parent) {
    view_ = new QWebEngineView(this);
    page_ = new Page(sharedProfile(), view_);
    view_->setPage(page_);
    connect(page_, &QWebEnginePage::loadStarted, this, [this] {
        loading_ = true;
        progress_ = 0;
        emit progressChanged(0);
        emit loadStarted();
    });
    connect(page_, &QWebEnginePage::loadProgress, this, [this](int p) {
        progress_ = p / 100.0;
        emit progressChanged(progress_);
    });
    connect(page_, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        loading_ = false;
        if (ok) {
            progress_ = 1;
            emit progressChanged(1);
            emit loadFinished();
        } else {
            emit loadFailed(page_->requestedUrl());
        }
    });
    connect(page_, &QWebEnginePage::titleChanged, this, &WebView::titleChanged);
    connect(page_, &QWebEnginePage::urlChanged, this, &WebView::urlChanged);
    resize(375, 603);
}

WebView::~WebView() {
    for (const QString& s : std::as_const(page_->schemes)) QDesktopServices::unsetUrlHandler(s);
    // The page goes before the view that shows it.
    view_->setPage(nullptr);
    delete page_;
}

void WebView::resizeEvent(QResizeEvent*) { view_->setGeometry(rect()); }

void WebView::load(const QUrl& url) { page_->load(url); }
void WebView::loadHtml(const QString& html, const QUrl& baseUrl) { page_->setHtml(html, baseUrl); }
void WebView::reload() { page_->triggerAction(QWebEnginePage::ReloadAndBypassCache); }
void WebView::stop() { page_->triggerAction(QWebEnginePage::Stop); }
bool WebView::canGoBack() const { return page_->history()->canGoBack(); }
void WebView::goBack() { page_->triggerAction(QWebEnginePage::Back); }
bool WebView::canGoForward() const { return page_->history()->canGoForward(); }
void WebView::goForward() { page_->triggerAction(QWebEnginePage::Forward); }
QUrl WebView::url() const { return page_->url(); }
QString WebView::title() const { return page_->title(); }

void WebView::runJavaScript(const QString& script, std::function<void(const QVariant&)> done) {
    if (done) page_->runJavaScript(script, [done = std::move(done)](const QVariant& v) { done(v); });
    else page_->runJavaScript(script);
}

void WebView::setHandledSchemes(const QStringList& schemes, std::function<void(const QUrl&)> hook) {
    for (const QString& s : std::as_const(page_->schemes)) QDesktopServices::unsetUrlHandler(s);
    page_->schemes = schemes;
    page_->hook = std::move(hook);
    // Links to schemes the engine does not know leave it as external URLs through the desktop
    // services; catch ours there (the most recent web view that asked gets them).
    for (const QString& s : schemes) QDesktopServices::setUrlHandler(s, this, "handleExternalUrl");
}

void WebView::handleExternalUrl(const QUrl& url) {
    if (page_->hook && page_->schemes.contains(url.scheme(), Qt::CaseInsensitive)) page_->hook(url);
}

}  // namespace platform
