#pragma once
// What the two login forms share: the phone and password fields, the login action, the
// remembered-password prefill, the registration entry and the password reset by SMS code.
// LoginNew_View and LoginOld_View only lay themselves out differently (and the old one adds
// the remember check box).
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>

#include "uikit/UITextFieldEx.h"

class AlertView_NumberVerify;
namespace platform {
class Button;
}

class LoginForm_View : public QWidget, public UITextFieldDelegate {
    Q_OBJECT
public:
    // How a login starts: the phone text, the password hash, the password field (emptied by a
    // refused login) and whether it is the first login of a new account. The session's login
    // chain unless a test installs its own.
    using LoginAction = std::function<void(const QString& phone, const QString& passwordHash,
                                           QLineEdit* passwordField, bool registerLogin)>;
    static void setLoginAction(LoginAction action);

    // A non-empty avatar address stored for a phone number; "" until the contacts install
    // their look-up.
    static void setAvatarUrlForPhone(std::function<QString(const QString& phone)> lookup);
    static QString avatarUrlForPhone(const QString& phone);

    explicit LoginForm_View(QWidget* parent = nullptr);
    ~LoginForm_View() override;

    UITextFieldEx* usernameTxt() const { return usernameTxt_; }
    UITextFieldEx* passwordTxt() const { return passwordTxt_; }
    platform::Button* registerBtn() const { return registerBtn_; }
    bool isLogouted() const { return isLogouted_; }
    void setIsLogouted(bool on) { isLogouted_ = on; }
    bool isRegisterLogin() const { return isRegisterLogin_; }
    void setIsRegisterLogin(bool on) { isRegisterLogin_ = on; }

    // Called by the login screen when it appears.
    virtual void viewWillAppear();
    // Shows or hides the register and reset entries from the server's switches.
    virtual void changeRegBtnStatus() = 0;

    void _handleLoginAction();
    void _handleRegistAction();
    void _handleYinsiAction();
    void _handlePasswordChanged(const QString& text);
    void _handleCleanPassword();
    // Password reset (LoginForm_Reset.cpp).
    void _handleForgetAction();
    void _resetPasswordByVerify();
    void verifyPhoneNumber(const QString& phone);

    bool textFieldShouldReturn(UITextFieldEx* field) override;

protected:
    // The old form's remember check box; the new form always keeps the password.
    virtual bool hasRememberBox() const { return false; }
    virtual bool rememberTicked() const { return true; }
    // Builds a field of the form's style.
    virtual UITextFieldEx* buildTextField(bool isName) = 0;
    // The fields, the prefill and the switch observer; subclasses call it while building.
    void buildFields();
    void prefill();
    void observeRegSwitches();
    void mousePressEvent(QMouseEvent* e) override;

    UITextFieldEx* usernameTxt_ = nullptr;
    UITextFieldEx* passwordTxt_ = nullptr;
    platform::Button* registerBtn_ = nullptr;
    bool isLogouted_ = false;
    bool isRegisterLogin_ = false;
};
