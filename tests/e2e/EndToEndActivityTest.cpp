// Meeting activities between three app processes, through the organisation header's menu, the
// creation screen, its member picker and confirmations, and the activity chat: user 1 creates an
// activity for users 2 and 3, the SMS confirmation names the price, and after "确定" the
// conversations tab of all three shows its row with its first message, and the contacts tab's
// "活动" page lists its three members for the creator (whose tab was open before) and a
// participant; 2's text reaches 1 (on the row) and 3 (live in the open chat); a short wallet
// answers with the top-up offer; 1 disbands it and 3's open chat and everyone's row go.
// Tag discussion groups through the hobby map's hot-chat button: 3 adds 篮球, 2 and 3 enter
// 上海's 篮球 group, 2's text reaches 3's open chat, and 3 leaves from the group's detail: his
// group and its conversation row go.
#include <QtCore/QFile>

#include "E2eFixture.h"

namespace {

using e2e::DriverProcess;
using e2e::answerOf;

const QString kActivityTitle = QStringLiteral("周会");

class EndToEndActivityTest : public e2e::EndToEndFixture {
protected:
    void SetUp() override {}
    void startServer(const QStringList& args) { ASSERT_TRUE(server.start(args)) << server.output().toStdString(); }

    static bool alertSays(const QVariantMap& e, const QString& text) {
        for (const QVariant& a : e.value(QStringLiteral("alerts")).toList())
            if (a.toMap().value(QStringLiteral("message")).toString().contains(text)) return true;
        return false;
    }
    static QVariantMap alertsWhen(DriverProcess& d, const QString& text) {
        return answerOf(d, QStringLiteral("activity-alerts"), QStringLiteral("activity_alerts"),
                        [text](const QVariantMap& e) { return alertSays(e, text); });
    }
    // The last text the conversations tab shows on the activity's row; nothing when it lists no
    // such row.
    static std::optional<QString> rowText(const QVariantMap& state) {
        for (const QVariant& r : state.value(QStringLiteral("rows")).toList())
            if (r.toMap().value(QStringLiteral("title")) == kActivityTitle) return r.toMap().value(QStringLiteral("text")).toString();
        return std::nullopt;
    }
    static bool rowSays(const QVariantMap& state, const QString& text) {
        const auto shown = rowText(state);
        return shown && shown->contains(text);
    }
    // The activity's row shows the text with that unread badge ("" for none).
    static bool rowSaysWithBadge(const QVariantMap& state, const QString& text, const QString& badge) {
        for (const QVariant& r : state.value(QStringLiteral("rows")).toList())
            if (r.toMap().value(QStringLiteral("title")) == kActivityTitle)
                return r.toMap().value(QStringLiteral("text")).toString().contains(text) &&
                       r.toMap().value(QStringLiteral("badge")).toString() == badge;
        return false;
    }
    static QString badgeOf(const QVariantMap& state) {
        for (const QVariant& r : state.value(QStringLiteral("rows")).toList())
            if (r.toMap().value(QStringLiteral("title")) == kActivityTitle) return r.toMap().value(QStringLiteral("badge")).toString();
        return {};
    }
    static void openChat(DriverProcess& d) {
        EXPECT_TRUE(answerOf(d, QStringLiteral("activity-chat ") + kActivityTitle, QStringLiteral("activity_chat"))
                        .value(QStringLiteral("ok"))
                        .toBool());
    }
    static QVariantMap stateWhen(DriverProcess& d, const std::function<bool(const QVariantMap&)>& done) {
        return answerOf(d, QStringLiteral("activity-report"), QStringLiteral("activity_state"), done);
    }
    // The creation form of user 1, filled for 2 and 3 with the reminder to all, sent and
    // confirmed; answers the SMS confirmation's alerts.
    static QVariantMap createUpToTheCharge(DriverProcess& one) {
        EXPECT_TRUE(answerOf(one, QStringLiteral("activity-add 佩利恩总部"), QStringLiteral("activity_form"))
                        .value(QStringLiteral("ok"))
                        .toBool());
        one.command(QStringLiteral("activity-name ") + kActivityTitle);
        const QVariantMap picked = answerOf(one, QStringLiteral("activity-pick 李明 张伟"), QStringLiteral("activity_picked"),
                                            [](const QVariantMap& e) { return e.value(QStringLiteral("ok")).toBool(); });
        EXPECT_TRUE(picked.value(QStringLiteral("names")).toString().contains(QLatin1Char(';')));
        one.command(QStringLiteral("activity-all"));
        one.command(QStringLiteral("activity-create"));
        alertsWhen(one, QStringLiteral("确定要创建此活动？"));
        one.command(QStringLiteral("activity-tap 确定"));
        return alertsWhen(one, QStringLiteral("确定创建此活动?"));
    }
    // One fix in 上海 of a replayed NMEA log (WGS-84), for the tag map.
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
    static QStringList chipsOf(const QVariantMap& map) { return map.value(QStringLiteral("chips")).toStringList(); }
    static QVariantMap discussWhen(DriverProcess& d, const std::function<bool(const QVariantMap&)>& done) {
        return answerOf(d, QStringLiteral("discuss-report"), QStringLiteral("discuss_state"), done);
    }
};

TEST_F(EndToEndActivityTest, CreatedForTwoMembersTalkedInAndDisbanded) {
    startServer({});
    auto users = loggedInTogether({1, 2, 3});
    DriverProcess& one = *users[0];
    DriverProcess& two = *users[1];
    DriverProcess& three = *users[2];
    for (auto& u : users) u->command(QStringLiteral("activity-install"));

    const QVariantMap charge = createUpToTheCharge(one);
    EXPECT_TRUE(alertSays(charge, QStringLiteral("向2人发送短信（共计2条）。将从本组织钱包支付0.20元")));
    one.command(QStringLiteral("activity-tap 确定"));

    for (DriverProcess* d : {&one, &two, &three})
        stateWhen(*d, [](const QVariantMap& s) { return rowSays(s, QStringLiteral("欢迎加入活动")); });
    // Its members are listed where the contacts tab lists activities, for the creator and a
    // participant alike.
    for (DriverProcess* d : {&one, &two}) {
        const QVariantMap members = answerOf(*d, QStringLiteral("activity-members ") + kActivityTitle,
                                             QStringLiteral("activity_members"));
        EXPECT_TRUE(members.value(QStringLiteral("pages")).toStringList().contains(QStringLiteral("活动")));
        QStringList names = members.value(QStringLiteral("names")).toStringList();
        names.sort();
        QStringList expected{QStringLiteral("王建国"), QStringLiteral("李明"), QStringLiteral("张伟")};
        expected.sort();
        EXPECT_EQ(names, expected);
    }
    EXPECT_TRUE(answerOf(three, QStringLiteral("activity-chat ") + kActivityTitle, QStringLiteral("activity_chat"))
                    .value(QStringLiteral("ok"))
                    .toBool());
    EXPECT_TRUE(answerOf(two, QStringLiteral("activity-chat ") + kActivityTitle, QStringLiteral("activity_chat"))
                    .value(QStringLiteral("ok"))
                    .toBool());
    two.command(QStringLiteral("activity-say 收到，准时参加"));
    // 3 sees it in his open chat; 1 on the activity's row.
    answerOf(three, QStringLiteral("activity-bubbles"), QStringLiteral("activity_bubbles"), [](const QVariantMap& e) {
        return e.value(QStringLiteral("texts")).toStringList().contains("收到，准时参加");
    });
    stateWhen(one, [](const QVariantMap& s) { return rowSays(s, QStringLiteral("收到，准时参加")); });

    // 1 disbands it from the chat's menu: everyone's rows and messages go, 3's chat closes.
    EXPECT_TRUE(answerOf(one, QStringLiteral("activity-chat ") + kActivityTitle, QStringLiteral("activity_chat"))
                    .value(QStringLiteral("ok"))
                    .toBool());
    one.command(QStringLiteral("activity-menu"));
    one.command(QStringLiteral("activity-tap 解散活动"));
    alertsWhen(one, QStringLiteral("确定解散【周会】活动"));
    one.command(QStringLiteral("activity-tap 确定"));
    answerOf(three, QStringLiteral("activity-bubbles"), QStringLiteral("activity_bubbles"),
             [](const QVariantMap& e) { return !e.value(QStringLiteral("open")).toBool(); });
    for (DriverProcess* d : {&one, &two, &three})
        stateWhen(*d, [](const QVariantMap& s) { return !rowText(s).has_value(); });
    for (auto& u : users) EXPECT_EQ(u->count(QStringLiteral("error")), 0);
}

// A member logs out and in: the activity's row comes back with its unread count and the one
// message sent while he was out, the contacts tab lists it again, and a message sent after the
// login reaches his row and its count.
TEST_F(EndToEndActivityTest, AMemberWhoLogsOutAndInKeepsTheActivityItsCountAndLaterMessages) {
    startServer({});
    auto users = loggedInTogether({1, 2, 3});
    DriverProcess& one = *users[0];
    DriverProcess& two = *users[1];
    DriverProcess& three = *users[2];
    for (auto& u : users) u->command(QStringLiteral("activity-install"));
    createUpToTheCharge(one);
    one.command(QStringLiteral("activity-tap 确定"));
    for (DriverProcess* d : {&one, &two, &three})
        stateWhen(*d, [](const QVariantMap& s) { return rowSays(s, QStringLiteral("欢迎加入活动")); });

    openChat(three);
    three.command(QStringLiteral("activity-say 会前一条"));
    const QVariantMap before = stateWhen(two, [](const QVariantMap& s) { return !badgeOf(s).isEmpty() && rowSays(s, QStringLiteral("会前一条")); });
    const int unread = badgeOf(before).toInt();
    ASSERT_GT(unread, 0);

    // Logged out, 2 misses one more; the login counts it on top of what he had not read.
    const QVariantMap out = answerOf(two, QStringLiteral("settings-logout"), QStringLiteral("settings_logout"));
    ASSERT_EQ(out.value(QStringLiteral("top")).toString(), QStringLiteral("Login_VC"));
    three.command(QStringLiteral("activity-say 登出时一条"));
    answerOf(three, QStringLiteral("activity-bubbles"), QStringLiteral("activity_bubbles"), [](const QVariantMap& e) {
        return e.value(QStringLiteral("texts")).toStringList().contains(QStringLiteral("登出时一条"));
    });
    const int connected = two.count(QStringLiteral("connected"));
    two.command(QStringLiteral("login-form %1 123456").arg(e2e::phoneOf(2)));
    ASSERT_TRUE(two.waitForNth(QStringLiteral("connected"), connected, e2e::kStepMs));
    two.command(QStringLiteral("activity-install"));
    stateWhen(two, [unread](const QVariantMap& s) {
        return rowSaysWithBadge(s, QStringLiteral("登出时一条"), QString::number(unread + 1));
    });
    const QVariantMap members = answerOf(two, QStringLiteral("activity-members ") + kActivityTitle,
                                         QStringLiteral("activity_members"),
                                         [](const QVariantMap& e) { return e.value(QStringLiteral("names")).toStringList().size() == 3; });
    EXPECT_TRUE(members.value(QStringLiteral("pages")).toStringList().contains(QStringLiteral("活动")));

    three.command(QStringLiteral("activity-say 会后一条"));
    stateWhen(two, [unread](const QVariantMap& s) {
        return rowSaysWithBadge(s, QStringLiteral("会后一条"), QString::number(unread + 2));
    });
    for (auto& u : users) EXPECT_EQ(u->count(QStringLiteral("error")), 0);
}

TEST_F(EndToEndActivityTest, AShortWalletOffersTheTopUp) {
    startServer({QStringLiteral("--wallet"), QStringLiteral("short")});
    auto one = loggedIn(1);
    one->command(QStringLiteral("activity-install"));
    createUpToTheCharge(*one);
    one->command(QStringLiteral("activity-tap 确定"));
    const QVariantMap offer = alertsWhen(*one, QStringLiteral("余额不足，发送失败，请先充值"));
    bool topUp = false;
    for (const QVariant& a : offer.value(QStringLiteral("alerts")).toList())
        topUp = topUp || a.toMap().value(QStringLiteral("buttons")).toStringList().contains(QStringLiteral("充值"));
    EXPECT_TRUE(topUp);
    EXPECT_EQ(one->count(QStringLiteral("error")), 0);
}

TEST_F(EndToEndActivityTest, TwoEnterTheirTagsGroupFromTheMapTalkAndOneLeaves) {
    startServer({});
    auto users = loggedInTogether({2, 3});
    DriverProcess& two = *users[0];
    DriverProcess& three = *users[1];

    // 3 adds 篮球 from the hobby map's empty panel; it comes back chosen.
    three.command(QStringLiteral("tagmap-discover ") + shanghaiLog("three") + QStringLiteral(" 爱好地图"));
    mapWhen(three, [](const QVariantMap& e) { return e.value(QStringLiteral("loaded")).toBool(); });
    three.command(QStringLiteral("tagmap-newtag"));
    three.command(QStringLiteral("tagmap-addtag 篮球"));
    mapWhen(three, [](const QVariantMap& e) {
        return e.value(QStringLiteral("top")) == QStringLiteral("TagMap_ViewController") &&
               chipsOf(e) == QStringList{QStringLiteral("篮球*")};
    });

    // 2 chooses only his 篮球 among his hobbies.
    two.command(QStringLiteral("tagmap-discover ") + shanghaiLog("two") + QStringLiteral(" 爱好地图"));
    QVariantMap map = mapWhen(two, [](const QVariantMap& e) {
        return e.value(QStringLiteral("loaded")).toBool() && chipsOf(e).size() == 2;
    });
    for (const QString& chip : chipsOf(map)) {
        const bool checked = chip.endsWith(QLatin1Char('*'));
        const QString name = checked ? chip.chopped(1) : chip;
        if (checked != (name == QStringLiteral("篮球"))) two.command(QStringLiteral("tagmap-chip ") + name);
    }
    mapWhen(two, [](const QVariantMap& e) { return chipsOf(e).filter(QStringLiteral("*")) == QStringList{QStringLiteral("篮球*")}; });

    // Both enter through the hot-chat button: the same group, on their chats.
    QString group;
    for (DriverProcess* d : {&two, &three}) {
        const QVariantMap entered = answerOf(*d, QStringLiteral("tagmap-discuss"), QStringLiteral("tagmap_discuss"));
        ASSERT_TRUE(entered.value(QStringLiteral("ok")).toBool());
        EXPECT_EQ(entered.value(QStringLiteral("tags")).toStringList(), QStringList{QStringLiteral("篮球")});
        if (group.isEmpty()) group = entered.value(QStringLiteral("group")).toString();
        EXPECT_EQ(entered.value(QStringLiteral("group")).toString(), group);
        const QVariantMap state = discussWhen(*d, [](const QVariantMap& s) { return !s.value(QStringLiteral("rows")).toList().isEmpty(); });
        EXPECT_EQ(state.value(QStringLiteral("group")).toString(), group);
    }

    two.command(QStringLiteral("discuss-say 今晚打球吗"));
    answerOf(three, QStringLiteral("discuss-bubbles"), QStringLiteral("discuss_bubbles"), [](const QVariantMap& e) {
        return e.value(QStringLiteral("texts")).toStringList().contains(QStringLiteral("今晚打球吗"));
    });
    discussWhen(three, [](const QVariantMap& s) {
        return s.value(QStringLiteral("messages")).toStringList().contains(QStringLiteral("今晚打球吗"));
    });

    // 3 leaves from the group's detail: back on the map, the group and its row gone.
    const QVariantMap left = answerOf(three, QStringLiteral("discuss-leave"), QStringLiteral("discuss_left"));
    EXPECT_TRUE(left.value(QStringLiteral("ok")).toBool());
    EXPECT_EQ(left.value(QStringLiteral("top")).toString(), QStringLiteral("TagMap_ViewController"));
    discussWhen(three, [](const QVariantMap& s) {
        return s.value(QStringLiteral("group")).toString().isEmpty() && s.value(QStringLiteral("rows")).toList().isEmpty();
    });
    EXPECT_EQ(two.count(QStringLiteral("error")), 0);
    EXPECT_EQ(three.count(QStringLiteral("error")), 0);
}

}  // namespace
