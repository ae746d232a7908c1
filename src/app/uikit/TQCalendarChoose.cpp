/*
 * Shows a calendar as pages of day buttons under a row of weekday names, each page ending on a
 * Saturday. lastDate_ decides the page: calculateDataSorce() turns it into texts and addBtns()
 * turns those into a grid, comparing lastDate_ with curLastDate_ and selectedDate_ to mark and
 * disable days. So lastDate_ must be set before a grid is built. A swipe moves it by one page and
 * slides the new grid in, while a tap on an enabled day colours the cell and posts the date as a
 * notification.
 */
#include "uikit/TQCalendarChoose.h"

#include <QtWidgets/QLabel>

#include "uikit/PNFrameTransform.h"
#include "foundation/PNNotificationCenter.h"
#include "uikit/PNFont.h"
#include "foundation/Clock.h"
#include "ui/Animation.h"
#include "ui/Button.h"
#include "ui/Gesture.h"

namespace {

const QColor kSelectedBackground(52, 191, 94, int(0.4 * 255));
const QColor kDisabledText = QColor::fromRgbF(0.6f, 0.6f, 0.6f);
constexpr const char* kDayTextProperty = "pn_day_text";

QDateTime midnight(const QDate& d) { return QDateTime(d, QTime(0, 0)); }

// 1 Sunday ... 7 Saturday.
int weekdayOf(const QDate& d) { return d.dayOfWeek() % 7 + 1; }

// The label lets mouse events through, so a tap on the corner it covers still reaches the day
// button below.
QLabel* tinyLabel(const QString& text, QWidget* parent, const QRectF& frame) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(PNFont::fontWithSize(7));
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    PNView::setFrame(l, frame);
    return l;
}

}  // namespace

TQCalendarChoose::TQCalendarChoose(const QRectF& frame, const QDateTime& date, QWidget* parent)
    : QWidget(parent) {
    PNView::setFrame(this, frame);
    // Children are clipped to the chooser's bounds by the widget system.
    year_ = date.date().year();
    month_ = date.date().month();
    day_ = date.date().day();
    curLastDate_ = getLastDay(platform::now());
    lastDate_ = getLastDay(date);
    // Remembers which page holds the opened day. addBtns() needs this and day_ to colour that day,
    // so both are set before the first grid is built.
    selectedDate_ = lastDate_;
    auto* left = new platform::SwipeGestureRecognizer(this, [this](platform::GestureRecognizer&) { swipeLeft(); });
    left->setDirection(platform::SwipeGestureRecognizer::Left);
    auto* right = new platform::SwipeGestureRecognizer(this, [this](platform::GestureRecognizer&) { swipeRight(); });
    right->setDirection(platform::SwipeGestureRecognizer::Right);
    arrCurData_ = calculateDataSorce(lastDate_);
    curView_ = addBtns(arrCurData_);
}

// The slide's steps hold plain pointers to the page widgets, which are destroyed with this widget,
// so it is stopped first.
TQCalendarChoose::~TQCalendarChoose() {
    if (slide_) slide_->stop();
}

// Pages are counted back in whole steps from the Saturday ending this week. On a Wednesday
// weekdayOf() gives 4, so that Saturday is 3 days ahead. With pages of 28 days, a date 30 days
// before it gives k = 1 and the page ending 28 days before it, while one 27 days before gives k =
// 0. Results are midnights, so pages can be compared with ==.
QDateTime TQCalendarChoose::getLastDay(const QDateTime& date) {
    const QDate today = platform::now().date();
    // The last day of the current week.
    const QDate weekEnd = today.addDays(7 - weekdayOf(today));
    const qint64 k = date.date().daysTo(weekEnd) / kPageDays;
    return midnight(weekEnd.addDays(-k * kPageDays));
}

// The seven weekday names come first, then the days from oldest to lastDay. A text's index is
// therefore the tag of its cell in addBtns().
QStringList TQCalendarChoose::calculateDataSorce(const QDateTime& lastDay) {
    QStringList texts{QStringLiteral("日"), QStringLiteral("一"), QStringLiteral("二"),
                      QStringLiteral("三"), QStringLiteral("四"), QStringLiteral("五"),
                      QStringLiteral("六")};
    const QDate end = lastDay.date();
    for (int i = kPageDays - 1; i >= 0; --i) {
        const QDate d = end.addDays(-i);
        texts << QStringLiteral("%1-%2-%3").arg(d.year()).arg(d.month()).arg(d.day());
    }
    return texts;
}

platform::Button* TQCalendarChoose::m_curSelectedBtn() const { return curSelectedBtn_; }

// Searches only the direct children of curView_, so a page that is sliding out is not considered.
// Tags run from 0 to 34, row by row: row 4, column 3 is 31. Returns null for a tag that no cell
// has.
platform::Button* TQCalendarChoose::cellAt(int tag) const {
    for (auto* b : curView_->findChildren<platform::Button*>(QString(), Qt::FindDirectChildrenOnly))
        if (b->property("pn_tag").toInt() == tag) return b;
    return nullptr;
}

// Builds the page at position 0 and returns it without storing it in curView_, which is left to
// the caller.
QWidget* TQCalendarChoose::addBtns(const QStringList& texts) {
    auto* pageView = new QWidget(this);
    PNView::setFrame(pageView, QRectF(0, 0, width(), height()));
    const bool currentPage = lastDate_ == curLastDate_;
    const bool afterCurrent = lastDate_ > curLastDate_;
    const bool openedPage = lastDate_ == selectedDate_;
    const int todayColumn = weekdayOf(platform::now().date()) - 1;
    for (int row = 0; row < 5; ++row) {
        for (int col = 0; col < 7; ++col) {
            const int tag = row * 7 + col;
            auto* b = new platform::Button(pageView);
            b->setProperty("pn_tag", tag);
            PNView::setFrame(b, QRectF(col * kCellWidth, row * kCellHeight, kCellWidth, kCellHeight));
            b->setBackgroundColor(Qt::white);
            if (row == 0) {
                b->setTitle(texts.value(tag));
                b->setTitleColor(Qt::red);
                b->setAttribute(Qt::WA_TransparentForMouseEvents);
                continue;
            }
            const QStringList parts = texts.value(tag).split(QLatin1Char('-'));
            const int dayNumber = parts.value(2).toInt();
            // The title shows only the day number, so the full date is kept on the button for
            // clickBtnUpInside().
            b->setProperty(kDayTextProperty, texts.value(tag));
            b->setTitle(parts.value(2));
            b->setTitleColor(Qt::black);
            // Comparing the day number alone is enough, because no day of the month occurs twice
            // within the grid's 28 consecutive days.
            if (openedPage && dayNumber == day_) {
                curSelectedBtn_ = b;
                b->setBackgroundColor(kSelectedBackground);
            }
            if (dayNumber == 1) tinyLabel(parts.value(1) + QStringLiteral("月"), b, QRectF(0, 0, 18, 8));
            if (currentPage && row == 4 && col == todayColumn)
                tinyLabel(QStringLiteral("今天"), b, QRectF(25, 0, 15, 8));
            // Days after today cannot be chosen. On a Wednesday todayColumn is 3, so columns 4 to
            // 6 of the current page's last row are greyed, and on a later page all days are.
            const bool disabled = afterCurrent || (currentPage && row == 4 && col > todayColumn);
            if (disabled) {
                b->setTitleColor(kDisabledText);
                b->setAttribute(Qt::WA_TransparentForMouseEvents);
                continue;
            }
            using E = platform::ControlEventFlag;
            b->addAction(E::TouchDown, [](platform::Control* c) {
                static_cast<platform::Button*>(c)->setBackgroundColor(kSelectedBackground);
            });
            b->addAction(E::TouchUpOutside, [](platform::Control* c) {
                static_cast<platform::Button*>(c)->setBackgroundColor(Qt::white);
            });
            b->addAction(E::TouchUpInside,
                         [this](platform::Control* c) { clickBtnUpInside(static_cast<platform::Button*>(c)); });
        }
    }
    // Qt keeps a child hidden when it is added to a parent that is already visible, so the page
    // must be shown explicitly.
    pageView->show();
    return pageView;
}

void TQCalendarChoose::clickBtnUpInside(platform::Button* b) {
    if (curSelectedBtn_ && curSelectedBtn_ != b) curSelectedBtn_->setBackgroundColor(Qt::white);
    b->setBackgroundColor(kSelectedBackground);
    curSelectedBtn_ = b;
    // The format has to match the unpadded text made by calculateDataSorce(), such as 2024-3-5.
    const QDate d = QDate::fromString(b->property(kDayTextProperty).toString(), QStringLiteral("yyyy-M-d"));
    PNNotificationCenter::postNotificationInMainName(QString::fromLatin1(kPostModifyUIDay), midnight(d));
}

void TQCalendarChoose::swipeLeft() { page(+1); }
void TQCalendarChoose::swipeRight() { page(-1); }

void TQCalendarChoose::page(int direction) {
    // The page coming in with the last slide is the one going out with the next, so two running
    // slides would both set its position.
    if (slide_) slide_->finish();
    lastDate_ = midnight(lastDate_.date().addDays(direction * kPageDays));
    arrCurData_ = calculateDataSorce(lastDate_);
    QWidget* oldView = curView_;
    QWidget* newView = addBtns(arrCurData_);
    const double w = width();
    // The new page waits just outside the edge it enters from. Otherwise it would cover the old
    // one until the first step of the slide.
    PNView::setPositionx(newView, direction * w);
    curView_ = newView;
    // Both pages move together and stay one width apart. With a width of 280 and direction +1, at
    // t = 0.25 the old page is at -70 and the new one at 210.
    slide_ = platform::Animation::start(
        this, kSlideMs,
        [oldView, newView, w, direction](double t) {
            PNView::setPositionx(oldView, -direction * w * t);
            PNView::setPositionx(newView, direction * w * (1 - t));
        },
        [oldView] {
            oldView->hide();
            oldView->deleteLater();
        });
}
