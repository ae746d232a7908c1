// Friends across app processes: a friend request with a verification text, its acceptance on
// the other side, both friend lists and the notice lines that follow, a deletion that reaches
// the other side, and a second sign-in of the same account closing the first one's link.
#include "E2eFixture.h"

namespace {

using e2e::DriverProcess;

using EndToEndContactsTest = e2e::EndToEndFixture;

// Whether a friends report lists the uid in any group.
auto friendsWith(const QString& uid, bool present = true) {
    return [uid, present](const QVariantMap& e) {
        bool found = false;
        for (const QVariant& g : e.value(QStringLiteral("groups")).toList())
            found = found || g.toMap().value(QStringLiteral("friends")).toStringList().contains(uid);
        return found == present;
    };
}

auto linesWith(const QString& part) {
    return [part](const QVariantMap& e) {
        for (const QString& line : e.value(QStringLiteral("lines")).toStringList())
            if (line.contains(part)) return true;
        return false;
    };
}


TEST_F(EndToEndContactsTest, RequestAcceptDeleteAndASecondSignIn) {
    auto drivers = loggedInTogether({1, 4});
    DriverProcess& one = *drivers[0];
    DriverProcess& four = *drivers[1];
    const QString uid1 = e2e::uidOf(1), uid4 = e2e::uidOf(4);

    ASSERT_TRUE(one.ask(QStringLiteral("contacts-friends"), QStringLiteral("friends"), friendsWith(e2e::uidOf(2))))
        << "the seeded friends";
    ASSERT_TRUE(four.ask(QStringLiteral("contacts-friends"), QStringLiteral("friends"), friendsWith(uid1, false)));

    // User 4 wants a verification text: 1's request carries it.
    one.command(QStringLiteral("contacts-ask %1 我是王建国，项目上的同事").arg(uid4));
    const auto asked = one.waitFor(QStringLiteral("asked"), {}, 15000);
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->value(QStringLiteral("code")).toInt(), 200);
    EXPECT_TRUE(one.waitFor(QStringLiteral("alert"), [](const QVariantMap& e) {
        return e.value(QStringLiteral("text")) == QStringLiteral("请求已发出!");
    }));
    const auto requests = [&] {
        return four.ask(QStringLiteral("contacts-requests"), QStringLiteral("requests"), [&](const QVariantMap& e) {
            for (const QVariant& r : e.value(QStringLiteral("requests")).toList())
                if (r.toMap().value(QStringLiteral("from")) == uid1) return true;
            return false;
        });
    }();
    ASSERT_TRUE(four.waitFor(QStringLiteral("notices"), linesWith(QStringLiteral("我是王建国，项目上的同事")), 15000));
    ASSERT_TRUE(requests);

    four.command(QStringLiteral("contacts-accept %1").arg(uid1));
    EXPECT_TRUE(four.waitFor(QStringLiteral("friends"), friendsWith(uid1), 15000));
    EXPECT_TRUE(one.waitFor(QStringLiteral("friends"), friendsWith(uid4), 15000));
    EXPECT_TRUE(one.waitFor(QStringLiteral("notices"), linesWith(QStringLiteral("同意加您为好友")), 15000))
        << "1 reads that 4 agreed";
    EXPECT_TRUE(four.ask(QStringLiteral("contacts-requests"), QStringLiteral("requests"),
                       [](const QVariantMap& e) { return e.value(QStringLiteral("requests")).toList().isEmpty(); }))
        << "the request is gone";

    // 1 deletes 4: 4's list drops 1.
    const int deletedBefore = one.count(QStringLiteral("deleted"));
    one.command(QStringLiteral("contacts-delete %1").arg(uid4));
    const auto deleted = one.waitForNth(QStringLiteral("deleted"), deletedBefore, 15000);
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->value(QStringLiteral("code")).toInt(), 200);
    EXPECT_TRUE(one.waitFor(QStringLiteral("friends"), friendsWith(uid4, false), 15000));
    EXPECT_TRUE(four.waitFor(QStringLiteral("friends"), friendsWith(uid1, false), 15000));

    // A second sign-in of user 1: the first one's link closes for good; its stores stay. (A
    // kick within 2 s of a connect is taken for stale, so the first link is made older first.)
    one.command(QStringLiteral("contacts-link-age 3"));
    ASSERT_TRUE(one.waitFor(QStringLiteral("link_aged")));
    const int dropsBefore = one.count(QStringLiteral("disconnected"));
    DriverProcess second(homes.path() + QStringLiteral("/user1-second"));
    ASSERT_TRUE(second.start(server.httpPort()));
    ASSERT_TRUE(second.login(e2e::phoneOf(1)));
    ASSERT_TRUE(one.waitForNth(QStringLiteral("disconnected"), dropsBefore, 15000));
    const auto state = one.ask(QStringLiteral("contacts-state"), QStringLiteral("contacts_state"),
                              [](const QVariantMap& e) { return e.value(QStringLiteral("grabbed")).toBool(); });
    ASSERT_TRUE(state);
    EXPECT_FALSE(state->value(QStringLiteral("link_open")).toBool());
    EXPECT_TRUE(state->value(QStringLiteral("store_file")).toBool());
    EXPECT_EQ(second.count(QStringLiteral("disconnected")), 0) << "the new sign-in keeps its link";
}

}  // namespace

// Presence follows the server both ways, whoever logged in first: the contacts tab of the
// first window counts the second user when he comes online and stops counting him when his
// app goes, and the second window counts the first from its login.
TEST_F(EndToEndContactsTest, OnlineCountsFollowLoginsAndQuitsInEveryWindow) {
    const auto orgCount = [](const QString& expected) {
        return [expected](const QVariantMap& e) {
            return e.value(QStringLiteral("orgs")).toMap().value(QStringLiteral("1")).toString() == expected;
        };
    };
    auto first = loggedIn(1);
    const QVariantMap alone = e2e::answerOf(*first, QStringLiteral("contacts-counts"), QStringLiteral("contacts_counts"), orgCount("1/20"));
    ASSERT_TRUE(orgCount("1/20")(alone)) << "only himself online";

    auto second = loggedIn(2);
    const QVariantMap both = e2e::answerOf(*first, QStringLiteral("contacts-counts"), QStringLiteral("contacts_counts"), orgCount("2/20"));
    EXPECT_TRUE(orgCount("2/20")(both)) << "the first window hears the second login";
    EXPECT_TRUE(orgCount("2/20")(e2e::answerOf(*second, QStringLiteral("contacts-counts"), QStringLiteral("contacts_counts"), orgCount("2/20"))));

    second->stop();
    const QVariantMap after = e2e::answerOf(*first, QStringLiteral("contacts-counts"), QStringLiteral("contacts_counts"), orgCount("1/20"));
    EXPECT_TRUE(orgCount("1/20")(after)) << "the second app has gone";
}

// A qun's chat opens one way whichever entry the user takes on the contacts tab: the chat
// button of its header and its menu's "群消息" both put up the qun chat screen of that qun,
// titled with its name (the seeded qun 1 "项目讨论群" holds user 1).
TEST_F(EndToEndContactsTest, TheQunChatOpensOneWayFromEveryEntry) {
    auto member = loggedIn(1);
    for (const QString& entry : {QStringLiteral("chat"), QStringLiteral("menu")}) {
        SCOPED_TRACE(entry.toStdString());
        const QVariantMap opened = e2e::answerOf(*member, QStringLiteral("contacts-open-qun 1 ") + entry,
                                                 QStringLiteral("contacts_qun_chat"));
        EXPECT_EQ(opened.value(QStringLiteral("screen")).toString(), QStringLiteral("ChatViewController"));
        EXPECT_EQ(opened.value(QStringLiteral("id")).toString(), QStringLiteral("1"));
        EXPECT_EQ(opened.value(QStringLiteral("title")).toString(), QStringLiteral("项目讨论群"));
    }
}

// An organisation's chat opened from its header on the contacts tab is the same two-page
// screen the conversation list opens.
TEST_F(EndToEndContactsTest, TheOrganisationChatOpensOneWayFromContacts) {
    auto head = loggedIn(1);
    const QVariantMap opened = e2e::answerOf(*head, QStringLiteral("contacts-open-chat 1"), QStringLiteral("contacts_chat"));
    EXPECT_EQ(opened.value(QStringLiteral("screen")).toString(), QStringLiteral("OrganizationChat_VC"));
}
