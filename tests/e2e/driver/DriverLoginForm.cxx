// The login screen in the driver, as a person uses it at a first start or after a logout: the
// phone number and the password typed into its fields over whatever they hold, then "登  录"
// tapped.
//   login-screen                    the login screen alone, as a first start shows it
//   login-form <phone> <password>   on the login screen on top; once the logout has finished
//                                   deleting the last user's files (no one types faster)
// Events: login_screen {top}; login_form {phone, password_typed, at (ms since the epoch)} once
// the button was tapped; the session's own "connected" {uid, at} follows when the login chain
// has run and the conversation list reloads with what it fetched.
#include <QtCore/QDateTime>
#include <QtWidgets/QApplication>

#include "DriverCore.h"
#include "client/GetData/GetData.h"
#include "features/Account/LoginForm_View.h"
#include "features/Account/LoginNew_View.h"
#include "features/Account/LoginOld_View.h"
#include "features/Account/Login_VC.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"

namespace {

// downContactListFlag when no logout is stopping or cleaning anything.
constexpr int kLoginFormIdle = 2;

platform::Button* loginFormButton(LoginForm_View* form) {
    if (auto* old = qobject_cast<LoginOld_View*>(form)) return old->loginBtn();
    if (auto* styled = qobject_cast<LoginNew_View*>(form)) return styled->loginBtn();
    return nullptr;
}

// What the field holds selected and typed over, key by key.
void loginFormTypeOver(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    e2e::typeKeys(field, text);
}

void loginFormSubmit(const QString& phone, const QString& password) {
    platform::NavigationController& nav = e2e::screenNavigation();
    nav.finishTransition();
    QApplication::processEvents();
    auto* login = qobject_cast<Login_VC*>(nav.topViewController());
    LoginForm_View* form = login ? login->form() : nullptr;
    if (!form || !form->usernameTxt() || !form->passwordTxt())
        return e2e::emitError(QStringLiteral("no login screen on top"));
    loginFormTypeOver(form->usernameTxt(), phone);
    loginFormTypeOver(form->passwordTxt(), password);
    const QString shownPhone = form->usernameTxt()->text();
    const bool passwordTyped = form->passwordTxt()->text() == password;
    if (!e2e::tapShown(loginFormButton(form))) return;
    e2e::emitEvent(
        QStringLiteral("login_form"),
        {{QStringLiteral("phone"), shownPhone},
         {QStringLiteral("password_typed"), passwordTyped},
         {QStringLiteral("at"), QDateTime::currentMSecsSinceEpoch()}});
}

const e2e::DriverCommand kLoginScreenCommand(QStringLiteral("login-screen"), QStringLiteral("login-screen"),
                                             [](const QString&) {
    platform::NavigationController& nav = e2e::screenNavigation();
    nav.setViewControllers({new Login_VC}, false);
    nav.finishTransition();
    QApplication::processEvents();
    platform::ViewController* top = nav.topViewController();
    e2e::emitEvent(QStringLiteral("login_screen"),
                   {{QStringLiteral("top"), top ? QString::fromLatin1(top->metaObject()->className()) : QString()}});
});

const e2e::DriverCommand kLoginFormCommand(
    QStringLiteral("login-form"), QStringLiteral("login-form <phone> <password>"),
    [](const QString& line) {
        const QString phone = e2e::word(line, 1);
        const QString password = e2e::word(line, 2);
        e2e::whenReady([] { return e2e::session().downContactListFlag() == kLoginFormIdle; },
                       [phone, password](bool idle) {
                           if (!idle)
                               return e2e::emitError(QStringLiteral("the logout did not finish"));
                           loginFormSubmit(phone, password);
                       });
    });

}  // namespace
