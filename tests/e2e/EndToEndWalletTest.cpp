// Wallets across app processes: user 1 opens "我的钱包", charges 50.00 through the test
// payment's dialog and sees the server's confirmation, the new balance and the line on the
// notice list; a second charge cancelled in the dialog is refused and reported to the server as
// abandoned; user 3 charges organisation 1 and user 1's open notice list shows the line with 3's
// member name, without an alert.
// A qun's wallet opens from its chat's menu where the qun has one.
#include <sqlite3.h>

#include <QtCore/QDir>

#include "E2eFixture.h"
#include "TestHelpers.h"

namespace {

using e2e::DriverProcess;

using EndToEndWalletTest = e2e::EndToEndFixture;

auto homeShows(const QString& balance) {
    return [balance](const QVariantMap& e) { return e.value(QStringLiteral("balance")) == balance; };
}

auto noticesHold(const QString& line) {
    return [line](const QVariantMap& e) { return e.value(QStringLiteral("entries")).toStringList().contains(line); };
}

// The app's report of the newest personal charge of uid, as the server keeps it beside the order.
int reportedStatusOfNewest(const QString& dataDir, const QString& uid) {
    sqlite3* db = nullptr;
    int status = -1;
    if (sqlite3_open_v2(QDir(dataDir).filePath(QStringLiteral("server.sqlite")).toUtf8().constData(), &db,
                        SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        const char* sql =
            "SELECT COALESCE(t.client_status, -1) FROM wallet_trades t JOIN wallet_accounts a ON a.id = t.account_id "
            "WHERE a.kind = 1 AND a.owner = ? ORDER BY t.id DESC LIMIT 1";
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
            const QByteArray u = uid.toUtf8();
            sqlite3_bind_text(st, 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW) status = sqlite3_column_int(st, 0);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return status;
}

TEST_F(EndToEndWalletTest, ChargeConfirmCancelAndAnotherMembersCharge) {
    auto drivers = loggedInTogether({1, 3});
    DriverProcess& one = *drivers[0];
    DriverProcess& three = *drivers[1];

    const auto home = e2e::answerOf(one, QStringLiteral("wallet-mine"), QStringLiteral("wallet_home"));
    EXPECT_EQ(home.value(QStringLiteral("title")), QStringLiteral("我的钱包"));
    EXPECT_EQ(home.value(QStringLiteral("balance")), QStringLiteral("100.00"));

    const auto paying = e2e::answerOf(one, QStringLiteral("wallet-charge 50"), QStringLiteral("wallet_paying"));
    EXPECT_TRUE(paying.value(QStringLiteral("text")).toString().contains(QStringLiteral("50.00")));
    EXPECT_TRUE(paying.value(QStringLiteral("text")).toString().contains(QStringLiteral("不会产生任何真实扣款")));
    const auto paid = e2e::answerOf(one, QStringLiteral("wallet-pay confirm"), QStringLiteral("wallet_result"));
    EXPECT_EQ(paid.value(QStringLiteral("title")), QStringLiteral("充值成功"));
    const auto back = e2e::answerOf(one, QStringLiteral("wallet-see-balance"), QStringLiteral("wallet_home"), homeShows("150.00"));
    EXPECT_EQ(back.value(QStringLiteral("wallets")).toInt(), 1);
    EXPECT_FALSE(e2e::answerOf(one, QStringLiteral("wallet-notices"), QStringLiteral("wallet_notices"),
                               noticesHold(QStringLiteral("您给个人钱包充值50.00元")))
                     .isEmpty());

    e2e::answerOf(one, QStringLiteral("wallet-mine"), QStringLiteral("wallet_home"));
    e2e::answerOf(one, QStringLiteral("wallet-charge 10"), QStringLiteral("wallet_paying"));
    const auto cancelled = e2e::answerOf(one, QStringLiteral("wallet-pay cancel"), QStringLiteral("wallet_result"));
    EXPECT_EQ(cancelled.value(QStringLiteral("title")), QStringLiteral("充值失败"));
    EXPECT_TRUE(cancelled.value(QStringLiteral("alerts")).toStringList().contains(QStringLiteral("用户取消订单")));
    EXPECT_TRUE(e2e::answerOf(one, QStringLiteral("wallet-close-result"), QStringLiteral("wallet_result_closed"))
                    .value(QStringLiteral("gone"))
                    .toBool());

    // User 1 keeps the notice list open while 3 charges: the open list shows the new line.
    const int opened = one.count(QStringLiteral("wallet_notices"));
    one.command(QStringLiteral("wallet-notices"));
    ASSERT_TRUE(one.waitForNth(QStringLiteral("wallet_notices"), opened));

    const auto orgHome = e2e::answerOf(three, QStringLiteral("wallet-org 佩利恩总部"), QStringLiteral("wallet_home"));
    EXPECT_EQ(orgHome.value(QStringLiteral("title")), QStringLiteral("组织钱包"));
    EXPECT_EQ(orgHome.value(QStringLiteral("balance")), QStringLiteral("500.00"));
    e2e::answerOf(three, QStringLiteral("wallet-charge 20"), QStringLiteral("wallet_paying"));
    EXPECT_EQ(e2e::answerOf(three, QStringLiteral("wallet-pay confirm"), QStringLiteral("wallet_result"))
                  .value(QStringLiteral("title")),
              QStringLiteral("充值成功"));
    const auto seen = one.waitFrom(QStringLiteral("wallet_notices"), opened,
                                   noticesHold(QStringLiteral("[张伟]给[佩利恩总部]组织充值20.00元")), e2e::kStepMs);
    ASSERT_TRUE(seen);
    EXPECT_FALSE(seen->value(QStringLiteral("alerts")).toStringList().contains(QStringLiteral("充值成功")));

    // The cancelled payment reaches the server five seconds after the dialog closed.
    EXPECT_TRUE(testsupport::waitUntil([&] { return reportedStatusOfNewest(server.dataDir(), e2e::uidOf(1)) == 7; },
                                       e2e::kStepMs));
}

// The demo's first qun keeps a wallet of 50.00; user 2, a member of it and of the second qun
// (which has none), finds "群钱包" only in the first qun's chat menu.
TEST_F(EndToEndWalletTest, AQunsWalletOpensFromItsChatMenu) {
    auto two = loggedIn(2);
    const auto home = e2e::answerOf(*two, QStringLiteral("wallet-qun 1"), QStringLiteral("wallet_home"));
    EXPECT_EQ(home.value(QStringLiteral("title")), QStringLiteral("群钱包"));
    EXPECT_EQ(home.value(QStringLiteral("balance")), QStringLiteral("50.00"));
    const auto none = two->ask(QStringLiteral("wallet-qun 2"), QStringLiteral("error"));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->value(QStringLiteral("text")).toString(), QStringLiteral("the menu offers no 群钱包"))
        << none->value(QStringLiteral("text")).toString().toStdString();
}

}  // namespace
