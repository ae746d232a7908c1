#pragma once
// The promotion page shown instead of the charge screen on a device's first charge: a picture
// for the screen's height and "我知道了", which opens the charge screen in the page's place.
#include "basescreens/BaseViewController.h"

class QLabel;
namespace platform {
class Button;
}

class ChargeAvdert_VC : public BaseViewController {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("优惠活动");
    static inline const QString kButtonTitle = QStringLiteral("我知道了");
    static inline const QString kFallbackImage = QStringLiteral("coupon568_1.png");

    explicit ChargeAvdert_VC(QObject* parent = nullptr);

    quint64 walletType() const { return walletType_; }
    void setWalletType(quint64 type) { walletType_ = type; }
    QString operationId() const { return operationId_; }
    void setOperationId(const QString& id) { operationId_ = id; }
    platform::Button* button() const { return button_; }
    // The image name asked for, and the one shown.
    QString askedImageName() const { return askedImage_; }
    QString shownImageName() const { return shownImage_; }

    // Draws our own promotion pictures for the common screen heights.
    static void registerImages();

    void _handleButtonClick();

protected:
    void viewDidLoad() override;

private:
    quint64 walletType_ = 0;
    QString operationId_;
    QLabel* imageView_ = nullptr;
    platform::Button* button_ = nullptr;
    QString askedImage_;
    QString shownImage_;
};
