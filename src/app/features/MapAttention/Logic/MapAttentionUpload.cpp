#include "MapAttentionUpload.h"

#include <QtCore/QLoggingCategory>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

#include "basescreens/ShareMethods.h"
#include "GeoConversion.h"
#include "MapAttentionSettingModel.h"
#include "stores/MapAttentionLocationInfoManager.h"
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
    if (points.isEmpty()) return;
    if (GetData::myFootIsValid(points.first().ownerUid))
        MapAttentionLocationInfoManager::shareInstance().insertModels(points);
    MapAttentionLocationInfoManagerUnupload::shareInstance().insertModels(points);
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

void MapAttentionUpload::uploadData() {
    GetData& session = GetData::data();
    if (session.isUploadingMapAttention()) return;  // the points go with the next upload
    const auto pending = MapAttentionLocationInfoManagerUnupload::shareInstance().getModelByOwner(session.myUid());
    if (pending.isEmpty()) return;
    platform::NotificationCenter::defaultCenter().post(kPostUploadingIcon);
    qCDebug(lcMapCollect) << "上传了点" << pending.size();
    // Points kept while this upload ran go at once after it, not only with the next fix.
    session.uploadMapAttentionLocationInfo(pending, [this](bool taken) {
        if (taken) uploadData();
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
