// The conversation list against a real conversation table: what it lists, how notified rows
// change it, the unread total, deleting and clearing, the offline counts and opening rows.
#include <gtest/gtest.h>

#include <QtCore/QThreadPool>
#include <QtWidgets/QLabel>

#include "ConversationTestSupport.h"
#include "features/Conversation/ConversationRows.h"
#include "features/Conversation/ConversationCell.h"
#include "features/Conversation/NotificationList_VC.h"
#include "client/GetData/ShareMethodsClient.h"
#include "features/Home/Conversation_VC.h"
#include "stores/DBConnection.h"
#include "stores/DiscussionModel.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/UINotify.h"
#include "uikit/UITableViewEx.h"
#include "ui/Button.h"
#include "foundation/UserDefaults.h"

using namespace ConversationRows;
using convtest::row;
using convtest::stored;

namespace {

class ConversationList : public convtest::ConversationTest {
protected:
    // The extra pass lets the pushed screen appear and load before a test looks at it. Rows to be
    // found by the first load must be stored before this call.
    Conversation_VC* open() {
        auto* vc = new Conversation_VC;
        BaseViewController::pushViewController(vc, false);
        convtest::nextPass();
        return vc;
    }
    // A row reads as id/category:unread, so "o1/4:5" is organisation o1 with five unread. The
    // category is printed as its number: 1 notices, 2 person, 4 organisation, 8 qun, 32 activity,
    // 128 announcement, 1024 discussion.
    static QStringList listed(const Conversation_VC* vc) {
        QStringList out;
        for (const auto& r : vc->messageArray()) out << QStringLiteral("%1/%2:%3").arg(r.opt_id).arg(r.categoryId).arg(r.unreadCount);
        return out;
    }
    // The rows the table is given, from the page the list keeps or reads.
    static QStringList shown(Conversation_VC* vc) {
        QStringList out;
        for (int i = 0; i < vc->numberOfRows(nullptr, 0); ++i) {
            const auto r = vc->rowAt(i);
            out << (r ? QStringLiteral("%1/%2:%3").arg(r->opt_id).arg(r->categoryId).arg(r->unreadCount) : QString());
        }
        return out;
    }
    // Posted without an object, a notice names no conversation. A reload then concerns the whole
    // list, and a removal removes nothing.
    static void post(const QString& name, const QVariant& object = {}) {
        platform::NotificationCenter::defaultCenter().post(name, object);
    }
    // Without this switch discussion rows are stored but not listed. A test that expects them has
    // to call it before the list loads.
    static void enableDiscussions() {
        platform::UserDefaults::standard().setBool(true, QStringLiteral("kEnabledHobbyInterest"));
    }
};

TEST_F(ConversationList, ShowsTheStoredRowsAndPostsTheirTotal) {
    MessageModel_New notices = row("000", kNoticeList, 10, 2);
    notices.image_url = "notice_pic.png";
    stored(notices);
    stored(row("u1", kUser, 50, 1, MessageModel_New::kReservedCallLog));
    stored(row("u2", kUser, 40, 3));
    stored(row("o1", kOrganization, 30, 1));
    stored(row("o1", kAnnouncement, 20, 4));
    // The deleted row is the newest and has the most unread, so it would come first and add 9 to
    // the total if it were not left out.
    MessageModel_New gone = row("u3", kUser, 60, 9);
    gone.deleted = 1;
    stored(gone);

    Conversation_VC* vc = open();
    // Newest first by time: 50, 40, 30, 10. The two rows of o1 become one with 1 + 4 = 5 unread,
    // and it carries category 4 because the chat at 30 is newer than the announcement at 20. The
    // total is 1 + 3 + 5 + 2 = 11.
    EXPECT_EQ(listed(vc), QStringList({"u1/2:1", "u2/2:3", "o1/4:5", "000/1:2"}));
    EXPECT_EQ(lastTotal(), 11);
    ASSERT_NE(vc->messageTable(), nullptr);
    EXPECT_EQ(vc->messageTable()->numberOfRows(0), 4);
    EXPECT_TRUE(vc->refreshTimerRunning());
}

TEST_F(ConversationList, AHiddenConversationStaysOutUntilShownAgain) {
    stored(row("u2", kUser, 40));
    // Hiding goes by id alone: it keeps out both the person h1 and the qun h1.
    convtest::hide("h1");
    const MessageModel_New hidden = stored(row("h1", kUser, 50, 2));
    const MessageModel_New hiddenQun = stored(row("h1", kQun, 55, 2));
    Conversation_VC* vc = open();
    EXPECT_EQ(listed(vc), QStringList({"u2/2:0"}));

    // The rows are in the store and are announced by name, and still neither notice may bring a
    // hidden conversation into the list.
    post("kNotificationConversationAdd", QVariant::fromValue(hidden));
    post("kNotificationConversationUpdate", QVariant::fromValue(hiddenQun));
    EXPECT_EQ(listed(vc), QStringList({"u2/2:0"}));

    convtest::hide("h1", false);
    // Showing the conversation again is followed by a general reload, which brings both rows in at
    // their places by time, 55 and 50 before 40, with 2 + 2 unread.
    post("kNotificationConversationReload");
    EXPECT_EQ(listed(vc), QStringList({"h1/8:2", "h1/2:2", "u2/2:0"}));
    EXPECT_EQ(lastTotal(), 4);
}

TEST_F(ConversationList, NotifiedRowsAreAddedOnceAndOrganisationUpdatesCount) {
    const MessageModel_New org = stored(row("o1", kOrganization, 30, 2));
    Conversation_VC* vc = open();

    // A new conversation is listed once, however often it is announced.
    MessageModel_New chat = stored(row("u2", kUser, 40, 1));
    post("kNotificationConversationAdd", QVariant::fromValue(chat));
    post("kNotificationConversationAdd", QVariant::fromValue(chat));
    EXPECT_EQ(listed(vc), QStringList({"u2/2:1", "o1/4:2"}));

    // The announcement at 50 is newer than the organisation's chat at 30, so the joined row turns
    // into category 128, counts 2 + 1 = 3 and moves above the person at 40.
    MessageModel_New ann = stored(row("o1", kAnnouncement, 50, 1));
    post("kNotificationConversationUpdate", QVariant::fromValue(ann));
    EXPECT_EQ(listed(vc), QStringList({"o1/128:3", "u2/2:1"}));

    // An update marked as not counting must leave the sum alone. The model still carries its one
    // unread, and adding that again would give 4 in place of 3.
    ann.time = 60;
    ann.reserved = MessageModel_New::kReservedNoCount;
    post("kNotificationConversationUpdate", QVariant::fromValue(ann));
    EXPECT_EQ(listed(vc), QStringList({"o1/128:3", "u2/2:1"}));
    EXPECT_EQ(lastTotal(), 4);

    // A qun that shares the organisation's id is another conversation.
    post("kNotificationConversationAdd", QVariant::fromValue(stored(row("o1", kQun, 70, 1))));
    EXPECT_EQ(listed(vc), QStringList({"o1/8:1", "o1/128:3", "u2/2:1"}));
    Q_UNUSED(org);
}

TEST_F(ConversationList, RemovalDropsTheRowAndAlwaysPostsTheTotal) {
    stored(row("u1", kUser, 50, 2));
    const MessageModel_New u2 = stored(row("u2", kUser, 40, 3));
    Conversation_VC* vc = open();
    // The totals posted while opening are dropped, so the list compared below holds just what the
    // removal posts.
    totals_.clear();
    post("kNotificationConversationRemove", QVariant());
    // A removal that names nobody changes no row but still posts the total once, 2 + 3 = 5, so
    // listeners can rely on hearing from each removal.
    EXPECT_EQ(totals_, QList<qint64>({5}));
    post("kNotificationConversationRemove", QVariant::fromValue(u2));
    EXPECT_EQ(listed(vc), QStringList({"u1/2:2"}));
    EXPECT_EQ(lastTotal(), 2);
}

// The chat screens' hide and clear post a removal keyed by id and category; a person, an
// organisation, a qun and an activity that share an id are four conversations.
TEST_F(ConversationList, ARemovalTakesOnlyTheConversationOfItsCategory) {
    const QList<int> categories = {kUser, kOrganization, kQun, kActivity};
    // The category is added to the time, which fixes the order: 42 for the activity, 18 for the
    // qun, 14 for the organisation, 12 for the person.
    for (const int category : categories) stored(row("1", category, 10 + category, 1));
    Conversation_VC* vc = open();
    ASSERT_EQ(listed(vc), QStringList({"1/32:1", "1/8:1", "1/4:1", "1/2:1"}));

    // An id without a category is not enough to name a conversation. Such a removal must match
    // none of the four rows, or a notice filled in halfway could take the wrong one.
    MessageModel_New idOnly;
    idOnly.opt_id = "1";
    post("kNotificationConversationRemove", QVariant::fromValue(idOnly));
    EXPECT_EQ(listed(vc).size(), 4);

    QStringList left = listed(vc);
    // The removals run in another order than the list, so taking the first row with the right id
    // would be noticed. Each row has one unread, which makes the total equal to the number of rows
    // left.
    for (const int category : {kQun, kUser, kActivity, kOrganization}) {
        MessageModel_New removal;
        removal.opt_id = "1";
        removal.categoryId = category;
        post("kNotificationConversationRemove", QVariant::fromValue(removal));
        left.removeOne(QStringLiteral("1/%1:1").arg(category));
        EXPECT_EQ(listed(vc), left) << category;
        EXPECT_EQ(lastTotal(), left.size()) << category;
    }
}

TEST_F(ConversationList, DeletingAnOrganisationMarksBothRowsThroughTheMenu) {
    const MessageModel_New chat = stored(row("o1", kOrganization, 30, 1));
    const MessageModel_New ann = stored(row("o1", kAnnouncement, 20, 1));
    stored(row("u1", kUser, 10));
    Conversation_VC* vc = open();
    // The menu is opened on one joined row, while two rows with their own mids lie behind it in
    // the store: 1 + 1 = 2 unread.
    ASSERT_EQ(listed(vc).first(), "o1/4:2");

    vc->longTapClicked(0);
    convtest::nextPass();
    auto* menu = convtest::lastAlertOf<AlertView_Choose>();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->itemButtonWithItem(Conversation_VC::kDeleteOne), nullptr);
    testsupport::tap(menu->itemButtonWithItem(Conversation_VC::kDeleteOne));
    convtest::nextPass();
    // The menu item leads to a question first. Each dialog is looked up after a pass of the event
    // loop, since it is not relied on to exist as soon as the tap returns.
    auto* confirm = convtest::lastAlertOf<AlertView_Alert>();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->message(), "您确定删除该会话吗？");
    convtest::clickAlert(confirm, "确定");

    EXPECT_EQ(listed(vc), QStringList({"u1/2:0"}));
    // Deleting marks a row and does not erase it: both rows can still be read by mid. If one were
    // left unmarked, the organisation would come back with the next load.
    EXPECT_EQ(MessageManage_New::getModelByMid(chat.mid)->deleted, 1);
    EXPECT_EQ(MessageManage_New::getModelByMid(ann.mid)->deleted, 1);
    EXPECT_EQ(lastTotal(), 0);
}

TEST_F(ConversationList, NoMenuForTagMapAndDiscussionRows) {
    enableDiscussions();
    stored(row("t", kTagMap, 30));
    stored(row("g", kDiscussion, 20));
    Conversation_VC* vc = open();
    // Both rows must really be listed. With discussions switched off the second long tap would
    // find no row, and the missing menu would prove nothing.
    ASSERT_EQ(vc->messageArray().size(), 2);
    vc->longTapClicked(0);
    vc->longTapClicked(1);
    convtest::nextPass();
    EXPECT_EQ(convtest::lastAlertOf<AlertView_Choose>(), nullptr);
}

TEST_F(ConversationList, ClearingAllKeepsTheDiscussionRows) {
    enableDiscussions();
    const MessageModel_New chat = stored(row("u1", kUser, 50, 2));
    const MessageModel_New group = stored(row("g1", kDiscussion, 40));
    stored(row("o1", kOrganization, 30, 1));
    Conversation_VC* vc = open();
    ASSERT_EQ(vc->messageArray().size(), 3);

    vc->clearAllConversations();
    // The list is emptied at once, while the store is cleared and read again later. That is why
    // the return of the discussion row is waited for and not checked straight away.
    EXPECT_TRUE(vc->messageArray().isEmpty());
    ASSERT_TRUE(testsupport::waitUntil([&] { return vc->messageArray().size() == 1; }));
    EXPECT_EQ(listed(vc), QStringList({"g1/1024:0"}));
    EXPECT_EQ(MessageManage_New::getModelByMid(chat.mid)->deleted, 1);
    // The discussion row comes back because it was never marked deleted in the store, unlike the
    // person's.
    EXPECT_EQ(MessageManage_New::getModelByMid(group.mid)->deleted, 0);
    EXPECT_EQ(lastTotal(), 0);
}

TEST_F(ConversationList, DiscussionRowGoesWhenItsGroupIsGoneAndHidesWhileSwitchedOff) {
    QString known = "g1";
    ConversationSeams::update([&known](ConversationSeams& s) {
        // The variable is captured by reference, so the test changes the answer later simply by
        // clearing it: "g1" then no longer equals the known id.
        s.discussionGroupExists = [&known](const QString& id) { return id == known; };
    });
    const MessageModel_New group = stored(row("g1", kDiscussion, 40));
    stored(row("u1", kUser, 10));
    Conversation_VC* vc = open();
    // Switched off: hidden, the store unchanged.
    EXPECT_EQ(listed(vc), QStringList({"u1/2:0"}));
    // There are two reasons for a missing discussion row. Switched off, it is left out of the list
    // and stays untouched in the store, so that switching on can bring it back; once its group is
    // gone, it is marked deleted.
    EXPECT_EQ(MessageManage_New::getModelByMid(group.mid)->deleted, 0);

    enableDiscussions();
    vc->initLoadMessage();
    EXPECT_EQ(listed(vc), QStringList({"g1/1024:0", "u1/2:0"}));

    // The group disappears while the switch is on, so the missing group is the one thing that
    // changes before this load.
    known.clear();
    vc->initLoadMessage();
    EXPECT_EQ(listed(vc), QStringList({"u1/2:0"}));
    EXPECT_EQ(MessageManage_New::getModelByMid(group.mid)->deleted, 1);
}

// A conversation whose delete waits in the store's queue leaves the list once the delete is
// done: the list is told then, and of that conversation (told at once, it read the row still
// there and kept showing it).
TEST_F(ConversationList, AQueuedDeleteLeavesTheListOnceItIsDone) {
    enableDiscussions();
    stored(row("u1", kUser, 50));
    stored(row("g1", kDiscussion, 40));
    Conversation_VC* vc = open();
    ASSERT_EQ(listed(vc), QStringList({"u1/2:0", "g1/1024:0"}));
    DiscussionModel group;
    group.strDGId = "g1";
    // The call puts the delete in a queue and returns before it is done. Checking the list in the
    // next line would depend on timing, hence the wait.
    ShareMethodsClient::deleteMsgToConversationByDiscussion(group);
    ASSERT_TRUE(testsupport::waitUntil([&] { return listed(vc) == QStringList({"u1/2:0"}); }));
    EXPECT_FALSE(MessageManage_New::getModelByOptId("g1", kDiscussion));
    vc->initLoadMessage();
    // The list is loaded once more to show that the row is gone from the store as well, not merely
    // taken off the screen.
    EXPECT_EQ(listed(vc), QStringList({"u1/2:0"})) << "a whole read";
}

// The id lies deep inside the entry, under latest_msg and content, and its key differs by section:
// my_uid for people, org_id for both organisation sections, qid for quns.
QVariantMap boxEntry(const QString& key, const QVariant& id, const QVariant& count) {
    return {{"latest_msg", QVariantMap{{"content", QVariantMap{{key, id}}}}}, {"unread_count", count}};
}

TEST_F(ConversationList, OfflineCountsAreAddedExceptForTheOpenConversation) {
    const MessageModel_New u1 = stored(row("u1", kUser, 60, 1));
    // The call log shares both id and category with the chat of u1. The person's count must find
    // the chat and leave this row at zero.
    const MessageModel_New callLog = stored(row("u1", kUser, 55, 0, MessageModel_New::kReservedCallLog));
    const MessageModel_New orgChat = stored(row("o1", kOrganization, 50, 1));
    const MessageModel_New orgAnn = stored(row("o1", kAnnouncement, 45, 0));
    const MessageModel_New q1 = stored(row("q1", kQun, 40, 0));
    Conversation_VC* vc = open();

    auto* chat = new convtest::ChatViewController;
    // The chat on top shows q1, which makes it the open conversation. Its seven offline messages
    // are not added as unread; the chat is told to reload instead.
    chat->shownId = "q1";
    BaseViewController::pushViewController(chat, false);
    convtest::nextPass();
    int chatReloads = 0;
    // The address of the counter serves as the observer's identity. The observer is removed right
    // after the call, before the local it writes to goes out of scope.
    platform::NotificationCenter::defaultCenter().addObserver(
        &chatReloads, "kPostChatMessageForNone", [&](const platform::Notification&) { ++chatReloads; });

    const QVariantMap box = {
        {"o2o", QVariantMap{{"a", boxEntry("my_uid", "u1", 3)}}},
        {"org_notice_board", QVariantMap{{"b", boxEntry("org_id", "o1", 2)}}},
        {"org", QVariantMap{{"c", boxEntry("org_id", "o1", 4)}}},
        {"group", QVariantMap{{"d", boxEntry("qid", "q1", 7)}}},
        {"tag_comment", QVariantMap{{"e", boxEntry("tag_id", "x", 1)}}},
    };
    vc->excuteOfflineUnreadCount(box);
    platform::NotificationCenter::defaultCenter().removeObserver(&chatReloads);

    // The chat of u1 gets 1 + 3 = 4. For o1 the chat gets 1 + 4 = 5 and the announcement 0 + 2 =
    // 2, shown together as 7. The total is 4 + 7 = 11; the tag comment adds nothing to it.
    EXPECT_EQ(listed(vc), QStringList({"u1/2:4", "u1/2:0", "o1/4:7", "q1/8:0"}));
    EXPECT_EQ(MessageManage_New::getModelByMid(u1.mid)->unreadCount, 4);
    EXPECT_EQ(MessageManage_New::getModelByMid(callLog.mid)->unreadCount, 0);
    EXPECT_EQ(MessageManage_New::getModelByMid(orgChat.mid)->unreadCount, 5);
    EXPECT_EQ(MessageManage_New::getModelByMid(orgAnn.mid)->unreadCount, 2);
    EXPECT_EQ(MessageManage_New::getModelByMid(q1.mid)->unreadCount, 0);
    EXPECT_EQ(lastTotal(), 11);
    EXPECT_EQ(chatReloads, 1);
}

TEST_F(ConversationList, OfflineCountsOfAConversationListedLaterGoToItsRowOnce) {
    const MessageModel_New u1 = stored(row("u1", kUser, 60, 0));
    Conversation_VC* vc = open();
    const QVariantMap box = {
        {"o2o", QVariantMap{{"a", boxEntry("my_uid", "u1", 1)}, {"b", boxEntry("my_uid", "stranger", 3)}}},
        {"org", QVariantMap{{"c", boxEntry("org_id", "o9", 2)}}},
        {"org_notice_board", QVariantMap{{"d", boxEntry("org_id", "o9", 5)}}},
        {"group", QVariantMap{{"e", boxEntry("qid", "q7", 4)}, {"f", boxEntry("qid", "q8", 6)}}},
    };
    vc->excuteOfflineUnreadCount(box);
    // Just u1 has a row to take its count. The counts for the stranger, o9, q7 and q8 are kept
    // aside until their conversations turn up.
    EXPECT_EQ(listed(vc), QStringList({"u1/2:1"}));

    // The stranger's row is written once the sender's details have come; the organisation's
    // through an update of a conversation not listed yet.
    const MessageModel_New stranger = stored(row("stranger", kUser, 70, 0));
    post("kNotificationConversationAdd", QVariant::fromValue(stranger));
    stored(row("o9", kAnnouncement, 75, 0));
    const MessageModel_New org = stored(row("o9", kOrganization, 80, 0));
    // The update names just the chat row, yet both of the organisation's counts are handed out, 2
    // to the chat and 5 to the announcement. The joined row shows 7, and the total is 7 + 3 + 1 =
    // 11.
    post("kNotificationConversationUpdate", QVariant::fromValue(org));
    EXPECT_EQ(listed(vc), QStringList({"o9/4:7", "stranger/2:3", "u1/2:1"}));
    EXPECT_EQ(MessageManage_New::getModelByMid(stranger.mid)->unreadCount, 3);
    EXPECT_EQ(lastTotal(), 11);

    // A conversation that reaches the store before the list hears of it takes its counts when
    // the list loads.
    const MessageModel_New early = stored(row("q7", kQun, 85, 0));
    // No notice is posted for q7, so the load itself has to hand out kept counts. The four bring
    // the total from 11 to 15.
    vc->initLoadMessage();
    EXPECT_EQ(listed(vc).first(), "q7/8:4");
    EXPECT_EQ(MessageManage_New::getModelByMid(early.mid)->unreadCount, 4);
    EXPECT_EQ(lastTotal(), 15);

    // Taken once: the conversation deleted and written again by a live text counts only that.
    post("kNotificationConversationRemove", QVariant::fromValue(stranger));
    post("kNotificationConversationAdd", QVariant::fromValue(stored(row("stranger", kUser, 90, 1))));
    // The stranger shows 1 and not 1 + 3: a kept count is used up when it is given out, so
    // messages are not counted twice.
    EXPECT_EQ(listed(vc), QStringList({"stranger/2:1", "q7/8:4", "o9/4:7", "u1/2:1"}));
    // The next login's box replaces what was left of this one.
    vc->excuteOfflineUnreadCount(QVariantMap{});
    post("kNotificationConversationAdd", QVariant::fromValue(stored(row("q8", kQun, 95, 0))));
    EXPECT_EQ(listed(vc).first(), "q8/8:0");
    Q_UNUSED(u1);
}

TEST_F(ConversationList, AReloadAskedFromAnotherThreadReachesTheList) {
    Conversation_VC* vc = open();
    ASSERT_TRUE(vc->messageArray().isEmpty());
    stored(row("u1", kUser, 50, 2));
    // The load is asked from a pool thread, while the list belongs to the thread that runs the
    // test. The rows are not there when start() returns, so the test waits for them before reading
    // the total.
    QThreadPool::globalInstance()->start([vc] { vc->initLoadMessage(); });
    ASSERT_TRUE(testsupport::waitUntil([&] { return vc->messageArray().size() == 1; }));
    EXPECT_EQ(lastTotal(), 2);
}

TEST_F(ConversationList, TappingARowOpensItsScreenAndSettlesItsCount) {
    QStringList opened;
    // The hooks stand in for the screens and note what would have been opened, in order. The
    // notice list has no hook here and really opens.
    ChatHandlerHooks hooks;
    hooks.gotoCallRecordListVC = [&] { opened << "calls"; };
    hooks.gotoOrgChatVC = [&](const QString& id) { opened << "org " + id; };
    hooks.gotoQunChatVC = [&](const QString& id) { opened << "qun " + id; };
    ChatHandlerHooks::install(hooks);

    // The times fall from 60 to 30, so the rows are listed in the order they are stored and
    // openRow(0) to openRow(3) go through them one after the other.
    const MessageModel_New calls = stored(row("u9", kUser, 60, 2, MessageModel_New::kReservedCallLog));
    const MessageModel_New org = stored(row("o1", kOrganization, 50, 3));
    const MessageModel_New qun = stored(row("q1", kQun, 40, 4));
    MessageModel_New notices = row("000", kNoticeList, 30, 1);
    // The row is taken back from stored() because the check at the end looks it up by its mid.
    notices = stored(notices);
    Conversation_VC* vc = open();
    ASSERT_EQ(vc->messageArray().size(), 4);

    vc->openRow(0);
    EXPECT_EQ(MessageManage_New::getModelByMid(calls.mid)->unreadCount, 0);
    vc->openRow(1);
    // Opening an organisation leaves its three unread in place, unlike the call log and the qun,
    // whose counts are cleared as soon as their row is opened.
    EXPECT_EQ(MessageManage_New::getModelByMid(org.mid)->unreadCount, 3);
    vc->openRow(2);
    EXPECT_EQ(MessageManage_New::getModelByMid(qun.mid)->unreadCount, 0);
    EXPECT_EQ(opened, QStringList({"calls", "org o1", "qun q1"}));
    // What remains is the organisation's 3 and the notice's 1, as that row has not been opened
    // yet.
    EXPECT_EQ(lastTotal(), 4);

    vc->openRow(3);
    convtest::nextPass();
    EXPECT_NE(qobject_cast<NotificationList_VC*>(nav_->topViewController()), nullptr);
    EXPECT_EQ(MessageManage_New::getModelByMid(notices.mid)->unreadCount, 0);
}

}  // namespace

namespace {

// A person's row the device cannot name asks the server for him; a look-up that fails (here
// the session has no link at all) tells the user so, and no chat opens on nobody.
TEST_F(ConversationList, TappingAnUnknownPersonsRowThatCannotBeFetchedSaysSo) {
    QStringList opened;
    ChatHandlerHooks hooks;
    hooks.GoUserChatWithUser = [&](const std::shared_ptr<CD_User_Protocol>&, int, const QString&) { opened << "user"; };
    ChatHandlerHooks::install(hooks);
    QStringList toasts;
    UINotify::setRecorder([&](const UINotifyRecord& r) { toasts << r.text; });
    stored(row("u5", kUser, 50, 1));
    Conversation_VC* vc = open();
    const auto cells = vc->messageTable()->visibleCells();
    ASSERT_EQ(cells.size(), 1);
    // The cell itself is tapped, so the way from the table's touch handling to the failed look-up
    // is covered too, which openRow() would skip.
    testsupport::tap(cells.first());
    const bool told = testsupport::waitUntil([&] { return !toasts.isEmpty(); });
    // The recorder writes to a local list. It is taken off before the ASSERT, which can leave the
    // function early and would otherwise keep it installed with a dead reference.
    UINotify::setRecorder({});
    ASSERT_TRUE(told);
    EXPECT_EQ(toasts, QStringList{GetData::kUserDetailFailText});
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ConversationList, RowsLieBelowTheBannerWithTheirTextsWhole) {
    MessageModel_New chat = row("u1", kUser, double(platform::nowMs()) - 3 * 3600 * 1000, 12);
    chat.title = "张三";
    chat.content = "明天下午三点开会，记得带上材料 [@李四@]";
    convtest::stored(chat);
    MessageModel_New notices = row("000", kNoticeList, double(platform::nowMs()) - 86400 * 1000 * 2.0, 1);
    notices.title = "通知";
    notices.content = "欢迎使用";
    notices.image_url = "notice_pic.png";
    convtest::stored(notices);
    Conversation_VC* vc = open();
    convtest::nextPass();
    // The picture is for looking at; the checks below work on the geometry alone.
    testsupport::renderToPng(&phone_->window(), "conversation_list");
    ASSERT_NE(vc->eventView(), nullptr);
    const auto cells = vc->messageTable()->visibleCells();
    ASSERT_EQ(cells.size(), 2);
    for (platform::TableViewCell* c : cells) {
        auto* cell = qobject_cast<ConversationCell*>(c);
        ASSERT_NE(cell, nullptr);
        // The cells and the banner have different parents, so their own coordinates cannot be
        // compared. Both are mapped to the window first.
        const QRect inWindow(cell->mapTo(&phone_->window(), QPoint(0, 0)), cell->size());
        // The lower edge of the banner is its top in the window plus its height. No visible cell
        // may start above it.
        EXPECT_GE(inWindow.top(), vc->eventView()->mapTo(&phone_->window(), QPoint(0, 0)).y() + vc->eventView()->height());
        const QLabel* name = cell->nameLabel();
        // A label narrower than its text would cut the name off, so its width is compared with
        // what the font needs.
        EXPECT_GE(name->width(), name->fontMetrics().horizontalAdvance(name->text())) << name->text().toStdString();
        EXPECT_TRUE(cell->rect().contains(QRect(name->mapTo(cell, QPoint(0, 0)), name->size())));
    }
}

}  // namespace

namespace {

TEST_F(ConversationList, NothingTurnsOrRefreshesWhileTheListIsCovered) {
    Conversation_VC* vc = open();
    ASSERT_TRUE(vc->refreshTimerRunning());
    ASSERT_TRUE(vc->eventView()->timerRunning());
    // Any screen pushed on top covers the list. Both the list's own refresh and the turning of the
    // banner inside it must stop then, and both must start again when the cover is popped.
    BaseViewController::pushViewController(new convtest::ChatViewController, false);
    convtest::nextPass();
    EXPECT_FALSE(vc->refreshTimerRunning());
    EXPECT_FALSE(vc->eventView()->timerRunning());
    nav_->popViewController(false);
    convtest::nextPass();
    EXPECT_TRUE(vc->refreshTimerRunning());
    EXPECT_TRUE(vc->eventView()->timerRunning());
}

}  // namespace

// The function menu's scanner: offered only where the scanner is installed, opened by its item.
TEST_F(ConversationList, TheFunctionMenuOpensTheScanner) {
    Conversation_VC* without = open();
    // With no scanner installed there is no menu button at all, rather than a button that opens an
    // empty menu.
    EXPECT_EQ(without->menuButton(), nullptr);
    BaseViewController::rootNavController()->popViewController(false);
    convtest::nextPass();

    int opened = 0;
    // The scanner is installed after the first list is gone and before the second is opened, so
    // the two lists show the two states without one having to change while it is on screen.
    ConversationSeams::update([&](ConversationSeams& s) { s.openScanner = [&] { ++opened; }; });
    Conversation_VC* vc = open();
    ASSERT_NE(vc->menuButton(), nullptr);
    testsupport::tap(vc->menuButton());
    convtest::nextPass();
    auto* menu = convtest::lastAlertOf<AlertView_Choose>();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->itemButtonWithItem(Conversation_VC::kScanItem), nullptr);
    testsupport::tap(menu->itemButtonWithItem(Conversation_VC::kScanItem));
    convtest::nextPass();
    EXPECT_EQ(opened, 1);
}

namespace {

// A change to one conversation shows, on a notice that names it or when the list appears
// again, as a read of the whole store would show it: the row, its count and the order.
TEST_F(ConversationList, AChangedConversationShowsAsAWholeReadWouldShowIt) {
    struct Case {
        const char* what;
        // The change writes to the store and nothing else; the list learns of it through the
        // notice or by appearing. The rows are passed in by name with their mids, so a change
        // updates the stored row and does not add another.
        std::function<void(const QHash<QString, MessageModel_New>&)> change;
        QStringList expected;
        bool byAppearing = false;
    };
    const QStringList before{"u1/2:0", "u2/2:1", "o1/4:5", "q1/8:0"};
    const Case cases[] = {
        {"a chat gets a newer message",
         [](const auto& rows) {
             // A copy is changed and written back. With time 60 the chat passes u1 at 50 and moves
             // to the front.
             MessageModel_New r = rows["u2"];
             r.time = 60;
             r.unreadCount = 2;
             EXPECT_TRUE(MessageManage_New::updateModel(r));
         },
         {"u2/2:2", "u1/2:0", "o1/4:5", "q1/8:0"}},
        {"an organisation's announcement counts up",
         [](const auto&) { EXPECT_TRUE(MessageManage_New::updateUnreadCount(9, "o1", kAnnouncement)); },
         {"u1/2:0", "u2/2:1", "o1/4:10", "q1/8:0"}},
        {"the announcement turns newer than the chat", [](const auto& rows) {
             MessageModel_New r = rows["o1a"];
             r.time = 70;
             EXPECT_TRUE(MessageManage_New::updateModel(r));
         },
         {"o1/128:5", "u1/2:0", "u2/2:1", "q1/8:0"}},
        {"a conversation is deleted",
         [](const auto& rows) { EXPECT_TRUE(MessageManage_New::deleteModel(rows["u1"])); },
         {"u2/2:1", "o1/4:5", "q1/8:0"}},
        {"a new conversation", [](const auto&) { stored(row("u3", kUser, 35, 3)); },
         {"u1/2:0", "u2/2:1", "u3/2:3", "o1/4:5", "q1/8:0"}},
        {"a new conversation older than every other", [](const auto&) { stored(row("u4", kUser, 5, 1)); },
         {"u1/2:0", "u2/2:1", "o1/4:5", "q1/8:0", "u4/2:1"}},
        {"a chat falls behind the others",
         [](const auto& rows) {
             MessageModel_New r = rows["u1"];
             r.time = 1;
             EXPECT_TRUE(MessageManage_New::updateModel(r));
         },
         {"u2/2:1", "o1/4:5", "q1/8:0", "u1/2:0"}},
        {"a hidden conversation is written", [](const auto&) {
             convtest::hide("h1");
             stored(row("h1", kUser, 90, 1));
         },
         before},
        {"a count added by row", [](const auto& rows) {
             // Unlike updateUnreadCount(), this adds to the count of the row with this mid: 0 + 4
             // = 4.
             EXPECT_TRUE(MessageManage_New::addUnreadCounts({{rows["q1"].mid, QString(), 0, 4}}));
         },
         {"u1/2:0", "u2/2:1", "o1/4:5", "q1/8:4"}},
        {"nothing written", [](const auto&) {}, before},
        {"a chat gets a newer message while covered",
         [](const auto& rows) {
             MessageModel_New r = rows["q1"];
             r.time = 80;
             EXPECT_TRUE(MessageManage_New::updateModel(r));
         },
         {"q1/8:0", "u1/2:0", "u2/2:1", "o1/4:5"}, true},
    };
    for (const Case& c : cases) {
        // All cases share the same checks; the trace puts the name of the case into a failure
        // message.
        SCOPED_TRACE(c.what);
        // Each case starts from the same five rows; its list reads them whole first.
        ASSERT_TRUE(DBDataAccess_New::shareInstance()->ExecuteUpdateWithArray(QStringLiteral("DELETE FROM Message"), {}));
        // The case of the hidden conversation leaves h1 hidden. The setting is not in the table
        // just emptied, so it has to be undone separately.
        convtest::hide("h1", false);
        QHash<QString, MessageModel_New> rows;
        rows["u1"] = stored(row("u1", kUser, 50));
        rows["u2"] = stored(row("u2", kUser, 40, 1));
        rows["o1"] = stored(row("o1", kOrganization, 30, 1));
        rows["o1a"] = stored(row("o1", kAnnouncement, 20, 4));
        rows["q1"] = stored(row("q1", kQun, 10));
        Conversation_VC* vc = open();
        ASSERT_EQ(listed(vc), before);

        if (c.byAppearing) {
            // While the list is covered no notice is posted. The change has to be found when the
            // list appears again, or it would stay unseen until the next load.
            BaseViewController::pushViewController(new convtest::ChatViewController, false);
            convtest::nextPass();
            c.change(rows);
            nav_->popViewController(false);
            convtest::nextPass();
        } else {
            c.change(rows);
            // The notice names u1 whichever row was changed. A list that refreshed just the named
            // conversation would fail most of these cases.
            post("kNotificationConversationReload", QVariant::fromValue(rows["u1"]));
        }
        // Three views must agree: the rows the list reports, the rows it hands to the table by
        // index, and, after the load, a fresh read of the store. If just the last one is right,
        // the list did not follow the change.
        EXPECT_EQ(listed(vc), c.expected);
        EXPECT_EQ(shown(vc), c.expected) << "the rows given to the table";
        vc->initLoadMessage();
        EXPECT_EQ(listed(vc), c.expected) << "a whole read";
        // The list is popped so that the next case opens a new one and does not stack it over this
        // one.
        nav_->popViewController(false);
        convtest::nextPass();
    }
}

}  // namespace

namespace {

// A list of thousands of conversations keeps only a page of them in memory. Scrolled to its end
// through the table it shows every listed conversation in order (an organisation's two rows as
// one, a hidden conversation left out); a text for a conversation far down moves it first; a
// conversation dropped far down leaves; the totals stay those of the rows.
TEST_F(ConversationList, AListOfThousandsIsReadAPageAtATimeAndStaysInOrder) {
    constexpr int kConversations = 3000;
    // Its row is stored below like the others but must not appear, so 2999 conversations are
    // expected and its unread messages stay out of the total.
    convtest::hide("u1234");
    QStringList expected;
    qint64 unread = 0;
    QHash<QString, MessageModel_New> rows;
    // The rows are written in one transaction, which keeps thousands of inserts quick. A failed
    // insert returns false up to here, and the test stops at the ASSERT below before it looks at a
    // half-filled list.
    const bool written = DBDataAccess_New::shareInstance()->database()->transaction([&](DBConnection& db) {
        const auto insert = [&](MessageModel_New m) {
            if (!db.executeUpdate(MessageManage_New::insertStatement(), MessageManage_New::insertValues(m))) return false;
            // The mid is given by the database on insert. It is copied back because the updates
            // further down write these very models again and need it to find their rows.
            m.mid = int(db.lastInsertRowId());
            rows.insert(QStringLiteral("%1/%2").arg(m.opt_id).arg(m.categoryId), m);
            return true;
        };
        for (int i = 0; i < kConversations; ++i) {
            // The time falls by one with each step, so the order of writing is the order of the
            // list and expected can be built by appending.
            const double time = 1e6 - i;
            // This picks 7, 507 and so on up to 2507, six organisations spread over the list. The
            // announcement is half a unit older than its chat and so still newer than the next
            // conversation: for 7 the times are 999993 and 999992.5, followed by 999992. The pair
            // counts 2 + 3 = 5 and takes one place in the list.
            if (i % 500 == 7) {
                const QString id = QStringLiteral("o%1").arg(i);
                if (!insert(row(id, kOrganization, time, 2)) || !insert(row(id, kAnnouncement, time - 0.5, 3))) return false;
                expected << id;
                unread += 5;
                continue;
            }
            const QString id = QStringLiteral("u%1").arg(i);
            if (!insert(row(id, kUser, time, i % 3))) return false;
            if (id == "u1234") continue;
            expected << id;
            unread += i % 3;
        }
        return true;
    });
    ASSERT_TRUE(written);

    Conversation_VC* vc = open();
    UITableViewEx* table = vc->messageTable();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->numberOfRows(0), expected.size());
    EXPECT_EQ(lastTotal(), unread);

    // What the cells on screen show, checked against the rows expected there.
    const auto shownInOrder = [&](const QStringList& want) {
        const QList<platform::IndexPath> visible = table->indexPathsForVisibleRows();
        if (visible.isEmpty()) return testing::AssertionFailure() << "no row on screen";
        for (const platform::IndexPath& ip : visible) {
            auto* cell = qobject_cast<ConversationCell*>(table->cellForRow(ip));
            if (!cell) return testing::AssertionFailure() << "no cell at " << ip.row;
            if (ip.row >= want.size() || cell->messageModel().opt_id != want[ip.row])
                return testing::AssertionFailure() << "row " << ip.row << " shows " << cell->messageModel().opt_id.toStdString();
        }
        return testing::AssertionSuccess();
    };
    const auto scrollTo = [&](qreal y) {
        // Setting the offset is followed by a pass of the event loop, so the cells for the new
        // place are there before they are read.
        table->setContentOffset(QPointF(0, y));
        convtest::nextPass();
    };
    // Down to the end a screen at a time, as a finger would.
    const qreal end = table->contentSize().height() - table->height();
    ASSERT_GT(end, 0);
    int lastShown = -1;
    // Each step is nine tenths of the height, so neighbouring screens overlap and no row is jumped
    // over. The loop runs one height past the end and the offset is capped there, which makes sure
    // that the last screen is visited whatever the step leaves over.
    for (qreal y = 0; y < end + table->height(); y += table->height() * 0.9) {
        scrollTo(std::min(y, end));
        ASSERT_TRUE(shownInOrder(expected)) << "at " << y;
        // This is the point of reading by pages: however far the table is scrolled, the list holds
        // at most 64 rows of the thousands.
        EXPECT_LE(vc->keptRows(), 64) << "at " << y;
        lastShown = table->indexPathsForVisibleRows().last().row;
    }
    // Without this check a list that came to an end too early could still pass, as the rows it did
    // show would be in order.
    EXPECT_EQ(lastShown, expected.size() - 1);
    // Back up to the top.
    scrollTo(0);
    ASSERT_TRUE(shownInOrder(expected));

    // A text for a conversation far down: the store's row written, the list told.
    MessageModel_New far = rows.value("u2900/2");
    // The new time is twice the highest one written above, so the row goes from near the end to
    // the first place. Its count goes from 2900 % 3 = 2 to 3, one more in the total.
    far.time = 2e6;
    far.unreadCount += 1;
    ASSERT_TRUE(MessageManage_New::updateModel(far));
    post("kNotificationConversationUpdate", QVariant::fromValue(far));
    expected.removeOne("u2900");
    expected.prepend("u2900");
    unread += 1;
    convtest::nextPass();
    // The row has moved and was not added a second time, so the number of rows stays the same.
    EXPECT_EQ(table->numberOfRows(0), expected.size());
    EXPECT_TRUE(shownInOrder(expected));
    EXPECT_EQ(lastTotal(), unread);

    // An organisation far down takes a count on its announcement row.
    ASSERT_TRUE(MessageManage_New::updateUnreadCount(7, "o2507", kAnnouncement));
    // The notice names the chat row while the announcement was written. The list has to read the
    // pair again to find the new count, and it has to do so for a row far from the page it keeps.
    post("kNotificationConversationReload", QVariant::fromValue(rows.value("o2507/4")));
    // The count was set to 7 where it had been 3, so the total grows by the difference of 4.
    unread += 7 - 3;
    EXPECT_EQ(lastTotal(), unread);

    // A conversation far down dropped from the list (its row still stored), then the end again.
    post("kNotificationConversationRemove", QVariant::fromValue(rows.value("u2990/2")));
    expected.removeOne("u2990");
    // 2990 % 3 = 2, so the total loses two along with the row.
    unread -= 2990 % 3;
    EXPECT_EQ(table->numberOfRows(0), expected.size());
    EXPECT_EQ(lastTotal(), unread);
    // The end is worked out again, since the content is one row shorter than when the earlier
    // value was taken.
    scrollTo(table->contentSize().height() - table->height());
    EXPECT_TRUE(shownInOrder(expected));
    EXPECT_EQ(table->indexPathsForVisibleRows().last().row, expected.size() - 1);

    // The rows read whole agree with what was scrolled through.
    QStringList listedIds;
    // The dropped conversation must be missing here too, although its row in the store was not
    // marked deleted. The list remembers the removal while it reads its pages.
    for (const MessageModel_New& r : vc->messageArray()) listedIds << r.opt_id;
    EXPECT_EQ(listedIds, expected);
}

}  // namespace
