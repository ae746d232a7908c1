// Forwarding between app processes through the forward-target chooser: a message forwarded to
// an organisation reaches its members, one forwarded to a qun leaves the forwarder's stack as
// the home tabs with that chat above them, and the recent targets list it first, once; and an
// invitation into a qun sent from a person's page reaches him.
#include "E2eFixture.h"

namespace {

using e2e::DriverProcess;
using e2e::uidOf;
using EndToEndUserDetailTest = e2e::EndToEndFixture;

// The message of `from` forwarded from his chat to the target showing `target` on the chooser's
// page of its kind.
std::optional<QVariantMap> forwardTo(DriverProcess& d, const QString& from, const QVariant& msgId, int type,
                                     const QString& target, QVariantMap* chooser = nullptr) {
    const int chooserBefore = d.count(QStringLiteral("forward_chooser"));
    const int stackBefore = d.count(QStringLiteral("forward_stack"));
    d.command(QStringLiteral("forward %1 %2 %3 %4").arg(from, msgId.toString()).arg(type).arg(target));
    const auto shown = d.waitForNth(QStringLiteral("forward_chooser"), chooserBefore);
    if (!shown) return std::nullopt;
    if (chooser) *chooser = *shown;
    return d.waitForNth(QStringLiteral("forward_stack"), stackBefore);
}

TEST_F(EndToEndUserDetailTest, ForwardsReachTheOrganisationAndLeaveTheQunChatOnHome) {
    auto users = loggedInTogether({1, 2, 3});
    DriverProcess& one = *users[0];
    DriverProcess& two = *users[1];
    DriverProcess& three = *users[2];
    const QVariant msgId = send(one, uidOf(2), QStringLiteral("请大家看一下"));
    ASSERT_TRUE(two.waitFor(QStringLiteral("push"), e2e::withMsgId(msgId)));

    QVariantMap chooser;
    const auto toOrg = forwardTo(two, QStringLiteral("王建国"), msgId, 2, QStringLiteral("佩利恩总部"), &chooser);
    ASSERT_TRUE(toOrg) << "forward to 佩利恩总部";
    EXPECT_EQ(chooser.value(QStringLiteral("tabs")).toStringList(), QStringList({"联系人", "组织", "群组"}))
        << "no recent targets yet";
    EXPECT_EQ(two.count(QStringLiteral("error")), 0);
    const auto received = three.waitFor(QStringLiteral("push"), [](const QVariantMap& e) {
        return e.value(QStringLiteral("text")) == QStringLiteral("请大家看一下");
    });
    ASSERT_TRUE(received) << "3 is a member of 佩利恩总部";
    EXPECT_EQ(received->value(QStringLiteral("from")).toString(), uidOf(2));

    for (int round = 0; round < 2; ++round) {
        const auto toQun = forwardTo(two, QStringLiteral("王建国"), msgId, 3, QStringLiteral("项目讨论群"), &chooser);
        ASSERT_TRUE(toQun) << "forward to qun 1, round " << round;
        EXPECT_EQ(chooser.value(QStringLiteral("recent")).toStringList().value(0),
                  round == 0 ? QStringLiteral("2:1") : QStringLiteral("3:1"));
        const QStringList screens = toQun->value(QStringLiteral("screens")).toStringList();
        ASSERT_GE(screens.size(), 2);
        EXPECT_EQ(screens.value(screens.size() - 2), "HomeViewController") << screens.join(',').toStdString();
        EXPECT_EQ(screens.last(), "ChatViewController") << screens.join(',').toStdString();
        EXPECT_EQ(toQun->value(QStringLiteral("history")).toStringList(), QStringList({"3:1", "2:1"}))
            << "newest first, one record per target";
    }
    EXPECT_EQ(two.count(QStringLiteral("error")), 0);
}

TEST_F(EndToEndUserDetailTest, AnInvitationFromThePersonsPageReachesHim) {
    auto users = loggedInTogether({1, 3});
    DriverProcess& one = *users[0];
    DriverProcess& three = *users[1];
    three.command(QStringLiteral("contacts-notices"));
    one.command(QStringLiteral("detail-invite 张伟 项目讨论群"));
    const auto menu = one.waitFor(QStringLiteral("detail_menu"));
    ASSERT_TRUE(menu);
    const QStringList items = menu->value(QStringLiteral("items")).toStringList();
    EXPECT_TRUE(items.contains(QStringLiteral("邀请加入群组"))) << items.join(',').toStdString();
    EXPECT_FALSE(items.contains(QStringLiteral("添加到组织"))) << "3 is in 佩利恩总部, 1's only organisation";
    const auto toast = one.waitFor(QStringLiteral("detail_toast"), {}, 15000);
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->value(QStringLiteral("text")).toString(), QStringLiteral("邀请已发送，请等待对方同意"));
    EXPECT_TRUE(three.waitFor(QStringLiteral("notices"), [](const QVariantMap& e) {
        for (const QString& line : e.value(QStringLiteral("lines")).toStringList())
            if (line.contains(QStringLiteral("邀请您加入项目讨论群"))) return true;
        return false;
    }, 15000));
    EXPECT_EQ(one.count(QStringLiteral("error")), 0);
}

}  // namespace

// An announcement forwarded into a chat from its card's menu, as a middle head relays it: the
// members of the chat get its title and text, and the forwarder sees no failure.
TEST_F(EndToEndUserDetailTest, AnAnnouncementForwardedFromItsCardReachesTheChat) {
    auto users = loggedInTogether({1, 2, 3});
    DriverProcess& one = *users[0];
    DriverProcess& two = *users[1];
    DriverProcess& three = *users[2];
    const QVariantMap published = e2e::answerOf(one, QStringLiteral("annd-publish 1 0 周五开会"),
                                                QStringLiteral("annd_published"));
    ASSERT_EQ(published.value(QStringLiteral("code")).toInt(), 200);

    const int stackBefore = two.count(QStringLiteral("forward_stack"));
    two.command(QStringLiteral("forward-announcement 1 %1 2 佩利恩总部").arg(published.value(QStringLiteral("id")).toString()));
    ASSERT_TRUE(two.waitForNth(QStringLiteral("forward_stack"), stackBefore, 30000));
    const auto received = three.waitFor(QStringLiteral("push"), [](const QVariantMap& e) {
        return e.value(QStringLiteral("text")) == QStringLiteral("周五开会:请各位在下面留言");
    });
    ASSERT_TRUE(received) << "3 is a member of 佩利恩总部";
    EXPECT_EQ(received->value(QStringLiteral("from")).toString(), uidOf(2));
    EXPECT_EQ(two.count(QStringLiteral("error")), 0);
    EXPECT_EQ(two.count(QStringLiteral("alert")), 0) << "no 发送失败，请重试！";
}
