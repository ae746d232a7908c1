#pragma once
// The login form of the first skin: a plain page with the phone and password fields, the
// remember-password check box, the login and register buttons and the forgot-password row.
#include "LoginForm_View.h"

class LoginOld_View : public LoginForm_View {
    Q_OBJECT
public:
    explicit LoginOld_View(const QRectF& frame, QWidget* parent = nullptr);

    platform::Button* loginBtn() const { return loginBtn_; }
    platform::Button* remberBtn() const { return remberBtn_; }
    QWidget* forgetView() const { return forgetView_; }

    void viewWillAppear() override;
    void changeRegBtnStatus() override;
    void _handleRemberAction();
    void _handleRemberPassword(bool remember);

protected:
    bool hasRememberBox() const override { return true; }
    bool rememberTicked() const override;
    UITextFieldEx* buildTextField(bool isName) override;

private:
    void _initLoginOldView();

    platform::Button* loginBtn_ = nullptr;
    platform::Button* remberBtn_ = nullptr;
    QWidget* forgetView_ = nullptr;
};
