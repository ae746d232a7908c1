// The password reset of both login forms: by an SMS code the server checks, after which the
// server sends the new password by SMS. Attempts are at least a minute apart.
#include "AccountFormLogic.h"
#include "AlertView_NumberVerify.h"
#include "basescreens/ShareMethods.h"
#include "LoginForm_View.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetDataHooks.h"
#include "foundation/Guard.h"
#include "foundation/RtData.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/AlertView_Input.h"
#include "uikit/UINotify.h"

namespace {

const QString kResetTitle = QStringLiteral("重置密码");
const QString kResetHintTitle = QStringLiteral("温馨提示");
const QString kResetPhoneText = QStringLiteral("请输入手机号码");

}  // namespace

// Starts the reset. It checks the network first, then the minute between attempts, so a user who
// has to wait learns it before typing a number. Only then does it offer the ways to reset.
void LoginForm_View::_handleForgetAction() {
    if (!GetDataHooks::current().isValidNetwork()) {
        AlertView_Alert::alertWithTitle(kResetHintTitle, QStringLiteral("您已断开连接，请检查您的网络状态"));
        return;
    }
    if (AccountFormLogic::resetTooSoon()) {
        UINotify::notifyBottomWithText(QStringLiteral("您的操作过于频繁，请于一分钟之后再尝试重置"));
        return;
    }
    // Takes the focus off the form's fields before the dialog opens over them.
    usernameTxt_->clearFocus();
    passwordTxt_->clearFocus();
    AlertActions ways;
    if (AccountFormLogic::resetByCodeOffered())
        ways.append({AccountFormLogic::kResetByCodeTitle, [this] { _resetPasswordByVerify(); }});
    AlertView_Choose::alertWithTitle(kResetTitle, ways, this);
}

// Asks for the phone number and passes on one that isPhoneNumber() accepts to verifyPhoneNumber().
void LoginForm_View::_resetPasswordByVerify() {
    auto* input = AlertView_Input::alertYNWithTitleMessage(
        kResetTitle, QStringLiteral("请输入已绑定的手机号码，我们将向该手机号码发送短信。"), kResetPhoneText);
    // The hint only suggests a digit keyboard and does not filter what is typed, so the number is
    // still checked on confirm.
    if (UITextFieldEx* field = input->firstTextField()) field->setInputMethodHints(Qt::ImhDigitsOnly);
    // The alert stays open while the number is wrong, so the user can correct it.
    input->setAutoHideWhenClickButton(false);
    // The dialog is separate from this form, so the call back into the form goes through the
    // guard.
    const auto verify = platform::guard(this, [this](const QString& phone) { verifyPhoneNumber(phone); });
    input->setConfirmHandler([verify, input] {
        const QString phone = input->firstText();
        if (phone.isEmpty() || !ShareMethods::isPhoneNumber(phone)) {
            ShareMethods::showAlertBy(kResetPhoneText);
            return;
        }
        // Automatic hiding is off, so an accepted number has to close the dialog here.
        input->hide();
        verify(phone);
    });
}

// Opens the code alert and connects its two events to the server calls. Replies can arrive after
// the alert is gone, so the handlers hold it through a QPointer, which turns null when the alert
// is deleted. They do not capture the form at all.
void LoginForm_View::verifyPhoneNumber(const QString& phone) {
    AlertView_NumberVerify* verify = AlertView_NumberVerify::alert();
    QPointer<AlertView_NumberVerify> alert(verify);
    const auto getCode = [phone, alert] {
        // The guard starts with the request, whatever its outcome.
        AccountFormLogic::markResetAttempt();
        GetData::data().sendVerifyCodeToPhoneBy(phone, QStringLiteral("2"),
                                                [alert](const QString& error) {
                                                    // A null string means the request succeeded, and the
                                                    // alert stays open for the code. An empty but
                                                    // non-null string would count as an error. On an
                                                    // error the alert closes, which also stops its
                                                    // countdown.
                                                    if (error.isNull()) return;
                                                    ShareMethods::showAlertBy(error);
                                                    if (alert) alert->hide();
                                                });
    };
    const auto next = [phone, alert] {
        if (!alert) return;
        // Keeps the user from submitting twice while the request runs. The alert remembers the
        // flag, so a countdown rebuild in the meantime does not enable the button.
        alert->setEnabledNextBtn(false);
        GetData::data().resetPasswordWithPhoneAndCode(phone, alert->verifyCode(), [alert](const RtData& result) {
            // Comes before the result is examined, so the button works again after every outcome,
            // including a wrong code.
            if (alert) alert->setEnabledNextBtn(true);
            if (result.status()) {
                ShareMethods::showAlertBy(QStringLiteral("服务器已经接受您的请求，请等待短信通知！"));
                // Three outcomes: success and other errors close the alert, while code 610, a
                // wrong code, leaves it open so the user can correct the entry.
                if (alert) alert->hide();
            } else if (result.code() == 610) {
                ShareMethods::showAlertBy(QStringLiteral("验证码错误"));
            } else {
                ShareMethods::showAlertBy(result.msg());
                if (alert) alert->hide();
            }
        });
    };
    // The keys must be the alert's own event names, since it reports a tap by name.
    verify->setActions({{AlertView_NumberVerify::kGetVerifyCodeEvent, getCode},
                        {AlertView_NumberVerify::kNextTitle, next}});
}
