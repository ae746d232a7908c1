#pragma once
// The code scanner screen ("二维码/条码"): scans while shown, and acts on the text read: a web
// address (http or https) opens in the web screen, which replaces the scanner, so going back
// lands below it; any other text is shown as it is in an alert.
#include <QtCore/QPointer>

#include "basescreens/BaseViewController.h"
#include "SNQRDecoder.h"

class SNQRDecoder;
namespace platform {
class Button;
}

class RichScan_VC : public BaseViewController {
    Q_OBJECT
public:
    static inline const QString kFileButtonTitle = QStringLiteral("从图片文件读取");
    static inline const QString kPasteButtonTitle = QStringLiteral("粘贴图片");
    // Said when a picked or pasted picture holds no code.
    static inline const QString kNoCodeText = QStringLiteral("图片中没有找到二维码或条码");
    // A text longer than this is shown cut (a code holds at most a few kilobytes).
    static constexpr int kMaxShownText = 1000;

    explicit RichScan_VC(QObject* parent = nullptr);

    SNQRDecoder* decoder() const { return decoder_; }
    void handleRichScanResult(const QString& text);
    // The address a scanned text opens; empty when it is not one http or https address.
    static QString webAddressOf(const QString& text);
    // The scan window of a view of that size: a square of 0.7 of the width, centred
    // horizontally, its centre at 30 % of the height.
    static QRectF scanWindowFor(double width, double height);
    void _handlePickFile();
    void _handlePaste();
    platform::Button* fileButton() const { return fileBtn_; }
    platform::Button* pasteButton() const { return pasteBtn_; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    QPointer<SNQRDecoder> decoder_;
    platform::Button* fileBtn_ = nullptr;
    platform::Button* pasteBtn_ = nullptr;
};
