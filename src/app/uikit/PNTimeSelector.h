#pragma once
// A panel with a from-hour wheel and a to-hour wheel that keeps the from hour at most the to
// hour and hands the result to a callback: {"from", "to", "type": "sure"} on confirm, from 0 to
// 0 with type "clear" on clear, nothing (an invalid QVariant) on cancel. Each result closes the
// panel by removing the layer the owner put it in (the panel's parent).
#include <QtCore/QVariant>
#include <QtWidgets/QWidget>

#include <functional>

class QLabel;

#include "ui/PickerView.h"

namespace platform {
class Button;
}

class PNTimeSelector : public QWidget, private platform::PickerViewDataSource {
    Q_OBJECT
public:
    using Callback = std::function<void(const QVariant& result)>;

    // isOtherStyle: false gives the plain style (image buttons cancel and confirm), true the
    // alternative style (text buttons "确定" and "清空").
    PNTimeSelector(const QRectF& frame, int fromHour, int toHour, bool isOtherStyle,
                   QWidget* parent = nullptr);

    Callback callback() const { return callback_; }
    void setCallback(Callback cb) { callback_ = std::move(cb); }
    bool istoday() const { return istoday_; }
    void setIstoday(bool on) { istoday_ = on; }

    platform::PickerView* fromPicker() const { return from_; }
    platform::PickerView* toPicker() const { return to_; }
    platform::Button* sureButton() const { return sure_; }
    platform::Button* cancelButton() const { return cancel_; }
    platform::Button* clearButton() const { return clear_; }
    // "从", "时", "到", "时", beside the wheels; the notice under the wheels.
    QList<QLabel*> words() const { return words_; }
    QLabel* notice() const { return notice_; }

    void clickSure();
    void clickClear();
    void clickCancel();

private:
    int numberOfRows(platform::PickerView*, int) override { return 24; }
    QString titleForRow(platform::PickerView*, int row, int) override { return QString::number(row); }
    // Three rows show in a wheel.
    qreal rowHeightForComponent(platform::PickerView* pv, int) override { return pv->height() / 3.0; }
    void didSelectRow(platform::PickerView* pv, int row, int) override;
    void buildButtons(double w, double h);
    void buildOtherButtons(double w, double h);
    void close(const QVariant& result);

    QWidget* container_ = nullptr;
    QList<QLabel*> words_;
    QLabel* notice_ = nullptr;
    platform::PickerView* from_ = nullptr;
    platform::PickerView* to_ = nullptr;
    platform::Button* sure_ = nullptr;
    platform::Button* cancel_ = nullptr;
    platform::Button* clear_ = nullptr;
    Callback callback_;
    bool istoday_ = false;
};
