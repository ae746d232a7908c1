/*
 * Builds the registration form and takes its input through checks, an SMS code and the server
 * request. The shared base makes the fields, the button and the agreement row, and each text
 * change or tick recomputes whether the button is enabled. A tap validates the input, asks again
 * about a long password if needed, then opens the verification alert. The alert's next action
 * sends the request; its success handler passes the account to the registered callback, closes the
 * alert and returns to the login screen.
 */
#include "RegisterNormal_View.h"

#include "AccountFormLogic.h"
#include "AccountStandIns.h"
#include "AccountWidgets.h"
#include "AlertView_NumberVerify.h"
#include "basescreens/BaseViewController.h"
#include "foundation/Guard.h"
#include "uikit/PNFrameTransform.h"
#include "basescreens/ShareMethods.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetDataHooks.h"
#include "uikit/AlertView_Alert.h"
#include "foundation/PNColor.h"
#include "uikit/PNFont.h"
#include "foundation/PNIconCodes.h"
#include "uikit/UICommonButton.h"
#include "uikit/UINotify.h"
#include "foundation/Dispatch.h"
#include "ui/Button.h"

namespace {
constexpr double kRegisterFieldHeight = 48;
}  // namespace

RegisterForm_View::RegisterForm_View(const QRectF& frame, QWidget* parent)
    : PNPageTabBarContent(parent) {
    PNView::setFrame(this, frame);
}

UITextFieldEx* RegisterForm_View::addField(double y, const QString& placeholder, bool secure) {
    AccountWidgets::FieldStyle style;
    style.secure = secure;
    const double w = PNView::width(this);
    UITextFieldEx* field =
        AccountWidgets::buildField(this, QRectF(0, y, w, kRegisterFieldHeight), placeholder, style);
    field->setDelegate(this);
    // The handler is virtual and reads all four fields plus the check box, so no field's text may
    // be changed before the derived constructor has finished.
    connect(field, &QLineEdit::textChanged, this, [this] { _handleTextFieldChanged(); });
    // The line lies on the boundary with the next row: rows start at 0, 48, 96 and 144, the last
    // line is at 192 and the button begins at 212.
    AccountWidgets::addLine(this, 0, y + kRegisterFieldHeight, w, PNColor::c()->pn_cell_line());
    // The order of the addField calls is the order in which the return key walks through the
    // fields.
    fields_ << field;
    return field;
}

void RegisterForm_View::addButtonAndAgreement(QWidget* above, const QString& title) {
    createBtn_ = UICommonButton::buildCommonButtonWithTitle(title);
    createBtn_->setParent(this);
    PNView::setPosition_m_0(createBtn_, QPointF(PNView::width(this) / 2, PNView::bottomSide(above) + 20));
    // Disabled by hand because the enabled state is recomputed only on a text change or a tap on
    // the box, and neither has happened yet.
    createBtn_->setEnabled(false);

    const auto theme = PNColor::c();
    const QFont smallest = PNFont::font().pn_smallest();
    yinsiBtn_ = AccountWidgets::buildCheckBox(
        this, QRectF(PNView::leftSide(createBtn_), PNView::bottomSide(createBtn_) + 15, 120, 30),
        QStringLiteral("我已阅读并同意"), smallest, theme->pn_btngray_n(), PNIconCodes::E854,
        PNIconCodes::E851, 18);
    // Since the box starts ticked, it is the empty fields that keep the button disabled at first.
    yinsiBtn_->setSelected(true);
    yinsiBtn_->onTouchUpInside([this] { _handleSelectYinsiAction(); });
    platform::Button* link = AccountWidgets::buildLinkButton(
        this, QRectF(PNView::rightSide(yinsiBtn_), PNView::topSide(yinsiBtn_), 80, 30),
        AccountStandIns::kPrivacyTitle, smallest);
    link->onTouchUpInside([this] { _handleYinsiAction(); });
}

// The tick is one of the conditions for the button, so a change of it runs the same check as
// typing.
void RegisterForm_View::_handleSelectYinsiAction() { _handleTextFieldChanged(); }

void RegisterForm_View::_handleYinsiAction() { AccountStandIns::pushPrivacyStatement(); }

void RegisterForm_View::mousePressEvent(QMouseEvent* e) {
    // A press on the form itself, outside its fields, ends the editing; the event still goes on to
    // the base class.
    for (UITextFieldEx* field : fields_) field->clearFocus();
    PNPageTabBarContent::mousePressEvent(e);
}

RegisterNormal_View::RegisterNormal_View(const QRectF& frame, QWidget* parent)
    : RegisterForm_View(frame, parent) {
    userTextField_ = addField(0, QStringLiteral("请输入手机号"), false);
    userTextField_->setInputMethodHints(Qt::ImhDigitsOnly);
    nickTextField_ = addField(kRegisterFieldHeight, QStringLiteral("请输入昵称"), false);
    pworldTextField_ = addField(2 * kRegisterFieldHeight, QStringLiteral("请输入密码"), true);
    confirmTextField_ = addField(3 * kRegisterFieldHeight, QStringLiteral("请再次确认密码"), true);
    addButtonAndAgreement(confirmTextField_, QStringLiteral("下一步"));
    createBtn_->onTouchUpInside([this] { _handleRegisterAction(); });
}

void RegisterNormal_View::_handleTextFieldChanged() {
    createBtn_->setEnabled(AccountFormLogic::normalRegistrationReady(
        userTextField_->text(), nickTextField_->text(), pworldTextField_->text(),
        confirmTextField_->text(), yinsiBtn_->isSelected()));
}

bool RegisterNormal_View::textFieldShouldReturn(UITextFieldEx* field) {
    const qsizetype i = fields_.indexOf(field);
    // Moves from field 0 to 1, 2 and 3. The last field, or one not in the list (index -1), gives
    // up the focus instead.
    if (i >= 0 && i + 1 < fields_.size()) {
        fields_[i + 1]->setFocus();
    } else {
        field->clearFocus();
    }
    return false;
}

void RegisterNormal_View::_handleRegisterAction() {
    const AccountFormLogic::Check check = AccountFormLogic::checkNormalRegistration(
        userTextField_->text(), nickTextField_->text(), pworldTextField_->text(),
        confirmTextField_->text());
    // The enabled button shows only that the form is ready; this check can still reject the input,
    // and then its text is shown and no code is requested.
    if (!check.passed()) {
        UINotify::notifyBottomWithText(check.text);
        return;
    }
    // A long password is allowed but needs a confirmation first; declining leaves the form as it
    // was.
    if (!AccountFormLogic::asksLongPasswordConfirm(pworldTextField_->text())) {
        openVerification();
        return;
    }
    auto* ask = AlertView_Alert::alertYesAndNoWithTitle(QStringLiteral("温馨提示"),
                                                        QStringLiteral("您设置的密码长度过长，请确认"));
    ask->setConfirmHandler([this] { openVerification(); }, this);
}

void RegisterNormal_View::openVerification() {
    AlertView_NumberVerify* verify = AlertView_NumberVerify::alert();
    // The alert can be destroyed while the lambdas still exist. The QPointer then turns null,
    // which each use checks.
    QPointer<AlertView_NumberVerify> alert(verify);
    const auto getCode = [this] {
        // The phone number is read at each request, not when the alert opens.
        GetData::data().sendVerifyCodeToPhoneBy(userTextField_->text(), QStringLiteral("1"),
                                                [](const QString& error) {
                                                    // Success is told by a null string, not an empty
                                                    // one: an empty but non-null error would still be
                                                    // shown.
                                                    if (!error.isNull())
                                                        ShareMethods::showAlertBy(error);
                                                });
    };
    const auto next = [this, alert] {
        if (!alert) return;
        verifyWithVerifyCode(alert->verifyCode(), [alert](int done) {
            // The pointer is tested again because the answer arrives later, when the alert may
            // already be gone. A value of 0 leaves the alert open.
            if (done && alert) alert->hide();
        });
    };
    verify->setActions({{AlertView_NumberVerify::kGetVerifyCodeEvent, getCode},
                        {AlertView_NumberVerify::kNextTitle, next}},
                       this);
}

void RegisterNormal_View::verifyWithVerifyCode(const QString& code, std::function<void(int)> callback) {
    // The inputs are copied before the request, so the account passed on is the one that was sent,
    // even if the fields are edited meanwhile.
    const QString phone = userTextField_->text();
    const QString password = pworldTextField_->text();
    const QString nickname = nickTextField_->text();
    // Copied to a local because [=] would otherwise capture this for the member. As written, the
    // reply handler uses no part of the view and does not depend on its lifetime.
    const RegisterCB registered = normalRegisterCB_;
    GetData::data().registerWithUsername(
        phone, password, nickname, code, [=](const QVariant&) {
            const QVariantMap account{{QStringLiteral("username"), phone},
                                      {QStringLiteral("password"), password}};
            GetData::data().setNickNameCopy(nickname);
            // The account is handed over before the pop, so the receiver has it by the time the
            // login screen returns.
            if (registered) registered(account);
            if (callback) platform::runOnMainOrNow([callback] { callback(1); });
            ShareMethods::showAlertBy(QStringLiteral("创建成功"));
            GetDataNavigation::popToViewControllerAscendingByClass(
                GetDataHooks::currentOne(&GetDataHooks::rootNavController)(), GetDataNavigation::kLoginScreenClass, true);
        });
}
