#pragma once
// Integer steppers: a minus button, a digits-only field and a plus button, with a minimum and a
// maximum. A change is a ValueChanged event; every tap on a step button is also a TouchDown
// event during which curNumber() holds the value the tap aimed at, even when the step was
// refused at a limit, so that the owner can explain the limit. A refused step up sends every
// event at once (ValueChanged included), a refused step down only TouchDown.
//
// NumberInputView has framed white buttons and field; NumberInputArrowView has borderless
// arrow buttons, a field on the darker page background and an empty state (kEmptyNumber) that
// shows a placeholder.
#include <algorithm>

#include "uikit/UITextFieldEx.h"
#include "ui/Control.h"

namespace platform {
class Button;
}

class NumberInputView : public platform::Control, protected UITextFieldDelegate {
    Q_OBJECT
public:
    static constexpr qint64 kDefaultMax = 2147483647;

    explicit NumberInputView(QWidget* parent = nullptr);  // 190 x 30
    explicit NumberInputView(const QRectF& frame, QWidget* parent = nullptr);

    // The larger of the stored number and the minimum.
    qint64 number() const { return std::max(number_, minNumber_); }
    virtual void setNumber(qint64 n);
    qint64 minNumber() const { return minNumber_; }
    void setMinNumber(qint64 n) { minNumber_ = n; }
    qint64 maxNumber() const { return maxNumber_; }
    void setMaxNumber(qint64 n) { maxNumber_ = n; }
    qint64 curNumber() const { return curNumber_; }
    void setCurNumber(qint64 n) { curNumber_ = n; }
    UITextFieldEx* textField() const { return textField_; }
    platform::Button* decreaseButton() const { return minus_; }
    platform::Button* increaseButton() const { return plus_; }

    bool resignFirstResponder();

    // The buttons' actions.
    void _decreaseClick();
    void _increaseClick();

protected:
    enum class Look { Framed, Arrow };
    NumberInputView(const QRectF& frame, Look look, QWidget* parent);
    // The arrow stepper's empty state: the first tap sets the minimum. Answers whether it acted.
    virtual bool leaveEmptyState() { return false; }
    void showNumber(qint64 n);
    qint64 fieldValue() const;

    bool textField(UITextFieldEx* f, int location, int length, const QString& s) override;
    bool textFieldShouldReturn(UITextFieldEx* f) override;
    void textFieldDidEndEditing(UITextFieldEx* f) override;
    void _textFieldValueChanged();

    qint64 number_ = 0;
    qint64 minNumber_ = 0;
    qint64 maxNumber_ = kDefaultMax;
    qint64 curNumber_ = 0;
    UITextFieldEx* textField_ = nullptr;
    platform::Button* minus_ = nullptr;
    platform::Button* plus_ = nullptr;
    bool settingText_ = false;

private:
    void build(Look look);
};

class NumberInputArrowView : public NumberInputView {
    Q_OBJECT
public:
    // The stored number that means no number is set.
    static constexpr qint64 kEmptyNumber = -21474836;

    explicit NumberInputArrowView(QWidget* parent = nullptr);
    explicit NumberInputArrowView(const QRectF& frame, QWidget* parent = nullptr);

    void setNumber(qint64 n) override;
    QString placeholder() const { return placeholder_; }
    void setPlaceholder(const QString& p);
    bool isEmpty() const { return number_ == kEmptyNumber; }

protected:
    bool leaveEmptyState() override;

private:
    QString placeholder_;
};
