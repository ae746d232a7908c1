#pragma once
// One located position of one user, as the footprint and pending-upload tables keep it, and
// its three text forms: "time;latitude;longitude;type;range". The collector's local form
// carries whole seconds, the wire forms (upload and download) milliseconds. Numbers are
// written and read in the C locale, whatever the user's.
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <optional>

class MapAttentionLocationInfoModel {
public:
    // An accuracy radius of this many metres or better is a satellite-grade point (type 2).
    static constexpr double kPreciseRange = 50.0;
    static constexpr qint64 kTypePrecise = 2;
    static constexpr qint64 kTypeCoarse = 1;
    // The latest time a point may carry, in milliseconds (the end of the year 9999); a point
    // text with a later time or another type is refused, as the server refuses it.
    static constexpr qint64 kMaxTimeMs = 253402300799999LL;

    QString ownerUid;
    double longitude = 0;
    double latitude = 0;
    double gpsTime = 0;  // seconds since 1970-01-01 UTC
    qint64 locationType = 0;
    qint32 pointRange = 0;

    // From a row keyed by the column names.
    static MapAttentionLocationInfoModel initWithDictionary(const QVariantMap& row);
    // From the parts of a local-form text (time in seconds); nothing when the text does not
    // have five finite numbers.
    static std::optional<MapAttentionLocationInfoModel> fromLocalText(const QString& ownerUid,
                                                                      const QString& text);
    // From a downloaded wire item (time in milliseconds, kept to the fraction of a second);
    // nothing for an item without five finite numbers.
    static std::optional<MapAttentionLocationInfoModel> fromNetText(const QString& ownerUid,
                                                                    const QString& text);

    // The local form of a position: time cut to whole seconds, type by the accuracy, range
    // cut to whole metres.
    static QString localText(double timeSeconds, double latitude, double longitude, double accuracy);
    // The upload form: time cut to whole seconds, times 1000.
    QString uploadText() const;

    static qint64 typeForAccuracy(double accuracy) {
        return accuracy <= kPreciseRange ? kTypePrecise : kTypeCoarse;
    }
    bool operator==(const MapAttentionLocationInfoModel&) const = default;
};

// A point of the user's own that waits for upload: the same record in its own table.
class MapAttentionLocationInfoModelUnupload : public MapAttentionLocationInfoModel {
public:
    MapAttentionLocationInfoModelUnupload() = default;
    explicit MapAttentionLocationInfoModelUnupload(const MapAttentionLocationInfoModel& m)
        : MapAttentionLocationInfoModel(m) {}
};
