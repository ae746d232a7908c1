#pragma once
// The position collector: while somebody follows the user (or he keeps his own footprint) it
// takes the device's positions, drops implausible ones, fills long gaps with copies of the
// last kept position, keeps every point as pending (and as a footprint when the user keeps
// his own) and uploads the pending points.
//
// In the foreground each start takes one position and then tells the scheduler, which stops
// the updates. In the background a platform timer restarts the updates once per interval
// inside the upload periods, and the updates stay on with a 100 m distance filter. Everything
// runs on the main thread.
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtPositioning/QGeoPositionInfo>

#include <functional>
#include <optional>

#include "stores/HeldRows.h"
#include "stores/MapAttentionLocationInfoModel.h"
#include "foundation/Dispatch.h"

namespace platform {
class LocationSource;
}

class MapAttentionUpload : public QObject {
    Q_OBJECT
public:
    static constexpr double kDefaultInterval = 180;
    static constexpr double kForegroundFilterMeters = 10;
    static constexpr double kBackgroundFilterMeters = 100;
    // A position this far from the last kept one is a jump, dropped when reaching it would
    // take more than kFastestMetersPerSecond (300 km/h).
    static constexpr double kFarMeters = 25000;
    static constexpr double kFastestMetersPerSecond = 300.0 / 3.6;
    static constexpr double kSpacingSlackSeconds = 10;
    static constexpr double kSpacingWithoutInterval = 20;
    static inline const QString kPostUploadingIcon = QStringLiteral("postUploadingIcon");
    // Points the tables could not take (a full or failing disk) are held in memory, at most
    // this many per table (the oldest go first), and written at the next fix, upload or retry.
    static constexpr qsizetype kUnsavedLimit = 2000;
    // While points wait in memory, or points the server took could not leave the pending
    // table, how often the write is tried again.
    static constexpr qint64 kRetryMs = 30000;

    static MapAttentionUpload& sharedInstance();

    // The device source; by default a source of its own made at the first start. Tests hand
    // in a replay source (not owned).
    void setLocationSource(platform::LocationSource* source);
    void start();
    void stop();
    bool isUpdating() const { return updating_; }

    void setFrequencyTime(double seconds) { frequencyTime_ = seconds; }
    double frequencyTime() const { return frequencyTime_; }
    bool bBackgroundMode() const { return backgroundMode_; }
    void setBBackgroundMode(bool on) { backgroundMode_ = on; }
    bool bRunningInBackground() const { return backgroundTimer_ && backgroundTimer_->isValid(); }
    double filterDistance() const { return filterDistance_; }
    // Sent after a foreground position and after a location error (the scheduler stops).
    void setCompleteHandler(std::function<void()> complete) { complete_ = std::move(complete); }

    // The location service's callbacks.
    void didUpdateToLocation(const QGeoPositionInfo& wgs84);
    void didFailWithError(const QString& reason);

    using Point = MapAttentionLocationInfoModel;
    // Filters and keeps a converted (BD-09) position; answers the points kept, gap copies
    // first.
    QList<Point> createDataAndSave(const QGeoPositionInfo& bd09);
    // Positions the device delivered at once (a deferred batch, a replayed log), WGS-84: each
    // filtered in order as if it came alone, the kept points stored in one transaction.
    QList<Point> takeFixes(const QList<QGeoPositionInfo>& wgs84);
    // The gap-fill points between the last kept position and the new one: copies of the last
    // kept position one interval apart, each strictly before the new one, when the gap is more
    // than two intervals.
    QList<Point> createBetweenPoints(const QGeoPositionInfo& next) const;
    // A position's point text (local form).
    static QString createItemByLocation(const QGeoPositionInfo& position);
    // The user's point of a position, exactly as its local-form text reads back (whole
    // seconds, six decimals of a degree, whole metres); nothing when a number is not finite.
    static std::optional<Point> pointOf(const QString& ownerUid, const QGeoPositionInfo& position);
    // Sends every pending point of the user (one upload at a time, as many points as the server
    // takes at once; the rest follow when it has taken them).
    void uploadData();
    // The points the next upload of the user carries: the first pending ones, no more than the
    // server takes at once (a user long without network has many more waiting, and each fix
    // tries an upload).
    static QList<Point> pendingUpload(const QString& ownerUid);

    void willEnterBackground(QObject* application);
    void willEnterForeground();

    // Forgets the last kept position (a new run).
    void reset();

    // Points held in memory because their pending table could not take them, and how many
    // held points were dropped (the oldest, past kUnsavedLimit) since the last write got through.
    qsizetype unsavedCount() const { return unsavedPending_.size(); }
    qint64 droppedUnsaved() const { return droppedUnsaved_; }

private:
    MapAttentionUpload();
    platform::LocationSource* source();
    // The points a position keeps (gap copies first), or none when it is dropped; a kept one
    // becomes the last kept position.
    QList<Point> keptPoints(const QString& ownerUid, const QGeoPositionInfo& bd09);
    void storePoints(const QList<Point>& points);
    // Writes the points held in memory; true when none is left.
    bool writeUnsaved();
    qsizetype writeHeldAtTheEnd(HeldRows::Moment moment);
    // Runs the retry timer while points wait in memory or sent points wait for their delete.
    void updateRetry();
    // Deletes the pending points the server took whose delete failed; true when none is left.
    bool deleteSentUndeleted();
    void retryTick();
    void backgroundTick();

    QPointer<platform::LocationSource> source_;
    platform::LocationSource* ownSource_ = nullptr;
    bool updating_ = false;
    bool backgroundMode_ = false;
    double frequencyTime_ = kDefaultInterval;
    double filterDistance_ = kForegroundFilterMeters;
    std::optional<QGeoPositionInfo> lastKept_;
    std::optional<QGeoCoordinate> lastReported_;
    platform::TimerPtr backgroundTimer_;
    std::function<void()> complete_;
    // What the tables could not take yet: the pending points and the own footprints.
    QList<Point> unsavedPending_;
    QList<Point> unsavedFootprints_;
    qint64 droppedUnsaved_ = 0;
    bool holding_ = false;  // the last write of held points failed
    // Points the server took whose delete from the pending table failed: they are not sent
    // again; their delete is tried first, and no upload starts until it gets through.
    QList<Point> sentUndeleted_;
    platform::TimerPtr retryTimer_;
};
