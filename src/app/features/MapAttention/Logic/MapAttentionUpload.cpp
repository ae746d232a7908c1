#include "MapAttentionUpload.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QSet>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

#include "basescreens/ShareMethods.h"
#include "GeoConversion.h"
#include "MapAttentionSettingModel.h"
#include "stores/DB.h"
#include "stores/HeldRows.h"
#include "stores/MapAttentionLocationInfoManager.h"
#include "client/GetData/FieldLimits.h"
#include "client/GetData/GetData.h"
#include "foundation/NotificationCenter.h"
#include "location/LocationSource.h"

Q_LOGGING_CATEGORY(lcMapCollect, "pellion.mapattention.collect")

namespace {

double accuracyOf(const QGeoPositionInfo& p, QGeoPositionInfo::Attribute a) {
    return p.hasAttribute(a) ? p.attribute(a) : -1;
}

double secondsOf(const QGeoPositionInfo& p) { return double(p.timestamp().toMSecsSinceEpoch()) / 1000.0; }

// A degree as the local form's "%f" writes it and reading the text back gives: rounded to six
// decimals. to_chars and from_chars round exactly as printf and the text's reader do, without
// the text.
std::optional<double> sixDecimals(double degrees) {
    if (!std::isfinite(degrees)) return std::nullopt;
    char buffer[400];  // "%f" of the largest double has 309 digits before the point
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, degrees, std::chars_format::fixed, 6);
    if (written.ec != std::errc()) return std::nullopt;
    double read = 0;
    if (std::from_chars(buffer, written.ptr, read).ec != std::errc()) return std::nullopt;
    return read;
}

}  // namespace

MapAttentionUpload& MapAttentionUpload::sharedInstance() {
    static MapAttentionUpload* instance = new MapAttentionUpload();  // lives for the run
    return *instance;
}

MapAttentionUpload::MapAttentionUpload() {
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, QStringLiteral("postWillEnterBackground"), [this](const platform::Notification& n) {
        willEnterBackground(n.object.value<QObject*>());
    });
    center.addObserver(this, QStringLiteral("postWillEnterForeground"),
                       [this](const platform::Notification&) { willEnterForeground(); });
    HeldRows::addWriter(this, [this](HeldRows::Moment moment) { return writeHeldAtTheEnd(moment); });
}

// Held points get their last chance before the quit and before a sign-out deletes the user's
// file (which takes his stored points with it); what the disk still refuses is lost and said.
qsizetype MapAttentionUpload::writeHeldAtTheEnd(HeldRows::Moment moment) {
    if ((unsavedPending_.isEmpty() && unsavedFootprints_.isEmpty()) || writeUnsaved()) return 0;
    // The footprints are copies of pending points: the pending ones are counted.
    const qsizetype lost = std::max(unsavedPending_.size(), unsavedFootprints_.size());
    qCWarning(lcMapCollect) << lost << "points held for a full disk are lost"
                             << (moment == HeldRows::Moment::Quit ? "as the app quits" : "at the sign-out");
    unsavedPending_.clear();
    unsavedFootprints_.clear();
    holding_ = false;
    droppedUnsaved_ = 0;
    updateRetry();
    return lost;
}

void MapAttentionUpload::setLocationSource(platform::LocationSource* source) {
    if (source_) disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (!source) return;
    connect(source, &platform::LocationSource::positionUpdated, this, &MapAttentionUpload::didUpdateToLocation);
    connect(source, &platform::LocationSource::failed, this, &MapAttentionUpload::didFailWithError);
}

platform::LocationSource* MapAttentionUpload::source() {
    if (!source_) {
        if (!ownSource_) ownSource_ = new platform::LocationSource(this);
        setLocationSource(ownSource_);
    }
    return source_;
}

void MapAttentionUpload::start() {
    qCDebug(lcMapCollect) << "开始定位";
    if (!updating_) lastReported_.reset();  // the first fix of a run is always news
    updating_ = true;
    source()->startUpdatingLocation();
}

void MapAttentionUpload::stop() {
    qCDebug(lcMapCollect) << "停止定位";
    updating_ = false;
    if (source_) source_->stopUpdatingLocation();
}

void MapAttentionUpload::reset() {
    lastKept_.reset();
    lastReported_.reset();
    willEnterForeground();
    stop();
}

void MapAttentionUpload::didUpdateToLocation(const QGeoPositionInfo& wgs84) {
    if (!updating_) return;  // a fix still in flight after a stop
    // Positions are kept only while somebody follows the user: once the last relation ends,
    // updates left running (the background keeps them on) stop at the next fix.
    if (!GetData::data().isAttentioned() || !GetData::data().bUploadSwitchOn()) {
        stop();
        return;
    }
    const double horizontal = accuracyOf(wgs84, QGeoPositionInfo::HorizontalAccuracy);
    const bool verticalBad = wgs84.hasAttribute(QGeoPositionInfo::VerticalAccuracy) &&
                             wgs84.attribute(QGeoPositionInfo::VerticalAccuracy) < 0;
    if (horizontal < 0 || verticalBad || !wgs84.timestamp().isValid()) return;
    // The distance filter: a fix closer than the filter to the last one reported is no news.
    if (lastReported_ && lastReported_->distanceTo(wgs84.coordinate()) < filterDistance_) {
        if (!backgroundMode_ && complete_) complete_();
        return;
    }
    lastReported_ = wgs84.coordinate();
    qCDebug(lcMapCollect) << "拿到了点";
    createDataAndSave(GeoConversion::geoFromEarth(wgs84));
    uploadData();
    if (!backgroundMode_ && complete_) complete_();
}

void MapAttentionUpload::didFailWithError(const QString& reason) {
    qCDebug(lcMapCollect) << "location failed:" << reason;
    if (!backgroundMode_ && complete_) complete_();
}

QString MapAttentionUpload::createItemByLocation(const QGeoPositionInfo& p) {
    return MapAttentionLocationInfoModel::localText(secondsOf(p), p.coordinate().latitude(),
                                                    p.coordinate().longitude(),
                                                    accuracyOf(p, QGeoPositionInfo::HorizontalAccuracy));
}

std::optional<MapAttentionUpload::Point> MapAttentionUpload::pointOf(const QString& ownerUid,
                                                                   const QGeoPositionInfo& p) {
    const double seconds = std::trunc(secondsOf(p));
    const double accuracy = accuracyOf(p, QGeoPositionInfo::HorizontalAccuracy);
    const auto latitude = sixDecimals(p.coordinate().latitude());
    const auto longitude = sixDecimals(p.coordinate().longitude());
    if (!std::isfinite(seconds) || !latitude || !longitude) return std::nullopt;
    Point m;
    m.ownerUid = ownerUid;
    m.gpsTime = seconds;
    m.latitude = *latitude;
    m.longitude = *longitude;
    m.locationType = MapAttentionLocationInfoModel::typeForAccuracy(accuracy);
    m.pointRange = std::isfinite(accuracy) ? qint32(std::clamp(std::trunc(accuracy), double(INT_MIN), double(INT_MAX))) : 0;
    return m;
}

QList<MapAttentionUpload::Point> MapAttentionUpload::createBetweenPoints(const QGeoPositionInfo& next) const {
    QList<Point> out;
    if (!lastKept_ || frequencyTime_ <= 0) return out;
    const double from = secondsOf(*lastKept_);
    const double gap = secondsOf(next) - from;
    if (gap <= 2 * frequencyTime_) return out;
    const auto copies = qint64(gap / frequencyTime_);
    const QString me = GetData::data().myUid();
    for (qint64 k = 1; k <= copies; ++k) {
        const double at = from + double(k) * frequencyTime_;
        if (at >= secondsOf(next)) break;  // a copy never takes the new position's place
        QGeoPositionInfo copy = *lastKept_;
        copy.setTimestamp(QDateTime::fromMSecsSinceEpoch(qint64(std::llround(at * 1000.0)), Qt::UTC));
        if (const auto p = pointOf(me, copy)) out << *p;
    }
    return out;
}

QList<MapAttentionUpload::Point> MapAttentionUpload::keptPoints(const QString& ownerUid,
                                                                const QGeoPositionInfo& position) {
    QList<Point> points;
    if (lastKept_) {
        const double distance = lastKept_->coordinate().distanceTo(position.coordinate());
        const double gap = secondsOf(position) - secondsOf(*lastKept_);
        // A far position is a real trip when it could have been reached at a plausible speed;
        // only an implausible jump is dropped, and the last kept position stays the reference.
        if (distance >= kFarMeters && (gap <= 0 || distance / gap > kFastestMetersPerSecond)) return points;
        const double spacing = std::trunc(frequencyTime_) == 0 ? kSpacingWithoutInterval
                                                               : frequencyTime_ - kSpacingSlackSeconds;
        if (gap < spacing) return points;
        for (Point& p : createBetweenPoints(position)) {
            p.ownerUid = ownerUid;
            points << p;
        }
    }
    if (const auto p = pointOf(ownerUid, position)) points << *p;
    lastKept_ = position;
    return points;
}

void MapAttentionUpload::storePoints(const QList<Point>& points) {
    if (!points.isEmpty()) {
        if (GetData::myFootIsValid(points.first().ownerUid)) unsavedFootprints_ << points;
        unsavedPending_ << points;
    }
    writeUnsaved();
}

// Points the tables cannot take (a full or failing disk) stay in memory, the newest kept when
// there are too many, and go in with the next write that gets through: the people who follow
// the user see no gap for the time the disk was full.
bool MapAttentionUpload::writeUnsaved() {
    if (unsavedPending_.isEmpty() && unsavedFootprints_.isEmpty()) return true;
    const bool wasHolding = holding_;
    // Points of a user who signed out meanwhile never go into the next user's file.
    const QString me = GetData::data().myUid();
    const auto notMine = [&me](const Point& p) { return p.ownerUid != me; };
    if (const auto others = unsavedPending_.removeIf(notMine) + unsavedFootprints_.removeIf(notMine))
        qCWarning(lcMapCollect) << others << "points of a user no longer signed in are not stored";
    if (unsavedPending_.isEmpty() && unsavedFootprints_.isEmpty()) {
        holding_ = false;
        droppedUnsaved_ = 0;
        updateRetry();
        return true;
    }
    const auto write = [](MapAttentionPointTable& table, QList<Point>& held) {
        if (held.isEmpty() || table.insertModels(held)) {
            held.clear();
            return true;
        }
        DB::tellDiskTrouble(table.lastFailure(), table.lastErrorMessage());
        return false;
    };
    // A disk that refused the first table refuses the second: it is not asked (one failure, one
    // log line).
    const bool written = write(MapAttentionLocationInfoManager::shareInstance(), unsavedFootprints_) &&
                         write(MapAttentionLocationInfoManagerUnupload::shareInstance(), unsavedPending_);
    holding_ = !written;
    if (written) {
        if (wasHolding) {
            DB::diskTroubleOver();
            qCInfo(lcMapCollect) << "the points held during the disk failure are stored;" << droppedUnsaved_
                                 << "of the oldest were dropped";
        }
        droppedUnsaved_ = 0;
    } else {
        // The footprints are copies of pending points: the pending ones are counted.
        if (const qsizetype over = unsavedPending_.size() - kUnsavedLimit; over > 0) {
            unsavedPending_.remove(0, over);
            droppedUnsaved_ += over;
        }
        if (const qsizetype over = unsavedFootprints_.size() - kUnsavedLimit; over > 0)
            unsavedFootprints_.remove(0, over);
        if (!wasHolding)
            qCWarning(lcMapCollect) << "the point tables take no points; they are held until the disk takes them";
    }
    updateRetry();
    return written;
}

bool MapAttentionUpload::deleteSentUndeleted() {
    if (sentUndeleted_.isEmpty()) return true;
    if (!MapAttentionLocationInfoManagerUnupload::shareInstance().deleteModels(sentUndeleted_)) return false;
    sentUndeleted_.clear();
    updateRetry();
    return true;
}

void MapAttentionUpload::updateRetry() {
    const bool needed = !unsavedPending_.isEmpty() || !unsavedFootprints_.isEmpty() || !sentUndeleted_.isEmpty();
    if (needed == bool(retryTimer_)) return;
    if (needed) {
        retryTimer_ = platform::Timer::schedule(kRetryMs, true, [this] { retryTick(); });
        return;
    }
    retryTimer_->invalidate();
    retryTimer_.reset();
}

void MapAttentionUpload::retryTick() {
    writeUnsaved();
    const GetData& session = GetData::data();
    if (session.isAttentioned() && session.bUploadSwitchOn()) uploadData();
    else deleteSentUndeleted();
}

QList<MapAttentionUpload::Point> MapAttentionUpload::createDataAndSave(const QGeoPositionInfo& position) {
    const QList<Point> points = keptPoints(GetData::data().myUid(), position);
    if (!points.isEmpty()) qCDebug(lcMapCollect) << "这个是有效的点";
    storePoints(points);
    return points;
}

QList<MapAttentionUpload::Point> MapAttentionUpload::takeFixes(const QList<QGeoPositionInfo>& wgs84) {
    const QString me = GetData::data().myUid();
    QList<Point> points;
    points.reserve(wgs84.size());
    for (const QGeoPositionInfo& fix : wgs84) {
        if (accuracyOf(fix, QGeoPositionInfo::HorizontalAccuracy) < 0 || !fix.timestamp().isValid()) continue;
        points << keptPoints(me, GeoConversion::geoFromEarth(fix));
    }
    storePoints(points);
    return points;
}

QList<MapAttentionUpload::Point> MapAttentionUpload::pendingUpload(const QString& ownerUid) {
    return MapAttentionLocationInfoManagerUnupload::shareInstance().getFirstModelsByOwner(
        ownerUid, FieldLimits::kMapPointsPerUpload);
}

void MapAttentionUpload::uploadData() {
    GetData& session = GetData::data();
    if (session.isUploadingMapAttention()) return;  // the points go with the next upload
    // Points the server has already leave the table before anything is sent; until they can,
    // nothing is (the retry timer tries again).
    if (!deleteSentUndeleted()) return;
    const QString me = session.myUid();
    const QList<Point> pending = pendingUpload(me);
    if (pending.isEmpty()) return;
    platform::NotificationCenter::defaultCenter().post(kPostUploadingIcon);
    qCDebug(lcMapCollect) << "上传了点" << pending.size();
    // The points this upload carries, as the session picks them.
    QList<Point> sent;
    for (const Point& p : pending.mid(0, FieldLimits::kMapPointsPerUpload))
        if (p.ownerUid == me) sent << p;
    session.uploadMapAttentionLocationInfo(pending, [this, me, sent](bool taken) {
        if (!taken) return;
        // Taken points still pending could not be deleted (a full or read-only file): sending
        // them again would only repeat the request, at once and for ever. They wait for their
        // delete, which the retry timer tries.
        QSet<double> still;  // the owner's times
        for (const Point& p : MapAttentionLocationInfoManagerUnupload::shareInstance().getModelByOwner(me))
            still.insert(p.gpsTime);
        QList<Point> left;
        for (const Point& p : sent)
            if (still.contains(p.gpsTime)) left << p;
        if (left.isEmpty()) {
            uploadData();  // points kept while this upload ran go at once after it
            return;
        }
        qCWarning(lcMapCollect) << left.size() << "points the server took could not leave the pending table;"
                                << "uploads wait until they do";
        sentUndeleted_ = left;
        updateRetry();
    });
}

void MapAttentionUpload::willEnterBackground(QObject*) {
    if (bRunningInBackground()) return;
    backgroundMode_ = true;
    if (!GetData::data().isAttentioned() || MapAttentionSettingModel::shareInstance().upload_mode == 0) return;
    filterDistance_ = kBackgroundFilterMeters;
    backgroundTick();
    backgroundTimer_ = platform::Timer::schedule(qint64(frequencyTime_ * 1000), true, [this] { backgroundTick(); });
}

void MapAttentionUpload::backgroundTick() {
    GetData& session = GetData::data();
    if (!backgroundMode_ || !session.isLogined() || !session.bUploadSwitchOn()) {
        if (backgroundTimer_) backgroundTimer_->invalidate();
        return;
    }
    if (ShareMethods::checkUploadTimeIsValid() && session.isAttentioned() && !updating_) {
        qCDebug(lcMapCollect) << "后台定位";
        start();
    }
}

void MapAttentionUpload::willEnterForeground() {
    backgroundMode_ = false;
    if (backgroundTimer_) backgroundTimer_->invalidate();
    backgroundTimer_.reset();
    filterDistance_ = kForegroundFilterMeters;
}
