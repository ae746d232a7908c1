/*
 * Holds the behaviour common to the login forms. A subclass calls buildFields() first, as
 * prefill() writes into the fields it creates, and observeRegSwitches() once its own buttons are
 * ready for changeRegBtnStatus(). A login runs from the check of both fields through the hash to
 * the installed action or, without one, to GetData, and is then recorded. Registration feeds the
 * same path: it fills the fields and marks the next login as the first one of a new account.
 */
#include "LoginForm_View.h"

#include <QtGui/QMouseEvent>

#include "AccountFormLogic.h"
#include "basescreens/BaseViewController.h"
#include "basescreens/ShareMethods.h"
#include "features/Account/AccountStandIns.h"
#include "features/Account/Register_TVC.h"
#include "client/GetData/GetData.h"
#include "foundation/Guard.h"
#include "uikit/UINotify.h"
#include "foundation/NotificationCenter.h"
#include "ui/Button.h"

namespace {

// One action shared by all forms, created at first use and empty until setLoginAction() is called.
LoginForm_View::LoginAction& loginFormAction() {
    static LoginForm_View::LoginAction action;
    return action;
}

std::function<QString(const QString&)>& loginFormAvatarLookup() {
    static std::function<QString(const QString&)> lookup;
    return lookup;
}

}  // namespace

void LoginForm_View::setLoginAction(LoginAction action) { loginFormAction() = std::move(action); }

void LoginForm_View::setAvatarUrlForPhone(std::function<QString(const QString&)> lookup) {
    loginFormAvatarLookup() = std::move(lookup);
}

QString LoginForm_View::avatarUrlForPhone(const QString& phone) {
    const auto& lookup = loginFormAvatarLookup();
    return lookup ? lookup(phone) : QString();
}

// Builds nothing: buildTextField() and changeRegBtnStatus() are pure virtual and cannot reach the
// subclass from this constructor.
LoginForm_View::LoginForm_View(QWidget* parent) : QWidget(parent) {}

LoginForm_View::~LoginForm_View() {
    // Matches the registration in observeRegSwitches(), which uses the same address as its key.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void LoginForm_View::buildFields() {
    usernameTxt_ = buildTextField(true);
    passwordTxt_ = buildTextField(false);
    usernameTxt_->setDelegate(this);
    passwordTxt_->setDelegate(this);
    // textEdited fires for the user's edits and not for setText(), so prefilling or clearing the
    // field from code does not run the handler.
    connect(passwordTxt_, &QLineEdit::textEdited, this, &LoginForm_View::_handlePasswordChanged);
}

void LoginForm_View::prefill() {
    const AccountFormLogic::Prefill p = AccountFormLogic::loginPrefill(hasRememberBox());
    usernameTxt_->setText(p.phone);
    if (!p.password.isEmpty()) passwordTxt_->setText(p.password);
}

void LoginForm_View::observeRegSwitches() {
    platform::NotificationCenter::defaultCenter().addObserver(
        static_cast<const void*>(this), GetData::kChangeRegBtnStatus,
        platform::guard(this, [this](const platform::Notification&) { changeRegBtnStatus(); }));
    // Notifications report later changes only, so the present state is applied at once.
    changeRegBtnStatus();
}

void LoginForm_View::viewWillAppear() {
    if (isLogouted_) {
        // The flag serves one appearance. On this path the kicked notice is not asked for, so it
        // is left for a later appearance.
        isLogouted_ = false;
        if (!AccountFormLogic::keepsPasswordAfterLogout(hasRememberBox())) _handleCleanPassword();
        return;
    }
    if (AccountFormLogic::takeKickedNotice()) ShareMethods::showAlertBy(AccountFormLogic::kKickedText);
}

void LoginForm_View::_handleLoginAction() {
    const QString phone = usernameTxt_->text();
    const QString typed = passwordTxt_->text();
    const AccountFormLogic::Check check = AccountFormLogic::checkLogin(phone, typed);
    if (!check.passed()) {
        (check.focus == AccountFormLogic::Field::Phone ? usernameTxt_ : passwordTxt_)->setFocus();
        UINotify::notifyBottomWithText(check.text);
        return;
    }
    passwordTxt_->clearFocus();
    const QString hash = AccountFormLogic::loginPasswordHash(typed);
    const bool registerLogin = isRegisterLogin_;
    // Cleared before the action runs, so it counts for one attempt only. A login that fails the
    // check above returns earlier and keeps it.
    isRegisterLogin_ = false;
    if (const LoginAction& action = loginFormAction()) {
        action(phone, hash, passwordTxt_, registerLogin);
    } else {
        GetData::data().loginWithUsername(phone, hash, passwordTxt_, registerLogin);
    }
    // Runs as soon as the login has been handed over; its outcome is not known here.
    AccountFormLogic::recordLoginAttempt(hasRememberBox(), rememberTicked());
}

void LoginForm_View::_handleRegistAction() {
    auto* screen = new Register_TVC;
    // Only fills in the new account and sets the flag; the user still has to start the login.
    screen->setNormalRegisterCB(platform::guard(this, [this](const QVariantMap& account) {
        usernameTxt_->setText(account.value(QStringLiteral("username")).toString());
        passwordTxt_->setText(account.value(QStringLiteral("password")).toString());
        isRegisterLogin_ = true;
    }));
    BaseViewController::pushViewController(screen, true);
}

void LoginForm_View::_handleYinsiAction() { AccountStandIns::pushPrivacyStatement(); }

void LoginForm_View::_handlePasswordChanged(const QString& text) {
    if (text.isEmpty()) _handleCleanPassword();
}

void LoginForm_View::_handleCleanPassword() {
    // Drops the password kept by AccountFormLogic along with the visible text, both after a logout
    // and when the user empties the field.
    AccountFormLogic::cleanPassword();
    passwordTxt_->setText(QString());
}

// Return moves from the phone field to the password field and there only drops the focus; it does
// not start a login.
bool LoginForm_View::textFieldShouldReturn(UITextFieldEx* field) {
    if (field == usernameTxt_) {
        passwordTxt_->setFocus();
    } else {
        field->clearFocus();
    }
    return false;
}

// A press on the form outside its fields ends the editing.
void LoginForm_View::mousePressEvent(QMouseEvent* e) {
    usernameTxt_->clearFocus();
    passwordTxt_->clearFocus();
    QWidget::mousePressEvent(e);
}
