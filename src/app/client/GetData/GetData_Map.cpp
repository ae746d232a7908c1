// The friend map's server calls: the signed-in user's position and city, showing and hiding
// him, the users of a city; and the city list shipped with the app. Everything runs on the
// main thread, where the push link answers.
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>

#include "FieldLimits.h"
#include "foundation/PNResourceConfig.h"
#include "foundation/RtData.h"
#include "GetData.h"
#include "GetDataHooks.h"
#include "stores/CD_FriendGroupUserManager.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_QunUserManager.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "foundation/NotificationCenter.h"
#include "ui/Button.h"

namespace {

// Position, show and hide requests are sent for the signed-in user, and a successful reply's data
// goes into that user's object through getUserObjectFromUid. Showing oneself chains into a
// position upload, so the two requests run in that order. Map users and the city list are not
// returned to the caller: they are posted through the notification center as whole lists. The city
// functions work without the server and read the bundled JSON file anew on each call.
const QString kShownText = QStringLiteral("显身成功!");
const QString kHiddenText = QStringLiteral("隐身成功!");
const QString kJoinTitle = QStringLiteral("当志愿者");
const QString kRestTitle = QStringLiteral("我要休息");
const QString kCityListFile = QStringLiteral("cityList.json");

// "%f" gives six decimals with a point: 39.9 becomes "39.900000".
QString coordinateText(double value) { return QString::asprintf("%f", value); }

}  // namespace

// The button's normal title is the state: kJoinTitle means the next press joins, and another title
// means it quits. The title must therefore stay equal to one of the two constants, or the wrong
// request goes out.
void GetData::joinOrQuitVolunteerBy(platform::Button* button) {
    if (!button) return;
    const bool join = button->title(platform::ControlStateFlag::Normal) == kJoinTitle;
    // The answer can come after the button is destroyed; the QPointer is then null and the title
    // change is skipped.
    QPointer<platform::Button> held(button);
    setUserIsVolunteer(join, [held, join](const std::shared_ptr<CD_User_Protocol>&) {
        if (held) held->setTitle(join ? kRestTitle : kJoinTitle, platform::ControlStateFlag::Normal);
    });
}

void GetData::sendMyLocationToServer(double latitude, double longitude, qint64 cityId, const QString& cityName) {
    const QString uid = myUid();
    const QVariantMap params{{QStringLiteral("my_uid"), uid},
                             {QStringLiteral("opt_uid"), uid},
                             {QStringLiteral("lat"), coordinateText(latitude)},
                             {QStringLiteral("lng"), coordinateText(longitude)},
                             {QStringLiteral("city_id"), cityId},
                             {QStringLiteral("city_name"), cityName.left(FieldLimits::kMapCityName)}};
    // A background update: a failure leaves the stored position as it was, unsaid.
    request(
        kUpdateMapPositionRoute, params, RequestOptions{},
        [this, uid](const QVariantMap& reply) {
            getUserObjectFromUid(uid, QString(), reply.value(QStringLiteral("data")).toMap(), true, 1);
        },
        FailurePolicy::silent());
}

// Position and city matter only when showing. They are captured and sent once the server has
// accepted the show request; hiding ignores them. A failed request gives no alert and sends no
// position.
void GetData::showOrHideMyLocationBy(bool show, double latitude, double longitude, qint64 cityId,
                                     const QString& cityName) {
    const QString uid = myUid();
    const QVariantMap params{{QStringLiteral("my_uid"), uid}, {QStringLiteral("opt_uid"), uid}};
    request(
        show ? kShowOnMapRoute : kHideOnMapRoute, params, RequestOptions{},
        [this, uid, show, latitude, longitude, cityId, cityName](const QVariantMap& reply) {
            getUserObjectFromUid(uid, QString(), reply.value(QStringLiteral("data")).toMap(), true, 1);
            GetDataHooks::current().showAlertBy(show ? kShownText : kHiddenText);
            if (show) sendMyLocationToServer(latitude, longitude, cityId, cityName);
        },
        FailurePolicy::silent());
}

// The city id alone selects the users: the coordinates and the delta are unnamed and unused, and
// the request carries empty coordinates and a range of 0.
void GetData::getMapUsersListByLocation(double, double, float, qint64 cityId) {
    const QVariantMap params{{QStringLiteral("my_uid"), myUid()},
                             {QStringLiteral("lat"), QString()},
                             {QStringLiteral("lng"), QString()},
                             {QStringLiteral("range"), 0},
                             {QStringLiteral("city_id"), cityId},
                             {QStringLiteral("count"), FieldLimits::kMapUsersPerRequest}};
    request(kMapUsersByCityRoute, params, RequestOptions{}, [](const QVariantMap& reply) {
        QList<std::shared_ptr<CD_User>> kept;
        const QVariantList list = reply.value(QStringLiteral("data")).toMap().value(QStringLiteral("user_list")).toList();
        for (const QVariant& entry : list) {
            // Only as many as were asked for are taken, whatever the reply holds.
            if (kept.size() >= FieldLimits::kMapUsersPerRequest) break;
            if (entry.typeId() != QMetaType::QVariantMap) continue;
            // The save comes before the filter, so a user left out of the posted list has still
            // been handed to the user store. The limit above counts kept users, not entries read:
            // with a limit of 2, the entries keep, skip, keep, keep stop at the fourth.
            const auto user = CD_UserManager::saveWithDictionary(entry.toMap());
            if (!user) continue;
            const QString uid = user->uid();
            if (user->value(CD_User::f_is_volunteer).isValid() || CD_FriendGroupUserManager::checkUserInFriendGroupByUid(uid) ||
                CD_OrganizationUserManager::checkUserInOrganizationByUid(uid) ||
                CD_QunUserManager::checkUserInQunByUid(uid) || user->value(CD_User::f_is_org).isValid())
                kept.append(user);
        }
        // Posted even when nobody was kept, so listeners can clear an old list. A failed request
        // posts nothing.
        platform::NotificationCenter::defaultCenter().post(kPostMapUsersListByLocation, QVariant::fromValue(kept));
    }, FailurePolicy::silent());
}

void GetData::getMapUsersListByLocation(float mapDelta, qint64 cityId) {
    getMapUsersListByLocation(0, 0, mapDelta, cityId);
}

// A missing file, broken JSON or a top level that is not an array all end as an empty list, so
// callers need no error branch.
QVariantList GetData::readArrayFromBundle() {
    QFile file(QDir(PNResourceConfig::directory()).filePath(kCityListFile));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).toVariant().toList();
}

// An entry needs a non-empty string under "city", else it is dropped. A missing or unreadable code
// or coordinate becomes 0 and the entry stays.
std::optional<City> GetData::cityFromListEntry(const QVariant& entry) {
    if (entry.typeId() != QMetaType::QVariantMap) return std::nullopt;
    const QVariantMap m = entry.toMap();
    const QVariant name = m.value(QStringLiteral("city"));
    if (name.typeId() != QMetaType::QString || name.toString().isEmpty()) return std::nullopt;
    City city;
    city.cityId = m.value(QStringLiteral("code")).toLongLong();
    // "北京市" is stored as "北京", so this name can differ from the one in the file.
    city.name = name.toString().remove(QStringLiteral("市"));
    city.lat = m.value(QStringLiteral("lat")).toDouble();
    city.lng = m.value(QStringLiteral("lon")).toDouble();
    return city;
}

void GetData::getCityList() {
    QList<City> cities;
    for (const QVariant& entry : readArrayFromBundle())
        if (const auto city = cityFromListEntry(entry)) cities.append(*city);
    platform::NotificationCenter::defaultCenter().post(kPostAllCitysInfo, QVariant::fromValue(cities));
}

// The name must match the file's spelling exactly, including "市", which cityFromListEntry strips
// from City::name. The first match wins, and 0 means not found.
qint64 GetData::getCityIdByName(const QString& name) {
    for (const QVariant& entry : readArrayFromBundle()) {
        const QVariantMap m = entry.toMap();
        if (m.value(QStringLiteral("city")).toString() == name) return m.value(QStringLiteral("code")).toLongLong();
    }
    return 0;
}
