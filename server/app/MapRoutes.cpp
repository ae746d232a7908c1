// The friend map: each user's last reported position and city with his hidden flag (sent as
// "map_info" of his person record), showing and hiding, the unhidden users of a city, and the
// reverse geocoder that names the city of a point (the nearest city of the shipped city list
// within kGeocoderReachKm). Demo positions: users 1001-1008 around 上海, 1009-1010 around 北京,
// 1007 hidden, 1010 a volunteer.
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QUrlQuery>
#include <cmath>

#include "RouteTable.h"
#include "ServerModules.h"

namespace pserver {

// Keeps one map_positions row per user and answers link requests from it, while a separate HTTP
// path names cities from a list held in memory. registerMapRoutes builds one MapModule, makes the
// tables, loads the cities and then hands the module to the handlers, which share it. Reporting a
// position and showing or hiding both insert or update the caller's row, then reply with his
// record read back through personWithMapInfo, so the reply shows what was stored. The city query
// filters and orders by the columns those two write. The geocoder works without the positions: it
// measures the asked point against each listed city.
struct MapListedCity {
    qint64 code = 0;
    QString name;  // as the list stores it, "市" included
    double lat = 0;
    double lng = 0;
};

namespace {

// The script can run again at each start: tables are made when missing, and OR IGNORE leaves a
// demo user's row alone once it exists, so a position he has reported since is not put back. The
// inserts name no columns, so their values must follow the table's column order.
const char* const kMapSchema = R"SQL(
CREATE TABLE IF NOT EXISTS map_positions(uid TEXT PRIMARY KEY, lat REAL NOT NULL, lng REAL NOT NULL,
  city_id INTEGER NOT NULL, city_name TEXT NOT NULL, is_hide INTEGER NOT NULL DEFAULT 0,
  create_time INTEGER NOT NULL, modify_time INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS map_positions_by_city ON map_positions(city_id, is_hide);
CREATE TABLE IF NOT EXISTS volunteers(uid TEXT PRIMARY KEY);
INSERT OR IGNORE INTO map_positions VALUES('1001', 31.2263, 121.4578, 310100, '上海', 0, 1700000000000, 1700000000000);
INSERT OR IGNORE INTO map_positions VALUES('1002', 31.2263, 121.4728, 310100, '上海', 0, 1700000000000, 1700000000000);
INSERT OR IGNORE INTO map_positions VALUES('1003', 31.2263, 121.4878, 310100, '上海', 0, 1700000000000, 1700000000000);
INSERT OR IGNORE INTO map_positions VALUES('1004', 31.2263, 121.5028, 310100, '上海', 0, 1700000000000, 1700000000000);
INSERT OR IGNORE INTO map_positions VALUES('1005', 31.2463, 121.4578, 310100, '上海', 0, 1700000000000, 1700000000000);
INSERT OR IGNORE INTO map_positions VALUES('1006', 31.2463, 121.4728, 310100, '上海', 0, 1700000000000, 1700000000000);
INSERT OR IGNORE INTO map_positions VALUES('1007', 31.2463, 121.4878, 310100, '上海', 1, 1700000000000, 1700000000000);
INSERT OR IGNORE INTO map_positions VALUES('1008', 31.2463, 121.5028, 310100, '上海', 0, 1700000000000, 1700000000000);
INSERT OR IGNORE INTO map_positions VALUES('1009', 39.9110, 116.3986, 110100, '北京', 0, 1700000000000, 1700000000000);
INSERT OR IGNORE INTO map_positions VALUES('1010', 39.9110, 116.4286, 110100, '北京', 0, 1700000000000, 1700000000000);
INSERT OR IGNORE INTO volunteers VALUES('1010');
)SQL";

const QString kUpdatePositionRoute = QStringLiteral("api.mapHandler.update_user_city_pos");
const QString kShowRoute = QStringLiteral("api.mapHandler.show_user");
const QString kHideRoute = QStringLiteral("api.mapHandler.hide_user");
const QString kCityUsersRoute = QStringLiteral("api.mapHandler.get_user_list_by_city_id");
const QString kGeocoderPath = QStringLiteral("geocoder/v2/");
const QString kGeocoderKeyName = QStringLiteral("geocoderKey");

// The geocoder's own status codes: 0 answered, 2 a bad parameter, 200 an unknown key.
constexpr int kGeocoderOk = 0;
constexpr int kGeocoderBadParameter = 2;
constexpr int kGeocoderBadKey = 200;
// The reach is inclusive: a city at exactly this distance still names the point.
constexpr double kGeocoderReachKm = 100.0;
constexpr double kEarthRadiusKm = 6371.0;
constexpr double kPi = 3.141592653589793;

double degreesToRadians(double d) { return d * kPi / 180.0; }

// Great-circle distance by the haversine formula, in km because kEarthRadiusKm is. One degree of
// latitude comes to 6371 * pi / 180, about 111.2 km, so points 0.89 degrees apart on one meridian
// are about 99 km from each other. The 180 degree line needs no special case: 179 and -179 differ
// by 358 degrees, and the squared sine of half of that equals the one for a difference of 2
// degrees.
double distanceKm(double lat1, double lng1, double lat2, double lng2) {
    const double dLat = degreesToRadians(lat2 - lat1);
    const double dLng = degreesToRadians(lng2 - lng1);
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(degreesToRadians(lat1)) * std::cos(degreesToRadians(lat2)) * std::sin(dLng / 2) *
                         std::sin(dLng / 2);
    // Rounding can lift the root slightly above 1 for nearly opposite points, and asin would then
    // give NaN.
    return 2 * kEarthRadiusKm * std::asin(std::min(1.0, std::sqrt(a)));
}

// A coordinate as the app sends it: a text of a number (or a number), finite and within range.
std::optional<double> coordinateOf(const QVariant& v, double limit) {
    bool good = false;
    // A missing value, an empty text or a word leaves good false and so gives no coordinate,
    // rather than a 0 that would be a real place.
    const double x = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&good) : v.toDouble(&good);
    // The finite test is needed besides the range test: "nan" parses as a number, and NaN > limit
    // is false.
    if (!good || !std::isfinite(x) || std::abs(x) > limit) return std::nullopt;
    return x;
}

// Gives an empty list when the file cannot be opened or does not hold a JSON array. The caller is
// not told, and the geocoder then answers with no city for every point.
QList<MapListedCity> readCityList(const QString& path) {
    QFile file(path);
    QList<MapListedCity> out;
    if (!file.open(QIODevice::ReadOnly)) return out;
    for (const QVariant& entry : QJsonDocument::fromJson(file.readAll()).toVariant().toList()) {
        const QVariantMap m = entry.toMap();
        MapListedCity c;
        c.name = m.value(QStringLiteral("city")).toString();
        c.code = m.value(QStringLiteral("code")).toLongLong();
        // The list calls the longitude "lon", while the app's requests and the replies say "lng".
        const auto lat = coordinateOf(m.value(QStringLiteral("lat")), 90);
        const auto lng = coordinateOf(m.value(QStringLiteral("lon")), 180);
        if (c.name.isEmpty() || c.code <= 0 || !lat || !lng) continue;  // a broken entry names nothing
        c.lat = *lat;
        c.lng = *lng;
        out.append(c);
    }
    return out;
}

// The HTTP status is 200 for refusals too; the client learns the outcome from "status" in the
// body.
HttpResponse geocoderAnswer(const QVariantMap& body) {
    return HttpResponse{200, QJsonDocument::fromVariant(body).toJson(QJsonDocument::Compact), "application/json"};
}

}  // namespace

// Positions live in the database; the city list is the one thing this class holds itself. It is
// filled once at registration and merely read by geocode afterwards.
class MapModule : public ServerModule {
public:
    explicit MapModule(ServerContext& context) : ServerModule(context) {}

    // Must succeed before a route is linked. An error already noted in setupError is kept, so the
    // first failure of the start is the one reported.
    bool ensureTables() {
        if (db.script(kMapSchema)) return true;
        if (ctx.setupError.isEmpty()) ctx.setupError = db.lastError();
        return false;
    }
    void loadCities(const QString& path) { cities_ = readCityList(path); }

    Reply updatePosition(const QString& me, const QVariantMap& body);
    Reply showOrHide(const QString& me, const QVariantMap& body, bool show);
    Reply cityUsers(const QVariantMap& body);
    HttpResponse geocode(const QByteArray& query);

private:
    // The person record with "map_info" when he has a position, and "is_volunteer" when he
    // is one.
    QVariantMap personWithMap(const QString& uid);
    QList<MapListedCity> cities_;
};

// Builds the record on top of ctx.person: an unknown uid gives an empty map, which callers use as
// "no such person", and in that case neither table is asked. It stands outside the class and takes
// just the context, so code without a MapModule can call it.
QVariantMap personWithMapInfo(ServerContext& ctx, const QString& uid) {
    ServerDb& db = ctx.db;
    QVariantMap person = ctx.person(uid);
    if (person.isEmpty()) return person;
    const auto rows = db.rows(QStringLiteral("SELECT lat, lng, city_id, city_name, is_hide, create_time, modify_time "
                                             "FROM map_positions WHERE uid = ?"),
                              {uid});
    // A row is enough, even one made by showing or hiding alone; such a user gets gps 0, 0 and cid
    // "0" with an empty cname.
    if (!rows.isEmpty()) {
        const auto& r = rows.first();
        // The indexes of r follow the column order of the SELECT above, so the two must be changed
        // together. The city id goes out as text though it is stored as an integer.
        person.insert(QStringLiteral("map_info"),
                      QVariantMap{{QStringLiteral("uid"), uid},
                                  {QStringLiteral("gps"), QVariantList{r[0].toDouble(), r[1].toDouble()}},
                                  {QStringLiteral("cid"), QString::number(r[2].toLongLong())},
                                  {QStringLiteral("cname"), r[3].toString()},
                                  {QStringLiteral("is_hide"), r[4].toInt()},
                                  {QStringLiteral("create_time"), r[5].toLongLong()},
                                  {QStringLiteral("modify_time"), r[6].toLongLong()}});
    }
    if (db.value(QStringLiteral("SELECT 1 FROM volunteers WHERE uid = ?"), {uid}).isValid())
        person.insert(QStringLiteral("is_volunteer"), 1);
    return person;
}

QVariantMap MapModule::personWithMap(const QString& uid) { return personWithMapInfo(ctx, uid); }

Reply MapModule::updatePosition(const QString& me, const QVariantMap& body) {
    // A user may move himself and nobody else: the uid named in the request must be the caller's
    // own.
    if (body.value(QStringLiteral("opt_uid")).toString() != me) return error(ReplyCode::NoRight, QStringLiteral("您的权限不够"));
    const auto lat = coordinateOf(body.value(QStringLiteral("lat")), 90);
    const auto lng = coordinateOf(body.value(QStringLiteral("lng")), 180);
    const qint64 cityId = body.value(QStringLiteral("city_id")).toLongLong();
    const QString cityName = body.value(QStringLiteral("city_name")).toString();
    // A position belongs to a city: the app sends none without one (city 0 would take the user
    // out of every city's list).
    if (!lat || !lng || cityId < 1) return error(ReplyCode::BadRequest, QStringLiteral("参数错误"));
    // One reading serves both stamps, so a new row starts with equal create_time and modify_time.
    // On a later report create_time stays, because the SET list leaves it out.
    const qint64 now = nowMs();
    // A new position keeps the user's hidden flag.
    if (!db.exec(QStringLiteral("INSERT INTO map_positions VALUES(?, ?, ?, ?, ?, 0, ?, ?) ON CONFLICT(uid) DO UPDATE "
                                "SET lat = excluded.lat, lng = excluded.lng, city_id = excluded.city_id, "
                                "city_name = excluded.city_name, modify_time = excluded.modify_time"),
                 {me, *lat, *lng, cityId, cityName, now, now}))
        return error(ReplyCode::ServerFault, QStringLiteral("保存失败"));
    return ok(personWithMap(me));
}

Reply MapModule::showOrHide(const QString& me, const QVariantMap& body, bool show) {
    if (body.value(QStringLiteral("opt_uid")).toString() != me) return error(ReplyCode::NoRight, QStringLiteral("您的权限不够"));
    // Showing or hiding renews modify_time as well, and cityUsers sorts by it, so a user who shows
    // himself again comes to the front of his city's list.
    const qint64 now = nowMs();
    // Someone who never reported a position is kept as hidden or shown all the same, in no city.
    if (!db.exec(QStringLiteral("INSERT INTO map_positions VALUES(?, 0, 0, 0, '', ?, ?, ?) ON CONFLICT(uid) DO UPDATE "
                                "SET is_hide = excluded.is_hide, modify_time = excluded.modify_time"),
                 {me, show ? 0 : 1, now, now}))
        return error(ReplyCode::ServerFault, QStringLiteral("保存失败"));
    return ok(personWithMap(me));
}

Reply MapModule::cityUsers(const QVariantMap& body) {
    const qint64 cityId = body.value(QStringLiteral("city_id")).toLongLong();
    const qint64 asked = body.contains(QStringLiteral("count")) ? body.value(QStringLiteral("count")).toLongLong()
                                                                 : ServerLimits::kMaxMapUsersPerReply;
    // Without "count" the full limit applies; a larger one is cut to the limit, and a negative one
    // such as -5 becomes 0 and gives an empty list.
    const qint64 count = std::clamp<qint64>(asked, 0, ServerLimits::kMaxMapUsersPerReply);
    QVariantList users;
    // City 0 is where rows without a reported position sit, so it is never listed as a city.
    if (cityId > 0 && count > 0) {
        for (const auto& r : db.rows(QStringLiteral("SELECT uid FROM map_positions WHERE city_id = ? AND is_hide = 0 "
                                                    "ORDER BY modify_time DESC, uid LIMIT ?"),
                                     {cityId, count})) {
            // LIMIT has already counted this row, so a uid without a person record makes the reply
            // shorter than asked; no other user takes the place.
            const QVariantMap person = personWithMap(r[0].toString());
            if (!person.isEmpty()) users << person;
        }
    }
    return ok(QVariantMap{{QStringLiteral("user_list"), users}});
}

HttpResponse MapModule::geocode(const QByteArray& query) {
    const QUrlQuery q(QString::fromUtf8(query));
    const QString expected = ctx.keyValue(kGeocoderKeyName);
    // Without a key of its own the geocoder answers nobody.
    if (expected.isEmpty() || q.queryItemValue(QStringLiteral("ak"), QUrl::FullyDecoded) != expected)
        return geocoderAnswer({{QStringLiteral("status"), kGeocoderBadKey},
                               {QStringLiteral("message"), QStringLiteral("APP不存在，AK有误请检查再重试")}});
    // The order is latitude, then longitude, as in "31.2263,121.4578". With more or fewer than two
    // parts both values stay unset and the request is refused below.
    const QStringList parts = q.queryItemValue(QStringLiteral("location"), QUrl::FullyDecoded).split(QLatin1Char(','));
    std::optional<double> lat, lng;
    if (parts.size() == 2) {
        lat = coordinateOf(parts[0], 90);
        lng = coordinateOf(parts[1], 180);
    }
    if (!lat.has_value() || !lng.has_value())
        return geocoderAnswer({{QStringLiteral("status"), kGeocoderBadParameter},
                               {QStringLiteral("message"), QStringLiteral("location参数错误")}});
    const double latitude = lat.value_or(0), longitude = lng.value_or(0);
    const MapListedCity* nearest = nullptr;
    // Starting from the reach instead of infinity makes one comparison do both jobs: a city beyond
    // 100 km never becomes nearest, and each hit narrows the limit for the rest. When two cities
    // are equally far, the later one in the list wins.
    double best = kGeocoderReachKm;
    for (const MapListedCity& c : cities_) {
        const double d = distanceKm(latitude, longitude, c.lat, c.lng);
        if (d <= best) {
            best = d;
            nearest = &c;
        }
    }
    // A point with no city in reach is still a successful answer: status 0, an empty city name and
    // cityCode 0.
    const QVariantMap component{{QStringLiteral("city"), nearest ? nearest->name : QString()}};
    return geocoderAnswer(
        {{QStringLiteral("status"), kGeocoderOk},
         {QStringLiteral("result"),
          QVariantMap{{QStringLiteral("location"),
                                   QVariantMap{{QStringLiteral("lat"), latitude}, {QStringLiteral("lng"), longitude}}},
                      {QStringLiteral("addressComponent"), component},
                      {QStringLiteral("cityCode"), nearest ? nearest->code : 0}}}});
}

// Each handler holds a copy of the shared pointer, so the module lives as long as the handlers do.
// If the tables cannot be made, no map route is linked at all.
void registerMapRoutes(RouteTable& table, ServerContext& context) {
    auto m = std::make_shared<MapModule>(context);
    if (!m->ensureTables()) return;
    m->loadCities(context.options.cityListFile);
    table.link(kUpdatePositionRoute, [m](const LinkCall& c) { return m->updatePosition(c.me, c.body); });
    // "opt_uid" (and "my_uid") take the table's common rules.
    table.fields(kUpdatePositionRoute, {{"lat", FieldType::Number},
                                        {"lng", FieldType::Number},
                                        {"city_id", FieldType::Number},
                                        {"city_name", FieldType::Text, ServerLimits::kMapCityName}});
    // Both routes run showOrHide; the handler captures show by value, since the loop variable is
    // gone when a request arrives.
    for (const bool show : {true, false}) {
        const QString route = show ? kShowRoute : kHideRoute;
        table.link(route, [m, show](const LinkCall& c) { return m->showOrHide(c.me, c.body, show); });
    }
    table.link(kCityUsersRoute, [m](const LinkCall& c) { return m->cityUsers(c.body); });
    // The answer depends on city_id and count alone. The coordinates are declared as text here,
    // while kUpdatePositionRoute declares them as numbers.
    table.fields(kCityUsersRoute, {{"lat", FieldType::Text, ServerLimits::kMapCoordinateText},
                                   {"lng", FieldType::Text, ServerLimits::kMapCoordinateText},
                                   {"range", FieldType::Number},
                                   {"city_id", FieldType::Number},
                                   {"count", FieldType::Number}});
    table.getWithQuery(kGeocoderPath, [m](const QString&, const QByteArray& query) { return m->geocode(query); });
}

}  // namespace pserver
