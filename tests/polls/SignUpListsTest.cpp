// The sign-up lists: the split into four tabs, the time orders, the roll-up of a selection, a
// move's status and the notice bar as tables; the notice dialog; and the screen against the
// test server: separate selections per tab, a move by long press that reloads every list, and
// an SMS notice sent without a charge that the balance refuses, offering the top-up.
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <optional>

#include "basescreens/BaseViewController.h"
#include "foundation/RtData.h"
#include "features/Activity/ActivitySelectUser_VC.h"
#include "features/SignUp/AlertView_SendSignupNotify.h"
#include "features/SignUp/AnnmentSignupDetail_VC.h"
#include "features/SignUp/Logic/SignUpLogic.h"
#include "features/SignUp/SignUpListRules.h"
#include "stores/CD_SignUpManager.h"
#include "client/GetData/ShareMethodsSeams.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/UINotify.h"
#include "uikit/UITextViewEx.h"
#include "chat/ChatTestSupport.h"
#include "support/AlertChecks.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "PhoneWindow.h"

using testsupport::waitUntil;
using namespace signuplists;

namespace {

SignUpUserModel member(const QString& uid, int status, const QString& org) {
    return SignUpUserModel(QVariantMap{{"my_uid", uid}, {"reconfirm_status", status}, {"org_name", org}, {"org_remark", "名" + uid}});
}

QStringList uidsOf(const QList<SignUpUserModel>& users) {
    QStringList out;
    for (const auto& m : users) out << m.my_uid;
    return out;
}

}  // namespace

TEST(SignUpListRules, SplitOrderRollUpAndMoves) {
    QList<SignUpUserModel> received{member("a", 0, "总部"), member("b", 1, "分部"), member("c", 2, "总部"),
                                    member("d", 3, "分部"), member("e", 4, "总部")};
    received[0].chosen = true;
    const auto pages = separateUsers(received);
    EXPECT_EQ(uidsOf(pages[0]), (QStringList{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(uidsOf(pages[1]), QStringList{"c"});
    EXPECT_EQ(uidsOf(pages[2]), (QStringList{"a", "b"}));  // 0 and 1 are both unconfirmed
    EXPECT_EQ(uidsOf(pages[3]), QStringList{"d"});
    EXPECT_TRUE(pages[0][0].chosen);
    EXPECT_FALSE(pages[2][0].chosen);  // a copy: the selection stays on its tab

    // Reversed twice stays reversed once; time order restores; organisation order leaves it.
    QList<SignUpUserModel> users = pages[0];
    bool mark = false;
    for (const auto& [type, first] : QList<std::pair<unsigned, QString>>{{2, "e"}, {2, "e"}, {0, "e"}, {1, "a"}, {1, "a"}}) {
        applySortType(users, mark, type);
        EXPECT_EQ(users.first().my_uid, first) << type;
    }

    QList<SignUpUserModel> picked = pages[0];
    const QList<Group> groups = groupsOf(picked);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].rows, (QList<int>{0, 2, 4}));
    for (int i : {1, 3}) picked[i].chosen = true;
    RollUp r = rollUp(picked, groups);
    EXPECT_EQ(r.groups, (QList<bool>{false, true}));
    EXPECT_FALSE(r.all);
    for (auto& m : picked) m.chosen = true;
    EXPECT_TRUE(rollUp(picked, groups).all);
    picked[4].chosen = false;
    EXPECT_FALSE(rollUp(picked, groups).all);

    EXPECT_EQ(statusForMoveChoice("标记为已确认"), 2);
    EXPECT_EQ(statusForMoveChoice("标记为未确认"), 1);
    EXPECT_EQ(statusForMoveChoice("标记为确认为否"), 3);
    EXPECT_EQ(tabRule(1).moveTargets, (QStringList{"未确认", "确认为否"}));

    const auto three = noticeButtons(375, true);
    ASSERT_EQ(three.size(), 3);
    EXPECT_EQ(three[0].title, "确认报名通知");
    EXPECT_DOUBLE_EQ(three[0].frame.width(), 126);
    EXPECT_DOUBLE_EQ(three[0].frame.x(), (375 - 278) / 4.0);
    EXPECT_DOUBLE_EQ(three[2].frame.right(), 375 - (375 - 278) / 4.0);
    EXPECT_EQ(three[0].kind, NoticeKind::Reconfirm);
    EXPECT_EQ(three[1].kind, NoticeKind::InApp);
    EXPECT_EQ(three[2].kind, NoticeKind::TextMessage);
    const auto two = noticeButtons(375, false);
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two[0].kind, NoticeKind::InApp);
    EXPECT_EQ(two[1].kind, NoticeKind::TextMessage);
    EXPECT_DOUBLE_EQ(two[1].frame.width(), 120);
    EXPECT_DOUBLE_EQ(two[0].frame.y(), 10);
}

namespace {

class SignUpLists : public chattest::ChatTest {
protected:
    std::optional<testsupport::PhoneWindow> phone;
    platform::NavigationController* nav = nullptr;
    QStringList toasts;
    QList<std::pair<QString, int>> charges;

    void SetUp() override {
        ChatTest::SetUp();
        UINotify::setRecorder([this](const UINotifyRecord& r) { toasts << r.text; });
        ShareMethodsSeams::update([this](ShareMethodsSeams& s) {
            s.openCharge = [this](const QString& id, int type) { charges.append({id, type}); };
        });
        nav = phone.emplace(testsupport::PhoneWindowSetup{.root = new BaseViewController}).nav();
    }
    void TearDown() override {
        AlertView_Manager::shared().removeAllAlertViews();
        nav->popToRootViewController(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        BaseViewController::setRootNavControllerSource({});
        ShareMethodsSeams::reset();
        UINotify::setRecorder({});
        ChatTest::TearDown();
    }
    static QVariantMap ok(const QVariant& data = QVariantMap()) { return {{"code", 200}, {"data", data}}; }
    template <class T>
    void choose(const QString& value) {
        T* alert = testsupport::lastAlertOf<T>();
        ASSERT_TRUE(alert && alert->callback());
        alert->callback()(value, alert);
        alert->hide();
        testsupport::spin(5);
    }
};

}  // namespace

// The dialog refuses a blank text, keeps to 140 characters, adds no line on return, and
// answers with the text and the SMS choice.
TEST_F(SignUpLists, NoticeDialog) {
    AlertView_SendSignupNotify* plain = AlertView_SendSignupNotify::alertWithTitle("发送Pellion通知", "到“全部报名”分组共1人", false);
    EXPECT_EQ(plain->textView()->height(), 130);
    EXPECT_FALSE(plain->btnAll());
    EXPECT_FALSE(plain->isNotifyAll());
    int called = 0;
    plain->setCallback([&](const QString&, AlertView_Base*) { ++called; });
    plain->textView()->setText(" \n  ");
    testsupport::tap(plain->buttonWithTitle(AlertView_SendSignupNotify::kSend));
    EXPECT_TRUE(toasts.contains("请输入内容"));
    EXPECT_EQ(called, 0);
    EXPECT_FALSE(plain->isHiding());
    plain->textView()->setText(QString(150, QChar(u'字')));
    EXPECT_EQ(plain->content().size(), 140);
    plain->textView()->setFocus();
    QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\n");
    QApplication::sendEvent(plain->textView(), &ret);
    EXPECT_FALSE(plain->textView()->actualText().contains('\n'));
    testsupport::tap(plain->buttonWithTitle(AlertView_SendSignupNotify::kSend));
    EXPECT_EQ(called, 1);

    AlertView_SendSignupNotify* sms = AlertView_SendSignupNotify::alertWithTitle("发送短信通知", "x", true);
    EXPECT_EQ(sms->textView()->height(), 100);
    EXPECT_TRUE(sms->btnAll()->isSelected());
    EXPECT_FALSE(sms->isNotifyAll());
    testsupport::tap(sms->btnOff());
    EXPECT_TRUE(sms->isNotifyAll());
    testsupport::tap(sms->btnOff());
    EXPECT_TRUE(sms->isNotifyAll());
}

// The screen: tabs by state with their own selections and buttons; a long press moves one
// member and every list loads again; an uncharged SMS goes at once and a short balance offers
// the organisation wallet's top-up.
TEST_F(SignUpLists, ScreenSelectionsMovesAndSms) {
    CD_SignUpManager::saveWithDictionary({{"signup_id", "u1"}, {"signup_title", "春游"}});
    const QVariantList rows{QVariantMap{{"my_uid", "1002"}, {"reconfirm_status", 0}, {"org_name", "总部"}, {"org_remark", "老王"}},
                            QVariantMap{{"my_uid", "1003"}, {"reconfirm_status", 2}, {"org_name", "总部"}, {"org_remark", "小李"}},
                            QVariantMap{{"my_uid", "1004"}, {"reconfirm_status", 9}, {"org_name", "分部"}, {"org_remark", "阿张"}}};
    server.replyTo(SignUpLogic::kUsersRoute, ok(rows));
    auto* screen = new AnnmentSignupDetail_VC;
    screen->annModel.signup_id = "u1";
    screen->annModel.to_org_id = "o1";
    BaseViewController::pushViewController(screen, false);
    ASSERT_TRUE(waitUntil([&] { return screen->detailViewWithIndex(0) && screen->detailViewWithIndex(0)->users().size() == 3; }));
    AnnmentSignupDetail_View* all = screen->detailViewWithIndex(0);
    AnnmentSignupDetail_View* unconfirmed = screen->detailViewWithIndex(2);
    ASSERT_TRUE(all->selectAllHeader());
    EXPECT_EQ(all->selectAllHeader()->titleLbl()->text(), "全选 (3)");
    EXPECT_EQ(all->selectAllHeader()->height(), 48);
    EXPECT_EQ(all->selectAllHeader()->checkImageView()->geometry().right() + 1, all->width() - 18);
    EXPECT_EQ(all->bottomButtons().size(), 2);
    EXPECT_EQ(unconfirmed->users().size(), 1);
    EXPECT_TRUE(screen->detailViewWithIndex(3)->users().isEmpty());

    // Selecting both members of "总部" chooses the group, not yet everything.
    all->toggleMember(0);
    all->toggleMember(1);
    EXPECT_FALSE(all->selectAllHeader()->isSelected());
    all->toggleGroup(1);
    EXPECT_TRUE(all->selectAllHeader()->isSelected());
    EXPECT_EQ(all->selected_user_ids(), (QStringList{"1002", "1003", "1004"}));
    // The select-all header, tapped: everyone off, then everyone on again.
    testsupport::tap(all->selectAllHeader());
    EXPECT_FALSE(all->selectAllHeader()->isSelected());
    EXPECT_TRUE(all->selected_user_ids().isEmpty());
    testsupport::tap(all->selectAllHeader());
    EXPECT_EQ(all->selected_user_ids(), (QStringList{"1002", "1003", "1004"}));
    EXPECT_TRUE(unconfirmed->selected_user_ids().isEmpty());
    unconfirmed->handlePellionNotifyAction();
    EXPECT_TRUE(toasts.contains("请选择对象"));

    // A move of the pressed member only, then all lists again.
    server.replyTo(SignUpLogic::kModifyStatusRoute, ok());
    server.clearFrames();
    all->handleMoveGroup(2);
    choose<AlertView_Choose>("标记为已确认");
    const auto moved = server.waitForFrame(SignUpLogic::kModifyStatusRoute);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->body.value("uids").toList(), QVariantList{"1004"});
    ASSERT_TRUE(server.waitForFrame(SignUpLogic::kUsersRoute));
    ASSERT_TRUE(waitUntil([&] { return toasts.contains("移动分组成功"); }));
    // The lists come again after the move; the choice goes with them.
    EXPECT_TRUE(waitUntil([&] { return all->selected_user_ids().isEmpty(); }));

    // SMS: free, so no confirmation; the balance is short: "充值" opens the wallet.
    all->toggleMember(0);
    server.replyTo(SignUpLogic::kSmsDeductRoute, ok(QVariantMap{{"_id", "ord1"}, {"order_detail", QVariantMap{{"is_charge", false}}}}));
    server.replyTo(SignUpLogic::kSmsSendRoute, {{"code", 73102}, {"error_string", "余额不足"}});
    all->handleSmsNotifyAction();
    auto* dialog = testsupport::lastAlertOf<AlertView_SendSignupNotify>();
    ASSERT_TRUE(dialog);
    dialog->textView()->setText("明早八点集合");
    testsupport::tap(dialog->buttonWithTitle(AlertView_SendSignupNotify::kSend));
    const auto deduct = server.waitForFrame(SignUpLogic::kSmsDeductRoute);
    ASSERT_TRUE(deduct);
    const auto sent = server.waitForFrame(SignUpLogic::kSmsSendRoute);
    ASSERT_TRUE(sent);
    ASSERT_TRUE(waitUntil([&] { return testsupport::shownAlertMessages().contains("余额不足，发送失败，请先充值"); }));
    choose<AlertView_Alert>("充值");
    ASSERT_EQ(charges.size(), 1);
    EXPECT_EQ(charges.first(), (std::pair<QString, int>{"o1", 2}));

    // A balance found short at the deduction already (as the local server tells it) offers the
    // top-up too, and nothing is sent.
    AlertView_Manager::shared().removeAllAlertViews();
    server.clearFrames();
    server.replyTo(SignUpLogic::kSmsDeductRoute, {{"code", 73102}, {"error_string", "账户余额不足"}});
    if (all->selected_user_ids().isEmpty()) all->toggleMember(0);
    all->handleSmsNotifyAction();
    dialog = testsupport::lastAlertOf<AlertView_SendSignupNotify>();
    ASSERT_TRUE(dialog);
    dialog->textView()->setText("明早八点集合");
    testsupport::tap(dialog->buttonWithTitle(AlertView_SendSignupNotify::kSend));
    ASSERT_TRUE(server.waitForFrame(SignUpLogic::kSmsDeductRoute));
    ASSERT_TRUE(waitUntil([&] { return testsupport::lastAlertOf<AlertView_Alert>() &&
                                       testsupport::lastAlertOf<AlertView_Alert>()->buttonWithTitle("充值"); }));
    choose<AlertView_Alert>("充值");
    ASSERT_EQ(charges.size(), 2);
    EXPECT_TRUE(server.frames(SignUpLogic::kSmsSendRoute).isEmpty());
}
