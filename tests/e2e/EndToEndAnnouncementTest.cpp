// Announcements across app processes: the server's seeded announcements reach, through each
// user's push box, exactly the users of the organisations they address, stored once per
// organisation with one conversation entry each, and a second login adds nothing.
#include "E2eFixture.h"

namespace {

using e2e::DriverProcess;

// Seeded: a text of 华东分部 (org 2) and a vote of 上海办事处 (org 4), to every level. Demo user
// 1 is only in the head organisation, user 2 leads 华东分部, user 14 is in both.
class EndToEndAnnouncementTest : public e2e::EndToEndFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start({QStringLiteral("--seed-announcements")})) << server.output().toStdString();
    }
};

// The driver's state once it holds what it should.
QVariantMap annStateWhen(DriverProcess& d, const DriverProcess::Match& done) {
    return e2e::answerOf(d, QStringLiteral("ann-state"), QStringLiteral("ann_state"), done);
}

QStringList annOrgs(const QVariantMap& state, const char* list) {
    QStringList out;
    for (const QVariant& v : state.value(QLatin1String(list)).toList()) out << v.toMap().value(QStringLiteral("org")).toString();
    return out;
}

int annPushes(const DriverProcess& d) {
    return d.count(QStringLiteral("push"), [](const QVariantMap& e) {
        return e.value(QStringLiteral("type")).toString().startsWith(QStringLiteral("notify_org_notice_board"));
    });
}

}  // namespace

TEST_F(EndToEndAnnouncementTest, PushBoxDeliversEachSeededAnnouncementToItsOrganisationsOnce) {
    auto drivers = loggedInTogether({1, 2, 14});
    DriverProcess& head = *drivers[0];
    DriverProcess& east = *drivers[1];
    DriverProcess& member = *drivers[2];
    struct Expect {
        DriverProcess* driver;
        QStringList orgs;
    };
    const Expect expected[] = {{&east, {"2"}}, {&member, {"2", "4"}}, {&head, {}}};
    for (const Expect& e : expected) {
        const QVariantMap state = annStateWhen(*e.driver, [&](const QVariantMap& s) {
            return annOrgs(s, "copies") == e.orgs && annOrgs(s, "entries") == e.orgs;
        });
        EXPECT_EQ(annOrgs(state, "copies"), e.orgs);
        EXPECT_EQ(annOrgs(state, "entries"), e.orgs);
        EXPECT_EQ(annPushes(*e.driver), e.orgs.size()) << "each notice once, from the push box";
    }
    const QVariantMap state = annStateWhen(member, [](const QVariantMap&) { return true; });
    const QVariantList entries = state.value(QStringLiteral("entries")).toList();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].toMap().value(QStringLiteral("title")), QStringLiteral("华东分部"));
    EXPECT_EQ(entries[0].toMap().value(QStringLiteral("text")), QStringLiteral("刘洋(公告):年终总结会通知"));
    EXPECT_EQ(entries[1].toMap().value(QStringLiteral("text")), QStringLiteral("孙燕(公告):[投票]团建去哪里"));
    for (const QVariant& copy : state.value(QStringLiteral("copies")).toList())
        EXPECT_FALSE(copy.toMap().value(QStringLiteral("read")).toBool());

    // Logged in again on the same device: the notices were acknowledged, the push box's
    // newest announcements come again, and each organisation still has one copy and one entry.
    member.stop();
    auto again = std::make_unique<DriverProcess>(homes.path() + QStringLiteral("/user14"));
    ASSERT_TRUE(again->start(server.httpPort()));
    ASSERT_TRUE(again->login(e2e::phoneOf(14)));
    const QVariantMap after = annStateWhen(*again, [](const QVariantMap&) { return true; });
    EXPECT_EQ(annOrgs(after, "copies"), (QStringList{"2", "4"}));
    EXPECT_EQ(annOrgs(after, "entries"), (QStringList{"2", "4"}));
    EXPECT_EQ(annPushes(*again), 0);
}
