// The friend map routes as a plain client meets them: the seeded cities' users (the hidden one
// left out, the volunteer marked), a report moving a user between cities while keeping his
// hidden flag, showing and hiding only oneself, the list's cap and bounds, and the reverse
// geocoder with its key, its reach and bad locations.
#include <gtest/gtest.h>

#include <QtCore/QUrlQuery>

#include "foundation/PNResourceConfig.h"
#include "ServerLimits.h"
#include "ServerProcess.h"
#include "ServerTestClient.h"
#include "client/GetData/FieldLimits.h"
#include "ReplyCode.h"

using pserver::codeValue;
using pserver::ReplyCode;

using namespace servertest;

namespace {

// Reads a missing reply as -1, so a request that got no answer fails the comparison with a wanted
// code instead of dereferencing an empty optional. A reply without a code reads as 0.
int code(const std::optional<QVariantMap>& reply) { return reply ? reply->value("code").toInt() : -1; }
QVariantMap data(const std::optional<QVariantMap>& reply) { return reply ? reply->value("data").toMap() : QVariantMap(); }

// gtest builds a new fixture for each test, so each one starts its own server process and signs
// user 1 in again. A fatal failure in SetUp makes gtest skip the test body, so the bodies may use
// the link without checking it.
class MapRoutes : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.output().toStdString();
        me = signInDemoUser(server.httpPort(), server.wsPort(), 1);
        ASSERT_FALSE(me.uid.isEmpty());
    }
    std::optional<QVariantMap> ask(const QString& route, QVariantMap body) {
        // Overwrites a my_uid already in the body. A request made in someone else's name therefore
        // has to go through me.link directly, as the forged hide_user below does.
        body.insert("my_uid", me.uid);
        return me.link->request(route, body);
    }
    // Asks for a city by its id alone, with empty coordinates and a range of 0, and returns the
    // uids sorted, so callers compare without depending on the server's order. Of the fixed fields
    // only count can be set through extra; the other four are overwritten.
    QStringList cityUids(qint64 cityId, QVariantMap extra = {}) {
        extra.insert("city_id", cityId);
        extra.insert("lat", "");
        extra.insert("lng", "");
        extra.insert("range", 0);
        if (!extra.contains("count")) extra.insert("count", 150);
        const auto reply = ask("api.mapHandler.get_user_list_by_city_id", extra);
        // An EXPECT, because a gtest ASSERT cannot return from a function with a value. It also
        // keeps the isEmpty checks honest: a refused request yields an empty list too, but is
        // recorded as a failure here.
        EXPECT_EQ(code(reply), codeValue(ReplyCode::Ok));
        QStringList out;
        for (const QVariant& u : data(reply).value("user_list").toList()) out << u.toMap().value("uid").toString();
        out.sort();
        return out;
    }
    // Goes over plain HTTP without a uid, so the key in the query is the only credential sent. The
    // query is pasted in as it stands, so callers encode it first.
    QVariantMap geocode(const QString& query) {
        HttpClient http(server.httpPort());
        return http.get("geocoder/v2/?" + query).json();
    }
    testsupport::ServerProcess server;
    SignedInUser me;
};

TEST_F(MapRoutes, SeededCitiesListTheirUnhiddenUsersWithPositions) {
    // 1007 is the gap in the run from 1001 to 1008: he is the hidden user.
    EXPECT_EQ(cityUids(310100), QStringList({"1001", "1002", "1003", "1004", "1005", "1006", "1008"}));
    const auto beijing = ask("api.mapHandler.get_user_list_by_city_id",
                             {{"city_id", 110100}, {"lat", ""}, {"lng", ""}, {"range", 0}, {"count", 150}});
    // Keyed by uid so the checks below do not depend on the order of the list.
    QHash<QString, QVariantMap> byUid;
    for (const QVariant& u : data(beijing).value("user_list").toList()) byUid.insert(u.toMap().value("uid").toString(), u.toMap());
    ASSERT_EQ(byUid.size(), 2);
    // For someone who is no volunteer the field is left out, not sent as 0.
    EXPECT_FALSE(byUid["1009"].contains("is_volunteer"));
    EXPECT_EQ(byUid["1010"].value("is_volunteer").toInt(), 1);
    const QVariantMap info = byUid["1009"].value("map_info").toMap();
    EXPECT_EQ(info.value("cid").toString(), "110100");
    EXPECT_EQ(info.value("cname").toString(), "北京");
    // The gps list has the latitude first.
    EXPECT_NEAR(info.value("gps").toList().value(0).toDouble(), 39.911, 1e-6);
    EXPECT_EQ(info.value("is_hide").toInt(), 0);
    // A city nobody is in, and city 0, list nobody.
    EXPECT_TRUE(cityUids(440100).isEmpty());
    EXPECT_TRUE(cityUids(0).isEmpty());
    // The count caps the list, and nothing past the server's own bound is answered.
    EXPECT_EQ(cityUids(310100, {{"count", 3}}).size(), 3);
    // A count far too large is no error: it is answered with the seven who are there. Seven users
    // cannot reach the server's bound, so the next line compares the server's constant with the
    // client's instead.
    EXPECT_EQ(cityUids(310100, {{"count", 100000}}).size(), 7);
    EXPECT_EQ(pserver::ServerLimits::kMaxMapUsersPerReply, FieldLimits::kMapUsersPerRequest);
}

TEST_F(MapRoutes, AReportMovesTheUserAndKeepsHisHiddenFlag) {
    // Takes QVariants so the bad cases below can send a wrong type, such as a number for the city
    // name.
    auto report = [&](const QVariant& lat, const QVariant& lng, const QVariant& city, const QVariant& name) {
        return ask("api.mapHandler.update_user_city_pos",
                   {{"opt_uid", me.uid}, {"lat", lat}, {"lng", lng}, {"city_id", city}, {"city_name", name}});
    };
    const auto moved = report("39.920000", "116.410000", 110100, "北京");
    ASSERT_EQ(code(moved), codeValue(ReplyCode::Ok));
    EXPECT_EQ(data(moved).value("uid"), me.uid);
    EXPECT_EQ(data(moved).value("map_info").toMap().value("cid"), "110100");
    EXPECT_TRUE(cityUids(110100).contains(me.uid));
    // The user is in one city at a time: the report that adds him to 110100 takes him off 310100.
    EXPECT_FALSE(cityUids(310100).contains(me.uid));

    ASSERT_EQ(code(ask("api.mapHandler.hide_user", {{"opt_uid", me.uid}})), codeValue(ReplyCode::Ok));
    EXPECT_FALSE(cityUids(110100).contains(me.uid));
    // The report carries no hidden flag, so the 1 in its reply can only come from what hide_user
    // stored. A report that rebuilt the whole record would bring him back onto the map.
    const auto again = report("39.930000", "116.420000", 110100, "北京");
    EXPECT_EQ(data(again).value("map_info").toMap().value("is_hide").toInt(), 1);
    EXPECT_FALSE(cityUids(110100).contains(me.uid));
    const auto shown = ask("api.mapHandler.show_user", {{"opt_uid", me.uid}});
    EXPECT_EQ(data(shown).value("map_info").toMap().value("is_hide").toInt(), 0);
    EXPECT_TRUE(cityUids(110100).contains(me.uid));

    // Bad input: out of range, not a number, no city, someone else, a name past its bound, a
    // wrong type.
    struct Case {
        QVariant lat, lng, city, name;
        int code;
    };
    // The coordinates are one past their limits, 91 against 90 and 181 against 180. "nan" has a
    // row of its own because number parsers may accept it, and comparisons with it are false. A
    // name one character too long is TooLarge, while a name of the wrong type is BadRequest.
    const Case cases[] = {
        {"91.000000", "116.0", 110100, "北京", codeValue(ReplyCode::BadRequest)},
        {"39.9", "181", 110100, "北京", codeValue(ReplyCode::BadRequest)},
        {"nan", "116.0", 110100, "北京", codeValue(ReplyCode::BadRequest)},
        {"abc", "116.0", 110100, "北京", codeValue(ReplyCode::BadRequest)},
        {"0.000000", "0.000000", 0, "", codeValue(ReplyCode::BadRequest)},
        {"39.9", "116.0", 110100, QString(FieldLimits::kMapCityName + 1, QChar(u'城')), codeValue(ReplyCode::TooLarge)},
        {"39.9", "116.0", 110100, 5, codeValue(ReplyCode::BadRequest)},
    };
    for (const Case& c : cases) EXPECT_EQ(code(report(c.lat, c.lng, c.city, c.name)), c.code) << c.lat.toString().toStdString();
    EXPECT_EQ(code(ask("api.mapHandler.hide_user", {{"opt_uid", "1002"}})), codeValue(ReplyCode::NoRight));
    // Here my_uid is forged as well, on user 1's own link. Any outcome but Ok passes; the next
    // line then shows that 1002 is still listed after both attempts.
    EXPECT_NE(code(me.link->request("api.mapHandler.hide_user", {{"my_uid", "1002"}, {"opt_uid", "1002"}})), codeValue(ReplyCode::Ok));
    EXPECT_TRUE(cityUids(310100).contains("1002"));
}

TEST_F(MapRoutes, TheGeocoderNamesTheNearestCityWithinReachForItsKeyOnly) {
    // The key is percent-encoded because it goes into a query string, where a character such as &
    // or + would change its meaning.
    const QString key =
        "ak=" + QString(QUrl::toPercentEncoding(PNResourceConfig::stringValue("keys.json", "geocoderKey")));
    // "ak=" alone is three characters, so this fails when the configured key is empty.
    ASSERT_GT(key.size(), 3);
    // The location is latitude first, then longitude. The extra output and pois parameters are
    // accepted, and the later queries do without them.
    QVariantMap near = geocode(key + "&output=json&pois=0&location=31.240000,121.490000");
    EXPECT_EQ(near.value("status").toInt(), 0);
    EXPECT_EQ(near.value("result").toMap().value("addressComponent").toMap().value("city"), "上海市");
    EXPECT_EQ(near.value("result").toMap().value("cityCode").toInt(), 310100);
    // Far from every listed city (the open sea): answered, with no city.
    const QVariantMap sea = geocode(key + "&location=25.000000,130.000000");
    EXPECT_EQ(sea.value("status").toInt(), 0);
    EXPECT_EQ(sea.value("result").toMap().value("addressComponent").toMap().value("city").toString(), "");
    // One latitude out of range, one text that is no number, and one coordinate without its
    // partner.
    for (const QString& bad : {QStringLiteral("91,121"), QStringLiteral("abc"), QStringLiteral("31.2")})
        EXPECT_EQ(geocode(key + "&location=" + bad).value("status").toInt(), 2) << bad.toStdString();
    // These are the geocoder's own status numbers, where 0 is success. The 200 here is the refusal
    // of a wrong or absent key, not an HTTP success.
    EXPECT_EQ(geocode("ak=wrong&location=31.24,121.49").value("status").toInt(), 200);
    EXPECT_EQ(geocode("location=31.24,121.49").value("status").toInt(), 200);
}

}  // namespace
