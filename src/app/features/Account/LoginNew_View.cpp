/*
 * Lays out the picture login form once and keeps its avatar in step with the typed phone number.
 * The constructor sets the frame, then _initLoginNewView creates the children, placing the upper
 * ones from the bottom edge of the one before. Taps go to handlers inherited through
 * LoginForm_View, while text changes in the phone field go to _handleUsernameChanged. The prefill
 * and the observation of the entry switches come last, since they need the finished widgets.
 */
#include "LoginNew_View.h"

#include <QtWidgets/QLabel>

#include "AccountFormLogic.h"
#include "AccountStandIns.h"
#include "AccountWidgets.h"
#include "uikit/PNButtonExtension.h"
#include "uikit/PNFrameTransform.h"
#include "foundation/PNStringExtension.h"
#include "basescreens/ShareMethods.h"
#include "uikit/PNAvatarView.h"
#include "foundation/PNColor.h"
#include "uikit/PNFont.h"
#include "uikit/UICommonButton.h"
#include "ui/Button.h"
#include "ui/Images.h"

namespace {
const QString kLoginNewIcon = QStringLiteral("icon.png");
constexpr double kLoginNewFieldHeight = 50;
}  // namespace

LoginNew_View::LoginNew_View(const QRectF& frame, QWidget* parent) : LoginForm_View(parent) {
    PNView::setFrame(this, frame);
    // Run from this constructor and not from the base's, so that virtual calls made during the
    // build reach the overrides of this class.
    _initLoginNewView();
}

UITextFieldEx* LoginNew_View::buildTextField(bool isName) {
    AccountWidgets::FieldStyle style;
    style.leftMargin = 10;
    style.centred = true;
    style.secure = !isName;
    style.background = QStringLiteral("rgba(255, 255, 255, 40%)");
    // The y of 0 is provisional: _initLoginNewView moves both fields once the avatar's bottom edge
    // is known.
    return AccountWidgets::buildField(this, QRectF(0, 0, PNView::width(this), kLoginNewFieldHeight),
                                      isName ? QStringLiteral("请输入手机号") : QStringLiteral("密码"),
                                      style);
}

void LoginNew_View::_initLoginNewView() {
    // The picture form always wears skin 1 until the home screen restores the saved skin.
    PNColor::setTempStyle(1);
    AccountStandIns::registerLoginImages();
    const double w = PNView::width(this);

    // Created before the other children because sibling widgets stack in creation order; made
    // later, the picture would cover the fields.
    auto* background = new QLabel(this);
    background->setScaledContents(true);
    background->setPixmap(platform::Images::named(QStringLiteral("login_bg.png")));
    PNView::setFrame(background, QRectF(0, 0, w, PNView::height(this)));

    // Half of 76 is taken off the middle: with w = 320 the avatar spans x 122 to 198. It ends at y
    // 152, so the phone field starts at 182 and the password field at 232.
    avatarView_ = new PNAvatarView(QRectF(w / 2 - 38, 76, 76, 76), this);
    avatarView_->setAvatarPath(kLoginNewIcon);

    buildFields();
    PNView::setPositiony(usernameTxt_, PNView::bottomSide(avatarView_) + 30);
    PNView::setPositiony(passwordTxt_, PNView::bottomSide(usernameTxt_));
    AccountWidgets::addLine(this, 30, PNView::topSide(passwordTxt_) + 0.5, w - 60, QStringLiteral("a9a9a9"));
    // textChanged also fires when code sets the text, so connecting before prefill lets a
    // filled-in number reach the handler too.
    connect(usernameTxt_, &QLineEdit::textChanged, this, &LoginNew_View::_handleUsernameChanged);

    loginBtn_ = UICommonButton::buildCommonButtonWithTitle(QStringLiteral("登  录"));
    loginBtn_->setParent(this);
    QFont bold = PNFont::font().pn_middle();
    bold.setBold(true);
    loginBtn_->setTitleFont(bold);
    PNButton::setBackgroundColorNormal(loginBtn_, PNString::color(QStringLiteral("00CC66")));
    PNButton::setBackgroundColorActive(loginBtn_, PNString::color(QStringLiteral("00a050")));
    PNView::setPosition_m_0(loginBtn_, QPointF(w / 2, PNView::bottomSide(passwordTxt_) + 20));
    loginBtn_->onTouchUpInside([this] { _handleLoginAction(); });

    const QFont small = PNFont::font().pn_small();
    forgetBtn_ = AccountWidgets::buildLinkButton(this, QRectF(0, 0, 100, 30), QStringLiteral("忘记密码？"), small);
    PNView::setPosition_m_0(forgetBtn_, QPointF(w / 2, PNView::bottomSide(loginBtn_) + 10));
    forgetBtn_->onTouchUpInside([this] { _handleForgetAction(); });

    // Both bottom links end 30 above the lower edge: in a view 568 high they span y 508 to 538.
    const double bottom = PNView::height(this) - 30;
    registerBtn_ = AccountWidgets::buildLinkButton(this, QRectF(0, bottom - 30, 100, 30),
                                                   QStringLiteral("注册新用户"), small);
    registerBtn_->onTouchUpInside([this] { _handleRegistAction(); });
    yinsiBtn_ = AccountWidgets::buildLinkButton(this, QRectF(w - 100, bottom - 30, 100, 30),
                                                AccountStandIns::kPrivacyTitle, small);
    yinsiBtn_->onTouchUpInside([this] { _handleYinsiAction(); });

    prefill();
    // Kept after the buttons are built, as changeRegBtnStatus uses registerBtn_ and forgetBtn_
    // without a null check.
    observeRegSwitches();
}

void LoginNew_View::viewWillAppear() {
    usernameTxt_->setInputMethodHints(Qt::ImhDigitsOnly);
    // Called by hand because textChanged stays silent while the text is the same, yet the avatar
    // has to be looked up again on each appearance.
    _handleUsernameChanged();
    LoginForm_View::viewWillAppear();
}

void LoginNew_View::changeRegBtnStatus() {
    registerBtn_->setHidden(AccountFormLogic::isEntryHidden(QStringLiteral("disable_reg_status")));
    forgetBtn_->setHidden(AccountFormLogic::isEntryHidden(QStringLiteral("disable_reset_password_status")));
}

void LoginNew_View::_handleUsernameChanged() {
    const QString phone = usernameTxt_->text();
    // An incomplete number is not looked up at all. It yields an empty string, as does a number
    // with no known avatar, and both fall back to the app icon; deleting one digit therefore
    // brings the icon back.
    const QString url = ShareMethods::isPhoneNumber(phone) ? avatarUrlForPhone(phone) : QString();
    avatarView_->setAvatarPath(url.isEmpty() ? kLoginNewIcon : url);
}
