// Organisation creation across app processes: user 1 authorises user 21 (in no organisation)
// by his number for two organisations; 21's contacts tab gains "组织" with "创建新组织"; 21
// creates one in the public scope and heads it, his quota line counts it, and the same name
// again is refused; 1's creators list shows 21 until 1 takes the right away.
#include "E2eFixture.h"

namespace {

using e2e::DriverProcess;
using EndToEndOrgCreationTest = e2e::EndToEndFixture;

auto alertIs(const QString& text) {
    return [text](const QVariantMap& e) { return e.value(QStringLiteral("text")).toString() == text; };
}

TEST_F(EndToEndOrgCreationTest, AnAuthorisedUserCreatesAnOrganisationUntilTheRightIsTaken) {
    auto drivers = loggedInTogether({1, 21});
    DriverProcess& one = *drivers[0];
    DriverProcess& newcomer = *drivers[1];
    const QString uid21 = e2e::uidOf(21);

    newcomer.command(QStringLiteral("orgcreate-tab"));
    const auto before = newcomer.waitFor(QStringLiteral("contacts_tab"), {}, 15000);
    ASSERT_TRUE(before);
    EXPECT_FALSE(before->value(QStringLiteral("items")).toStringList().contains(QStringLiteral("组织")));

    one.command(QStringLiteral("orgcreate-authorise 13800000021 2"));
    const auto confirmed = one.waitFor(QStringLiteral("authorise_confirm"), {}, 15000);
    ASSERT_TRUE(confirmed);
    EXPECT_TRUE(confirmed->value(QStringLiteral("sentence")).toString().contains(QStringLiteral("创建 2 个组织")));
    ASSERT_TRUE(one.waitFor(QStringLiteral("screen_alert"), alertIs(QStringLiteral("授权成功")), 15000));
    one.command(QStringLiteral("orgcreate-ok"));

    const auto gained = newcomer.waitFor(QStringLiteral("contacts_tab"), [](const QVariantMap& e) {
        return e.value(QStringLiteral("items")).toStringList().contains(QStringLiteral("组织"));
    }, 15000);
    ASSERT_TRUE(gained);
    EXPECT_TRUE(gained->value(QStringLiteral("menu")).toStringList().contains(QStringLiteral("创建新组织")));
    EXPECT_TRUE(newcomer.waitFor(QStringLiteral("alert"),
                                 alertIs(QStringLiteral("您已获得创建组织的授权，可在通讯录的“组织”页创建组织")), 15000))
        << "the person authorised is told";

    newcomer.command(QStringLiteral("orgcreate-create 新星科技"));
    ASSERT_TRUE(newcomer.waitFor(QStringLiteral("screen_alert"), alertIs(QStringLiteral("创建成功")), 15000));
    newcomer.command(QStringLiteral("orgcreate-ok"));
    // Listed once its members have come too, which may be after the alert; the creator heads it.
    const auto created = newcomer.ask(QStringLiteral("org-members 新星科技"), QStringLiteral("org_members"),
                                      [](const QVariantMap& e) {
        return !e.value(QStringLiteral("sections")).toMap().value(QStringLiteral("主管")).toStringList().isEmpty();
    });
    ASSERT_TRUE(created);
    EXPECT_EQ(created->value(QStringLiteral("sections")).toMap().value(QStringLiteral("主管")).toStringList(), QStringList{uid21})
        << "the creator heads it";
    newcomer.command(QStringLiteral("orgcreate-form"));
    const auto form = newcomer.waitFor(QStringLiteral("create_form"), {}, 15000);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->value(QStringLiteral("quota")).toString(), QStringLiteral("您可创建2个组织，已创建1个"));

    newcomer.command(QStringLiteral("orgcreate-create 新星科技"));
    EXPECT_TRUE(newcomer.waitFor(QStringLiteral("screen_alert"),
                                 alertIs(QStringLiteral("组织名称已存在，不能创建同名组织")), 15000));

    one.command(QStringLiteral("orgcreate-list"));
    ASSERT_TRUE(one.waitFor(QStringLiteral("creators"), [&](const QVariantMap& e) {
        return e.value(QStringLiteral("uids")).toStringList().contains(uid21);
    }, e2e::kStepMs));
    const int listsBefore = one.count(QStringLiteral("creators"));
    one.command(QStringLiteral("orgcreate-revoke 沈浩"));
    EXPECT_TRUE(one.waitFrom(QStringLiteral("creators"), listsBefore, [&](const QVariantMap& e) {
        return !e.value(QStringLiteral("uids")).toStringList().contains(uid21);
    }, e2e::kStepMs));
}

}  // namespace
