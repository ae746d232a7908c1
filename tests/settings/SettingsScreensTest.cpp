// The settings screens against the test server: the more tab's entries and logout, the
// general and do-not-disturb switches, the skin chooser, the password change, the personal
// settings' sends, the privacy statement and the footprint key.
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTextEdit>

#include "AlertChecks.h"
#include "foundation/PNColor.h"
#include "foundation/ShareMethodsCore.h"
#include "features/Setting/AboutUs_VC.h"
#include "features/Setting/ChangeSkin_VC.h"
#include "features/Setting/DisturbSetting_ViewController.h"
#include "features/Setting/FeedbackViewController.h"
#include "features/Setting/Gengduo_VC.h"
#include "features/Setting/GeneralSetting_ViewController.h"
#include "features/Setting/InputViewController.h"
#include "features/Setting/ModifyPassword_ViewController.h"
#include "features/Setting/MyFootViewController.h"
#include "features/Setting/PersonalSetting_VC.h"
#include "features/Setting/PrivacyStatement_VC.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/PNSwitch.h"
#include "uikit/UINotify.h"
#include "chat/ChatScreenTest.h"
#include "foundation/Keychain.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/ScrollView.h"
#include "ui/Window.h"

namespace {

using testsupport::WsFrame;

const QString kConfigRoute = GetData::kGetConfigRoute;
const QString kUpdateConfig = GetData::kUpdateConfigRoute;

// The form of an accepted reply. Without an argument "data" is an empty map, which is enough where
// a screen needs no more than the code.
QVariantMap settingsOk(const QVariant& data = QVariantMap()) { return {{"code", 200}, {"data", data}}; }

// The base fixture brings the navigation controller, the test server and the recorded toasts and
// alerts. A test pushes a screen, works its widgets, and then checks the frames the server got and
// the stored values.
class SettingsTest : public chattest::ChatScreenTest {
protected:
    // The base has to run first, as it sets up what is used here. Both update routes accept by
    // default; a test that needs a refusal or a held reply sets its own answer afterwards.
    void SetUp() override {
        ChatScreenTest::SetUp();
        // The hook reads nav when it is called and not now, so it follows the fixture's current
        // controller.
        GetDataHooks::update([this](GetDataHooks& h) { h.rootNavController = [this] { return nav; }; });
        server.replyTo(kUpdateConfig, settingsOk());
        server.replyTo(GetData::kUpdateUserRoute, settingsOk());
    }
    // Ends the transition and lets the event loop settle, so that the screen underneath has
    // appeared before the test goes on.
    void pop() {
        nav->popViewController(false);
        nav->finishTransition();
        settle();
    }
    // Stores the signed-in user's record. Keys in the argument replace the defaults or add to
    // them: me({{"is_org", 1}}) keeps the nickname 王建国 and adds the membership.
    void me(const QVariantMap& more = {}) {
        QVariantMap user{{"uid", kMe}, {"nickname", "王建国"}, {"company", "佩利恩"}, {"profession", "教师"}};
        for (auto it = more.cbegin(); it != more.cend(); ++it) user.insert(it.key(), it.value());
        CD_UserManager::saveWithDictionary(user);
    }
    // Bodies the server got on the route, in order.
    QList<QVariantMap> bodies(const QString& route) {
        QList<QVariantMap> out;
        for (const WsFrame& f : server.frames(route)) out << f.body;
        return out;
    }
    // Reports the change as one made by the user, so the screen's handler runs. It returns void
    // because ASSERT_TRUE needs that.
    static void flip(PNSwitch* s) {
        ASSERT_TRUE(s);
        s->setOn(!s->isOn(), false, true);
    }
};

// --- The more tab ---

TEST_F(SettingsTest, MoreTabEntriesFollowTheWalletRightTheSwitchAndMembership) {
    // The first field says whether a user record is stored at all; when it is false, the right and
    // the membership have nowhere to be read from.
    struct Case {
        bool record, seeWallet, walletSwitch, org;
        QList<QStringList> sections;
    };
    const QStringList general{"通用设置", "免打扰"};
    // The wallet row needs the record, the right and the switch together: the second case lacks
    // the switch, the third the right and the fourth the record. The organisation row follows
    // membership alone, so it stays in the third case though the wallet row goes.
    const QList<Case> cases{
        {true, true, true, true, {{"个人设置", "我的钱包"}, {"组织设置", "通用设置", "免打扰"}, {"关于Pellion"}, {"注销"}}},
        {true, true, false, false, {{"个人设置"}, general, {"关于Pellion"}, {"注销"}}},
        {true, false, true, true, {{"个人设置"}, {"组织设置", "通用设置", "免打扰"}, {"关于Pellion"}, {"注销"}}},
        {false, true, true, true, {{"个人设置"}, general, {"关于Pellion"}, {"注销"}}},
    };
    for (const Case& c : cases) {
        // Clears the record of the case before; without this the last case, which stores none,
        // would still find one.
        EXPECT_TRUE(CD_UserManager::deleteAllModel());
        if (c.record) me({{"is_org", c.org ? 1 : 0}, {"manage_authority", QVariantMap{{"see_person_wallet", c.seeWallet ? 1 : 0}}}});
        platform::UserDefaults::standard().setBool(c.walletSwitch, "kEnabledWalletAbout");
        auto* more = push(new Gengduo_VC);
        EXPECT_EQ(more->sectionTitles(), c.sections) << c.record << c.seeWallet << c.walletSwitch << c.org;
        EXPECT_EQ(more->title(), "更多");
        pop();
    }
    // The defaults are shared by the whole process, so the key is removed for the sake of later
    // tests.
    platform::UserDefaults::standard().removeObjectForKey("kEnabledWalletAbout");
}

// Pages made before the window was resized follow its width, those on show and those under
// them on the stack: growing, their rows reach the new right edge; shrinking back, nothing is
// cut off at the right.
TEST_F(SettingsTest, PagesMadeBeforeAResizeFollowTheWindowsWidth) {
    me();
    // Checks two things: no visible widget passes the right edge, and at least one touches it. The
    // second catches rows that kept an older, smaller width.
    const auto expectFollows = [](platform::ViewController* page, int width) {
        QWidget* v = page->view();
        const std::string name = page->metaObject()->className();
        ASSERT_EQ(v->width(), width) << name;
        int reach = 0;
        for (QWidget* w : v->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(v) || w->width() == 0 || w->height() == 0) continue;
            // Widgets are nested, so their places are mapped to the page's coordinates before they
            // are compared with its width.
            const QRect r(w->mapTo(v, QPoint(0, 0)), w->size());
            if (!v->rect().intersects(r)) continue;  // rows scrolled out of sight
            EXPECT_LE(r.right(), width - 1) << name << " " << w->metaObject()->className() << " "
                                            << w->objectName().toStdString();
            // QRect::right() is the last column inside the rectangle, so a row filling a page 320
            // wide gives 319, and 1 is added to get its width back.
            reach = std::max(reach, r.right() + 1);
        }
        EXPECT_EQ(reach, width) << name << ": its rows reach the right edge";
    };
    const int height = phone->window().height();
    // The pages meet 320 and then 520 in the first round, and 520 and then 320 in the second, so
    // one round ends by growing and the other by shrinking.
    for (const int width : {520, 320}) {
        SCOPED_TRACE(width);
        auto* more = push(new Gengduo_VC);
        auto* personal = push(new PersonalSetting_VC);
        auto* foot = push(new MyFootViewController);
        // The width changes twice under them: the phone's and then the new one.
        phone->window().resize(width == 520 ? 320 : 520, height);
        // Lets the pages take up the first width before the second comes; otherwise the two
        // changes could be laid out as one.
        settle();
        phone->window().resize(width, height);
        settle();
        // The top page is measured first and then popped. The two below are measured without
        // another resize, so they must have followed the width while they were covered.
        expectFollows(foot, width);
        pop();
        expectFollows(personal, width);
        pop();
        expectFollows(more, width);
        pop();
    }
}

TEST_F(SettingsTest, LogoutAsksFirstAndOnlyConfirmLogsOut) {
    me();
    auto* more = push(new Gengduo_VC);
    ASSERT_TRUE(more->tapRow("注销"));
    ASSERT_TRUE(more->actionSheet());
    EXPECT_EQ(testsupport::shownAlertMessages(), QStringList{Gengduo_VC::kLogoutConfirmText});
    // Cancelling must leave both the logout flag and the screen as they were.
    testsupport::tap(testsupport::lastAlertOf<AlertView_Alert>()->buttonWithTitle("取消"));
    settle();
    EXPECT_FALSE(platform::UserDefaults::standard().boolForKey("k_is_logout"));
    EXPECT_EQ(nav->topViewController(), more);

    // Asks a second time from the same screen, which also shows that a cancelled question does not
    // block the next one.
    ASSERT_TRUE(more->tapRow("注销"));
    testsupport::tap(testsupport::lastAlertOf<AlertView_Alert>()->buttonWithTitle("确定"));
    settle();
    EXPECT_TRUE(platform::UserDefaults::standard().boolForKey("k_is_logout"));
    // Logging out is told to the server as well; the local flag alone would not do.
    EXPECT_TRUE(server.waitForFrame(GetData::kLogoutRoute));
    platform::UserDefaults::standard().removeObjectForKey("k_is_logout");
}

TEST_F(SettingsTest, AConfirmationLeftOpenGoesWithTheScreenWithoutLoggingOut) {
    me();
    auto* more = push(new Gengduo_VC);
    more->tapRow("注销");
    ASSERT_TRUE(more->actionSheet());
    // A QPointer turns null when its object is destroyed, so it can tell below whether the screen
    // is really gone.
    QPointer<Gengduo_VC> gone(more);
    pop();
    // An object released with deleteLater() lives until its DeferredDelete event is delivered.
    // Sending these events here makes the deletion happen now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(gone);
    EXPECT_TRUE(testsupport::shownAlertMessages().isEmpty());
    EXPECT_FALSE(platform::UserDefaults::standard().boolForKey("k_is_logout"));
}

// --- General settings ---

TEST_F(SettingsTest, SoundOnBringsTheNightRowBackOnWithoutAServerCall) {
    auto& defaults = platform::UserDefaults::standard();
    // With the sound off the night row is hidden, so the section starts with three titles. The
    // night key is false too, so that a later true can come only from the sound switch.
    defaults.setBool(false, GeneralSetting_ViewController::kSoundKey);
    defaults.setBool(false, GeneralSetting_ViewController::kNightKey);
    auto* general = push(new GeneralSetting_ViewController);
    EXPECT_EQ(general->titlesOfSection0(), QStringList({"接收新消息通知，声音模式", "接收新消息通知，震动模式",
                                                        "在2G/3G/4G网络下自动下载语音"}));
    flip(general->switchForRow(0));
    settle();
    ASSERT_EQ(general->titlesOfSection0().size(), 4);
    // The night row comes in at index 1, directly under the sound row, and moves the rows after it
    // down by one.
    EXPECT_EQ(general->titlesOfSection0().at(1), GeneralSetting_ViewController::kNightTitle);
    ASSERT_TRUE(general->switchForRow(1));
    EXPECT_TRUE(general->switchForRow(1)->isOn());
    // Turning the sound on also turns the night setting on: the stored false has been overwritten,
    // and the row is not merely drawn as on.
    EXPECT_TRUE(defaults.boolForKey(GeneralSetting_ViewController::kNightKey));

    flip(general->switchForRow(0));
    settle();
    EXPECT_EQ(general->titlesOfSection0().size(), 3);
    // Turning the sound off hides the night row but leaves its stored value alone.
    EXPECT_TRUE(defaults.boolForKey(GeneralSetting_ViewController::kNightKey));
    EXPECT_TRUE(server.frames(kUpdateConfig).isEmpty());

    // The rows that stay local write their own keys.
    flip(general->switchForRow(2));
    // The sound is off again, so row 2 is the download switch and row 1 the vibration switch. With
    // the night row on show they would be rows 3 and 2.
    EXPECT_TRUE(defaults.boolForKey(GeneralSetting_ViewController::kDownloadKey));
    EXPECT_FALSE(defaults.boolForKey(GeneralSetting_ViewController::kShakeKey));
    flip(general->switchForRow(1));
    EXPECT_TRUE(defaults.boolForKey(GeneralSetting_ViewController::kShakeKey));
    EXPECT_TRUE(server.frames(kUpdateConfig).isEmpty());
}

TEST_F(SettingsTest, TheNightSwitchIsSentAndTheThemeRowNamesTheSkin) {
    auto& defaults = platform::UserDefaults::standard();
    // The night row exists only while the sound is on; without this, row 1 would be the vibration
    // switch, which sends nothing.
    defaults.setBool(true, GeneralSetting_ViewController::kSoundKey);
    defaults.setBool(true, GeneralSetting_ViewController::kNightKey);
    auto* general = push(new GeneralSetting_ViewController);
    flip(general->switchForRow(1));
    const auto sent = server.waitForFrame(kUpdateConfig);
    ASSERT_TRUE(sent);
    // Sent as a boolean, unlike the do-not-disturb rows, which send texts such as "1".
    EXPECT_EQ(sent->body.value("night_no_disturb"), QVariant(false));
    EXPECT_FALSE(defaults.boolForKey(GeneralSetting_ViewController::kNightKey));

    auto* theme = general->tableView()->cellForRow({1, 0});
    ASSERT_TRUE(theme);
    EXPECT_EQ(theme->detailTextLabel()->text(), PNColor::c()->styleName());
    general->didSelectRow(general->tableView(), {1, 0});
    nav->finishTransition();
    settle();
    EXPECT_TRUE(qobject_cast<ChangeSkin_VC*>(nav->topViewController()));
}

// --- Do-not-disturb settings ---

TEST_F(SettingsTest, NumbersAndTextsShowTheSameSwitches) {
    // The same settings twice, once as numbers and once as texts. Both must give the same
    // switches, and a text "0" has to read as off although it is not empty.
    const QList<QVariantMap> configs{
        {{"refuse_put_msg", 1}, {"refuse_stranger_msg", 0}, {"refuse_searched", 1}, {"validate_add_friend", 0},
         {"refuse_call_status", 1}},
        {{"refuse_put_msg", "1"}, {"refuse_stranger_msg", "0"}, {"refuse_searched", "1"}, {"validate_add_friend", "0"},
         {"refuse_call_status", "1"}},
    };
    for (QVariantMap config : configs) {
        // The night setting comes nested in a map of its own, and is kept under the local key
        // "midNightNoDistribModel" that is checked below.
        config.insert("night_no_disturb", QVariantMap{{"whether_night_no_disturb", true}});
        server.replyTo(kConfigRoute, settingsOk(QVariantMap{{"config", config}}));
        auto* disturb = push(new DisturbSetting_ViewController);
        // The optional stays empty until the fetch has been answered, so this waits for the
        // server's values and not for the switches, which are there earlier.
        ASSERT_TRUE(testsupport::waitUntil([&] { return disturb->settingStatusDic().has_value(); }));
        settle();
        QList<bool> shown;
        // A row without a switch counts as off, so a missing one shows up as a wrong list and not
        // as a crash.
        for (int row = 0; row < 5; ++row) shown << (disturb->switchForRow(row) && disturb->switchForRow(row)->isOn());
        EXPECT_EQ(shown, QList<bool>({true, false, true, false, true}));
        EXPECT_TRUE(platform::UserDefaults::standard().boolForKey("refuse_put_msg"));
        EXPECT_TRUE(platform::UserDefaults::standard().boolForKey("midNightNoDistribModel"));
        pop();
    }
}

TEST_F(SettingsTest, ARefusedWriteUndoesItsOwnRowNotTheLastOne) {
    server.replyTo(kConfigRoute, settingsOk(QVariantMap{{"config", QVariantMap{}}}));
    // The first change is refused only after the second has been made.
    QVariant heldId;
    // Returning nullopt holds the reply back, and the kept id lets the test answer later. The
    // stranger row is held this way while the change of the next row is accepted at once.
    server.onRoute(kUpdateConfig, [&](const WsFrame& f) -> std::optional<QVariantMap> {
        if (f.body.contains("refuse_stranger_msg")) {
            heldId = f.id;
            return std::nullopt;
        }
        return settingsOk();
    });
    auto* disturb = push(new DisturbSetting_ViewController);
    ASSERT_TRUE(testsupport::waitUntil([&] { return disturb->settingStatusDic().has_value(); }));
    settle();
    flip(disturb->switchForRow(1));
    flip(disturb->switchForRow(2));
    ASSERT_TRUE(testsupport::waitUntil([&] { return heldId.isValid() && server.frames(kUpdateConfig).size() == 2; }));
    // By now the screen's selected key belongs to the second change. Undoing by that key when the
    // first refusal comes would turn back row 2, which the server accepted.
    EXPECT_EQ(disturb->selectedKey(), "refuse_searched");
    server.reply(heldId, {{"code", 500}, {"error_string", "no"}});
    ASSERT_TRUE(testsupport::waitUntil([&] { return !DisturbSetting_ViewController::isOn(*disturb->settingStatusDic(), "refuse_stranger_msg"); }));
    settle();
    // Row 1 falls back to off, its value before the change, and row 2 keeps the accepted one.
    EXPECT_FALSE(disturb->switchForRow(1)->isOn());
    EXPECT_TRUE(disturb->switchForRow(2)->isOn());
    EXPECT_TRUE(alerts.contains("alert:设置失败，请重新设置！"));
}

TEST_F(SettingsTest, AChangeBeforeTheFetchIsSentButTheFetchDecides) {
    QVariant fetchId;
    // Holds the fetch itself back, so that the switch is flipped while the screen does not yet
    // know the server's settings.
    server.onRoute(kConfigRoute, [&](const WsFrame& f) -> std::optional<QVariantMap> {
        fetchId = f.id;
        return std::nullopt;
    });
    auto* disturb = push(new DisturbSetting_ViewController);
    ASSERT_TRUE(testsupport::waitUntil([&] { return fetchId.isValid(); }));
    flip(disturb->switchForRow(3));
    const auto sent = server.waitForFrame(kUpdateConfig);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->body.value("validate_add_friend"), QVariant("1"));
    // A change made early does not count as a fetched state: the dictionary stays empty until the
    // server has answered.
    EXPECT_FALSE(disturb->settingStatusDic().has_value());
    // The reply says "0" although "1" has been sent since. The fetched value decides, so the row
    // goes back to off.
    server.reply(fetchId, settingsOk(QVariantMap{{"config", QVariantMap{{"validate_add_friend", "0"}}}}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return disturb->settingStatusDic().has_value(); }));
    settle();
    EXPECT_FALSE(disturb->switchForRow(3)->isOn());
}

// --- Skins ---

TEST_F(SettingsTest, TheChooserMarksTheSkinInUseAndTheSameSkinChangesNothing) {
    // The skin is shared by the whole process, so the test starts from a known one and puts it
    // back at the end.
    PNColor::changeStyle(0);
    auto* skins = push(new ChangeSkin_VC);
    ASSERT_EQ(skins->cells().size(), 5);
    QList<bool> marks;
    for (ChangeSkin_Cell* c : skins->cells()) marks << !c->selectedIcon()->isHidden();
    EXPECT_EQ(marks, QList<bool>({true, false, false, false, false}));

    int restyles = 0;
    platform::NotificationCenter::defaultCenter().addObserver(this, kNotifyColorStyleChanged,
                                                              [&](const platform::Notification&) { ++restyles; });
    // Choosing the skin in use sends no notification, which spares the open screens a needless
    // restyle.
    skins->cells().at(0)->_handleSelectAction();
    EXPECT_EQ(restyles, 0);
    skins->cells().at(2)->_handleSelectAction();
    settle();
    EXPECT_EQ(restyles, 1);
    EXPECT_EQ(PNColor::c()->style(), 2u);
    // The choice is stored as well as applied, so it is there when the skin is next read from the
    // defaults.
    EXPECT_EQ(platform::UserDefaults::standard().integerForKey(kLocal_ColorStyle), 2);
    marks.clear();
    for (ChangeSkin_Cell* c : skins->cells()) marks << !c->selectedIcon()->isHidden();
    EXPECT_EQ(marks, QList<bool>({false, false, true, false, false}));
    // The observer refers to a local counter, so it has to be removed before the test returns.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    PNColor::changeStyle(0);
}

TEST_F(SettingsTest, AStoredIndexOfNoSkinReadsAsTheFirstSkin) {
    // The chooser offers five skins, 0 to 4, so 9 names none of them and must read as 0.
    platform::UserDefaults::standard().setInteger(9, kLocal_ColorStyle);
    // The shared colours were read before the key was written, so they are loaded again to make
    // the stored index count.
    PNColor::reloadShared();
    EXPECT_EQ(PNColor::c()->style(), 0u);
    auto* skins = push(new ChangeSkin_VC);
    ASSERT_FALSE(skins->cells().isEmpty());
    EXPECT_FALSE(skins->cells().first()->selectedIcon()->isHidden());
    platform::UserDefaults::standard().removeObjectForKey(kLocal_ColorStyle);
    PNColor::reloadShared();
}

// --- Password ---

TEST_F(SettingsTest, PasswordChecksComeInOrderAndSendNothing) {
    // What is kept is the hash of the password and not its text. The screen checks the typed old
    // password against it without asking the server.
    platform::Keychain::shared().setValue(GetData::kPasswordSecret, ShareMethodsCore::changeToSHA1("123456"));
    auto* screen = push(new ModifyPassword_ViewController);
    struct Case {
        QString old, fresh, confirm, toast;
    };
    const QString long33(33, QChar('a'));
    // The checks run from the old password to the new one and then to the confirmation. New
    // passwords of 2 and of 33 characters fail the format, and so does one that begins with an
    // underscore; two that differ are reported last.
    const QList<Case> cases{
        {"", "abc", "abc", "密码不能为空"},
        {"654321", "abc", "abc", "原密码错误"},
        {"123456", "ab", "ab", "新密码格式错误"},
        {"123456", long33, long33, "新密码格式错误"},
        {"123456", "_abc", "_abc", "新密码格式错误"},
        {"123456", "abcd", "abce", "两次新密码输入不一样"},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that the comparison proves a single toast and not one left
        // from the case before.
        toasts.clear();
        screen->originalPWText()->setText(c.old);
        screen->newPWText()->setText(c.fresh);
        screen->confirmNewPWText()->setText(c.confirm);
        screen->_onUpdatePassword();
        EXPECT_EQ(toasts, QStringList{c.toast}) << c.old.toStdString() << " " << c.fresh.toStdString();
        EXPECT_EQ(screen->newPWText()->text(), c.fresh);
    }
    // Gives a request that should not exist the time to arrive; checked at once, the list would be
    // empty in either case.
    settle();
    EXPECT_TRUE(server.frames(GetData::kModifyPasswordRoute).isEmpty());
}

TEST_F(SettingsTest, WithoutAReplyTheDoneButtonComesBackAndALateReplyIsStillTold) {
    platform::Keychain::shared().setValue(GetData::kPasswordSecret, ShareMethodsCore::changeToSHA1("123456"));
    QVariant heldId;
    server.onRoute(GetData::kModifyPasswordRoute, [&](const WsFrame& f) -> std::optional<QVariantMap> {
        heldId = f.id;
        return std::nullopt;
    });
    auto* screen = push(new ModifyPassword_ViewController);
    screen->originalPWText()->setText("123456");
    screen->newPWText()->setText("abc123");
    // Return on the last field acts as done.
    screen->confirmNewPWText()->setText("abc123");
    screen->textFieldShouldReturn(screen->confirmNewPWText());
    ASSERT_TRUE(testsupport::waitUntil([&] { return heldId.isValid(); }));
    const auto sent = server.frames(GetData::kModifyPasswordRoute).first().body;
    // The old password leaves the device as its hash and not as typed.
    EXPECT_EQ(sent.value("old_pwd"), ShareMethodsCore::changeToSHA1("123456"));
    EXPECT_FALSE(screen->doneButton()->isEnabled());
    // One second before the wait is over the button must still be off, and the next second brings
    // it back. The two checks hold the delay to that last second.
    settle(ModifyPassword_ViewController::kReplyWaitMs - 1000);
    EXPECT_FALSE(screen->doneButton()->isEnabled());
    settle(1000);
    EXPECT_TRUE(screen->doneButton()->isEnabled());
    // The change was made after all, later still: the user is told, and the kept hash is the
    // new password's; the screen stays, as the user may have moved on.
    settle(10 * 1000);
    server.reply(heldId, settingsOk());
    ASSERT_TRUE(testsupport::waitUntil([&] { return toasts.contains(QStringLiteral("更改密码成功!")); }));
    settle();
    // The kept hash must follow the server even when the reply is late; otherwise the next change
    // would refuse the right old password.
    EXPECT_EQ(platform::Keychain::shared().valueOr(GetData::kPasswordSecret), ShareMethodsCore::changeToSHA1("abc123"));
    EXPECT_EQ(nav->topViewController(), screen);

    // A refusal that comes after the screen went is told too, and changes nothing kept.
    heldId.clear();
    // The old password is now "abc123", as the late success replaced the kept hash; "123456" would
    // fail the local check and send nothing.
    screen->originalPWText()->setText("abc123");
    screen->newPWText()->setText("xyz789");
    screen->confirmNewPWText()->setText("xyz789");
    screen->_onUpdatePassword();
    ASSERT_TRUE(testsupport::waitUntil([&] { return heldId.isValid(); }));
    // The screen goes before its reply comes, so whatever handles the refusal cannot depend on the
    // screen still being there.
    pop();
    settle(ModifyPassword_ViewController::kReplyWaitMs + 1000);
    server.reply(heldId, QVariantMap{{"code", 602}, {"error_string", "原密码错误"}});
    ASSERT_TRUE(testsupport::waitUntil([&] { return toasts.contains(QStringLiteral("原密码错误")); }));
    EXPECT_EQ(platform::Keychain::shared().valueOr(GetData::kPasswordSecret), ShareMethodsCore::changeToSHA1("abc123"));
}

TEST_F(SettingsTest, ASuccessStoresTheNewHashPopsAndClearsTheFields) {
    platform::Keychain::shared().setValue(GetData::kPasswordSecret, ShareMethodsCore::changeToSHA1("123456"));
    server.replyTo(GetData::kModifyPasswordRoute, settingsOk());
    auto* screen = push(new ModifyPassword_ViewController);
    // The pop may destroy the screen together with its fields. The weak pointer lets the last
    // check accept either a deleted field or an emptied one.
    QPointer<UITextFieldEx> field = screen->originalPWText();
    screen->originalPWText()->setText("123456");
    // The same password again passes the checks.
    screen->newPWText()->setText("123456");
    screen->confirmNewPWText()->setText("123456");
    screen->_onUpdatePassword();
    ASSERT_TRUE(testsupport::waitUntil([&] { return toasts.contains("更改密码成功!"); }));
    nav->finishTransition();
    settle();
    EXPECT_NE(nav->topViewController(), screen);
    EXPECT_TRUE(!field || field->text().isEmpty());
}

// --- Personal settings ---

TEST_F(SettingsTest, SexIsSentAtOnceTheNicknameOnReturnAndTheProfessionOnAppear) {
    me();  // no sex in the record: shown as "女"
    auto* personal = push(new PersonalSetting_VC);
    ASSERT_TRUE(personal->sexSwitch());
    // The switch is on for 女, so a record without a sex starts as on, and flipping it sends "1".
    EXPECT_TRUE(personal->sexSwitch()->isOn());
    EXPECT_EQ(personal->descriptionOf("昵称"), "王建国");

    flip(personal->sexSwitch());
    auto sent = server.waitForFrame(GetData::kUpdateUserRoute);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->body.value("sex"), QVariant("1"));
    // The unchanged company goes along with the new sex: the request carries more of the profile
    // than the one field that changed.
    EXPECT_EQ(sent->body.value("company"), QVariant("佩利恩"));
    // Emptied so that the next wait finds the nickname's request and not this one again.
    server.clearFrames();

    ASSERT_TRUE(personal->tapRow("昵称"));
    nav->finishTransition();
    settle();
    auto* input = qobject_cast<InputViewController*>(nav->topViewController());
    ASSERT_TRUE(input);
    EXPECT_FALSE(input->doneButton()->isEnabled());
    // Spaces alone count as an empty nickname. The handler is called directly, so the check does
    // not rest on the state of the button.
    input->nickTextField()->setText("   ");
    input->_onMenuDoneClickEvent();
    EXPECT_EQ(toasts, QStringList{"昵称不能为空"});
    input->nickTextField()->setText(" 老王 ");
    EXPECT_TRUE(input->doneButton()->isEnabled());
    input->_onMenuDoneClickEvent();
    // Nothing leaves before the settings screen shows again.
    EXPECT_TRUE(server.frames(GetData::kUpdateUserRoute).isEmpty());
    nav->finishTransition();
    settle();
    sent = server.waitForFrame(GetData::kUpdateUserRoute);
    ASSERT_TRUE(sent);
    // The spaces around the name are cut off before it is sent, so " 老王 " arrives as "老王".
    EXPECT_EQ(sent->body.value("nickname"), QVariant("老王"));
    EXPECT_EQ(personal->descriptionOf("昵称"), "老王");
    server.clearFrames();

    // Back from the picker with the profession already shown: nothing is sent.
    ASSERT_TRUE(personal->tapRow("职业"));
    nav->finishTransition();
    pop();
    // A short wait, so that a request sent by mistake would have arrived before the list is found
    // empty.
    testsupport::spin(50);
    EXPECT_TRUE(server.frames(GetData::kUpdateUserRoute).isEmpty());
    // A new choice is sent when the screen shows again.
    ASSERT_TRUE(personal->tapRow("职业"));
    nav->finishTransition();
    // Stands for a choice made in the picker: the settings screen reads this string when it shows
    // again, and compares it with the profession it has.
    personal->chooseProVC()->professionString = "律师";
    pop();
    sent = server.waitForFrame(GetData::kUpdateUserRoute);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->body.value("profession"), QVariant("律师"));
    EXPECT_EQ(personal->descriptionOf("职业"), "律师");
}

TEST_F(SettingsTest, ARefusedProfileChangeShowsAgainWhatTheServerKept) {
    me();  // no sex in the record: shown as "女"
    // Replaces the accepting default from SetUp(), so both the sex and the nickname below are
    // refused.
    server.replyTo(GetData::kUpdateUserRoute, {{"code", 400}, {"error_string", "refused"}});
    auto* personal = push(new PersonalSetting_VC);
    ASSERT_TRUE(personal->sexSwitch());
    flip(personal->sexSwitch());
    ASSERT_TRUE(testsupport::waitUntil([&] { return alerts.contains("alert:更改个人设置失败，请重试！"); }));
    settle();
    ASSERT_TRUE(personal->sexSwitch());
    // On again: the switch had been flipped to off, and the refusal brought back the value from
    // before.
    EXPECT_TRUE(personal->sexSwitch()->isOn());

    ASSERT_TRUE(personal->tapRow("昵称"));
    nav->finishTransition();
    settle();
    auto* input = qobject_cast<InputViewController*>(nav->topViewController());
    ASSERT_TRUE(input);
    input->nickTextField()->setText("老王");
    input->_onMenuDoneClickEvent();
    nav->finishTransition();
    settle();
    // The second request is the nickname's; the first was the refused change of sex.
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.frames(GetData::kUpdateUserRoute).size() == 2; }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return personal->descriptionOf("昵称") == "王建国"; }));
    // The stored record must go back as well as the row, or other screens would go on showing the
    // refused name.
    EXPECT_EQ(CD_UserManager::getUserByUid(kMe)->nickname(), "王建国");

    // Taken, the change stays.
    server.replyTo(GetData::kUpdateUserRoute, settingsOk());
    flip(personal->sexSwitch());
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.frames(GetData::kUpdateUserRoute).size() == 3; }));
    // Leaves time for the reply to be handled, since a wrong undo would happen only after it.
    testsupport::spin(50);
    settle();
    EXPECT_FALSE(personal->sexSwitch()->isOn());
}

TEST_F(SettingsTest, TheTagSectionShowsOnlyForAnOrganisationUserWithHobbiesOn) {
    struct Case {
        int org;
        bool hobbyFeature, disabled, shown;
    };
    // The first case meets all three conditions, and each of the others breaks one: no membership,
    // the feature off, or the disabling key set.
    for (const Case& c : QList<Case>{{1, true, false, true}, {0, true, false, false}, {1, false, false, false}, {1, true, true, false}}) {
        me({{"is_org", c.org}});
        platform::UserDefaults::standard().setBool(c.hobbyFeature, "kEnabledHobbyInterest");
        platform::UserDefaults::standard().setBool(c.disabled, PersonalSetting_VC::kHobbyDisableKey);
        auto* personal = push(new PersonalSetting_VC);
        EXPECT_EQ(personal->sectionHeaders().contains("标签管理"), c.shown) << c.org << c.hobbyFeature << c.disabled;
        EXPECT_EQ(personal->rowTitles().contains("兴趣爱好"), c.shown);
        pop();
    }
    // Both keys lie in the shared defaults and are removed so that later tests start without them.
    platform::UserDefaults::standard().removeObjectForKey("kEnabledHobbyInterest");
    platform::UserDefaults::standard().removeObjectForKey(PersonalSetting_VC::kHobbyDisableKey);
}

TEST_F(SettingsTest, APasteOverTheLimitIsRefusedWhole) {
    auto* input = new InputViewController;
    input->setType(0);
    input->setText("王");
    push(input);
    // Far over the limit of 20 characters. The paste is dropped as a whole and not cut to fit, so
    // the field still holds "王".
    input->nickTextField()->insertText(QString(10'000, QChar('x')));
    EXPECT_EQ(input->nickTextField()->text(), "王");
    // The refusal before does not lock the field: two more characters make three, which is within
    // the limit.
    input->nickTextField()->insertText("建国");
    EXPECT_EQ(input->nickTextField()->text(), "王建国");
    EXPECT_TRUE(input->nickTextField()->placeholderText().endsWith("(20字以内)"));
}

// --- About, feedback, privacy, footprint ---

TEST_F(SettingsTest, FeedbackOfSpacesIsSentAsTypedAndAnEmptyOneIsRefused) {
    server.replyTo(GetData::kFeedbackRoute, settingsOk());
    auto* about = push(new AboutUs_VC);
    EXPECT_EQ(about->versionLabel()->text(), QStringLiteral(PELLION_VERSION));
    EXPECT_TRUE(about->publisherLabel()->text().isEmpty());
    about->tapRow(AboutUs_VC::kFeedbackTitle);
    nav->finishTransition();
    settle();
    auto* form = qobject_cast<FeedbackViewController*>(nav->topViewController());
    ASSERT_TRUE(form);
    form->commitFeedback();
    // The message may be caught by the alert hook or be on show as an alert view; either one
    // counts.
    EXPECT_TRUE(alerts.contains("alert:反馈信息不能为空哦！") ||
                testsupport::shownAlertMessages().contains(FeedbackViewController::kEmptyText));
    EXPECT_TRUE(server.frames(GetData::kFeedbackRoute).isEmpty());
    // Unlike the nickname, this text is not trimmed: spaces and a line break are not empty, and
    // they arrive as typed.
    form->feedbackText()->setPlainText("  \n ");
    testsupport::tap(form->commitButton());
    const auto sent = server.waitForFrame(GetData::kFeedbackRoute);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->body.value("text"), QVariant("  \n "));
    ASSERT_TRUE(testsupport::waitUntil([&] { return alerts.contains("alert:提交成功！感谢您的反馈！"); }));
    nav->finishTransition();
    settle();
    // After a successful send the form closes by itself and the about screen is on top again.
    EXPECT_EQ(nav->topViewController(), about);

    // The other entry opens its own screen.
    ASSERT_TRUE(about->tapRow(AboutUs_VC::kPrivacyTitle));
    nav->finishTransition();
    settle();
    EXPECT_TRUE(qobject_cast<PrivacyStatement_VC*>(nav->topViewController()));
    // tapRow() finds a row by its title and answers false when there is none, so the true above
    // means that the row was there.
    EXPECT_FALSE(about->tapRow("没有这一行"));
}

TEST_F(SettingsTest, ThePrivacyTextEndsTenPointsAboveTheContentBottom) {
    auto* privacy = push(new PrivacyStatement_VC);
    const QStringList texts = privacy->texts();
    ASSERT_EQ(texts.size(), 10);
    EXPECT_EQ(texts.first(), "Pellion服务");
    EXPECT_EQ(texts.last(), "隐私政策");
    // No address configured: no link.
    EXPECT_FALSE(privacy->linkButton());
    QWidget* content = privacy->scrollView()->contentView();
    double bottom = 0;
    // Taking direct children only keeps the geometry in the content's own coordinates. bottom() is
    // the last row of pixels inside the label: one at y 100 with a height of 20 gives 119, and
    // adding 1 gives its lower edge, 120.
    for (QLabel* l : content->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) bottom = std::max<double>(bottom, l->geometry().bottom() + 1);
    EXPECT_DOUBLE_EQ(privacy->scrollView()->contentSize().height(), bottom + PrivacyStatement_VC::kBottomSpace);
}

TEST_F(SettingsTest, TheFootprintKeyIsPerUserAndWrittenBeforeTheRequest) {
    QVariant heldId;
    // The reply is held for good, so the stored key seen below cannot come from an answer of the
    // server.
    server.onRoute(GetData::kMapAttentionRoutePrefix + "launch_map_attention", [&](const WsFrame& f) -> std::optional<QVariantMap> {
        heldId = f.id;
        return std::nullopt;
    });
    auto* foot = push(new MyFootViewController);
    ASSERT_TRUE(foot->footSwitch());
    EXPECT_FALSE(foot->footSwitch()->isOn());
    flip(foot->footSwitch());
    EXPECT_TRUE(platform::UserDefaults::standard().boolForKey(GetData::myFootIsValidKey(kMe)));
    ASSERT_TRUE(testsupport::waitUntil([&] { return heldId.isValid(); }));
    const auto body = server.frames(GetData::kMapAttentionRoutePrefix + "launch_map_attention").first().body;
    // The request names the same user as the caller and as the one called: the footprint switch is
    // an attention to oneself.
    EXPECT_EQ(body.value("called_uid").toString(), kMe);
    EXPECT_EQ(body.value("calling_uid").toString(), kMe);
    pop();

    // Another user on this device sees his own key.
    session.setMyUid("1002");
    // The first user's key is still true here. A key shared between users would show this switch
    // as on.
    auto* other = push(new MyFootViewController);
    EXPECT_FALSE(other->footSwitch()->isOn());
    // The uid is put back before the screen is popped, so that what follows runs as the first user
    // again.
    session.setMyUid(kMe);
    pop();
    platform::UserDefaults::standard().removeObjectForKey(GetData::myFootIsValidKey(kMe));
}

}  // namespace
