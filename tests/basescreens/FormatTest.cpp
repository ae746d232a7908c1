// Relative times, chat time headers across midnight and year boundaries, calendar arithmetic,
// sizes at unit boundaries, counts, SQL quoting and the mention markup.
#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include "foundation/PNDateExtension.h"
#include "foundation/PNNumberExtension.h"
#include "foundation/PNOrderedDictionary.h"
#include "basescreens/ShareMethods.h"
#include "TestHelpers.h"

namespace {
// Builds local times, so inputs and expected texts agree whatever time zone the machine uses.
QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}
}  // namespace

TEST(Format, IntervalSinceNow) {
    const QDateTime now = at(2015, 6, 15, 12, 0, 0, 600);  // the fraction is cut off
    testsupport::VirtualClock clock(now.toMSecsSinceEpoch());
    // Whole seconds, without the 600 ms of the clock. If the code under test rounded its own time
    // up instead, an age of 59 would become 60 and read as one minute.
    const double n = double(now.toSecsSinceEpoch());
    struct Case {
        double ago;
        QString expected;
    };
    // Units are cut, not rounded: 3599 s is 59 whole minutes and 86399 s is 23 whole hours. A time
    // in the future reads as now, and beyond 30 days the date itself is shown.
    const Case cases[] = {
        {30, "现在"},
        {-100, "现在"},
        {59, "现在"},
        {60, "1分钟前"},
        {3599, "59分钟前"},
        {3600, "1小时前"},
        {86399, "23小时前"},
        {86400, "1天前"},
        {30 * 86400, "30天前"},
        {31 * 86400, at(2015, 5, 15, 12).toString("yyyy-MM-dd")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShareMethods::intervalSinceNow(n - c.ago), c.expected) << c.ago;
    // A zero time and a text that is not a number give null instead of an age.
    EXPECT_TRUE(ShareMethods::intervalSinceNow(0).isNull());
    EXPECT_TRUE(ShareMethods::daysSinceNow("2015x").isNull());
}

TEST(Format, ChatHeadersAndDayTextsAcrossMidnightAndYear) {
    testsupport::VirtualClock clock(at(2016, 1, 1, 0, 10).toMSecsSinceEpoch());  // just after midnight
    struct Case {
        QDateTime when;
        QString header;         // without the hour
        QString withHour;
    };
    // With the hour, the morning or afternoon word gives way to the time, whose hour is not
    // padded. The year is compared before the day: 23:59 on 31 December is only eleven minutes
    // before this clock, yet it prints as a full date and not as yesterday.
    const Case cases[] = {
        {at(2016, 1, 1, 0, 5), "今天 上午", "今天 0:05"},
        {at(2016, 1, 1, 12, 30), "今天 下午", "今天 12:30"},
        {at(2016, 1, 1, 17, 6), "今天 下午", "今天 17:06"},
        {at(2016, 1, 2, 9, 0), "今天 上午", "今天 9:00"},  // tomorrow counts as today
        {at(2015, 12, 31, 23, 59), "2015年12月31日", "2015年12月31日 23:59"},  // last year
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PNDate::stringForChatModeWithHour(c.when, false), c.header) << c.when.toString().toStdString();
        EXPECT_EQ(PNDate::stringForChatModeWithHour(c.when, true), c.withHour);
    }

    clock.setNowMs(at(2016, 3, 10, 0, 1).toMSecsSinceEpoch());  // a Thursday, one minute in
    // Only two minutes ago, but midnight lies between, so it counts as yesterday.
    EXPECT_EQ(PNDate::stringForChatModeWithHour(at(2016, 3, 9, 23, 59), false), "昨天 下午");
    // Seven calendar days back still shows the weekday, here the same one as today; the eighth day
    // back, 2 March, switches to month and day.
    EXPECT_EQ(PNDate::stringForChatModeWithHour(at(2016, 3, 3, 8, 0), false), "星期四 上午");
    EXPECT_EQ(PNDate::stringForChatModeWithHour(at(2016, 3, 2, 8, 0), false), "3月2日 上午");
    // Counts midnights passed: one is yesterday, two the day before, and from three on there is no
    // text.
    EXPECT_EQ(PNDate::stringDaysAgo(at(2016, 3, 9, 23, 59)), "昨天");
    EXPECT_EQ(PNDate::stringDaysAgo(at(2016, 3, 8, 0, 0)), "前天");
    EXPECT_TRUE(PNDate::stringDaysAgo(at(2016, 3, 7, 23, 0)).isNull());
    // Against full days instead of midnight, two minutes ago is still today.
    EXPECT_EQ(PNDate::stringDaysAgoAgainstMidnight(at(2016, 3, 9, 23, 59), false), "今天");
    // Call log times drop the time of day, and an older date in the same year drops the year.
    EXPECT_EQ(ShareMethods::callLogTypeIntervalSinceNow(double(at(2016, 3, 9, 22).toSecsSinceEpoch())), "昨天");
    EXPECT_EQ(ShareMethods::callLogTypeIntervalSinceNow(double(at(2016, 2, 1, 22).toSecsSinceEpoch())), "2月1日");
}

TEST(Format, CalendarArithmetic) {
    EXPECT_EQ(PNDate::weekDayStr(at(2015, 3, 1)), "星期日");
    // Weekdays run from 1 for Sunday to 7 for Saturday, so 8 has no name.
    EXPECT_EQ(PNDate::weekday(at(2015, 3, 7)), 7);
    EXPECT_TRUE(PNDate::weekdayName(8).isNull());
    // February 2015: 28 days starting on a Sunday fill exactly four rows.
    EXPECT_EQ(PNDate::numberOfWeeksInCurrentMonth(at(2015, 2, 14)), 4);
    EXPECT_EQ(PNDate::numberOfWeeksInCurrentMonth(at(2015, 3, 14)), 5);  // starts Sunday, 31 days
    // One day in the first row leaves 30: four full rows and two days in a sixth.
    EXPECT_EQ(PNDate::numberOfWeeksInCurrentMonth(at(2015, 8, 14)), 6);  // starts Saturday
    EXPECT_EQ(PNDate::perMonthLastTime(at(2015, 3, 14, 9)), at(2015, 2, 28, 23, 59, 59));
    // The start of the week is set to midnight, while the ends of week and month below keep the
    // 9:00 of the input. Weeks run from Sunday to Saturday.
    EXPECT_EQ(PNDate::beginningOfWeek(at(2015, 3, 4, 9)), at(2015, 3, 1));
    EXPECT_EQ(PNDate::endOfWeek(at(2015, 3, 4, 9)), at(2015, 3, 7, 9));
    EXPECT_EQ(PNDate::endOfMonth(at(2016, 2, 10, 9)), at(2016, 2, 29, 9));
    // Week 1 is the one holding 1 January and a new week starts on Sunday, so 4 January 2015 is
    // already in week 2. ISO numbering would still give 1.
    EXPECT_EQ(PNDate::weeksOfYear(at(2015, 1, 1)), 1);
    EXPECT_EQ(PNDate::weeksOfYear(at(2015, 1, 4)), 2);
    // February has no 31st, so the day is held at the month's last.
    EXPECT_EQ(PNDate::dateafterMonth(at(2015, 1, 31), 1), at(2015, 2, 28));
    EXPECT_EQ(PNDate::getFormatYearMonthDay(at(2015, 3, 4)), "2015-03-04");
    EXPECT_EQ(PNDate::dateFromString("2015-03-04 05:06:07"), at(2015, 3, 4, 5, 6, 7));
    EXPECT_FALSE(PNDate::dateFromString("yesterday").isValid());
    EXPECT_EQ(ShareMethods::getDateFromString("2015-03-04"), at(2015, 3, 4));
    // Month 13 is refused, not carried over into January of the next year.
    EXPECT_FALSE(ShareMethods::getDateFromString("2015-13-04").isValid());
    const PNDateComponents c = ShareMethods::getComponentsFromDate(at(2015, 3, 4, 5, 6, 7));
    EXPECT_EQ(std::vector<int>({c.year, c.month, c.day, c.hour, c.minute, c.second, c.weekday}),
              std::vector<int>({2015, 3, 4, 5, 6, 7, 4}));
    EXPECT_EQ(ShareMethods::getStringTimeIntervalFromDate(QDateTime::fromMSecsSinceEpoch(1500)),
              "1.500000");
}

TEST(Format, SizesAndCounts) {
    // Decimals grow with the unit: one for KB, two for MB, three for GB. The unit is picked before
    // rounding, so 1048575 bytes, or 1023.999 KB, prints as 1024.0KB and not as 1.00MB.
    const std::pair<float, QString> units[] = {
        {1023, "1023.000000B"}, {1024, "1.0KB"},          {1048575, "1024.0KB"},
        {1048576, "1.00MB"},    {1073741824, "1.000GB"},
    };
    for (const auto& [bytes, text] : units) EXPECT_EQ(ShareMethods::bytesToAvaiUnit(bytes), text);
    // This formatter moves up one step earlier, at 1023 instead of 1024: 1023 / 1024 is 0.999,
    // which prints as 1.0 KB.
    const std::pair<double, QString> human[] = {
        {1022, "1022 bytes"}, {1023, "1.0 KB"}, {1536, "1.5 KB"},
        {1023.0 * 1024, "1.0 MB"}, {3.0 * 1073741824, "3.0 GB"},
    };
    for (const auto& [bytes, text] : human) EXPECT_EQ(PNNumber::toHumanReadableSize(bytes), text);
    EXPECT_EQ(ShareMethods::convert2BigNumber(9999), "9999");
    // From ten thousand on, the count is shown in units of 10000 with one decimal: 1.2345 becomes
    // 1.2.
    EXPECT_EQ(ShareMethods::convert2BigNumber(12345), "1.2万");

    QTemporaryDir dir;
    const QString path = dir.filePath("f");
    // A missing file gives -1, which keeps it apart from the 0 of a file that exists but is under
    // 1 KB.
    EXPECT_EQ(ShareMethods::getFileSize(path), -1);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(1023, 'x'));
    f.close();
    // The size is in whole KB, cut down: 1023 bytes give 0, and the one byte appended below makes
    // it 1.
    EXPECT_EQ(ShareMethods::getFileSize(path), 0);
    f.open(QIODevice::Append);
    f.write("x");
    f.close();
    EXPECT_EQ(ShareMethods::getFileSize(path), 1);
}

TEST(Format, SqlQuotingAndMentions) {
    // Quotes are doubled, as SQL literals need; a backslash would leave the literal open.
    EXPECT_EQ(ShareMethods::transformStringToSql("it's Bob's"), "it''s Bob''s");

    // An opening mark without its closing one is plain text: nothing is stripped and no range is
    // reported.
    const PNPair plain = ShareMethods::filterWithSpecialText("hi [@Tom and more");
    EXPECT_EQ(plain.keyString(), "hi [@Tom and more");
    EXPECT_TRUE(plain.value().toStringList().isEmpty());

    const PNPair two = ShareMethods::filterWithSpecialText("[@张三@] 和 [@Li@]好");
    EXPECT_EQ(two.keyString(), "@张三 和 @Li好");
    // Each range is start and length in the stripped text, not in the input. "@张三" fills 0 to 2,
    // the three characters " 和 " fill 3 to 5, so "@Li" starts at 6.
    EXPECT_EQ(two.value().toStringList(), QStringList({"{0, 3}", "{6, 3}"}));
}
