/*
 * Lays out the plain login form and ties its check box to the stored remember-password setting.
 * The constructor sets the frame and _initLoginOldView builds downwards from the phone field, each
 * part placed from the one above. The forgot-password row is the exception: changeRegBtnStatus
 * places it, because its position depends on whether the register button is shown. The tick is
 * restored before the prefill, and later taps write it back through AccountFormLogic.
 */
#include "LoginOld_View.h"

#include <QtWidgets/QLabel>

#include "AccountFormLogic.h"
#include "AccountWidgets.h"
#include "uikit/PNFrameTransform.h"
#include "foundation/PNStringExtension.h"
#include "foundation/PNColor.h"
#include "uikit/PNFont.h"
#include "foundation/PNIconCodes.h"
#include "uikit/UICommonButton.h"
#include "ui/Button.h"

namespace {
constexpr double kLoginOldFieldHeight = 50;
}  // namespace

LoginOld_View::LoginOld_View(const QRectF& frame, QWidget* parent) : LoginForm_View(parent) {
    PNView::setFrame(this, frame);
    _initLoginOldView();
}

UITextFieldEx* LoginOld_View::buildTextField(bool isName) {
    AccountWidgets::FieldStyle style;
    style.leftMargin = 20;
    style.secure = !isName;
    return AccountWidgets::buildField(this, QRectF(0, 0, PNView::width(this), kLoginOldFieldHeight),
                                      isName ? QStringLiteral("请输入手机号") : QStringLiteral("密码"),
                                      style);
}

void LoginOld_View::_initLoginOldView() {
    // The style is restored before the theme is read, because the background, line and text
    // colours below are taken from that theme only during this build.
    PNColor::restoreDefaultStyle();
    const auto theme = PNColor::c();
    AccountWidgets::setBackground(this, PNString::color(theme->pn_page_dark_bg()));
    const double w = PNView::width(this);

    buildFields();
    PNView::setPositiony(usernameTxt_, 15);
    PNView::setPositiony(passwordTxt_, PNView::bottomSide(usernameTxt_));
    // With the fields at 15 to 65 and 65 to 115, the lines fall at 15.5, 65.5 and 115: above,
    // between and below them.
    for (const double y : {PNView::topSide(usernameTxt_) + 0.5, PNView::topSide(passwordTxt_) + 0.5,
                           PNView::bottomSide(passwordTxt_)}) {
        AccountWidgets::addLine(this, 0, y, w, theme->pn_cell_line());
    }

    QFont sixteen = PNFont::fontWithSize(16);
    // Leaves a margin of 10 on the right: with w = 320 the box spans x 205 to 310. It starts at y
    // 121 and ends at 151, which puts the login button at 157.
    remberBtn_ = AccountWidgets::buildCheckBox(
        this, QRectF(w - 10 - 105, PNView::bottomSide(passwordTxt_) + 6, 105, 30),
        QStringLiteral("记住密码"), sixteen, theme->pn_text_gray1(), PNIconCodes::E83F,
        PNIconCodes::E853, 16);
    remberBtn_->onTouchUpInside([this] { _handleRemberAction(); });

    loginBtn_ = UICommonButton::buildCommonButtonWithTitle(QStringLiteral("登  录"));
    loginBtn_->setParent(this);
    PNView::setPosition_m_0(loginBtn_, QPointF(w / 2, PNView::bottomSide(remberBtn_) + 6));
    loginBtn_->onTouchUpInside([this] { _handleLoginAction(); });

    registerBtn_ = UICommonButton::buildWhiteButtonWithTitle(QStringLiteral("注册新账户"));
    registerBtn_->setParent(this);
    PNView::setPosition_m_0(registerBtn_, QPointF(w / 2, PNView::bottomSide(loginBtn_) + 10));
    registerBtn_->onTouchUpInside([this] { _handleRegistAction(); });

    forgetView_ = new QWidget(this);
    // Only the size matters here; the y of 0 lasts until changeRegBtnStatus moves the row under
    // the lowest visible button.
    PNView::setFrame(forgetView_, QRectF(0, 0, w, 60));
    auto* label = new QLabel(QStringLiteral("忘记密码?"), forgetView_);
    label->setTextFormat(Qt::PlainText);
    label->setFont(PNFont::font().pn_small());
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                             .arg(PNString::color(theme->pn_text_gray1()).name()));
    // The label must take its text's size before its right edge and centre are used to place the
    // reset button beside it.
    label->adjustSize();
    PNView::setPosition(label, QPointF(0, 10));
    QFont smallBold = PNFont::font().pn_small();
    smallBold.setBold(true);
    platform::Button* reset = AccountWidgets::buildLinkButton(forgetView_, QRectF(0, 0, 80, 30),
                                                             QStringLiteral("重置密码"), smallBold);
    PNView::setPosition_0_m(reset, QPointF(PNView::rightSide(label) - 2, PNView::center(label).y()));
    reset->onTouchUpInside([this] { _handleForgetAction(); });

    // Ticked before the prefill, which fills the password only while the box is ticked.
    remberBtn_->setSelected(AccountFormLogic::rememberPassword());
    prefill();
    // Comes last because changeRegBtnStatus uses loginBtn_, registerBtn_ and forgetView_
    // unchecked.
    observeRegSwitches();
}

void LoginOld_View::viewWillAppear() {
    usernameTxt_->setInputMethodHints(Qt::ImhDigitsOnly);
    LoginForm_View::viewWillAppear();
}

void LoginOld_View::changeRegBtnStatus() {
    const bool registerHidden = AccountFormLogic::isEntryHidden(QStringLiteral("disable_reg_status"));
    registerBtn_->setHidden(registerHidden);
    forgetView_->setHidden(AccountFormLogic::isEntryHidden(QStringLiteral("disable_reset_password_status")));
    // The row closes the gap left by a hidden register button. If the login button ends at 200,
    // the row starts at 215 while registration is hidden; otherwise it starts 15 below the
    // register button, which itself begins at 210.
    QWidget* above = registerHidden ? static_cast<QWidget*>(loginBtn_) : registerBtn_;
    // The left edge comes from the register button even while that is hidden, since a hidden
    // widget keeps its geometry.
    PNView::setPosition(forgetView_, QPointF(PNView::leftSide(registerBtn_), PNView::bottomSide(above) + 15));
}

// Reads the box without a null check, so it may be called only once remberBtn_ exists; the build
// creates it ahead of prefill.
bool LoginOld_View::rememberTicked() const { return remberBtn_->isSelected(); }

// The box has already toggled itself when this runs.
void LoginOld_View::_handleRemberAction() { _handleRemberPassword(remberBtn_->isSelected()); }

// Sets the box as well as the stored setting, so that a direct call keeps the two equal. After a
// tap the box already has this value and only the store changes.
void LoginOld_View::_handleRemberPassword(bool remember) {
    remberBtn_->setSelected(remember);
    AccountFormLogic::setRememberPassword(remember);
}
