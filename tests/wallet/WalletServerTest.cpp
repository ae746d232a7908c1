// The wallet logic of a signed-in app session against the real local server: charges paid
// through the desktop payment stand-in's dialog and confirmed by the server's pushed notice,
// cancelled and refused payments, the development server's path, lists read back from the
// store, and the server's own rules (signature, settling once, who may charge, amounts).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QtCore/QDir>

#include "AlertChecks.h"
#include "foundation/RtData.h"
#include "features/Wallet/Logic/PaymentSdk.h"
#include "features/Wallet/Logic/WalletLogic.h"
#include "features/Wallet/TradingRecord_VC.h"
#include "client/NoticeManager/NoticeCategoryManage_Chat.h"
#include "ServerProcess.h"
#include "stores/CD_Notice.h"
#include "stores/CD_NoticeManager.h"
#include "stores/CD_WalletAccount.h"
#include "stores/CD_WalletAccountManager.h"
#include "stores/CD_WalletTrade.h"
#include "stores/CD_WalletTradeManager.h"
#include "SignedInServerTest.h"
#include "client/GetData/FieldLimits.h"
#include "client/GetData/PNServerHelper.h"
#include "foundation/NotificationCenter.h"
#include "server/ServerTestClient.h"
#include "store/ObjectStore.h"
#include "ui/NavigationController.h"
#include "PhoneWindow.h"
#include "../../server/app/ServerLimits.h"

using testsupport::waitUntil;

namespace {

// A payment SDK that answers what the test says and records the orders it was given.
class ScriptedPaymentSdk : public PaymentSdk {
public:
    // This is what canPay() answers, whichever app is asked about. False plays a device without a
    // payment app.
    bool installed = true;
    QVariantMap result;
    // An empty list is the proof that the logic never handed an order over for payment.
    QStringList orders;
    bool canPay(const QString&) const override { return installed; }
    // The result is given back before this call returns, so code that starts a payment through
    // this SDK must be ready for its answer at once.
    void payOrder(const QString& order, const QString&, ResultCallback done) override {
        orders << order;
        done(result);
    }
};

// Signs in as demo user 1001 against a real local server and gathers the charge notices the app
// posts. Tests compare three views of an order: the answer of the wallet logic, the records in the
// app's store and the rows in the server's own database.
class WalletServerTest : public SignedInServerTest {
protected:
    WalletServerTest() : SignedInServerTest(QStringLiteral("13800000001"), QStringLiteral("1001")) {}
    // The session's HTTP requests go to the local server, whose port is known only at run time.
    void beforeLink(const QVariantMap&) override {
        session.setStrHttpHost("127.0.0.1");
        session.setStrHttpPort(QString::number(server.httpPort()));
    }
    void SetUp() override {
        SignedInServerTest::SetUp();
        if (HasFatalFailure()) return;
        // The observer is registered under `this`, the key by which TearDown takes it off again.
        platform::NotificationCenter::defaultCenter().addObserver(
            this, NoticeCategoryManage_Chat::kNotificationWalletCharged, [this](const platform::Notification& n) {
                chargedNotices << n.object.value<RtData>();
            });
    }
    // The observer goes first, because its lambda writes into a member of this fixture. The
    // payment SDK and the alert manager are shared by the whole process, so a scripted SDK or an
    // open dialog would otherwise be met by the next test. The base class closes the session last.
    void TearDown() override {
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        PaymentSdk::install(nullptr);
        AlertView_Manager::shared().removeAllAlertViews();
        SignedInServerTest::TearDown();
    }

    // Charges the personal wallet and waits for the one answer.
    RtData chargeMine(const QString& money) {
        // The callback holds this local by reference, so the function stays in its wait until the
        // answer has come. A second answer during that time is reported as a failure instead of
        // quietly replacing the first.
        std::optional<RtData> answer;
        WalletLogic::aliUserCharge(uid, money, [&](const RtData& r) {
            EXPECT_FALSE(answer.has_value()) << "answered twice";
            answer = r;
        });
        EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }));
        // If the wait runs out, a default RtData is returned, so the caller's checks fail without
        // reading an empty optional.
        return answer.value_or(RtData());
    }
    // One value of the server's own store, read beside it.
    QString serverValue(const char* sql, const QString& arg) {
        // `sql` takes one parameter, bound to `arg`, and the first column of the first row comes
        // back as text. An empty string stands for a failed open, a failed statement, no row or a
        // NULL, so queries on a column that may be NULL use COALESCE to tell that case apart.
        sqlite3* db = nullptr;
        QString out;
        // The running server owns this database. Opening it read-only keeps the test from changing
        // it or creating a file by mistake.
        if (sqlite3_open_v2(QDir(server.dataDir()).filePath("server.sqlite").toUtf8().constData(), &db,
                            SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
                const QByteArray a = arg.toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the bytes, so the binding does not depend on
                // how long the local array lives.
                sqlite3_bind_text(st, 1, a.constData(), int(a.size()), SQLITE_TRANSIENT);
                if (sqlite3_step(st) == SQLITE_ROW)
                    out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            }
            // The statement has to be finalised before the connection closes, or the close is
            // refused as busy. Both calls accept null, so they also serve the paths where opening
            // or preparing failed.
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return out;
    }
    double storedBalance() {
        // -1 means that the store has no account, which keeps it apart from an account whose
        // balance is 0.
        const auto a = WalletLogic::getUserWalletAccountInfoFromLocal(uid);
        return a ? a->account_balance() : -1;
    }

    QList<RtData> chargedNotices;
};


AlertView_Alert* paymentDialog() {
    // The dialog is told from other alerts of its class by its title. The result is null until the
    // order has come back from the server, so callers wait for it before they touch it.
    for (AlertView_Base* a : AlertView_Manager::shared().alertViews())
        if (auto* alert = qobject_cast<AlertView_Alert*>(a); alert && alert->title() == DesktopPaymentSdk::kDialogTitle)
            return alert;
    return nullptr;
}

TEST_F(WalletServerTest, AConfirmedTestPaymentIsCreditedByTheServerAndConfirmedByItsNotice) {
    std::optional<RtData> answer;
    WalletLogic::aliUserCharge(uid, "50", [&](const RtData& r) { answer = r; });
    ASSERT_TRUE(waitUntil([] { return paymentDialog() != nullptr; }));
    EXPECT_TRUE(paymentDialog()->message().contains("不会产生任何真实扣款"));
    EXPECT_TRUE(paymentDialog()->message().contains("50.00"));
    testsupport::tap(paymentDialog()->buttonWithTitle(DesktopPaymentSdk::kConfirm));
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->status());
    // The trade travels as a shared pointer inside a QVariant. value() gives null when something
    // else is stored there, which the next check catches.
    const auto trade = answer->data().value<std::shared_ptr<CD_WalletTrade>>();
    ASSERT_TRUE(trade);

    // The server's notice stores the settled trade, the balance and the one notice-list line.
    ASSERT_TRUE(waitUntil([&] { return chargedNotices.size() == 1; }));
    // The account is seeded with 100.00, and this charge of 50 brings it to 150.00. The app takes
    // the new balance from the notice, not by adding up itself.
    EXPECT_DOUBLE_EQ(storedBalance(), 150.0);
    EXPECT_EQ(CD_WalletTradeManager::getWalletTradeById(trade->x_id())->order_status(), WalletLogic::kStatusPaid);
    // The notice list line is filed under the order's own id, which is how it is found here.
    const auto line = CD_NoticeManager::getNoticeByMsgId(trade->x_id());
    ASSERT_TRUE(line);
    EXPECT_EQ(line->content(), "您给个人钱包充值50.00元");
    EXPECT_TRUE(testsupport::shownAlertMessages().contains("充值成功"));
    // Settled once by the provider; the app's report is kept beside the order.
    EXPECT_EQ(serverValue("SELECT order_status FROM wallet_trades WHERE id = ?", trade->x_id().mid(2)), "5");
    EXPECT_TRUE(waitUntil([&] {
        return serverValue("SELECT client_status FROM wallet_trades WHERE id = ?", trade->x_id().mid(2)) == "5";
    }));
}

TEST_F(WalletServerTest, ACancelledPaymentAnswersAtOnceAndIsReportedFiveSecondsLaterWithoutCredit) {
    // With the virtual clock in place before the charge, the delayed report cannot go out until
    // the test moves the time.
    platform::VirtualClock clock;
    std::optional<RtData> answer;
    WalletLogic::aliUserCharge(uid, "20.5", [&](const RtData& r) { answer = r; });
    ASSERT_TRUE(waitUntil([] { return paymentDialog() != nullptr; }));
    testsupport::tap(paymentDialog()->buttonWithTitle(DesktopPaymentSdk::kCancel));
    // There is no wait between the tap and this check, so cancelling has to answer within the tap
    // itself.
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->status());
    EXPECT_EQ(answer->code(), WalletLogic::kStatusAbandoned);
    EXPECT_EQ(answer->msg(), "用户取消订单");
    const auto trades = WalletLogic::getUserTradeListBySeqFromLocal(uid, 1);
    ASSERT_EQ(trades.size(), 1);
    const QString orderId = trades.first()->x_id();

    auto clientStatus = [&] {
        // An order without a report has NULL here. Turning it into -1 keeps "not reported" apart
        // from the empty string of a failed read.
        return serverValue("SELECT COALESCE(client_status, -1) FROM wallet_trades WHERE id = ?", orderId.mid(2));
    };
    // Real time passes but the virtual clock stands still, so a report sent too early would show
    // up here.
    testsupport::spin(50);
    EXPECT_EQ(clientStatus(), "-1");
    clock.advance(WalletLogic::kUploadDelayMs);
    EXPECT_TRUE(waitUntil([&] { return clientStatus() == "7"; }));
    // Reported, never credited: the balance is the seeded one.
    EXPECT_EQ(serverValue("SELECT balance_cents FROM wallet_accounts WHERE kind = 1 AND owner = ?", uid), "10000");
    EXPECT_TRUE(chargedNotices.isEmpty());
    // The order lists as given up, here and in the server's trade list, not as never processed.
    EXPECT_TRUE(waitUntil([&] {
        return CD_WalletTradeManager::getWalletTradeById(orderId)->order_status() == WalletLogic::kStatusAbandoned;
    }));
    EXPECT_EQ(serverValue("SELECT order_status FROM wallet_trades WHERE id = ?", orderId.mid(2)), "7");
    // A page read again from the server stores what the server says over the local record.
    std::optional<QList<WalletLogic::TradePtr>> page;
    // This read writes the server's records over the local ones. Had the server kept the order in
    // its first state, the local 7 would be lost here and the order would look open again.
    WalletLogic::getUserTradeListBySeqFromServer(uid, 0, 20, [&](const QList<WalletLogic::TradePtr>& l) { page = l; });
    ASSERT_TRUE(waitUntil([&] { return page.has_value(); }));
    ASSERT_EQ(page->size(), 1);
    EXPECT_EQ(page->first()->order_status(), WalletLogic::kStatusAbandoned);
}

TEST_F(WalletServerTest, WithoutAPaymentAppOrOnTheDevelopmentServer) {
    auto sdk = std::make_shared<ScriptedPaymentSdk>();
    sdk->installed = false;
    PaymentSdk::install(sdk);
    // The order is made on the server first and the missing app is noticed after that. The person
    // is told by the alert, so the answer has an empty message and a screen has nothing to repeat.
    RtData missing = chargeMine("8");
    EXPECT_FALSE(missing.status());
    EXPECT_EQ(missing.code(), 7);
    EXPECT_TRUE(missing.msg().isEmpty());
    EXPECT_TRUE(testsupport::shownAlertMessages().contains(WalletLogic::kNoPaymentAppText));
    EXPECT_TRUE(sdk->orders.isEmpty());
    // The id is taken before the next charge is made, while this order is still the latest in the
    // store.
    const QString missingId = WalletLogic::getUserTradeListBySeqFromLocal(uid, 1).first()->x_id();

    // The development server: paid at once without the payment service, reported as paid with
    // the order string, and still not credited by that report.
    PNServerHelper::shared().setServerType(PNServerHelper::Development);
    // The SDK still says that no payment app is installed, yet this charge succeeds, so the
    // development path does not ask it.
    RtData dev = chargeMine("9");
    // The server type is shared by the whole process, so it is put back at once and does not reach
    // the checks below or later tests.
    PNServerHelper::shared().setServerType(PNServerHelper::Production);
    EXPECT_TRUE(dev.status());
    const auto devTrade = dev.data().value<std::shared_ptr<CD_WalletTrade>>();
    ASSERT_TRUE(devTrade);
    EXPECT_TRUE(sdk->orders.isEmpty());
    const QString devId = devTrade->x_id();
    EXPECT_TRUE(waitUntil([&] {
        return serverValue("SELECT client_status FROM wallet_trades WHERE id = ?", devId.mid(2)) == "5";
    }));
    // With no payment service to write a result, the app composes one in the same form: 9000 as
    // the status and the order string, which begins with provider=, as the result.
    EXPECT_TRUE(serverValue("SELECT client_result FROM wallet_trades WHERE id = ?", devId.mid(2))
                    .startsWith("resultStatus = {9000}, memo={}, result={provider="));
    EXPECT_EQ(serverValue("SELECT balance_cents FROM wallet_accounts WHERE kind = 1 AND owner = ?", uid), "10000");
    // The charge without a payment app is looked at last. The later order's report has already
    // arrived by then, so one for this order has had time to come as well.
    EXPECT_EQ(serverValue("SELECT COALESCE(client_status, -1) FROM wallet_trades WHERE id = ?", missingId.mid(2)), "-1");
}

TEST_F(WalletServerTest, ATradePageIsReadBackFromTheStoreNotTakenFromTheReply) {
    WalletLogic::AccountPtr account;
    WalletLogic::getUserWalletAccountInfoFromServer(uid, [&](const WalletLogic::AccountPtr& a) { account = a; });
    ASSERT_TRUE(waitUntil([&] { return account != nullptr; }));
    EXPECT_DOUBLE_EQ(account->account_balance(), 100.0);
    // Thirty trades are put straight into the local store, unknown to the server. Their times rise
    // with i, so old29 is the newest of them and old0 the oldest.
    for (int i = 0; i < 30; ++i) {
        auto t = CD_WalletTradeManager::saveWithDictionary({{"_id", QStringLiteral("old%1").arg(i)},
                                                           {"order_type", 1},
                                                           {"modify_time", 1.0e12 + i},
                                                           {"relation_account_id", account->x_id()}});
        // A trade belongs to the account's list only through this link, and a single save after
        // the loop stores them all.
        account->addWalletTradeObject(t);
    }
    account->save();
    // Five orders the server lists, made on this session's own link.
    int made = 0;
    // The orders are requested on the bare link, past WalletLogic, so the app's charge code does
    // not handle them. Each reply with code 200 adds one to `made`.
    for (int i = 0; i < 5; ++i)
        link->requestWithRoute("api.walletHandler.aliUserCharge", {{"my_uid", uid}, {"opt_uid", uid}, {"money", "1"}},
                               [&](const QVariant& r) { made += r.toMap().value("code").toInt() == 200; });
    ASSERT_TRUE(waitUntil([&] { return made == 5; }));
    std::optional<QList<WalletLogic::TradePtr>> page;
    WalletLogic::getUserTradeListBySeqFromServer(uid, 0, 20, [&](const QList<WalletLogic::TradePtr>& l) { page = l; });
    ASSERT_TRUE(waitUntil([&] { return page.has_value(); }));
    // The server has five trades to send, yet the page holds the twenty asked for, because it is
    // read from the store after the reply was saved. The five new ones come first and fifteen old
    // ones fill it up, from old29 down to old15.
    ASSERT_EQ(page->size(), 20);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(page->at(i)->x_id().startsWith("wt")) << i;
    EXPECT_EQ(page->at(5)->x_id(), "old29");
    EXPECT_EQ(page->last()->x_id(), "old15");
}

TEST_F(WalletServerTest, TheTradeRecordsOfAYoungAccountPageAllItsTwentyFiveTrades) {
    // Twenty-five orders on the server, none of them on the device yet.
    int made = 0;
    // Each order has its own amount, from 1 to 25, so their descriptions differ and a trade shown
    // twice can be noticed below.
    for (int i = 0; i < 25; ++i)
        link->requestWithRoute("api.walletHandler.aliUserCharge",
                               {{"my_uid", uid}, {"opt_uid", uid}, {"money", QString::number(i + 1)}},
                               [&](const QVariant& r) { made += r.toMap().value("code").toInt() == 200; });
    ASSERT_TRUE(waitUntil([&] { return made == 25; }));
    WalletLogic::AccountPtr account;
    // The account is fetched first, so it is in the store when the record screen opens and has
    // trades to attach to it.
    WalletLogic::getUserWalletAccountInfoFromServer(uid, [&](const WalletLogic::AccountPtr& a) { account = a; });
    ASSERT_TRUE(waitUntil([&] { return account != nullptr; }));

    testsupport::PhoneWindow phone;
    auto* nav = phone.nav();
    auto* records = new TradingRecord_VC;
    records->setWalletType(WalletLogic::kUserWallet);
    records->setOperationId(uid);
    nav->pushViewController(records, false);
    // Ending the transition by hand puts the screen in place without waiting for an animation.
    nav->finishTransition();
    // Ten a page, pulled at the footer, until the server has no more.
    for (int page = 1; page <= 3; ++page) {
        // loadIndex counts what was asked for and not what came, so it reads 10, 20 and 30 while
        // the list holds 10, 20 and 25. The third page brings five, fewer than ten, and that marks
        // the list as complete. Waiting for the index also keeps the next pull from starting while
        // a page is still loading.
        ASSERT_TRUE(waitUntil([&] { return records->loadIndex() == page * 10; })) << page;
        EXPECT_EQ(records->trades().size(), std::min(page * 10, 25)) << page;
        EXPECT_EQ(records->isAllLoaded(), page == 3) << page;
        if (page < 3) records->pullRefreshTableDidTriggerRefresh(1);
    }
    // A set drops repeats, so 25 entries mean that no page overlapped another and none was
    // skipped.
    QSet<QString> shown;
    for (const auto& t : records->trades()) shown.insert(t->order_description());
    EXPECT_EQ(shown.size(), 25);
}

TEST_F(WalletServerTest, TheServerSettlesOnlySignedOrdersOnceAndOnlyForThoseAllowed) {
    // This client speaks to the server directly, so the app's own checks of amounts and rights
    // cannot hide a missing one on the server.
    servertest::SignedInUser me = servertest::signInDemoUser(server.httpPort(), server.wsPort(), 1);
    auto code = [&](const char* route, const QVariantMap& body) {
        QVariantMap b = body;
        b.insert("my_uid", uid);
        return me.link->request(route, b)->value("code").toInt();
    };
    // Amounts as typed: digits with at most two decimals, above zero, of a bounded length.
    const struct {
        const char* money;
        int code;
    } amounts[] = {{".", 400}, {"0", 400}, {"0.00", 400}, {"0.001", 400}, {"1e5", 400}, {"12abc", 400},
                   {"-5", 400}, {"0.01", 200}, {"5.", 200}, {"12345678901234567", 413}};
    for (const auto& a : amounts)
        EXPECT_EQ(code("api.walletHandler.aliUserCharge", {{"opt_uid", uid}, {"money", a.money}}), a.code) << a.money;
    // Someone else's personal wallet, a qun one did not create, an organisation one is not in.
    EXPECT_EQ(code("api.walletHandler.aliUserCharge", {{"opt_uid", "1002"}, {"money", "1"}}), 403);
    EXPECT_EQ(code("api.walletHandler.aliGroupCharge", {{"qid", "2"}, {"money", "1"}}), 403);
    EXPECT_EQ(code("api.walletHandler.aliOrgCharge", {{"org_id", "6"}, {"money", "1"}}), 403);
    EXPECT_EQ(code("api.walletHandler.getUserAccountInfo", {{"opt_uid", "1002"}}), 403);

    const auto order = me.link->request("api.walletHandler.aliOrgCharge",
                                        {{"my_uid", uid}, {"org_id", "1"}, {"money", "20"}});
    const QString orderString = order->value("data").toMap().value("payment_info").toMap()
                                    .value("ali_payment_info").toMap().value("alipay_sign").toString();
    // An empty order would also be refused by the provider, and the forged case below would then
    // pass for the wrong reason.
    ASSERT_FALSE(orderString.isEmpty());
    servertest::HttpClient http(server.httpPort());
    QString forged = orderString;
    // Only the amount changes, from 20.00 to 2000.00, and the signature stays as it was made for
    // the original text, so the two no longer match.
    forged.replace("amount=20.00", "amount=2000.00");
    EXPECT_EQ(http.post("fakepay", {{"order_string", forged}}).json().value("code").toInt(), 403);
    // The true order is still accepted after the forged one, so a refusal does not use the order
    // up. Sent again it gives 409, as it is already settled.
    EXPECT_EQ(http.post("fakepay", {{"order_string", orderString}}).json().value("code").toInt(), 200);
    EXPECT_EQ(http.post("fakepay", {{"order_string", orderString}}).json().value("code").toInt(), 409);
    // 52000 cents are the 50000 the organisation had and the 2000 of this order. A second credit
    // would have made it 54000.
    EXPECT_EQ(serverValue("SELECT balance_cents FROM wallet_accounts WHERE kind = 2 AND owner = ?", "1"), "52000");
}

TEST_F(WalletServerTest, ShortWalletsStartEmpty) {
    // The session is closed by hand before its server stops, so that it does not lose its link in
    // the middle of the test.
    TearDown();
    server.stop();
    testsupport::ServerProcess shortServer;
    ASSERT_TRUE(shortServer.start({"--wallet", "short"})) << shortServer.output().toStdString();
    servertest::SignedInUser me = servertest::signInDemoUser(shortServer.httpPort(), shortServer.wsPort(), 1);
    // The account itself exists and answers with 200. Only its balance is zero, which is not the
    // same as a missing account.
    const auto account = me.link->request("api.walletHandler.getOrgAccountInfo", {{"my_uid", "1001"}, {"org_id", "1"}});
    EXPECT_EQ(account->value("code").toInt(), 200);
    EXPECT_DOUBLE_EQ(account->value("data").toMap().value("account_balance").toDouble(), 0.0);
    // GoogleTest calls TearDown once more after the body, so the fixture has to be set up again
    // for it to have something to close.
    SetUp();
}

TEST(WalletResults, PaymentResultsMapToOrderStatusesAndMessages) {
    // The status may arrive as a number or as text, and both forms of 9000 give 5. 8000 becomes 1
    // and 6001 becomes 7. A code without a meaning of its own, a text that is no number and a
    // missing status all become 6.
    const struct {
        QVariant resultStatus;
        int status;
        const char* message;
    } cases[] = {{9000, 5, ""},           {QStringLiteral("9000"), 5, ""}, {8000, 1, "订单处理中"},
                 {QStringLiteral("6001"), 7, "用户取消订单"}, {4000, 6, ""}, {QStringLiteral("abc"), 6, ""},
                 {QVariant(), 6, ""}};
    for (const auto& c : cases) {
        const QVariantMap result{{"resultStatus", c.resultStatus}};
        const int status = WalletLogic::orderStatusForPaymentResult(result);
        EXPECT_EQ(status, c.status) << c.resultStatus.toString().toStdString();
        // Only the processing and the cancelled status have a message of their own. Paid and
        // failed give an empty one.
        EXPECT_EQ(WalletLogic::messageForOrderStatus(status), QString::fromUtf8(c.message));
    }
}

TEST(WalletBounds, TheServersTableIsTheApps) {
    // The app and the server each keep their own table of bounds. If the server's became smaller,
    // it would refuse input that the app had let through, so a change to one has to be made in
    // both.
    EXPECT_EQ(pserver::ServerLimits::kChargeMoney, FieldLimits::kChargeMoney);
    EXPECT_EQ(pserver::ServerLimits::kPaymentResult, FieldLimits::kPaymentResult);
    EXPECT_EQ(pserver::ServerLimits::kOrderString, FieldLimits::kOrderString);
}

}  // namespace
