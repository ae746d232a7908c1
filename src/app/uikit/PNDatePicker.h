#pragma once
// A date-and-time control: a header with the year and month and two arrows that step the month,
// and three wheels below for the day, the hour and the minute. Every change by the user is a
// ValueChanged event; owners read date(). minDate and maxDate are kept for the owner only.
#include <QtCore/QDateTime>

#include "ui/Control.h"
#include "ui/PickerView.h"

class QLabel;
namespace platform {
class Button;
}

class PNDatePicker : public platform::Control, private platform::PickerViewDataSource {
    Q_OBJECT
public:
    static constexpr double kHeaderHeight = 50;
    static constexpr double kWheelWidth = 50;
    static constexpr double kWheelHeight = 162;

    // The frame's height is replaced: the control is 202 points high.
    explicit PNDatePicker(const QRectF& frame, QWidget* parent = nullptr);

    qint64 year() const { return year_; }
    qint64 month() const { return month_; }
    qint64 day() const { return day_; }
    qint64 hour() const { return hour_; }
    qint64 minute() const { return minute_; }
    // None of these sends an event.
    void setYear(qint64 y);
    void setMonth(qint64 m);
    void setDay(qint64 d);
    void setHour(qint64 h);
    void setMinute(qint64 m);
    void setDate(const QDateTime& date);
    // The five fields as "yyyy-MM-dd HH:mm"; invalid when they make no date.
    QDateTime date() const;

    QDateTime minDate() const { return minDate_; }
    void setMinDate(const QDateTime& d) { minDate_ = d; }
    QDateTime maxDate() const { return maxDate_; }
    void setMaxDate(const QDateTime& d) { maxDate_ = d; }

    QLabel* yearmLbl() const { return yearmLbl_; }
    platform::Button* leftBtn() const { return leftBtn_; }
    platform::Button* rightBtn() const { return rightBtn_; }
    platform::PickerView* dayPicker() const { return dayPicker_; }
    platform::PickerView* hourPicker() const { return hourPicker_; }
    platform::PickerView* minutePicker() const { return minutePicker_; }

    // Days of a month; any month value other than 1..12 but February's counts as February.
    static qint64 daysInYear(qint64 year, qint64 month);

    // The arrows' actions.
    void handleMonthLeftClick();
    void handleMonthRightClick();

private:
    int numberOfRows(platform::PickerView* pv, int component) override;
    QString titleForRow(platform::PickerView* pv, int row, int component) override;
    // Three rows show in a wheel.
    qreal rowHeightForComponent(platform::PickerView* pv, int) override { return pv->height() / 3.0; }
    void didSelectRow(platform::PickerView* pv, int row, int component) override;
    void modifyYearMonthDescribe();
    platform::Button* buildArrow(double height, bool right);

    qint64 year_ = 0, month_ = 0, day_ = 0, hour_ = 0, minute_ = 0;
    QDateTime minDate_, maxDate_;
    QLabel* yearmLbl_ = nullptr;
    platform::Button* leftBtn_ = nullptr;
    platform::Button* rightBtn_ = nullptr;
    platform::PickerView* dayPicker_ = nullptr;
    platform::PickerView* hourPicker_ = nullptr;
    platform::PickerView* minutePicker_ = nullptr;
};
