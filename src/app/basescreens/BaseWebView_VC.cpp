/*
 * Shows one web page inside a screen and keeps the bar, the failure text and the left buttons in
 * step with it. An address goes through setRequestUrl, which either hands a checked URL to the web
 * view or blanks the page and shows a refusal. The web view's signals then reach the tracker,
 * which turns them into delegate calls that move the bar, and also the screen's own handlers,
 * which show or hide the failure view. The tracker also stops a request that stays silent too
 * long. The views exist only after viewDidLoad, so an address set earlier is kept and loaded
 * there.
 */
#include "basescreens/BaseWebView_VC.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QTextOption>
#include <QtGui/QPalette>

#include "foundation/Guard.h"
#include "foundation/PNApplicationExtension.h"
#include "uikit/PNButtonExtension.h"
#include "foundation/PNStringExtension.h"
#include "foundation/PNColor.h"
#include "uikit/PNIcon.h"
#include "foundation/PNIconCodes.h"
#include "foundation/Dispatch.h"
#include "ui/Button.h"
#include "ui/WebView.h"
#include "foundation/WebAddress.h"

using platform::Button;
using platform::WebView;

namespace {

constexpr double kNavIconSize = 25;
constexpr QSizeF kBackButtonSize(25, 30);
constexpr int kProgressBarHeight = 4;
constexpr qint64 kProgressStepMs = 16;

constexpr double kFailureMargin = 20;
constexpr double kFailureTop = 60;
constexpr int kFailureMessagePixels = 17;
constexpr int kFailureAddressPixels = 13;

// Both failure texts share this option. A long address without spaces has no word boundary to
// break at, so the wrap mode also lets it break inside a word.
QTextOption failureTextOption() {
    QTextOption option(Qt::AlignHCenter | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

QFont failureFont(int pixels) {
    QFont f;
    f.setPixelSize(pixels);
    return f;
}

// The height a text takes at `width`, wrapped as the failure view wraps it.
double failureTextHeight(const QString& text, const QFont& font, double width) {
    // Once the 20-point margins are taken off, a view narrower than 40 points leaves a negative
    // width, which counts as no height.
    if (text.isEmpty() || width <= 0) return 0;
    // The 1e6 height is only a bound too large to reach, so the result depends on the width and
    // the text alone.
    const QRectF r = QFontMetricsF(font).boundingRect(QRectF(0, 0, width, 1e6),
                                                      Qt::AlignHCenter | Qt::TextWrapAnywhere, text);
    return std::ceil(r.height());
}

// Takes the pointer by reference so that the caller's member ends up null; a timer that was never
// started is accepted too.
void invalidate(std::shared_ptr<platform::Timer>& timer) {
    if (timer) timer->invalidate();
    timer.reset();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// PNWebProgressView

PNWebProgressView::PNWebProgressView(QWidget* parent) : QWidget(parent) {
    // The bar lies over the top of the page, so taps on it have to pass through.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void PNWebProgressView::setBarColor(const QColor& color) {
    color_ = color;
    update();
}

// Sets the target and lets a repeating timer bring the drawn width up to it. The old timer is
// dropped first, so a new target arriving mid-move continues from the width now drawn.
void PNWebProgressView::setProgress(double value, bool animated) {
    progress_ = std::clamp(value, 0.0, 1.0);
    invalidate(step_);
    const auto settle = [this] {
        // A finished load needs no bar; a new one starts it again from the left.
        setVisible(progress_ > 0 && progress_ < 1);
        update();
    };
    // The bar glides only forwards. When a new load resets a bar drawn at 0.8 to 0, it jumps there
    // and hides instead of shrinking across the screen.
    if (!animated || progress_ < shown_) {
        shown_ = progress_;
        settle();
        return;
    }
    show();
    step_ = platform::Timer::schedule(kProgressStepMs, true, platform::guard(this, [this, settle] {
        const double left = progress_ - shown_;
        // Each tick covers 35% of what is left: from 0 towards 0.5 the bar draws 0.175, then about
        // 0.289. Such steps alone would never arrive, so the last 0.02 is taken in one go, which
        // lets the timer end.
        shown_ = left <= 0.02 ? progress_ : shown_ + left * 0.35;
        update();
        if (shown_ >= progress_) {
            invalidate(step_);
            settle();
        }
    }));
}

void PNWebProgressView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(QRectF(0, 0, width() * shown_, height()), color_);
}

// ---------------------------------------------------------------------------------------------
// PNWebFailureView

PNWebFailureView::PNWebFailureView(QWidget* parent) : QWidget(parent) { hide(); }

// The cut keeps the first 300 characters and adds the ellipsis, so a longer address is stored as
// 301 characters.
void PNWebFailureView::setFailure(const QString& message, const QString& address) {
    message_ = message;
    address_ = address.size() > kMaxAddressLength ? address.left(kMaxAddressLength) + QStringLiteral("…") : address;
    update();
}

// Worked out from the current width on each call, so a resized view needs no stored layout. A
// 320-point view leaves 280 points for the text.
QRectF PNWebFailureView::messageRect() const {
    const double w = width() - 2 * kFailureMargin;
    return QRectF(kFailureMargin, kFailureTop, w, failureTextHeight(message_, failureFont(kFailureMessagePixels), w));
}

// Follows the message's real height: a message 40 points high ends at 100, and the address starts
// at 110.
QRectF PNWebFailureView::addressRect() const {
    const double w = width() - 2 * kFailureMargin;
    const QRectF above = messageRect();
    return QRectF(kFailureMargin, above.bottom() + 10, w, failureTextHeight(address_, failureFont(kFailureAddressPixels), w));
}

void PNWebFailureView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), PNString::color(PNColor::c()->pn_page_light_bg()));
    p.setRenderHint(QPainter::TextAntialiasing);
    // drawText takes the texts as they stand: nothing in an address is read as markup.
    p.setPen(PNString::color(PNColor::c()->pn_text_black()));
    p.setFont(failureFont(kFailureMessagePixels));
    p.drawText(messageRect(), message_, failureTextOption());
    p.setPen(PNString::color(PNColor::c()->pn_text_gray1()));
    p.setFont(failureFont(kFailureAddressPixels));
    p.drawText(addressRect(), address_, failureTextOption());
}

// ---------------------------------------------------------------------------------------------
// PNWebViewProgress

PNWebViewProgress::PNWebViewProgress(WebView* webView, PNWebViewProgressDelegate* delegate)
    : webView_(webView), delegate_(delegate) {
    connect(webView, &WebView::loadStarted, this, [this] {
        if (webView_) delegate_->webViewDidStartLoad(webView_);
    });
    connect(webView, &WebView::progressChanged, this, [this](double p) {
        // Each sign of progress restarts the time-out, so it measures silence and not the whole
        // load. Progress 9 seconds into a request moves the limit to 19 seconds.
        if (waiting_) armTimeout();
        // The engine also says 100% when a load ends in failure; only a finished load is whole.
        if (p < 1) delegate_->webViewProgressUpdated(p);
    });
    // The time-out ends before the delegate is told, and the delegate hears of full progress
    // before it hears that the load finished.
    connect(webView, &WebView::loadFinished, this, [this] {
        invalidate(timeout_);
        waiting_ = false;
        delegate_->webViewProgressUpdated(1);
        if (webView_) delegate_->webViewDidFinishLoad(webView_);
    });
    connect(webView, &WebView::loadFailed, this, [this](const QUrl& url) {
        invalidate(timeout_);
        waiting_ = false;
        if (webView_) delegate_->webViewDidFailLoad(webView_, url);
    });
}

PNWebViewProgress::~PNWebViewProgress() { invalidate(timeout_); }

// Only this call sets waiting_, so a page opened by a link inside the web view runs without the
// time-out.
void PNWebViewProgress::beginRequest() {
    waiting_ = true;
    delegate_->webViewProgressUpdated(0);
    armTimeout();
}

void PNWebViewProgress::armTimeout() {
    invalidate(timeout_);
    timeout_ = platform::Timer::schedule(kRequestTimeoutMs, false, platform::guard(this, [this] {
        // The server has sent nothing for the whole time-out: give the request up.
        if (!waiting_ || !webView_) return;
        // Cleared before stop(), so that a progress signal raised while stopping cannot arm the
        // timer again.
        waiting_ = false;
        webView_->stop();
    }));
}

// ---------------------------------------------------------------------------------------------
// BaseWebView_VC

const QString BaseWebView_VC::kRefusedText = QStringLiteral("无法打开此地址");
const QString BaseWebView_VC::kFailedText = QStringLiteral("网页加载失败");

BaseWebView_VC::BaseWebView_VC(QObject* parent) : BaseViewController(parent) {}

BaseWebView_VC::~BaseWebView_VC() {
    invalidate(rebuild_);
    progress_.reset();  // before the web view it watches goes with the screen's view
}

WebView* BaseWebView_VC::webView() const { return webView_; }

QUrl BaseWebView_VC::loadableUrl(const QString& address) {
    const QUrl url(PNApplication::availableURLString(address));
    return platform::isWebAddress(url) ? url : QUrl();
}

void BaseWebView_VC::viewDidLoad() {
    BaseViewController::viewDidLoad();
    webView_ = new WebView(view());
    // The tracker connects to the web view before the screen does below, and Qt calls slots in
    // connection order. The webViewDidFailLoad hook of a derived screen therefore runs before the
    // failure view is shown.
    progress_ = std::make_unique<PNWebViewProgress>(webView_, this);
    webView_->setGeometry(viewFrame().toRect());
    webView_->setAutoFillBackground(true);
    QPalette pal = webView_->palette();
    pal.setColor(QPalette::Window, Qt::black);
    webView_->setPalette(pal);
    webView_->show();

    failureView_ = new PNWebFailureView(view());
    failureView_->setGeometry(viewFrame().toRect());
    connect(webView_, &WebView::loadStarted, this, [this] {
        // Any other page coming in takes the failure away.
        if (!blankingRefused_ && failureView_) failureView_->hide();
    });
    connect(webView_, &WebView::loadFinished, this, [this] { blankingRefused_ = false; });
    // The blank page put in after a refusal may itself report a failure; that one is swallowed, or
    // it would replace the refusal text with the general one.
    connect(webView_, &WebView::loadFailed, this, [this](const QUrl& url) {
        if (blankingRefused_) {
            blankingRefused_ = false;
            return;
        }
        showFailure(kFailedText, url.toString());
    });

    progressView_ = new PNWebProgressView(view());
    progressView_->setBarColor(PNString::color(PNColor::c()->pn_common()));
    progressView_->setGeometry(0, 0, int(viewWidth()), kProgressBarHeight);
    progressView_->raise();

    attachLeftButtons();
    // Picks up an address that was set before the view existed; setRequestUrl only stored it then
    // and left requestedUrl_ false.
    if (!requestedUrl_ && !requestUrl_.isEmpty()) setRequestUrl(requestUrl_);
}

void BaseWebView_VC::setRequestUrl(const QString& address) {
    requestUrl_ = address;
    if (!webView_) {
        requestedUrl_ = false;
        return;
    }
    progressView_->setProgress(0, false);
    const QUrl url = loadableUrl(address);
    if (url.isValid()) {
        // A refusal just before may have left the flag set, and then a failure of this new load
        // would be swallowed.
        blankingRefused_ = false;
        failureView_->hide();
        // Has to come before load(), so that the tracker is already waiting when the first signals
        // arrive.
        progress_->beginRequest();
        webView_->load(url);
    } else {
        // Not a web address: nothing is opened, and the last page does not stay behind.
        blankingRefused_ = true;
        // The flag above must be set before this call, since the blank page's own loadStarted
        // would otherwise hide the failure view.
        webView_->loadHtml(QString());
        showFailure(kRefusedText, address);
    }
    requestedUrl_ = true;
}

void BaseWebView_VC::showFailure(const QString& message, const QString& address) {
    if (!failureView_) return;
    failureView_->setFailure(message, address);
    failureView_->show();
    // The failure view goes over the page, then the bar goes back over the failure view; the order
    // of the two raises matters.
    failureView_->raise();
    if (progressView_) progressView_->raise();
}

void BaseWebView_VC::webViewProgressUpdated(double progress) {
    if (progressView_) progressView_->setProgress(progress, true);
}

// Builds the whole left side anew from the history as it is now, so it has to be called again
// whenever the close item may need to come or go.
void BaseWebView_VC::attachLeftButtons() {
    const auto theme = PNColor::c();
    Button* back = PNButton::buttonWithType(Button::Type::Custom, kBackButtonSize);
    back->setImage(QPixmap::fromImage(
        PNIcon::imageWithCodeHexColor(PNIconCodes::E884, theme->pn_navbar_icon_n(), kNavIconSize)));
    back->setImage(QPixmap::fromImage(
                       PNIcon::imageWithCodeHexColor(PNIconCodes::E884, theme->pn_navbar_icon_p(), kNavIconSize)),
                   platform::ControlStateFlag::Highlighted);
    back->onTouchUpInside([this] { _handleBackAction(); });

    QList<QWidget*> items{back};
    if (webView_ && webView_->canGoBack()) {
        items << platform::NavigationItem::makeTextItem(QStringLiteral("关闭"), [this] { _handleCloseAction(); },
                                                        PNString::color(theme->pn_navbar_icon_n()),
                                                        PNString::color(theme->pn_navbar_icon_p()));
    }
    navigationItem()->setLeftItems(items);
}

void BaseWebView_VC::_handleBackAction() {
    if (!webView_ || !webView_->canGoBack()) {
        _handleCloseAction();
        return;
    }
    webView_->goBack();
    // Quick taps on back replace the pending rebuild, so one rebuild follows the last of them.
    // Running it later also keeps the back button from being replaced inside its own tap handler.
    // With pages A, B and C, stepping from C to B shows the close item because A remains; stepping
    // on to A removes it.
    invalidate(rebuild_);
    rebuild_ = platform::runOnMainAfter(kLeftButtonsRebuildMs, platform::guard(this, [this] {
        attachLeftButtons();
    }));
}

void BaseWebView_VC::_handleCloseAction() {
    // The loop below still uses this screen, so nothing run by back(), the back callback included,
    // may delete it on the spot.
    back();
    // A second tap on back or close while the screen slides away must do nothing.
    for (QWidget* item : navigationItem()->leftItems()) {
        if (auto* button = qobject_cast<Button*>(item)) button->removeAllActions();
        item->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    }
}
