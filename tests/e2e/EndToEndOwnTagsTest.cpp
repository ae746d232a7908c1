// One's own tags between app processes, through the management screen and the switch screens:
// a typed name becomes a chip and empties the field, an exact duplicate is refused on the
// screen without a request, a recommended chip moves to the own tags, a long press and a
// confirmed removal take one away, and another user's page of him shows what the page shows; the
// need switch sets need and adept on the server, and a refused change turns it back.
#include "E2eFixture.h"

namespace {

using e2e::DriverProcess;
using e2e::answerOf;
using e2e::uidOf;

const QString kAddRoute = QStringLiteral("api.hobbyHandler.add_hobby_by_uid");
const QString kSettingsRoute = QStringLiteral("api.userTagHandler.modify_user_tag_info");

class EndToEndOwnTagsTest : public e2e::EndToEndFixture {
protected:
    void SetUp() override { ASSERT_TRUE(server.start({QStringLiteral("--test-controls")})) << server.output().toStdString(); }

    static QStringList own(const QVariantMap& page) { return page.value(QStringLiteral("own")).toStringList(); }
    static QStringList recommended(const QVariantMap& page) {
        return page.value(QStringLiteral("recommended")).toStringList();
    }
    // The page once `done` holds of it.
    static QVariantMap pageWhen(DriverProcess& d, const std::function<bool(const QVariantMap&)>& done) {
        return answerOf(d, QStringLiteral("owntags-report"), QStringLiteral("owntags_page"), done);
    }
    static QVariantMap switchWhen(DriverProcess& d, const std::function<bool(const QVariantMap&)>& done) {
        return answerOf(d, QStringLiteral("owntags-switch"), QStringLiteral("owntags_switch"), done);
    }
};

TEST_F(EndToEndOwnTagsTest, HobbiesManagedOnTheScreenAreWhatAnotherUserFetches) {
    auto users = loggedInTogether({1, 2});
    DriverProcess& one = *users[0];
    DriverProcess& two = *users[1];

    one.command(QStringLiteral("owntags-open"));
    QVariantMap page = pageWhen(one, [](const QVariantMap& p) { return !recommended(p).isEmpty(); });
    EXPECT_TRUE(own(page).isEmpty());
    EXPECT_TRUE(page.value(QStringLiteral("placeholder")).toBool()) << "您还没有添加标签";

    one.command(QStringLiteral("owntags-type 足球"));
    one.command(QStringLiteral("owntags-add"));
    page = pageWhen(one, [](const QVariantMap& p) { return own(p) == QStringList{"足球"}; });
    EXPECT_TRUE(page.value(QStringLiteral("field")).toString().isEmpty()) << "the field empties after the add";
    EXPECT_FALSE(page.value(QStringLiteral("placeholder")).toBool());
    EXPECT_EQ(server.requestCount(kAddRoute), 1);

    // The same name again: refused on the screen, nothing sent.
    one.command(QStringLiteral("owntags-type 足球"));
    one.command(QStringLiteral("owntags-add"));
    page = pageWhen(one, [](const QVariantMap& p) { return !p.value(QStringLiteral("alerts")).toStringList().isEmpty(); });
    EXPECT_EQ(page.value(QStringLiteral("alerts")).toStringList(), QStringList{"已经添加过该标签"});
    EXPECT_EQ(own(page), QStringList{"足球"});
    EXPECT_EQ(server.requestCount(kAddRoute), 1);
    one.command(QStringLiteral("owntags-dismiss"));

    // A recommended chip moves to the own tags.
    page = pageWhen(one, [](const QVariantMap& p) {
        return p.value(QStringLiteral("alerts")).toStringList().isEmpty() && !recommended(p).isEmpty();
    });
    QString picked;
    for (const QString& name : recommended(page))
        if (name != QStringLiteral("足球")) picked = name;
    ASSERT_FALSE(picked.isEmpty()) << recommended(page).join(',').toStdString();
    one.command(QStringLiteral("owntags-recommended ") + picked);
    page = pageWhen(one, [&](const QVariantMap& p) { return own(p) == QStringList({"足球", picked}); });
    EXPECT_FALSE(recommended(page).contains(picked));

    // Long press, remove, confirm: gone.
    one.command(QStringLiteral("owntags-hold 足球"));
    page = pageWhen(one, [](const QVariantMap& p) { return !p.value(QStringLiteral("removing")).toStringList().isEmpty(); });
    EXPECT_EQ(page.value(QStringLiteral("removing")).toStringList(), QStringList({"足球", picked}));
    one.command(QStringLiteral("owntags-remove 足球"));
    page = pageWhen(one, [&](const QVariantMap& p) {
        return own(p) == QStringList{picked} && !p.value(QStringLiteral("animating")).toBool();
    });
    EXPECT_EQ(one.count(QStringLiteral("error")), 0);

    // 2's page of 1, opened through his screens, shows 1's hobbies as 1's own page does.
    two.command(QStringLiteral("tags-profile 王建国"));
    const QVariantMap shown = answerOf(two, QStringLiteral("tags-profile-shown"), QStringLiteral("tags_profile"),
                                       [&](const QVariantMap& p) { return e2e::profileTags(p) == own(page); });
    EXPECT_EQ(e2e::profileTags(shown), QStringList{picked});
}

TEST_F(EndToEndOwnTagsTest, TheNeedSwitchSetsNeedAndAdeptAndTurnsBackWhenRefused) {
    auto users = loggedInTogether({1, 2});
    DriverProcess& one = *users[0];
    DriverProcess& two = *users[1];

    // Refused: the switch returns to off.
    ASSERT_TRUE(server.refuseTagSettings(true));
    one.command(QStringLiteral("owntags-disturb 2"));
    EXPECT_FALSE(switchWhen(one, {}).value(QStringLiteral("on")).toBool());
    one.command(QStringLiteral("owntags-flip"));
    ASSERT_TRUE(one.waitFor(QStringLiteral("alert"), [](const QVariantMap& e) {
        return e.value(QStringLiteral("text")) == QStringLiteral("修改免打扰设置失败");
    }));
    QVariantMap shown = switchWhen(one, [](const QVariantMap& s) { return !s.value(QStringLiteral("on")).toBool(); });
    EXPECT_FALSE(shown.value(QStringLiteral("stored")).toBool());
    EXPECT_EQ(server.requestCount(kSettingsRoute), 1);

    // Taken: on, stored, and set on the server for need and adept.
    ASSERT_TRUE(server.refuseTagSettings(false));
    one.command(QStringLiteral("owntags-flip"));
    shown = switchWhen(one, [](const QVariantMap& s) { return s.value(QStringLiteral("stored")).toBool(); });
    EXPECT_TRUE(shown.value(QStringLiteral("on")).toBool());
    one.command(QStringLiteral("owntags-disturb 3"));
    EXPECT_TRUE(switchWhen(one, {}).value(QStringLiteral("on")).toBool()) << "the adept screen shows the shared switch";

    answerOf(two, QStringLiteral("tags-fetch %1 2").arg(uidOf(1)), QStringLiteral("tags_fetched"));
    const QVariantMap settings = answerOf(two, QStringLiteral("tags-settings %1").arg(uidOf(1)), QStringLiteral("tags_settings"),
                                          [](const QVariantMap& s) { return s.value(QStringLiteral("present")).toBool(); });
    EXPECT_TRUE(settings.value(QStringLiteral("need")).toBool());
    EXPECT_TRUE(settings.value(QStringLiteral("adept")).toBool());
    EXPECT_FALSE(settings.value(QStringLiteral("hobby")).toBool());
    EXPECT_EQ(one.count(QStringLiteral("error")), 0);
}

}  // namespace
