// The date, time and value pickers, and the four-week day chooser across a daylight-saving
// change.
#include <QtCore/QPointer>
#include <QtWidgets/QLabel>

#include <ctime>

#include "uikit/PNFrameTransform.h"
#include "KitTestSupport.h"
#include "RenderChecks.h"
#include "uikit/PNDatePicker.h"
#include "uikit/PNPickerView.h"
#include "uikit/PNTimeSelector.h"
#include "uikit/TQCalendarChoose.h"
#include "foundation/NotificationCenter.h"
#include "ui/Button.h"

namespace {

// The setters move the wheels silently, while the month arrows and a reported wheel choice each
// count as one change. The counter therefore ends at 4: one arrow click from March, two across the
// year boundary, and one minute choice.
TEST(DatePicker, MonthLengthsArrowsAndDate) {
    const struct {
        qint64 year, month, days;
    } months[] = {{2000, 2, 29}, {2016, 2, 29}, {1900, 2, 28}, {2015, 2, 28}, {2015, 4, 30}, {2015, 12, 31}};
    // The table covers each branch of the leap rule: 2016 divides by 4, 1900 divides by 100 and
    // stays common, and 2000 divides by 400 and is leap again.
    for (const auto& m : months) EXPECT_EQ(PNDatePicker::daysInYear(m.year, m.month), m.days) << m.year << "-" << m.month;

    PNDatePicker p(QRectF(0, 0, 320, 100));
    // The control sets its own height, so the 100 passed in the frame does not survive
    // construction.
    EXPECT_EQ(PNView::height(&p), 202);
    int changes = 0;
    p.onValueChanged([&] { ++changes; });
    p.setYear(2016);
    p.setMonth(3);
    p.setDay(31);
    EXPECT_EQ(changes, 0);
    // 31 March has no counterpart in April, so the step must clamp the day to 30 and shorten the
    // day wheel with it. The clamping belongs to the same change and is not reported separately.
    p.handleMonthRightClick();
    EXPECT_EQ(p.month(), 4);
    EXPECT_EQ(p.day(), 30);  // the day wheel shrank
    EXPECT_EQ(p.dayPicker()->numberOfRows(0), 30);
    EXPECT_EQ(changes, 1);

    p.setYear(2016);
    p.setMonth(1);
    // Stepping left from month 1 has to borrow from the year, and stepping right from 12 has to
    // carry into it. The label pads the month to two digits.
    p.handleMonthLeftClick();
    EXPECT_EQ(p.yearmLbl()->text(), "2015 年 12 月");
    p.handleMonthRightClick();
    EXPECT_EQ(p.yearmLbl()->text(), "2016 年 01 月");

    p.setYear(2016);
    p.setMonth(3);
    p.setDay(5);
    p.setHour(7);
    p.setMinute(9);
    EXPECT_EQ(p.date(), QDateTime(QDate(2016, 3, 5), QTime(7, 9)));
    p.setDate(QDateTime(QDate(2020, 2, 29), QTime(23, 59)));
    // The hour wheel starts at 0, so the row number is the hour itself.
    EXPECT_EQ(p.hourPicker()->selectedRow(0), 23);
    EXPECT_EQ(p.date(), QDateTime(QDate(2020, 2, 29), QTime(23, 59)));

    // The user's wheel choice is an event.
    p.minutePicker()->selectRow(30, 0);
    // selectRow only moves the wheel, so the test delivers the report a user's spin would cause.
    // If selectRow reported as well, the total below would be 5.
    p.minutePicker()->dataSource()->didSelectRow(p.minutePicker(), 30, 0);
    EXPECT_EQ(p.minute(), 30);
    EXPECT_EQ(changes, 4);
}

// Each hour wheel pushes the other only when from would end up later than to. Each of the three
// buttons then delivers exactly one result, and after sure or clear the layer handed to the
// constructor is gone.
TEST(TimeSelector, KeepsFromAtMostToAndReportsOnce) {
    auto* layer = new QWidget();
    // The QPointer turns null when the widget is destroyed, which lets the test check the layer's
    // deletion without touching a dangling pointer.
    QPointer<QWidget> layerRef = layer;
    auto* sel = new PNTimeSelector(QRectF(0, 0, 260, 200), 9, 18, false, layer);
    // Moving the wheel and reporting the row are separate steps. Both are needed, because the
    // selector adjusts its other wheel in answer to the report.
    auto choose = [](platform::PickerView* pv, int row) {
        pv->selectRow(row, 0);
        pv->dataSource()->didSelectRow(pv, row, 0);
    };
    // The to wheel starts at 18, so choosing 20 as from drags it up to 20. Choosing 6 as to then
    // pulls from down to 6, and a later to of 8 leaves from alone because 6 is already earlier.
    choose(sel->fromPicker(), 20);
    EXPECT_EQ(sel->toPicker()->selectedRow(0), 20);
    choose(sel->toPicker(), 6);
    EXPECT_EQ(sel->fromPicker()->selectedRow(0), 6);
    choose(sel->toPicker(), 8);
    EXPECT_EQ(sel->fromPicker()->selectedRow(0), 6);  // equal or earlier from hours stay

    QList<QVariant> results;
    sel->setCallback([&](const QVariant& r) { results << r; });
    sel->clickSure();
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0].toMap(),
              (QVariantMap{{"from", 6}, {"to", 8}, {"type", QStringLiteral("sure")}}));
    // The layer is checked only after pending deletions have run, as it need not be destroyed
    // inside the click itself.
    kittest::flushDeletes();
    EXPECT_TRUE(layerRef.isNull());

    auto* layer2 = new QWidget();
    QPointer<QWidget> layer2Ref = layer2;
    auto* other = new PNTimeSelector(QRectF(0, 0, 260, 200), 8, 18, true, layer2);
    results.clear();
    other->setCallback([&](const QVariant& r) { results << r; });
    ASSERT_NE(other->clearButton(), nullptr);
    other->clickClear();
    // Clear reports zero for both hours, whatever the wheels show, here 8 and 18. The type entry
    // tells it apart from a genuine choice of 0 to 0.
    EXPECT_EQ(results[0].toMap(), (QVariantMap{{"from", 0}, {"to", 0}, {"type", QStringLiteral("clear")}}));
    kittest::flushDeletes();
    EXPECT_TRUE(layer2Ref.isNull());

    auto* layer3 = new QWidget();
    auto* cancel = new PNTimeSelector(QRectF(0, 0, 260, 200), 8, 18, false, layer3);
    results.clear();
    cancel->setCallback([&](const QVariant& r) { results << r; });
    cancel->clickCancel();
    ASSERT_EQ(results.size(), 1);
    // Cancel still calls back, but with an invalid QVariant, so a receiver must test isValid
    // before reading the map.
    EXPECT_FALSE(results[0].isValid());
    kittest::flushDeletes();
}

TEST(ValuePicker, PreselectedRowIsRead) {
    PNPickerView p(QRectF(0, 0, 300, 150));
    // With no row height set, a row takes a third of the control's height: 150 / 3 = 50.
    EXPECT_EQ(p.rowHeight(), 50);
    p.setDataSource({{"公开", "匿名", "仅发布者"}});
    p.selectRow(2, 0, false);
    EXPECT_EQ(p.selectedRow(), 2);
    EXPECT_EQ(p.pickerView()->selectedRow(0), 2);
    int changes = 0;
    p.onValueChanged([&] { ++changes; });
    p.pickerView()->dataSource()->didSelectRow(p.pickerView(), 1, 0);
    // The wheel was left on row 2 and only row 1 was reported, so the value read here comes from
    // the report.
    EXPECT_EQ(p.selectedRow(), 1);
    EXPECT_EQ(changes, 1);
}

TEST(ValuePicker, RowsAtTheOwnersHeightAndWidth) {
    const struct {
        QSizeF size;
        double rowHeight, rowWidth;  // 0: leave the initial value
        double shownHeight, shownWidth;
    } cases[] = {
        {{375, 160}, 40, 355, 40, 355},   // a quarter of the height, the width less 20
        {{375, 120}, 0, 355, 40, 355},    // a third of the height
        {{300, 150}, 30, 0, 30, 300},     // the control's width
    };
    for (const auto& c : cases) {
        QWidget holder;
        holder.resize(c.size.toSize());
        auto* p = new PNPickerView(QRectF(QPointF(), c.size), &holder);
        if (c.rowHeight > 0) p->setRowHeight(c.rowHeight);
        if (c.rowWidth > 0) p->setRowWidth(c.rowWidth);
        p->setDataSource({{"可匿名", "禁止匿名", "全部匿名"}});
        p->selectRow(1, 0, false);
        // Row 1 is the chosen one, so its rectangle must sit at the middle of the control. With a
        // height of 160 and rows of 40, it spans 60 to 100.
        const QRectF row = p->pickerView()->rowRect(1, 0);
        EXPECT_EQ(row.height(), c.shownHeight) << c.size.height();
        EXPECT_NEAR(row.width(), c.shownWidth, 1) << c.size.width();
        EXPECT_NEAR(row.center().x(), c.size.width() / 2, 1) << "the column is centred";
        EXPECT_NEAR(row.center().y(), c.size.height() / 2, 1) << "the chosen row fills the centre band";

        // What shows: the band's two lines one row apart, only over the column, and the
        // chosen row's text inside its row.
        holder.show();
        const QImage shot(testsupport::renderToPng(&holder, QStringLiteral("kit-valuepicker-%1x%2").arg(c.size.width()).arg(c.size.height())));
        // The picture may hold more pixels than the widget has units, so every coordinate is
        // scaled before sampling and distances are divided back.
        const double scale = shot.width() / c.size.width();
        // Beside the text, anything not white is the band's lines.
        QList<int> lines;
        // Six units inside the row's left edge the column passes beside the centred text, so only
        // the band's lines are met.
        const int x = int((row.left() + 6) * scale);
        for (int y = 0; y < shot.height(); ++y)
            if (rendercheck::isInk(shot.pixelColor(x, y), Qt::white, 15)) lines << y;
        ASSERT_GE(lines.size(), 2) << c.size.height();
        EXPECT_NEAR((lines.last() - lines.first()) / scale, c.shownHeight, 1.5);
        // A row as wide as the control starts at 0 and leaves nothing beside it to sample. The 355
        // wide rows in a 375 wide control start near 10, so x = 7 is looked at.
        if (row.left() > 3) {
            int outside = 0;
            for (int y = 0; y < shot.height(); ++y)
                if (rendercheck::isInk(shot.pixelColor(int((row.left() - 3) * scale), y), Qt::white, 15)) ++outside;
            EXPECT_EQ(outside, 0) << "no band beside the column";
        }
        const QRect rowPixels = QRectF(row.topLeft() * scale, row.size() * scale).toRect();
        // Two pixels are cut from the top and bottom so that the band's lines are not taken for
        // text.
        const QRect ink = rendercheck::inkBounds(shot, rowPixels.adjusted(0, 2, 0, -2), Qt::white, 96);
        EXPECT_FALSE(ink.isEmpty());
        EXPECT_TRUE(rowPixels.contains(ink)) << "the text fits its row";
    }
}

TEST(TimeSelector, WordsStandBesideTheirWheelsAndTheNoticeBetweenTheDividers) {
    // The two panels the map-attention screens show: the plain style under the map, the
    // other style over the settings.
    const struct {
        QRectF frame;
        bool other;
    } cases[] = {{{0, 0, 351, 210}, false}, {{0, 0, 315, 240}, true}, {{0, 0, 260, 200}, false}};
    for (const auto& c : cases) {
        QWidget layer;
        layer.resize(c.frame.size().toSize());
        // The layer lives on the stack here, so the sure and clear buttons must not be clicked:
        // they get the layer deleted.
        auto* sel = new PNTimeSelector(c.frame, 8, 18, c.other, &layer);
        layer.show();
        const QString tag = QStringLiteral("%1x%2%3").arg(c.frame.width()).arg(c.frame.height()).arg(c.other ? "-other" : "");
        testsupport::renderToPng(&layer, QStringLiteral("kit-timeselector-") + tag);
        const QList<QLabel*> words = sel->words();
        ASSERT_EQ(words.size(), 4);
        const QRectF from = PNView::frame(sel->fromPicker()), to = PNView::frame(sel->toPicker());
        const QRectF w0 = PNView::frame(words[0]), w1 = PNView::frame(words[1]), w2 = PNView::frame(words[2]),
                     w3 = PNView::frame(words[3]);
        EXPECT_EQ(words[0]->text() + words[1]->text() + words[2]->text() + words[3]->text(), "从时到时");
        // 从 [from] 时 到 [to] 时, left to right, none touching a wheel.
        EXPECT_LT(w0.right(), from.left()) << tag.toStdString();
        EXPECT_GT(w1.left(), from.right());
        EXPECT_LT(w1.right(), w2.left());
        EXPECT_LT(w2.right(), to.left());
        EXPECT_GT(w3.left(), to.right());
        EXPECT_LE(w3.right(), c.frame.width()) << "the right 时 is not clipped";
        for (const QRectF& w : {w0, w1, w2, w3}) EXPECT_NEAR(w.center().y(), from.center().y(), 1);
        const QStringList clipped = rendercheck::clippedTexts(&layer);
        EXPECT_TRUE(clipped.isEmpty()) << clipped.join('\n').toStdString();
        if (!c.other) {
            QLabel* notice = sel->notice();
            // The text rectangle is relative to the label, so it is shifted by the label's
            // position before it is compared with the panel. For the 351 by 210 panel the text
            // must lie between x = 50 and 301 and start below y = 175.
            const QRectF text = rendercheck::labelTextRect(notice).translated(PNView::frame(notice).topLeft());
            const double w = c.frame.width(), h = c.frame.height();
            EXPECT_GT(text.left(), 50) << "clear of the left divider";
            EXPECT_LT(text.right(), w - 50) << "clear of the right divider";
            EXPECT_GT(text.top(), h - 35) << "under the line";
        }
    }
}

// Local time in a zone with daylight saving for the length of a test.
class ScopedTimeZone {
public:
    // TZ belongs to the whole process. An unset variable and an empty one both read as an empty
    // array, so had_ records which it was. tzset makes the C library take up the new value.
    explicit ScopedTimeZone(const char* tz) : old_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", tz);
        tzset();
    }
    ~ScopedTimeZone() {
        if (had_) qputenv("TZ", old_);
        else qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray old_;
    bool had_;
};

// The hour is read in the zone in force at the time of the call, so a ScopedTimeZone has to be set
// up first.
qint64 localMs(int y, int m, int d, int h) { return QDateTime(QDate(y, m, d), QTime(h, 0)).toMSecsSinceEpoch(); }

// Pages are 28 calendar days ending on a Saturday. Counting 28 times 24 hours back from midnight
// on 6 April would give 23:00 on 8 March, the wrong day, because the night of the change is an
// hour short.
TEST(DayChooser, PagesEndOnCalendarDaysAcrossDaylightSaving) {
    ScopedTimeZone berlin("Europe/Berlin");
    // Wednesday 3 April 2024; clocks went forward on Sunday 31 March.
    testsupport::VirtualClock clock(localMs(2024, 4, 3, 12));
    const QDateTime weekEnd(QDate(2024, 4, 6), QTime(0, 0));
    EXPECT_EQ(TQCalendarChoose::getLastDay(QDateTime(QDate(2024, 4, 3), QTime(9, 0))), weekEnd);
    // 10 March is the first day of the page that ends on 6 April, so the result is the end of the
    // whole page and not of that day's own week.
    EXPECT_EQ(TQCalendarChoose::getLastDay(QDateTime(QDate(2024, 3, 10), QTime(0, 0))), weekEnd);
    // One page back lies before the change: still midnight of the Saturday four weeks earlier.
    const QDateTime pageBack = TQCalendarChoose::getLastDay(QDateTime(QDate(2024, 3, 5), QTime(22, 0)));
    EXPECT_EQ(pageBack, QDateTime(QDate(2024, 3, 9), QTime(0, 0)));
    EXPECT_EQ(pageBack.time(), QTime(0, 0));

    TQCalendarChoose chooser(QRectF(0, 0, 280, 165), QDateTime(QDate(2024, 4, 3), QTime(8, 0)));
    // Seven entries come before the 28 days, which makes 35 and puts the first day at index 7.
    // Months and days are written without leading zeros.
    EXPECT_EQ(chooser.m_arrCurData().size(), 35);
    EXPECT_EQ(chooser.m_arrCurData()[7], "2024-3-10");
    EXPECT_EQ(chooser.m_arrCurData().last(), "2024-4-6");
    chooser.swipeRight();
    EXPECT_EQ(chooser.m_lastDate(), QDateTime(QDate(2024, 3, 9), QTime(0, 0)));
    EXPECT_EQ(chooser.m_arrCurData()[7], "2024-2-11");
    EXPECT_EQ(chooser.m_arrCurData().last(), "2024-3-9");
    // The first swipe returns to the page ending 6 April, and the second goes on 28 days to 4 May.
    chooser.swipeLeft();
    chooser.swipeLeft();
    EXPECT_EQ(chooser.m_arrCurData().last(), "2024-5-4");
}

TEST(DayChooser, TodayPageCellsAndChoosing) {
    testsupport::VirtualClock clock(localMs(2024, 4, 3, 12));
    TQCalendarChoose chooser(QRectF(0, 0, 280, 165), QDateTime(QDate(2024, 4, 3), QTime(8, 0)));
    // Last row: Sunday 31 March .. Saturday 6 April; today is Wednesday (column 3).
    platform::Button* today = chooser.cellAt(4 * 7 + 3);
    // A cell's tag is row times 7 plus column, with the days starting in row 1. Tag 31 is thus 24
    // days after 10 March, which is 3 April.
    ASSERT_NE(today, nullptr);
    EXPECT_EQ(today->currentTitle(), "3");
    EXPECT_EQ(chooser.m_curSelectedBtn(), today);
    bool hasTodayLabel = false;
    for (auto* l : today->findChildren<QLabel*>()) hasTodayLabel |= l->text() == "今天";
    EXPECT_TRUE(hasTodayLabel);
    // Days after today let mouse events through and so cannot be chosen, while yesterday still
    // can.
    EXPECT_TRUE(chooser.cellAt(4 * 7 + 4)->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_FALSE(chooser.cellAt(4 * 7 + 2)->testAttribute(Qt::WA_TransparentForMouseEvents));
    bool monthMark = false;
    for (auto* l : chooser.cellAt(4 * 7 + 1)->findChildren<QLabel*>()) monthMark |= l->text() == "4月";
    EXPECT_TRUE(monthMark);

    QList<QDateTime> posted;
    int observer = 0;
    platform::NotificationCenter::defaultCenter().addObserver(
        &observer, kPostModifyUIDay, [&](const platform::Notification& n) { posted << n.object.toDateTime(); });
    chooser.cellAt(1 * 7 + 0)->sendActions(platform::ControlEventFlag::TouchUpInside);
    chooser.cellAt(4 * 7 + 1)->sendActions(platform::ControlEventFlag::TouchUpInside);
    // The observer is identified by the address of a local, and its callback writes to another
    // local, so it has to be removed before the test returns.
    platform::NotificationCenter::defaultCenter().removeObserver(&observer);
    EXPECT_EQ(posted, (QList<QDateTime>{QDateTime(QDate(2024, 3, 10), QTime(0, 0)),
                                        QDateTime(QDate(2024, 4, 1), QTime(0, 0))}));
    EXPECT_EQ(chooser.m_curSelectedBtn(), chooser.cellAt(4 * 7 + 1));
    EXPECT_EQ(chooser.cellAt(1 * 7 + 0)->backgroundColor(), QColor(Qt::white));

    // Pages after the current one are all grey; the opened day is marked again on return.
    chooser.swipeLeft();
    for (int tag = 7; tag < 35; ++tag) EXPECT_TRUE(chooser.cellAt(tag)->testAttribute(Qt::WA_TransparentForMouseEvents));
    chooser.swipeRight();
    // The mark returns to 3 April, the day the chooser was opened with, although 1 April was
    // chosen before paging away.
    EXPECT_EQ(chooser.m_curSelectedBtn(), chooser.cellAt(4 * 7 + 3));

    // A page ending on 5 March of a leap year: 28 days from 7 February, 29 February included.
    const QStringList leap = TQCalendarChoose::calculateDataSorce(QDateTime(QDate(2016, 3, 5), QTime(0, 0)));
    EXPECT_EQ(leap[7], "2016-2-7");
    EXPECT_EQ(leap[7 + 22], "2016-2-29");
    EXPECT_EQ(leap[7 + 23], "2016-3-1");
}

}  // namespace
