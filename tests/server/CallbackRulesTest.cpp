// Who may pay a conference call-back from which wallet, and at what price, as the local server
// decides it: an organisation's call-back switches (members among themselves, or anybody), its
// sharing with lower organisations, a qun's wallet (its creator calls anybody, a member calls
// members), the price the wallet offers for any callee; and who may apply for an organisation's
// invoice, and the total applied for that its account shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "ServerProcess.h"
#include "ServerTestClient.h"
#include "ReplyCode.h"

using pserver::codeValue;
using pserver::ReplyCode;

using namespace servertest;

namespace {

const QString kCallbackPassword = sha1(QStringLiteral("123456"));

class CallbackRules : public testing::Test {
protected:
    // Demo users by number: 1 head (1001), 2 co-manager (1002), 3 co-manager (1003),
    // 5 VIP and member of qun 1 (1005), 11 ordinary member of qun 1 (1011), 12 ordinary member
    // of the lower organisations 2 and 4 (1012).
    void start(const QStringList& args = {}) {
        ASSERT_TRUE(server.start(args)) << server.output().toStdString();
        for (int n : {1, 2, 3, 5, 11, 12}) {
            users[n] = signInDemoUser(server.httpPort(), server.wsPort(), n);
            ASSERT_FALSE(users[n].uid.isEmpty()) << n;
        }
    }
    QVariantMap ask(int who, const QString& route, QVariantMap body) {
        body.insert("my_uid", users[who].uid);
        return users[who].link->request(route, body).value_or(QVariantMap());
    }
    QVariantMap recall(int who, const QString& callee, int kind, const QString& owner) {
        return ask(who, "api.phoneHandler.recallPhone",
                   {{"opt_uid", callee}, {"org_id", owner}, {"deduct_type", kind}, {"recall_phone_description", "会议电话"}});
    }
    void setSwitch(const QString& route, int on) {
        ASSERT_EQ(ask(1, route, {{"org_id", "1"}, {"is_enable", on}}).value("code").toInt(), codeValue(ReplyCode::Ok)) << route.toStdString();
    }
    // A charge of organisation 1's wallet by its head, paid through the provider stand-in.
    void chargeOrg(const QString& money) {
        const QVariantMap order = ask(1, "api.walletHandler.aliOrgCharge", {{"org_id", "1"}, {"money", money}});
        const QString sign = order.value("data").toMap().value("payment_info").toMap().value("ali_payment_info").toMap()
                                 .value("alipay_sign").toString();
        HttpClient http(server.httpPort());
        ASSERT_EQ(http.post("fakepay", {{"order_string", sign}}).json().value("code").toInt(), codeValue(ReplyCode::Ok));
    }
    static int code(const QVariantMap& reply) { return reply.value("code").toInt(); }
    static double money(const QVariantMap& reply) { return reply.value("data").toMap().value("money").toDouble(); }

    testsupport::ServerProcess server;
    std::map<int, SignedInUser> users;
};

TEST_F(CallbackRules, AnOrganisationsWalletPaysOnlyWhatItsSwitchesAllow) {
    start();
    // Both switches off (as made): nobody, whatever his level, calls from it.
    EXPECT_EQ(code(recall(11, "1002", 2, "1")), codeValue(ReplyCode::NoRight));
    EXPECT_EQ(code(recall(1, "1002", 2, "1")), codeValue(ReplyCode::NoRight));
    // Calls between members: a member may call a member, not an outsider.
    setSwitch("api.orgHandler.setOrgWhetherUseRecallPhone", 1);
    const QVariantMap inside = recall(11, "1002", 2, "1");
    EXPECT_EQ(code(inside), codeValue(ReplyCode::Ok));
    EXPECT_DOUBLE_EQ(money(inside), 0.40);
    EXPECT_EQ(code(recall(11, "1021", 2, "1")), codeValue(ReplyCode::NoRight));
    EXPECT_EQ(code(recall(11, "1022", 2, "1")), codeValue(ReplyCode::NoRight));
    // Calls to anybody.
    setSwitch("api.orgHandler.setOrgWhetherUseRecallPhoneOut", 1);
    EXPECT_EQ(code(recall(11, "1021", 2, "1")), codeValue(ReplyCode::Ok));
    // Someone outside the organisation never pays from it.
    SignedInUser outsider = signInDemoUser(server.httpPort(), server.wsPort(), 22);
    ASSERT_FALSE(outsider.uid.isEmpty());
    EXPECT_EQ(code(outsider.link->request("api.phoneHandler.recallPhone",
                                          {{"my_uid", outsider.uid}, {"opt_uid", "1001"}, {"org_id", "1"}, {"deduct_type", 2}})
                       .value_or(QVariantMap())),
              codeValue(ReplyCode::NoRight));
}

TEST_F(CallbackRules, ACallIsChargedThePriceTheWalletOffersWhoeverTheCallee) {
    start();
    setSwitch("api.orgHandler.setOrgWhetherUseRecallPhone", 1);
    setSwitch("api.orgHandler.setOrgWhetherUseRecallPhoneOut", 1);
    chargeOrg("100");
    const auto account = [&] { return ask(1, "api.walletHandler.getOrgAccountInfo", {{"org_id", "1"}}).value("data").toMap(); };
    // The price the caller is shown: the wallet's lowest call-back offer, below the ordinary 0.40.
    double shown = 0.40;
    for (const QVariant& v : account().value("preferentials").toList())
        if (v.toMap().value("app_type").toInt() == 1) shown = std::min(shown, v.toMap().value("unit_price").toDouble());
    EXPECT_DOUBLE_EQ(shown, 0.30);
    // A member of the organisation and somebody outside it cost the same, what was shown.
    for (const char* callee : {"1002", "1021"}) {
        const double before = account().value("account_balance").toDouble();
        const QVariantMap call = recall(11, QLatin1String(callee), 2, "1");
        ASSERT_EQ(code(call), codeValue(ReplyCode::Ok)) << callee;
        EXPECT_DOUBLE_EQ(money(call), shown) << callee;
        EXPECT_NEAR(account().value("account_balance").toDouble(), before - shown, 1e-9) << callee;
    }
}

TEST_F(CallbackRules, ASuperiorsSharedWalletPaysWhatTheListOffers) {
    start();
    // Organisation 1 shares its wallet downwards; its own call-back switches stay off.
    setSwitch("api.orgHandler.setShareWalletToLowerOrgAll", 1);
    const QVariantList offered = ask(12, "api.walletHandler.getUsableAccountInfos_20", {{"opt_uid", "1012"}})
                                     .value("data").toList();
    bool listed = false;
    for (const QVariant& v : offered)
        listed = listed || (v.toMap().value("account_type").toInt() == 2 && v.toMap().value("relation_id") == "1");
    ASSERT_TRUE(listed);
    EXPECT_EQ(code(recall(12, "1021", 2, "1")), codeValue(ReplyCode::Ok));
    // Without the sharing the same call is refused.
    setSwitch("api.orgHandler.setShareWalletToLowerOrgAll", 0);
    EXPECT_EQ(code(recall(12, "1021", 2, "1")), codeValue(ReplyCode::NoRight));
}

TEST_F(CallbackRules, OnlyAQunWithAWalletPays) {
    start();
    // Qun 2 (made by 1002, with 1003 in it) has no wallet; qun 1 keeps the demo's 50.00.
    EXPECT_EQ(code(recall(2, "1003", 3, "2")), codeValue(ReplyCode::NoRight));
    EXPECT_EQ(code(recall(1, "1002", 3, "1")), codeValue(ReplyCode::Ok));
}

TEST_F(CallbackRules, AQunsCreatorCallsAnybodyAndItsMembersCallMembers) {
    start({"--qun-wallet-money"});
    EXPECT_EQ(code(recall(5, "1002", 3, "1")), codeValue(ReplyCode::Ok));   // a member calls a member
    EXPECT_EQ(code(recall(5, "1003", 3, "1")), codeValue(ReplyCode::NoRight));   // ... not somebody outside the qun
    EXPECT_EQ(code(recall(1, "1003", 3, "1")), codeValue(ReplyCode::Ok));   // the creator calls anybody
    EXPECT_EQ(code(recall(12, "1001", 3, "1")), codeValue(ReplyCode::NoRight));  // not a member
}

TEST_F(CallbackRules, OnlyThoseWhoMayChargeAnOrganisationsWalletApplyForItsInvoice) {
    start();
    chargeOrg("50");
    const auto invoice = [&](int who) {
        return code(ask(who, "api.walletHandler.applyInvoiceByOrgWallet",
                        {{"org_id", "1"}, {"money", 1}, {"password", kCallbackPassword}, {"invoice_title", "佩利恩"},
                         {"address", "上海"}, {"phone", "021"}}));
    };
    EXPECT_EQ(invoice(11), codeValue(ReplyCode::NoRight));  // an ordinary member
    EXPECT_EQ(invoice(5), codeValue(ReplyCode::NoRight));   // a VIP
    EXPECT_EQ(invoice(2), 200);   // a co-manager
    EXPECT_EQ(invoice(1), 200);   // the head
    // The account tells the total applied for, the refused applications not counted.
    const QVariantMap account = ask(1, "api.walletHandler.getOrgAccountInfo", {{"org_id", "1"}}).value("data").toMap();
    EXPECT_DOUBLE_EQ(account.value("apply_invoice_money").toDouble(), 2.0);
    EXPECT_DOUBLE_EQ(account.value("all_charge_money").toDouble(), 50.0);
}

}  // namespace
