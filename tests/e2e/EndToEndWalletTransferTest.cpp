// Transfers and the conference call-back across app processes: user 1 transfers 12.50 to
// user 2 from his wallet home, a wrong password first, and sees "转账成功" and his new balance;
// user 2 gets the notice line and the balance; both trade records list the transfer with their
// signs. Then user 1 starts "会议电话" to user 2 from their chat's call menu, sees the price
// 0.40 paid by his wallet, confirms, and both call logs get the call-back's row. The payment
// dialog of the call-back lies inside the window, and its pay button, pressed where the window
// shows it, pays.
#include "E2eFixture.h"
#include "TestHelpers.h"

namespace {

using e2e::DriverProcess;

using EndToEndWalletTransferTest = e2e::EndToEndFixture;

auto recordsHold(const QString& money) {
    return [money](const QVariantMap& e) {
        for (const QVariant& row : e.value(QStringLiteral("rows")).toList())
            if (row.toMap().value(QStringLiteral("money")) == money) return true;
        return false;
    };
}

auto callLogHolds(const QString& uid) {
    return [uid](const QVariantMap& e) {
        for (const QVariant& row : e.value(QStringLiteral("rows")).toList())
            if (row.toMap().value(QStringLiteral("uid")) == uid && row.toMap().value(QStringLiteral("kind")).toInt() == 1)
                return true;
        return false;
    };
}

TEST_F(EndToEndWalletTransferTest, TransferWithAWrongPasswordFirstThenACallBack) {
    auto drivers = loggedInTogether({1, 2});
    DriverProcess& one = *drivers[0];
    DriverProcess& two = *drivers[1];
    const QString twoUid = e2e::uidOf(2);
    const QString oneUid = e2e::uidOf(1);

    EXPECT_EQ(e2e::answerOf(one, QStringLiteral("wallet-mine"), QStringLiteral("wallet_home")).value(QStringLiteral("balance")),
              QStringLiteral("100.00"));
    const auto chooser = e2e::answerOf(one, QStringLiteral("wtr-open"), QStringLiteral("wtr_chooser"));
    EXPECT_EQ(chooser.value(QStringLiteral("rows")).toStringList().mid(0, 2),
              QStringList({QStringLiteral("通讯录中的朋友"), QStringLiteral("我所在组织")}));
    const auto form = e2e::answerOf(one, QStringLiteral("wtr-friend 李明"), QStringLiteral("wtr_form"));
    EXPECT_NE(form.value(QStringLiteral("target")), QStringLiteral("未知"));
    EXPECT_TRUE(form.value(QStringLiteral("balance")).toString().contains(QStringLiteral("100.00")));

    const auto wrong = e2e::answerOf(one, QStringLiteral("wtr-send 12.50 654321"), QStringLiteral("wtr_result"));
    EXPECT_TRUE(wrong.value(QStringLiteral("toasts")).toStringList().contains(QStringLiteral("密码输入错误，请重试")));
    EXPECT_TRUE(wrong.value(QStringLiteral("prompt")).toBool());
    const auto paid = e2e::answerOf(one, QStringLiteral("wtr-password 123456"), QStringLiteral("wtr_result"));
    EXPECT_EQ(paid.value(QStringLiteral("title")), QStringLiteral("转账成功"));
    const auto home = e2e::answerOf(one, QStringLiteral("wtr-see-balance"), QStringLiteral("wtr_home"));
    EXPECT_EQ(home.value(QStringLiteral("balance")), QStringLiteral("87.50"));

    // The receiver: the notice line, the balance, the trade with its plus sign.
    const auto notices = e2e::answerOf(two, QStringLiteral("wallet-notices"), QStringLiteral("wallet_notices"),
                                       [](const QVariantMap& e) {
                                           for (const QString& line : e.value(QStringLiteral("entries")).toStringList())
                                               if (line.contains(QStringLiteral("转账12.50元"))) return true;
                                           return false;
                                       });
    EXPECT_FALSE(notices.isEmpty());
    EXPECT_EQ(e2e::answerOf(two, QStringLiteral("wallet-mine"), QStringLiteral("wallet_home")).value(QStringLiteral("balance")),
              QStringLiteral("12.50"));
    EXPECT_FALSE(e2e::answerOf(two, QStringLiteral("wtr-records"), QStringLiteral("wtr_records"), recordsHold(QStringLiteral("+12.50元")))
                     .isEmpty());
    EXPECT_FALSE(e2e::answerOf(one, QStringLiteral("wtr-records"), QStringLiteral("wtr_records"), recordsHold(QStringLiteral("-12.50元")))
                     .isEmpty());

    // The call-back, paid by his own wallet at the full price.
    const auto recall = e2e::answerOf(one, QStringLiteral("wtr-recall 李明"), QStringLiteral("wtr_recall"));
    EXPECT_EQ(recall.value(QStringLiteral("price")), QStringLiteral("此次拨打会议电话，需要支付：0.40元"));
    ASSERT_FALSE(recall.value(QStringLiteral("rows")).toList().isEmpty());
    EXPECT_EQ(recall.value(QStringLiteral("rows")).toList().first().toMap().value(QStringLiteral("name")), QStringLiteral("我的钱包"));
    EXPECT_EQ(recall.value(QStringLiteral("selected")).toInt(), 0);
    const auto recalled = e2e::answerOf(one, QStringLiteral("wtr-recall-confirm"), QStringLiteral("wtr_recalled"));
    EXPECT_EQ(recalled.value(QStringLiteral("message")), QStringLiteral("稍后您将收到会议电话呼入，请接听并等待被叫方应答"));
    EXPECT_FALSE(e2e::answerOf(one, QStringLiteral("wtr-calls"), QStringLiteral("wtr_calls"), callLogHolds(twoUid)).isEmpty());
    EXPECT_FALSE(e2e::answerOf(two, QStringLiteral("wtr-calls"), QStringLiteral("wtr_calls"), callLogHolds(oneUid)).isEmpty());
    EXPECT_EQ(e2e::answerOf(one, QStringLiteral("wallet-mine"), QStringLiteral("wallet_home"),
                            [](const QVariantMap& e) { return e.value(QStringLiteral("balance")) == QStringLiteral("87.10"); })
                  .value(QStringLiteral("balance")),
              QStringLiteral("87.10"));
}

TEST_F(EndToEndWalletTransferTest, TheCallBacksPaymentDialogLiesInTheWindowAndItsPayButtonPays) {
    auto drivers = loggedInTogether({1, 2});
    DriverProcess& one = *drivers[0];

    const auto recall = e2e::answerOf(one, QStringLiteral("wtr-recall 李明"), QStringLiteral("wtr_recall"));
    EXPECT_EQ(recall.value(QStringLiteral("price")), QStringLiteral("此次拨打会议电话，需要支付：0.40元"));
    const QVariantList panel = recall.value(QStringLiteral("panel")).toList();
    const QVariantList window = recall.value(QStringLiteral("window")).toList();
    ASSERT_EQ(panel.size(), 4);
    ASSERT_EQ(window.size(), 2);
    const QRect shown(panel[0].toInt(), panel[1].toInt(), panel[2].toInt(), panel[3].toInt());
    const QRect inside(0, 0, window[0].toInt(), window[1].toInt());
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_TRUE(inside.contains(shown)) << "panel at " << shown.x() << "," << shown.y() << " " << shown.width() << "x"
                                        << shown.height() << " in a window of " << inside.width() << "x"
                                        << inside.height();

    // "确定" pressed where the person sees it: the server takes the payment and rings back.
    const auto recalled = e2e::answerOf(one, QStringLiteral("wtr-recall-confirm"), QStringLiteral("wtr_recalled"));
    EXPECT_EQ(recalled.value(QStringLiteral("message")), QStringLiteral("稍后您将收到会议电话呼入，请接听并等待被叫方应答"));
    EXPECT_EQ(e2e::answerOf(one, QStringLiteral("wallet-mine"), QStringLiteral("wallet_home"),
                            [](const QVariantMap& e) { return e.value(QStringLiteral("balance")) == QStringLiteral("99.60"); })
                  .value(QStringLiteral("balance")),
              QStringLiteral("99.60"));
}

// The call-back's qun wallet row shows what the server holds, and pays: 李明 (2), a member of
// the demo's first qun (50.00) who never opened its wallet, starts "会议电话" to 王建国 (1, a
// member too): the qun's row shows 50.00; chosen and confirmed, it pays the call (not refused as
// short of money); the next call-back's row shows the 49.60 left.
TEST_F(EndToEndWalletTransferTest, TheQunWalletRowShowsTheServersBalanceAndPays) {
    auto drivers = loggedInTogether({1, 2});
    DriverProcess& two = *drivers[1];
    const QString qun = QStringLiteral("项目讨论群");
    const auto qunRowShows = [qun](const QString& balance) {
        return [qun, balance](const QVariantMap& e) {
            for (const QVariant& row : e.value(QStringLiteral("rows")).toList())
                if (row.toMap().value(QStringLiteral("name")) == qun)
                    return row.toMap().value(QStringLiteral("balance")) == balance;
            return false;
        };
    };

    e2e::answerOf(two, QStringLiteral("wtr-recall 王建国"), QStringLiteral("wtr_recall"));
    EXPECT_TRUE(two.ask(QStringLiteral("wtr-recall-rows"), QStringLiteral("wtr_recall_rows"), qunRowShows(QStringLiteral("50.00元"))));
    e2e::answerOf(two, QStringLiteral("wtr-recall-pick ") + qun, QStringLiteral("wtr_recall_picked"));
    const auto recalled = e2e::answerOf(two, QStringLiteral("wtr-recall-confirm"), QStringLiteral("wtr_recalled"));
    EXPECT_EQ(recalled.value(QStringLiteral("message")), QStringLiteral("稍后您将收到会议电话呼入，请接听并等待被叫方应答"));

    e2e::answerOf(two, QStringLiteral("wtr-recall 王建国"), QStringLiteral("wtr_recall"));
    EXPECT_TRUE(two.ask(QStringLiteral("wtr-recall-rows"), QStringLiteral("wtr_recall_rows"), qunRowShows(QStringLiteral("49.60元"))));
}

}  // namespace
