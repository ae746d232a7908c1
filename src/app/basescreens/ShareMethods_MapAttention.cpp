// Map attention: when the location upload may run, whether anybody still follows the user,
// the one-time battery warning, and the current city kept in the user defaults.
#include "basescreens/ShareMethods.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QUrlQuery>

#include "foundation/City.h"
#include "foundation/ShareMethodsCore.h"
#include "foundation/PNUserDefaults.h"
#include "client/GetData/ShareMethodsSeams.h"
#include "client/GetData/GetData.h"
#include "foundation/RtData.h"
#include "uikit/AlertView_Alert.h"
#include "foundation/Clock.h"
#include "foundation/Dispatch.h"
#include "foundation/Json.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "foundation/WebAddress.h"
#include "net/Net.h"

// Holds the small pieces of state behind location sharing. The upload settings go through
// ShareMethodsSeams, while the shown-warning flag and the current city live in the user defaults.
// The time checks turn the clock into a minute of the day and leave the decision to
// ShareMethodsCore. The battery prompt writes back into the same settings when the user chooses to
// stop uploading. The city look-up answers only through its callback and stores nothing, so a
// caller that wants the city kept passes it to updateCurrentCityToLocal.
Q_LOGGING_CATEGORY(lcShareMap, "pellion.sharemethods.map")

namespace {

const QString kCurrentCityKey = QStringLiteral("CurrentCity");
const QString kMapPromptTitle = QStringLiteral("温馨提示");
const QString kMapPromptText = QStringLiteral(
    "系统检查到您正在使用Pellion地图关注功能，实时上传位置信息将会消耗较多电量，建议您在需要时才开启该功能。"
    "（您也可以之后在地图关注->设置->上传定位方式中改变该设置）");

}  // namespace

QVariantMap ShareMethods::mapAttentionSetting() { return ShareMethodsSeams::current().mapAttentionSetting(); }

void ShareMethods::setMapAttentionSetting(const QVariantMap& settings) {
    ShareMethodsSeams::current().setMapAttentionSetting(settings);
}

namespace {
// Minutes since midnight, 0 to 1439: 14:05 gives 14 * 60 + 5 = 845. Seconds are dropped.
int minuteOfDayNow() {
    const QTime t = platform::now().time();
    return t.hour() * 60 + t.minute();
}
}  // namespace

bool ShareMethods::checkTimeIsValid(const QString& start, const QString& end) {
    return ShareMethodsCore::checkTimeIsValid(start, end, minuteOfDayNow());
}

bool ShareMethods::checkUploadTimeIsValid() { return checkUploadTimeIsValid(mapAttentionSetting()); }

bool ShareMethods::checkUploadTimeIsValid(const QVariantMap& settings) {
    return ShareMethodsCore::checkUploadTimeIsValid(settings, minuteOfDayNow());
}

void ShareMethods::checkDisbandMapAttentionUserListAndNotification() {
    GetData::data().checkMapAttentioned();
}

void ShareMethods::displayMapAttentionPrompts(qint64 mode) {
    auto& defaults = platform::UserDefaults::standard();
    // The uid is part of the key, so each account has its own flag: uid 42 uses
    // MapAttentionPrompt_42.
    const QString key = QStringLiteral("MapAttentionPrompt_%1").arg(GetData::data().myUid());
    if (PNUserDefaults::boolForKey(defaults, key, false)) return;
    AlertView_Alert* alert = nullptr;
    if (mode == 1) {
        alert = AlertView_Alert::alertWithTitle(kMapPromptTitle, kMapPromptText, QStringLiteral("停止上传"),
                                                QStringLiteral("保持现状"));
        alert->setConfirmHandler([] {
            // Runs when the user confirms, after the outer call has returned, so the settings are
            // read afresh and only upload_mode changes; the time windows stay as they are.
            QVariantMap settings = mapAttentionSetting();
            settings.insert(QStringLiteral("upload_mode"), 0);
            setMapAttentionSetting(settings);
            // Posted after the new mode has been handed over, so that a listener reading the
            // settings back finds mode 0.
            GetData::postMapAttentionChanged();
            platform::UserDefaults::standard().synchronize();
        });
    } else if (mode == 0) {
        alert = AlertView_Alert::alertWithTitle(kMapPromptTitle, kMapPromptText, QStringList{QStringLiteral("我知道了")});
    }
    // Null for modes other than 0 and 1. A touch outside must not close the warning, because it is
    // not shown a second time.
    if (alert) alert->setAutoHideWhenTouchOutside(false);
    // Set without waiting for the user's answer, and also when no alert was made.
    defaults.setBool(true, key);
    defaults.synchronize();
}

void ShareMethods::updateCurrentCityToLocal(const City& city) {
    auto& defaults = platform::UserDefaults::standard();
    // currentCityFromLocal reads these same four keys; rename one only in both places.
    defaults.setObject(QVariantMap{{QStringLiteral("CityName"), city.name},
                                   {QStringLiteral("CityID"), city.cityId},
                                   {QStringLiteral("Latitude"), city.lat},
                                   {QStringLiteral("Longitude"), city.lng}},
                       kCurrentCityKey);
    defaults.synchronize();
}

QString ShareMethods::currentCityKey() { return kCurrentCityKey; }

City ShareMethods::currentCityFromLocal() {
    // With nothing stored the map is empty and the conversions below give 0 and empty text, so no
    // separate check is needed.
    const QVariantMap stored = PNUserDefaults::dictionaryForKey(kCurrentCityKey, {});
    City city;
    city.cityId = stored.value(QStringLiteral("CityID")).toLongLong();
    city.name = stored.value(QStringLiteral("CityName")).toString();
    city.lat = stored.value(QStringLiteral("Latitude")).toDouble();
    city.lng = stored.value(QStringLiteral("Longitude")).toDouble();
    return city;
}

namespace {

constexpr int kGeocoderTimeoutMs = 10000;

// One answer for every failure: the caller cannot tell a bad address from a network error or a
// point without a city.
RtData failedCityResult() { return RtData::data(QVariant(), 0, QString()); }

platform::NetAccess& geocoderNetwork() {
    // Made on the main thread, where every look-up starts, and kept for the run.
    static platform::NetAccess* manager = new platform::NetAccess();
    return *manager;
}

}  // namespace

void ShareMethods::getCityCodeByCoordinate(double latitude, double longitude,
                                           const std::function<void(const RtData&)>& callback) {
    // Callback and result are copied into the task, which may run after the caller has returned.
    // An empty callback is allowed.
    const auto deliver = [callback](const RtData& result) {
        if (callback) platform::runOnMainOrNow([callback, result] { callback(result); });
    };
    const auto [address, key] = ShareMethodsSeams::current().geocoderEndpoint();
    QUrl url(address);
    if (address.isEmpty() || key.isEmpty() || !platform::isWebAddress(url)) {
        deliver(failedCityResult());
        return;
    }
    // Replaces any path the configured address carries, as setQuery below replaces any query.
    url.setPath(QStringLiteral("/geocoder/v2/"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("ak"), key);
    query.addQueryItem(QStringLiteral("output"), QStringLiteral("json"));
    query.addQueryItem(QStringLiteral("pois"), QStringLiteral("0"));
    // Latitude comes first, with six decimals: 39.9 and 116.4 become "39.900000,116.400000".
    query.addQueryItem(QStringLiteral("location"), QString::asprintf("%f,%f", latitude, longitude));
    url.setQuery(query);

    platform::runOnMainOrNow([url, latitude, longitude, deliver] {
        platform::NetRequest request(url);
        request.setBypassCache();
        request.setTransferTimeout(kGeocoderTimeoutMs);
        platform::NetReply* reply = geocoderNetwork().get(request);
        QObject::connect(reply, &platform::NetReply::finished, reply, [reply, latitude, longitude, deliver] {
            // Deferred because this code runs inside the reply's own signal; deleting it at once
            // would destroy the object still emitting.
            reply->deleteLater();
            if (reply->error() != platform::NetReply::NoError) {
                qCWarning(lcShareMap).noquote() << "getCityCodeFromPoint connect error:" << reply->errorString();
                deliver(failedCityResult());
                return;
            }
            const QByteArray body = reply->readAll();
            if (body.isEmpty()) {
                deliver(failedCityResult());
                return;
            }
            // A missing or differently shaped level becomes an empty map, so such a body ends at
            // the empty-name check below.
            const QVariantMap result = platform::Json::parse(body).toMap().value(QStringLiteral("result")).toMap();
            const QString name = result.value(QStringLiteral("addressComponent")).toMap()
                                     .value(QStringLiteral("city")).toString();
            if (name.isEmpty()) {
                deliver(failedCityResult());
                return;
            }
            City city;
            // The name alone decides success; a reply without cityCode still delivers a city, with
            // id 0.
            city.cityId = result.value(QStringLiteral("cityCode")).toLongLong();
            city.name = name;
            // The coordinates are those asked for, not values read from the reply.
            city.lat = latitude;
            city.lng = longitude;
            deliver(RtData::data(QVariant::fromValue(city)));
        });
    });
}
