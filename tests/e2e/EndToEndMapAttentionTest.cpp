// Map attention between two app processes: 1 asks 2 from 2's page, 2 agrees in the notice
// list, and both hold the active pair with 2 followed; in the background 2's device reports 20
// positions a minute apart, which reach the server once each and leave nothing pending; once 1
// ends the relation 2 is no longer followed and later positions upload nothing.
#include "E2eFixture.h"

namespace {

using e2e::DriverProcess;
using e2e::uidOf;
using EndToEndMapAttentionTest = e2e::EndToEndFixture;

bool holds(const QVariantMap& state, const QString& relation) {
    return state.value(QStringLiteral("relations")).toStringList().contains(relation);
}

TEST_F(EndToEndMapAttentionTest, AnAgreedRequestUploadsTheBackgroundPositionsUntilItEnds) {
    auto users = loggedInTogether({1, 2});
    DriverProcess& one = *users[0];
    DriverProcess& two = *users[1];
    for (DriverProcess* d : {&one, &two}) {
        d->command(QStringLiteral("mapatt-setup"));
        ASSERT_TRUE(d->waitFor(QStringLiteral("mapatt_ready")));
    }
    const QString pair = QStringLiteral("%1>%2:1").arg(uidOf(1), uidOf(2));

    one.command(QStringLiteral("mapatt-ask 李明"));
    const auto toast = one.waitFor(QStringLiteral("mapatt_toast"));
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->value(QStringLiteral("text")).toString(), QStringLiteral("发送地图关注请求成功"));

    // The request reaches 2's notice list, where 2 agrees.
    two.command(QStringLiteral("contacts-notices"));
    ASSERT_TRUE(two.waitFor(QStringLiteral("notices"), [](const QVariantMap& e) {
        for (const QString& line : e.value(QStringLiteral("lines")).toStringList())
            if (line.contains(QStringLiteral("申请关注你在地图上的位置信息"))) return true;
        return false;
    }));
    two.command(QStringLiteral("mapatt-agree 王建国"));
    ASSERT_TRUE(two.waitFor(QStringLiteral("mapatt_state"), [&](const QVariantMap& s) {
        return holds(s, pair) && s.value(QStringLiteral("attended")).toBool();
    }));
    ASSERT_TRUE(one.waitFor(QStringLiteral("mapatt_state"), [&](const QVariantMap& s) { return holds(s, pair); }));

    // In the background 2's device reports twenty positions a minute apart.
    two.command(QStringLiteral("mapatt-background"));
    two.command(QStringLiteral("mapatt-feed 20 60"));
    ASSERT_TRUE(two.waitFor(QStringLiteral("mapatt_fed")));
    const auto drained = two.ask(QStringLiteral("mapatt-drained"), QStringLiteral("mapatt_drained"));
    ASSERT_TRUE(drained) << "2's pending points all uploaded";
    const auto points = one.ask(QStringLiteral("mapatt-download %1").arg(uidOf(2)), QStringLiteral("mapatt_points"));
    ASSERT_TRUE(points);
    EXPECT_EQ(points->value(QStringLiteral("count")).toInt(), 20);
    EXPECT_EQ(points->value(QStringLiteral("distinct")).toInt(), 20) << "each point once";

    // 1 ends it: 2 is not followed any more, and later positions upload nothing.
    one.command(QStringLiteral("mapatt-end 李明"));
    ASSERT_TRUE(two.waitFor(QStringLiteral("mapatt_state"), [](const QVariantMap& s) {
        return !s.value(QStringLiteral("attended")).toBool();
    }));
    two.command(QStringLiteral("mapatt-feed 3 60"));
    ASSERT_TRUE(two.waitForNth(QStringLiteral("mapatt_fed"), 1));
    const auto after = two.ask(QStringLiteral("mapatt-state"), QStringLiteral("mapatt_state"));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->value(QStringLiteral("pending")).toInt(), 0) << "nothing collected once nobody follows";
    EXPECT_EQ(one.count(QStringLiteral("error")), 0);
    EXPECT_EQ(two.count(QStringLiteral("error")), 0);
}

}  // namespace
