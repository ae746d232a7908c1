// Publishing from a composer against the test server: the plain confirmation, the SMS notice
// of any kind (edit, deduction, charge confirmation, order id), the SMS announcement, the
// recharge offer, and what every cancel or failure leaves behind.
#include <QtTest/QTest>

#include "basescreens/ShareMethods.h"
#include "ComposerTestSupport.h"
#include "features/Announcement/Logic/AnnmentSubmitData.h"
#include "features/Activity/AlertView_SMSConfirm.h"
#include "features/AnnouncementCompose/AnnouncementHeaderView.h"
#include "features/AnnouncementCompose/Annment_NewSms_VC.h"
#include "features/AnnouncementCompose/Annment_NewText_VC.h"
#include "features/InputBar/UIAnnChatToolBar.h"
#include "uikit/AlertView_Input.h"
#include "uikit/AutoGrowingTextView.h"
#include "uikit/PNSwitch.h"
#include "uikit/UITextViewEx.h"

using namespace composertest;
using testsupport::waitUntil;

namespace {

// Plays a whole publish: compose() fills a screen, tapSubmit() clicks its button, press() answers
// the alerts, and the test replies to the held requests by hand. With SMS the order is deduction
// request, confirmation if there is a charge, then the publish with the order id from the
// deduction reply. Holding the replies lets a test look at the button and the alerts between two
// steps. A route has to be held before the tap that leads to it.
const QString kTextRoute = QStringLiteral("api.noticeBoardHandler.send_org_notice_board_text_40");
const QString kSmsRoute = QStringLiteral("api.noticeBoardHandler.send_org_notice_board_sms");
const QString kNoticeDeduct = QStringLiteral("api.msgHandler.get_notice_sms_deduct_info");
const QString kSmsDeduct = QStringLiteral("api.msgHandler.send_notice_board_sms_deduct_info");

// Builds a deduction reply with the order id under the key the caller names, as the tests use both
// "id" and "_id". The figures are fixed and return in the confirmation texts: 3 people, 6
// messages, and 0.6 shown as 0.60.
QVariantMap deduction(const QString& idKey, const QString& id, bool charged) {
    return {{"code", 200},
            {"data", QVariantMap{{idKey, id},
                                 {"order_detail", QVariantMap{{"is_charge", charged}, {"user_count", 3},
                                                              {"consumption_quantity", 6}, {"total_price", 0.6}}}}}};
}
const QVariantMap kPublished{{"code", 200}, {"data", QVariantMap{{"org_notice_board_id", "n-1"}}}};

class SmsFlow : public ComposerTest {
protected:
    // Frames of a route are answered by hand: the reply waits until the test gives it.
    void holdRoute(const QString& route) {
        server.onRoute(route, [](const testsupport::WsFrame&) { return std::nullopt; });
    }
    template <typename T>
    T* compose(const QString& title = "放假通知", const QString& content = "周五放假") {
        auto* screen = show(new T);
        screen->annBar()->titleView()->setText(title);
        screen->annBar()->textView()->setText(content);
        return screen;
    }
    static void smsSwitch(Annment_New_VC* screen, bool on) {
        screen->settingView()->smsHeader()->accessorySwitch()->setOn(on, false, true);
    }
    void tapSubmit(Annment_New_VC* screen) {
        // A real click, which a disabled button ignores. The double-tap test depends on that;
        // calling the submit handler directly would go round it.
        QTest::mouseClick(screen->submitButton(), Qt::LeftButton);
        testsupport::spin(5);
    }
    bool onTop(platform::ViewController* screen) const { return nav->topViewController() == screen; }
};

}  // namespace

TEST_F(SmsFlow, WithoutSmsOneConfirmationThenThePublish) {
    holdRoute(kTextRoute);
    auto* screen = compose<Annment_NewText_VC>();
    tapSubmit(screen);
    EXPECT_EQ(alertCount(), 1);
    auto* alert = testsupport::lastAlertOf<AlertView_Alert>();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), screen->submitData().customAlertText);
    // "取消" changes nothing.
    press("取消");
    EXPECT_TRUE(server.frames(kTextRoute).isEmpty());
    EXPECT_TRUE(screen->submitButton()->isEnabled());

    tapSubmit(screen);
    press<AlertView_Alert>("确定");
    const auto frame = server.waitForFrame(kTextRoute);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body.value("org_notice_board_title"), "放假通知");
    EXPECT_FALSE(frame->body.contains("order_id"));
    // Disabled while the request is under way; the reply leaves the screen.
    EXPECT_FALSE(screen->submitButton()->isEnabled());
    server.reply(frame->id, kPublished);
    // The screen may be destroyed once it is left. The QPointer then turns null and onTop()
    // compares with null instead of a dangling pointer.
    QPointer<Annment_NewText_VC> alive(screen);
    ASSERT_TRUE(waitUntil([&] { return !onTop(alive); }));
    EXPECT_EQ(nav->viewControllers().size(), 1);
}

TEST_F(SmsFlow, SmsNoticeEditsDeductsAndPublishesWithTheOrder) {
    holdRoute(kNoticeDeduct);
    holdRoute(kTextRoute);
    auto* screen = compose<Annment_NewText_VC>();
    smsSwitch(screen, true);
    tapSubmit(screen);
    auto* edit = testsupport::lastAlertOf<AlertView_EditSMS>();
    ASSERT_TRUE(edit);
    const QString smsTitle = QStringLiteral("[总部]发布文本公告：");
    EXPECT_EQ(screen->sms_title(), smsTitle);
    // The proposed text is built from the title alone; the announcement's content does not appear
    // in it.
    EXPECT_EQ(edit->sms_content(), "放假通知。具体内容请登录Pellion查看，您可直接回复此短信");
    edit->textView()->setPlainText("请按时离校");
    press<AlertView_EditSMS>("确定");
    auto ask = server.waitForFrame(kNoticeDeduct);
    ASSERT_TRUE(ask);
    // The deduction is asked for the full text, the fixed title plus the edited part, not just for
    // what was typed.
    EXPECT_EQ(ask->body.value("sms_content"), smsTitle + "请按时离校");

    // A failed deduction: the reply's text, the screen as it was.
    server.reply(ask->id, {{"code", 500}, {"error_string", "扣费服务不可用"}});
    ASSERT_TRUE(waitUntil([] { return testsupport::shownAlertMessages().contains("扣费服务不可用"); }));
    EXPECT_TRUE(screen->submitButton()->isEnabled());
    // Takes the error alert away, so that the next tap starts without alerts.
    closeAlerts();

    // A charge: the confirmation names it; "取消" sends nothing.
    tapSubmit(screen);
    press<AlertView_EditSMS>("确定");
    ask = server.waitForFrame(kNoticeDeduct);
    ASSERT_TRUE(ask);
    server.reply(ask->id, deduction("id", "ord-2", true));
    ASSERT_TRUE(waitUntil([] { return testsupport::lastAlertOf<AlertView_SMSConfirm>() != nullptr; }));
    auto* confirm = testsupport::lastAlertOf<AlertView_SMSConfirm>();
    EXPECT_EQ(confirm->message(),
              "您将通过Pellion向3人发送短信公告（共计6条），将从本组织钱包支付0.60元。短信内容：");
    // The text is the proposed one again: the edit made before the failed deduction is not kept.
    // The bracketed prefix is shown here but was not part of the sms_content sent in the first
    // request.
    EXPECT_EQ(confirm->sms_content(), "【Tarvel移动频道】" + smsTitle + "放假通知。具体内容请登录Pellion查看，您可直接回复此短信");
    press("取消");
    EXPECT_TRUE(server.frames(kTextRoute).isEmpty());
    EXPECT_TRUE(screen->submitButton()->isEnabled());

    // Free: no confirmation; the publish carries the order ("_id" first).
    tapSubmit(screen);
    press<AlertView_EditSMS>("确定");
    ask = server.waitForFrame(kNoticeDeduct);
    ASSERT_TRUE(ask);
    // Carries both keys with different ids, so the test fails if "id" is preferred. toMap()
    // returns a copy, which is why the changed inner map has to be inserted again.
    QVariantMap both = deduction("_id", "ord-3", false);
    auto data = both.value("data").toMap();
    data.insert("id", "not-this-one");
    both.insert("data", data);
    server.reply(ask->id, both);
    const auto publish = server.waitForFrame(kTextRoute);
    ASSERT_TRUE(publish);
    EXPECT_EQ(publish->body.value("order_id"), "ord-3");
    // press() has already run the earlier confirmation's fade-out to its end, so one found here
    // would be new.
    EXPECT_EQ(testsupport::lastAlertOf<AlertView_SMSConfirm>(), nullptr);

    // Not enough balance: "充值" opens the organisation wallet's top-up; the input stays.
    server.reply(publish->id, {{"code", 73102}, {"error_string", "账户余额不足"}});
    ASSERT_TRUE(waitUntil([] { return testsupport::shownAlertMessages().contains(ShareMethods::kBalanceShortText); }));
    EXPECT_TRUE(screen->submitButton()->isEnabled());
    press<AlertView_Alert>(ShareMethods::kChargeTitle);
    ASSERT_EQ(charges.size(), 1);
    // The fixture's openCharge hook records the call instead of opening a page, which is why the
    // composer can still be on top in the next check.
    EXPECT_EQ(charges.first(), std::make_pair(kOrg, 2));
    EXPECT_TRUE(onTop(screen));
    EXPECT_EQ(screen->annBar()->titleView()->text(), "放假通知");
    // A new "发布" asks a new deduction.
    tapSubmit(screen);
    press<AlertView_EditSMS>("确定");
    // The order of the failed publish is not used again; the retry goes back to the deduction
    // step.
    EXPECT_TRUE(server.waitForFrame(kNoticeDeduct));
}

TEST_F(SmsFlow, SmsAnnouncementDoubleTapMakesOneOrder) {
    holdRoute(kSmsDeduct);
    holdRoute(kSmsRoute);
    auto* screen = compose<Annment_NewSms_VC>("停水通知", "明天停水");
    EXPECT_TRUE(screen->annBar()->bottonView()->isHidden() || screen->annBar()->bottonView()->height() == 0);
    tapSubmit(screen);
    // No reply has come between the two taps, so the first one must have disabled the button by
    // itself.
    tapSubmit(screen);
    const auto ask = server.waitForFrame(kSmsDeduct);
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->body.value("org_notice_board_title"), "停水通知");
    EXPECT_EQ(ask->body.value("org_notice_board_content"), "明天停水");
    // waitForFrame() is satisfied by the first request. The extra spin gives a second one time to
    // arrive before the frames are counted.
    testsupport::spin(20);
    EXPECT_EQ(server.frames(kSmsDeduct).size(), 1);
    EXPECT_FALSE(screen->submitButton()->isEnabled());

    // Charged and cancelled: enabled again, nothing published.
    server.reply(ask->id, deduction("_id", "ord-9", true));
    ASSERT_TRUE(waitUntil([] { return testsupport::lastAlertOf<AlertView_SMSConfirm>() != nullptr; }));
    EXPECT_EQ(testsupport::lastAlertOf<AlertView_SMSConfirm>()->message(),
              "您将通过Pellion向3人发送短信（共计6条）。将从本组织钱包支付0.60元。确定此操作?");
    press("取消");
    EXPECT_TRUE(screen->submitButton()->isEnabled());
    EXPECT_TRUE(server.frames(kSmsRoute).isEmpty());

    // Free: published at once with the order; success leaves the screen.
    tapSubmit(screen);
    // Cancelling drops ord-9. The next tap asks for a new deduction, and the publish must carry
    // ord-10.
    const auto again = server.waitForFrame(kSmsDeduct);
    ASSERT_TRUE(again);
    server.reply(again->id, deduction("_id", "ord-10", false));
    const auto publish = server.waitForFrame(kSmsRoute);
    ASSERT_TRUE(publish);
    EXPECT_EQ(publish->body.value("order_id"), "ord-10");
    EXPECT_EQ(publish->body.value("org_notice_board_content"), "明天停水");
    // The button stays disabled from the tap through the deduction reply and on into the publish.
    // Enabling it between the two would let another tap start a second order.
    EXPECT_FALSE(screen->submitButton()->isEnabled());
    server.reply(publish->id, kPublished);
    QPointer<Annment_NewSms_VC> alive(screen);
    ASSERT_TRUE(waitUntil([&] { return !onTop(alive); }));
}
