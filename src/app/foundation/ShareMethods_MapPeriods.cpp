// The upload periods of map attention: times of day compared as minutes, so that a period
// such as 22:00 to 06:59 runs past midnight as its owner meant.
#include <QtCore/QRegularExpression>

#include "ShareMethodsCore.h"

namespace {

// Minutes since midnight, 0 to 1439, or -1 when the text is no time of day: "6:59" gives 419,
// "24:00" gives -1.
int minutesOf(const QString& hhmm) {
    static const QRegularExpression form(QStringLiteral("^(\\d{1,2}):(\\d{2})$"));
    const QRegularExpressionMatch m = form.match(hhmm.trimmed());
    if (!m.hasMatch()) return -1;
    const int h = m.captured(1).toInt();
    const int min = m.captured(2).toInt();
    return h > 23 || min > 59 ? -1 : h * 60 + min;
}

QString text(const QVariantMap& settings, const char* key) {
    return settings.value(QString::fromLatin1(key)).toString();
}

}  // namespace

bool ShareMethodsCore::checkTimeIsValid(const QString& start, const QString& end, int minuteOfDay) {
    const int from = minutesOf(start);
    const int to = minutesOf(end);
    if (from < 0 || to < 0) return false;
    if (from <= to) return minuteOfDay >= from && minuteOfDay <= to;
    // For 22:00 to 06:59, from is 1320 and to is 419: minute 1410 passes the first test, 60 the
    // second, and 720 neither.
    return minuteOfDay >= from || minuteOfDay <= to;
}

bool ShareMethodsCore::checkUploadTimeIsValid(const QVariantMap& settings, int minuteOfDay) {
    // A missing mode reads as 0 and so never allows an upload.
    const qint64 mode = settings.value(QStringLiteral("upload_mode")).toLongLong();
    if (mode == 1) return true;
    if (mode != 2) return false;
    static const char* const kPeriods[3][2] = {{"start0", "end0"}, {"start1", "end1"}, {"start2", "end2"}};
    bool anySet = false;
    for (const auto& p : kPeriods) {
        if (text(settings, p[0]).isEmpty() || text(settings, p[1]).isEmpty()) continue;
        // Set before the times are checked: a period with two malformed ends still counts as set,
        // so it does not open the whole day.
        anySet = true;
        if (checkTimeIsValid(text(settings, p[0]), text(settings, p[1]), minuteOfDay)) return true;
    }
    // Reached when no period matched; true only if each of them lacked an end.
    return !anySet;
}
