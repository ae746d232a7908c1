#pragma once
// A screen that shows one web page: a full-screen web view under the navigation bar, a thin
// load-progress bar at its top, a back button that first steps back through the page's own
// history and a "关闭" item that leaves the screen at once.
//
//   auto* web = new BaseWebView_VC;
//   web->setRequestUrl("example.org/help");   // "http://" is put in front
//   BaseViewController::pushViewController(web, "帮助");
//
// Only addresses that parse as http or https are loaded; anything else (file:, javascript:,
// ftp:) is refused. A refused address or a failed load shows what went wrong in the page area,
// with the address as plain text; back and close keep working. Pages are always fetched from
// the network, never from a cache.
// Derived screens react to the page by overriding the web-view hooks below.
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

#include <memory>

#include "basescreens/BaseViewController.h"

namespace platform {
class WebView;
class Timer;
}  // namespace platform

// The thin bar that shows how far a page has loaded (0 to 1), drawn in one colour.
class PNWebProgressView : public QWidget {
    Q_OBJECT
public:
    explicit PNWebProgressView(QWidget* parent = nullptr);
    double progress() const { return progress_; }
    // Animated moves grow the bar over a short time; a finished bar fades away.
    void setProgress(double value, bool animated);
    void setBarColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double progress_ = 0;
    double shown_ = 0;  // the width drawn, which follows progress_ when animated
    QColor color_;
    std::shared_ptr<platform::Timer> step_;
};

// What the page area shows when a page cannot be shown: a line saying why and the address,
// drawn as plain text and wrapped anywhere, so that no address can break out of the page.
class PNWebFailureView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxAddressLength = 300;
    explicit PNWebFailureView(QWidget* parent = nullptr);
    void setFailure(const QString& message, const QString& address);
    QString message() const { return message_; }
    // The address as shown (cut with "…" beyond kMaxAddressLength characters).
    QString shownAddress() const { return address_; }
    // Where the two texts are drawn, in the view's points.
    QRectF messageRect() const;
    QRectF addressRect() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString message_, address_;
};

// Receives what the load-progress tracker passes on.
class PNWebViewProgressDelegate {
public:
    virtual ~PNWebViewProgressDelegate() = default;
    virtual void webViewProgressUpdated(double progress) = 0;
    // The web view's own calls, passed on unchanged.
    virtual void webViewDidStartLoad(platform::WebView*) {}
    virtual void webViewDidFinishLoad(platform::WebView*) {}
    virtual void webViewDidFailLoad(platform::WebView*, const QUrl&) {}
};

// Watches one web view and reports an estimated load progress from 0 to 1, passing every
// load call on to its delegate. A request that makes no progress for the time-out is stopped
// and reported as failed.
class PNWebViewProgress : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kRequestTimeoutMs = 10000;

    PNWebViewProgress(platform::WebView* webView, PNWebViewProgressDelegate* delegate);
    ~PNWebViewProgress() override;
    // Called when a new request is handed to the web view: progress starts from 0 and the
    // time-out runs.
    void beginRequest();

private:
    void armTimeout();
    QPointer<platform::WebView> webView_;
    PNWebViewProgressDelegate* delegate_;
    std::shared_ptr<platform::Timer> timeout_;
    bool waiting_ = false;
};

class BaseWebView_VC : public BaseViewController, public PNWebViewProgressDelegate {
    Q_OBJECT
public:
    // The rebuild of the left items after a step back in the history.
    static constexpr qint64 kLeftButtonsRebuildMs = 10;

    explicit BaseWebView_VC(QObject* parent = nullptr);
    ~BaseWebView_VC() override;

    platform::WebView* webView() const;
    PNWebViewProgress* progress() const { return progress_.get(); }
    PNWebProgressView* progressView() const { return progressView_; }
    QString requestUrl() const { return requestUrl_; }
    // Loads the address at once when the view exists, else when it loads.
    void setRequestUrl(const QString& address);
    bool requestedUrl() const { return requestedUrl_; }
    // The URL an address text is loaded as; invalid when it is not http or https.
    static QUrl loadableUrl(const QString& address);

    // Back (and, when the page has history, "关闭") on the left of the navigation bar.
    void attachLeftButtons();
    // Over the page area while a refused address or a failed load is shown; hidden otherwise.
    PNWebFailureView* failureView() const { return failureView_; }
    static const QString kRefusedText;
    static const QString kFailedText;

    void webViewProgressUpdated(double progress) override;

protected:
    void viewDidLoad() override;
    void _handleBackAction();
    void _handleCloseAction();

private:
    void showFailure(const QString& message, const QString& address);
    QPointer<platform::WebView> webView_;
    std::unique_ptr<PNWebViewProgress> progress_;
    QPointer<PNWebProgressView> progressView_;
    QPointer<PNWebFailureView> failureView_;
    bool blankingRefused_ = false;  // the blank page after a refusal keeps the failure shown
    QString requestUrl_;
    bool requestedUrl_ = false;
    std::shared_ptr<platform::Timer> rebuild_;
};
