// The friend map between app processes: users 1 and 4 each replay a position in 上海 and open
// the map from the discover tab; 1 sees his city, 4 with the organisation marker and on the
// "同组织" page, and never the hidden 7; when 4 hides, 1's refresh drops him, and when he shows
// himself again, he is back; picking 北京 in the chooser lists 9 and 10.
#include <QtCore/QFile>

#include "E2eFixture.h"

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

    const auto beijing = markersAfter(one, QStringLiteral("map-city bei"));
    ASSERT_TRUE(beijing);
    EXPECT_EQ(beijing->value(QStringLiteral("city")).toString(), QStringLiteral("北京"));
    EXPECT_EQ(beijing->value(QStringLiteral("city_id")).toInt(), 110100);
    EXPECT_TRUE(peopleOf(*beijing).contains(e2e::uidOf(9)));
    EXPECT_TRUE(peopleOf(*beijing).contains(e2e::uidOf(10)));
    EXPECT_EQ(one.count(QStringLiteral("error")), 0);
    EXPECT_EQ(four.count(QStringLiteral("error")), 0);
}

}  // namespace
