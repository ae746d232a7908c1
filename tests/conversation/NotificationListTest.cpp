// The notification list: its cells, the answers of its requests, stale requests, clearing,
// leaving and link notices.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QtWidgets/QLabel>

#include "basescreens/BaseWebView_VC.h"
#include "uikit/PNFrameTransform.h"
#include "ConversationTestSupport.h"
#include "features/Conversation/ConversationImages.h"
#include "features/Conversation/ConversationRows.h"
#include "features/Conversation/NotificationList_VC.h"
#include "stores/CD_FriendGroupUserManager.h"
#include "stores/CD_Notice.h"
#include "stores/CD_Organization.h"
#include "stores/CD_NoticeManager.h"
#include "stores/CD_QunUserManager.h"
#include "uikit/AgeingTime.h"
#include "uikit/AlertView_Input.h"
#include "uikit/AlertView_NoticeVerify.h"
#include "uikit/PNAvatarView.h"
#include "uikit/UITextFieldEx.h"
#include "ui/Button.h"
#include "ui/Images.h"
#include "RecordSeeds.h"
#include "store/ObjectStore.h"

using namespace ConversationRows;
using convtest::row;

namespace {

// Saves a notice and returns it, so that later lookups by msgId find it. The fixed ids and the
// time are what the expected answer strings in the tests are built from: "req" is the applicant,
// "grp" the group or organisation. Changing one here means changing those strings too.
std::shared_ptr<CD_Notice> notice(int type, const QString& msgId, bool verify = true,
                                  const QString& content = QStringLiteral("内容"), const QString& urlContent = {}) {
    return testsupport::NoticeSeed{.myUid = QStringLiteral("req"),
                                   .belongId = QStringLiteral("grp"),
                                   .optId = QStringLiteral("opt"),
                                   .title = QStringLiteral("标题"),
                                   .content = content,
                                   .isVerify = verify,
                                   .type = type,
                                   .time = 1.7e12,
                                   .urlTitle = QStringLiteral("链接"),
                                   .urlContent = urlContent,
                                   .msgId = msgId}.saveWithMsgIdToIndentify();
}

// Opens the list on the phone's navigation stack and replaces the answer operations by recorders,
// so a test can press a button and compare the resulting text in `calls`.
class NotificationList : public convtest::ConversationTest {
protected:
    // Pushes without animation and lets one pass run, so tests can read the list as soon as this
    // returns.
    NotificationList_VC* open() {
        auto* vc = new NotificationList_VC;
        BaseViewController::pushViewController(vc, false);
        convtest::nextPass();
        return vc;
    }
    // Every answer recorded as "<answer> <arguments>".
    void recordAnswers() {
        // The recorders capture the fixture, so they may be called only while the test object
        // lives. With them in place an answer ends in `calls` instead of its real operation.
        ConversationSeams::update([this](ConversationSeams& s) {
            // Makes a recorder for the operations that take two strings. Capturing `name` as a
            // bare pointer is enough because string literals are passed, and those live as long as
            // the program.
            auto two = [this](const char* name) {
                return [this, name](const QString& a, const QString& b) { calls << QStringLiteral("%1 %2 %3").arg(name, a, b); };
            };
            s.agreeAddFriend = two("agreeFriend");
            s.refuseAddFriend = two("refuseFriend");
            s.agreeInviteAddToQun = two("agreeQun");
            s.refuseInviteAddToQun = two("refuseQun");
            s.agreeMapAttention = two("agreeMap");
            s.refuseMapAttention = two("refuseMap");
            s.agreeApplySubordinate = [this](const QString& me, const QString& applicant, const QString& org,
                                             const QString& optOrg, double time) {
                // The time arrives as a double. Without the cast it would be written in exponent
                // form, 1.7e+12, and not as the 1700000000000 the tests compare with.
                calls << QStringLiteral("agreeOrg %1 %2 %3 %4 %5").arg(me, applicant, org, optOrg).arg(qint64(time));
            };
            s.refuseApplySubordinate = [this](const QString& me, const QString& applicant, const QString& org,
                                              const QString& optOrg, double time, const QString& reason) {
                // The brackets make an empty reason visible as "[]". The reason is filled in last,
                // so a percent marker typed in it is not replaced by another argument.
                calls << QStringLiteral("refuseOrg %1 %2 %3 %4 %5 [%6]").arg(me, applicant, org, optOrg).arg(qint64(time)).arg(reason);
            };
            s.signUpReconfirm = [this](const QString& msgId, bool confirm) {
                // The bool is written as a number: 1 for accepting, 0 for refusing.
                calls << QStringLiteral("signUp %1 %2").arg(msgId).arg(confirm);
            };
        });
    }
    // Holds the answers of the current step only where the test clears it first; the tests that
    // loop do so at the start of each round.
    QStringList calls;
};

TEST_F(NotificationList, VerifyAnswersGoToTheOperationOfTheirKind) {
    recordAnswers();
    NotificationList_VC* vc = open();
    struct Case {
        int type;
        QString button;
        QString call;
    };
    // Friend and map requests are answered with the applicant and the msgId, group invitations
    // with the group and the msgId. Type 45 starts with the user's own id, 1001. Its refusal is
    // not in the table because it needs a second dialog and has its own test.
    const QList<Case> cases = {
        {3, "接受", "agreeFriend req m3"},
        {3, "拒绝", "refuseFriend req m3"},
        {12, "接受", "agreeQun grp m12"},
        {12, "拒绝", "refuseQun grp m12"},
        {45, "接受", "agreeOrg 1001 req grp opt 1700000000000"},
        {60, "接受", "agreeMap req m60"},
        {60, "拒绝", "refuseMap req m60"},
        {121, "接受", "signUp m121 1"},
        {121, "拒绝", "signUp m121 0"},
    };
    for (const Case& c : cases) {
        calls.clear();
        vc->handleVerify(notice(c.type, QStringLiteral("m%1").arg(c.type)));
        convtest::nextPass();
        // Type 45 is asked in the general alert, the other types in the verify dialog. The cast
        // gives both branches one pointer type, which the conditional needs to compile.
        AlertView_Base* alert = c.type == 45 ? static_cast<AlertView_Base*>(convtest::lastAlertOf<AlertView_Alert>())
                                             : convtest::lastAlertOf<AlertView_NoticeVerify>();
        convtest::clickAlert(alert, c.button);
        // Comparing the whole list, not just its first entry, also fails when one button sets off
        // two operations.
        EXPECT_EQ(calls, QStringList({c.call})) << c.type << " " << c.button.toStdString();
        // The dialog is looked up as the last one of its type, so one left over from this round
        // could be taken for the next round's.
        AlertView_Manager::shared().removeAllAlertViews();
        convtest::nextPass();
    }
}

TEST_F(NotificationList, RefusingAnOrganisationAsksAReasonWhichMayBeEmpty) {
    recordAnswers();
    NotificationList_VC* vc = open();
    // The second round passes a null string, which must reach the operation as an empty reason,
    // recorded as "[]", instead of stopping the refusal.
    for (const QString& reason : {QStringLiteral("不合适"), QString()}) {
        calls.clear();
        vc->handleVerify(notice(45, "m45"));
        convtest::nextPass();
        convtest::clickAlert(convtest::lastAlertOf<AlertView_Alert>(), "拒绝");
        // Looked up without a pass in between: the reason dialog has to be there by the time the
        // click on the first dialog returns.
        auto* input = convtest::lastAlertOf<AlertView_Input>();
        ASSERT_NE(input, nullptr);
        input->firstTextField()->setText(reason);
        convtest::clickAlert(input, "确定");
        EXPECT_EQ(calls, QStringList({QStringLiteral("refuseOrg 1001 req grp opt 1700000000000 [%1]").arg(reason)}));
        AlertView_Manager::shared().removeAllAlertViews();
        convtest::nextPass();
    }
}

TEST_F(NotificationList, AStaleRequestIsDroppedWithoutAsking) {
    recordAnswers();
    // These two records settle two of the requests beforehand: "req" is already a friend, which
    // makes m3 stale, and the user is already in "grp", which makes m12 stale. Nothing settles
    // m60, so it is the one that must remain.
    CD_FriendGroupUserManager::saveWithDictionary({{"uid", "req"}, {"nickname", "老友"}}, "g");
    CD_QunUserManager::saveWithDictionary({{"uid", convtest::kMe}, {"nickname", "me"}}, "grp");
    notice(3, "m3");
    notice(12, "m12");
    notice(60, "m60");
    NotificationList_VC* vc = open();
    ASSERT_EQ(vc->notices().size(), 3);
    for (const QString& msgId : {QStringLiteral("m3"), QStringLiteral("m12")}) {
        // The notice is read from the store again, as the list would hold it, and must be gone
        // from there after being handled.
        vc->handleVerify(CD_NoticeManager::getNoticeByMsgId(msgId));
        convtest::nextPass();
        EXPECT_EQ(CD_NoticeManager::getNoticeByMsgId(msgId), nullptr);
    }
    // Two stale requests were handled, yet the expected list has the message once.
    EXPECT_EQ(convtest::shownAlertMessages(), QStringList({"该消息已被处理"}));
    EXPECT_EQ(vc->notices().size(), 1) << "the list follows the store";
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(NotificationList, AnAnswerThatIsNotThereIsNotOffered) {
    NotificationList_VC* vc = open();
    // recordAnswers is not called in this test, so the map operations stay as the base fixture
    // left them. The verify dialog must then not come up, and the notice's text is shown instead.
    // With the recorders set, the same type does get the dialog.
    vc->handleVerify(notice(60, "m60", true, "想关注你"));
    convtest::nextPass();
    EXPECT_EQ(convtest::lastAlertOf<AlertView_NoticeVerify>(), nullptr);
    EXPECT_EQ(convtest::shownAlertMessages(), QStringList({"想关注你"}));
}

TEST_F(NotificationList, CellsShowTimeOrVerifyAndTheOrganisationPicture) {
    EXPECT_EQ(NotificationList_Cell::getFirstOrgNameFromContent("申请加入[甲组织]和[乙]"), "甲组织");
    // A closing bracket counts only after an opening one, so this text has no name at all. That
    // differs from "[]" below, whose name is present but empty.
    EXPECT_EQ(NotificationList_Cell::getFirstOrgNameFromContent("没有]括号["), std::nullopt);
    EXPECT_EQ(NotificationList_Cell::getFirstOrgNameFromContent("[]"), "");

    NotificationList_Cell cell;
    // The width of 375 is what the right edge of the description is measured against further down.
    cell.resize(375, 56);
    cell.show();
    cell.setNotice(notice(45, "a", true, "[甲组织]申请成为下级组织"));
    // isVisibleTo asks about the label relative to the cell, so the result does not depend on
    // whether the cell itself is on screen.
    EXPECT_TRUE(cell.verifyBtn()->isVisibleTo(&cell));
    EXPECT_FALSE(cell.timeLbl()->isVisibleTo(&cell));
    EXPECT_EQ(cell.avatarView()->avatarImage(), CD_Organization::org_avatar_image_with_name("甲组织"));
    EXPECT_LE(PNView::rightSide(cell.nameLbl()), PNView::leftSide(cell.verifyBtn()) - 10);

    // The same cell takes a second notice, as a reused row does, so the button and the
    // organisation picture of the first one must be undone.
    cell.setNotice(notice(46, "b", false, "组织已解散"));
    EXPECT_FALSE(cell.verifyBtn()->isVisibleTo(&cell));
    EXPECT_TRUE(cell.timeLbl()->isVisibleTo(&cell));
    EXPECT_EQ(cell.avatarView()->avatarImage(), platform::Images::named(ConversationImages::kNoticePicture).toImage());
    // 1 << 20 is 1,048,576 characters. The description has to stay inside the cell however long
    // its text is.
    const QString long1MB(1 << 20, QChar(u'长'));
    cell.setNotice(notice(2, "c", false, long1MB));
    EXPECT_LE(PNView::rightSide(cell.descLbl()), 375 - 10);
    // A QLabel left to detect the format itself could draw markup in a notice's content as rich
    // text.
    EXPECT_EQ(cell.descLbl()->textFormat(), Qt::PlainText);
}

TEST_F(NotificationList, ClearingDeletesTheNoticesAndDropsTheNoticeListRow) {
    const MessageModel_New notices = convtest::stored(row("000", kNoticeList, 10, 3));
    notice(3, "m3");
    QList<QVariant> removed;
    // The address of `removed` is the observer's key, and the same key takes it off again at the
    // end. The block writes to this local list, so it must not stay registered beyond the test.
    platform::NotificationCenter::defaultCenter().addObserver(
        &removed, "kNotificationConversationRemove", [&](const platform::Notification& n) { removed << n.object; });
    NotificationList_VC* vc = open();
    vc->handleEmptyAllNotices();
    convtest::nextPass();
    convtest::clickAlert(convtest::lastAlertOf<AlertView_Alert>(), "确定");
    convtest::nextPass();
    EXPECT_TRUE(CD_NoticeManager::getAllNotice().isEmpty());
    // The conversation row is only marked as deleted and can still be read by its mid; the notices
    // themselves are gone from the store.
    EXPECT_EQ(MessageManage_New::getModelByMid(notices.mid)->deleted, 1);
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed.first().value<MessageModel_New>().mid, notices.mid);
    EXPECT_EQ(nav_->topViewController(), root_);

    // Without the row nothing is posted, and nothing breaks.
    MessageManage_New::deleteModelReal(notices);
    // The real deletion runs on the store's queue. Without this wait the second clearing could
    // still find the row.
    DBDataAccess_New::shareInstance()->waitForQueuedWork();
    auto* again = open();
    // Clears directly, without the question that handleEmptyAllNotices asks first.
    again->emptyAllNotices();
    EXPECT_EQ(removed.size(), 1);
    platform::NotificationCenter::defaultCenter().removeObserver(&removed);
}

// The file refuses the deletion: the notices and their conversation row stay, the screen stays
// with them listed, and it says the list was not cleared.
TEST_F(NotificationList, ClearingTheStoreRefusesKeepsTheNoticesAndSaysSo) {
    const MessageModel_New notices = convtest::stored(row("000", kNoticeList, 10, 3));
    notice(3, "m3");
    notice(12, "m12");
    // The trigger aborts each deletion from the notice table while reading and inserting go on
    // working, so only the clearing step fails.
    ASSERT_EQ(sqlite3_exec(platform::store::ObjectStore::defaultContext()->database(),
                           "CREATE TRIGGER refuse BEFORE DELETE ON \"CD_Notice\" "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    NotificationList_VC* vc = open();
    testsupport::tap(vc->navigationItem()->rightItem());
    convtest::nextPass();
    convtest::clickAlert(convtest::lastAlertOf<AlertView_Alert>(), "确定");
    convtest::nextPass();
    EXPECT_EQ(CD_NoticeManager::getAllNotice().size(), 2);
    EXPECT_EQ(vc->notices().size(), 2);
    // The row may be marked only after the notices are really deleted; otherwise the conversation
    // list would lose its way to notices that still exist.
    EXPECT_EQ(MessageManage_New::getModelByMid(notices.mid)->deleted, 0);
    EXPECT_EQ(nav_->topViewController(), vc);
    // The confirmation was an alert of the same type, so the message is compared to make sure this
    // is the later one.
    auto* told = convtest::lastAlertOf<AlertView_Alert>();
    ASSERT_NE(told, nullptr);
    EXPECT_EQ(told->message(), "清空失败，请重试！");
}

TEST_F(NotificationList, LeavingZeroesTheNoticeListCount) {
    const MessageModel_New notices = convtest::stored(row("000", kNoticeList, 10, 3));
    notice(3, "m3");
    NotificationList_VC* vc = open();
    // Opening the list is enough to mark the notice itself as read. The count on the conversation
    // row is checked separately, after leaving.
    EXPECT_EQ(CD_NoticeManager::getNoticeByMsgId("m3")->is_read(), 1);
    vc->back();
    convtest::nextPass();
    EXPECT_EQ(MessageManage_New::getModelByMid(notices.mid)->unreadCount, 0);
}

TEST_F(NotificationList, LinkNoticesOpenOnlyWebPagesThroughTheDetailButton) {
    NotificationList_VC* vc = open();
    // The address serves as msgId as well, which makes three separate notices.
    for (const QString& address : {QStringLiteral("file:///etc/passwd"), QStringLiteral("javascript:alert(1)"),
                                   QStringLiteral("https://a.test/n")}) {
        vc->handleSelect(notice(110, address, false, "看看", address));
        convtest::nextPass();
        // Selecting a notice only brings up the dialog. From the second round on, this check also
        // proves that the address before it opened nothing when its button was pressed.
        EXPECT_EQ(nav_->topViewController(), vc);
        convtest::clickAlert(convtest::lastAlertOf<AlertView_Alert>(), NotificationList_VC::kLinkButton);
        convtest::nextPass();
    }
    auto* web = qobject_cast<BaseWebView_VC*>(nav_->topViewController());
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->requestUrl(), "https://a.test/n");
    EXPECT_EQ(web->navigationItem()->title(), "链接");
}

}  // namespace

namespace {

TEST_F(NotificationList, ATappedNoticeOpensTheList) {
    NotificationList_VC::installEntryPoint();
    // Goes through the chat hook that installEntryPoint has just filled in, the way other screens
    // reach the list without naming its class.
    ChatHandlerHooks::current().gotoNoticeListVC();
    convtest::nextPass();
    EXPECT_NE(qobject_cast<NotificationList_VC*>(nav_->topViewController()), nullptr);
}

}  // namespace

namespace {

TEST_F(NotificationList, RowsShowTheirTextsWithinTheRow) {
    notice(3, "m3", true, "张三请求添加你为好友");
    notice(46, "m46", false, "[甲组织]已解散");
    NotificationList_VC* vc = open();
    convtest::nextPass();
    testsupport::renderToPng(&phone_->window(), "notification_list");
    const auto cells = vc->tableView()->visibleCells();
    ASSERT_EQ(cells.size(), 2);
    for (platform::TableViewCell* c : cells) {
        auto* cell = qobject_cast<NotificationList_Cell*>(c);
        ASSERT_NE(cell, nullptr);
        for (QLabel* label : {cell->nameLbl(), cell->descLbl()}) {
            // The label's rectangle is moved into the cell's coordinates first, because a label
            // may sit inside another view of the cell.
            EXPECT_TRUE(cell->rect().contains(QRect(label->mapTo(cell, QPoint(0, 0)), label->size())));
            // A label narrower than its text would cut it off, even while lying fully inside the
            // row.
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << label->text().toStdString();
        }
    }
}

}  // namespace

namespace {

// A notice's relative time ages while the list is shown: "现在" becomes minutes, then hours.
TEST_F(NotificationList, TimesAgeWhileTheListIsShown) {
    // Seeded by hand because the shared helper has a fixed time, while this notice must start at
    // the test clock's present moment.
    testsupport::NoticeSeed{.myUid = QStringLiteral("req"),
                            .belongId = QStringLiteral("grp"),
                            .optId = QStringLiteral("opt"),
                            .title = QStringLiteral("标题"),
                            .content = QStringLiteral("内容"),
                            .type = 3,
                            .time = double(platform::nowMs()),
                            .msgId = QStringLiteral("now")}.saveWithMsgIdToIndentify();
    NotificationList_VC* vc = open();
    // Searches for the cell at each call instead of keeping a pointer, so a refresh may replace
    // the cells. The fallback text makes a missing row readable in the failure output.
    const auto shownTime = [vc] {
        const auto cells = vc->view()->findChildren<NotificationList_Cell*>();
        for (NotificationList_Cell* cell : cells)
            if (cell->isVisible() && cell->notice() && cell->notice()->msg_id() == QStringLiteral("now"))
                return cell->timeLbl()->text();
        return QStringLiteral("(not shown)");
    };
    EXPECT_EQ(shownTime(), "现在");
    // Advances one refresh interval at a time with a pass after each, so each refresh gets its
    // turn. One big jump would test a single refresh only.
    const auto minutesPass = [&](int n) {
        for (int i = 0; i < n; ++i) {
            clock_->advance(AgeingTime::kRefreshMs);
            convtest::nextPass();
        }
    };
    minutesPass(3);
    EXPECT_EQ(shownTime(), "3分钟前");
    // Makes 63 steps in all. The hours are counted whole, so an hour and three minutes reads as
    // one hour.
    minutesPass(60);
    EXPECT_EQ(shownTime(), "1小时前");
}

}  // namespace
