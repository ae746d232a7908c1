// The wallet screens as a person meets them, against the test server: the order alert's
// timing, the amount field, the waiting view's life, the wallet home's balance texts and rows,
// the promotion page on a device's first charge, the hub's checks and the way back after a
// charge.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include "AlertChecks.h"
#include "RenderChecks.h"
#include "foundation/RtData.h"
#include "features/Wallet/AlertView_TradeResult.h"
#include "client/NoticeManager/NoticeCategory_New.h"
#include "client/NoticeManager/NoticeHandlerRegistry.h"
#include "features/Wallet/ChargeAvdert_VC.h"
#include "features/Wallet/Charge_VC.h"
#include "features/Wallet/Logic/PaymentSdk.h"
#include "features/Wallet/Logic/WalletLogic.h"
#include "features/Wallet/WalletHander.h"
#include "features/Wallet/Wallet_VC.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_QunManager.h"
#include "stores/CD_UserManager.h"
#include "stores/CD_WalletAccount.h"
#include "stores/CD_WalletAccountManager.h"
#include "stores/CoreDataModelManagerBase.h"
#include "stores/DBDataAccess.h"
#include "stores/DBDataAccess_New.h"
#include "stores/StorageSession.h"
#include "TestHelpers.h"
#include "TestServer.h"
#include "WalletScreensFixture.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetDataHooks.h"
#include "uikit/SDProgressView.h"
#include "uikit/UINotify.h"
#include "client/NoticeManager/NoticeCategoryManage_Chat.h"
#include "foundation/Clock.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "store/ObjectStore.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

using testsupport::waitUntil;

namespace {

// Adds to the shared wallet fixture a pushed charge screen and a canned charge order, so that a
// test can take a charge from the amount field to its result without a payment app or an outside
// service.
class WalletScreens : public testsupport::WalletScreensFixture {
protected:
    // An ASSERT that fails in the base SetUp returns from that function alone, so the failure is
    // asked for before this one goes on. The flag lives in the user defaults, which outlast one
    // test. Put back to false, it makes the test start as on a device that has not charged yet,
    // and the promotion test depends on that.
    void SetUp() override {
        WalletScreensFixture::SetUp();
        if (HasFatalFailure()) return;
        platform::UserDefaults::standard().setBool(false, Wallet_VC::kChargeNotFirstTimeKey);
    }
    // The type and the owner are set before the push, so they are in place by the time the screen
    // is shown. By default it charges the test user's own wallet.
    Charge_VC* chargeScreen(quint64 type = WalletLogic::kUserWallet, const QString& owner = kWalletMe) {
        auto* charge = new Charge_VC;
        charge->setWalletType(type);
        charge->setOperationId(owner);
        return push(charge);
    }
    // The charge route answers with an order for `amount`, paid through this test server's own
    // payment provider.
    void serveChargeOrder(const QString& orderId, const QString& amount, double money) {
        // The order is one line of fields joined by &. With the id wt7 and the amount 5.00 it ends
        // in order_id=wt7&amount=5.00&sign=ab, and its provider field leads the payment back to
        // this server's fakepay path.
        const QString order = QStringLiteral("provider=http://%1:%2/fakepay&order_id=%3&amount=%4&sign=ab")
                                  .arg(server.host())
                                  .arg(server.httpPort())
                                  .arg(orderId, amount);
        // `money` is the number stored with the trade and `amount` is the text inside the order
        // string. They are passed separately, so a caller has to keep them equal, as 5 and "5.00".
        const QVariantMap trade{{"_id", orderId},        {"order_type", 1},
                                {"order_status", 0},     {"money", money},
                                {"relation_account_id", "wa1001"},
                                {"payment_info", QVariantMap{{"ali_payment_info", QVariantMap{{"alipay_sign", order}}}}}};
        server.replyTo("api.walletHandler.aliUserCharge", {{"code", 200}, {"data", trade}});
    }
};

TEST_F(WalletScreens, TheOrderAlertShowsOnlyForAnOrderSlowerThanASecond) {
    // The clock has to exist before the charge starts, so that the alert's timer runs on it. Time
    // then moves only through advance(), which lets the test stop exactly at the one second limit.
    platform::VirtualClock clock;
    QList<QVariant> held;
    // Returning no value leaves the request unanswered. Its id is kept, so the test itself decides
    // at which virtual moment the reply goes out.
    server.onRoute("api.walletHandler.aliUserCharge", [&](const testsupport::WsFrame& f) {
        held << f.id;
        return std::optional<QVariantMap>();
    });
    // A refusal ends the charge at the order, so no payment dialog joins the alerts that are
    // searched below.
    const QVariantMap refused{{"code", 400}, {"error_string", "请输入有效的金额"}};
    const QString alertText = WalletLogic::kOrderAlertText;
    std::optional<RtData> answer;
    WalletLogic::aliUserCharge(kWalletMe, "5", [&](const RtData& r) { answer = r; });
    // The request travels over a real socket, so its arrival is waited for in real time before the
    // virtual clock is moved.
    ASSERT_TRUE(waitUntil([&] { return held.size() == 1; }));
    clock.advance(500);
    server.reply(held[0], refused);
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->code(), 400);
    // This reaches 2500 ms after the request. A timer left running by the answer at 500 ms would
    // have fired by now and shown the alert.
    clock.advance(2000);
    EXPECT_FALSE(testsupport::shownAlertMessages().contains(alertText));

    // Without the reset, the last wait of this test would be met at once by the first charge's
    // answer.
    answer.reset();
    WalletLogic::aliUserCharge(kWalletMe, "5", [&](const RtData& r) { answer = r; });
    ASSERT_TRUE(waitUntil([&] { return held.size() == 2; }));
    // 999 ms is still within the second and shows nothing. The one millisecond after it completes
    // the second and brings the alert.
    clock.advance(999);
    EXPECT_FALSE(testsupport::shownAlertMessages().contains(alertText));
    clock.advance(1);
    EXPECT_TRUE(testsupport::shownAlertMessages().contains(alertText));
    clock.advance(2000);
    server.reply(held[1], refused);
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    // An alert that is animating away may still be in the manager's list, so one that is hiding
    // counts as gone.
    for (AlertView_Base* a : AlertView_Manager::shared().alertViews()) {
        auto* alert = qobject_cast<AlertView_Alert*>(a);
        EXPECT_FALSE(alert && alert->message() == alertText && !alert->isHiding()) << "the order alert stays";
    }
}

TEST_F(WalletScreens, TheAmountFieldTakesOnlyAnAmountAndSendsItNormalised) {
    Charge_VC* charge = chargeScreen();
    QLineEdit* field = charge->textField();
    // `typed` goes in key by key, `shown` is what the field must hold afterwards and `enabled` is
    // the state of the charge button. A refused key is dropped and the ones after it still count:
    // "1e5" loses its e and becomes 15, and "1.234" loses its third decimal. A leading dot gains a
    // zero, a leading zero gives way to the next digit, and an amount of zero leaves the button
    // off.
    const struct {
        const char* typed;
        const char* shown;
        bool enabled;
    } cases[] = {{".", "0.", false},     {"05", "5", true},       {"0.05", "0.05", true}, {"1.234", "1.23", true},
                 {"1..2", "1.2", true},   {"12abc", "12", true},   {"1e5", "15", true},    {"0", "0", false},
                 {"0.00", "0.00", false}, {"0.01", "0.01", true}};
    for (const auto& c : cases) {
        field->clear();
        field->setFocus();
        // One key event is sent per character, so each is judged against the text already there.
        // For "1..2" the second dot is refused and the 2 still lands, giving 1.2.
        QTest::keyClicks(field, QString::fromUtf8(c.typed));
        EXPECT_EQ(field->text(), QString::fromUtf8(c.shown)) << c.typed;
        EXPECT_EQ(charge->chargeBtn()->isEnabled(), c.enabled) << c.typed;
    }
    // A pasted text is held to the same rule.
    field->clear();
    // insert() puts the text in as a single edit, so it is refused as a whole and the field stays
    // empty, whereas the same characters typed one by one leave 12.
    field->insert(QStringLiteral("12abc"));
    EXPECT_TRUE(field->text().isEmpty());

    field->clear();
    // "5." is a legal state while typing, because decimals may follow. The request must carry
    // plain "5", so the trailing dot is taken off between the field and the frame.
    QTest::keyClicks(field, "5.");
    testsupport::tap(charge->chargeBtn());
    const auto frame = server.waitForFrame("api.walletHandler.aliUserCharge");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body.value("money"), "5");
    ASSERT_TRUE(charge->loadingAlertView());
    EXPECT_EQ(charge->loadingAlertView()->textLabel()->text(), Charge_VC::kChargingText);
}

TEST_F(WalletScreens, AWaitingViewLivesItsOwnFifteenSeconds) {
    platform::VirtualClock clock;
    Charge_VC* charge = chargeScreen();
    // The first view opens at 0 ms and would run out at 15000. It is taken down at 5000 by a
    // cancelled payment's result, and its timer must not reach the view that comes after it.
    charge->_showLoadingViewWithText(Charge_VC::kChargingText);
    clock.advance(5000);
    charge->_showResultViewWithRtData(RtData::data({}, 7, "用户取消订单"));
    EXPECT_FALSE(charge->loadingAlertView());
    clock.advance(5000);
    charge->_showLoadingViewWithText(Charge_VC::kChargingText);
    // QPointer turns null when its object is deleted, so it tells whether this very view is still
    // alive. The comparison below then shows that the screen still holds the same one.
    QPointer<SDProgressView> second = charge->loadingAlertView();
    clock.advance(6000);  // past the first view's fifteen seconds
    EXPECT_TRUE(second);
    EXPECT_EQ(charge->loadingAlertView(), second.data());
    // The second view opened at 10000 ms, so its own end is at 25000, which is 16000 plus these
    // 9000.
    clock.advance(9000);
    EXPECT_FALSE(charge->loadingAlertView());

    // The server's confirmation may come before the payment's own answer: nothing waits then.
    charge->_handleChargeSuccess(RtData::data(QVariant(), 200, QString()));
    // The order of these two calls is the point. A waiting view opened by the second would wait
    // for a confirmation that has already come.
    charge->_handleChargeResult(RtData::data(QVariant(), 200, QString()));
    EXPECT_FALSE(charge->loadingAlertView());
}

TEST_F(WalletScreens, AChargeWhosePaymentIsAnsweredLateShowsOnlyItsTrueResult) {
    platform::VirtualClock clock;
    GetData::data().setStrHttpHost(server.host());
    GetData::data().setStrHttpPort(QString::number(server.httpPort()));
    // An order paid through this test server's own provider, which keeps the payment waiting.
    serveChargeOrder("wt7", "5.00", 5);
    server.replyTo("api.walletHandler.uploadAliPaymentResult", {{"code", 200}});
    // hold() keeps the HTTP request open without a reply, so the payment's wait can end only
    // through the virtual clock.
    server.onHttp("fakepay", [](const testsupport::HttpRequestRecord&) { return testsupport::HttpReply::hold(); });
    const auto resultShown = [](const QString& title) { return testsupport::shownAlertReading(title) != nullptr; };
    // The dialog is looked up anew on each call, because it does not exist until the order has
    // been answered. The result may be null, so the wait below tests the pointer before reading
    // the title.
    const auto paymentDialog = [] { return testsupport::lastAlertOf<AlertView_Alert>(); };

    Charge_VC* charge = chargeScreen();
    QTest::keyClicks(charge->textField(), "5");
    testsupport::tap(charge->chargeBtn());
    // The title is compared because the order alert is an AlertView_Alert too, and the newest
    // alert need not be the payment dialog.
    ASSERT_TRUE(waitUntil([&] { return paymentDialog() && paymentDialog()->title() == DesktopPaymentSdk::kDialogTitle; }));
    testsupport::tap(paymentDialog()->buttonWithTitle(DesktopPaymentSdk::kConfirm));
    ASSERT_TRUE(server.waitForHttp("fakepay"));
    // The provider does not answer within the payment's wait: the outcome is not known, so
    // nothing is called failed.
    clock.advance(10000);
    // Advancing the clock fires the timers, but what they set off may still be queued in the event
    // loop. Looking at the screen without this turn could miss a failure alert that is about to
    // appear.
    testsupport::spin(100);
    EXPECT_FALSE(resultShown(AlertView_TradeResult::kChargeFailTitle));
    // An unknown outcome keeps the waiting view up and changes its text from charging to
    // processing. Taking it down here would leave the person with no sign that the charge is still
    // open.
    ASSERT_TRUE(charge->loadingAlertView());
    EXPECT_EQ(charge->loadingAlertView()->textLabel()->text(), Charge_VC::kProcessingText);

    // The server's notice of the settled order gives the one result.
    platform::NotificationCenter::defaultCenter().post(
        NoticeCategoryManage_Chat::kNotificationWalletCharged,
        QVariant::fromValue(RtData::data(QVariant(), RtData::kSuccessCode, QString())));
    // No turn of the event loop lies between the post and this check, so the result has to be
    // shown while the notice is being delivered.
    EXPECT_TRUE(resultShown(AlertView_TradeResult::kChargeSuccessTitle));
    EXPECT_FALSE(charge->loadingAlertView());
    // A full waiting time passes after the result. If the notice had left the processing view's
    // timer running, it would now put the in-process message on top of the success.
    clock.advance(Charge_VC::kWaitingTimeoutMs);
    testsupport::spin(50);
    EXPECT_FALSE(resultShown(AlertView_TradeResult::kChargeFailTitle));
    EXPECT_FALSE(testsupport::shownAlertMessages().contains(Charge_VC::kProcessingResultText));
}

// The test payment's dialog, for a large amount, shows every line of its text whole on the phone
// window: the panel holds the wrapped text, nothing of it is cut off.
TEST_F(WalletScreens, TheTestPaymentDialogShowsItsWholeText) {
    platform::VirtualClock clock;
    // An amount of seven digits and a long order id make the dialog's lines long enough to put its
    // wrapping to the test.
    serveChargeOrder("wt1234567890", "99999.99", 99999.99);
    const auto paymentDialog = [] { return testsupport::lastAlertOf<AlertView_Alert>(); };

    Charge_VC* charge = chargeScreen();
    QTest::keyClicks(charge->textField(), "99999.99");
    testsupport::tap(charge->chargeBtn());
    ASSERT_TRUE(waitUntil([&] { return paymentDialog() && paymentDialog()->title() == DesktopPaymentSdk::kDialogTitle; }));
    // The panel pops in through three phases. The clock is run past all of them, with 50 ms to
    // spare, so the texts are measured at the panel's final size and not at a scaled one.
    clock.advance(AlertView_Base::kPopInPhase1Ms + AlertView_Base::kPopInPhase2Ms + AlertView_Base::kPopInPhase3Ms + 50);
    testsupport::spin(20);
    AlertView_Alert* dialog = paymentDialog();
    EXPECT_TRUE(dialog->message().contains(QStringLiteral("99999.99"))) << dialog->message().toStdString();
    EXPECT_TRUE(dialog->message().contains(QStringLiteral("wt1234567890")));
    // The helper returns the texts that do not fit, so an empty list is the pass and the joined
    // list names the offenders in the failure message.
    const QStringList clipped = rendercheck::clippedTexts(dialog);
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join('\n').toStdString();
    testsupport::renderToPng(dialog->window(), QStringLiteral("wallet_test_payment_dialog"));
    // Cancelling answers the dialog, so the payment does not stay open when the test ends.
    testsupport::tap(dialog->buttonWithTitle(DesktopPaymentSdk::kCancel));
}

TEST_F(WalletScreens, AChargeInProcessThatIsNeverConfirmedIsToldAsInProcess) {
    platform::VirtualClock clock;
    Charge_VC* charge = chargeScreen();
    charge->_showLoadingViewWithText(Charge_VC::kChargingText);
    // A processing status is neither success nor failure. The view is kept and only its text
    // changes, since the server's notice may still settle the order.
    charge->_handleChargeResult(RtData::data({}, WalletLogic::kStatusProcessing, "订单处理中"));
    ASSERT_TRUE(charge->loadingAlertView());
    EXPECT_EQ(charge->loadingAlertView()->textLabel()->text(), Charge_VC::kProcessingText);
    // The whole wait passes with no notice. The screen must then stop waiting and say that the
    // order is in process, because calling it failed could lead to a second payment.
    clock.advance(Charge_VC::kWaitingTimeoutMs);
    EXPECT_FALSE(charge->loadingAlertView());
    EXPECT_TRUE(testsupport::shownAlertMessages().contains(Charge_VC::kProcessingResultText));
    EXPECT_FALSE(testsupport::shownAlertReading(AlertView_TradeResult::kChargeFailTitle));
}

TEST_F(WalletScreens, TheChargeScreenRefusesAnUnknownOrganisationAndABadAmount) {
    // No organisation 77 is stored here, so the person's right to charge its wallet cannot be
    // shown and the screen answers with a toast.
    Charge_VC* org = chargeScreen(WalletLogic::kOrgWallet, "77");
    org->textField()->setText("5");
    // The click handler is called directly, past the button and its enabled state, so the
    // handler's own checks are what is tested.
    org->_handleChargeBtnClick();
    EXPECT_EQ(toasts, QStringList{Charge_VC::kNoRightText});
    nav->popViewController(false);
    Charge_VC* mine = chargeScreen();
    // setText() stands in for an amount that is still half typed. "0." is a text the field allows,
    // so the handler has to refuse it by itself.
    mine->textField()->setText("0.");
    mine->_handleChargeBtnClick();
    EXPECT_EQ(toasts.last(), Charge_VC::kBadAmountText);
    EXPECT_TRUE(server.frames("api.walletHandler.aliUserCharge").isEmpty());

    // Typed 0.00 the button takes no press, and it looks so: lighter than with an amount.
    auto centre = [&] {
        // The picture is grabbed from the parent, so what lies behind a see-through button counts
        // in the colour. The sample is taken at half the width but four pixels below the top edge,
        // away from the middle where a title is drawn.
        platform::Button* b = mine->chargeBtn();
        return b->parentWidget()->grab(b->geometry()).toImage().pixelColor(b->width() / 2, 4);
    };
    mine->textField()->clear();
    QTest::keyClicks(mine->textField(), "5");
    ASSERT_TRUE(mine->chargeBtn()->isEnabled());
    // The colour is read while the button is live and kept, because the same button is switched
    // off before the comparison.
    const QColor live = centre();
    mine->textField()->clear();
    QTest::keyClicks(mine->textField(), "0.00");
    EXPECT_FALSE(mine->chargeBtn()->isEnabled());
    // QColor's lightness runs from 0 to 255, so a step of more than 40 is a difference the eye can
    // see and not a rounding effect.
    EXPECT_GT(centre().lightness(), live.lightness() + 40) << "a button that does nothing looks it";
    testsupport::tap(mine->chargeBtn());
    EXPECT_TRUE(server.frames("api.walletHandler.aliUserCharge").isEmpty());
}

TEST(WalletHome, BalancesShowInYuanUpToAMillionThenInTenThousands) {
    // Exactly 1000000 still shows in yuan, and one cent more switches the unit: 1000000.01 / 10000
    // rounds to 100.00. 1234567.8 gives 123.45678, shown as 123.46, and 99999999 gives 9999.9999,
    // which rounds up to 10000.00 and keeps its unit.
    const struct {
        double balance;
        const char* text;
        const char* unit;
    } cases[] = {{0, "0.00", "元"},           {1000000, "1000000.00", "元"}, {1000000.01, "100.00", "万元"},
                 {1234567.8, "123.46", "万元"}, {99999999.0, "10000.00", "万元"}};
    for (const auto& c : cases) {
        const auto [text, unit] = Wallet_VC::balanceTexts(c.balance);
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.balance;
        EXPECT_EQ(unit, QString::fromUtf8(c.unit)) << c.balance;
    }
}

TEST_F(WalletScreens, TransferIsRightAboveVipAndNeverForAQun) {
    CD_OrganizationManager::saveWithDictionary({{"org_id", "1"}, {"org_name", "佩利恩总部"}});
    // `kind` is the wallet type: 1 for a person, 2 for an organisation, 3 for a qun. A person
    // needs no level. For an organisation 300 is enough and 200 is not. The last row keeps the
    // level of 400 that passes for kind 2, so its refusal comes from the kind alone.
    const struct {
        quint64 kind;
        const char* owner;
        int level;  // 0: no member record
        bool can;
    } cases[] = {{1, "1001", 0, true},  {2, "1", 400, true}, {2, "1", 300, true}, {2, "1", 200, false},
                 {2, "1", 100, false}, {2, "1", 0, false},   {3, "1", 400, false}};
    for (const auto& c : cases) {
        // The cases share one store. Without this the member saved by the case before would
        // remain, and the case with level 0 would find a record.
        for (const auto& m : CD_OrganizationUserManager::getOrganizationUsersByOrgId("1")) m->deleteObject();
        if (c.level) CD_OrganizationUserManager::saveWithDictionary({{"uid", kWalletMe}, {"org_id", "1"}, {"org_user_level", c.level}}, "1");
        // The screen is built but never pushed, as the answer depends on the type, the owner and
        // the stored records and not on a view.
        Wallet_VC wallet;
        wallet.setWalletType(c.kind);
        wallet.setOperationId(c.owner);
        EXPECT_EQ(wallet.isCanTransfer(), c.can) << c.kind << " " << c.level;
    }
}

TEST_F(WalletScreens, TheFirstChargeOfTheDeviceShowsThePromotionOnce) {
    // The stored balance equals the one the server returns below, so the label reads 100.00 both
    // before and after the screen's refresh.
    storedAccount(kWalletMe, 1, 100);
    CD_UserManager::saveWithDictionary({{"uid", kWalletMe}, {"nickname", "王建国"}});
    server.replyTo("api.walletHandler.getUserAccountInfo",
                   {{"code", 200}, {"data", QVariantMap{{"_id", "wa1001"}, {"relation_id", kWalletMe}, {"account_type", 1},
                                                        {"account_balance", 100.0}}}});
    auto* wallet = new Wallet_VC;
    wallet->setWalletType(WalletLogic::kUserWallet);
    wallet->setOperationId(kWalletMe);
    push(wallet);
    EXPECT_EQ(wallet->balanceLbl()->text(), "100.00");
    EXPECT_EQ(wallet->rowTitles().first(), "钱包充值");
    // The selected row is the charge row, the same entry whose title was checked just above.
    wallet->didSelectRow(wallet->tableView(), {1, 0});
    testsupport::spin(10);
    auto* advert = qobject_cast<ChargeAvdert_VC*>(nav->topViewController());
    ASSERT_TRUE(advert);
    // The picture is chosen by the height of the screen, so a height of 568 asks for
    // coupon568_1.png.
    EXPECT_EQ(advert->askedImageName(), QStringLiteral("coupon%1_1.png").arg(platform::ScreenMetrics::bounds().height()));
    testsupport::tap(advert->button());
    testsupport::spin(10);
    ASSERT_TRUE(qobject_cast<Charge_VC*>(nav->topViewController()));
    // Back from the charge screen leads to the wallet home, past the promotion page.
    nav->popViewController(false);
    testsupport::spin(10);
    EXPECT_EQ(nav->topViewController(), wallet);
    // The same row is chosen a second time. The device is no longer on its first charge, so it
    // leads straight to the charge screen.
    wallet->didSelectRow(wallet->tableView(), {1, 0});
    testsupport::spin(10);
    EXPECT_TRUE(qobject_cast<Charge_VC*>(nav->topViewController()));
}

TEST_F(WalletScreens, OnlyTheQunsCreatorChargesItsWallet) {
    // `uid` in a qun's record is its creator. q1 belongs to someone else and q2 to the test user,
    // and the two differ in nothing else that decides the charge.
    CD_QunManager::saveWithDictionary({{"qid", "q1"}, {"qun_name", "周末"}, {"uid", "2002"}});
    CD_QunManager::saveWithDictionary({{"qid", "q2"}, {"qun_name", "读书"}, {"uid", kWalletMe}});
    // The return value tells whether a screen was pushed. A refusal gives false and one alert, and
    // leaves the navigation stack as it was.
    EXPECT_FALSE(WalletHander::shared().pushChargeViewController(WalletLogic::kQunWallet, "q1"));
    EXPECT_EQ(testsupport::shownAlertMessages(), QStringList{WalletHander::kQunCreatorOnlyText});
    EXPECT_FALSE(qobject_cast<Charge_VC*>(nav->topViewController()));
    EXPECT_TRUE(WalletHander::shared().pushChargeViewController(WalletLogic::kQunWallet, "q2"));
    testsupport::spin(10);
    EXPECT_TRUE(qobject_cast<Charge_VC*>(nav->topViewController()));
    // Being the creator opens the charge but not the transfer, which a qun's wallet does not have.
    EXPECT_FALSE(WalletHander::shared().pushTransferViewController(WalletLogic::kQunWallet, "q2"));
    // 7 matches no wallet type, and the answer is 0, which is none of the types 1 to 3.
    EXPECT_EQ(WalletHander::communicateType2WalletAccountType(7), 0u);
}

TEST_F(WalletScreens, AnAccountIsAskedForByMust) {
    CD_UserManager::saveWithDictionary({{"uid", kWalletMe}, {"nickname", "王建国"}});
    server.replyTo("api.walletHandler.getUserAccountInfo",
                   {{"code", 200}, {"data", QVariantMap{{"_id", "wa1001"}, {"relation_id", kWalletMe}, {"account_type", 1},
                                                        {"account_balance", 80.0}}}});
    // Balances are noted in the order of the callbacks, which shows both how often each call
    // answered and from which source.
    QList<double> seen;
    auto record = [&](const std::shared_ptr<CD_WalletAccount>& a) { seen << a->account_balance(); };
    // Nothing stored: the server is asked whatever `must` says.
    WalletHander::shared().askWalletAccountWithType(1, kWalletMe, false, record);
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen, QList<double>{80.0});
    // The stored 60 now differs from the server's 80, so each later answer reveals where it came
    // from. The frames are cleared so that the check below sees only requests made after this.
    storedAccount(kWalletMe, 1, 60);
    server.clearFrames();
    WalletHander::shared().askWalletAccountWithType(1, kWalletMe, false, record);
    // The wait gives an unwanted request time to reach the server before its absence is checked.
    testsupport::spin(50);
    EXPECT_EQ(seen, QList<double>({80.0, 60.0}));
    EXPECT_TRUE(server.frames("api.walletHandler.getUserAccountInfo").isEmpty());
    // With `must` set and an account stored, the callback runs twice: first with the stored 60, so
    // the screen has something to show, then with the server's 80. That is why the list grows from
    // two entries to four.
    WalletHander::shared().askWalletAccountWithType(1, kWalletMe, true, record);
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 4; }));
    EXPECT_EQ(seen, QList<double>({80.0, 60.0, 60.0, 80.0}));
}

// An open wallet screen shows the balance a trade notice brings, a transfer into it as well as
// a charge, and only for its own account.
TEST_F(WalletScreens, AnOpenWalletFollowsTheTradeNoticesOfItsAccount) {
    storedAccount(kWalletMe, 1, 10);
    auto* wallet = new Wallet_VC;
    wallet->setWalletType(1);
    wallet->setOperationId(kWalletMe);
    push(wallet);
    // The balance is found as the first label whose text holds a dot, since it is written with two
    // decimals. An empty string means that no such label is on the screen.
    const auto shownBalance = [&] {
        for (QLabel* l : wallet->view()->findChildren<QLabel*>())
            if (l->text().contains('.')) return l->text();
        return QString();
    };
    // The handler is looked up by its class and method name and called directly, so no server
    // takes part. The account's new balance travels inside relation_account_info, and the owner
    // decides the account: 1001 gives wa1001. The ASSERT leaves only this lambda when no handler
    // is found.
    const auto deliver = [](const QString& id, int orderType, const QString& owner, double balance) {
        NoticeCategory_New row;
        row.type = 101;
        row.className = "NoticeCategoryManage_Chat";
        row.methodName = "handleChargeOrder";
        row.noticeType = NoticeCategory_New::Online;
        const auto handler = NoticeHandlerRegistry::find(row.className, row.methodName);
        ASSERT_TRUE(handler);
        handler({{"_id", id}, {"order_type", orderType}, {"order_status", 5}, {"money", 5.0}, {"modify_time", 2.0e12},
                 {"my_uid", "1002"}, {"order_name", "转账"}, {"order_description", "[张伟]向[王建国]转账5.00元"},
                 {"relation_account_id", "wa" + owner},
                 {"relation_account_info", QVariantMap{{"_id", "wa" + owner}, {"relation_id", owner}, {"account_type", 1},
                                                       {"account_balance", balance}}}},
                row);
    };
    deliver("t1", 7, kWalletMe, 15);  // a transfer from another user's window
    EXPECT_EQ(shownBalance(), "15.00");
    // A screen that took the balance without comparing the account would now read 95.00.
    deliver("t2", 7, "1002", 95);  // another account's trade
    EXPECT_EQ(shownBalance(), "15.00");
}

TEST_F(WalletScreens, SeeBalanceReturnsToTheWalletHomeOrOpensOne) {
    storedAccount(kWalletMe, 1, 10);
    CD_UserManager::saveWithDictionary({{"uid", kWalletMe}, {"nickname", "王建国"}});
    auto* wallet = new Wallet_VC;
    wallet->setWalletType(1);
    wallet->setOperationId(kWalletMe);
    push(wallet);
    chargeScreen();
    Wallet_VC::returnToWallet(1, kWalletMe);
    testsupport::spin(50);
    EXPECT_EQ(nav->topViewController(), wallet);
    // The stack was root, wallet, charge. Two entries mean that the charge screen was popped and
    // the wallet already there was used again, not a second one pushed.
    EXPECT_EQ(nav->viewControllers().size(), 2);

    // With the old wallet off the stack, `wallet` is not used again. The stack becomes root and
    // charge, and a count of two at the end means that the new wallet took the charge screen's
    // place instead of lying on top of it.
    nav->popToRootViewController(false);
    testsupport::spin(10);
    chargeScreen();
    Wallet_VC::returnToWallet(1, kWalletMe);
    testsupport::spin(50);
    EXPECT_TRUE(qobject_cast<Wallet_VC*>(nav->topViewController()));
    EXPECT_EQ(nav->viewControllers().size(), 2);
}

}  // namespace
