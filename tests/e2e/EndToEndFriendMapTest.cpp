// The friend map between app processes: users 1 and 4 each replay a position in 上海 and open
// the map from the discover tab; 1 sees his city, 4 with the organisation marker and on the
// "同组织" page, and never the hidden 7; when 4 hides, 1's refresh drops him, and when he shows
// himself again, he is back; picking 北京 in the chooser lists 9 and 10. Without a location
// service, 12 (nowhere yet) is asked for his city and placed in the one he picks, then, on his
// next visit and on the hobby map; the windows run.sh opens stand apart at positions of their own.
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtPositioning/QGeoCoordinate>

#include "E2eFixture.h"
#include "foundation/Paths.h"

namespace {

using e2e::DriverProcess;
using EndToEndFriendMapTest = e2e::EndToEndFixture;

// One fix of a replayed NMEA log (WGS-84), written for a driver's position source.
QString writeNmea(const QString& path, const char* gga, const char* rmc) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(QByteArray(gga) + "\r\n" + rmc + "\r\n");
    return path;
}

bool hasMarker(const QVariantMap& e, const QString& uid, const QString& image) {
    for (const QString& m : e.value(QStringLiteral("markers")).toStringList())
        if (m.startsWith(uid + QLatin1Char(':') + image + QLatin1Char(':'))) return true;
    return false;
}
QStringList peopleOf(const QVariantMap& e) { return e.value(QStringLiteral("people")).toStringList(); }

// The next map_markers after a command, that holds `done`.
e2e::Waited markersAfter(DriverProcess& d, const QString& command, const DriverProcess::Match& done = {}) {
    const int before = d.count(QStringLiteral("map_markers"));
    d.command(command);
    return d.waitFrom(QStringLiteral("map_markers"), before, done, e2e::kStepMs);
}

TEST_F(EndToEndFriendMapTest, PositionsHidingShowingAndAnotherCity) {
    auto users = loggedInTogether({1, 4});
    DriverProcess& one = *users[0];
    DriverProcess& four = *users[1];
    const QString nmeaOne = writeNmea(homes.path() + QStringLiteral("/one.nmea"),
                                      "$GPGGA,120000.00,3113.9440,N,12128.1580,E,1,08,1.0,10.0,M,0.0,M,,*6A",
                                      "$GPRMC,120000.00,A,3113.9440,N,12128.1580,E,0.0,0.0,141226,,,A*52");
    const QString nmeaFour = writeNmea(homes.path() + QStringLiteral("/four.nmea"),
                                       "$GPGGA,120000.00,3112.7440,N,12130.8580,E,1,08,1.0,10.0,M,0.0,M,,*65",
                                       "$GPRMC,120000.00,A,3112.7440,N,12130.8580,E,0.0,0.0,141226,,,A*5D");

    const auto fourOpened = markersAfter(four, QStringLiteral("map-open ") + nmeaFour);
    ASSERT_TRUE(fourOpened);
    EXPECT_EQ(fourOpened->value(QStringLiteral("menu")).toStringList().value(0), QStringLiteral("我要隐身"));
    const auto oneOpened = markersAfter(one, QStringLiteral("map-open ") + nmeaOne);
    ASSERT_TRUE(oneOpened);
    EXPECT_EQ(oneOpened->value(QStringLiteral("city")).toString(), QStringLiteral("上海"));
    EXPECT_EQ(oneOpened->value(QStringLiteral("city_id")).toInt(), 310100);
    EXPECT_TRUE(hasMarker(*oneOpened, e2e::uidOf(4), QStringLiteral("map_organization.png")))
        << oneOpened->value(QStringLiteral("markers")).toStringList().join(' ').toStdString();
    EXPECT_TRUE(peopleOf(*oneOpened).contains(e2e::uidOf(1)));
    EXPECT_FALSE(peopleOf(*oneOpened).contains(e2e::uidOf(7))) << "7 hides himself";

    const auto pages = one.ask(QStringLiteral("map-list"), QStringLiteral("map_pages"));
    ASSERT_TRUE(pages);
    EXPECT_TRUE(pages->value(QStringLiteral("同组织")).toStringList().contains(e2e::uidOf(4) + ":persion_sign_org.png"));
    EXPECT_FALSE(pages->value(QStringLiteral("好友")).toStringList().join(QLatin1Char(' ')).contains(e2e::uidOf(4))) << "4 is no friend of 1";

    const int alertsBefore = four.count(QStringLiteral("alert"));
    four.command(QStringLiteral("map-menu 我要隐身"));
    ASSERT_TRUE(four.waitFrom(QStringLiteral("alert"), alertsBefore,
                              [](const QVariantMap& e) { return e.value(QStringLiteral("text")) == QStringLiteral("隐身成功!"); }));
    const auto withoutFour = markersAfter(one, QStringLiteral("map-refresh"));
    ASSERT_TRUE(withoutFour);
    EXPECT_FALSE(peopleOf(*withoutFour).contains(e2e::uidOf(4)));

    four.command(QStringLiteral("map-menu 我要显身"));
    ASSERT_TRUE(four.waitFrom(QStringLiteral("alert"), alertsBefore,
                              [](const QVariantMap& e) { return e.value(QStringLiteral("text")) == QStringLiteral("显身成功!"); }));
    const auto withFour = markersAfter(one, QStringLiteral("map-refresh"));
    ASSERT_TRUE(withFour);
    EXPECT_TRUE(peopleOf(*withFour).contains(e2e::uidOf(4)));

    const auto beijing = markersAfter(one, QStringLiteral("map-city bei 北京"));
    ASSERT_TRUE(beijing);
    EXPECT_EQ(beijing->value(QStringLiteral("city")).toString(), QStringLiteral("北京"));
    EXPECT_EQ(beijing->value(QStringLiteral("city_id")).toInt(), 110100);
    EXPECT_TRUE(peopleOf(*beijing).contains(e2e::uidOf(9)));
    EXPECT_TRUE(peopleOf(*beijing).contains(e2e::uidOf(10)));
    EXPECT_EQ(one.count(QStringLiteral("error")), 0);
    EXPECT_EQ(four.count(QStringLiteral("error")), 0);
}

const QString kUpdatePositionRoute = QStringLiteral("api.mapHandler.update_user_city_pos");

class EndToEndFriendMapPositionTest : public e2e::EndToEndFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start({"--test-controls"})) << server.output().toStdString();
    }
    // A driver for demo user n whose app finds its position as the environment gives it.
    std::unique_ptr<DriverProcess> placedAt(int n, const QString& position) {
        auto driver = std::make_unique<DriverProcess>(homes.path() + QStringLiteral("/user%1").arg(n));
        driver->environment.insert(QStringLiteral("PELLION_POSITION"), position);
        driver->environment.insert(QStringLiteral("PELLION_NMEA"), QString());
        EXPECT_TRUE(driver->start(server.httpPort()));
        EXPECT_TRUE(driver->login(e2e::phoneOf(n), QStringLiteral("123456"), e2e::kStepMs));
        return driver;
    }
    // The position scripts/run.sh gives the window of that name.
    static QString runShPosition(const QString& window) {
        QProcess bash;
        bash.start(QStringLiteral("bash"), {QStringLiteral("-c"),
                                            QStringLiteral("source \"$0/scripts/local-server.sh\"; pellion_window_position \"$1\""),
                                            platform::Paths::sourceTree(), window});
        if (!bash.waitForFinished(10000) || bash.exitCode() != 0) return {};
        return QString::fromUtf8(bash.readAllStandardOutput()).trimmed();
    }
    // The "lat,lng" a map_markers event gives for the uid.
    static QGeoCoordinate positionIn(const QVariantMap& e, const QString& uid) {
        for (const QString& p : e.value(QStringLiteral("positions")).toStringList()) {
            if (!p.startsWith(uid + QLatin1Char(':'))) continue;
            const QStringList c = p.mid(uid.size() + 1).split(QLatin1Char(','));
            return QGeoCoordinate(c.value(0).toDouble(), c.value(1).toDouble());
        }
        return {};
    }
};

TEST_F(EndToEndFriendMapPositionTest, WithoutALocationServiceTheCityTheUserGivesIsWhereHeStands) {
    auto users = loggedInTogether({12});
    DriverProcess& twelve = *users[0];
    // The hobby map first: with no city there is nobody to search for, and no position to send.
    twelve.command(QStringLiteral("tagmap-discover none 爱好地图"));
    const QVariantMap nowhere = e2e::answerOf(twelve, QStringLiteral("tagmap-report"), QStringLiteral("tagmap"),
                                              [](const QVariantMap& e) { return e.value("loaded").toBool(); });
    EXPECT_EQ(nowhere.value(QStringLiteral("searched_city")).toString(), QString());

    const int before = twelve.count(QStringLiteral("map_markers"));
    twelve.command(QStringLiteral("map-open none"));
    twelve.command(QStringLiteral("map-give-city bei 北京"));
    const auto asked = twelve.waitFor(QStringLiteral("map_alert"), {}, e2e::kStepMs);
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->value(QStringLiteral("message")).toString(),
              QStringLiteral("本机没有可用的定位服务。请点“选择城市”选择您所在的城市，地图将以它作为您的位置。"));
    EXPECT_EQ(asked->value(QStringLiteral("buttons")).toStringList(), QStringList({"选择城市", "取消"}));
    const auto placed = twelve.waitFrom(QStringLiteral("map_markers"), before, {}, e2e::kStepMs);
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->value(QStringLiteral("city")).toString(), QStringLiteral("北京"));
    EXPECT_EQ(placed->value(QStringLiteral("city_id")).toInt(), 110100);
    EXPECT_TRUE(peopleOf(*placed).contains(e2e::uidOf(9)));
    EXPECT_TRUE(peopleOf(*placed).contains(e2e::uidOf(12))) << "the server placed him in 北京";
    EXPECT_EQ(server.requestCount(kUpdatePositionRoute), 1) << "neither map sent 0, 0 for him before he chose";

    // The next visit, still without a service, stands on the same city unasked.
    const auto again = markersAfter(twelve, QStringLiteral("map-open none"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->value(QStringLiteral("city_id")).toInt(), 110100);
    EXPECT_TRUE(peopleOf(*again).contains(e2e::uidOf(12)));
    EXPECT_EQ(twelve.count(QStringLiteral("map_alert")), 1);

    // The hobby map, without a service too, searches the people of that city.
    twelve.command(QStringLiteral("tagmap-discover none 爱好地图"));
    const QVariantMap hobbies = e2e::answerOf(twelve, QStringLiteral("tagmap-report"), QStringLiteral("tagmap"),
                                              [](const QVariantMap& e) { return e.value("loaded").toBool(); });
    EXPECT_EQ(hobbies.value(QStringLiteral("top")).toString(), QStringLiteral("TagMap_ViewController"));
    EXPECT_EQ(hobbies.value(QStringLiteral("searched_city")).toString(), QStringLiteral("110100"));
    EXPECT_EQ(twelve.count(QStringLiteral("error")), 0);
}

TEST_F(EndToEndFriendMapPositionTest, TheWindowsRunShOpensStandApartAmongTheDemoOrganisation) {
    const QString first = runShPosition(QStringLiteral("first"));
    const QString second = runShPosition(QStringLiteral("second"));
    ASSERT_FALSE(first.isEmpty());
    ASSERT_NE(first, second);
    auto one = placedAt(1, first);
    auto two = placedAt(2, second);
    ASSERT_TRUE(markersAfter(*two, QStringLiteral("map-open app")));
    const auto seen = markersAfter(*one, QStringLiteral("map-open app"), [](const QVariantMap& e) {
        return e.value(QStringLiteral("people")).toStringList().contains(e2e::uidOf(2));
    });
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->value(QStringLiteral("city")).toString(), QStringLiteral("上海"));
    EXPECT_EQ(seen->value(QStringLiteral("city_id")).toInt(), 310100);
    EXPECT_TRUE(peopleOf(*seen).contains(e2e::uidOf(4))) << "the demo organisation's people are around";
    // Each stands where his window put him (in the map's own grid, a few hundred metres off
    // the raw position), not where the server's seed had him.
    const struct {
        int user;
        QString window;
        QGeoCoordinate seed;
    } placed[] = {{1, first, {31.2263, 121.4578}}, {2, second, {31.2263, 121.4728}}};
    for (const auto& p : placed) {
        const QGeoCoordinate at = positionIn(*seen, e2e::uidOf(p.user));
        const QStringList raw = p.window.split(QLatin1Char(','));
        ASSERT_TRUE(at.isValid()) << p.user;
        EXPECT_LT(at.distanceTo(QGeoCoordinate(raw.value(0).toDouble(), raw.value(1).toDouble())), 2000) << p.user;
        EXPECT_GT(at.distanceTo(p.seed), 100) << p.user;
    }
    EXPECT_GT(positionIn(*seen, e2e::uidOf(1)).distanceTo(positionIn(*seen, e2e::uidOf(2))), 100);
    EXPECT_EQ(one->count(QStringLiteral("error")), 0);
    EXPECT_EQ(two->count(QStringLiteral("error")), 0);
}

}  // namespace
