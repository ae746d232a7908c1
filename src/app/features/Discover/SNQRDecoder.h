#pragma once
// The code scanner's view: the camera's picture (when the machine has a camera), dimmed
// outside a square scan window with a scan line sweeping inside it. Codes are looked for only
// inside the window, on a worker thread: QR, EAN-13, EAN-8 and Code 128, in that order. A
// detection stops the scanner, so one run yields one result. Without a camera the view says
// so, and a picture file or a pasted picture is scanned the same way.
#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
namespace platform {
class Animation;
class CameraFeed;
class Button;
class Timer;
}  // namespace platform

class SNQRDecoder : public QWidget {
    Q_OBJECT
public:
    using ResultBlock = std::function<void(const QString& text, SNQRDecoder* decoder)>;
    static constexpr int kLinePassMs = 2000;
    static constexpr int kLineStartMs = 200;
    // A picture larger than this is not read (a crafted file could ask for gigabytes).
    static constexpr qint64 kMaxImagePixels = 40LL * 1000 * 1000;
    static inline const QString kNoCameraText = QStringLiteral("没有可用的摄像头，可从图片文件或剪贴板读取二维码");

    SNQRDecoder(const QRectF& frame, const QRectF& scanFrame, QWidget* parent = nullptr);
    ~SNQRDecoder() override;

    QRectF scanFrame() const { return scanFrame_; }
    void setOutputScanResult(ResultBlock block) { outputScanResult_ = std::move(block); }
    void run();
    void stop();
    bool isRunning() const { return running_; }
    bool hasCamera() const { return camera_ != nullptr; }
    // The camera's region of interest for a rectangle of this view: (y/H, x/W, h/H, w/W).
    QRectF rectOfInterestByScanViewFrame(const QRectF& rect) const;
    static QRectF rectOfInterest(const QRectF& rect, const QSizeF& viewSize);
    // The part of a camera frame that the scan window shows (the frame fills the view, cut to
    // its aspect).
    static QRect cropForWindow(const QSize& frame, const QSizeF& viewSize, const QRectF& window);

    // Looks for a code in the frame's window part, while running and not busy with another.
    void submitFrame(const QImage& frame);
    // A picture the user chose (a file or a pasted one) is scanned whenever asked, running or
    // not and whatever an earlier scan found: its code goes to the result block, and a picture
    // that holds none goes to this block, so that the user hears of it.
    using NoCodeBlock = std::function<void(SNQRDecoder* decoder)>;
    void setOutputNoCode(NoCodeBlock block) { outputNoCode_ = std::move(block); }
    // Reads a picture file (bounded) and scans all of it; false when it cannot be read.
    bool scanImageFile(const QString& path);
    // Scans a picture (a pasted one) as a whole; false when it is empty or too large.
    bool scanImage(const QImage& image);
    // The first code in the picture (or in its `region` when one is given), by the order of
    // kinds; nothing when there is none. Opaque pixel formats are read where they lie,
    // others through a grey copy.
    static std::optional<QString> decodeImage(const QImage& image, const QRect& region = {});

    QLabel* noCameraLabel() const { return noCameraLbl_; }
    QWidget* lineView() const { return line_; }

private:
    void decodeOnWorker(const QImage& image, const QRect& region);
    void decodePicture(const QImage& image);
    void animateLine();
    void buildCamera();
    QRectF scanFrame_;
    ResultBlock outputScanResult_;
    NoCodeBlock outputNoCode_;
    bool running_ = false;
    std::shared_ptr<std::atomic<bool>> busy_ = std::make_shared<std::atomic<bool>>(false);
    QWidget* line_ = nullptr;
    QLabel* noCameraLbl_ = nullptr;
    QLabel* preview_ = nullptr;
    // Goes before the view's children (the preview): no picture reaches a preview that is gone.
    std::unique_ptr<platform::CameraFeed> camera_;
    std::shared_ptr<platform::Timer> lineTimer_;
    std::shared_ptr<platform::Animation> lineAnimation_;
    bool lineDown_ = true;
};
