// A paid activity is created only as it was quoted (the same members, the same reminder), its
// reminder goes to those it was quoted for, an unused quote gives way to the next one, and only
// the creator disbands an activity.
#include <gtest/gtest.h>

#include <QtCore/QRegularExpression>

#include <vector>

#include "ServerProcess.h"
#include "ServerTestClient.h"
#include "ReplyCode.h"

using pserver::codeValue;
using pserver::ReplyCode;

using namespace servertest;

namespace {

QVariantMap plan(const QStringList& members, bool notifyAll) {
    QVariantList list;
    for (const QString& uid : members) list << QVariantMap{{"uid", uid}};
    return {{"create_org_id", "1"}, {"title", "周会"}, {"user_list", list}, {"is_notify_all_users", notifyAll ? 1 : 0},
            {"description", "欢迎加入活动"}, {"lifecycle", "3"}};
}

QStringList everyoneBut(const QString& me) {
    QStringList uids;
    for (int n = 1001; n <= 1020; ++n)
        if (QString::number(n) != me) uids << QString::number(n);
    return uids;
}

class ActivityPlanRules : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.output().toStdString();
        for (int n : {1, 2}) users.push_back(signInDemoUser(server.httpPort(), server.wsPort(), n));
        for (const auto& u : users) ASSERT_FALSE(u.uid.isEmpty());
    }
    QVariantMap ask(int who, const QString& route, QVariantMap body) {
        body.insert("my_uid", users[who].uid);
        return users[who].link->request(route, body).value_or(QVariantMap());
    }
    QString quote(const QVariantMap& body) {
        return ask(0, "api.msgHandler.send_active_sms_deduct_info", body).value("data").toMap().value("_id").toString();
    }
    QVariantMap create(QVariantMap body, const QString& order) {
        body.insert("order_id", order);
        return ask(0, "api.activityHandler.promotional_activity_by_charge", body);
    }
    double orgBalance() {
        return ask(0, "api.walletHandler.getOrgAccountInfo", {{"org_id", "1"}}).value("data").toMap()
            .value("account_balance").toDouble();
    }

    bool isOnline(const QString& uid) {
        const QVariantList list = ask(0, "api.userHandler.get_user_status_list_by_uids", {{"uids", uid}})
                                      .value("data").toMap().value("user_status_list").toList();
        return !list.isEmpty() && list.first().toMap().value("status").toInt() == 1;
    }
    // The reminders the server texted for the activity 周会, by receiver.
    QStringList texted() const {
        QStringList uids;
        static const QRegularExpression line(QStringLiteral("短信 → (\\d+): 您已加入活动\\[周会\\]"));
        for (auto it = line.globalMatch(server.output()); it.hasNext();) uids << it.next().captured(1);
        uids.sort();
        return uids;
    }

    testsupport::ServerProcess server;
    std::vector<SignedInUser> users;  // 1001 (head), 1002 (co-manager)
};

TEST_F(ActivityPlanRules, AnOrderIsUsedOnlyForThePlanItWasQuotedFor) {
    const double before = orgBalance();
    const QString order = quote(plan({"1002"}, true));
    ASSERT_FALSE(order.isEmpty());
    const struct {
        const char* name;
        QVariantMap body;
    } others[] = {
        {"more members", plan(everyoneBut("1001"), true)},
        {"another member", plan({"1003"}, true)},
        {"the reminder for the offline only", plan({"1002"}, false)},
    };
    for (const auto& o : others) EXPECT_EQ(create(o.body, order).value("code").toInt(), codeValue(ReplyCode::Refused)) << o.name;
    EXPECT_DOUBLE_EQ(orgBalance(), before);
    // The plan it was quoted for is created, at the quoted price.
    ASSERT_EQ(create(plan({"1002"}, true), order).value("code").toInt(), codeValue(ReplyCode::Ok));
    EXPECT_NEAR(orgBalance(), before - 0.10, 1e-9);
}

TEST_F(ActivityPlanRules, TheReminderGoesToThoseItWasQuotedForWhoeverIsOnlineAtTheCreation) {
    // Quoted while 1002 and 1003 are online: nobody to text, nothing to pay.
    users.push_back(signInDemoUser(server.httpPort(), server.wsPort(), 3));
    ASSERT_FALSE(users[2].uid.isEmpty());
    const QVariantMap offlineOnly = plan({"1002", "1003"}, false);
    double before = orgBalance();
    const QVariantMap free = ask(0, "api.msgHandler.send_active_sms_deduct_info", offlineOnly);
    EXPECT_EQ(free.value("data").toMap().value("order_detail").toMap().value("user_count").toInt(), 0);
    // Both go offline before the creation: still nobody is texted, and nothing is charged.
    users[1].link.reset();
    users[2].link.reset();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !isOnline("1002") && !isOnline("1003"); }));
    ASSERT_EQ(create(offlineOnly, free.value("data").toMap().value("_id").toString()).value("code").toInt(),
              codeValue(ReplyCode::Ok));
    EXPECT_DOUBLE_EQ(orgBalance(), before);
    EXPECT_EQ(texted(), QStringList());

    // The other way round: quoted while both are offline (two texts, 0.20), created after they
    // came back: the two texts go out, as charged.
    before = orgBalance();
    const QVariantMap paid = ask(0, "api.msgHandler.send_active_sms_deduct_info", offlineOnly);
    EXPECT_EQ(paid.value("data").toMap().value("order_detail").toMap().value("user_count").toInt(), 2);
    users[1] = signInDemoUser(server.httpPort(), server.wsPort(), 2);
    users[2] = signInDemoUser(server.httpPort(), server.wsPort(), 3);
    ASSERT_TRUE(isOnline("1002") && isOnline("1003"));
    ASSERT_EQ(create(offlineOnly, paid.value("data").toMap().value("_id").toString()).value("code").toInt(),
              codeValue(ReplyCode::Ok));
    EXPECT_NEAR(orgBalance(), before - 0.20, 1e-9);
    EXPECT_TRUE(testsupport::waitUntil([&] { return texted().size() == 2; }));
    EXPECT_EQ(texted(), (QStringList{"1002", "1003"}));
}

TEST_F(ActivityPlanRules, ANewQuoteReplacesAnUnusedOne) {
    const QString first = quote(plan({"1002"}, true));
    const QString second = quote(plan({"1002", "1003"}, true));
    ASSERT_FALSE(first.isEmpty());
    ASSERT_NE(first, second);
    EXPECT_EQ(create(plan({"1002"}, true), first).value("code").toInt(), codeValue(ReplyCode::Refused));
    EXPECT_EQ(create(plan({"1002", "1003"}, true), second).value("code").toInt(), codeValue(ReplyCode::Ok));
}

TEST_F(ActivityPlanRules, OnlyTheCreatorDisbandsAnActivity) {
    const QVariantMap made = create(plan({"1002"}, true), quote(plan({"1002"}, true)));
    const QString id = made.value("data").toMap().value("activity_info").toMap().value("activity_id").toString();
    ASSERT_FALSE(id.isEmpty());
    // A manager of the organisation who did not create it may not.
    EXPECT_EQ(ask(1, "api.activityHandler.disband_activity", {{"activity_id", id}}).value("code").toInt(), codeValue(ReplyCode::Refused));
    EXPECT_EQ(ask(0, "api.activityHandler.disband_activity", {{"activity_id", id}}).value("code").toInt(), codeValue(ReplyCode::Ok));
}

}  // namespace
