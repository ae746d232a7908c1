/*
 * Runs a decoder across the whole view and acts on the text it reports. Without a camera, two
 * buttons hand the same decoder a picture from a file or the clipboard, so every result arrives
 * through the one callback into handleRichScanResult. There webAddressOf decides between the web
 * screen and an alert. The decoder is started and stopped with the screen's appearance.
 */
#include "RichScan_VC.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtCore/QUrl>

#include "basescreens/BaseWebView_VC.h"
#include "foundation/Guard.h"
#include "foundation/PNStringExtension.h"
#include "SNQRDecoder.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/PNFrameTransform.h"
#include "foundation/WebAddress.h"
#include "ui/Button.h"
#include "ui/FilePicker.h"

namespace {

platform::Button* scanButton(QWidget* parent, const QString& title, const QRectF& frame) {
    auto* b = new platform::Button(parent);
    b->setTitle(title);
    b->setTitleColor(Qt::white);
    b->setBackgroundColor(QColor(0x2e, 0xcc, 0x71));
    b->setCornerRadius(5);
    PNView::setFrame(b, frame);
    b->show();
    return b;
}

}  // namespace

RichScan_VC::RichScan_VC(QObject* parent) : BaseViewController(parent) {}

QRectF RichScan_VC::scanWindowFor(double w, double h) {
    const double a = 0.7 * w;
    // For a view of 375 by 667 the side is 262.5, with x at 56.25 and y at 200.1 - 131.25 = 68.85.
    return QRectF(0.5 * w - 0.5 * a, 0.3 * h - 0.5 * a, a, a);
}

void RichScan_VC::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitle(QStringLiteral("二维码/条码"));
    attachLeftBackButton();
    const double W = viewWidth(), H = viewHeight();
    decoder_ = new SNQRDecoder(QRectF(0, 0, W, H), scanWindowFor(W, H), view());
    decoder_->setOutputScanResult(platform::guard(this, [this](const QString& text, SNQRDecoder*) {
        handleRichScanResult(text);
    }));
    // Captures nothing from the screen, so unlike the other callbacks it needs no guard.
    decoder_->setOutputNoCode([](SNQRDecoder*) {
        AlertView_Alert::alertWithTitle(QStringLiteral("温馨提示"), kNoCodeText);
    });
    decoder_->show();
    if (!decoder_->hasCamera()) {
        const QRectF window = scanWindowFor(W, H);
        const double y = window.bottom() + 90;
        // The buttons share the width less 20 at each edge and a gap of 10: at 375 each is 162.5
        // wide, starting at 20 and 192.5.
        fileBtn_ = scanButton(view(), kFileButtonTitle, QRectF(20, y, (W - 50) / 2, 40));
        pasteBtn_ = scanButton(view(), kPasteButtonTitle, QRectF(30 + (W - 50) / 2, y, (W - 50) / 2, 40));
        fileBtn_->onTouchUpInside(platform::guard(this, [this] {
            _handlePickFile();
        }));
        pasteBtn_->onTouchUpInside(platform::guard(this, [this] {
            _handlePaste();
        }));
    }
}

void RichScan_VC::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    if (decoder_) decoder_->run();
}

void RichScan_VC::viewWillDisappear(bool animated) {
    BaseViewController::viewWillDisappear(animated);
    if (decoder_) decoder_->stop();
}

void RichScan_VC::_handlePickFile() {
    platform::FilePicker::pickImage(view(), platform::guard(this, [this](const QString& path) {
        // The decoder may be gone by the time the picker answers; an empty path means there is no
        // file to read.
        if (!decoder_ || path.isEmpty()) return;
        // False is reported as an unreadable picture. A readable one without a code is left to the
        // no-code callback set in viewDidLoad.
        if (!decoder_->scanImageFile(path)) AlertView_Alert::alertWithTitle(QStringLiteral("温馨提示"), QStringLiteral("无法读取该图片"));
    }));
}

void RichScan_VC::_handlePaste() {
    const QImage image = QGuiApplication::clipboard()->image();
    if (image.isNull() || !decoder_) {
        AlertView_Alert::alertWithTitle(QStringLiteral("温馨提示"), QStringLiteral("剪贴板中没有图片"));
        return;
    }
    if (!decoder_->scanImage(image)) AlertView_Alert::alertWithTitle(QStringLiteral("温馨提示"), QStringLiteral("无法读取该图片"));
}

QString RichScan_VC::webAddressOf(const QString& text) {
    const QString t = text.trimmed();
    // One address as a whole, by the app's own address pattern (a bar code's digits are none).
    if (t.isEmpty() || t.size() > 2048 || !PNString::isAvailableUrl(t)) return {};
    QUrl url(t, QUrl::StrictMode);
    // An address without a scheme is read as http; any other scheme is not opened.
    if (url.scheme().isEmpty()) url = QUrl(QStringLiteral("http://") + t, QUrl::StrictMode);
    if (!platform::isWebAddress(url)) return {};
    return url.toString(QUrl::FullyEncoded);
}

void RichScan_VC::handleRichScanResult(const QString& text) {
    const QString address = webAddressOf(text);
    if (!address.isEmpty()) {
        auto* web = new BaseWebView_VC;
        web->setRequestUrl(address);
        // The scanner leaves the stack only when the push has finished, as it is the screen the
        // push starts from.
        web->setPushFinish([](BaseViewController*) {
            PNNavigationController::removeBackViewControllerByClass<RichScan_VC>(rootNavController());
        });
        pushViewController(web, true);
        return;
    }
    QString shown = text;
    // A text of 1500 characters is shown as its first 1000 and an ellipsis; one of exactly 1000
    // stays whole.
    if (shown.size() > kMaxShownText) shown = shown.left(kMaxShownText) + QStringLiteral("…");
    AlertView_Alert::alertWithTitle(QStringLiteral("温馨提示"), shown);
}
