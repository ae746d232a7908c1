/*
 * Formats times, sizes and counts for display, and parses days and mention markers. Times come in
 * as seconds since 1970 or as QDateTime; the relative texts compare them with the platform clock
 * and fall back to a calendar date. A time of 0 stands for "no time" and gives a null text.
 */
#include <QtCore/QFileInfo>
#include <QtCore/QTimeZone>

#include <cmath>

#include "foundation/PNDateExtension.h"
#include "foundation/PNOrderedDictionary.h"
#include "foundation/PNRange.h"
#include "foundation/ShareMethodsCore.h"
#include "foundation/Clock.h"

namespace {
constexpr qint64 kMinute = 60;
constexpr qint64 kHour = 3600;
constexpr qint64 kDay = 86400;
constexpr qint64 kThirtyDays = 2592000;

QDateTime fromSeconds(double seconds) {
    // Rounds to the nearest millisecond, so 1.5 seconds becomes 1500 and the fraction is kept.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)), Qt::LocalTime);
}
}  // namespace

QString ShareMethodsCore::intervalSinceNow(double t) {
    if (t == 0) return QString();
    const double now = double(platform::nowMs() / 1000);  // whole seconds
    const double d = now - t;
    // A time ahead of the clock reads as now rather than as a negative age.
    if (d < 0) return QStringLiteral("现在");
    if (d < kHour) {
        // The cast drops the fraction: 59 seconds gives 0 and reads as now, 150 seconds gives 2
        // minutes.
        const qint64 m = qint64(d / kMinute);
        return m == 0 ? QStringLiteral("现在") : QStringLiteral("%1分钟前").arg(m);
    }
    if (d < kDay) return QStringLiteral("%1小时前").arg(qint64(d / kHour));
    // Strictly more than thirty days: exactly 2592000 seconds still gives "30天前".
    if (d > kThirtyDays) return getMidnightFromDate(fromSeconds(t));
    return QStringLiteral("%1天前").arg(qint64(d / kDay));
}

QString ShareMethodsCore::daysSinceNow(const QString& yyyyMMdd) {
    const QDate day = QDate::fromString(yyyyMMdd, QStringLiteral("yyyyMMdd"));
    if (!day.isValid()) return QString();
    // "19700101" starts at second 0, so it comes back null like a day that does not parse.
    return intervalSinceNow(double(day.startOfDay(Qt::UTC).toSecsSinceEpoch()));
}

QString ShareMethodsCore::callLogTypeIntervalSinceNow(double t) {
    if (t == 0) return QString();
    const QDateTime date = fromSeconds(t);
    // A null answer means the day has no relative name, and the month and day are shown instead.
    const QString days = PNDate::stringDaysAgoAgainstMidnight(date, true);
    return days.isNull() ? date.toString(QStringLiteral("M月d日")) : days;
}

QString ShareMethodsCore::getMidnightFromDate(const QDateTime& date) {
    return date.toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
}

QDateTime ShareMethodsCore::getDateFromString(const QString& text) {
    const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    return day.isValid() ? day.startOfDay(Qt::LocalTime) : QDateTime();
}

QString ShareMethodsCore::getStringTimeIntervalFromDate(const QDateTime& date) {
    return QString::asprintf("%f", double(date.toMSecsSinceEpoch()) / 1000.0);
}

PNDateComponents ShareMethodsCore::getComponentsFromDate(const QDateTime& date) {
    const QDateTime t = date.toLocalTime();
    return PNDateComponents{t.date().year(),   t.date().month(),   t.date().day(),
                            t.time().hour(),   t.time().minute(),  t.time().second(),
                            PNDate::weekday(t)};
}

qint64 ShareMethodsCore::getFileSize(const QString& path) {
    const QFileInfo info(path);
    // A directory gives -1 too, not only a missing path.
    if (!info.exists() || !info.isFile()) return -1;
    // Whole KB only: a file of 1023 bytes gives 0.
    return info.size() / 1024;
}

QString ShareMethodsCore::bytesToAvaiUnit(float bytes) {
    // "%f" prints six decimals, so 512 gives "512.000000B"; 1536 falls to the next line as
    // "1.5KB".
    if (bytes < 1024) return QString::asprintf("%fB", double(bytes));
    if (bytes < 1048576) return QString::asprintf("%.1fKB", double(bytes / 1024));
    if (bytes < 1073741824) return QString::asprintf("%.2fMB", double(bytes / 1048576));
    return QString::asprintf("%.3fGB", double(bytes / 1073741824));
}

QString ShareMethodsCore::convert2BigNumber(qint64 value) {
    if (value < 10000) return QString::number(value);
    // 12345 gives "1.2万". Negative values never get here, as they are below 10000.
    return QString::asprintf("%.1f", double(float(value) / 10000.f)) + QStringLiteral("万");
}

QString ShareMethodsCore::transformStringToSql(const QString& text) {
    QString out = text;
    out.replace(u'\'', QStringLiteral("''"));
    return out;
}

PNPair ShareMethodsCore::filterWithSpecialText(const QString& text) {
    static const QString kOpen = QStringLiteral("[@");
    static const QString kClose = QStringLiteral("@]");
    QString out = text;
    QStringList ranges;
    for (;;) {
        const qsizetype open = out.indexOf(kOpen);
        if (open < 0) break;
        // The search starts after the opening marker, so the "@" of "[@]" cannot serve both
        // markers.
        const qsizetype close = out.indexOf(kClose, open + kOpen.size());
        if (close < 0) break;
        const QString name = out.mid(open + kOpen.size(), close - open - kOpen.size());
        const QString mention = u'@' + name;
        // Each pass shortens the text by three characters, so the loop ends. "Hi [@Bob@]!" has
        // open 3 and close 8, becomes "Hi @Bob!" and records location 3, length 4, counted in the
        // new text.
        out.replace(open, close + kClose.size() - open, mention);
        ranges.append(PNRange{open, mention.size()}.toString());
    }
    return PNPair(out, ranges);
}
