/*
 * Shows a full-page promotion picture chosen by screen height, with one button that moves on to
 * the charge screen. registerImages has to run before the page loads for its painted pictures to
 * be found by name. The wallet type and operation id are only carried through to the charge
 * screen, so they must be set before the button is pressed.
 */
#include "ChargeAvdert_VC.h"

#include <QtGui/QPainter>
#include <QtWidgets/QLabel>

#include "WalletHander.h"
#include "ui/Button.h"
#include "ui/Images.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

namespace {
constexpr double kAdvertButtonHeight = 44;
constexpr double kAdvertShortScreenHeight = 480;
}  // namespace

ChargeAvdert_VC::ChargeAvdert_VC(QObject* parent) : BaseViewController(parent) {}

void ChargeAvdert_VC::registerImages() {
    // These heights form the file names that viewDidLoad builds from the screen height; 568 must
    // stay in the list because it is also the fallback picture.
    for (int height : {480, 568, 667, 736}) {
        const QSizeF size(platform::ScreenMetrics::kDefaultWidth, height);
        // The size is captured by copy, so the painter does not depend on the loop variable still
        // existing when it runs.
        platform::Images::registerPainted(QStringLiteral("coupon%1_1.png").arg(height), size, [size](QPainter& p) {
            p.fillRect(QRectF(QPointF(0, 0), size), QColor(0xfff4e0));
            p.setPen(QColor(0xd0021b));
            QFont f = p.font();
            f.setPointSizeF(26);
            f.setBold(true);
            p.setFont(f);
            p.drawText(QRectF(0, size.height() * 0.2, size.width(), 60), Qt::AlignCenter, QStringLiteral("充值优惠"));
            f.setPointSizeF(15);
            f.setBold(false);
            p.setFont(f);
            p.drawText(QRectF(20, size.height() * 0.2 + 70, size.width() - 40, 80), Qt::AlignCenter | Qt::TextWordWrap,
                       QStringLiteral("钱包充值后可在组织、群和个人钱包中使用"));
        });
    }
    // Charge_VC asks for this picture by name for a payment method other than its first.
    platform::Images::registerPainted(QStringLiteral("icon_session.png"), QSizeF(30, 30), [](QPainter& p) {
        p.setBrush(QColor(0x45c01a));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(2, 2, 26, 26));
    });
}

void ChargeAvdert_VC::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitle(kTitle);
    attachLeftBackButton();
    const QRectF frame = viewFrame();
    imageView_ = new QLabel(view());
    imageView_->setGeometry(frame.toRect());
    imageView_->setScaledContents(true);
    const int screenHeight = platform::ScreenMetrics::bounds().height();
    // A screen 600 high asks for coupon600_1.png, which registerImages does not paint; a null
    // pixmap then leads to the 568 picture, stretched to the frame.
    askedImage_ = QStringLiteral("coupon%1_1.png").arg(screenHeight);
    QPixmap image = platform::Images::named(askedImage_);
    shownImage_ = askedImage_;
    if (image.isNull()) {
        shownImage_ = kFallbackImage;
        image = platform::Images::named(kFallbackImage);
    }
    imageView_->setPixmap(image);

    button_ = new platform::Button(view());
    button_->setTitle(kButtonTitle);
    button_->setTitleColor(QColor(255, 0, 0));
    button_->setBorder(1, QColor(255, 0, 0));
    button_->setCornerRadius(6);
    button_->setBackgroundImage(platform::Images::withColor(QColor(255, 0, 0, 51)),
                                platform::ControlStateFlag::Highlighted);
    const double width = frame.width() - 40;
    // The shortest screen gets a smaller margin: the button's top lies 69 above the frame's bottom
    // there (25 + 44) and 89 elsewhere.
    const double above = screenHeight == int(kAdvertShortScreenHeight) ? 25 : 45;
    button_->setGeometry(int(frame.center().x() - width / 2), int(frame.bottom() - above - kAdvertButtonHeight), int(width),
                         int(kAdvertButtonHeight));
    button_->onTouchUpInside([this] { _handleButtonClick(); });
}

void ChargeAvdert_VC::_handleButtonClick() {
    // When the charge screen is not pushed, this page stays in the stack and the button can be
    // pressed again.
    if (!WalletHander::shared().pushChargeViewController(walletType_, operationId_)) return;
    // Back from the charge screen leads to the screen before this page.
    platform::NavigationController* nav = navigationController();
    if (!nav) return;
    QList<platform::ViewController*> stack = nav->viewControllers();
    if (stack.removeOne(this)) {
        nav->setViewControllers(stack, false);
    }
}
