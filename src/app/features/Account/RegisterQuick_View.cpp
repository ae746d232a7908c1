/*
 * Turns a nickname into a text message that asks for an account. The tap handler checks the
 * nickname, reads the recipient number from the user defaults and hands both to the shared SMS
 * picker; a failed check or an empty number stops it with a notice at the bottom.
 */
#include "RegisterQuick_View.h"

#include "foundation/Guard.h"
#include "AccountFormLogic.h"
#include "uikit/PNFrameTransform.h"
#include "foundation/RtData.h"
#include "basescreens/SMSPicker.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/UINotify.h"
#include "foundation/UserDefaults.h"
#include "ui/Button.h"

RegisterQuick_View::RegisterQuick_View(const QRectF& frame, QWidget* parent)
    : RegisterForm_View(frame, parent) {
    nickTextField_ = addField(0, QStringLiteral("请输入昵称"), false);
    addButtonAndAgreement(nickTextField_, QStringLiteral("注册新账户"));
    createBtn_->onTouchUpInside([this] { _handleQuickRegister(); });
}

void RegisterQuick_View::_handleTextFieldChanged() {
    // isEmpty does not trim, so a single space already counts as a nickname here.
    createBtn_->setEnabled(!nickTextField_->text().isEmpty() && yinsiBtn_->isSelected());
}

bool RegisterQuick_View::textFieldShouldReturn(UITextFieldEx* field) {
    field->clearFocus();
    return false;
}

void RegisterQuick_View::_handleQuickRegister() {
    const QString nickname = nickTextField_->text();
    const AccountFormLogic::Check check = AccountFormLogic::checkQuickRegistration(nickname);
    if (!check.passed()) {
        UINotify::notifyBottomWithText(check.text);
        return;
    }
    // A missing key and a stored empty string both end as an empty number, so one test covers
    // them.
    const QString number =
        platform::UserDefaults::standard().stringForKey(QStringLiteral("FastRegisterNumber")).value_or(QString());
    if (number.isEmpty()) {
        UINotify::notifyBottomWithText(QStringLiteral("未获取到号码"));
        return;
    }
    // The field is cleared only on success, so after a failure the nickname is still there for
    // another try.
    const auto clearNickname = platform::guard(this, [this] { nickTextField_->setText(QString()); });
    SMSPicker::shared().sendWithRecipients({number}, nickname, [clearNickname](const RtData& result) {
        if (result.status()) clearNickname();
        AlertView_Alert::alertWithTitle(QStringLiteral("温馨提示"), result.msg());
    });
}
