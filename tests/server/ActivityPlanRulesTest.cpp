// A paid activity is created only as it was quoted (the same members, the same reminder), an
// unused quote gives way to the next one, and only the creator disbands an activity.
#include <gtest/gtest.h>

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
