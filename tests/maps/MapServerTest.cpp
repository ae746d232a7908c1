// The friend map's server calls of a signed-in session against the real local server: a
// city's users kept by their marks and relations (all stored), hiding and showing with their
// alerts and the position report that follows showing only, the city list and its look-up,
// and the reverse geocoder reached through the session's own host.

#include "SignedInServerTest.h"
#include "basescreens/ShareMethods.h"
#include "foundation/City.h"
#include "foundation/RtData.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "stores/CD_User_MapInfo.h"
#include "client/GetData/ShareMethodsSeams.h"
#include "foundation/NotificationCenter.h"

using testsupport::waitUntil;

namespace {

class MapServerTest : public SignedInServerTest {
protected:
    MapServerTest() : SignedInServerTest(QStringLiteral("13800000001"), QStringLiteral("1001")) {}
    void SetUp() override {
        SignedInServerTest::SetUp();
        if (HasFatalFailure()) return;
        GetDataHooks::update([this](GetDataHooks& h) { h.showAlertBy = [this](const QString& text) { alerts << text; }; });
        other = servertest::signInDemoUser(server.httpPort(), server.wsPort(), 2);
        platform::NotificationCenter::defaultCenter().addObserver(this, GetData::kPostMapUsersListByLocation,
                                                                  [this](const platform::Notification& n) {
                                                                      posted.append(n.object.value<QList<std::shared_ptr<CD_User>>>());
                                                                  });
    }
    void TearDown() override {
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        session.setStrHttpHost(QString());
        SignedInServerTest::TearDown();
        ShareMethodsSeams::reset();
    }
    // What another user's list of a city holds, asked plainly.
    QStringList listedBy(qint64 cityId) {
        const auto reply = other.link->request("api.mapHandler.get_user_list_by_city_id",
                                               {{"my_uid", other.uid}, {"city_id", cityId}, {"count", 150}});
        QStringList out;
        for (const QVariant& u : reply.value_or(QVariantMap()).value("data").toMap().value("user_list").toList())
            out << u.toMap().value("uid").toString();
        return out;
    }
    QList<QList<std::shared_ptr<CD_User>>> posted;
    servertest::SignedInUser other;
    QStringList alerts;
};

TEST_F(MapServerTest, ACitysUsersAreAllStoredAndOnlyMarkedOrRelatedOnesKept) {
    // Nobody of 北京 is a friend, a member or in a qun of this (contact-less) session: the
    // volunteer and the organisation user (marked "is_org" by the server) are kept, each for his
    // mark. The span and coordinate are not sent.
    session.getMapUsersListByLocation(31.2, 121.4, 0.1f, 110100);
    ASSERT_TRUE(waitUntil([&] { return posted.size() == 1; }));
    QStringList kept;
    for (const auto& u : posted[0]) kept << u->uid();
    kept.sort();
    EXPECT_EQ(kept, (QStringList{"1009", "1010"}));
    const auto stored = CD_UserManager::getUserByUid("1009");
    ASSERT_TRUE(stored);
    ASSERT_TRUE(stored->mapInfo());
    EXPECT_NEAR(stored->mapInfo()->lat(), 39.911, 1e-6);
    // A city with nobody posts an empty list.
    session.getMapUsersListByLocation(0.1f, 440100);
    ASSERT_TRUE(waitUntil([&] { return posted.size() == 2; }));
    EXPECT_TRUE(posted[1].isEmpty());
}

TEST_F(MapServerTest, HidingAndShowingStoreTheFlagAndOnlyShowingReportsThePosition) {
    session.showOrHideMyLocationBy(false, 39.92, 116.41, 110100, "北京");
    ASSERT_TRUE(waitUntil([&] { return alerts == QStringList{"隐身成功!"}; }));
    auto me = CD_UserManager::getUserByUid(uid);
    ASSERT_TRUE(me && me->mapInfo());
    EXPECT_TRUE(me->mapInfo()->is_hide());
    EXPECT_FALSE(listedBy(310100).contains(uid));
    EXPECT_FALSE(listedBy(110100).contains(uid));  // hiding sent no position

    session.showOrHideMyLocationBy(true, 39.92, 116.41, 110100, "北京");
    ASSERT_TRUE(waitUntil([&] { return alerts.size() == 2; }));
    EXPECT_EQ(alerts.last(), "显身成功!");
    ASSERT_TRUE(waitUntil([&] { return listedBy(110100).contains(uid); }));
    EXPECT_FALSE(CD_UserManager::getUserByUid(uid)->mapInfo()->is_hide());
    EXPECT_TRUE(waitUntil([&] { return CD_UserManager::getUserByUid(uid)->mapInfo()->cid() == "110100"; }));
}

TEST_F(MapServerTest, TheCityListAndItsLookUp) {
    QList<City> cities;
    platform::NotificationCenter::defaultCenter().addObserver(&cities, GetData::kPostAllCitysInfo,
                                                              [&](const platform::Notification& n) {
                                                                  cities = n.object.value<QList<City>>();
                                                              });
    session.getCityList();
    platform::NotificationCenter::defaultCenter().removeObserver(&cities);
    ASSERT_GE(cities.size(), 100);
    EXPECT_EQ(cities[0].name, "北京");
    EXPECT_EQ(cities[0].cityId, 110100);
    EXPECT_NEAR(cities[0].lng, 116.4136, 1e-9);
    for (const City& c : cities) EXPECT_FALSE(c.name.contains(u'市')) << c.name.toStdString();
    // The look-up compares with the names as the file keeps them.
    EXPECT_EQ(session.getCityIdByName("北京市"), 110100);
    EXPECT_EQ(session.getCityIdByName("北京"), 0);
    EXPECT_EQ(session.getCityIdByName(""), 0);
    // Junk entries of a list make no city.
    EXPECT_FALSE(GetData::cityFromListEntry(QVariant(5)));
    EXPECT_FALSE(GetData::cityFromListEntry(QVariantMap{{"code", 1}}));
    EXPECT_EQ(GetData::cityFromListEntry(QVariantMap{{"city", "上海市"}, {"code", "310100"}, {"lat", "31.2"}})->cityId,
              310100);
}

TEST_F(MapServerTest, TheGeocoderIsTheSessionsHostWhenNoneIsConfigured) {
    session.setStrHttpHost("127.0.0.1");
    session.setStrHttpPort(QString::number(server.httpPort()));
    std::optional<RtData> answer;
    ShareMethods::getCityCodeByCoordinate(31.24, 121.49, [&](const RtData& r) { answer = r; });
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->status());
    const City city = answer->data().value<City>();
    EXPECT_EQ(city.name, "上海市");
    EXPECT_EQ(city.cityId, 310100);
    // A wrong key is a failed look-up.
    ShareMethodsSeams::update([&](ShareMethodsSeams& s) {
        s.geocoderEndpoint = [&] {
            return qMakePair(QStringLiteral("http://127.0.0.1:%1").arg(server.httpPort()), QStringLiteral("wrong"));
        };
    });
    answer.reset();
    ShareMethods::getCityCodeByCoordinate(31.24, 121.49, [&](const RtData& r) { answer = r; });
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(answer->status());
}

}  // namespace
