#pragma once
// The registration tabs. Both have an agreement check box and the privacy link under their
// button, which is enabled only while the form is filled and the box is ticked.
//   RegisterNormal_View: phone, nickname, password twice, then an SMS code in the
//   verification alert; success fills the login form and returns to it.
//   RegisterQuick_View (RegisterQuick_View.h): a nickname the user texts to the server.
#include <QtCore/QPointer>
#include <QtCore/QVariant>

#include <functional>

#include "uikit/PNPageTabBar.h"
#include "uikit/UITextFieldEx.h"

class AlertView_NumberVerify;
namespace platform {
class Button;
}

// The agreement box, the privacy link and the keyboard handling of both tabs.
class RegisterForm_View : public PNPageTabBarContent, public UITextFieldDelegate {
    Q_OBJECT
public:
    explicit RegisterForm_View(const QRectF& frame, QWidget* parent = nullptr);

    platform::Button* createBtn() const { return createBtn_; }
    platform::Button* yinsiBtn() const { return yinsiBtn_; }

    void _handleSelectYinsiAction();
    void _handleYinsiAction();
    virtual void _handleTextFieldChanged() = 0;

protected:
    // A full-width field 48 high at y with its line under it.
    UITextFieldEx* addField(double y, const QString& placeholder, bool secure);
    // The button centred 20 below `above`, the box and the link under it.
    void addButtonAndAgreement(QWidget* above, const QString& title);
    void mousePressEvent(QMouseEvent* e) override;

    platform::Button* createBtn_ = nullptr;
    platform::Button* yinsiBtn_ = nullptr;
    QList<UITextFieldEx*> fields_;
};

class RegisterNormal_View : public RegisterForm_View {
    Q_OBJECT
public:
    using RegisterCB = std::function<void(const QVariantMap& account)>;

    explicit RegisterNormal_View(const QRectF& frame, QWidget* parent = nullptr);

    UITextFieldEx* userTextField() const { return userTextField_; }
    UITextFieldEx* nickTextField() const { return nickTextField_; }
    UITextFieldEx* pworldTextField() const { return pworldTextField_; }
    UITextFieldEx* confirmTextField() const { return confirmTextField_; }
    void setNormalRegisterCB(RegisterCB cb) { normalRegisterCB_ = std::move(cb); }

    void _handleRegisterAction();
    // Sends the registration with the code; `callback` gets 1 after a success.
    void verifyWithVerifyCode(const QString& code, std::function<void(int)> callback);
    void _handleTextFieldChanged() override;
    bool textFieldShouldReturn(UITextFieldEx* field) override;

private:
    void openVerification();

    UITextFieldEx* userTextField_ = nullptr;
    UITextFieldEx* nickTextField_ = nullptr;
    UITextFieldEx* pworldTextField_ = nullptr;
    UITextFieldEx* confirmTextField_ = nullptr;
    RegisterCB normalRegisterCB_;
};
