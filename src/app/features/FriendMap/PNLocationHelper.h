#pragma once
// The one service that takes the user's position once for the maps: the first fix the
// position source reports, converted to the map system, with the city the reverse geocoder
// names for it (kept as the current city). Without a fix the stored current city stands for
// the user's position: where the desktop has no location service, the city the user gives on
// the friend map is stored as that city. One result block for the whole app: the screen that
// set it last receives every result, on the main thread, with a location or with nothing.
// validLocation completes a missing or partial result from the stored current city, else the
// signed-in user's profile, so a screen always has a city and a point to centre on.
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtPositioning/QGeoPositionInfo>
#include <functional>
#include <memory>
#include <optional>

#include "foundation/City.h"
#include "location/LocationSource.h"

struct PNLocation {
    std::optional<QGeoPositionInfo> location;  // map system (BD-09)
    std::optional<City> city;
};
using PNLocationPtr = std::shared_ptr<PNLocation>;

class PNLocationHelper : public QObject {
    Q_OBJECT
public:
    using ResultBlock = std::function<void(const PNLocationPtr&)>;

    static PNLocationHelper& shareInstance();

    // The position source; made with the service (NMEA replay when configured). Tests hand in
    // their own; the service does not own one handed in.
    platform::LocationSource* locationMgr() const { return locationMgr_; }
    void setLocationMgr(platform::LocationSource* source);

    ResultBlock didGetLocation() const { return didGetLocation_; }
    void setDidGetLocation(ResultBlock block) { didGetLocation_ = std::move(block); }

    // Starts updates; the first fix ends them, and so does the time-out: a desktop location
    // service may never answer, and the screen then goes on with the stored city. A second
    // start while updating changes nothing.
    void startLocation();
    bool updating() const { return updating_; }
    static constexpr int kFixTimeoutMs = 10000;
    void setFixTimeoutMs(int ms) { fixTimeoutMs_ = ms; }

    // Fills the record given (or a new one) so that it has a city and a location.
    static PNLocationPtr validLocation(PNLocationPtr location);

    // The look-up step for one raw (WGS-84) fix.
    void askCityCodeWithLocation(const QGeoPositionInfo& fix);

private:
    PNLocationHelper();
    void didUpdateToLocation(const QGeoPositionInfo& fix);
    void didFailWithError();
    void deliver(const PNLocationPtr& result);

    QPointer<platform::LocationSource> locationMgr_;
    QMetaObject::Connection positionConnection_, failConnection_;
    ResultBlock didGetLocation_;
    bool updating_ = false;
    int fixTimeoutMs_ = kFixTimeoutMs;
};
