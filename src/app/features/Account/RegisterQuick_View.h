#pragma once
// The quick registration tab: a nickname the user sends as a text message to the server's
// registration number.
#include "RegisterNormal_View.h"

class RegisterQuick_View : public RegisterForm_View {
    Q_OBJECT
public:
    explicit RegisterQuick_View(const QRectF& frame, QWidget* parent = nullptr);

    UITextFieldEx* nickTextField() const { return nickTextField_; }

    void _handleQuickRegister();
    void _handleTextFieldChanged() override;
    bool textFieldShouldReturn(UITextFieldEx* field) override;

private:
    UITextFieldEx* nickTextField_ = nullptr;
};
