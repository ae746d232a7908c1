#pragma once
// The modal alert in which a user asks for an SMS verification code and types it in. It sends
// nothing itself: it reports "GetVerifyCodeEvent" when the user asks for a code and "下一步"
// when the user submits one, and runs the 60-second countdown that keeps the user from asking
// again too soon. While the countdown runs the alert stays open until its owner hides it.
//
// Ticks run on the platform clock: once at the tap, then every second.
#include <QtCore/QPointer>

#include "uikit/AlertView_Base.h"
#include "foundation/Dispatch.h"

class UITextFieldEx;
namespace platform {
class Button;
}

class AlertView_NumberVerify : public AlertView_Base {
    Q_OBJECT
public:
    static inline const QString kGetVerifyCodeEvent = QStringLiteral("GetVerifyCodeEvent");
    static inline const QString kNextTitle = QStringLiteral("下一步");
    static constexpr int kCountdownSeconds = 60;
    static constexpr qint64 kTickMs = 1000;

    // Creates and shows the alert; the caller then sets its callback.
    static AlertView_NumberVerify* alert();

    explicit AlertView_NumberVerify(QWidget* parent = nullptr);
    ~AlertView_NumberVerify() override;

    QString verifyCode() const { return verifyCode_; }
    bool enabledNextBtn() const { return enabledNextBtn_; }
    void setEnabledNextBtn(bool on);
    int countdownTime() const { return countdownTime_; }
    int duration() const { return duration_; }
    UITextFieldEx* textField() const;
    platform::Button* verifyBtn() const;
    platform::Button* nextBtn() const;

    void hide() override;
    bool onButtonClickEvent(platform::Button* button, int index) override;

    void _onVerifyButtonClick();
    void _handleTimer();

private:
    void _initRegisterVerify();
    void stopTimer();

    QString verifyCode_;
    bool enabledNextBtn_ = true;
    bool fieldShown_ = false;
    int countdownTime_ = kCountdownSeconds;
    int duration_ = 0;
    QPointer<UITextFieldEx> textField_;
    QPointer<platform::Button> verifyBtn_;
    platform::TimerPtr timer_;
};
