// Organisation members across app processes: a member made VIP as the others list him, a
// co-manager's hand-made change of the head refused, a member removed losing the organisation
// and its chat while the others agree, and the head's hand-over seen by all.
#include "E2eFixture.h"

namespace {

using e2e::DriverProcess;
using EndToEndOrgMembersTest = e2e::EndToEndFixture;

auto inSection(const QString& section, const QString& uid, bool present = true) {
    return [section, uid, present](const QVariantMap& e) {
        return e.value(QStringLiteral("sections")).toMap().value(section).toStringList().contains(uid) == present;
    };
}

e2e::Waited members(DriverProcess& d, const DriverProcess::Match& match) {
    return d.ask(QStringLiteral("org-members 佩利恩总部"), QStringLiteral("org_members"), match);
}

TEST_F(EndToEndOrgMembersTest, LevelsRemovalAndHandOverReachEveryMember) {
    auto drivers = loggedInTogether({1, 2, 11});
    DriverProcess& head = *drivers[0];
    DriverProcess& co = *drivers[1];
    DriverProcess& plain = *drivers[2];
    const QString uid1 = e2e::uidOf(1), uid2 = e2e::uidOf(2), uid11 = e2e::uidOf(11);
    for (DriverProcess* d : {&head, &co, &plain}) {
        ASSERT_TRUE(members(*d, inSection(QStringLiteral("普通成员"), uid11))) << "the seeded levels";
    }

    // 1 makes 11 a VIP: 2 and 11 list him there.
    head.command(QStringLiteral("org-level 佩利恩总部 徐强 200"));
    ASSERT_TRUE(head.waitFor(QStringLiteral("org_level_confirmed"), [](const QVariantMap& e) { return e.value(QStringLiteral("ok")).toBool(); }));
    e2e::Waited seen[3];
    DriverProcess* all[] = {&head, &co, &plain};
    for (int i = 0; i < 3; ++i) {
        seen[i] = members(*all[i], inSection(QStringLiteral("VIP"), uid11));
        ASSERT_TRUE(seen[i]) << i;
    }
    EXPECT_EQ(seen[1]->value("sections"), seen[2]->value("sections")) << "the two dumps agree";
    EXPECT_EQ(seen[0]->value("sections"), seen[1]->value("sections"));

    // 2, a co-manager, sends a change of the head by hand (no menu offers it): refused, nothing moves.
    co.command(QStringLiteral("org-level-hand 1 %1 100").arg(uid1));
    EXPECT_TRUE(co.waitFor(QStringLiteral("alert"), [](const QVariantMap& e) {
        return e.value(QStringLiteral("text")) == QStringLiteral("设置失败，请重试！");
    }, 15000));
    for (DriverProcess* d : all) EXPECT_TRUE(members(*d, inSection(QStringLiteral("主管"), uid1)));

    // 11 has the organisation's chat; 1 removes him: he loses both, the others drop him.
    head.command(QStringLiteral("group-post 2 1 欢迎大家"));
    ASSERT_TRUE(members(plain, [](const QVariantMap& e) { return e.value(QStringLiteral("chat_row")).toBool(); }));
    head.command(QStringLiteral("org-kick 佩利恩总部 徐强"));
    const auto kicked = head.waitFor(QStringLiteral("org_kicked"), {}, 15000);
    ASSERT_TRUE(kicked);
    EXPECT_EQ(kicked->value(QStringLiteral("code")).toInt(), 200);
    EXPECT_TRUE(members(plain, [](const QVariantMap& e) {
        return !e.value(QStringLiteral("stored")).toBool() && !e.value(QStringLiteral("chat_row")).toBool();
    })) << "11 lost organisation 1 and its chat";
    for (DriverProcess* d : {&head, &co}) {
        EXPECT_TRUE(members(*d, inSection(QStringLiteral("VIP"), uid11, false)));
    }

    // 1 hands organisation 1 to 2: 400 and 300 swap for the two who are left.
    const int confirmedBefore = head.count(QStringLiteral("org_level_confirmed"));
    head.command(QStringLiteral("org-level 佩利恩总部 李明 400"));
    const auto handedOver = head.waitForNth(QStringLiteral("org_level_confirmed"), confirmedBefore);
    ASSERT_TRUE(handedOver);
    ASSERT_TRUE(handedOver->value(QStringLiteral("ok")).toBool());
    for (DriverProcess* d : {&head, &co}) {
        const auto after = members(*d, [&](const QVariantMap& e) {
            return inSection(QStringLiteral("主管"), uid2)(e) && inSection(QStringLiteral("协管"), uid1)(e);
        });
        ASSERT_TRUE(after);
        EXPECT_EQ(after->value("sections").toMap().value("主管").toStringList(), QStringList{uid2});
    }
}

}  // namespace
