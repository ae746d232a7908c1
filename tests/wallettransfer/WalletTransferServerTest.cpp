// The local server's side of transfers, call-backs, invoices, lower prices and paid text
// messages, through its routes as signed-in demo users reach them.
#include <gtest/gtest.h>

#include "foundation/ShareMethodsCore.h"
#include "ServerProcess.h"
#include "TestHelpers.h"
#include "client/GetData/FieldLimits.h"
#include "server/ServerTestClient.h"
#include "../../server/app/ServerLimits.h"

using testsupport::waitUntil;

namespace {

// Holds the hashed form of the password, which is what the wallet routes receive in their
// "password" field; the plain digits are never sent. The hash of any other text, such as "654321"
// below, is answered with 602.
const QString kRightPassword = ShareMethodsCore::changeToSHA1(QStringLiteral("123456"));

// Runs each test against a server process of its own, with two users signed in over their own
// links. A test calls start() first, then sends requests through call() and reads the effects back
// three ways: the reply, the pushes gathered on each link, and the balance asked for afterwards.
// Wallet changes stay within one test, so the expected sums count from the demo balances: 100 for
// user 1001 and 500 for organisation 1.
class WalletTransferServer : public testing::Test {
protected:
    // Called by the tests themselves instead of from SetUp(), because the arguments differ: one
    // test starts the server with short wallets. It returns void since ASSERT_* may only be used
    // in functions without a result.
    void start(const QStringList& args = {}) {
        ASSERT_TRUE(server.start(args)) << server.output().toStdString();
        one = servertest::signInDemoUser(server.httpPort(), server.wsPort(), 1);
        two = servertest::signInDemoUser(server.httpPort(), server.wsPort(), 2);
        // The tests write these two ids out as literals in their request bodies, so a change in
        // the demo data should show here first.
        ASSERT_EQ(one.uid, "1001");
        ASSERT_EQ(two.uid, "1002");
    }
    // Takes the body by value, so adding the sender's my_uid leaves the caller's map untouched and
    // one body can serve several calls. When no reply comes the result is an empty map, which
    // code() reads as 0, a value no test expects.
    static QVariantMap call(servertest::SignedInUser& u, const QString& route, QVariantMap body) {
        body.insert("my_uid", u.uid);
        return u.link->request(route, body).value_or(QVariantMap());
    }
    static int code(const QVariantMap& reply) { return reply.value("code").toInt(); }
    // The route decides whose wallet is read, and `owner` carries the matching key: opt_uid for a
    // person, org_id for an organisation. A missing reply or field reads as 0.
    static double balance(servertest::SignedInUser& u, const QString& route, const QVariantMap& owner) {
        return call(u, route, owner).value("data").toMap().value("account_balance").toDouble();
    }
    // Keeps the order of pushes(), which lets tests tell a first notice from a second by index.
    // Tests call it once to wait and again to read, so it relies on pushes() still returning what
    // it returned before.
    static QList<QVariantMap> pushesOf(servertest::SignedInUser& u, const QString& type) {
        QList<QVariantMap> out;
        for (const QVariantMap& p : u.link->pushes())
            if (p.value("type") == type) out << p;
        return out;
    }
    // Pays a personal charge of `money` through the provider stand-in.
    void charge(servertest::SignedInUser& u, const QString& money) {
        // Creating the order moves on to payment only through its signed string, which lies
        // several maps deep in the reply and is handed to "fakepay" unchanged. The amount travels
        // as text, so "99.99" is not rounded on the way.
        const QVariantMap order = call(u, "api.walletHandler.aliUserCharge", {{"opt_uid", u.uid}, {"money", money}});
        const QString sign = order.value("data").toMap().value("payment_info").toMap().value("ali_payment_info").toMap()
                                 .value("alipay_sign").toString();
        servertest::HttpClient http(server.httpPort());
        ASSERT_EQ(http.post("fakepay", {{"order_string", sign}}).json().value("code").toInt(), 200);
    }

    // Declared before the users so that it is destroyed after them: their links go first, then the
    // process they talk to.
    testsupport::ServerProcess server;
    servertest::SignedInUser one, two;
};

TEST_F(WalletTransferServer, ATransferChecksItsPayerAndLeavesATradeOnEachSide) {
    start();
    const QString person = "api.walletHandler.pellionTransferBetweenPerson";
    QVariantMap body{{"opt_uid", "1002"}, {"money", 12.5}, {"remarks", "午饭"}, {"password", ShareMethodsCore::changeToSHA1("654321")}};
    EXPECT_EQ(code(call(one, person, body)), 602);
    body.insert("password", kRightPassword);
    // QVariant lets the table mix numbers and text. The first four amounts are malformed (three
    // decimals, zero, negative, not a number) and give 400; 100.01 is well formed but one
    // hundredth above the balance of 100, so it gives 73102.
    const struct {
        QVariant money;
        int code;
    } amounts[] = {{12.345, 400}, {0.0, 400}, {-1.0, 400}, {"abc", 400}, {100.01, 73102}};
    for (const auto& a : amounts) {
        QVariantMap b = body;
        b.insert("money", a.money);
        EXPECT_EQ(code(call(one, person, b)), a.code) << a.money.toString().toStdString();
    }
    QVariantMap longRemark = body;
    // 51 characters from outside ASCII, 153 bytes in UTF-8. An overlong text has its own code,
    // 413, distinct from the 400 of a bad amount.
    longRemark.insert("remarks", QString(51, QChar(0x5b57)));
    EXPECT_EQ(code(call(one, person, longRemark)), 413);
    QVariantMap self = body;
    self.insert("opt_uid", "1001");
    EXPECT_EQ(code(call(one, person, self)), 400);

    // The same body as in the refused calls, now unaltered. The balance of 87.5 checked below is
    // 100 - 12.5, which also shows that no refusal before it took money.
    const QVariantMap paid = call(one, person, body);
    ASSERT_EQ(code(paid), 200);
    const QVariantMap trade = paid.value("data").toMap();
    EXPECT_EQ(trade.value("order_type").toInt(), 7);
    // The parity of transfer_type tells the sides apart: even for the payer, odd for the receiver.
    // The nested order_detail must agree with the outer trade.
    EXPECT_EQ(trade.value("transfer_type").toInt() % 2, 0);
    EXPECT_EQ(trade.value("order_detail").toMap().value("transfer_type").toInt() % 2, 0);
    EXPECT_EQ(trade.value("remarks"), "午饭");
    EXPECT_DOUBLE_EQ(trade.value("relation_account_info").toMap().value("account_balance").toDouble(), 87.5);
    EXPECT_DOUBLE_EQ(trade.value("order_current_account_info").toMap().value("account_balance").toDouble(), 87.5);
    // Both are told: the receiver with his own (odd) side.
    ASSERT_TRUE(waitUntil([&] { return !pushesOf(two, "notify_wallet_order_result_msg").isEmpty(); }));
    const QVariantMap received = pushesOf(two, "notify_wallet_order_result_msg").first().value("content").toMap();
    EXPECT_EQ(received.value("transfer_type").toInt() % 2, 1);
    // my_uid still names the payer in the receiver's copy, while relation_account_info there shows
    // the receiver's own wallet: 12.5, not 87.5.
    EXPECT_EQ(received.value("my_uid"), "1001");
    EXPECT_DOUBLE_EQ(received.value("relation_account_info").toMap().value("account_balance").toDouble(), 12.5);
    EXPECT_TRUE(waitUntil([&] { return !pushesOf(one, "notify_wallet_order_result_msg").isEmpty(); }));
    EXPECT_DOUBLE_EQ(balance(two, "api.walletHandler.getUserAccountInfo", {{"opt_uid", "1002"}}), 12.5);
    // Each side's list holds its trade.
    EXPECT_EQ(call(two, "api.walletHandler.getUserTradeListBySeq", {{"opt_uid", "1002"}, {"start_seq", "0"}, {"end_seq", "10"}})
                  .value("data").toList().size(),
              1);

    // From an organisation: only above VIP level, and only to its members.
    servertest::SignedInUser vip = servertest::signInDemoUser(server.httpPort(), server.wsPort(), 5);
    const QString orgToPerson = "api.walletHandler.pellionTransferOrgToPerson";
    EXPECT_EQ(code(call(vip, orgToPerson, {{"org_id", "1"}, {"opt_uid", "1002"}, {"money", 1}, {"password", kRightPassword}})), 556);
    EXPECT_EQ(code(call(one, orgToPerson, {{"org_id", "1"}, {"opt_uid", "1021"}, {"money", 1}, {"password", kRightPassword}})), 673);
    EXPECT_EQ(code(call(one, orgToPerson, {{"org_id", "1"}, {"opt_uid", "1002"}, {"money", 1}, {"password", kRightPassword}})), 200);
    // 500 - 1: only the last of the three transfers was paid.
    EXPECT_DOUBLE_EQ(balance(one, "api.walletHandler.getOrgAccountInfo", {{"org_id", "1"}}), 499);
}

TEST_F(WalletTransferServer, ACallBackIsPaidFromTheChosenWalletAndToldToBoth) {
    start();
    // With deduct_type 1 the org_id field carries a user id, here the caller's own, so the
    // personal wallet pays.
    const QVariantMap recall{{"opt_uid", "1002"}, {"org_id", "1001"}, {"deduct_type", 1},
                             {"recall_phone_description", "王建国\n(佩利恩总部)\n会议电话"}};
    const QVariantMap reply = call(one, "api.phoneHandler.recallPhone", recall);
    ASSERT_EQ(code(reply), 200);
    // One call-back costs 0.40 without a lower price, leaving 100 - 0.40 = 99.60.
    EXPECT_DOUBLE_EQ(reply.value("data").toMap().value("money").toDouble(), 0.40);
    EXPECT_DOUBLE_EQ(balance(one, "api.walletHandler.getUserAccountInfo", {{"opt_uid", "1001"}}), 99.60);
    // Rung, then ended, each told with both ids to both users.
    for (servertest::SignedInUser* u : {&one, &two}) {
        // Waits for both notices, because the lines below read them by index.
        ASSERT_TRUE(waitUntil([&] { return pushesOf(*u, "notify_recall_phone_msg").size() >= 2; }));
        const auto notices = pushesOf(*u, "notify_recall_phone_msg");
        const QVariantMap rung = notices[0].value("content").toMap();
        EXPECT_EQ(rung.value("call_status").toInt(), 1);
        EXPECT_EQ(rung.value("id"), rung.value("_id"));
        EXPECT_EQ(rung.value("recall_phone_description"), recall.value("recall_phone_description"));
        EXPECT_EQ(notices[1].value("content").toMap().value("call_status").toInt(), 2);
        // The same _id in both notices ties the end of the call to its start.
        EXPECT_EQ(notices[1].value("content").toMap().value("_id"), rung.value("_id"));
    }
    EXPECT_TRUE(server.output().contains("会议电话"));
    // Someone else's wallet pays nothing; another's personal wallet neither.
    QVariantMap foreign = recall;
    foreign.insert("org_id", "1002");
    EXPECT_EQ(code(call(one, "api.phoneHandler.recallPhone", foreign)), 556);
    QVariantMap toSelf = recall;
    toSelf.insert("opt_uid", "1001");
    EXPECT_EQ(code(call(one, "api.phoneHandler.recallPhone", toSelf)), 400);
}

TEST_F(WalletTransferServer, AChargeOfAHundredLowersTheCallBackPrice) {
    start();
    // One hundredth under the bound, so no lower price may appear yet.
    charge(one, "99.99");
    EXPECT_TRUE(call(one, "api.walletHandler.getUserAccountInfo", {{"opt_uid", "1001"}}).value("data").toMap()
                    .value("preferentials").toList().isEmpty());
    charge(one, "100");
    const QVariantList offers = call(one, "api.walletHandler.getUserAccountInfo", {{"opt_uid", "1001"}})
                                    .value("data").toMap().value("preferentials").toList();
    ASSERT_EQ(offers.size(), 1);
    EXPECT_EQ(offers[0].toMap().value("app_type").toInt(), 1);
    EXPECT_DOUBLE_EQ(offers[0].toMap().value("unit_price").toDouble(), 0.30);
    EXPECT_GT(offers[0].toMap().value("expiration_time").toLongLong(), offers[0].toMap().value("modify_time").toLongLong());
    const QVariantMap reply = call(one, "api.phoneHandler.recallPhone", {{"opt_uid", "1002"}, {"org_id", "1001"}, {"deduct_type", 1}});
    // 0.30 in place of the usual 0.40 shows that the offer is applied to a call, not merely
    // listed.
    EXPECT_DOUBLE_EQ(reply.value("data").toMap().value("money").toDouble(), 0.30);
}

TEST_F(WalletTransferServer, EmptyWalletsRefuseWhatCostsMoney) {
    start({"--wallet", "short"});
    EXPECT_EQ(code(call(one, "api.phoneHandler.recallPhone", {{"opt_uid", "1002"}, {"org_id", "1001"}, {"deduct_type", 1}})),
              73102);
    EXPECT_EQ(code(call(one, "api.walletHandler.pellionTransferBetweenPerson",
                        {{"opt_uid", "1002"}, {"money", 1}, {"password", kRightPassword}})),
              73102);
    // Refused with 400 instead of 73102: an invoice is measured against charged money, and nothing
    // has been charged in this test.
    EXPECT_EQ(code(call(one, "api.walletHandler.applyInvoiceByUserWallet",
                        {{"money", 1}, {"password", kRightPassword}, {"invoice_title", "公司"}, {"address", "上海"}, {"phone", "021"}})),
              400);
}

// Pricing comes first and yields an order; publishing the notice with that order's _id is what
// takes the money from the organisation's wallet.
TEST_F(WalletTransferServer, PaidTextMessagesArePricedAndTakenFromTheOrganisationsWallet) {
    start();
    const QVariantMap scope{{"org_id", "1"}, {"org_notice_create_type", 1}, {"is_contain_this_org", 2},
                            {"to_org_user_levels", QVariantList{400}}, {"be_overdue_time", 0},
                            {"subordinate_immediate_org_ids", ""}, {"is_notify_all_users", 1}, {"sms_content", "请查看"}};
    const QVariantMap priced = call(one, "api.msgHandler.get_notice_sms_deduct_info", scope);
    ASSERT_EQ(code(priced), 200);
    const QVariantMap detail = priced.value("data").toMap().value("order_detail").toMap();
    EXPECT_TRUE(detail.value("is_charge").toBool());
    const int users = detail.value("user_count").toInt();
    // The number of recipients comes from the server, so the test does not depend on the size of
    // the demo organisation. It must be above 0, or the price checks would compare nothing with
    // nothing.
    ASSERT_GT(users, 0);
    // Multiples of 0.10 are not exact in binary, hence the tolerance. Three recipients would cost
    // 0.30 and leave 499.70.
    EXPECT_NEAR(detail.value("total_price").toDouble(), users * 0.10, 1e-9);
    const QVariantMap publish{{"org_id", "1"}, {"org_notice_create_type", "1"}, {"is_contain_this_org", "2"},
                              {"to_org_user_levels", QVariantList{400}}, {"org_notice_board_content", "有短信"},
                              {"org_notice_board_title", "停电"}, {"order_id", priced.value("data").toMap().value("_id")}};
    ASSERT_EQ(code(call(one, "api.noticeBoardHandler.send_org_notice_board_text_40", publish)), 200);
    EXPECT_NEAR(balance(one, "api.walletHandler.getOrgAccountInfo", {{"org_id", "1"}}), 500 - users * 0.10, 1e-9);
    const QVariantList trades = call(one, "api.walletHandler.getOrgTradeListBySeq", {{"org_id", "1"}, {"start_seq", "0"}, {"end_seq", "10"}})
                                    .value("data").toList();
    ASSERT_FALSE(trades.isEmpty());
    EXPECT_EQ(trades.first().toMap().value("order_type").toInt(), 2);
}

TEST_F(WalletTransferServer, InvoicesNeedThePasswordAndAChargedAmount) {
    start();
    charge(one, "30");
    const QVariantMap invoice{{"money", 20}, {"password", kRightPassword}, {"invoice_title", "佩利恩"}, {"address", "上海市"},
                              {"phone", "02100000000"}, {"remarks", ""}};
    QVariantMap wrong = invoice;
    wrong.insert("password", ShareMethodsCore::changeToSHA1("x"));
    EXPECT_EQ(code(call(one, "api.walletHandler.applyInvoiceByUserWallet", wrong)), 602);
    // Passing here also shows that the refused attempt used up nothing: had it counted, only 10 of
    // the 30 would remain, too little for 20.
    EXPECT_EQ(code(call(one, "api.walletHandler.applyInvoiceByUserWallet", invoice)), 200);
    EXPECT_EQ(code(call(one, "api.walletHandler.applyInvoiceByUserWallet", invoice)), 400);  // 10 left to invoice
    EXPECT_TRUE(server.output().contains("发票"));
    EXPECT_EQ(code(call(one, "api.walletHandler.getUsableAccountInfos_20", {{"opt_uid", "1001"}})), 200);
}

// Needs no server, so it stands outside the fixture. The two tables are declared separately, and a
// limit changed in one must be changed in the other for this to pass.
TEST(WalletTransferBounds, TheServersTableIsTheApps) {
    EXPECT_EQ(pserver::ServerLimits::kTransferRemark, FieldLimits::kTransferRemark);
    EXPECT_EQ(pserver::ServerLimits::kPasswordHash, FieldLimits::kPasswordHash);
    EXPECT_EQ(pserver::ServerLimits::kInvoiceTitle, FieldLimits::kInvoiceTitle);
    EXPECT_EQ(pserver::ServerLimits::kInvoiceAddress, FieldLimits::kInvoiceAddress);
    EXPECT_EQ(pserver::ServerLimits::kInvoicePhone, FieldLimits::kInvoicePhone);
    EXPECT_EQ(pserver::ServerLimits::kRecallDescription, FieldLimits::kRecallDescription);
    EXPECT_EQ(pserver::ServerLimits::kRequestId, FieldLimits::kRequestId);
}

}  // namespace
