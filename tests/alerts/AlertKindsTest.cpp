// The ready-made alerts: message, choice, input, link, SMS editing, countdown and verification.
#include <QtWidgets/QLabel>

#include "AlertsTestSupport.h"
#include "uikit/PNFrameTransform.h"
#include "stores/CD_Notice.h"
#include "foundation/RtData.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/AlertView_Countdown.h"
#include "uikit/AlertView_Input.h"
#include "uikit/AlertView_NoticeVerify.h"
#include "uikit/PNAvatarView.h"
#include "client/GetData/UIKitHooks.h"
#include "features/Setting/Gengduo_VC.h"
#include "features/Wallet/Logic/PaymentSdk.h"
#include "RenderChecks.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "stores/CoreDataModelManagerBase.h"
#include "store/ObjectStore.h"
#include "uikit/UITextViewEx.h"
#include "ui/ImageView.h"
#include "ui/ScrollView.h"
#include "telephony/Dialer.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"
#include "ui/ViewController.h"

using namespace alerttest;

class AlertKindsTest : public AlertsTest {};

// --- Message alert ---

TEST_F(AlertKindsTest, SameMessageShowsOneAlertUntilItIsDismissed) {
    AlertView_Alert* a = AlertView_Alert::alertWithTitle({}, "网络不给力");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(AlertView_Alert::alertWithTitle("标题", "网络不给力"), a);
    EXPECT_EQ(AlertView_Manager::shared().alertViews().size(), 1);
    EXPECT_EQ(a->sure(), "确定");
    EXPECT_EQ(a->cancel(), "确定");

    tap(a->buttonWithTitle("确定"));
    AlertView_Alert* during = AlertView_Alert::alertWithTitle({}, "网络不给力");
    EXPECT_NE(during, a) << "a request during the fade-out makes a new alert";
    finishFade();
    EXPECT_EQ(AlertView_Alert::registeredAlertForMessage("网络不给力"), during)
        << "the old alert leaving does not drop the new alert's entry";
    EXPECT_EQ(AlertView_Alert::alertWithTitle({}, "网络不给力"), during);

    EXPECT_EQ(AlertView_Alert::alertWithTitle({}, ""), nullptr);
    EXPECT_EQ(AlertView_Alert::alertWithTitle({}, QString()), nullptr);
}

TEST_F(AlertKindsTest, ServerRepliesShowTheCodesOwnTextElseTheMessageAndShareTheRegistry) {
    AlertView_Alert* own = AlertView_Alert::alertWithRtdata(RtData::data({}, 73102, "ignored"));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->message(), "账户余额不足");
    EXPECT_EQ(own->title(), "温馨提示");
    EXPECT_EQ(AlertView_Alert::alertWithTitle({}, "账户余额不足"), own);

    AlertView_Alert* plain = AlertView_Alert::alertWithRtdata(RtData::data({}, 500, "服务器忙"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->message(), "服务器忙");
    EXPECT_EQ(AlertView_Alert::alertWithRtdata(RtData::data({}, 500, "")), nullptr);
}

TEST_F(AlertKindsTest, RemovalWithoutFadeLeavesNoRegistryEntry) {
    AlertView_Alert* a = AlertView_Alert::alertWithTitle({}, "已退出");
    AlertView_Manager::shared().removeAllAlertViews();
    nextPass();
    AlertView_Alert* again = AlertView_Alert::alertWithTitle({}, "已退出");
    EXPECT_NE(again, nullptr);
    EXPECT_TRUE(isManaged(again));
    Q_UNUSED(a);
}

TEST_F(AlertKindsTest, YesAndNoCancelOnlyHidesAndSureCallsBack) {
    for (const QString& tapped : {QStringLiteral("取消"), QStringLiteral("确定")}) {
        AlertView_Alert* a = AlertView_Alert::alertYesAndNoWithTitle("提示", "确定删除吗？");
        EXPECT_TRUE(a->isTopLevel());
        QStringList values;
        a->setCallback([&](const QString& v, AlertView_Base*) { values << v; });
        tap(a->buttonWithTitle(tapped));
        EXPECT_TRUE(a->isHiding());
        EXPECT_EQ(values, tapped == "确定" ? QStringList({"确定"}) : QStringList());
        finishFade();
    }
}

TEST_F(AlertKindsTest, TallMessagesScrollAndShortOnesFit) {
    AlertView_Alert* shortOne = AlertView_Alert::alertWithTitle("标题", "短消息", QStringList{"好"});
    EXPECT_NE(qobject_cast<QLabel*>(shortOne->messageItem()), nullptr);

    AlertView_Alert* tall = AlertView_Alert::alertWithTitle("标题", QString("很长的消息。").repeated(200), QStringList{"好"});
    auto* scroll = qobject_cast<platform::ScrollView*>(tall->messageItem());
    ASSERT_NE(scroll, nullptr);
    EXPECT_NEAR(PNView::height(scroll), 0.6 * platform::ScreenMetrics::applicationFrame().height(), 0.01);
    EXPECT_GT(scroll->contentSize().height(), PNView::height(scroll));
    EXPECT_FALSE(scroll->bounces());
}

// The message is laid out as the label wraps it: every line of it inside the label, with the
// padding above and below (20 points with a title, 35 without).
TEST_F(AlertKindsTest, MessagesKeepEveryLineInsideTheirLabel) {
    const struct {
        const char* what;
        QString title;
        QString message;
    } cases[] = {
        {"the logout sheet: one long sentence, no title", QString(), Gengduo_VC::kLogoutConfirmText},
        {"the test payment: lines of its own", DesktopPaymentSdk::kDialogTitle,
         DesktopPaymentSdk::dialogText("12.50", "wt1234567")},
        {"a short message", "标题", "短消息"},
    };
    for (const auto& c : cases) {
        AlertView_Alert* alert = AlertView_Alert::alertWithTitle(c.title, c.message, QStringList{"好"});
        auto* label = qobject_cast<QLabel*>(alert->messageItem());
        ASSERT_NE(label, nullptr) << c.what;
        const int pad = c.title.isNull() ? 35 : 20;
        EXPECT_GE(label->height(), label->heightForWidth(label->width()) + pad - 1) << c.what;
        EXPECT_LE(label->height(), label->heightForWidth(label->width()) + pad + 2) << c.what;
    }
}

// --- Choice list ---

TEST_F(AlertKindsTest, EightItemsStackNineGoIntoATable) {
    QStringList eight, nine;
    for (int i = 0; i < 9; ++i) (i < 8 ? eight : nine) << QString("项%1").arg(i);
    nine = eight + nine;

    AlertView_Choose* stacked = AlertView_Choose::alertWithTitle("选择", eight);
    EXPECT_EQ(stacked->tableView(), nullptr);
    EXPECT_NE(stacked->itemButtonWithItem("项7"), nullptr);
    EXPECT_DOUBLE_EQ(PNView::height(stacked->itemview()), 45 + 8 * 45);
    EXPECT_TRUE(stacked->isTopLevel());

    AlertView_Choose* table = AlertView_Choose::alertWithTitle("选择", nine);
    ASSERT_NE(table->tableView(), nullptr);
    EXPECT_DOUBLE_EQ(PNView::height(table->tableView()), 360);
    EXPECT_EQ(table->itemButtonWithItem("项0"), nullptr) << "decorating a table's items has no effect";
}

TEST_F(AlertKindsTest, ChoosingAnItemSetsTheIndexAndCallsBackWithItsTitle) {
    AlertView_Choose* c = AlertView_Choose::alertWithTitle("操作", {"复制", "转发", "删除"});
    QStringList values;
    c->setCallback([&](const QString& v, AlertView_Base*) { values << v; });
    EXPECT_EQ(c->selectedIdx(), -1);
    tap(c->itemButtonWithItem("删除"));
    EXPECT_EQ(c->selectedIdx(), 2);
    EXPECT_EQ(values, QStringList({"删除"}));
    EXPECT_TRUE(c->isHiding());
}

TEST_F(AlertKindsTest, TitleIconCallsBackWithItsEventAndHides) {
    AlertView_Choose* c = AlertView_Choose::alertWithTitleIconType("呼叫", AlertView_Choose::kTitleIconTypeCall, {"免费电话", "普通电话"});
    ASSERT_NE(c->titleIconButton(), nullptr);
    QStringList values;
    c->setCallback([&](const QString& v, AlertView_Base*) { values << v; });
    tap(c->titleIconButton());
    EXPECT_EQ(values, QStringList({kEventNameTitleIcon}));
    EXPECT_EQ(c->selectedIdx(), -1);
    EXPECT_TRUE(c->isHiding());
    EXPECT_EQ(AlertView_Choose::alertWithTitleIconType("呼叫", 0, {"一"})->titleIconButton(), nullptr);
}

TEST_F(AlertKindsTest, ItemColoursAndRedDotApplyToStackedButtons) {
    AlertView_Choose* c = AlertView_Choose::alertWithTitle("选择", "说明文字", QStringList{"甲", "乙"});
    c->setItemTextColorWithNormColor(Qt::red, QColor());
    c->setItemTextColorWithItem("乙", Qt::blue, Qt::green);
    EXPECT_EQ(c->itemButtonWithItem("甲")->titleColor(platform::ControlStateFlag::Normal), QColor(Qt::red));
    EXPECT_EQ(c->itemButtonWithItem("乙")->titleColor(platform::ControlStateFlag::Normal), QColor(Qt::blue));
    EXPECT_EQ(c->itemButtonWithItem("乙")->titleColor(platform::ControlStateFlag::Highlighted), QColor(Qt::green));
    c->attachUnreadWithItem("甲", 3);
    platform::Button* b = c->itemButtonWithItem("甲");
    const auto dots = b->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    ASSERT_GE(dots.size(), 2);  // the bottom line and the dot
    EXPECT_GT(PNView::leftSide(dots.last()), PNView::width(b) / 2);
}

// --- Input alerts ---

TEST_F(AlertKindsTest, YesNoInputRefusesTheTwelfthCharacterOfAnElevenLimit) {
    AlertView_Input* a = AlertView_Input::alertYNWithTitle("修改备注", "请输入备注名", 11);
    UITextFieldEx* f = a->firstTextField();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->insertText("一二三四五六七八九十壹"));
    EXPECT_FALSE(f->insertText("贰"));
    f->setCursorPosition(0);
    QTest::keyClick(f, Qt::Key_A);
    EXPECT_EQ(a->firstText(), "一二三四五六七八九十壹");
    EXPECT_FALSE(f->insertText("ab")) << "a paste beyond the limit is refused whole";
    EXPECT_EQ(a->textAtIndex(5), "");
    EXPECT_EQ(a->textFieldAtIndex(5), nullptr);
}

TEST_F(AlertKindsTest, PrefilledInputShowsItsTextsAndCancelCallsNothing) {
    AlertView_Input* a = AlertView_Input::alertYNWithTitleTextsEx("名称", {"第一组", "第二组"}, 10);
    ASSERT_EQ(a->textFields().size(), 2);
    EXPECT_EQ(a->textAtIndex(0), "第一组");
    EXPECT_EQ(a->textFieldAtIndex(1)->placeholderText(), "第二组");
    EXPECT_DOUBLE_EQ(PNView::topSide(a->textFieldAtIndex(1)) - PNView::bottomSide(a->textFieldAtIndex(0)), 10);
    bool called = false;
    a->setCallback([&](const QString&, AlertView_Base*) { called = true; });
    tap(a->buttonWithTitle("取消"));
    EXPECT_FALSE(called);
    EXPECT_TRUE(a->isHiding());
    EXPECT_FALSE(a->autoTopLevel());
}

TEST_F(AlertKindsTest, FirstFieldTakesFocusWhenThePopInEnds) {
    window_->activateWindow();
    AlertView_Input* a = AlertView_Input::alertYNWithTitleMessage("验证", "请输入登录密码", "密码");
    EXPECT_FALSE(a->firstTextField()->hasFocus());
    finishPopIn();
    EXPECT_EQ(QApplication::focusWidget(), a->firstTextField());
}

TEST_F(AlertKindsTest, LinkMarkupKeepsTheAddressAsTypedButForSchemeAndHost) {
    struct Case {
        QString name, address, expected;
    };
    const Case cases[] = {
        {"Home", "Abc/Def", "[#Home::abc/Def#]"},
        {"", "  Example.COM/Path ", "[#example.com/Path::example.com/Path#]"},
        {"Doc", "HTTPS://Docs.Example.COM/Get?Id=AbC#Top", "[#Doc::https://docs.example.com/Get?Id=AbC#Top#]"},
        {"", "http://User:PassWord@Host.ORG:8080/X", "[#http://User:PassWord@host.org:8080/X::http://User:PassWord@host.org:8080/X#]"},
        {"名字", "   ", QString()},
        {"名字", "", QString()},
    };
    for (const Case& c : cases) {
        auto* link = AlertView_Link::alertWithTitle("插入链接", {"确定", "取消"});
        link->linkNameField()->setText(c.name);
        link->linkAddressField()->setText(c.address);
        EXPECT_EQ(link->linkDescription(), c.expected) << c.address.toStdString();
        EXPECT_EQ(link->linkDescription().isNull(), c.expected.isNull());
        EXPECT_EQ(link->linkName(), c.name);
    }
}

TEST_F(AlertKindsTest, SmsEditorGivesWhatTheUserTyped) {
    AlertView_EditSMS* a = AlertView_EditSMS::alertWithContent("原来的短信", "发送给 3 人");
    EXPECT_TRUE(a->autoPointWhenKeyboardShow());
    a->textView()->moveCursor(QTextCursor::End);
    a->textView()->insertPlainText("，已修改");
    EXPECT_EQ(a->sms_content(), "原来的短信，已修改");
    QStringList values;
    a->setCallback([&](const QString& v, AlertView_Base*) { values << v; });
    tap(a->buttonWithTitle("取消"));
    EXPECT_TRUE(values.isEmpty());
}

// --- Countdown and verification ---

TEST_F(AlertKindsTest, TwoStageCountdownRunsOnThePlatformClock) {
    AlertView_Countdown* a = AlertView_Countdown::alertWithMesaage1("稍后您将收到会议电话呼入，请接听并等待被叫方应答", 30,
                                                                    "如果您未接到系统拨入的电话，可能是因为线路忙或对方暂时无法接听，请稍后再拨", 30);
    QPointer<AlertView_Countdown> guard(a);
    EXPECT_EQ(a->durationLbl()->text(), "29秒") << "the first tick runs at once";
    advance(1000);
    EXPECT_EQ(a->durationLbl()->text(), "28秒");
    advance(28 * 1000);
    EXPECT_EQ(a->durationLbl()->text(), "0秒");
    EXPECT_TRUE(a->durationLbl()->isHidden()) << "the tick that reaches 0 switches to the second message";
    EXPECT_TRUE(a->messageLbl()->text().startsWith("如果您未接到"));
    advance(30 * 1000);
    EXPECT_FALSE(a->isHiding());
    advance(1000);
    EXPECT_TRUE(a->isHiding()) << "closes 31 seconds after the switch";
    finishFade();
    EXPECT_FALSE(guard);
}

TEST_F(AlertKindsTest, TappingDuringTheCountdownStopsTheTicks) {
    AlertView_Countdown* a = AlertView_Countdown::alertWithTitle("提示", "正在呼叫", 10, {"确定"});
    EXPECT_EQ(a->durationLbl()->text(), "9秒");
    tap(a->buttonWithTitle("确定"));
    EXPECT_FALSE(a->isCounting());
    const double left = a->duration();
    clock_->advance(100);
    EXPECT_EQ(a->duration(), left);
}

TEST_F(AlertKindsTest, OneStageCountdownKeepsItsMessageForTheLastSecond) {
    AlertView_Countdown* a = AlertView_Countdown::alertWithTitle(QString(), "请稍候", 2, {"确定"});
    advance(1000);
    EXPECT_TRUE(a->durationLbl()->isHidden());
    EXPECT_EQ(a->messageLbl()->text(), "请稍候");
    advance(1000);
    EXPECT_TRUE(a->isHiding());
}

TEST_F(AlertKindsTest, VerificationAvatarComesFromTheGroupPictureTheStoreOrTheServer) {
    // The app's own look-up, against a person stored in a real store file; the server fetch is
    // a stand-in until the session offers one.
    ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid(QStringLiteral("1001")));
    const auto stored = CD_UserManager::saveWithDictionary({{"uid", "u1"}, {"nickname", "老王"}});
    ASSERT_TRUE(stored);
    stored->setThumbnail_avatar_url("http://127.0.0.1/a1.png");
    stored->save();
    ASSERT_TRUE(CD_UserManager::getUserByUid("u1"));
    ASSERT_EQ(CD_UserManager::getUserByUid("u1")->thumbnail_avatar_url(), "http://127.0.0.1/a1.png");
    UIKitHooks::installPersonLookups();
    ASSERT_TRUE(AlertView_NoticeVerifyHooks::current().localAvatarUrl("u1").has_value());
    std::function<void(const QString&)> pending;
    AlertView_NoticeVerifyHooks hooks = AlertView_NoticeVerifyHooks::current();
    hooks.fetchAvatarUrl = [&](const QString&, std::function<void(const QString&)> done) { pending = done; };
    AlertView_NoticeVerifyHooks::install(hooks);

    CD_Notice qun, local, remote;
    qun.setMsg_type(12);
    qun.setContent("邀请你加入群");
    local.setMy_uid("u1");
    local.setContent("请求加你为好友");
    remote.setMy_uid("u2");
    AlertView_NoticeVerify* a = AlertView_NoticeVerify::alertWithNotice(&qun);
    EXPECT_TRUE(a->isTopLevel());
    EXPECT_EQ(a->agree(), "接受");
    EXPECT_EQ(a->refuse(), "拒绝");
    // The group picture is there to see, not a gap.
    const QImage group = a->avatarView()->avatarImage();
    ASSERT_FALSE(group.isNull());
    EXPECT_GE(rendercheck::distinctColours(group), 3);

    EXPECT_EQ(AlertView_NoticeVerify::alertWithNotice(&local)->avatarUrl(), "http://127.0.0.1/a1.png")
        << "from the person store";
    AlertView_NoticeVerify* r = AlertView_NoticeVerify::alertWithNotice(&remote);
    EXPECT_EQ(r->avatarUrl(), "");
    ASSERT_TRUE(pending) << "nobody stored: the server is asked";
    pending("http://127.0.0.1/a2.png");
    EXPECT_EQ(r->avatarUrl(), "http://127.0.0.1/a2.png");

    QStringList values;
    r->setCallback([&](const QString& v, AlertView_Base*) { values << v; });
    tap(r->buttonWithTitle(r->agree()));
    EXPECT_EQ(values, QStringList({"接受"}));
    AlertView_Manager::shared().removeAllAlertViews();
    nextPass();
    pending("http://127.0.0.1/late.png");  // the alert is gone: nothing happens
    AlertView_NoticeVerifyHooks::install({});
    PNAvatarViewEx::installHooks({});
    platform::store::ObjectStore::cleanUp();
}

// Escape with a menu open over a pushed screen closes the menu, not the screen; the next
// Escape goes back as usual.
TEST_F(AlertKindsTest, EscapeClosesTheMenuBeforeTheScreenBeneath) {
    auto* nav = new platform::NavigationController(new platform::ViewController);
    window_->setRootViewController(nav);
    auto* pushed = new platform::ViewController;
    nav->pushViewController(pushed, false);
    nav->finishTransition();
    AlertView_Choose* menu = AlertView_Choose::alertWithTitle("菜单", {"转发", "删除"});
    ASSERT_NE(menu, nullptr);
    finishPopIn();
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    finishFade();
    EXPECT_FALSE(isManaged(menu)) << "the menu went";
    EXPECT_EQ(nav->topViewController(), pushed) << "the screen beneath stayed";
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    nav->finishTransition();
    EXPECT_EQ(nav->count(), 1);
}

// A call that no program here can place is said in an alert of the app's window, not in a
// window of its own.
TEST_F(AlertKindsTest, ACallWithNoProgramIsSaidInsideTheWindow) {
    platform::Dialer::setOpener([](const QUrl&) { return false; });
    UIKitHooks::install();
    EXPECT_EQ(platform::Dialer::dial("138-0000-0002"), platform::Dialer::Outcome::Shown);
    EXPECT_EQ(platform::Dialer::currentPanel(), nullptr);
    const auto alerts = AlertView_Manager::shared().alertViews();
    auto* said = alerts.isEmpty() ? nullptr : qobject_cast<AlertView_Alert*>(alerts.last());
    ASSERT_NE(said, nullptr);
    EXPECT_TRUE(said->message().contains("13800000002")) << said->message().toStdString();
    EXPECT_EQ(said->window(), window_.get());
    platform::Dialer::setNoCallProgram({});
    platform::Dialer::setOpener({});
}
