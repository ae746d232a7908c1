#pragma once
// Date helpers in the current time zone and the Gregorian calendar, whose weeks start on
// Sunday (weekday 1 Sunday to 7 Saturday). Patterns are Qt date patterns ("yyyy-MM-dd HH:mm").
#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtCore/QString>

namespace PNDate {

QString dateFormatString();       // "yyyy-MM-dd"
QString timeFormatString();       // "HH:mm:ss"
QString timestampFormatString();  // "yyyy-MM-dd HH:mm:ss"
QString dbFormatString();         // the timestamp pattern

int year(const QDateTime& d);
int month(const QDateTime& d);
int day(const QDateTime& d);
int hour(const QDateTime& d);
int minute(const QDateTime& d);
int weekday(const QDateTime& d);  // 1 Sunday ... 7 Saturday

QString yearStr(const QDateTime& d);    // "%d"
QString monthStr(const QDateTime& d);   // "%02d"
QString dayStr(const QDateTime& d);
QString hourStr(const QDateTime& d);
QString minuteStr(const QDateTime& d);
QString getFormatYearMonthDay(const QDateTime& d);  // "%d-%02d-%02d"
QString weekDayStr(const QDateTime& d);
// "星期日" for 1 ... "星期六" for 7; a null QString for any other number.
QString weekdayName(int weekday);

QDateTime dateAfterDay(const QDateTime& d, qint64 days);
QDateTime dateafterMonth(const QDateTime& d, int months);
QDateTime beginningOfDay(const QDateTime& d);
QDateTime beginningOfWeek(const QDateTime& d);  // the preceding (or same) Sunday's midnight
QDateTime endOfWeek(const QDateTime& d);        // forward to Saturday, same time of day
QDateTime beginningOfMonth(const QDateTime& d); // day 1, same time of day
QDateTime endOfMonth(const QDateTime& d);       // last day, same time of day
int weeksOfYear(const QDateTime& d);
int weeksOfMonth(const QDateTime& d);

// Whole days (24-hour periods) from the date to now.
qint64 daysAgo(const QDateTime& d);
// Whole days from the date's midnight to now; earlier today, later today and tomorrow give 0.
qint64 daysAgoAgainstMidnight(const QDateTime& d);
// "今天", "昨天", "前天" for 0, 1, 2; a null QString otherwise.
QString stringDaysAgoAgainstMidnight(const QDateTime& d, bool againstMidnight);
QString stringDaysAgo(const QDateTime& d);
// The chat time header: "yyyy年M月d日" for an earlier year, else the day ("今天", "昨天", a
// weekday name, "M月d日") and " 上午" / " 下午"; with the time "H:m" appended when withHour.
QString stringForChatModeWithHour(const QDateTime& d, bool withHour);

QString stringWithFormat(const QDateTime& d, const QString& pattern);
QString string(const QDateTime& d);  // dbFormatString
QString stringWithDateStyle(const QDateTime& d, QLocale::FormatType dateStyle,
                            QLocale::FormatType timeStyle);
QString stringFromDate(const QDateTime& d, const QString& pattern);
QString stringFromDate(const QDateTime& d);
// Invalid when the text does not parse.
QDateTime dateFromString(const QString& text, const QString& pattern);
QDateTime dateFromString(const QString& text);
// "h:mm AP" today ("'at' " before it when prefixed), the weekday name within seven days,
// else "MMM d" (with ", yyyy" for an earlier year), "'on' " before them when prefixed; in
// the device locale.
QString stringForDisplayFromDate(const QDateTime& d, bool prefixed = false);

// Month calendars.
int numberOfDaysInCurrentMonth(const QDateTime& d);
QDateTime firstDayOfCurrentMonth(const QDateTime& d);  // midnight of day 1
int weeklyOrdinality(const QDateTime& d);              // 1 ... 7 from Sunday
int numberOfWeeksInCurrentMonth(const QDateTime& d);   // week rows of the month
QDateTime perMonthLastTime(const QDateTime& d);        // the last second of the previous month

}  // namespace PNDate
