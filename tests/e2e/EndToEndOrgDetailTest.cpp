// The organisation hierarchy across app processes: the head of an organisation outside the tree
// finds the head organisation through "寻找上级组织" and applies; the head organisation's head
// gets an entry he may answer, a VIP who may not answer gets none; the head accepts, and both
// sides list the new relation; then the head dismisses the subordinate and both lists drop it.
#include "E2eFixture.h"

namespace {

using e2e::DriverProcess;
using EndToEndOrgDetailTest = e2e::EndToEndFixture;

const QString kHeadOrg = QStringLiteral("1");
const QString kHeadOrgName = QStringLiteral("佩利恩总部");
const QString kOutsideOrg = QStringLiteral("6");
const QString kOutsideOrgName = QStringLiteral("天河贸易");
// The notice list's line of 22's (韩雪) application for organisation 6, with his reason.
const QString kApplicationLine = QStringLiteral("[天河贸易]韩雪申请成为[佩利恩总部]直属下级组织，申请理由：我们希望加入总部");

// The application entry of the outside organisation, when the notice list shows one.
std::optional<QVariantMap> applicationIn(const QVariantMap& e) {
    for (const QVariant& v : e.value(QStringLiteral("entries")).toList()) {
        const QVariantMap n = v.toMap();
        if (n.value(QStringLiteral("text")) == kApplicationLine) return n;
    }
    return std::nullopt;
}

e2e::Waited notices(DriverProcess& d, const DriverProcess::Match& match) {
    return d.ask(QStringLiteral("orgd-notices"), QStringLiteral("orgd_notices"), match);
}

e2e::Waited lists(DriverProcess& d, const QString& org, const DriverProcess::Match& match) {
    return d.ask(QStringLiteral("orgd-lists %1").arg(org), QStringLiteral("orgd_lists"), match);
}

auto holds(const char* key, const QString& name, bool present = true) {
    return [key, name, present](const QVariantMap& e) {
        return e.value(QString::fromLatin1(key)).toStringList().contains(name) == present;
    };
}

TEST_F(EndToEndOrgDetailTest, ApplyAcceptAndDismissReachBothOrganisations) {
    auto drivers = loggedInTogether({22, 1, 5});
    DriverProcess& outsider = *drivers[0];
    DriverProcess& head = *drivers[1];
    DriverProcess& vip = *drivers[2];
    // 22 looks for a superior from his own organisation's page and applies to organisation 1.
    outsider.command(QStringLiteral("orgd-find %1 天河贸易 佩利恩").arg(kOutsideOrg));
    const auto own = outsider.waitFor(QStringLiteral("orgd_page"), {}, 15000);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->value(QStringLiteral("title")), "本组织详情");
    const auto found = outsider.waitFor(QStringLiteral("orgd_found"), {}, 15000);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->value(QStringLiteral("ids")).toStringList(), QStringList{kHeadOrg}) << "never its own branch";
    const int pages = outsider.count(QStringLiteral("orgd_page"));
    outsider.command(QStringLiteral("orgd-apply %1 佩利恩总部 我们希望加入总部").arg(kHeadOrg));
    const auto target = outsider.waitForNth(QStringLiteral("orgd_page"), pages, 15000);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->value(QStringLiteral("title")), "组织详情");
    const auto applied = outsider.waitFor(QStringLiteral("orgd_applied"), {}, 15000);
    ASSERT_TRUE(applied);
    EXPECT_TRUE(applied->value(QStringLiteral("ok")).toBool());

    // The head may answer and the entry counts; the VIP may not answer, so he is not asked.
    const auto headEntry = notices(head, [](const QVariantMap& e) { return applicationIn(e).has_value(); });
    ASSERT_TRUE(headEntry);
    EXPECT_TRUE(applicationIn(*headEntry)->value(QStringLiteral("verify")).toBool());
    EXPECT_GE(headEntry->value(QStringLiteral("unread")).toInt(), 1);

    // Nothing reached the VIP by the time the head's entry came (the server's refusal of a
    // VIP's hand-made answer is a server test).
    const QVariantMap vipList = e2e::answerOf(vip, QStringLiteral("orgd-notices"), QStringLiteral("orgd_notices"));
    EXPECT_FALSE(applicationIn(vipList).has_value()) << "the application reaches only those who may answer it";
    head.command(QStringLiteral("orgd-agree ") + kApplicationLine);
    EXPECT_TRUE(lists(head, kHeadOrgName, holds("subordinates", kOutsideOrgName)));
    EXPECT_TRUE(lists(outsider, kOutsideOrgName, holds("superiors", kHeadOrgName)));
    for (DriverProcess* d : {&head, &vip}) {
        EXPECT_TRUE(notices(*d, [](const QVariantMap& e) { return !applicationIn(e).has_value(); }))
            << "the application entries go";
    }

    // 1 dismisses organisation 6 from its page: both lists drop it.
    head.command(QStringLiteral("orgd-dismiss %1 %2 %3").arg(kHeadOrgName, kOutsideOrgName, kOutsideOrg));
    ASSERT_TRUE(head.waitFor(QStringLiteral("orgd_dismissed"), {}, 15000));
    EXPECT_TRUE(lists(head, kHeadOrgName, holds("subordinates", kOutsideOrgName, false)));
    EXPECT_TRUE(lists(outsider, kOutsideOrgName, holds("superiors", kHeadOrgName, false)));
    for (DriverProcess* d : {&outsider, &head, &vip}) EXPECT_EQ(d->count(QStringLiteral("error")), 0);
}

}  // namespace
