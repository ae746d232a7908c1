// The activity and discussion screens as a manager meets them, against the test server: the
// SMS confirmation's texts and charge rules, the creation screen's checks, limits and its way
// through the cost, the confirmation and a short wallet, the member picker's four pages, the
// activity rows' texts and the detail rows' time.
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <optional>

#include "AlertChecks.h"
#include "basescreens/ShareMethods.h"
#include "features/Activity/ActivityAddViewController.h"
#include "features/Activity/ActivitySelectUser_VC.h"
#include "features/Activity/AlertView_SMSConfirm.h"
#include "features/Activity/Logic/ActivityManager.h"
#include "features/Activity/Logic/ActivityNoticeHandlers.h"
#include "features/Discussion/DiscussionDetail_ViewController.h"
#include "features/InputBar/UIChatToolbar.h"
#include "client/NoticeManager/NoticeCategory_New.h"
#include "stores/MessageManage_New.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "client/GetData/ShareMethodsSeams.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/NumberInputView.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNImageCache.h"
#include "uikit/PNButtonExtension.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "uikit/UINotify.h"
#include "chat/ChatTestSupport.h"
#include "ui/Button.h"
#include "ui/Images.h"
#include "ui/NavigationController.h"
#include "PhoneWindow.h"
#include "foundation/TagKind.h"
#include "stores/ConversationCategory.h"

using testsupport::waitUntil;

namespace {

// Builds the data part of a cost answer. It serves both as a direct argument of alertWithData and
// as the data of a server reply; its id "ord-1" is what the creation request must later carry as
// order_id.
QVariantMap costData(bool charge, int users, int count, double price) {
    return {{"_id", "ord-1"},
            {"order_detail", QVariantMap{{"is_charge", charge}, {"user_count", users},
                                         {"consumption_quantity", count}, {"total_price", price}}}};
}

// Gives each test a phone window, an organization "o1" with five stored members, and recorders
// that note toasts and calls for the charge page.
class ActivityScreens : public chattest::ChatTest {
protected:
    // Optional, so that the window is built in SetUp after the base class is ready. nav is a plain
    // pointer obtained from it and is usable only after emplace().
    std::optional<testsupport::PhoneWindow> phone;
    platform::NavigationController* nav = nullptr;
    QStringList toasts;
    QList<std::pair<QString, int>> charges;

    void SetUp() override {
        ChatTest::SetUp();
        // The alert manager is shared by the whole process, so alerts left by an earlier test
        // would otherwise be found by lastAlertOf and shownAlertMessages.
        AlertView_Manager::shared().removeAllAlertViews();
        nav = phone.emplace().nav();
        // This recorder and the charge seam below capture the fixture itself, so TearDown has to
        // take both out before the fixture is destroyed.
        UINotify::setRecorder([this](const UINotifyRecord& r) { toasts << r.text; });
        ShareMethodsSeams::update([this](ShareMethodsSeams& s) {
            s.openCharge = [this](const QString& id, int type) { charges << std::make_pair(id, type); };
        });
        CD_OrganizationManager::saveWithDictionary({{"org_id", "o1"}, {"org_name", "华东分部"}});
        // The members combine status and connect_time so that the picker's pages can be told
        // apart: status 1 is online, connect_time 0 is never used. 1005 is both at once, and 1001
        // is the user himself.
        const struct {
            const char* uid;
            const char* name;
            int status;
            int connect;
        } people[] = {{"1001", "我", 1, 5}, {"1002", "在线甲", 1, 5}, {"1003", "离线乙", 0, 5},
                      {"1004", "未用丙", 0, 0}, {"1005", "在线未用", 1, 0}};
        for (const auto& p : people) {
            CD_OrganizationUserManager::saveWithDictionary(
                {{"uid", p.uid}, {"nickname", QString::fromUtf8(p.name)}, {"status", p.status},
                 {"connect_time", p.connect}, {"org_user_level", 200}},
                "o1");
        }
    }
    void TearDown() override {
        AlertView_Manager::shared().removeAllAlertViews();
        UINotify::setRecorder({});
        ShareMethodsSeams::reset();
        ChatTest::TearDown();
    }
    // Taps the button of that title on the newest alert shown, and lets it fade.
    bool tapAlert(const QString& title) {
        // With no alert up, or no button of that title on the newest one, the result is false and
        // nothing is clicked. Callers assert on it, so a missing alert fails at the tap rather
        // than later.
        AlertView_Base* alert = testsupport::lastAlertOf<AlertView_Base>();
        platform::Button* b = alert ? alert->buttonWithTitle(title) : nullptr;
        if (!b) return false;
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->width() / 2, b->height() / 2));
        testsupport::spin(5);
        // The fade runs on the test clock. The spin before lets the click take effect first, the
        // advance goes 50 ms past the fade's length, and the spin after lets its end be handled.
        clock.advance(AlertView_Base::kFadeOutMs + 50);
        testsupport::spin(5);
        return true;
    }
    static void tap(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2)); }
    // The creation form of "o1" on screen, titled `title`, with the first member chosen; null
    // when it did not come up so.
    ActivityAddViewController* openForm(const QString& title) {
        // Answered before the screen is pushed, so that its statistics request finds a reply
        // waiting. The empty data is enough here because this helper doesn't look at the counts.
        answer(ActivityAddViewController::kStatisticsRoute, {{"code", 200}, {"data", QVariantMap()}});
        auto* screen = new ActivityAddViewController;
        screen->setOrg_id("o1");
        nav->pushViewController(screen, false);
        testsupport::spin(10);
        screen->txtActivityTitle()->insertText(title);
        tap(screen->btnAddUser());
        testsupport::spin(10);
        auto* picker = top<ActivitySelectUser_VC>();
        if (!picker) return nullptr;
        // Tapping the first row of the page with all members chooses one person, and done() hands
        // the choice back to the form. The pointer comparison below makes sure the same form is on
        // top again, not a new one.
        picker->page(0)->rowTapped(0);
        picker->done();
        testsupport::spin(10);
        return top<ActivityAddViewController>() == screen ? screen : nullptr;
    }
    // The cast gives null when the top screen is of another class, so one call both fetches the
    // screen and checks which one is showing.
    template <typename T>
    T* top() {
        return qobject_cast<T*>(nav->topViewController());
    }
};

TEST_F(ActivityScreens, TheSmsConfirmationWordsEachTypeAndAsksOnlyWhenCharged) {
    // messageFor takes the inner order_detail map, not the whole answer that alertWithData takes.
    const QVariantMap detail = costData(true, 5, 10, 0.5).value("order_detail").toMap();
    EXPECT_EQ(AlertView_SMSConfirm::messageFor(detail, AlertView_SMSConfirm::kActivity),
              "您将通过Pellion向5人发送短信（共计10条）。将从本组织钱包支付0.50元。确定创建此活动?");
    // These types share the general closing question; only the activity type tested above asks
    // about creating an activity.
    for (quint64 type : {quint64(1), quint64(3), quint64(7)})
        EXPECT_TRUE(AlertView_SMSConfirm::messageFor(detail, type).endsWith("确定此操作?")) << type;

    // Free: no alert, and "确定" exactly once.
    QStringList answers;
    // A free order still returns an object, though no alert is shown. The callback is set only
    // after the call returns, so the answer has to arrive later from the event loop; hence the
    // spin before the check. Comparing the whole list would also catch a second answer.
    auto* free = AlertView_SMSConfirm::alertWithData(costData(false, 1, 1, 0), "o1", 2);
    ASSERT_TRUE(free);
    free->setCallback([&](const QString& v, AlertView_Base*) { answers << v; });
    EXPECT_EQ(testsupport::lastAlertOf<AlertView_SMSConfirm>(), nullptr);
    testsupport::spin(10);
    EXPECT_EQ(answers, QStringList({"确定"}));

    // Unknown: the failure is told and nothing is confirmed.
    EXPECT_EQ(AlertView_SMSConfirm::alertWithData({{"_id", "x"}}, "o1", 2), nullptr);
    // The data above has an order id but no order_detail, so there is no cost to ask about: the
    // result is null and the user sees the failure text.
    EXPECT_TRUE(testsupport::shownAlertMessages().contains(AlertView_SMSConfirm::kCostUnknownText));
    AlertView_Manager::shared().removeAllAlertViews();

    // Charged: the balance row shows the fetched wallet; "取消" runs nothing.
    answer("api.walletHandler.getOrgAccountInfo",
           {{"code", 200}, {"data", QVariantMap{{"_id", "wa1"}, {"relation_id", "o1"}, {"account_type", 2},
                                                {"account_balance", 12.5}}}});
    // Drops the "确定" left by the free case, so that an empty list at the end proves the cancel
    // reached no callback.
    answers.clear();
    auto* charged = AlertView_SMSConfirm::alertWithData(costData(true, 5, 10, 0.5), "o1", 2);
    ASSERT_TRUE(charged);
    charged->setCallback([&](const QString& v, AlertView_Base*) { answers << v; });
    // Checked before the event loop runs: the balance starts at zero and is replaced when the
    // wallet answer comes. The fetched 12.5 is written with two decimals, as "12.50元".
    EXPECT_EQ(charged->balanceText(), "0.00元");
    ASSERT_TRUE(waitUntil([&] { return charged->balanceText() == "12.50元"; }));
    ASSERT_TRUE(tapAlert("取消"));
    EXPECT_TRUE(answers.isEmpty());
}

TEST_F(ActivityScreens, TheCreationScreenChecksItsFieldsAndLimits) {
    // The four counts all differ, so a swapped pair would show in the label. statisticsText takes
    // them as organization activities, organization messages, then the same two for the manager:
    // 3, 12, 1, 4.
    answer(ActivityAddViewController::kStatisticsRoute,
           {{"code", 200}, {"data", QVariantMap{{"activities_count_by_org", 3}, {"server_sms_count_by_org", 12},
                                                {"activities_count_by_org_manager", 1}, {"server_sms_count_by_org_manager", 4}}}});
    auto* screen = new ActivityAddViewController;
    screen->setOrg_id("o1");
    nav->pushViewController(screen, false);
    testsupport::spin(10);
    ASSERT_TRUE(waitUntil([&] { return screen->remarkLabel()->text().contains("3 次活动"); }));
    EXPECT_EQ(screen->remarkLabel()->text(), ActivityAddViewController::statisticsText(3, 12, 1, 4));
    EXPECT_EQ(screen->txtActivityNames()->text(), ActivityAddViewController::kNoMemberText);

    // A name of spaces, then no members.
    screen->txtActivityTitle()->insertText("   ");
    // The form has two faults here, a blank name and no members, and the name is the one reported.
    // Three spaces count as an empty name.
    screen->sendTextWithContent(QString());
    EXPECT_TRUE(testsupport::shownAlertMessages().contains("活动名称不能为空!"));
    // The three spaces must go first: with them in the field, the 20 characters inserted next
    // would make 23 and pass the limit.
    screen->txtActivityTitle()->setText(QString());
    EXPECT_TRUE(screen->txtActivityTitle()->insertText(QString(20, QChar(u'会'))));
    EXPECT_FALSE(screen->txtActivityTitle()->insertText("多"));  // the 21st is refused
    EXPECT_EQ(screen->txtActivityTitle()->text().size(), 20);
    // With a valid name of 20 characters the check moves on to the members, of which none were
    // chosen.
    screen->sendTextWithContent(QString());
    EXPECT_TRUE(testsupport::shownAlertMessages().contains("活动成员不能为空!"));

    // The lifetime stays within 1 to 60 and says so.
    NumberInputView* days = screen->validNumberView();
    // A new form starts at 3 days, which is also the lifecycle the creation test expects to be
    // sent when the field is left alone.
    EXPECT_EQ(days->number(), 3);
    // The number is set right on the limit so that a single tap tries to pass it. The value has to
    // stay and a toast has to explain why; the lower limit is tested the same way.
    days->setNumber(60);
    tap(days->increaseButton());
    EXPECT_EQ(days->number(), 60);
    EXPECT_TRUE(toasts.contains("存在时间最大为60天"));
    days->setNumber(1);
    tap(days->decreaseButton());
    EXPECT_EQ(days->number(), 1);
    EXPECT_TRUE(toasts.contains("活动至少存在一天"));
}

TEST_F(ActivityScreens, CreatingGoesThroughTheCostTheConfirmationAndAShortWallet) {
    answer(ActivityAddViewController::kStatisticsRoute, {{"code", 200}, {"data", QVariantMap()}});
    auto* screen = new ActivityAddViewController;
    screen->setOrg_id("o1");
    nav->pushViewController(screen, false);
    testsupport::spin(10);
    screen->txtActivityTitle()->insertText(" 周会");
    tap(screen->btnAddUser());
    testsupport::spin(10);
    auto* picker = top<ActivitySelectUser_VC>();
    ASSERT_TRUE(picker);
    picker->page(0)->rowTapped(0);
    picker->page(0)->rowTapped(1);
    ASSERT_EQ(picker->selectedUsers().size(), 2);
    picker->done();
    testsupport::spin(10);
    ASSERT_EQ(top<ActivityAddViewController>(), screen);
    EXPECT_EQ(screen->chosedUsers().size(), 2);
    EXPECT_NE(screen->txtActivityNames()->text(), ActivityAddViewController::kNoMemberText);
    // Switches from the default choice to sending to all members. It is what turns
    // is_notify_all_users into 1 in the cost request below.
    tap(screen->btnSendAll());
    EXPECT_TRUE(screen->activityAll());

    // Both replies are set up before the send. The cost is charged, so the SMS confirmation
    // appears; the creation is then refused for lack of balance, which leads to the charge alert.
    answer(ActivityManager::kCostRoute, {{"code", 200}, {"data", costData(true, 2, 2, 0.2)}});
    answer(ActivityManager::kCreateRoute, {{"code", 73102}, {"error_string", "账户余额不足"}});
    screen->sendTextWithContent(QString());
    // There are two questions in a row. This one comes before the cost query is sent; the SMS
    // confirmation can follow only once the cost is known.
    ASSERT_TRUE(testsupport::shownAlertMessages().contains("确定要创建此活动？"));
    ASSERT_TRUE(tapAlert("确定"));
    const auto cost = server.waitForFrame(ActivityManager::kCostRoute);
    ASSERT_TRUE(cost);
    EXPECT_EQ(cost->body.value("title"), " 周会");  // sent as typed
    // The message was sent with an empty text, and the default description goes out in its place.
    EXPECT_EQ(cost->body.value("description"), ActivityAddViewController::kDefaultDescription);
    EXPECT_EQ(cost->body.value("is_notify_all_users").toInt(), 1);
    EXPECT_EQ(cost->body.value("lifecycle"), "3");
    // Two members were chosen, yet three are sent: the user himself is added at the end of the
    // list.
    ASSERT_EQ(cost->body.value("user_list").toList().size(), 3);
    EXPECT_EQ(cost->body.value("user_list").toList().last().toMap().value("uid"), kMe);
    ASSERT_TRUE(waitUntil([] { return testsupport::lastAlertOf<AlertView_SMSConfirm>() != nullptr; }));
    EXPECT_TRUE(testsupport::lastAlertOf<AlertView_SMSConfirm>()->message().contains("确定创建此活动?"));
    ASSERT_TRUE(tapAlert("确定"));
    const auto create = server.waitForFrame(ActivityManager::kCreateRoute);
    ASSERT_TRUE(create);
    // The order id comes from the "_id" of the cost answer, which ties the creation to the cost
    // the user has just confirmed.
    EXPECT_EQ(create->body.value("order_id"), "ord-1");
    ASSERT_TRUE(waitUntil([] { return testsupport::shownAlertMessages().contains(QString::fromUtf8(ShareMethods::kBalanceShortText)); }));
    ASSERT_TRUE(tapAlert(QString::fromUtf8(ShareMethods::kChargeTitle)));
    // The charge button goes through the openCharge seam, so the test sees one request, for the
    // organization "o1" with type 2.
    ASSERT_EQ(charges.size(), 1);
    EXPECT_EQ(charges.first(), std::make_pair(QString("o1"), 2));
    EXPECT_EQ(top<ActivityAddViewController>(), screen);  // the form stays
    EXPECT_EQ(screen->txtActivityTitle()->text(), " 周会");
}

// Taps send at three stages of one creation: while the cost query is out, while the confirmation
// is up, and while the creation is out. None may bring the first question back or send a second
// cost query.
TEST_F(ActivityScreens, ASecondTapOfSendFilesNoSecondOrderWhileOneIsOut) {
    // The screen with its real input bar, whose send button is tapped.
    struct RealBar {
        // The factory has to be installed before the form is created, so that the form gets the
        // real bar. The destructor takes it out again on each way out of the test, including the
        // early return of a failed ASSERT.
        RealBar() { UIChatToolbar::installFactory(); }
        ~RealBar() { UIChatToolbarBase::setFactory(nullptr); }
    } realBar;
    auto* screen = openForm("周会");
    ASSERT_TRUE(screen);
    auto* bar = qobject_cast<UIChatToolbar*>(screen->messageToolbar());
    ASSERT_TRUE(bar && bar->sendBtn());
    // Counts the question among the alerts shown at that moment, not over the whole test: 1 after
    // the first tap, 0 once it has been answered and has faded. A repeated question would thus
    // read 1 again.
    const auto asked = [] { return testsupport::shownAlertMessages().count("确定要创建此活动？"); };

    // The cost query is out (no answer yet): the send does nothing.
    tap(bar->sendBtn());
    ASSERT_EQ(asked(), 1);
    ASSERT_TRUE(tapAlert("确定"));
    const auto cost = server.waitForFrame(ActivityManager::kCostRoute);
    ASSERT_TRUE(cost);
    tap(bar->sendBtn());
    testsupport::spin(10);
    EXPECT_EQ(asked(), 0);
    // The confirmation is up, then the creation is out: still nothing.
    server.reply(cost->id, {{"code", 200}, {"data", costData(true, 1, 1, 0.1)}});
    ASSERT_TRUE(waitUntil([] { return testsupport::lastAlertOf<AlertView_SMSConfirm>() != nullptr; }));
    tap(bar->sendBtn());
    testsupport::spin(10);
    EXPECT_EQ(asked(), 0);
    ASSERT_TRUE(tapAlert("确定"));
    const auto create = server.waitForFrame(ActivityManager::kCreateRoute);
    ASSERT_TRUE(create);
    tap(bar->sendBtn());
    testsupport::spin(10);
    EXPECT_EQ(asked(), 0);
    // Three further taps have been made by now, and the server has still seen a single cost query.
    EXPECT_EQ(server.frames(ActivityManager::kCostRoute).size(), 1);
    // Once the creation is answered (here refused) the form may send again.
    server.reply(create->id, {{"code", 403}, {"error_string", "扣费订单无效"}});
    // The refusal must have cleared the sending state before the next tap, or that tap would be
    // ignored like the ones above.
    ASSERT_TRUE(waitUntil([screen] { return !screen->sending(); }));
    AlertView_Manager::shared().removeAllAlertViews();
    testsupport::spin(10);
    tap(bar->sendBtn());
    EXPECT_EQ(asked(), 1);
    EXPECT_EQ(top<ActivityAddViewController>(), screen);
}

// The SMS choice shows its round marks (the chosen one green) and a tap on a choice's text
// chooses it; a quick double click of 发送 asks once and files one order.
TEST_F(ActivityScreens, TheSmsChoiceShowsItsMarksTakesTapsOnItsTextAndADoubleClickSendsOnce) {
    struct RealBar {
        RealBar() { UIChatToolbar::installFactory(); }
        ~RealBar() { UIChatToolbarBase::setFactory(nullptr); }
    } realBar;
    auto* screen = openForm("周会");
    ASSERT_TRUE(screen);
    // Reads the colour of a choice's mark from the button as it is really painted. The image is in
    // device pixels, so the 9 is scaled: at a ratio of 2 it reads column 18. The image's height is
    // in device pixels already.
    const auto markColour = [&](platform::Button* choice) {
        // The mark is drawn at the left of the choice, centred in its height.
        const QImage drawn = choice->grab().toImage();
        return drawn.pixelColor(int(9 * drawn.devicePixelRatio()), drawn.height() / 2);
    };
    // Uses limits rather than an exact colour, so any clear green passes while grey, white or blue
    // does not.
    const auto isGreen = [](const QColor& c) { return c.green() > 150 && c.red() < 100 && c.blue() < 150; };
    // Each choice needs a picture for both states. Without this check a missing picture would show
    // up only as a wrong colour further down.
    for (platform::Button* choice : {screen->btnSendDefault(), screen->btnSendAll()}) {
        ASSERT_FALSE(choice->image(platform::ControlStateFlag::Normal).isNull()) << choice->objectName().toStdString();
        ASSERT_FALSE(choice->image(platform::ControlStateFlag::Selected).isNull()) << choice->objectName().toStdString();
    }
    EXPECT_FALSE(screen->activityAll());
    EXPECT_TRUE(isGreen(markColour(screen->btnSendDefault())));
    EXPECT_FALSE(isGreen(markColour(screen->btnSendAll())));
    // A tap on the words of the second choice, well right of its mark.
    platform::Button* all = screen->btnSendAll();
    // Measured from sizeHint() rather than width(): a button laid out wider than its content would
    // otherwise be tapped beyond its words.
    QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(all->sizeHint().width() - 20, all->height() / 2));
    EXPECT_TRUE(screen->activityAll());
    EXPECT_TRUE(isGreen(markColour(screen->btnSendAll())));
    EXPECT_FALSE(isGreen(markColour(screen->btnSendDefault())));
    platform::Button* offline = screen->btnSendDefault();
    // Goes back to the first choice, so the text is shown to work in both directions and the two
    // choices to exclude each other.
    QTest::mouseClick(offline, Qt::LeftButton, {}, QPoint(offline->sizeHint().width() - 20, offline->height() / 2));
    EXPECT_FALSE(screen->activityAll());

    auto* bar = qobject_cast<UIChatToolbar*>(screen->messageToolbar());
    ASSERT_TRUE(bar && bar->sendBtn());
    // A person's quick double click: the first click shows the question, the second lands on
    // it where 发送 was, as Qt delivers a double click's second press (a press, then the double
    // click), before it could be read.
    QTest::mouseClick(bar->sendBtn(), Qt::LeftButton, {}, bar->sendBtn()->rect().center());
    ASSERT_TRUE(waitUntil([] { return testsupport::lastAlertOf<AlertView_Alert>() != nullptr; }))
        << "the question is up before the second click";
    testsupport::spin(5);
    // Finds whatever widget now lies at the place of the send button and clicks that. Sending the
    // second click straight to the button would bypass the question that has come up over it.
    const QPoint inWindow = bar->sendBtn()->mapTo(&phone->window(), bar->sendBtn()->rect().center());
    QWidget* second = phone->window().childAt(inWindow);
    ASSERT_TRUE(second);
    const QPoint at = second->mapFrom(&phone->window(), inWindow);
    QTest::mousePress(second, Qt::LeftButton, {}, at);
    // The event is built on the stack because sendEvent delivers it at once and takes no
    // ownership.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(at), QPointF(second->mapToGlobal(at)), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(second, &dbl);
    QTest::mouseRelease(second, Qt::LeftButton, {}, at);
    testsupport::spin(10);
    // The one question is still up: the second click neither answered it nor brought another.
    EXPECT_EQ(testsupport::shownAlertMessages().count("确定要创建此活动？"), 1);
    ASSERT_TRUE(tapAlert("确定"));
    const auto cost = server.waitForFrame(ActivityManager::kCostRoute);
    ASSERT_TRUE(cost);
    server.reply(cost->id, {{"code", 200}, {"data", costData(true, 1, 1, 0.1)}});
    ASSERT_TRUE(waitUntil([] { return testsupport::lastAlertOf<AlertView_SMSConfirm>() != nullptr; }));
    ASSERT_TRUE(tapAlert("确定"));
    ASSERT_TRUE(server.waitForFrame(ActivityManager::kCreateRoute));
    testsupport::spin(10);
    // After the whole way to the creation each route has been asked once, so the double click left
    // no second order behind.
    EXPECT_EQ(server.frames(ActivityManager::kCostRoute).size(), 1);
    EXPECT_EQ(server.frames(ActivityManager::kCreateRoute).size(), 1);
}

// A cost query that gets no answer is told once, and the form may send again instead of
// waiting for ever.
TEST_F(ActivityScreens, AnUnansweredCostQueryIsToldOnceAndFreesTheForm) {
    auto* screen = openForm("周会");
    ASSERT_TRUE(screen);
    // The handler returns no value, so the server receives the query but never replies, which
    // leaves the timeout as the only way out.
    server.onRoute(ActivityManager::kCostRoute, [](const testsupport::WsFrame&) { return std::optional<QVariantMap>(); });
    screen->sendTextWithContent(QString());
    ASSERT_TRUE(tapAlert("确定"));
    ASSERT_TRUE(server.waitForFrame(ActivityManager::kCostRoute));
    EXPECT_TRUE(screen->sending());
    // The request timeout runs on the test clock, so nothing really waits; the extra second makes
    // sure the limit has passed.
    clock.advance(Velaro::kRequestTimeoutSeconds * 1000 + 1000);
    ASSERT_TRUE(waitUntil([screen] { return !screen->sending(); }));
    // Lets a second full timeout pass before looking, so that a repeated failure would show. The
    // list must then hold exactly one alert, the network failure text.
    clock.advance(Velaro::kRequestTimeoutSeconds * 1000);
    testsupport::spin(10);
    EXPECT_EQ(testsupport::shownAlertMessages(), QStringList{GetData::kNetFailText});
    EXPECT_EQ(top<ActivityAddViewController>(), screen);
}

TEST_F(ActivityScreens, ThePickersPagesShareTheChoices) {
    auto* picker = new ActivitySelectUser_VC;
    picker->setOrg_id("o1");
    nav->pushViewController(picker, false);
    testsupport::spin(10);
    // The uids are sorted before comparing because a page's own order changes with the choices:
    // chosen members move to the front.
    const auto uids = [](const ActivitySelectUser_BaseView* page) {
        QStringList out;
        for (const auto& m : page->tableItems()) out << m->uid();
        out.sort();
        return out;
    };
    EXPECT_EQ(uids(picker->page(0)), QStringList({"1002", "1003", "1004", "1005"}));  // not the user himself
    EXPECT_EQ(uids(picker->page(1)), QStringList({"1002", "1005"}));
    // 1004 also has status 0, but it was never used, so it is listed on the fourth page and not
    // here.
    EXPECT_EQ(uids(picker->page(2)), QStringList({"1003"}));
    EXPECT_EQ(uids(picker->page(3)), QStringList({"1004", "1005"}));  // online and never used: both pages
    // Select-all on the offline page chooses only the offline member.
    picker->page(2)->headerTapped();
    ASSERT_EQ(picker->selectedUsers().size(), 1);
    EXPECT_EQ(picker->selectedUsers().first()->uid(), "1003");
    // The pages share one selection, and the reload makes the first page take up the choice made
    // on the third. Its header stays unselected because only one of its four members is chosen,
    // while its title still counts all four.
    picker->page(0)->reload();
    EXPECT_FALSE(picker->page(0)->headerView()->isSelected());
    EXPECT_EQ(picker->page(0)->tableItems().first()->uid(), "1003");  // chosen first
    EXPECT_TRUE(picker->page(0)->headerView()->titleLbl()->text().contains("(4人)"));
}

// A member's picture that is not square keeps its proportions in the picker's square avatar:
// its middle shows, cut to the frame, rather than the whole picture squeezed in.
TEST_F(ActivityScreens, ThePickersAvatarsAreSquareAndCutAWidePictureToTheirFrame) {
    const QString address = "http://127.0.0.1:9/wide.png";
    QImage wide(300, 100, QImage::Format_RGB32);
    // The picture is red, green and blue in thirds of 100 pixels. Cutting a square from the middle
    // keeps columns 100 to 199, all green. Squeezed in whole, the frame would show red at 0.15 of
    // its width (column 45) and blue at 0.85 (column 255).
    wide.fill(Qt::green);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            wide.setPixelColor(x, y, Qt::red);
            wide.setPixelColor(200 + x, y, Qt::blue);
        }
    // Puts the picture in the cache under the member's avatar address before the picker is built,
    // so that the row can draw it without a download.
    PNImageCache::shared().storeImage(address, wide, platform::Images::pngData(wide));
    // Stores 1002 again, now with an avatar address. It has to happen before the picker is shown,
    // since the row is built from the stored member.
    CD_OrganizationUserManager::saveWithDictionary({{"uid", "1002"}, {"nickname", QString::fromUtf8("在线甲")},
                                                    {"status", 1}, {"connect_time", 5}, {"org_user_level", 200},
                                                    {"thumbnail_avatar_url", address}},
                                                   "o1");
    auto* picker = new ActivitySelectUser_VC;
    picker->setOrg_id("o1");
    nav->pushViewController(picker, false);
    testsupport::spin(10);
    ActivitySelectUser_Cell* row = nullptr;
    // Finds the row by its user rather than by position, so the test does not depend on how the
    // members are ordered.
    for (auto* cell : picker->page(0)->tableView()->visibleCells()) {
        auto* c = qobject_cast<ActivitySelectUser_Cell*>(cell);
        if (c && c->user() && c->user()->uid() == "1002") row = c;
    }
    ASSERT_TRUE(row);
    auto* avatar = row->findChild<PNAvatarViewEx*>();
    ASSERT_TRUE(avatar);
    EXPECT_EQ(avatar->width(), avatar->height());
    EXPECT_LT(avatar->height(), int(ActivitySelectUser_BaseView::kRowHeight));
    // The avatar is centred in its row; the tolerance of one pixel allows for rounding when the
    // heights differ by an odd number.
    EXPECT_NEAR(avatar->y() + avatar->height() / 2.0, row->height() / 2.0, 1);
    const QImage drawn = avatar->grab().toImage();
    // The points are fractions of the grabbed image, so its pixel ratio does not matter. At half
    // height they would lie inside the frame even if its corners were rounded.
    for (const QPointF& at : {QPointF(0.15, 0.5), QPointF(0.5, 0.5), QPointF(0.85, 0.5)}) {
        const QColor c = drawn.pixelColor(int(at.x() * drawn.width()), int(at.y() * drawn.height()));
        EXPECT_GT(c.green(), 200) << at.x();
        EXPECT_LT(c.red() + c.blue(), 60) << at.x();
    }
}

TEST(ActivityRows, TheRowTextNamesTheKindOfMessage) {
    struct Case {
        int type;
        const char* text;
        const char* caption;
        const char* row;
    };
    // An empty text gives the mark of its kind, and a picture's caption follows that mark. Type 59
    // shows its mark only when there is no text, and 61 shows its text as it is.
    const Case cases[] = {
        {55, "你好", "", "你好"},      {56, "", "", "[图片]"},     {56, "", "会场", "[图片]会场"},
        {57, "", "", "[语音]"},        {58, "", "", "[视频]"},     {59, "", "", "[短信]"},
        {59, "明早开会", "", "明早开会"}, {61, "未知", "", "未知"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NoticeCategoryManage_Activity::rowText({{"msg_type", c.type},
                                                          {"msg_content", QString::fromUtf8(c.text)},
                                                          {"description_content", QString::fromUtf8(c.caption)}}),
                  QString::fromUtf8(c.row))
            << c.type;
    }
}

// A tap on an empty place of the creation form ends the editing of the name and the lifetime.
// The discussion detail's leave button shows the theme's pressed shade while pressed.
TEST_F(ActivityScreens, TheLeaveButtonHasThePressedShade) {
    DiscussionModel group;
    group.tagType = tagTypeValue(TagType::Hobby);
    group.strDGId = "g1";
    auto* screen = new DiscussionDetail_ViewController;
    screen->setDiscussionModel(group);
    nav->pushViewController(screen, false);
    testsupport::spin(10);
    platform::Button* leave = nullptr;
    // The button is found by its object name, and the wait allows for a view that is filled only
    // after the screen is pushed.
    ASSERT_TRUE(waitUntil([&] {
        leave = screen->view()->findChild<platform::Button*>(QStringLiteral("leaveDiscussion"));
        return leave != nullptr;
    }));
    // The expected colours are read from the current theme, not written out here, so the test
    // holds whichever theme is active. It compares the colours set on the button for both states,
    // without pressing it.
    const auto theme = PNColor::c();
    EXPECT_EQ(PNButton::backgroundColorNormal(leave), PNString::color(theme->pn_common()));
    EXPECT_EQ(PNButton::backgroundColorActive(leave), PNString::color(theme->pn_common_p()));
}

TEST_F(ActivityScreens, ATapOnTheCreationFormEndsEditing) {
    auto* screen = new ActivityAddViewController;
    screen->setOrg_id("o1");
    nav->pushViewController(screen, false);
    testsupport::spin(10);
    // Qt gives keyboard focus only to a widget of the active window; without this hasFocus() below
    // could stay false after the click.
    phone->window().activateWindow();
    QWidget* form = screen->txtActivityTitle()->parentWidget();
    // A point near the form's right edge, just above the name field. The check below proves that
    // no child widget covers it, so the later click really goes to the form.
    const QPoint empty(form->width() - 5, screen->txtActivityTitle()->y() - 4);
    ASSERT_EQ(form->childAt(empty), nullptr) << "the tap lands on the form itself";
    // Both editors are tried in turn. Each must first gain focus from a click, otherwise losing it
    // afterwards would prove nothing.
    for (QWidget* field : {static_cast<QWidget*>(screen->txtActivityTitle()),
                           static_cast<QWidget*>(screen->validNumberView()->textField())}) {
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() / 2, field->height() / 2));
        ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); })) << field->objectName().toStdString();
        QTest::mouseClick(form, Qt::LeftButton, {}, empty);
        EXPECT_TRUE(waitUntil([&] { return !field->hasFocus(); })) << field->objectName().toStdString();
    }
}

TEST_F(ActivityScreens, AnOlderActivityNoticeLeavesTheNoticeListRowAsItIs) {
    MessageModel_New notices;
    notices.categoryId = categoryValue(ConversationCategory::NoticeList);
    notices.title = QStringLiteral("通知");
    // Stores the notice list's row before any activity notice arrives, so the test watches an
    // existing row being updated.
    EXPECT_TRUE(MessageManage_New::insertModel(notices));
    NoticeCategory_New arrival;
    arrival.categoryId = categoryValue(ConversationCategory::NoticeList);
    arrival.noticeType = NoticeCategory_New::Offline;
    // Hands a creation notice straight to the handler, without the server. Each call uses a new
    // handler, so whether a notice is older has to be decided from the stored row and not from
    // anything the handler remembers.
    auto created = [&](const char* id, const char* title, double time) {
        const QVariantMap content{{"activity_info", QVariantMap{{"activity_id", id},
                                                                {"title", QString::fromUtf8(title)},
                                                                {"create_uid", "1002"},
                                                                {"create_org_id", "o1"},
                                                                {"modify_time", time}}}};
        std::make_shared<NoticeCategoryManage_Activity>()->handleCreateActivity(content, arrival);
    };
    created("a-new", "新会", 2000);
    created("a-old", "旧会", 1000);  // delivered late
    auto row = MessageManage_New::getNoticeListModel();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->content, QStringLiteral("您已加入活动[新会]"));
    // Time and id are checked along with the text, since all three must come from the same notice:
    // 1000 is older than the stored 2000, so the late one changes none of them.
    EXPECT_EQ(row->time, 2000);
    EXPECT_EQ(row->opt_id, QStringLiteral("a-new"));
    created("a-later", "后会", 3000);
    row = MessageManage_New::getNoticeListModel();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->content, QStringLiteral("您已加入活动[后会]")) << "a newer notice still moves the row";
}

TEST(DiscussionDetailRows, TheRowsShowTagsTimePlaceAndCounts) {
    // The time row is written in local time, so the test fixes the zone and keeps the earlier
    // value to put back at the end.
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "CST-8");  // UTC+8, without the zone database
    // Makes the C library take up the changed TZ. In this notation the sign counts westward, which
    // is why "CST-8" lies eight hours ahead of UTC.
    tzset();
    DiscussionModel own;
    own.arrTagNames = {"a", "b"};
    own.strCityName = "上海";
    DiscussionModel brought;
    // In milliseconds since 1970: 1425708300 seconds is 06:05 UTC on 7 March 2015, which gives
    // 14:05 in the zone set above.
    brought.fCreateTime = 1425708300000.0;
    brought.iVisitUserCount = 7;
    brought.iOnlineUserCount = 2;
    // The rows draw on both models: tags and city come from the first, creation time and the two
    // counts from the second.
    const auto rows = DiscussionDetail_ViewController::buildRows(own, brought);
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows[0].content, "a | b");
    EXPECT_EQ(rows[1].content, "2015-03-07 14:05");
    EXPECT_EQ(rows[2].content, "上海");
    EXPECT_EQ(rows[3].content, "7人");
    EXPECT_EQ(rows[4].content, "2人");
    // The last two rows carry types 1 and 2, which tell them apart from each other apart from
    // their texts.
    EXPECT_EQ(rows[4].type, 1u);
    EXPECT_EQ(rows[5].type, 2u);
    // A discussion without tags keeps its first row, with an empty text and no stray separator.
    EXPECT_EQ(DiscussionDetail_ViewController::buildRows(DiscussionModel(), brought)[0].content, "");
    // A null value means TZ was not set at all, and it is then removed rather than set to an empty
    // string. The variable belongs to the whole process, so later tests would see a change left
    // here.
    if (oldTz.isNull()) qunsetenv("TZ");
    else qputenv("TZ", oldTz);
    tzset();
}

}  // namespace
