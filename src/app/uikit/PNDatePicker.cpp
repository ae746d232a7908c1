/*
 * Builds the control and keeps five numeric fields in step with its header label and wheels. The
 * control is the data source of all three wheels and tells them apart by comparing pointers. A
 * wheel's selection or an arrow click changes the fields first and then sends ValueChanged, while
 * the setters move the wheels without an event. The length of the day wheel follows from the year
 * and month, so these have to be in place before the day.
 */
#include "uikit/PNDatePicker.h"

#include <QtGui/QTransform>
#include <QtWidgets/QLabel>

#include "foundation/PNDateExtension.h"
#include "uikit/PNFrameTransform.h"
#include "foundation/PNStringExtension.h"
#include "uikit/PNViewExtensions.h"
#include "foundation/PNColor.h"
#include "uikit/PNFont.h"
#include "uikit/PNIcon.h"
#include "ui/Button.h"

namespace {

QLabel* unitLabel(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(PNFont::fontWithSize(16));
    l->adjustSize();
    return l;
}

}  // namespace

PNDatePicker::PNDatePicker(const QRectF& frame, QWidget* parent) : platform::Control(parent) {
    PNView::setFrame(this, frame);
    const double w = frame.width();
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto* body = new QWidget(this);
    auto* header = new QWidget(this);
    PNView::setFrame(header, QRectF(0, 0, w, kHeaderHeight));
    PNView::attachTableViewLine(header, QPointF(10, kHeaderHeight), w - 20);

    yearmLbl_ = new QLabel(QStringLiteral("2015年05月"), header);
    yearmLbl_->setTextFormat(Qt::PlainText);
    yearmLbl_->setAlignment(Qt::AlignCenter);
    PNView::setFrame(yearmLbl_, QRectF(w / 2 - 80, 0, 160, kHeaderHeight));

    // The arrows hang on the label's sides with a gap of 5. At a width of 320 the label spans 80
    // to 240, so the left arrow spans 25 to 75 and the right one 245 to 295.
    leftBtn_ = buildArrow(kHeaderHeight, false);
    // setParent moves a widget to (0, 0) of its new parent, so the placement has to follow it.
    leftBtn_->setParent(header);
    PNView::setRightSide(leftBtn_, PNView::leftSide(yearmLbl_) - 5);
    rightBtn_ = buildArrow(kHeaderHeight, true);
    rightBtn_->setParent(header);
    PNView::setLeftSide(rightBtn_, PNView::rightSide(yearmLbl_) + 5);
    leftBtn_->onTouchUpInside([this] { handleMonthLeftClick(); });
    rightBtn_->onTouchUpInside([this] { handleMonthRightClick(); });

    // The body lies above the header in the view order.
    const double bodyHeight = kWheelHeight - 10;
    PNView::setFrame(body, QRectF(0, kHeaderHeight, w, bodyHeight));
    body->raise();
    auto makeWheel = [this, body] {
        auto* pv = new platform::PickerView(body);
        PNView::setSize(pv, QSizeF(kWheelWidth, kWheelHeight));
        pv->setDataSource(this);
        return pv;
    };
    dayPicker_ = makeWheel();
    hourPicker_ = makeWheel();
    minutePicker_ = makeWheel();
    // The body ends at 50 + 152, which gives the height of 202 whatever height the frame had.
    PNView::setHeight(this, PNView::bottomSide(body));

    // Everything in the body is centred vertically on m = 76. A wheel is 162 high, so it runs from
    // -5 to 157 and the body cuts 5 off at each end. At a width of 320, c is 130: the day label
    // ends at 120 and the hour wheel starts at 130.
    const double c = w / 2 - 30, m = bodyHeight / 2;
    QLabel* dayUnit = unitLabel(QStringLiteral("日"), body);
    PNView::setPosition_1_m(dayUnit, QPointF(c - 10, m));
    // From here each item is placed against a side of one already placed, so the order of these
    // calls matters.
    PNView::setPosition_1_m(dayPicker_, QPointF(PNView::leftSide(dayUnit) - 5, m));
    PNView::setPosition_0_m(hourPicker_, QPointF(c, m));
    QLabel* hourUnit = unitLabel(QStringLiteral("时"), body);
    PNView::setPosition_0_m(hourUnit, QPointF(PNView::rightSide(hourPicker_) + 5, m));
    PNView::setPosition_0_m(minutePicker_, QPointF(PNView::rightSide(hourUnit) + 10, m));
    QLabel* minuteUnit = unitLabel(QStringLiteral("分"), body);
    PNView::setPosition_0_m(minuteUnit, QPointF(PNView::rightSide(minutePicker_) + 5, m));

    // The wheels load only now, because numberOfRows and titleForRow compare against the picker
    // members, which must all be assigned.
    dayPicker_->reloadAllComponents();
    hourPicker_->reloadAllComponents();
    minutePicker_->reloadAllComponents();
}

platform::Button* PNDatePicker::buildArrow(double height, bool right) {
    auto* b = new platform::Button();
    PNView::setSize(b, QSizeF(50, height));
    const auto theme = PNColor::c();
    QImage normal = PNIcon::imageWithCode(PNIconCodes::E884,
                                          PNString::color(theme->pn_btngray_n()), 25);
    QImage pressed = PNIcon::imageWithCode(PNIconCodes::E884,
                                           PNString::color(theme->pn_btngray_p()), 25);
    if (right) {
        // Both arrows come from one icon; the right one is the left one turned by half a circle.
        normal = normal.transformed(QTransform().rotate(180));
        pressed = pressed.transformed(QTransform().rotate(180));
    }
    b->setImage(QPixmap::fromImage(normal));
    b->setImage(QPixmap::fromImage(pressed), platform::ControlStateFlag::Highlighted);
    return b;
}

qint64 PNDatePicker::daysInYear(qint64 year, qint64 month) {
    switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12: return 31;
    case 4: case 6: case 9: case 11: return 30;
    default:
        // Gregorian leap rule: 2015 gives 28, 2000 gives 29, 1900 gives 28 and 2024 gives 29.
        if (year % 4 != 0) return 28;
        if (year % 400 == 0) return 29;
        return year % 100 != 0 ? 29 : 28;
    }
}

void PNDatePicker::modifyYearMonthDescribe() {
    yearmLbl_->setText(QString::asprintf("%04lld 年 %02lld 月", year_, month_));
}

void PNDatePicker::setYear(qint64 y) {
    year_ = y;
    modifyYearMonthDescribe();
}

void PNDatePicker::setMonth(qint64 m) {
    month_ = m;
    modifyYearMonthDescribe();
}

void PNDatePicker::setDay(qint64 d) {
    day_ = d;
    // The rows are reloaded for the current year and month before one is selected. numberOfRows
    // may lower day_ to the month's length, so the row is taken from day_ and not from d. Rows
    // count from 0, so day 1 is row 0.
    dayPicker_->reloadAllComponents();
    dayPicker_->selectRow(int(day_ - 1), 0, false);
}

void PNDatePicker::setHour(qint64 h) {
    hour_ = h;
    hourPicker_->selectRow(int(h), 0, false);
}

void PNDatePicker::setMinute(qint64 m) {
    minute_ = m;
    minutePicker_->selectRow(int(m), 0, false);
}

void PNDatePicker::setDate(const QDateTime& date) {
    // Year and month go first because setDay sizes the wheel by them. Setting day 31 while month_
    // was still 2 would let numberOfRows cut it to 28 or 29.
    setYear(PNDate::year(date));
    setMonth(PNDate::month(date));
    setDay(PNDate::day(date));
    setHour(PNDate::hour(date));
    setMinute(PNDate::minute(date));
}

QDateTime PNDatePicker::date() const {
    // Zero padding makes the text fit the fixed pattern: 2015, 5, 3, 9 and 7 give "2015-05-03
    // 09:07".
    const QString text = QString::asprintf("%04lld-%02lld-%02lld %02lld:%02lld", year_, month_, day_,
                                           hour_, minute_);
    return PNDate::dateFromString(text, QStringLiteral("yyyy-MM-dd HH:mm"));
}

int PNDatePicker::numberOfRows(platform::PickerView* pv, int) {
    if (pv == dayPicker_) {
        const qint64 days = daysInYear(year_, month_);
        // Answering the row count also corrects the day: stepping from 31 January 2015 to February
        // leaves day_ at 28.
        if (day_ > days) day_ = days;
        return int(days);
    }
    return pv == hourPicker_ ? 24 : 60;
}

QString PNDatePicker::titleForRow(platform::PickerView* pv, int row, int) {
    // Days are numbered from 1, hours and minutes from 0, so row 0 reads "1" on the day wheel and
    // "0" on the others.
    return QString::number(pv == dayPicker_ ? row + 1 : row);
}

void PNDatePicker::didSelectRow(platform::PickerView* pv, int row, int) {
    if (pv == dayPicker_) day_ = row + 1;
    else if (pv == hourPicker_) hour_ = row;
    else minute_ = row;
    sendActions(platform::ControlEventFlag::ValueChanged);
}

void PNDatePicker::handleMonthLeftClick() {
    if (month_ > 1) {
        --month_;
    } else {
        // January steps back into December of the year before: 2015-01 becomes 2014-12.
        month_ = 12;
        --year_;
    }
    modifyYearMonthDescribe();
    // The reload comes before the event, since numberOfRows is where day_ is cut to the new
    // month's length.
    dayPicker_->reloadAllComponents();
    sendActions(platform::ControlEventFlag::ValueChanged);
}

void PNDatePicker::handleMonthRightClick() {
    if (month_ > 11) {
        month_ = 1;
        ++year_;
    } else {
        ++month_;
    }
    modifyYearMonthDescribe();
    dayPicker_->reloadAllComponents();
    sendActions(platform::ControlEventFlag::ValueChanged);
}
