/*
 * Turns a position request into one result for the maps. The first fix or failure ends the
 * request; a fix is converted to map coordinates, its city is looked up, and deliver() hands both
 * to the block. updating_ is the gate: whatever the source reports while it is false is dropped. A
 * failure at either step delivers null, which validLocation() can turn into a usable record.
 */
#include "PNLocationHelper.h"

#include "basescreens/ShareMethods.h"
#include "foundation/Guard.h"
#include "foundation/RtData.h"
#include "features/MapAttention/Logic/GeoConversion.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "stores/CD_User_MapInfo.h"
#include "client/GetData/GetData.h"
#include "foundation/Dispatch.h"
#include "foundation/UserDefaults.h"
#include "location/LocationSource.h"

PNLocationHelper& PNLocationHelper::shareInstance() {
    // Made on the main thread at first use and kept for the run.
    static PNLocationHelper* helper = new PNLocationHelper;
    return *helper;
}

// Being the source's parent is what lets setLocationMgr() tell it from one handed in, which it
// must not delete.
PNLocationHelper::PNLocationHelper() { setLocationMgr(new platform::LocationSource(this)); }

void PNLocationHelper::setLocationMgr(platform::LocationSource* source) {
    disconnect(positionConnection_);
    disconnect(failConnection_);
    if (locationMgr_ && locationMgr_->parent() == this && locationMgr_ != source) locationMgr_->deleteLater();
    locationMgr_ = source;
    // A request still running on the old source ends without a result, and startLocation() is free
    // to ask the new one.
    updating_ = false;
    if (!source) return;
    positionConnection_ = connect(source, &platform::LocationSource::positionUpdated, this,
                                  &PNLocationHelper::didUpdateToLocation);
    failConnection_ = connect(source, &platform::LocationSource::failed, this, [this] { didFailWithError(); });
}

void PNLocationHelper::startLocation() {
    if (updating_ || !locationMgr_) return;
    // Set before the request, so that a source answering from within the call is not ignored.
    updating_ = true;
    locationMgr_->requestLocation(fixTimeoutMs_);
}

void PNLocationHelper::didUpdateToLocation(const QGeoPositionInfo& fix) {
    if (!updating_) return;
    updating_ = false;
    if (locationMgr_) locationMgr_->stopUpdatingLocation();
    askCityCodeWithLocation(fix);
}

void PNLocationHelper::didFailWithError() {
    if (!updating_) return;
    updating_ = false;
    if (locationMgr_) locationMgr_->stopUpdatingLocation();
    deliver(nullptr);
}

void PNLocationHelper::askCityCodeWithLocation(const QGeoPositionInfo& fix) {
    auto result = std::make_shared<PNLocation>();
    result->location = GeoConversion::geoFromMars(GeoConversion::marsFromEarth(fix));
    const QGeoCoordinate c = result->location->coordinate();
    ShareMethods::getCityCodeByCoordinate(c.latitude(), c.longitude(), platform::guard(this, [this, result](const RtData& answer) {
        if (!answer.status()) {
            // A failed look-up drops the fix too: a result from here has both position and city,
            // or is null.
            deliver(nullptr);
            return;
        }
        result->city = answer.data().value<City>();
        ShareMethods::updateCurrentCityToLocal(*result->city);
        deliver(result);
    }));
}

void PNLocationHelper::deliver(const PNLocationPtr& result) {
    // The block is read when the answer arrives: the screen that set it last gets it.
    platform::runOnMainOrNow(platform::guard(this, [this, result] {
        if (didGetLocation_) didGetLocation_(result);
    }));
}

// Fills the caller's own record in place. The city comes first because a missing position is taken
// from its lat and lng; a record with a fix but no city keeps the fix, so the two may lie apart.
PNLocationPtr PNLocationHelper::validLocation(PNLocationPtr location) {
    if (!location) location = std::make_shared<PNLocation>();
    if (!location->city && platform::UserDefaults::standard().contains(ShareMethods::currentCityKey()))
        location->city = ShareMethods::currentCityFromLocal();
    if (!location->city) {
        City city;
        const auto me = CD_UserManager::getUserByUid(GetData::data().myUid());
        // Without a user or map info the city keeps City's defaults, and the position below may be
        // made from them.
        if (const auto info = me ? me->mapInfo() : nullptr) {
            city.cityId = info->cid().toLongLong();
            city.name = info->cname();
            city.lat = info->lat();
            city.lng = info->lng();
        }
        location->city = city;
    }
    if (!location->location) {
        QGeoPositionInfo info;
        info.setCoordinate(QGeoCoordinate(location->city->lat, location->city->lng));
        location->location = info;
    }
    return location;
}
