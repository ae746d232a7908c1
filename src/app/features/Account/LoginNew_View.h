#pragma once
// The login form of every skin but the first: a full-screen picture, the app icon or the
// user's avatar, the phone and password fields, the login button, and the forgot-password,
// register and privacy links.
#include "LoginForm_View.h"

class PNAvatarView;

class LoginNew_View : public LoginForm_View {
    Q_OBJECT
public:
    explicit LoginNew_View(const QRectF& frame, QWidget* parent = nullptr);

    PNAvatarView* avatarView() const { return avatarView_; }
    platform::Button* loginBtn() const { return loginBtn_; }
    platform::Button* forgetBtn() const { return forgetBtn_; }
    platform::Button* yinsiBtn() const { return yinsiBtn_; }

    void viewWillAppear() override;
    void changeRegBtnStatus() override;
    void _handleUsernameChanged();

protected:
    UITextFieldEx* buildTextField(bool isName) override;

private:
    void _initLoginNewView();

    PNAvatarView* avatarView_ = nullptr;
    platform::Button* loginBtn_ = nullptr;
    platform::Button* forgetBtn_ = nullptr;
    platform::Button* yinsiBtn_ = nullptr;
};
