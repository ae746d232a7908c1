/*
 * Turns a QDateTime into calendar fields, shifted dates and display texts. The fields are read
 * through local(), so a UTC value may be handed in, and the week, month and text helpers build on
 * those fields. Weekday numbers start at 1 for Sunday, which the week arithmetic relies on. Texts
 * relative to today read platform::now() at each call, so the same date can give another text
 * later.
 */
#include "foundation/PNDateExtension.h"

#include "foundation/Clock.h"

namespace PNDate {

QString dateFormatString() { return QStringLiteral("yyyy-MM-dd"); }
QString timeFormatString() { return QStringLiteral("HH:mm:ss"); }
QString timestampFormatString() { return QStringLiteral("yyyy-MM-dd HH:mm:ss"); }
QString dbFormatString() { return timestampFormatString(); }

namespace {
QDateTime local(const QDateTime& d) { return d.toLocalTime(); }
// startOfDay gives the first moment that exists on that day, which is later than 00:00 where a
// clock change skips midnight.
QDateTime midnight(QDate date) { return date.startOfDay(Qt::LocalTime); }
}  // namespace

int year(const QDateTime& d) { return local(d).date().year(); }
int month(const QDateTime& d) { return local(d).date().month(); }
int day(const QDateTime& d) { return local(d).date().day(); }
int hour(const QDateTime& d) { return local(d).time().hour(); }
int minute(const QDateTime& d) { return local(d).time().minute(); }
// Qt counts Monday as 1 and Sunday as 7. The remainder moves Sunday to the front: 7 % 7 + 1 is 1,
// while Saturday, 6 % 7 + 1, is 7.
int weekday(const QDateTime& d) { return local(d).date().dayOfWeek() % 7 + 1; }

QString yearStr(const QDateTime& d) { return QString::number(year(d)); }
QString monthStr(const QDateTime& d) { return QString::asprintf("%02d", month(d)); }
QString dayStr(const QDateTime& d) { return QString::asprintf("%02d", day(d)); }
QString hourStr(const QDateTime& d) { return QString::asprintf("%02d", hour(d)); }
QString minuteStr(const QDateTime& d) { return QString::asprintf("%02d", minute(d)); }
QString getFormatYearMonthDay(const QDateTime& d) {
    return QString::asprintf("%d-%02d-%02d", year(d), month(d), day(d));
}

QString weekdayName(int weekday) {
    static const char16_t* kNames[] = {u"星期日", u"星期一", u"星期二", u"星期三",
                                       u"星期四", u"星期五", u"星期六"};
    // Keeps weekday - 1 inside the seven names.
    if (weekday < 1 || weekday > 7) return QString();
    return QString::fromUtf16(kNames[weekday - 1]);
}

QString weekDayStr(const QDateTime& d) { return weekdayName(weekday(d)); }

// Calendar days are added to the local value, so the clock time stays the same across a daylight
// saving change, where adding 86400 seconds per day would shift it.
QDateTime dateAfterDay(const QDateTime& d, qint64 days) { return local(d).addDays(days); }
// addMonths settles on the last day of a shorter month: January 31 plus one month is the last day
// of February.
QDateTime dateafterMonth(const QDateTime& d, int months) { return local(d).addMonths(months); }
QDateTime beginningOfDay(const QDateTime& d) { return midnight(local(d).date()); }
QDateTime beginningOfWeek(const QDateTime& d) {
    const QDate date = local(d).date();
    // A Wednesday is weekday 4 and goes back 3 days; a Sunday is 1 and stays.
    return midnight(date.addDays(-(weekday(d) - 1)));
}
QDateTime endOfWeek(const QDateTime& d) { return dateAfterDay(d, 7 - weekday(d)); }
QDateTime beginningOfMonth(const QDateTime& d) { return dateAfterDay(d, -(day(d) - 1)); }
QDateTime endOfMonth(const QDateTime& d) {
    // Going to day 1 before adding the month avoids the shortening done by addMonths: January 31
    // becomes January 1, February 1, then January 31 again.
    return dateAfterDay(dateafterMonth(beginningOfMonth(d), 1), -1);
}

// Counts weeks by their Saturdays, stepping back from the one that ends the date's week until the
// year changes. With January 1 on a Monday, January 10 starts from Saturday 13, steps to the 6th
// (1), then to December 30 (2), and gives 2. The step comes before the test because the week of a
// late December date can end in the next year.
int weeksOfYear(const QDateTime& d) {
    const int y = year(d);
    QDateTime step = endOfWeek(d);
    int count = 0;
    do {
        step = dateAfterDay(step, -7);
        ++count;
    } while (year(step) == y);
    return std::max(count, 1);
}

int weeksOfMonth(const QDateTime& d) {
    // The + 1 counts both end weeks: a January starting on a Monday runs from week 1 to week 5, so
    // 5 - 1 + 1 = 5.
    return weeksOfYear(endOfMonth(d)) - weeksOfYear(beginningOfMonth(d)) + 1;
}

// Counts elapsed 24-hour periods, not calendar days: at 10:00, yesterday 20:00 is 14 hours back
// and gives 0.
qint64 daysAgo(const QDateTime& d) { return d.secsTo(platform::now()) / 86400; }

qint64 daysAgoAgainstMidnight(const QDateTime& d) {
    const qint64 fromNow = platform::now().secsTo(beginningOfDay(d));
    // The span is negative for a past midnight, hence the negative divisor. At 10:00, yesterday's
    // midnight is -122400 seconds away, and -122400 / -86400 truncates to 1.
    return fromNow / -86400;
}

QString stringDaysAgoAgainstMidnight(const QDateTime& d, bool againstMidnight) {
    switch (againstMidnight ? daysAgoAgainstMidnight(d) : daysAgo(d)) {
        case 0: return QStringLiteral("今天");
        case 1: return QStringLiteral("昨天");
        case 2: return QStringLiteral("前天");
        default: return QString();
    }
}

QString stringDaysAgo(const QDateTime& d) { return stringDaysAgoAgainstMidnight(d, true); }

QString stringForChatModeWithHour(const QDateTime& d, bool withHour) {
    const QDateTime t = local(d);
    QString text;
    // The year is tested before the day count, so on January 1 the day before shows as a full date
    // and not as "昨天".
    if (year(t) < year(platform::now())) {
        text = t.toString(QStringLiteral("yyyy年M月d日"));
    } else {
        // Counts of 2 to 7 and negative ones take the weekday name; from 8 on the month and day
        // are shown.
        const qint64 k = daysAgoAgainstMidnight(t);
        if (k == 0) text = QStringLiteral("今天");
        else if (k == 1) text = QStringLiteral("昨天");
        else if (k < 0 || k <= 7) text = weekDayStr(t);
        else text = t.toString(QStringLiteral("M月d日"));
        // The 24-hour time says the half of the day itself; without it the half is named.
        if (!withHour) text += t.time().hour() < 12 ? QStringLiteral(" 上午") : QStringLiteral(" 下午");
    }
    if (withHour) text += t.toString(QStringLiteral(" H:mm"));
    return text;
}

QString stringWithFormat(const QDateTime& d, const QString& pattern) {
    return local(d).toString(pattern);
}
QString string(const QDateTime& d) { return stringWithFormat(d, dbFormatString()); }
QString stringWithDateStyle(const QDateTime& d, QLocale::FormatType dateStyle,
                            QLocale::FormatType timeStyle) {
    // This is the application's default locale, which may differ from the system locale used by
    // stringForDisplayFromDate.
    const QLocale locale;
    const QDateTime t = local(d);
    return locale.toString(t.date(), dateStyle) + u' ' + locale.toString(t.time(), timeStyle);
}
QString stringFromDate(const QDateTime& d, const QString& pattern) {
    return stringWithFormat(d, pattern);
}
QString stringFromDate(const QDateTime& d) { return string(d); }

QDateTime dateFromString(const QString& text, const QString& pattern) {
    QDateTime t = QDateTime::fromString(text, pattern);
    if (!t.isValid()) return QDateTime();
    // setTimeSpec keeps the parsed date and clock figures and only declares them local;
    // toLocalTime would convert them instead.
    t.setTimeSpec(Qt::LocalTime);
    return t;
}
QDateTime dateFromString(const QString& text) { return dateFromString(text, dbFormatString()); }

QString stringForDisplayFromDate(const QDateTime& d, bool prefixed) {
    const QDateTime now = platform::now();
    const QDateTime t = local(d);
    QString pattern;
    // The single quotes in these patterns mark literal text, so the letters of "at" and "on" are
    // not read as format codes.
    if (t > beginningOfDay(now)) {
        pattern = prefixed ? QStringLiteral("'at' h:mm AP") : QStringLiteral("h:mm AP");
    } else {
        // The limit is a moving one, the present clock time seven days back, not a midnight.
        if (t > now.addDays(-7)) pattern = QStringLiteral("dddd");
        else if (t.date().year() < now.date().year()) pattern = QStringLiteral("MMM d, yyyy");
        else pattern = QStringLiteral("MMM d");
        if (prefixed) pattern.prepend(QStringLiteral("'on' "));
    }
    return QLocale::system().toString(t, pattern);
}

int numberOfDaysInCurrentMonth(const QDateTime& d) { return local(d).date().daysInMonth(); }

QDateTime firstDayOfCurrentMonth(const QDateTime& d) {
    const QDate date = local(d).date();
    return midnight(QDate(date.year(), date.month(), 1));
}

int weeklyOrdinality(const QDateTime& d) { return weekday(d); }

// The first row holds 8 - a days unless the month starts on a Sunday; c is what remains after it,
// rounded up to rows of seven. With 31 days starting on a Monday, a is 2 and c is 25, so 3 + 1 + 1
// = 5 rows; 28 days starting on a Sunday give 4.
int numberOfWeeksInCurrentMonth(const QDateTime& d) {
    const int a = weeklyOrdinality(firstDayOfCurrentMonth(d));
    const int n = numberOfDaysInCurrentMonth(d);
    const int c = a < 2 ? n : n + a - 8;
    return c / 7 + (c % 7 ? 1 : 0) + (a > 1 ? 1 : 0);
}

// One second before day 1 begins: any moment in March gives 23:59:59 on the last day of February.
QDateTime perMonthLastTime(const QDateTime& d) { return firstDayOfCurrentMonth(d).addSecs(-1); }

}  // namespace PNDate
