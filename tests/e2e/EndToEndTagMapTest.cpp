// The tag map between app processes, through the discover tab's rows and the Q&A hub: user 1
// adds the hobby 篮球 from the empty panel's "+新增标签" and finds 2 on the hobby map, listed
// with his distance; once 2 turns "不可被搜索" on from the map's menu, 1's "换一批" finds nobody.
// The tutor map finds the demo's tutors. The expert 5's Q&A map opens on "专家特长" with the hint
// and asks for nobody; the banned 3, with the Q&A map over the Q&A page, is told so and taken
// back to the page.
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

#include "E2eFixture.h"

namespace {

using e2e::DriverProcess;
using e2e::answerOf;
using e2e::uidOf;

const QString kProblemSearch = QStringLiteral("api.tagZvocProblemHandler.get_user_list_by_tag_zvoc_problem_name_random");

class EndToEndTagMapTest : public e2e::EndToEndFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start({"--test-controls", "--zvoc-banned", uidOf(3), "--tag-search-seed", "1"}))
            << server.output().toStdString();
    }
    // One fix in 上海 of a replayed NMEA log (WGS-84).
    QString shanghaiLog(const QString& name) {
        const QString path = homes.path() + QLatin1Char('/') + name + QStringLiteral(".nmea");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return {};
        file.write("$GPGGA,120000.00,3113.9440,N,12128.1580,E,1,08,1.0,10.0,M,0.0,M,,*6A\r\n"
                   "$GPRMC,120000.00,A,3113.9440,N,12128.1580,E,0.0,0.0,141226,,,A*52\r\n");
        return path;
    }
    static QVariantMap mapWhen(DriverProcess& d, const std::function<bool(const QVariantMap&)>& done) {
        return answerOf(d, QStringLiteral("tagmap-report"), QStringLiteral("tagmap"), done);
    }
    // The first event of the name after the command that holds `done`.
    static bool stepTo(DriverProcess& d, const QString& command, const char* event, const DriverProcess::Match& done) {
        const int before = d.count(QLatin1String(event));
        d.command(command);
        return bool(d.waitFrom(QLatin1String(event), before, done, e2e::kStepMs));
    }
    static DriverProcess::Match onTop(const char* screen) {
        return [screen](const QVariantMap& e) { return e.value("top") == QLatin1String(screen); };
    }
    static QStringList listOf(const QVariantMap& e, const char* key) { return e.value(QLatin1String(key)).toStringList(); }
};

TEST_F(EndToEndTagMapTest, AHobbyAddedOnTheMapFindsTwoUntilHeHidesHisHobbies) {
    auto users = loggedInTogether({1, 2});
    DriverProcess& one = *users[0];
    DriverProcess& two = *users[1];

    one.command(QStringLiteral("tagmap-discover ") + shanghaiLog("one") + QStringLiteral(" 爱好地图"));
    QVariantMap map = mapWhen(one, [](const QVariantMap& e) { return e.value("loaded").toBool(); });
    EXPECT_EQ(map.value("tab"), "爱好");
    EXPECT_TRUE(listOf(map, "chips").isEmpty());
    ASSERT_TRUE(stepTo(one, "tagmap-newtag", "tagmap", onTop("TagManager_ViewController")));
    one.command(QStringLiteral("tagmap-addtag 篮球"));
    // Found for the chosen chip (with no chip the map recommends people, 2 among them).
    map = mapWhen(one, [](const QVariantMap& e) {
        return e.value("people").toStringList() == QStringList{"1002"} && e.value("line") == "找到共同兴趣爱好的1人";
    });
    EXPECT_EQ(map.value("top"), "TagMap_ViewController");
    EXPECT_EQ(listOf(map, "chips"), QStringList{"篮球*"});
    EXPECT_EQ(listOf(map, "marks"), QStringList{"1002:icon_map_hobby.png:1"});

    const QVariantMap rows = answerOf(one, QStringLiteral("tagmap-list"), QStringLiteral("tagmap_rows"));
    ASSERT_EQ(listOf(rows, "rows").size(), 1);
    const QStringList row = listOf(rows, "rows").first().split(':');
    EXPECT_EQ(row.value(0), uidOf(2));
    EXPECT_TRUE(QRegularExpression("^[0-9]+(m|km|\\.[0-9]km)$").match(row.value(2)).hasMatch()) << row.value(2).toStdString();
    EXPECT_EQ(rows.value("header"), "找到共同兴趣爱好的1人");

    // 2 hides his hobbies from the map's own menu.
    two.command(QStringLiteral("tagmap-discover ") + shanghaiLog("two") + QStringLiteral(" 爱好地图"));
    mapWhen(two, [](const QVariantMap& e) { return e.value("loaded").toBool(); });
    ASSERT_TRUE(stepTo(two, "tagmap-menu 防打扰设置", "tagmap", onTop("TagDisturb_ViewController")));
    two.command(QStringLiteral("tagmap-flip"));
    const auto flipped = two.waitFor("tagmap_switch");
    ASSERT_TRUE(flipped);
    EXPECT_TRUE(flipped->value("stored").toBool());

    one.command(QStringLiteral("tagmap-refresh"));
    map = mapWhen(one, [](const QVariantMap& e) {
        return e.value("people").toStringList().isEmpty() && e.value("alerts").toStringList().contains("已刷新人员列表");
    });
    EXPECT_EQ(map.value("line"), "附近没有找到有共同兴趣爱好的人");
    EXPECT_TRUE(listOf(map, "marks").isEmpty());
    EXPECT_EQ(one.count(QStringLiteral("error")), 0);
    EXPECT_EQ(two.count(QStringLiteral("error")), 0);
}

// The demo's tutors, as README tells of them: 1 opens the 家教地图 in 上海 and finds 3 (who seeks
// an English tutor) and 4 (who offers English) on its two tabs between them.
TEST_F(EndToEndTagMapTest, TheTutorMapFindsTheDemosTutors) {
    auto one = loggedIn(1);
    one->command(QStringLiteral("tagmap-discover ") + shanghaiLog("one") + QStringLiteral(" 家教地图"));
    const QVariantMap map = mapWhen(*one, [](const QVariantMap& e) {
        return e.value("loaded").toBool() && !e.value("people").toStringList().isEmpty();
    });
    const QStringList people = listOf(map, "people");
    EXPECT_TRUE(people.contains(uidOf(3)) || people.contains(uidOf(4))) << people.join(',').toStdString();
    EXPECT_FALSE(people.contains(uidOf(2))) << "2 carries no tutor tag";
    EXPECT_EQ(one->count(QStringLiteral("error")), 0);
}

TEST_F(EndToEndTagMapTest, TheExpertsQAndAMapAndTheBannedUserTakenBackToThePage) {
    auto users = loggedInTogether({3, 5});
    DriverProcess& three = *users[0];
    DriverProcess& five = *users[1];

    ASSERT_TRUE(stepTo(five, "tagmap-discover " + shanghaiLog("five") + " ZeltaVoice", "tagmap",
                       onTop("ZeltaVoiceCollection_VC")));
    five.command(QStringLiteral("tagmap-hub 问答地图"));
    const QVariantMap expert = mapWhen(five, [](const QVariantMap& e) { return e.value("hint").toBool(); });
    EXPECT_EQ(expert.value("tab"), "专家特长");
    EXPECT_EQ(listOf(expert, "chips"), QStringList({"法律咨询", "医疗咨询"})) << "an expert's chips are not checked";
    EXPECT_TRUE(listOf(expert, "people").isEmpty());
    EXPECT_EQ(server.requestCount(kProblemSearch), 0) << "an expert is not shown the askers";

    ASSERT_TRUE(stepTo(three, "tagmap-discover " + shanghaiLog("three") + " ZeltaVoice", "tagmap",
                       onTop("ZeltaVoiceCollection_VC")));
    ASSERT_TRUE(stepTo(three, "tagmap-hub 问答主页", "tagmap", onTop("ZeltaSound_VC")));
    // The hub's map entry, tapped with the page open over the hub.
    three.command(QStringLiteral("tagmap-hub 问答地图"));
    const QVariantMap banned = mapWhen(three, [](const QVariantMap& e) {
        return e.value("alerts").toStringList().contains("您当前处于ZeltaVoice禁言状态，请稍后再试");
    });
    EXPECT_EQ(banned.value("top"), "TagMap_ViewController");
    ASSERT_TRUE(stepTo(three, "tagmap-alert", "tagmap", onTop("ZeltaSound_VC")));
    EXPECT_EQ(three.count(QStringLiteral("error")), 0);
    EXPECT_EQ(five.count(QStringLiteral("error")), 0);
}

}  // namespace
