// Transfers, their target choosers, the trade records and the call-back cost confirmation as a
// person meets them, against the test server: which route and ids a transfer sends for each
// kind of wallet and target, the password prompt's states, the amount against the balance, the
// recent targets of each wallet, the trade pages, a trade's sign and colour, and the call-back's
// price and default wallet.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include "AlertChecks.h"
#include "foundation/Clock.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "foundation/RtData.h"
#include "foundation/ShareMethodsCore.h"
#include "features/Call/AlertView_CallRetConfirm.h"
#include "features/Wallet/AlertView_TradeResult.h"
#include "features/Wallet/CouponEvents_VC.h"
#include "features/Wallet/MyCoupon_Cell.h"
#include "features/Contacts/ContactCells.h"
#include "features/Wallet/GetTransferWallet_VC.h"
#include "uikit/PNAvatarView.h"
#include "features/Wallet/Logic/WalletLogic.h"
#include "features/Wallet/TradingDetail_VC.h"
#include "features/Wallet/TradingRecord_Cell.h"
#include "features/Wallet/TradingRecord_VC.h"
#include "features/Wallet/Transfer_VC.h"
#include "features/Wallet/Wallet_VC.h"
#include "stores/CD_Common_TransferHistoryManager.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_QunManager.h"
#include "stores/CD_WalletAccount_Preferentials.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "stores/CD_WalletAccount.h"
#include "stores/CD_WalletAccountManager.h"
#include "stores/CD_WalletTrade.h"
#include "stores/CD_WalletTradeManager.h"
#include "stores/CoreDataModelManagerBase.h"
#include "stores/DBDataAccess.h"
#include "stores/DBDataAccess_New.h"
#include "stores/StorageSession.h"
#include "TestHelpers.h"
#include "TestServer.h"
#include "WalletScreensFixture.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetDataHooks.h"
#include "uikit/AlertView_Input.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/UINotify.h"
#include "store/ObjectStore.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

using testsupport::waitUntil;

namespace {

// Builds one trade record in the shape the server sends. Any type but 7 gets the recharge name,
// type 4 included, so order_name says nothing about a trade's direction. The sender's or
// receiver's side is nested in order_detail and the balance after the trade in
// order_current_account_info, which is where the cells must find them.
QVariantMap tradeRecordOf(const QString& id, qint64 time, int type, int transferType, double balanceAfter) {
    return {{"_id", id},
            {"order_type", type},
            {"order_name", type == 7 ? "转账" : "钱包充值"},
            {"order_status", 5},
            {"money", 12.5},
            {"modify_time", time},
            {"relation_account_id", "wa1001"},
            {"order_detail", QVariantMap{{"transfer_type", transferType}}},
            {"order_current_account_info", QVariantMap{{"account_balance", balanceAfter}}}};
}

// The trade-list stand-in: `onServer` trades of the wallet asked for, newest first, the page
// from "start_seq" (how many the screen has) up to "end_seq" (how many it wants), as the local
// server pages them.
QVariantMap tradePageReply(const testsupport::WsFrame& f, int onServer) {
    // The seqs arrive as text ("10", "20"), which toInt converts. With 25 trades, a request for 20
    // to 30 is cut to 20 to 25 and gives five records. A start at or past the end skips the loop
    // and gives an empty page, still with code 200.
    const int start = f.body.value("start_seq").toInt();
    const int end = std::min(onServer, f.body.value("end_seq").toInt());
    // A request with an org_id is for organisation 1's wallet, any other for the personal one. The
    // owner goes into each trade's id, so the two wallets' trades ("wa1t0", "wa1001t0") stay
    // separate records in the store.
    const QString owner = f.body.contains("org_id") ? "wa1" : "wa1001";
    QVariantList page;
    for (int i = start; i < end; ++i) {
        // The time falls by one per trade, 1000000 for t0 and 999976 for t24, so the index order
        // is also newest first and no two trades tie.
        QVariantMap t = tradeRecordOf(owner + QStringLiteral("t%1").arg(i), 1000000 - i, 1, 0, 50);
        // Overwrites the fixed "wa1001" of tradeRecordOf; without it organisation 1's trades would
        // be stored under the personal wallet.
        t.insert("relation_account_id", owner);
        page << t;
    }
    return QVariantMap{{"code", 200}, {"data", page}};
}

// Adds to the shared wallet fixture the people and organisations a transfer can name, a shortcut
// to an open transfer screen, and the means to type, find the password prompt and press its
// buttons. Alerts and the navigation stack outlive a single step, so tests that loop over cases
// clear both between rounds.
class WalletTransferScreens : public testsupport::WalletScreensFixture {
protected:
    void SetUp() override {
        WalletScreensFixture::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so this one has to stop
        // by itself rather than go on with a half-built fixture.
        if (HasFatalFailure()) return;
        // Targets are looked up in the local store by person() and org(), so both sides of a
        // transfer must be stored before a test opens a screen. The names given here are the ones
        // the recent-target rows are later compared with.
        CD_UserManager::saveWithDictionary({{"uid", kWalletMe}, {"nickname", "王建国"}});
        CD_UserManager::saveWithDictionary({{"uid", "1002"}, {"nickname", "李明"}});
        CD_OrganizationManager::saveWithDictionary({{"org_id", "1"}, {"org_name", "佩利恩总部"}});
        CD_OrganizationManager::saveWithDictionary({{"org_id", "2"}, {"org_name", "华东分部"}});
    }
    // Opens a transfer screen on top of the stack. Wallet kind, owner, target kind and target are
    // all set before the push, so the screen already knows them when it is shown. For an
    // organisation's wallet the owner is the organisation's id, not the user's.
    Transfer_VC* transferScreen(quint64 walletType, const QString& owner, quint64 targetType,
                                const WalletTransferTarget& target) {
        auto* t = new Transfer_VC;
        t->setWalletType(walletType);
        t->setOperationId(owner);
        t->setTransferType(targetType);
        t->setTransferObj(target);
        return push(t);
    }
    // A target holds three pointers, and the one that is filled has to agree with the target kind
    // given to transferScreen: the user for 1, the organisation for 2. The others stay null.
    WalletTransferTarget person(const QString& uid) { return {GetData::getUserInfoFromDBBy(uid), nullptr, nullptr}; }
    WalletTransferTarget org(const QString& id) { return {nullptr, CD_OrganizationManager::getOrganizationByOrgId(id), nullptr}; }
    // Inserts one character at a time, so the field's filter judges each one against the text so
    // far, as with a keyboard. Inserting the whole string at once is the paste case and can end
    // differently: "12abc" typed leaves "12", but pasted it is refused.
    static void type(UITextFieldEx* field, const QString& text) {
        for (QChar c : text) field->insertText(QString(c));
    }
    // Finds the password prompt among the open alerts, whatever other alerts lie over it. One that
    // is already hiding is skipped because it can still be in the manager's list while it closes;
    // a null result therefore means that no prompt is open to the user.
    static AlertView_Input* prompt() {
        for (AlertView_Base* a : AlertView_Manager::shared().alertViews())
            if (auto* input = qobject_cast<AlertView_Input*>(a); input && !input->isHiding()) return input;
        return nullptr;
    }
    // Needs a non-null alert. If no button has the title nothing is tapped and nothing fails here,
    // so a missing button only shows in the expectation that follows the press.
    static void press(AlertView_Base* alert, const QString& title) {
        if (platform::Button* b = alert->buttonWithTitle(title)) testsupport::tap(b);
    }
    static bool alertShown(const QString& text) { return testsupport::shownAlertReading(text) != nullptr; }
};

// Runs the four pairings of personal or organisation wallet with person or organisation target,
// then the two targets that cannot be sent to. The password handler is called directly, so this
// test covers the request itself and leaves the prompt to the next one.
TEST_F(WalletTransferScreens, EachWalletAndTargetKindSendsItsRouteAndIds) {
    storedAccount(kWalletMe, 1, 100);
    storedAccount("1", 2, 100);
    const struct {
        quint64 wallet;
        const char* owner;
        quint64 target;
        const char* targetId;
        const char* route;
        QVariantMap ids;
    } cases[] = {
        {1, "1001", 1, "1002", "api.walletHandler.pellionTransferBetweenPerson", {{"opt_uid", "1002"}}},
        {1, "1001", 2, "2", "api.walletHandler.pellionTransferPersonToOrg", {{"org_id", "2"}}},
        {2, "1", 1, "1002", "api.walletHandler.pellionTransferOrgToPerson", {{"org_id", "1"}, {"opt_uid", "1002"}}},
        {2, "1", 2, "2", "api.walletHandler.pellionTransferBetweenOrg", {{"my_org_id", "1"}, {"opt_org_id", "2"}}},
    };
    for (const auto& c : cases) {
        // Drops the frames of the round before, so the frame found below belongs to this case.
        server.clearFrames();
        const QString id = QString::fromLatin1(c.targetId);
        auto* screen = transferScreen(c.wallet, c.owner, c.target, c.target == 1 ? person(id) : org(id));
        type(screen->textField(), "12.5");
        screen->remarks()->setText("午饭");
        screen->_handleSureTransferWithPwd("123456");
        const auto frame = server.waitForFrame(c.route);
        ASSERT_TRUE(frame) << c.route;
        // The id keys differ by route: the paying organisation is "org_id" towards a person but
        // "my_org_id" towards another organisation, while "org_id" from a personal wallet is the
        // receiver. A mix-up would send money the wrong way, so each case lists its own keys.
        for (auto it = c.ids.cbegin(); it != c.ids.cend(); ++it) EXPECT_EQ(frame->body.value(it.key()), it.value()) << c.route;
        EXPECT_DOUBLE_EQ(frame->body.value("money").toDouble(), 12.5);
        EXPECT_EQ(frame->body.value("remarks"), "午饭");
        // Only the digest of the typed password leaves the device.
        EXPECT_EQ(frame->body.value("password"), ShareMethodsCore::changeToSHA1("123456"));
        // A SHA-1 digest is 20 bytes, hence 40 characters when written in hex; this rules out a
        // raw or Base64 form on the wire.
        EXPECT_EQ(frame->body.value("password").toString().size(), 40);
        nav->popToRootViewController(false);
        AlertView_Manager::shared().removeAllAlertViews();
    }
    // A qun target, and an organisation no longer stored, send nothing; the second says so.
    server.clearFrames();
    // Kind 3 comes with an empty target and kind 2 below with a null organisation, so both reach
    // the handler with a valid amount and password but nobody to pay.
    auto* qun = transferScreen(1, kWalletMe, 3, {});
    type(qun->textField(), "1");
    qun->_handleSureTransferWithPwd("123456");
    auto* gone = transferScreen(1, kWalletMe, 2, WalletTransferTarget{});
    type(gone->textField(), "1");
    gone->_handleSureTransferWithPwd("123456");
    // Nothing can be waited for when nothing should happen, so the event loop runs for a while to
    // let a wrongly sent frame arrive before the check.
    testsupport::spin(100);
    // Opening the screens may send requests of their own, so the check looks for the common start
    // of the four transfer routes and not for complete silence.
    EXPECT_TRUE(server.frames().isEmpty() ||
                std::none_of(server.frames().cbegin(), server.frames().cend(),
                             [](const auto& f) { return f.route.startsWith("api.walletHandler.pellionTransfer"); }));
    EXPECT_TRUE(alertShown(AlertView_TradeResult::kTransferFailTitle));
}

// Drives one prompt through the server's refusals by queueing reply codes, then opens new prompts
// to see that the count of wrong passwords belongs to a prompt and not to the screen or the
// session.
TEST_F(WalletTransferScreens, ThePromptCountsWrongPasswordsAndKnowsTheRefusals) {
    storedAccount(kWalletMe, 1, 100);
    // The wallet home has to lie under the transfer screen, since the second wrong password
    // returns to it and the test compares the top of the stack with this very object.
    auto* wallet = new Wallet_VC;
    wallet->setWalletType(1);
    wallet->setOperationId(kWalletMe);
    push(wallet);
    QList<int> codes;
    server.onRoute("api.walletHandler.pellionTransferBetweenPerson", [&](const testsupport::WsFrame&) -> std::optional<QVariantMap> {
        // Each request takes the next code from the queue, and 200 once it is empty. The queue is
        // captured by reference, so assigning to codes later in the test sets the answers to come.
        const int code = codes.isEmpty() ? 200 : codes.takeFirst();
        return QVariantMap{{"code", code}, {"error_string", "拒绝"}};
    });
    auto* screen = transferScreen(1, kWalletMe, 1, person("1002"));
    type(screen->textField(), "10");
    ASSERT_TRUE(screen->button()->isEnabled());

    // Empty: asked again, the prompt stays.
    testsupport::tap(screen->button());
    ASSERT_TRUE(prompt());
    press(prompt(), Transfer_VC::kPromptSure);
    EXPECT_TRUE(alertShown(Transfer_VC::kEmptyPasswordText));
    ASSERT_TRUE(prompt());

    // 673 keeps the prompt; one 602 keeps it with a toast; the second ends on the wallet home.
    codes = {673, 602, 602};
    // The text is set once for all three presses: the prompt stays open after 673 and after the
    // first 602, and the later presses send what is still in the field.
    prompt()->firstTextField()->setText("wrong");
    press(prompt(), Transfer_VC::kPromptSure);
    ASSERT_TRUE(waitUntil([&] { return toasts.contains(Transfer_VC::kNotMemberText); }));
    ASSERT_TRUE(prompt());
    press(prompt(), Transfer_VC::kPromptSure);
    ASSERT_TRUE(waitUntil([&] { return toasts.contains(Transfer_VC::kWrongOnceText); }));
    ASSERT_TRUE(prompt());
    press(prompt(), Transfer_VC::kPromptSure);
    ASSERT_TRUE(waitUntil([&] { return alertShown(Transfer_VC::kWrongTwiceText); }));
    testsupport::spin(50);
    // Closing takes a few turns of the event loop, hence the spin before looking for the prompt.
    EXPECT_FALSE(prompt());
    EXPECT_EQ(nav->topViewController(), wallet);

    // A new prompt counts from nought; 556 closes it with the failure alert.
    AlertView_Manager::shared().removeAllAlertViews();
    screen = transferScreen(1, kWalletMe, 1, person("1002"));
    type(screen->textField(), "10");
    codes = {602};
    testsupport::tap(screen->button());
    prompt()->firstTextField()->setText("wrong");
    press(prompt(), Transfer_VC::kPromptSure);
    // The toasts add up over the whole test. One for a first wrong password is there from the
    // prompt before, so the new one is recognised by a count of two; contains() would be true at
    // once.
    ASSERT_TRUE(waitUntil([&] { return toasts.count(Transfer_VC::kWrongOnceText) == 2; }));
    // Cancelling with one wrong password on the count is the point of this step: the next prompt
    // on the same screen must not inherit it.
    press(prompt(), "取消");
    testsupport::spin(50);
    // The 602 follows the cancelled one. Were the count carried over, it would be the second and
    // end on the wallet home; instead it gives the third first-time toast and the transfer screen
    // stays on top. The 556 then closes this prompt.
    codes = {602, 556};
    testsupport::tap(screen->button());
    prompt()->firstTextField()->setText("wrong");
    press(prompt(), Transfer_VC::kPromptSure);
    ASSERT_TRUE(waitUntil([&] { return toasts.count(Transfer_VC::kWrongOnceText) == 3; }));
    EXPECT_EQ(nav->topViewController(), screen);
    press(prompt(), Transfer_VC::kPromptSure);
    ASSERT_TRUE(waitUntil([&] { return alertShown(AlertView_TradeResult::kTransferFailTitle); }));
    EXPECT_TRUE(toasts.contains(Transfer_VC::kNoRightText));
    testsupport::spin(50);
    EXPECT_FALSE(prompt());
}

// The result is the trade result panel: the glyph in green or red, the title in its own green
// and bold size, the trade's preferential description when it has one, and the one button.
TEST_F(WalletTransferScreens, TheResultIsThePanelWithTheGlyphTitleAndDescription) {
    storedAccount(kWalletMe, 1, 100);
    const auto theme = PNColor::c();
    const QVariantMap paid{{"code", 200},
                           {"data", QVariantMap{{"_id", "tr1"}, {"order_type", 7}, {"money", 12.5}, {"order_status", 5},
                                                {"current_preferential_des", "本月转账免手续费"}}}};
    const QVariantMap refused{{"code", 500}, {"error_string", "服务器错误"}};
    const struct {
        QVariantMap reply;
        QString title;
        QString description;
        QColor glyph;
        QString button;
    } cases[] = {
        {paid, AlertView_TradeResult::kTransferSuccessTitle, "本月转账免手续费", PNString::color(theme->pn_green()),
         AlertView_TradeResult::kSeeBalance},
        {refused, AlertView_TradeResult::kTransferFailTitle, {}, PNString::color(theme->pn_red()),
         AlertView_TradeResult::kOk},
    };
    for (const auto& c : cases) {
        server.replyTo("api.walletHandler.pellionTransferBetweenPerson", c.reply);
        auto* screen = transferScreen(1, kWalletMe, 1, person("1002"));
        // Real key events are used here in place of insertText, so the field needs the focus first
        // and the whole way from keyboard to request is covered.
        screen->textField()->setFocus();
        QTest::keyClicks(screen->textField(), "12.5");
        testsupport::tap(screen->button());
        ASSERT_TRUE(prompt());
        QTest::keyClicks(prompt()->firstTextField(), "123456");
        press(prompt(), Transfer_VC::kPromptSure);
        ASSERT_TRUE(waitUntil([&] { return testsupport::lastAlertOf<AlertView_TradeResult>(); })) << c.title.toStdString();
        auto* result = testsupport::lastAlertOf<AlertView_TradeResult>();
        // Finding the title by its text must lead to the same panel as finding it by type, so the
        // outcome is not being read from some other alert.
        ASSERT_EQ(testsupport::shownAlertReading(c.title), result);

        // The glyph is drawn in the result's colour and in no other.
        const QImage glyph = result->iconView()->grab().toImage();
        // Counts the pixels close to a colour. Nearly opaque ones alone are taken, as the smoothed
        // edges of the glyph are partly transparent, and each channel may differ by up to 23: for
        // a red of 100 that is 77 to 123.
        const auto pixelsNear = [&glyph](const QColor& want) {
            int n = 0;
            for (int y = 0; y < glyph.height(); ++y)
                for (int x = 0; x < glyph.width(); ++x) {
                    const QColor p = glyph.pixelColor(x, y);
                    if (p.alpha() > 200 && std::abs(p.red() - want.red()) < 24 && std::abs(p.green() - want.green()) < 24 &&
                        std::abs(p.blue() - want.blue()) < 24)
                        ++n;
                }
            return n;
        };
        // The colour of the opposite outcome. More than 100 pixels of the right colour and none of
        // this one show that the glyph was drawn, and drawn for this result.
        const QColor other = c.glyph == PNString::color(theme->pn_green()) ? PNString::color(theme->pn_red())
                                                                            : PNString::color(theme->pn_green());
        EXPECT_GT(pixelsNear(c.glyph), 100) << c.title.toStdString();
        EXPECT_EQ(pixelsNear(other), 0) << c.title.toStdString();
        EXPECT_NEAR(result->iconView()->width(), AlertView_TradeResult::kIconSize, 1);

        QLabel* title = result->titleLabel();
        EXPECT_EQ(title->text(), c.title);
        EXPECT_TRUE(title->font().bold());
        EXPECT_EQ(title->palette().color(QPalette::WindowText), c.glyph) << "the title in the outcome's colour: " << c.title.toStdString();
        EXPECT_GT(title->geometry().top(), result->iconView()->geometry().bottom());
        // Without a preferential description there is no label at all, not an empty one, so code
        // that uses descriptionLabel() has to allow for null.
        if (c.description.isEmpty()) {
            EXPECT_FALSE(result->descriptionLabel());
        } else {
            ASSERT_TRUE(result->descriptionLabel());
            EXPECT_EQ(result->descriptionLabel()->text(), c.description);
            EXPECT_EQ(result->descriptionLabel()->palette().color(QPalette::WindowText), QColor("#333333"));
            // A long description has to wrap within the panel's item width less 24; the half pixel
            // allows for rounding.
            EXPECT_LE(result->descriptionLabel()->width(), AlertView_Base::itemSize().width() - 24 + 0.5);
            EXPECT_GT(result->descriptionLabel()->geometry().top(), title->geometry().bottom());
        }
        ASSERT_EQ(result->buttons().size(), 1);
        EXPECT_EQ(result->buttons().first()->title(platform::ControlStateFlag::Normal), c.button);

        // "查看余额" leads to the wallet home; "确定" closes the panel and empties the form (a
        // failure's server text is over it and is closed first).
        QPointer<Transfer_VC> form(screen);
        if (AlertView_Base* error = testsupport::shownAlertReading("服务器错误")) {
            press(error, AlertView_TradeResult::kOk);
            ASSERT_TRUE(waitUntil([&] { return !testsupport::shownAlertReading("服务器错误"); }));
        }
        testsupport::tap(result->buttons().first());
        if (c.button == AlertView_TradeResult::kSeeBalance) {
            ASSERT_TRUE(waitUntil([&] { return qobject_cast<Wallet_VC*>(nav->topViewController()); }));
        } else {
            ASSERT_TRUE(waitUntil([&] { return form && form->textField()->text().isEmpty(); }));
            EXPECT_FALSE(form->button()->isEnabled());
        }
        AlertView_Manager::shared().removeAllAlertViews();
        nav->popToRootViewController(false);
    }
}

// Checks the balance limit on both sides with a balance of 12.5, then the field's own filter by
// typing and by pasting, and last the way a balance is written. The same screen serves throughout,
// so the field is emptied before each entry.
TEST_F(WalletTransferScreens, TheAmountMeetsTheBalanceAndTheFieldTakesOnlyAnAmount) {
    storedAccount(kWalletMe, 1, 12.5);
    auto* screen = transferScreen(1, kWalletMe, 1, person("1002"));
    type(screen->textField(), "12.5");
    testsupport::tap(screen->button());
    EXPECT_TRUE(prompt());  // equal to the balance: allowed
    AlertView_Manager::shared().removeAllAlertViews();
    screen->textField()->clear();
    type(screen->textField(), "12.51");
    // 12.51 is one cent over. The shortage is told before any password is asked for, so no request
    // is made for an amount the stored balance cannot cover.
    testsupport::tap(screen->button());
    EXPECT_TRUE(alertShown(Transfer_VC::kShortText));
    EXPECT_FALSE(prompt());

    // The filter works on the text so far. "." becomes "0."; in "05" the 5 replaces the leading
    // nought; "0.001" loses its third decimal and leaves "0.00"; in "1.2.3" the second point is
    // dropped and the 3 becomes the second decimal, giving "1.23". The button is enabled for
    // amounts above nought, which "0." and "0.00" are not.
    const struct {
        const char* typed;
        const char* shown;
        bool enabled;
    } cases[] = {{".", "0.", false}, {"05", "5", true},   {"0.5", "0.5", true}, {"0.001", "0.00", false},
                 {"1.2.3", "1.23", true}, {"12abc", "12", true}, {"0", "0", false}, {"0.01", "0.01", true}};
    for (const auto& c : cases) {
        screen->textField()->clear();
        type(screen->textField(), c.typed);
        EXPECT_EQ(screen->textField()->text(), c.shown) << c.typed;
        EXPECT_EQ(screen->button()->isEnabled(), c.enabled) << c.typed;
    }
    // A pasted mix of digits and letters is refused whole; so is a pasted "1,000".
    screen->textField()->clear();
    // insertText tells by its result whether the text was taken. A refused paste leaves the field
    // as it was, here empty, rather than keeping the digits it contained.
    EXPECT_FALSE(screen->textField()->insertText("12abc"));
    EXPECT_FALSE(screen->textField()->insertText("1,000"));
    EXPECT_TRUE(screen->textField()->text().isEmpty());
    // The remark holds 50 characters at most.
    screen->remarks()->setText(QString(50, QChar(0x5b57)));
    // A change of length nought at position 50 is an addition at the end, the 51st character. The
    // limit counts characters, not bytes, so 50 Chinese ones fit.
    EXPECT_FALSE(screen->remarks()->shouldChangeCharactersInRange(50, 0, "多"));
    // Above 1,000,000 the balance is given in units of ten thousand: 1234567.8 becomes 123.45678
    // and rounds to "123.46". 99999999 gives 9999.9999, which rounds up to "10000.00" in the same
    // unit. Exactly 1,000,000 still stands in plain yuan.
    EXPECT_EQ(Transfer_VC::balanceTexts(1234567.8), std::pair(QStringLiteral("123.46"), QStringLiteral("万元")));
    EXPECT_EQ(Transfer_VC::balanceTexts(99999999.0), std::pair(QStringLiteral("10000.00"), QStringLiteral("万元")));
    EXPECT_EQ(Transfer_VC::balanceTexts(1000000), std::pair(QStringLiteral("1000000.00"), QStringLiteral("元")));
}

TEST_F(WalletTransferScreens, RecentTargetsAreOnePerTargetAndKeptPerWallet) {
    auto* mine = new GetTransferWalletUser_VC;
    mine->setUser(CD_UserManager::getUserByUid(kWalletMe));
    int chosen = 0;
    mine->chosenCallback = [&](GetTransferWallet_VC*) { ++chosen; };
    push(mine);
    // The two fixed rows come first in each chooser. Recent targets start at row 2, which is why
    // the later checks use mid(2) and the organisation is tapped as row 3.
    EXPECT_EQ(mine->rowTitles(), QStringList({"通讯录中的朋友", "我所在组织"}));

    CD_Common_TransferHistoryManager::saveWithWalletType(1, kWalletMe, "2", 2);
    // The history is sorted by time, so the entries need different times; two saved within the
    // same millisecond would have no certain order.
    testsupport::spin(5);
    CD_Common_TransferHistoryManager::saveWithWalletType(1, kWalletMe, "1002", 1);
    testsupport::spin(5);
    // These three must leave no row: an id with no stored user, a kind the chooser does not know
    // although its id is a stored user's, and an entry that belongs to another wallet.
    CD_Common_TransferHistoryManager::saveWithWalletType(1, kWalletMe, "1099", 1);  // nobody stored
    CD_Common_TransferHistoryManager::saveWithWalletType(1, kWalletMe, "1002", 7);  // no such kind
    CD_Common_TransferHistoryManager::saveWithWalletType(2, "1", "2", 2);              // organisation 1's
    // Coming back to the chooser rebuilds it, newest first.
    nav->pushViewController(new platform::ViewController, false);
    nav->popViewController(false);
    nav->finishTransition();
    testsupport::spin(10);
    EXPECT_EQ(mine->rowTitles().mid(2), QStringList({"李明", "华东分部"}));
    // 李明 is offline; his recent row draws him online all the same.
    ASSERT_FALSE(CD_UserManager::getUserByUid("1002")->online());
    const auto people = mine->view()->findChildren<ContactCell_User*>();
    // An empty list would let the loop below pass without checking a single cell.
    ASSERT_FALSE(people.isEmpty());
    for (ContactCell_User* cell : people) EXPECT_TRUE(cell->avatarView()->online()) << cell->fullName().toStdString();
    // Choosing the organisation again makes it the newest, still once.
    testsupport::spin(5);
    // Row 3 is the organisation, after two fixed rows and the person. The tap does two things: it
    // hands the target to the callback, and it renews the target's time in the history, which
    // brings it to the front when the list is next built.
    mine->tapRow(3);
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(mine->targetType(), 2);
    EXPECT_EQ(mine->targetObj().organization->org_id(), "2");
    nav->pushViewController(new platform::ViewController, false);
    nav->popViewController(false);
    nav->finishTransition();
    testsupport::spin(10);
    EXPECT_EQ(mine->rowTitles().mid(2), QStringList({"华东分部", "李明"}));

    auto* orgWallet = new GetTransferWalletORG_VC;
    orgWallet->setOrganization(CD_OrganizationManager::getOrganizationByOrgId("1"));
    push(orgWallet);
    // An organisation's wallet offers its own members in place of the user's contacts. The one
    // recent row is the entry saved above for wallet kind 2 and owner "1"; none of the personal
    // wallet's entries appear.
    EXPECT_EQ(orgWallet->rowTitles(), QStringList({"本组织成员", "我所在组织", "华东分部"}));
    auto* other = new GetTransferWalletORG_VC;
    other->setOrganization(CD_OrganizationManager::getOrganizationByOrgId("2"));
    push(other);
    // Organisation 2 was itself a target but has paid nobody, so its chooser has just the two
    // fixed rows.
    EXPECT_EQ(other->rowTitles().size(), 2);
}

// Follows loadIndex, the end of the range asked for so far, beside the number of trades really
// held. The two differ once the server runs out, and a page shorter than ten is what marks the
// list as complete.
TEST_F(WalletTransferScreens, TradePagesGrowByTenUntilTheServerHasNoMore) {
    storedAccount(kWalletMe, 1, 100);
    storedAccount("1", 2, 100);
    // The personal wallet has 25 trades on the server, organisation 1's exactly ten.
    const auto pages = [&](int onServer) {
        // The count is captured by value because this handler stays with the server after pages()
        // has returned.
        return [onServer](const testsupport::WsFrame& f) -> std::optional<QVariantMap> {
            return tradePageReply(f, onServer);
        };
    };
    server.onRoute("api.walletHandler.getUserTradeListBySeq", pages(25));
    server.onRoute("api.walletHandler.getOrgTradeListBySeq", pages(10));
    auto* records = new TradingRecord_VC;
    records->setWalletType(1);
    records->setOperationId(kWalletMe);
    push(records);
    ASSERT_TRUE(waitUntil([&] { return records->loadIndex() == 10; }));
    EXPECT_EQ(records->trades().size(), 10);
    records->pullRefreshTableDidTriggerRefresh(1);
    ASSERT_TRUE(waitUntil([&] { return records->loadIndex() == 20; }));
    EXPECT_EQ(records->trades().size(), 20);
    EXPECT_FALSE(records->isAllLoaded());
    records->pullRefreshTableDidTriggerRefresh(1);
    // The third request covers 20 to 30 and brings five trades, so the index moves by the full ten
    // to 30 while 25 trades are held. Fewer than ten in a page means there is no more.
    ASSERT_TRUE(waitUntil([&] { return records->loadIndex() == 30; }));
    EXPECT_EQ(records->trades().size(), 25);
    EXPECT_TRUE(records->isAllLoaded());
    EXPECT_EQ(records->trades().first()->x_id(), "wa1001t0");

    // Exactly ten: the first page still offers more; the next brings nothing and ends the list.
    nav->popToRootViewController(false);
    records = new TradingRecord_VC;
    records->setWalletType(2);
    records->setOperationId("1");
    push(records);
    ASSERT_TRUE(waitUntil([&] { return records->loadIndex() == 10; }));
    // A full page cannot tell whether another follows, so with exactly ten trades one more request
    // is needed; it comes back empty, moves the index to 20 and ends the list.
    EXPECT_FALSE(records->isAllLoaded());
    records->pullRefreshTableDidTriggerRefresh(1);
    ASSERT_TRUE(waitUntil([&] { return records->loadIndex() == 20; }));
    EXPECT_EQ(records->trades().size(), 10);
    EXPECT_TRUE(records->isAllLoaded());
}

// Holds back the first page to show that a screen which appears again does not ask for it twice. A
// second request for 0 to 10 could advance the index twice or add the same trades again. Once the
// page is in, the same return loads the next one.
TEST_F(WalletTransferScreens, AReturnWhileAPageIsLoadingAsksForItOnceAndTheListGoesOn) {
    storedAccount(kWalletMe, 1, 100);
    QList<testsupport::WsFrame> asked;
    // Returning nullopt leaves the request open. The frame is kept because its id is needed to
    // answer it later, and its body to work out the right page.
    server.onRoute("api.walletHandler.getUserTradeListBySeq", [&](const testsupport::WsFrame& f) -> std::optional<QVariantMap> {
        asked << f;
        return std::nullopt;  // answered below, by hand
    });
    auto* records = new TradingRecord_VC;
    records->setWalletType(1);
    records->setOperationId(kWalletMe);
    push(records);
    ASSERT_TRUE(waitUntil([&] { return asked.size() == 1; }));
    // The detail of a trade opened and closed while the first page is under way.
    nav->pushViewController(new platform::ViewController, false);
    nav->finishTransition();
    nav->popViewController(false);
    nav->finishTransition();
    testsupport::spin(50);
    EXPECT_EQ(asked.size(), 1);
    server.reply(asked[0].id, tradePageReply(asked[0], 25));
    ASSERT_TRUE(waitUntil([&] { return records->loadIndex() == 10; }));
    EXPECT_EQ(records->trades().size(), 10);
    EXPECT_FALSE(records->isAllLoaded());
    // The next return asks for the next page.
    nav->pushViewController(new platform::ViewController, false);
    nav->finishTransition();
    nav->popViewController(false);
    nav->finishTransition();
    ASSERT_TRUE(waitUntil([&] { return asked.size() == 2; }));
    // The next range starts where the index stands. The seqs travel as text, so they are compared
    // with strings.
    EXPECT_EQ(asked[1].body.value("start_seq"), "10");
    EXPECT_EQ(asked[1].body.value("end_seq"), "20");
}

TEST_F(WalletTransferScreens, ARefusedPageIsAlertedAndTheFooterStopsAtOnce) {
    // Because time stands still, the loading state can end here through the refusal itself and not
    // through a time-out that happens to pass.
    platform::VirtualClock clock;  // the footer's own time-out never runs here
    storedAccount(kWalletMe, 1, 100);
    int asked = 0;
    bool refuse = true;
    server.onRoute("api.walletHandler.getUserTradeListBySeq", [&](const testsupport::WsFrame& f) -> std::optional<QVariantMap> {
        ++asked;
        // The flag is captured by reference, so clearing it below turns the same handler from
        // refusing to answering. The alert shows the screen's own text, not this error_string.
        if (refuse) return QVariantMap{{"code", 403}, {"error_string", "您没有权限查看该钱包"}, {"data", QVariantMap()}};
        return tradePageReply(f, 25);
    });
    auto* records = new TradingRecord_VC;
    records->setWalletType(1);
    records->setOperationId(kWalletMe);
    push(records);
    ASSERT_TRUE(waitUntil([&] { return alertShown("获取个人账户交易列表失败，请稍后再试"); }));
    EXPECT_TRUE(waitUntil([&] { return !records->isLoading(); }));
    // A refused page must not move the index: the next pull would otherwise start at 10 and the
    // first ten trades would be missing from the list.
    EXPECT_EQ(records->loadIndex(), 0);
    EXPECT_FALSE(records->isAllLoaded());
    // Pulled again, the same page is asked for and shown.
    refuse = false;
    records->pullRefreshTableDidTriggerRefresh(1);
    ASSERT_TRUE(waitUntil([&] { return records->loadIndex() == 10; }));
    // One request was refused and one answered, so the screen did not try again by itself in
    // between.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(records->trades().size(), 10);
}

// Guards against paying twice. A transfer without an answer may or may not have been carried out,
// so the screen blocks further sending, then asks for the balance, and then lets the user repeat
// it under the same request_id. An answer, even a refusal, ends that request and the next one gets
// a new id.
TEST_F(WalletTransferScreens, OneTransferAtATimeAndOneSentAgainAfterALostAnswerIsTheSameRequest) {
    // With virtual time the loading time-out comes when the test advances the clock, so the states
    // before and after it can be checked without a real wait.
    platform::VirtualClock clock;
    storedAccount(kWalletMe, 1, 100);
    QList<testsupport::WsFrame> transfers;
    server.onRoute("api.walletHandler.pellionTransferBetweenPerson", [&](const testsupport::WsFrame& f) -> std::optional<QVariantMap> {
        transfers << f;
        return std::nullopt;  // the answer is lost (or answered below, by hand)
    });
    QList<QVariant> balanceAsks;
    // The balance request is held back too, so that the moment between the time-out and the new
    // balance can be examined.
    server.onRoute("api.walletHandler.getUserAccountInfo", [&](const testsupport::WsFrame& f) -> std::optional<QVariantMap> {
        balanceAsks << f.id;
        return std::nullopt;
    });
    auto* screen = transferScreen(1, kWalletMe, 1, person("1002"));
    type(screen->textField(), "12.5");
    testsupport::tap(screen->button());
    ASSERT_TRUE(prompt());
    prompt()->firstTextField()->setText("123456");
    press(prompt(), Transfer_VC::kPromptSure);
    ASSERT_TRUE(waitUntil([&] { return transfers.size() == 1; }));
    const QVariant id = transfers[0].body.value("request_id");
    EXPECT_FALSE(id.toString().isEmpty());
    // While it is out, "转账" again sends nothing.
    ASSERT_TRUE(prompt());
    // The prompt is still open with its password filled in, so this press is a complete second
    // attempt; what stops it is the transfer under way.
    press(prompt(), Transfer_VC::kPromptSure);
    testsupport::spin(50);
    EXPECT_EQ(transfers.size(), 1);

    // The wait ends without an answer: the balance is asked for, and nothing goes before it comes.
    clock.advance(Transfer_VC::kLoadingTimeoutMs);
    ASSERT_TRUE(waitUntil([&] { return balanceAsks.size() == 1; }));
    ASSERT_TRUE(prompt());
    // The time-out alone does not free the button. Until the balance is in, the user could not
    // tell whether the money had gone.
    press(prompt(), Transfer_VC::kPromptSure);
    testsupport::spin(50);
    EXPECT_EQ(transfers.size(), 1);
    // 100 less 12.5 is 87.5: the answer was lost but the transfer had gone through. This is the
    // case in which a repeat under a new id would take the money a second time.
    server.reply(balanceAsks[0], {{"code", 200},
                                  {"data", QVariantMap{{"_id", "wa1001"}, {"relation_id", kWalletMe}, {"account_type", 1},
                                                       {"account_balance", 87.5}}}});
    ASSERT_TRUE(waitUntil([&] { return !screen->isSending(); }));
    EXPECT_DOUBLE_EQ(screen->walletAccount()->account_balance(), 87.5);

    // Sent again it is the same request, which the server carries out once.
    press(prompt(), Transfer_VC::kPromptSure);
    ASSERT_TRUE(waitUntil([&] { return transfers.size() == 2; }));
    // The id is what lets the server recognise the repeat, so it has to survive the time-out and
    // the balance request unchanged.
    EXPECT_EQ(transfers[1].body.value("request_id"), id);
    // Once answered, the next transfer is a new request.
    server.reply(transfers[1].id, {{"code", 602}, {"error_string", "密码错误"}});
    ASSERT_TRUE(waitUntil([&] { return toasts.contains(Transfer_VC::kWrongOnceText); }));
    ASSERT_TRUE(prompt());
    press(prompt(), Transfer_VC::kPromptSure);
    ASSERT_TRUE(waitUntil([&] { return transfers.size() == 3; }));
    // The wrong password was a definite answer, so the request is finished. Were its id used
    // again, the corrected attempt could be taken for the one already refused.
    EXPECT_NE(transfers[2].body.value("request_id"), id);
}

TEST_F(WalletTransferScreens, ATradeShowsItsSignColourBalanceAndDetail) {
    const auto theme = PNColor::c();
    // Type 7 needs the transfer type to know its direction: 1 is money in, 2 is money out. For
    // types 1 and 4 the type alone decides, as their transfer type is 0 in both.
    const struct {
        int type;
        int transferType;
        const char* sign;
        QString colour;
    } cases[] = {{7, 1, "+", theme->pn_green()}, {7, 2, "-", theme->pn_red()}, {1, 0, "+", theme->pn_green()},
                 {4, 0, "-", theme->pn_red()}};
    int n = 0;
    for (const auto& c : cases) {
        // n gives each trade its own id ("s0" to "s3"); with a shared id each save would concern
        // the same stored record.
        const auto trade = CD_WalletTradeManager::saveWithDictionary(
            tradeRecordOf(QStringLiteral("s%1").arg(n++), 1000, c.type, c.transferType, 12345.678));
        TradingRecord_Cell cell;
        cell.setTrade(trade);
        EXPECT_EQ(cell.moneyLbl()->text(), QString::fromLatin1(c.sign) + "12.50元") << c.type << c.transferType;
        EXPECT_TRUE(cell.moneyLbl()->styleSheet().contains(PNString::color(c.colour).name())) << c.type;
        // 12345.678 divided by ten thousand is 1.2345678, shown as 1.23. This cell changes to the
        // larger unit far earlier than the transfer screen, which keeps plain yuan up to
        // 1,000,000; the checks below fix 10000 itself as still plain.
        EXPECT_EQ(cell.balanceLbl()->text(), "/余1.23万元");
    }
    EXPECT_EQ(TradingRecord_Cell::balanceText(10000), "/余10000.00元");
    EXPECT_EQ(TradingRecord_Cell::balanceText(99999999.0), "/余10000.00万元");
    EXPECT_EQ(TradingRecord_Cell::tradeStatusStr(7), "放弃支付");
    // Codes and platform names outside the known ones fall back to "未知", so a new value from the
    // server still gives a readable row.
    EXPECT_EQ(TradingRecord_Cell::tradeStatusStr(9), "未知");
    EXPECT_EQ(TradingDetail_VC::platformName("weixin"), "微信");
    EXPECT_EQ(TradingDetail_VC::platformName("bank"), "未知");

    for (int type : {7, 1}) {
        QVariantMap record = tradeRecordOf(QStringLiteral("d%1").arg(type), 1000, type, 1, 12345.678);
        // An empty remark separates the two cases: a transfer keeps its remark line even with
        // nothing in it, while a recharge has no such line.
        record.insert("remarks", "");
        auto* detail = new TradingDetail_VC;
        detail->setTrade(CD_WalletTradeManager::saveWithDictionary(record));
        push(detail);
        QStringList titles;
        for (const auto& [title, content] : detail->lines()) titles << title;
        EXPECT_EQ(titles.contains("备注:"), type == 7);
    }
}

TEST_F(WalletTransferScreens, TheCallBackPriceAndTheWalletChosenFirst) {
    const auto priced = [](QVariantList prices) {
        // The counter gives each account a new owner and id, so no account is stored over an
        // earlier one and keeps its prices.
        static int n = 0;
        const QString owner = QStringLiteral("p%1").arg(++n);
        return CD_WalletAccountManager::saveWithDictionary(
            {{"_id", "wa" + owner}, {"relation_id", owner}, {"account_type", 2}, {"preferentials", prices}});
    };
    const auto price = [](int appType, double unit) {
        // The id joins the kind and the price, "10.3" and "10.25" for the two call-back prices
        // below, so that two offers of the same kind remain two records.
        return QVariantMap{{"account_id", QString::number(appType) + QString::number(unit)}, {"app_type", appType}, {"unit_price", unit}};
    };
    // 0.40 is both the price without an offer and the upper limit. Of 0.30 and 0.25 the lower
    // counts; an offer of 0.50 does not raise the price; and 0.06 is passed over because its
    // app_type is 2, not 1.
    EXPECT_DOUBLE_EQ(AlertView_CallRetConfirm::costForAccount(nullptr), 0.40);
    EXPECT_DOUBLE_EQ(AlertView_CallRetConfirm::costForAccount(priced({})), 0.40);
    EXPECT_DOUBLE_EQ(AlertView_CallRetConfirm::costForAccount(priced({price(1, 0.30), price(1, 0.25)})), 0.25);
    EXPECT_DOUBLE_EQ(AlertView_CallRetConfirm::costForAccount(priced({price(1, 0.50)})), 0.40);
    EXPECT_DOUBLE_EQ(AlertView_CallRetConfirm::costForAccount(priced({price(2, 0.06)})), 0.40);

    const QList<AlertView_CallRetItemData> items{{"华东分部", "2", 5, 2, nullptr},
                                                 {"佩利恩总部", "1", 50, 2, nullptr},
                                                 {"家人群", "9", 20, 3, nullptr}};
    // The personal wallet has the smallest balance of all, 1, so its first place in both plans
    // cannot come from the sorting.
    const auto personal = std::make_shared<AlertView_CallRetItemData>(AlertView_CallRetItemData{"我的钱包", kWalletMe, 1, 1, nullptr});
    // From an organisation chat: its wallet first among the others and chosen.
    auto fromOrg = AlertView_CallRetConfirm::plan(items, personal, "2", 2);
    QStringList names;
    for (const auto& i : fromOrg.items) names << i.name;
    EXPECT_EQ(names, QStringList({"我的钱包", "华东分部", "佩利恩总部", "家人群"}));
    EXPECT_EQ(fromOrg.defaultRow, 1);
    EXPECT_EQ(fromOrg.walletName, "组织钱包");
    // From the call log: by balance, the first row chosen, the personal wallet named.
    auto fromLog = AlertView_CallRetConfirm::plan(items, personal, QString(), 0);
    // With no chat the three are sorted by balance alone, 50, 20 and 5, which puts the
    // organisation that led before in last place.
    names.clear();
    for (const auto& i : fromLog.items) names << i.name;
    EXPECT_EQ(names, QStringList({"我的钱包", "佩利恩总部", "家人群", "华东分部"}));
    EXPECT_EQ(fromLog.defaultRow, 0);
    EXPECT_EQ(fromLog.walletName, "个人钱包");

    // Four rows show without scrolling; a fifth scrolls.
    for (int count : {4, 5}) {
        auto* alert = new AlertView_CallRetConfirm;
        QList<AlertView_CallRetItemData> many;
        for (int i = 0; i < count; ++i) many << AlertView_CallRetItemData{QStringLiteral("组织%1").arg(i), QString::number(i), 1, 2, nullptr};
        alert->initWithOptUid("1002", many);
        // The table is four rows high for both counts; the fifth wallet is reached by scrolling,
        // so the scroll bar must be allowed from then on.
        EXPECT_EQ(alert->tableView()->height(), int(4 * AlertView_Base::itemSize().height()));
        EXPECT_EQ(alert->tableView()->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff, count > 4) << count;
        EXPECT_EQ(alert->describe1(), "此次拨打会议电话，需要支付：0.40元");
        // The panel sits inside the window, as wide as its items, so both buttons can be reached.
        const QRect panel = alert->itemview()->geometry();
        EXPECT_GE(panel.left(), 0) << count;
        EXPECT_LE(panel.right(), alert->width()) << count;
        EXPECT_NEAR(panel.width(), AlertView_Base::itemSize().width(), 1.0) << count;
        delete alert;
    }
}

TEST_F(WalletTransferScreens, AnOfferReplacedByAnotherTierIsNoLongerListed) {
    // All offers share one account and one modify_time, so the time cannot tell the old tier from
    // the new. Only the server's list can show that 0.08 is gone.
    const auto offer = [](int appType, double price) {
        return QVariantMap{{"account_id", "wa1"}, {"app_type", appType}, {"unit_price", price},
                           {"preferential_description", QStringLiteral("%1元").arg(price)}, {"modify_time", 1000}};
    };
    const auto account = [](const QVariantList& offers) {
        return QVariantMap{{"_id", "wa1"}, {"relation_id", "1"}, {"account_type", 2}, {"preferentials", offers}};
    };
    // Stored: the call-back price and the text messages at 0.08; the server now lists 0.07.
    CD_WalletAccountManager::saveWithDictionary(account({offer(1, 0.30), offer(2, 0.08)}));
    server.replyTo("api.walletHandler.getOrgAccountInfo", {{"code", 200}, {"data", account({offer(1, 0.30), offer(2, 0.07)})}});
    auto* offers = new MyCoupon_VC;
    offers->setWalletType(2);
    offers->setOperationId("1");
    push(offers);
    // Sorted, so that the comparison does not depend on the order in which the screen lists the
    // offers.
    const auto prices = [&] {
        QList<double> out;
        for (const auto& o : offers->offers()) out << o->unit_price();
        std::sort(out.begin(), out.end());
        return out;
    };
    // The stored offers are on the screen from the start; the arrival of 0.07 is the sign that the
    // server's answer has been saved. The exact list is checked after that: 0.08 is gone and 0.30
    // is there once.
    ASSERT_TRUE(waitUntil([&] { return prices().contains(0.07); }));
    EXPECT_EQ(prices(), QList<double>({0.07, 0.30}));
    // A record that does not list the offers leaves them as they are.
    CD_WalletAccountManager::saveWithDictionary({{"_id", "wa1"}, {"relation_id", "1"}, {"account_type", 2}, {"account_balance", 5}});
    EXPECT_EQ(CD_WalletAccountManager::getWalletAccountByOptId("1", 2)->accountPreferentials().size(), 2);
}

TEST_F(WalletTransferScreens, OffersListOldestFirstAndOnlyTheQunsCreatorIsOfferedACharge) {
    // Midnight in the machine's own time zone, so that the dates the cell prints are the ones
    // given here wherever the test runs.
    const auto local = [](int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)).toMSecsSinceEpoch(); };
    // March is listed before February on purpose: an order taken from the input would fail the
    // check that the older offer comes first.
    CD_WalletAccountManager::saveWithDictionary(
        {{"_id", "wa1001"}, {"relation_id", kWalletMe}, {"account_type", 1},
         {"preferentials", QVariantList{QVariantMap{{"account_id", "wa1001"}, {"app_type", 1}, {"unit_price", 0.30},
                                                    {"preferential_description", "三月"}, {"modify_time", local(2016, 3, 1)},
                                                    {"expiration_time", local(2016, 3, 31)}},
                                        QVariantMap{{"account_id", "wa1001"}, {"app_type", 2}, {"unit_price", 0.08},
                                                    {"preferential_description", "二月"}, {"modify_time", local(2016, 2, 1)},
                                                    {"expiration_time", local(2016, 2, 29)}}}}});
    auto* offers = new MyCoupon_VC;
    offers->setWalletType(1);
    offers->setOperationId(kWalletMe);
    push(offers);
    // Checked straight after the push with no wait, so these offers come from the local store and
    // not from an answer of the server.
    ASSERT_EQ(offers->offers().size(), 2);
    EXPECT_EQ(offers->offers()[0]->preferential_description(), "二月");
    MyCoupon_Cell cell;
    cell.setModel(offers->offers()[1]);
    EXPECT_EQ(cell.texts().value(2), "有效期：2016.03.01~2016.03.31");

    // A qun's "uid" is its creator. Number 7 belongs to 李明 and number 8 to the user, and the two
    // are otherwise alike, so the creator alone decides whether the detail screen has its charge
    // bar; without it bottomBar() is null.
    CD_QunManager::saveWithDictionary({{"qid", "7"}, {"qun_name", "家人群"}, {"uid", "1002"}});
    CD_QunManager::saveWithDictionary({{"qid", "8"}, {"qun_name", "同学群"}, {"uid", kWalletMe}});
    for (const auto& [qid, offered] : {std::pair{"7", false}, std::pair{"8", true}}) {
        auto* detail = new CouponDetail_VC;
        detail->setWalletType(3);
        detail->setOperationId(qid);
        push(detail);
        EXPECT_EQ(detail->bottomBar() != nullptr, offered) << qid;
    }
}

}  // namespace
