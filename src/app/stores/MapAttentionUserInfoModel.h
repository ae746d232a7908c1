#pragma once
// What the phone already holds of one followed user's positions for one calendar day: the span
// of time fetched so far and whether the whole day has been fetched (then it is never asked for
// again). Times in seconds since 1970; an end of 0 means no end is known.
#include <QtCore/QString>
#include <QtCore/QVariantMap>

class MapAttentionUserInfoModel {
public:
    QString ownerUid;
    QString day;  // "yyyy-MM-dd" in the device's calendar and time zone
    double beginValidTime = 0;
    double endValidTime = 0;
    qint64 finished = 0;

    MapAttentionUserInfoModel() = default;
    MapAttentionUserInfoModel(QString uid, QString dayText, double begin, double end, qint64 isFinished)
        : ownerUid(std::move(uid)), day(std::move(dayText)), beginValidTime(begin), endValidTime(end),
          finished(isFinished) {}
    // From a row keyed by its column names.
    static MapAttentionUserInfoModel initWithDictionary(const QVariantMap& row);

    bool operator==(const MapAttentionUserInfoModel&) const = default;
};
