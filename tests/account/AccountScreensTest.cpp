// The account screens in a shown phone window: the login forms by skin, the remembered
// password, the kick alert, the verification alert's countdown, the registration tabs, the
// profile set-up and the profession picker; every screen rendered in skins 0 and 1.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <optional>

#include "basescreens/ShareMethods.h"
#include "features/Account/AccountFormLogic.h"
#include "features/Account/AccountHooks.h"
#include "features/Account/AlertView_NumberVerify.h"
#include "features/Account/ChooseProfessionViewController.h"
#include "features/Account/LoginNew_View.h"
#include "features/Account/LoginOld_View.h"
#include "features/Account/Login_VC.h"
#include "features/Account/NewRgisterUserSettingViewController.h"
#include "ui/LabelElision.h"
#include "ui/UiTestUtil.h"
#include "features/Account/RegisterNormal_View.h"
#include "features/Account/RegisterQuick_View.h"
#include "features/Account/Register_TVC.h"
#include "RenderChecks.h"
#include "TestHelpers.h"
#include "TestServer.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetDataHooks.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/AlertView_Manager.h"
#include "foundation/PNColor.h"
#include "uikit/PNPageTabBar.h"
#include "uikit/UINotify.h"
#include "foundation/Keychain.h"
#include "telephony/Dialer.h"
#include "foundation/UserDefaults.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"
#include "PhoneWindow.h"

using testsupport::nextPass;
using testsupport::tap;

namespace {

// The texts of the alerts on screen, oldest first.
QStringList alertTexts() {
    // Each alert becomes one string, its label texts joined by "|", so an alert with a single
    // filled label can be compared by equality while one with several needs contains().
    QStringList texts;
    for (AlertView_Base* alert : AlertView_Manager::shared().alertViews()) {
        // An alert that has begun to fade can still be in the manager's list. Skipping it means
        // the result shows only what the user is left with.
        if (alert->isHiding()) continue;
        QStringList parts;
        for (QLabel* label : alert->findChildren<QLabel*>()) {
            if (!label->text().isEmpty()) parts << label->text();
        }
        // An alert without any text still adds an empty entry, so the size of the result equals
        // the number of alerts that are not hiding.
        texts << parts.join(QLatin1Char('|'));
    }
    return texts;
}

// Fixture for the tests above a shown window. A test sets the stored defaults first, then calls
// showLogin, which fills phone and nav; toasts gather from SetUp on. Much of what the tests change
// is shared by the whole process, so TearDown has to undo it.
class AccountScreens : public ::testing::Test {
protected:
    // Made before any window and destroyed after it, so the screens' timers run on this clock for
    // as long as they exist.
    std::unique_ptr<testsupport::VirtualClock> clock;
    // An optional, so that showLogin can replace the window in the middle of a test. Pointers
    // taken from the former window are stale after that.
    std::optional<testsupport::PhoneWindow> phone;
    // Null until showLogin has run, and set anew by each call.
    platform::NavigationController* nav = nullptr;
    // Grows through the whole test, also across several showLogin calls. A test that needs a fresh
    // count clears it first.
    QStringList toasts;

    void SetUp() override {
        clock = std::make_unique<testsupport::VirtualClock>();
        // The recorder holds this fixture's address, so TearDown must remove it before the fixture
        // is gone.
        UINotify::setRecorder([this](const UINotifyRecord& r) { toasts << r.text; });
    }
    void TearDown() override {
        AlertView_Manager::shared().removeAllAlertViews();
        // The login action is static and the tests' lambdas capture their locals by reference.
        // Left in place, it would point at variables of a finished test.
        LoginForm_View::setLoginAction({});
        UINotify::setRecorder({});
        GetDataHooks::reset();
        // The window goes while the virtual clock still exists, and one more pass of the event
        // loop follows, so that what the window leaves behind is dealt with before the clock is
        // reset.
        phone.reset();
        nextPass();
        clock.reset();
        PNColor::reloadShared();
    }

    // A shown window whose root navigation controller starts at the login screen.
    Login_VC* showLogin(quint64 skin) {
        // The order matters: the skin is stored, then the shared colours are reloaded from it, and
        // only then is the login screen made, because it picks its form by the skin.
        platform::UserDefaults::standard().setInteger(qint64(skin), kLocal_ColorStyle);
        PNColor::reloadShared();
        auto* login = new Login_VC;
        // emplace destroys a window from an earlier call before it builds the new one, so tests
        // can call this in a loop over the skins.
        nav = phone.emplace(testsupport::PhoneWindowSetup{.root = login, .sessionRoot = true}).nav();
        nextPass();
        return login;
    }

    QImage render(const QString& name) {
        nextPass();
        // The picture is read back from the written file, so a colour check judges what was really
        // saved. If the file cannot be read, the returned QImage is null.
        const QString path = testsupport::renderToPng(&phone->window(), name);
        return QImage(path);
    }
};

// Just one of the two forms exists at a time, and the other getter returns null. The navigation
// bar belongs to the old form and is hidden for the picture form.
TEST_F(AccountScreens, SkinChoosesTheForm) {
    Login_VC* login = showLogin(0);
    EXPECT_TRUE(login->oldView());
    EXPECT_FALSE(login->styleView());
    EXPECT_FALSE(nav->isNavigationBarHidden());
    const QImage old = render("account_login_skin0");
    EXPECT_TRUE(rendercheck::clippedTexts(login->view()).isEmpty()) << rendercheck::clippedTexts(login->view()).join("; ").toStdString();
    // A blank or half-drawn screen would have only a few colours, so asking for more than three
    // catches a form that did not paint.
    EXPECT_GT(rendercheck::distinctColours(old), 3);

    // The stored value 2 is not used as the style itself: the colours then report style 1 with the
    // temporary flag set, which is why the picture is saved under the name skin1.
    Login_VC* picture = showLogin(2);
    EXPECT_TRUE(picture->styleView());
    EXPECT_FALSE(picture->oldView());
    EXPECT_TRUE(nav->isNavigationBarHidden());
    EXPECT_EQ(PNColor::c()->style(), 1u);
    EXPECT_TRUE(PNColor::c()->isTempStyle());
    render("account_login_skin1");
    EXPECT_TRUE(rendercheck::clippedTexts(picture->view()).isEmpty()) << rendercheck::clippedTexts(picture->view()).join("; ").toStdString();
}

TEST_F(AccountScreens, RememberedPasswordLogsInWithTheStoredHashAndClearingForgetsIt) {
    // The password itself is not kept. The keychain holds its SHA-1 hash, and the password field
    // is filled with a fixed mask in its place.
    const QString hash = ShareMethods::changeToSHA1("secret1");
    platform::UserDefaults& d = platform::UserDefaults::standard();
    d.setObject("13900001111", AccountFormLogic::kUserNameKey);
    d.setObject(AccountFormLogic::kPasswordMask, AccountFormLogic::kPasswordMaskKey);
    d.setBool(true, AccountFormLogic::kRememberKey);
    platform::Keychain::shared().setValue(GetData::kPasswordSecret, hash);

    for (const quint64 skin : {0u, 1u}) {
        SCOPED_TRACE(skin);
        // The end of each round deletes the hash, so it is stored again before the next login
        // screen is built.
        platform::Keychain::shared().setValue(GetData::kPasswordSecret, hash);
        Login_VC* login = showLogin(skin);
        LoginForm_View* form = login->form();
        ASSERT_TRUE(form);
        EXPECT_EQ(form->usernameTxt()->text(), "13900001111");
        EXPECT_EQ(form->passwordTxt()->text(), AccountFormLogic::kPasswordMask);
        QStringList sent;
        // The action replaces the real login and records what it would be given. The line edit is
        // ignored; the flag is written out as text so that one list comparison covers all three
        // values.
        LoginForm_View::setLoginAction([&](const QString& phone, const QString& pw, QLineEdit*, bool reg) {
            sent << phone << pw << (reg ? "reg" : "plain");
        });
        form->_handleLoginAction();
        // The untouched mask must be swapped for the stored hash. Sending the mask, or a hash of
        // the mask, would fail here.
        EXPECT_EQ(sent, (QStringList{"13900001111", hash, "plain"}));

        // Emptying the field, as the user does, forgets the hash at once.
        form->passwordTxt()->setFocus();
        // A real key press is needed: QLineEdit emits textEdited for the user's editing but not
        // for setText, so setting an empty text would not stand for the user's action.
        form->passwordTxt()->selectAll();
        QTest::keyClick(form->passwordTxt(), Qt::Key_Backspace);
        // The entry must be gone, not merely hold an empty string, so has_value() is checked.
        EXPECT_FALSE(platform::Keychain::shared().value(GetData::kPasswordSecret).has_value());
    }
}

TEST_F(AccountScreens, LoginChecksShowToastsAndSendNothing) {
    Login_VC* login = showLogin(0);
    LoginForm_View* form = login->form();
    int logins = 0;
    LoginForm_View::setLoginAction([&](const QString&, const QString&, QLineEdit*, bool) { ++logins; });
    // Both fields are emptied explicitly, since the form may start with a remembered name and
    // mask.
    form->usernameTxt()->setText(QString());
    form->passwordTxt()->setText(QString());
    form->_handleLoginAction();
    form->usernameTxt()->setText("139");
    form->_handleLoginAction();
    // One toast for each attempt, phone number first: with both fields empty only the number is
    // asked for, and with "139" entered the check moves on to the password.
    EXPECT_EQ(toasts, (QStringList{"请输入手机号", "密码不能为空"}));
    EXPECT_EQ(logins, 0);
    // Return on the password field does not log in.
    form->textFieldShouldReturn(form->passwordTxt());
    EXPECT_EQ(logins, 0);
}

TEST_F(AccountScreens, KickAlertShowsOnceAndNeverAfterAnOrdinaryLogout) {
    platform::UserDefaults& d = platform::UserDefaults::standard();
    // The flag is set before the screen is shown, because the alert comes up as the login screen
    // appears.
    d.setBool(true, AccountFormLogic::kKickedKey);
    Login_VC* login = showLogin(0);
    EXPECT_EQ(alertTexts(), QStringList{AccountFormLogic::kKickedText});
    AlertView_Manager::shared().removeAllAlertViews();

    // Coming back again: the flag was used up.
    nav->pushViewController(new BaseViewController, false);
    nav->popViewController(false);
    // The alert would come up after the pop, so the event loop gets a pass before its absence is
    // checked. Without it the check could succeed too early.
    nextPass();
    EXPECT_TRUE(alertTexts().isEmpty());

    // A logout brings the screen back without the alert, even with the flag set.
    d.setBool(true, AccountFormLogic::kKickedKey);
    nav->pushViewController(new BaseViewController, false);
    // Set while the login screen is covered, so that it is found when the pop brings the screen
    // back.
    login->setIsLogouted(true);
    nav->popViewController(false);
    nextPass();
    EXPECT_TRUE(alertTexts().isEmpty());
    // The mark is cleared on the way back and so covers a single return. If it stayed set, a later
    // kick would bring no alert.
    EXPECT_FALSE(login->isLogouted());
}

TEST_F(AccountScreens, LogoutKeepsThePasswordOnlyWhileRemembered) {
    const QString hash = ShareMethods::changeToSHA1("secret1");
    platform::UserDefaults& d = platform::UserDefaults::standard();
    d.setObject("139", AccountFormLogic::kUserNameKey);
    for (const bool remember : {true, false}) {
        SCOPED_TRACE(remember);
        // The choice is stored before the window is built and the hash is put back each round, so
        // both rounds start alike and differ only in the remember setting.
        d.setBool(remember, AccountFormLogic::kRememberKey);
        platform::Keychain::shared().setValue(GetData::kPasswordSecret, hash);
        Login_VC* login = showLogin(0);
        nav->pushViewController(new BaseViewController, false);
        login->setIsLogouted(true);
        nav->popViewController(false);
        nextPass();
        // Keychain and field must agree. With remember set, the hash stays and the field is
        // filled; without it, the hash is removed and the field is empty.
        EXPECT_EQ(platform::Keychain::shared().value(GetData::kPasswordSecret).has_value(), remember);
        EXPECT_EQ(login->form()->passwordTxt()->text().isEmpty(), !remember);
    }
}

TEST_F(AccountScreens, RegistrationSwitchesHideEntries) {
    platform::UserDefaults& d = platform::UserDefaults::standard();
    // For these switches 1 means disabled. They are stored before the screen is made, so the form
    // has to start with both entries hidden.
    d.setInteger(1, "disable_reg_status");
    d.setInteger(1, "disable_reset_password_status");
    Login_VC* old = showLogin(0);
    EXPECT_TRUE(old->oldView()->registerBtn()->isHidden());
    EXPECT_TRUE(old->oldView()->forgetView()->isHidden());
    d.setInteger(2, "disable_reg_status");
    // The form already exists here, so changing the stored value to 2 is not enough; the
    // notification makes it read the switch again and show the button.
    platform::NotificationCenter::defaultCenter().post(GetData::kChangeRegBtnStatus);
    EXPECT_FALSE(old->oldView()->registerBtn()->isHidden());
}

TEST_F(AccountScreens, VerificationCountdownRunsFiftyNineToOne) {
    showLogin(0);
    AlertView_NumberVerify* alert = AlertView_NumberVerify::alert();
    // Collects what the alert reports to its owner: one string for a code request and another for
    // Next.
    QStringList events;
    alert->setCallback([&](const QString& v, AlertView_Base*) { events << v; });
    nextPass();
    clock->advance(600);  // the pop-in
    EXPECT_EQ(alert->verifyBtn()->title(platform::ControlStateFlag::Normal), "获取验证码");
    // The code field stays out of sight until a code has been asked for, so the user cannot type
    // one too early.
    EXPECT_FALSE(alert->textField()->isVisible());
    render("account_verify_before");

    tap(alert->verifyBtn());
    EXPECT_EQ(events, QStringList{AlertView_NumberVerify::kGetVerifyCodeEvent});
    // The countdown shows 59 at once, in the same tap that reports the request, and the button is
    // locked so that no second request can follow.
    EXPECT_EQ(alert->verifyBtn()->title(platform::ControlStateFlag::Normal), "重新获取验证码(59)");
    EXPECT_FALSE(alert->verifyBtn()->isEnabled());
    EXPECT_TRUE(alert->textField()->isVisible());
    render("account_verify_counting");
    // 58 ticks of one second take 59 down to 1, the last number shown. The button is still locked
    // at this point.
    clock->advance(58'000);
    EXPECT_EQ(alert->verifyBtn()->title(platform::ControlStateFlag::Normal), "重新获取验证码(1)");
    EXPECT_FALSE(alert->verifyBtn()->isEnabled());

    // While counting, an empty code keeps the alert open.
    tap(alert->nextBtn());
    // The hint is an alert of its own on top, hence last(); the verification alert below it must
    // not be hiding.
    EXPECT_EQ(alertTexts().last(), "请输入验证码");
    EXPECT_FALSE(alert->isHiding());

    // The 59th second ends the countdown: the title loses its number and the button can be tapped
    // again.
    clock->advance(1'000);
    EXPECT_EQ(alert->verifyBtn()->title(platform::ControlStateFlag::Normal), "重新获取验证码");
    EXPECT_TRUE(alert->verifyBtn()->isEnabled());
    // Five seconds more would take a timer that was still running below zero. The duration staying
    // at 0 shows that it has stopped.
    clock->advance(5'000);
    EXPECT_EQ(alert->duration(), 0);
    EXPECT_EQ(alert->verifyBtn()->title(platform::ControlStateFlag::Normal), "重新获取验证码");

    // A second request starts again from 59.
    tap(alert->verifyBtn());
    EXPECT_EQ(alert->verifyBtn()->title(platform::ControlStateFlag::Normal), "重新获取验证码(59)");
    alert->textField()->setText("1234");
    tap(alert->nextBtn());
    EXPECT_EQ(alert->verifyCode(), "1234");
    // With a code entered, Next reports its event, and the owner reads the code through
    // verifyCode().
    EXPECT_EQ(events.last(), AlertView_NumberVerify::kNextTitle);
    // Closing the alert during a countdown stops it: seconds later it still shows 59. (Its fade
    // has ended by then; the alert itself goes when the event loop next deletes what was left.)
    QPointer<AlertView_NumberVerify> closed(alert);
    alert->hide();
    clock->advance(3'000);
    // Asserted, not expected: the lines after it read through the pointer, which is null once the
    // alert has been deleted.
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->duration(), 59);
    EXPECT_EQ(closed->verifyBtn()->title(platform::ControlStateFlag::Normal), "重新获取验证码(59)");
}

TEST_F(AccountScreens, NextBeforeAnyCodeAsksForOneAndCloses) {
    showLogin(0);
    AlertView_NumberVerify* alert = AlertView_NumberVerify::alert();
    int events = 0;
    alert->setCallback([&](const QString&, AlertView_Base*) { ++events; });
    nextPass();
    // Next is tapped without any code request before it. The owner's callback is not called; the
    // alert closes itself and a hint takes its place. During a countdown the same button keeps the
    // alert open.
    tap(alert->nextBtn());
    EXPECT_EQ(events, 0);
    EXPECT_TRUE(alert->isHiding());
    EXPECT_EQ(alertTexts().last(), "请获取验证码");
}

TEST_F(AccountScreens, RegistrationTabsFollowSwitchesAndTheButtonFollowsTheForm) {
    for (const quint64 skin : {0u, 1u}) {
        showLogin(skin);
        auto* screen = new Register_TVC;
        nav->pushViewController(screen, false);
        nextPass();
        // With none of the switches set, both registration forms are present. The end of the test
        // sets them and expects no tabs.
        ASSERT_TRUE(screen->normalView());
        ASSERT_TRUE(screen->quickView());
        render(QStringLiteral("account_register_skin%1").arg(skin));
        RegisterNormal_View* normal = screen->normalView();
        // The button follows the form's state: disabled while the fields are empty, enabled when
        // all four are filled and the yinsi button is selected.
        EXPECT_FALSE(normal->createBtn()->isEnabled());
        normal->userTextField()->setText("139");
        normal->nickTextField()->setText("n");
        normal->pworldTextField()->setText("abc");
        normal->confirmTextField()->setText("abc");
        EXPECT_TRUE(normal->createBtn()->isEnabled());
        // The yinsi button starts selected, so this tap clears it. That alone must lock the create
        // button again, although all four fields are still filled.
        tap(normal->yinsiBtn());
        EXPECT_FALSE(normal->yinsiBtn()->isSelected());
        EXPECT_FALSE(normal->createBtn()->isEnabled());
        EXPECT_TRUE(rendercheck::clippedTexts(normal).isEmpty()) << rendercheck::clippedTexts(normal).join("; ").toStdString();
    }

    platform::UserDefaults& d = platform::UserDefaults::standard();
    d.setInteger(1, "disable_sms_validate_reg_status");
    d.setInteger(1, "disable_sms_fast_reg_status");
    // A new screen is made after the switches are set. With both kinds of registration off it must
    // still open, with an empty tab bar.
    auto* bare = new Register_TVC;
    nav->pushViewController(bare, false);
    nextPass();
    EXPECT_TRUE(bare->pageTab()->items().empty());
}

TEST_F(AccountScreens, LongPasswordAsksBeforeTheVerificationAlert) {
    showLogin(0);
    auto* screen = new Register_TVC;
    nav->pushViewController(screen, false);
    nextPass();
    RegisterNormal_View* normal = screen->normalView();
    normal->userTextField()->setText("139");
    // 21 characters, one more than the limit of 20.
    normal->nickTextField()->setText(QString(21, 'n'));
    normal->pworldTextField()->setText("abc");
    normal->confirmTextField()->setText("abc");
    normal->_handleRegisterAction();
    EXPECT_EQ(toasts, QStringList{"昵称长度在20个字以内"});
    // The name that is too long is refused but left as typed, so the user can shorten it; it is
    // not cut to 20 behind their back.
    EXPECT_EQ(normal->nickTextField()->text(), QString(21, 'n'));

    normal->nickTextField()->setText("n");
    // One "a" and twenty "b" make 21 characters. Unlike the nickname, a password of this length is
    // not refused but has to be confirmed.
    const QString long21 = "a" + QString(20, 'b');
    normal->pworldTextField()->setText(long21);
    normal->confirmTextField()->setText(long21);
    normal->_handleRegisterAction();
    // A single alert means that only the question is up. The verification alert must wait for the
    // answer.
    ASSERT_EQ(alertTexts().size(), 1);
    EXPECT_TRUE(alertTexts().first().contains("您设置的密码长度过长，请确认"));
}

// A desktop without an SMS program shows the number and the text to send from a phone; the
// result never claims the message went out, and the nickname stays for another try.
TEST_F(AccountScreens, QuickRegistrationNeverReportsASentMessage) {
    // The number to send to comes from the stored defaults, so the panel must show this value.
    platform::UserDefaults::standard().setObject("10690000", "FastRegisterNumber");
    // An opener that returns false stands for a system that could not open the SMS link, which
    // makes the dialer show its own panel. It is shared, so the end of the test puts it back.
    platform::Dialer::setOpener([](const QUrl&) { return false; });
    showLogin(1);
    auto* screen = new Register_TVC;
    nav->pushViewController(screen, false);
    nextPass();
    RegisterQuick_View* quick = screen->quickView();
    quick->nickTextField()->setText("小明");
    quick->_handleQuickRegister();
    QWidget* panel = platform::Dialer::currentPanel();
    ASSERT_TRUE(panel);
    QStringList shownTexts;
    for (QLabel* label : panel->findChildren<QLabel*>()) shownTexts << label->text();
    EXPECT_TRUE(shownTexts.join("\n").contains("10690000"));
    EXPECT_TRUE(shownTexts.join("\n").contains("小明"));
    ASSERT_FALSE(alertTexts().isEmpty());
    // The alert must not say that the message was sent, since the program cannot know whether the
    // user sent it from a phone.
    EXPECT_FALSE(alertTexts().last().contains("消息已发出"));
    EXPECT_EQ(quick->nickTextField()->text(), "小明");
    panel->close();
    platform::Dialer::setOpener({});
}

TEST_F(AccountScreens, ProfessionPickerHighlightsAndReturnsGroupSlashProfession) {
    for (const quint64 skin : {0u, 1u}) {
        showLogin(skin);
        auto* picker = new ChooseProfessionViewController;
        // The text is a group and a profession parted by one slash. The picker looks it up and
        // exposes the match through expanded(), which here is the profession, not the group.
        picker->setProfessionString("软件开发/后端工程师");
        nav->pushViewController(picker, false);
        nextPass();
        ASSERT_TRUE(picker->expanded());
        EXPECT_EQ(picker->expanded()->name(), "后端工程师");
        ASSERT_GE(picker->visibleRows().size(), 2);
        // Open the first entry and its first group.
        picker->didSelectRow(picker->tableView(), {0, 0});
        // Opening entry 0 puts its first group in row 1, and opening that group puts its
        // professions from row 2 on. Depths count from 0, so row 2 has depth 2.
        picker->didSelectRow(picker->tableView(), {0, 1});
        EXPECT_EQ(picker->visibleRows().at(2).depth, 2);
        render(QStringLiteral("account_profession_skin%1").arg(skin));
        EXPECT_EQ(nav->topViewController(), picker);
        // Group rows never close the screen.
        picker->didSelectRow(picker->tableView(), {0, 0});
        picker->didSelectRow(picker->tableView(), {0, 0});
        EXPECT_EQ(nav->topViewController(), picker);
        // Taken before the tap, so that the result can be read without going through the picker
        // again once a choice has been made.
        const auto state = picker->state();
        picker->didSelectRow(picker->tableView(), {0, 3});
        EXPECT_EQ(state->professionString, "软件开发/后端工程师");
    }

    // Only the form with exactly one slash is looked up. A profession alone and a text of three
    // parts both expand nothing, although each ends in a name that exists.
    for (const QString& text : {QStringLiteral("后端工程师"), QStringLiteral("a/软件开发/后端工程师")}) {
        ChooseProfessionViewController other;
        other.setProfessionString(text);
        other.view();
        EXPECT_FALSE(other.expanded()) << text.toStdString();
    }
}

TEST_F(AccountScreens, ProfileSetupContinuesTheChainOnce) {
    testsupport::TestServer server;
    GetData& session = GetData::data();
    session.setMyUid("12");
    auto velaro = session.newVelaroInstance();
    session.setVelaroInstance(velaro);
    bool open = false;
    // The callback's value 1 means that the connection is open. The test waits for it, since the
    // profile update travels over this socket.
    velaro->connectToHost(server.host(), server.wsPort(), [&](const QVariant& v) { open = v.toInt() == 1; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return open; }));
    std::optional<QVariant> held;
    server.replyTo(GetData::kGetConfigRoute, QVariantMap{{"code", 200}});
    // Returning nullopt leaves the update unanswered. The frame's id is kept so that the test can
    // send the reply later, at a moment it chooses.
    server.onRoute(GetData::kUpdateUserRoute, [&](const testsupport::WsFrame& f) -> std::optional<QVariantMap> {
        held = f.id;
        return std::nullopt;
    });

    for (const quint64 skin : {0u, 1u}) {
        showLogin(skin);
        int continued = 0;
        auto* screen = new NewRgisterUserSettingViewController;
        screen->setPhone("13900001111");
        screen->setCb([&](const QVariant&) { ++continued; });
        nav->pushViewController(screen, false);
        nextPass();
        render(QStringLiteral("account_profile_skin%1").arg(skin));
        EXPECT_TRUE(screen->navigationItem()->hidesBackButton());
        ASSERT_TRUE(screen->company());
        screen->company()->setText("<b>公司</b>");
        // Cleared each round, so that the id answered below cannot be the one from the previous
        // skin.
        held.reset();
        screen->btnSubmitClicked();
        const auto frame = server.waitForFrame(GetData::kUpdateUserRoute);
        ASSERT_TRUE(frame);
        // The company is sent exactly as typed, markup included.
        EXPECT_EQ(frame->body.value("company"), "<b>公司</b>");
        // A profession that was not chosen is left out of the request, not sent as an empty value.
        EXPECT_FALSE(frame->body.contains("profession"));
        // Skip is tapped while the update is still unanswered. It continues the chain at once,
        // which brings the count to 1.
        screen->btnSkipClicked();
        EXPECT_EQ(continued, 1);
        // The success arrives only now, after the skip. On its own it would continue the chain
        // too, so the count staying at 1 shows that a screen goes on once.
        server.reply(*held, QVariantMap{{"code", 200}, {"data", QVariantMap{{"uid", "12"}}}});
        // A later request's answer shows that the held reply has been handled.
        bool later = false;
        GetData::data().request(GetData::kGetConfigRoute, {}, RequestOptions{true},
                                [&](const RequestAnswer&) { later = true; });
        ASSERT_TRUE(testsupport::waitUntil([&] { return later; }));
        EXPECT_EQ(continued, 1);
    }
    // The session is shared by the process, so the connection to this test's server is taken out
    // before the server goes.
    session.setVelaroInstance(nullptr);
}

// The profile page with the longest name (20 characters): it ends in "…" inside its label
// rather than being cut inside a character.
TEST_F(AccountScreens, TheProfilePageKeepsTheLongestNameInsideItsLabel) {
    const QString longest = QStringLiteral("佩利恩总部第一分部办公室主任王建国长名字");
    // The page takes the name from the shared session, so it is set before the screen is made and
    // cleared at the end.
    GetData::data().setNickNameCopy(longest);
    showLogin(0);
    auto* screen = new NewRgisterUserSettingViewController;
    screen->setPhone("13900001111");
    nav->pushViewController(screen, false);
    nextPass();
    render("account_profile_longest_name");
    EXPECT_EQ(uitest::textsOutsideTheirBounds(&phone->window()), QStringList());
    bool nameShown = false;
    // The label keeps the full name as its text and shortens only what it paints. The loop finds
    // it by the full text and checks the painted one; if no label has the name, the flag stays
    // false and the test fails.
    for (QLabel* label : screen->view()->findChildren<QLabel*>())
        if (label->text() == longest) nameShown = platform::shownText(label).endsWith(QChar(0x2026));
    EXPECT_TRUE(nameShown) << "the name is shortened with an ellipsis";
    GetData::data().setNickNameCopy(QString());
}

TEST_F(AccountScreens, ResetByCodeKeepsTheAlertOpenForAWrongCodeAndGuardsAMinute) {
    testsupport::TestServer server;
    GetData& session = GetData::data();
    // Requests made before login have their own host and port, which are pointed at the test
    // server here.
    session.setStrBeforeLoginHttpHost(server.host());
    session.setIBeforeLoginHttpPort(server.httpPort());
    // The network check is answered with yes, so the result does not depend on the machine the
    // test runs on. TearDown resets the hook.
    GetDataHooks::update([](GetDataHooks& h) { h.isValidNetwork = [] { return true; }; });
    server.onHttp(GetData::kSendSmsRoute, QVariant(QVariantMap{{"code", 200}}));
    // The server's error text holds markup on purpose: the alert must show the program's own
    // wording for this code and not the text that was sent.
    server.onHttp(GetData::kResetPasswordRoute,
                  QVariant(QVariantMap{{"code", 610}, {"error_string", "<b>错</b>"}}));
    Login_VC* login = showLogin(0);
    login->form()->verifyPhoneNumber("13900001111");
    // The cast gives null if the newest alert is of another kind, and the assert then stops the
    // test before the pointer is used.
    auto* alert = qobject_cast<AlertView_NumberVerify*>(AlertView_Manager::shared().alertViews().last());
    ASSERT_TRUE(alert);
    clock->advance(600);
    tap(alert->verifyBtn());
    const auto asked = server.waitForHttp(GetData::kSendSmsRoute);
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->params().value("type"), "2");

    alert->textField()->setText("000000");
    tap(alert->nextBtn());
    // Next is locked while the request is under way, so a second tap cannot send the code twice.
    // The answer unlocks it.
    EXPECT_FALSE(alert->nextBtn()->isEnabled());
    ASSERT_TRUE(server.waitForHttp(GetData::kResetPasswordRoute));
    ASSERT_TRUE(testsupport::waitUntil([&] { return alert->nextBtn()->isEnabled(); }));
    EXPECT_FALSE(alert->isHiding());
    EXPECT_EQ(alertTexts().last(), "验证码错误");

    // Only the server's answer changes. The same alert and the same code are used for the second
    // try, which is why the alert had to stay open.
    server.onHttp(GetData::kResetPasswordRoute, QVariant(QVariantMap{{"code", 200}}));
    QPointer<AlertView_NumberVerify> watched(alert);
    tap(alert->nextBtn());
    // Success closes the alert, and it may be deleted while this waits, so a null pointer counts
    // as closed too.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !watched || watched->isHiding(); }));
    EXPECT_TRUE(alertTexts().contains("服务器已经接受您的请求，请等待短信通知！"));

    // The code was asked for when the countdown started: 59 s later is still too soon.
    AlertView_Manager::shared().removeAllAlertViews();
    // The guard runs on the virtual clock: 59 s after the request it still refuses, and one second
    // more completes the 60 s, so the next try gets through.
    clock->advance(59'000);
    // Emptied so that the comparison below sees only the toast of the refused try.
    toasts.clear();
    login->form()->_handleForgetAction();
    EXPECT_EQ(toasts, QStringList{"您的操作过于频繁，请于一分钟之后再尝试重置"});
    clock->advance(1'000);
    login->form()->_handleForgetAction();
    nextPass();
    // Still the one toast from before: the second try was not refused and opened a choice alert
    // instead.
    EXPECT_EQ(toasts.size(), 1);
    ASSERT_EQ(AlertView_Manager::shared().alertViews().size(), 1);
    EXPECT_TRUE(qobject_cast<AlertView_Choose*>(AlertView_Manager::shared().alertViews().first()));
    session.setStrBeforeLoginHttpHost(QString());
}


}  // namespace
