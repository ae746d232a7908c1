#pragma once
// A day chooser of four-week pages: a row of week-day names over four rows of seven days, the
// page ending on a Saturday. Swipes page by 28 days; days after today cannot be chosen; tapping
// a day posts "postModifyUIDay" with that day at midnight.
//
// Pages are counted in calendar days, not in seconds, so that a page end stays on its day when
// a daylight-saving change lies between it and today.
#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

#include <memory>

namespace platform {
class Animation;
class Button;
}  // namespace platform

inline constexpr const char* kPostModifyUIDay = "postModifyUIDay";

class TQCalendarChoose : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageDays = 28;
    static constexpr double kCellWidth = 40;
    static constexpr double kCellHeight = 33;
    static constexpr int kSlideMs = 800;

    TQCalendarChoose(const QRectF& frame, const QDateTime& date, QWidget* parent = nullptr);
    ~TQCalendarChoose() override;

    // The midnight ending the page that holds the date: pages are 28 days long and one of them
    // ends on the last day (Saturday) of the current week.
    static QDateTime getLastDay(const QDateTime& date);
    // The 35 cell texts of the page ending on that day: the week-day names, then 28 days
    // "y-M-d" oldest first.
    static QStringList calculateDataSorce(const QDateTime& lastDay);

    // Swipe left shows the next 28 days, swipe right the previous 28.
    void swipeLeft();
    void swipeRight();

    int m_iYear() const { return year_; }
    int m_iMonth() const { return month_; }
    int m_iDay() const { return day_; }
    QDateTime m_curLastDate() const { return curLastDate_; }
    QDateTime m_lastDate() const { return lastDate_; }
    QDateTime m_selectedDate() const { return selectedDate_; }
    QStringList m_arrCurData() const { return arrCurData_; }
    QWidget* m_curView() const { return curView_; }
    platform::Button* m_curSelectedBtn() const;
    // The cell at a tag (row * 7 + column) of the page shown.
    platform::Button* cellAt(int tag) const;

private:
    QWidget* addBtns(const QStringList& texts);
    void page(int direction);
    void clickBtnUpInside(platform::Button* b);

    int year_ = 0, month_ = 0, day_ = 0;
    QDateTime curLastDate_, lastDate_, selectedDate_;
    QStringList arrCurData_;
    QWidget* curView_ = nullptr;
    QPointer<platform::Button> curSelectedBtn_;
    std::shared_ptr<platform::Animation> slide_;
};
