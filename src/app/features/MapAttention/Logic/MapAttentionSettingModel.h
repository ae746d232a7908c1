#pragma once
// The user's map-attention settings: the footprint map's point filter, the locating mode in
// force (and so the collection interval), whether and when the user's own positions are
// uploaded, and the three upload periods of a day. One copy in memory for the run, written
// through to the user default "mapAttentionSetting" (a dictionary keyed by the field names) at
// every change, and read from it once at first use.
#include <QtCore/QString>
#include <QtCore/QVariantMap>

class MapAttentionSettingModel {
public:
    static inline const QString kDefaultsKey = QStringLiteral("mapAttentionSetting");
    static inline const QString kDefaultPeriods = QStringLiteral("06:00;07:59;11:00;12:59;15:00;18:59");
    static constexpr qint64 kDefaultIntervals[3] = {30, 60, 180};
    static constexpr qint64 kFallbackInterval = 60;
    // An interval below this many seconds would make the collector spin: it counts as the
    // fallback.
    static constexpr qint64 kShortestInterval = 10;

    qint64 show_position_mode = 0;
    qint64 show_position_precision = 0;
    qint64 fixed_position_mode = 0;
    qint64 fixed_position_default_mode = 0;
    QString modeName1;
    qint64 timeSpaceint1 = 0;
    QString modeName2;
    qint64 timeSpaceint2 = 0;
    QString modeName3;
    qint64 timeSpaceint3 = 0;
    qint64 upload_mode = 0;  // 0 paused, 1 all day, 2 inside the periods
    QString start0, end0, start1, end1, start2, end2;

    // The one copy, read from the user defaults at the first call.
    static MapAttentionSettingModel& shareInstance();
    // Reads the copy again from the user defaults (a new data folder, a new user).
    static void reloadFromDefaults();

    // Fills the fields from the server's "map_attention" dictionary; does not write through.
    void setValueWithDictionary(const QVariantMap& mapAttention);
    // Writes the copy through to the user defaults.
    void archive() const;

    QVariantMap toVariantMap() const;
    void fromVariantMap(const QVariantMap& stored);

    // The collection interval of the mode in force, in seconds: the mode's interval for modes
    // 1 to 3, else 60; an interval below 10 s counts as 60.
    qint64 intervalInForce() const;
    QString modeName(int mode) const;
    qint64 interval(int mode) const;
    void setPeriod(int index, const QString& start, const QString& end);
    QString periodStart(int index) const;
    QString periodEnd(int index) const;

    // "HH:MM" as minutes since midnight; -1 for any other text.
    static int minutesOf(const QString& hhmm);
};
