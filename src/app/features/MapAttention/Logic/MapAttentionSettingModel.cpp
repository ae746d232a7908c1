/*
 * Holds the one settings object and moves it between three forms: the server's nested dictionary,
 * the fields in memory and a flat dictionary in the user defaults. Server data enters through
 * setValueWithDictionary(), which fills gaps with defaults; stored data enters through
 * fromVariantMap(), which takes the fields as they were saved. Neither saves anything, so a caller
 * that wants a change to last must call archive() afterwards. The remaining methods look up
 * intervals, names and periods by number.
 */
#include "MapAttentionSettingModel.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

#include "foundation/PNDictionaryExtension.h"
#include "foundation/UserDefaults.h"

using PNDictionary::integerForKey;
using PNDictionary::stringForKey;

namespace {

// Indexed by mode minus one, like kDefaultIntervals. The bytes are UTF-8, so they are read with
// fromUtf8.
const char* const kDefaultNames[3] = {"精准模式", "标准模式", "省电模式"};

// Gives the object without the load check, so that reloadFromDefaults() can fill it while
// shareInstance() handles first use.
MapAttentionSettingModel& instanceStorage() {
    static MapAttentionSettingModel model;
    return model;
}

// Never goes back to false: after the first load, only an explicit reloadFromDefaults() reads the
// stored copy again.
bool gLoaded = false;

}  // namespace

MapAttentionSettingModel& MapAttentionSettingModel::shareInstance() {
    if (!gLoaded) reloadFromDefaults();
    return instanceStorage();
}

void MapAttentionSettingModel::reloadFromDefaults() {
    gLoaded = true;
    MapAttentionSettingModel& m = instanceStorage();
    // Assigning into the same object keeps references from shareInstance() valid. It also clears
    // the earlier values when nothing is stored, which leaves upload_mode at 0 (paused) and an
    // interval in force of 60.
    m = MapAttentionSettingModel();
    const auto stored = platform::UserDefaults::standard().dictionaryForKey(kDefaultsKey);
    if (stored) m.fromVariantMap(*stored);
}

int MapAttentionSettingModel::minutesOf(const QString& hhmm) {
    static const QRegularExpression form(QStringLiteral("^(\\d{2}):(\\d{2})$"));
    const QRegularExpressionMatch m = form.match(hhmm);
    if (!m.hasMatch()) return -1;
    const int h = m.captured(1).toInt();
    const int min = m.captured(2).toInt();
    // The pattern only ensures two digits on each side, so the ranges are checked here: "08:30"
    // gives 510 and "23:59" gives 1439, but "24:00" gives -1.
    if (h > 23 || min > 59) return -1;
    return h * 60 + min;
}

void MapAttentionSettingModel::setValueWithDictionary(const QVariantMap& d) {
    show_position_mode = integerForKey(d, QStringLiteral("show_position_mode"));
    show_position_precision = integerForKey(d, QStringLiteral("show_position_precision"));
    fixed_position_mode = integerForKey(d, QStringLiteral("fixed_position_mode"));
    fixed_position_default_mode = integerForKey(d, QStringLiteral("fixed_position_default_mode"));
    // Only the default mode is replaced. A fixed_position_mode of 0 stays 0, and intervalInForce()
    // answers 60 for it.
    if (fixed_position_default_mode == 0) fixed_position_default_mode = 2;

    // The modes are keyed by the texts "1" to "3". Without this map each entry is empty, and the
    // modes get the default names and the intervals 30, 60 and 180.
    const QVariantMap modes = d.value(QStringLiteral("fixed_position_map")).toMap();
    QString* names[3] = {&modeName1, &modeName2, &modeName3};
    qint64* intervals[3] = {&timeSpaceint1, &timeSpaceint2, &timeSpaceint3};
    for (int i = 0; i < 3; ++i) {
        const QVariantMap entry = modes.value(QString::number(i + 1)).toMap();
        const QString name = stringForKey(entry, QStringLiteral("name"));
        *names[i] = name.isEmpty() ? QString::fromUtf8(kDefaultNames[i]) : name;
        // Only 0 gives way to the default. An interval of 5 is kept here as sent and is dealt with
        // in intervalInForce().
        const qint64 seconds = integerForKey(entry, QStringLiteral("time_spaceint"));
        *intervals[i] = seconds == 0 ? kDefaultIntervals[i] : seconds;
    }

    const QVariantMap upload = d.value(QStringLiteral("upload_position_mode")).toMap();
    // The pause flag sits in the outer dictionary and wins over the mode: with pause_upload at 1,
    // a mode of 2 is held as 0. Otherwise the mode is cut to 32 bits.
    upload_mode = integerForKey(d, QStringLiteral("pause_upload")) == 1
                      ? 0
                      : qint64(qint32(integerForKey(upload, QStringLiteral("mode"))));

    // Periods come as "start;end;start;end;...". A text too short to hold one time, or one
    // holding anything that is not a time of day, gives the default periods.
    QString text = stringForKey(upload, QStringLiteral("time_interval"));
    QStringList parts = text.split(QLatin1Char(';'));
    // One bad part rejects the whole text. Even a trailing semicolon does, as in "06:00;07:59;",
    // because the split then ends with an empty part.
    const bool usable = text.size() >= 5 &&
                        std::all_of(parts.cbegin(), parts.cend(), [](const QString& p) { return minutesOf(p) >= 0; });
    if (!usable) parts = kDefaultPeriods.split(QLatin1Char(';'));
    if (parts.size() > 1) {
        // Only whole pairs are taken, three at most. "06:00;07:59;11:00" sets period 0 and ignores
        // the third time; periods without a pair keep what they held.
        for (int i = 0; i < 3 && 2 * i + 1 < parts.size(); ++i) setPeriod(i, parts[2 * i], parts[2 * i + 1]);
    }
}

void MapAttentionSettingModel::archive() const {
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    // The fields go in as one dictionary under one key, replacing the former one as a whole.
    defaults.setObject(toVariantMap(), kDefaultsKey);
    defaults.synchronize();
}

// The keys must match those read in fromVariantMap(), so a new field has to be added to both. A
// pause is stored only as upload_mode 0; the mode the server sent along with it is not kept.
QVariantMap MapAttentionSettingModel::toVariantMap() const {
    return {{QStringLiteral("show_position_mode"), show_position_mode},
            {QStringLiteral("show_position_precision"), show_position_precision},
            {QStringLiteral("fixed_position_mode"), fixed_position_mode},
            {QStringLiteral("fixed_position_default_mode"), fixed_position_default_mode},
            {QStringLiteral("modeName1"), modeName1},
            {QStringLiteral("timeSpaceint1"), timeSpaceint1},
            {QStringLiteral("modeName2"), modeName2},
            {QStringLiteral("timeSpaceint2"), timeSpaceint2},
            {QStringLiteral("modeName3"), modeName3},
            {QStringLiteral("timeSpaceint3"), timeSpaceint3},
            {QStringLiteral("upload_mode"), upload_mode},
            {QStringLiteral("start0"), start0},
            {QStringLiteral("end0"), end0},
            {QStringLiteral("start1"), start1},
            {QStringLiteral("end1"), end1},
            {QStringLiteral("start2"), start2},
            {QStringLiteral("end2"), end2}};
}

// No defaults are applied here, since setValueWithDictionary() put them in before the fields were
// saved. A missing key overwrites its field too.
void MapAttentionSettingModel::fromVariantMap(const QVariantMap& s) {
    show_position_mode = integerForKey(s, QStringLiteral("show_position_mode"));
    show_position_precision = integerForKey(s, QStringLiteral("show_position_precision"));
    fixed_position_mode = integerForKey(s, QStringLiteral("fixed_position_mode"));
    fixed_position_default_mode = integerForKey(s, QStringLiteral("fixed_position_default_mode"));
    modeName1 = stringForKey(s, QStringLiteral("modeName1"));
    timeSpaceint1 = integerForKey(s, QStringLiteral("timeSpaceint1"));
    modeName2 = stringForKey(s, QStringLiteral("modeName2"));
    timeSpaceint2 = integerForKey(s, QStringLiteral("timeSpaceint2"));
    modeName3 = stringForKey(s, QStringLiteral("modeName3"));
    timeSpaceint3 = integerForKey(s, QStringLiteral("timeSpaceint3"));
    upload_mode = integerForKey(s, QStringLiteral("upload_mode"));
    start0 = stringForKey(s, QStringLiteral("start0"));
    end0 = stringForKey(s, QStringLiteral("end0"));
    start1 = stringForKey(s, QStringLiteral("start1"));
    end1 = stringForKey(s, QStringLiteral("end1"));
    start2 = stringForKey(s, QStringLiteral("start2"));
    end2 = stringForKey(s, QStringLiteral("end2"));
}

// Gives the raw value, which may be shorter than kShortestInterval; code that sets a timer should
// use intervalInForce().
qint64 MapAttentionSettingModel::interval(int mode) const {
    switch (mode) {
    case 1: return timeSpaceint1;
    case 2: return timeSpaceint2;
    case 3: return timeSpaceint3;
    default: return kFallbackInterval;
    }
}

qint64 MapAttentionSettingModel::intervalInForce() const {
    const qint64 seconds = interval(int(fixed_position_mode));
    // Too short an interval becomes the fallback, not the shortest allowed: 5 gives 60, while 10
    // stays 10. Zero and negative values also end up as 60.
    return seconds < kShortestInterval ? kFallbackInterval : seconds;
}

QString MapAttentionSettingModel::modeName(int mode) const {
    switch (mode) {
    case 1: return modeName1;
    case 2: return modeName2;
    case 3: return modeName3;
    // Unlike interval(), an unknown mode has no fallback and gives an empty name.
    default: return {};
    }
}

// Stores the texts unchecked, whatever their form or order; setValueWithDictionary() tests them
// with minutesOf() beforehand. An index outside 0 to 2 changes nothing.
void MapAttentionSettingModel::setPeriod(int index, const QString& start, const QString& end) {
    switch (index) {
    case 0: start0 = start; end0 = end; break;
    case 1: start1 = start; end1 = end; break;
    case 2: start2 = start; end2 = end; break;
    default: break;
    }
}

// An unset period and an index outside 0 to 2 both give an empty text, which minutesOf() turns
// into -1.
QString MapAttentionSettingModel::periodStart(int index) const {
    return index == 0 ? start0 : index == 1 ? start1 : index == 2 ? start2 : QString();
}

QString MapAttentionSettingModel::periodEnd(int index) const {
    return index == 0 ? end0 : index == 1 ? end1 : index == 2 ? end2 : QString();
}
