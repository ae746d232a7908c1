/*
 * Shows camera pictures with everything outside a scan window dimmed, looks for a code in them and
 * hands its text to a callback. A camera picture goes from the callback in buildCamera to
 * submitFrame, which cuts it to the window, and on to decodeOnWorker, which reads it in the pool
 * and answers on the main thread. A picture the user supplies goes through decodePicture instead,
 * which ignores running_ and busy_. Both paths call stop() before the result block. busy_ lets one
 * camera picture be read at a time.
 */
#include "SNQRDecoder.h"

#include <QtCore/QLoggingCategory>
#include <QtGui/QImageReader>
#include <QtWidgets/QLabel>

#include "DiscoverImages.h"
#include "foundation/Guard.h"
#include "uikit/PNFrameTransform.h"
#include "barcode/BarcodeModule.h"
#include "foundation/Dispatch.h"
#include "media/MediaDevices.h"
#include "ui/Animation.h"
#include "ui/Images.h"

Q_LOGGING_CATEGORY(lcScanner, "pellion.discover.scanner")

namespace {

QWidget* scanDim(QWidget* parent, const QRectF& frame) {
    auto* v = new QWidget(parent);
    v->setAttribute(Qt::WA_StyledBackground);
    v->setStyleSheet(QStringLiteral("background: rgba(128, 128, 128, 128);"));
    PNView::setFrame(v, frame);
    return v;
}

}  // namespace

SNQRDecoder::SNQRDecoder(const QRectF& frame, const QRectF& scanFrame, QWidget* parent)
    : QWidget(parent), scanFrame_(scanFrame) {
    DiscoverImages::registerDrawnImages();
    PNView::setFrame(this, frame);
    // A QWidget subclass does not paint a style sheet background by itself; this attribute makes
    // it do so.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("background: black;"));
    // Later siblings are stacked above earlier ones, so the preview is made first and the strips,
    // the window and the label lie over it.
    preview_ = new QLabel(this);
    preview_->setGeometry(0, 0, int(frame.width()), int(frame.height()));
    preview_->setScaledContents(true);
    // The camera's callback draws into preview_, so the label must exist by now. The test of
    // camera_ further down relies on this call too.
    buildCamera();
    const double W = frame.width(), H = frame.height();
    const QRectF& w = scanFrame_;
    // Four strips surround the window without overlapping, so the half-transparent grey is nowhere
    // doubled. With a 320x480 view and a window at (60, 100) of 200x200 they are 320x100 above,
    // 60x200 on the left, 320x180 from y = 300 and 60x200 from x = 260.
    scanDim(this, QRectF(0, 0, W, w.top()));
    scanDim(this, QRectF(0, w.top(), w.left(), w.height()));
    scanDim(this, QRectF(0, w.bottom(), W, H - w.bottom()));
    scanDim(this, QRectF(w.right(), w.top(), W - w.right(), w.height()));
    auto* windowView = new QLabel(this);
    windowView->setPixmap(platform::Images::named(QStringLiteral("scan_code_bg.png")));
    windowView->setScaledContents(true);
    PNView::setFrame(windowView, w);
    auto* line = new QLabel(windowView);
    line->setPixmap(platform::Images::named(QStringLiteral("scan_line.png")));
    line->setScaledContents(true);
    // The line is a child of the window's label, so its position counts from the window's corner,
    // not the view's.
    PNView::setFrame(line, QRectF(10, 0, w.width() - 20, 1.5));
    line_ = line;
    if (!camera_) {
        noCameraLbl_ = new QLabel(this);
        noCameraLbl_->setTextFormat(Qt::PlainText);
        noCameraLbl_->setWordWrap(true);
        noCameraLbl_->setAlignment(Qt::AlignCenter);
        noCameraLbl_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
        noCameraLbl_->setText(kNoCameraText);
        PNView::setFrame(noCameraLbl_, QRectF(20, w.bottom() + 20, W - 40, 60));
    }
    lineTimer_ = platform::runOnMainAfter(kLineStartMs, platform::guard(this, [this] {
        animateLine();
    }));
}

SNQRDecoder::~SNQRDecoder() {
    running_ = false;
    if (camera_) camera_->stop();
}

void SNQRDecoder::buildCamera() {
    // The camera is destroyed with this view, and no picture comes after it.
    camera_ = platform::openCamera([this](const QImage& image) {
        // Pictures are displayed whether or not the scanner is running; decodeOnWorker is where a
        // stopped scanner turns them away.
        preview_->setPixmap(QPixmap::fromImage(image));
        submitFrame(image);
    });
}

void SNQRDecoder::animateLine() {
    if (!line_) return;
    const double top = lineDown_ ? scanFrame_.height() - 6 - line_->height() : 6;
    lineDown_ = !lineDown_;
    // The animation's step holds a QPointer, which turns null if the line is deleted during a
    // pass.
    QPointer<QWidget> line(line_);
    const QPoint from = line_->pos();
    const QPoint to(line_->x(), int(top));
    lineAnimation_ = platform::Animation::start(
        this, kLinePassMs,
        [line, from, to](double t) {
            if (line) line->move(from + (to - from) * t);
        },
        platform::guard(this, [this] {
            animateLine();
        }));
}

void SNQRDecoder::run() {
    // The camera runs only with an input; without one the pictures are scanned on request.
    running_ = true;
    // running_ is set first, so a picture delivered as soon as the camera starts is not refused.
    if (camera_) camera_->start();
}

void SNQRDecoder::stop() {
    running_ = false;
    if (camera_) camera_->stop();
}

QRectF SNQRDecoder::rectOfInterest(const QRectF& r, const QSizeF& view) {
    if (view.width() <= 0 || view.height() <= 0) return {};
    // The axes are swapped on purpose: a window (60, 100, 200, 200) in a 320x480 view gives about
    // (0.208, 0.188, 0.417, 0.625).
    return QRectF(r.y() / view.height(), r.x() / view.width(), r.height() / view.height(), r.width() / view.width());
}

QRectF SNQRDecoder::rectOfInterestByScanViewFrame(const QRectF& rect) const {
    return rectOfInterest(rect, QSizeF(width(), height()));
}

QRect SNQRDecoder::cropForWindow(const QSize& frame, const QSizeF& view, const QRectF& window) {
    if (frame.isEmpty() || view.isEmpty()) return {};
    // Aspect fill: the frame is scaled to cover the view and centred.
    const double scale = std::max(view.width() / frame.width(), view.height() / frame.height());
    // The offsets are what is cut from each side. A 640x480 frame in a 320x480 view has scale 1
    // and loses 160 left and right, so a window at (60, 100) of 200x200 is the frame's part at
    // (220, 100) of the same size.
    const double offX = (frame.width() * scale - view.width()) / 2;
    const double offY = (frame.height() * scale - view.height()) / 2;
    const QRectF inFrame((window.x() + offX) / scale, (window.y() + offY) / scale, window.width() / scale,
                         window.height() / scale);
    // Rounding goes outwards, so pixels on the window's edge are kept; the intersection then holds
    // the result inside the frame.
    return inFrame.toAlignedRect().intersected(QRect(QPoint(0, 0), frame));
}

std::optional<QString> SNQRDecoder::decodeImage(const QImage& image, const QRect& region) {
    // The product is taken in 64 bits, since the sides of a huge picture multiplied as int could
    // overflow and pass the limit.
    if (image.isNull() || qint64(image.width()) * image.height() > kMaxImagePixels) return std::nullopt;
    // A null region means the whole picture, while a region lying outside the picture leaves
    // nothing to read.
    const QRect part = region.isNull() ? image.rect() : region.intersected(image.rect());
    if (part.isEmpty()) return std::nullopt;
    const platform::BarcodeModule* reader = platform::barcodeModule();
    if (!reader) return std::nullopt;
    return reader->read(image, part);
}

void SNQRDecoder::decodeOnWorker(const QImage& image, const QRect& region) {
    // running_ is tested first, so a stopped scanner does not take the flag. A picture that comes
    // while another is being read is dropped, not queued.
    if (!running_ || busy_->exchange(true)) return;
    // The worker holds its own share of the flag and can clear it even after the view is gone.
    auto busy = busy_;
    // Made here, checked on the main thread after the pool's work.
    const auto found = platform::guard(this, [this](const QString& text) {
        // A code that arrives after stop() is dropped.
        if (!running_) return;
        qCInfo(lcScanner) << "code read," << text.size() << "characters";
        // Stopping comes before the block, so a block that calls run() again is not undone.
        stop();
        if (outputScanResult_) outputScanResult_(text, this);
    });
    // The picture is shared, not copied: the worker reads the window's part where it lies.
    platform::runInPool([found, busy, image, region] {
        const std::optional<QString> text = decodeImage(image, region);
        platform::runOnMain([found, busy, text] {
            // The flag is cleared with or without a code; otherwise no later camera picture would
            // be read.
            busy->store(false);
            if (text) found(*text);
        });
    });
}

void SNQRDecoder::submitFrame(const QImage& frame) {
    const QRect crop = cropForWindow(frame.size(), QSizeF(width(), height()), scanFrame_);
    if (crop.isEmpty()) return;
    decodeOnWorker(frame, crop);
}

void SNQRDecoder::decodePicture(const QImage& image) {
    auto answer = platform::guard(this, [this](const std::optional<QString>& text) {
        // An empty answer also covers the case of no barcode reader, which decodeImage reports in
        // the same way.
        if (!text) {
            if (outputNoCode_) outputNoCode_(this);
            return;
        }
        qCInfo(lcScanner) << "code read from a picture," << text->size() << "characters";
        stop();
        if (outputScanResult_) outputScanResult_(*text, this);
    });
    // Not the camera's turn-taking: each chosen picture is read and answered.
    platform::runInPool([answer, image] {
        const std::optional<QString> text = decodeImage(image);
        platform::runOnMain([answer, text] { answer(text); });
    });
}

// True means that the picture was accepted; whether it holds a code is told later through one of
// the two blocks.
bool SNQRDecoder::scanImage(const QImage& image) {
    if (image.isNull() || qint64(image.width()) * image.height() > kMaxImagePixels) return false;
    decodePicture(image);
    return true;
}

bool SNQRDecoder::scanImageFile(const QString& path) {
    QImageReader reader(path);
    // The size is asked for before the pixels are decoded, so an oversized file is refused without
    // the memory for it. A file whose size cannot be told is refused as well. 8000x5000 is just
    // allowed.
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > kMaxImagePixels) return false;
    const QImage image = reader.read();
    if (image.isNull()) return false;
    return scanImage(image);
}
