#pragma once
// The login screen: the bottom screen of the root navigation controller at every launch and
// the screen every logout returns to. It hosts the login form of the current skin (the old
// form for skin 0, the picture form for the others) and passes on whether a logout brought it
// back, which decides whether the remembered password is kept.
#include <QtCore/QPointer>

#include "basescreens/BaseViewController.h"

class LoginNew_View;
class LoginOld_View;
class LoginForm_View;

class Login_VC : public BaseViewController {
    Q_OBJECT
    // Set by the logout (which finds this screen by class name) before it pops back here.
    Q_PROPERTY(bool isLogouted READ isLogouted WRITE setIsLogouted)
public:
    explicit Login_VC(QObject* parent = nullptr);

    LoginNew_View* styleView() const;
    LoginOld_View* oldView() const;
    // The form shown, whichever it is.
    LoginForm_View* form() const;
    bool isLogouted() const { return isLogouted_; }
    void setIsLogouted(bool on);

    void appStyleChanged(quint64 style) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

private:
    QPointer<LoginNew_View> styleView_;
    QPointer<LoginOld_View> oldView_;
    bool isLogouted_ = false;
};
