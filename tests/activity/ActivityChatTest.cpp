// The activity chat store and sender against the test server: what a send shows and how its
// answer (or none) ends it, the pages that fill gaps without doubles, the records' conversion,
// the pushed notices' storing (replays, unknown types, own echoes) and the rows limited to the
// signed-in user.
#include "features/Activity/Logic/ActivityChatManager.h"
#include "features/Activity/Logic/ActivityManager.h"
#include "features/Activity/Logic/ActivityMessageManager.h"
#include "stores/DBConnection.h"
#include "stores/DBDataAccess.h"
#include "chat/ChatTestSupport.h"

using testsupport::waitUntil;

namespace {

// Builds a message as the server sends it, always in activity a1. In this form my_uid names the
// sender; the user whose copy it becomes is passed separately to initModelWithDictionary.
QVariantMap activityMsg(const QString& id, qint64 time, const QString& sender = "1002", int type = 55,
                        const QString& text = "hi") {
    return {{"msg_id", id},       {"msg_type", type},   {"my_uid", sender},
            {"activity_id", "a1"}, {"msg_content", text}, {"time", double(time)}};
}

// The store is one shared object, while its rows live in the database, so the tests count rows
// there and do not rely on what the store returns.
class ActivityChat : public chattest::ChatTest {
protected:
    ActivityChatManager& store = ActivityChatManager::shareInstance();

    int rows(const QString& msgId = QString()) {
        // Without an id this counts the rows of activity a1, whoever owns them. With an id it
        // counts that message over all users, which shows both doubles and other users' copies.
        const QVariantList r = msgId.isEmpty()
            ? DBDataAccess::shareInstance()->ExecuteQueryWithParam("SELECT * FROM ActivityChat WHERE activity_id = 'a1'", {})
            : DBDataAccess::shareInstance()->ExecuteQueryWithParam("SELECT * FROM ActivityChat WHERE msg_id = ?", {msgId});
        return int(r.size());
    }
};

TEST_F(ActivityChat, ASendEndsAcceptedRefusedOrFailedAfterThirtySeconds) {
    // Each case pairs the server's answer with the expected end. A success code alone is not
    // enough: without a msg_id the send counts as failed.
    struct Case {
        const char* name;
        std::optional<QVariantMap> reply;  // none: no answer at all
        bool failed;
    };
    const Case cases[] = {
        {"accepted", QVariantMap{{"code", 200}, {"data", QVariantMap{{"msg_id", "srv-1"}, {"time", 5000.0}}}}, false},
        {"refused", QVariantMap{{"code", 500}, {"error_string", "no"}}, true},
        {"accepted without an id", QVariantMap{{"code", 200}, {"data", QVariantMap()}}, true},
        {"unanswered", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Frames of the earlier case are dropped, so that waitForFrame finds the one sent in this
        // round.
        server.clearFrames();
        // The reply is copied into the handler, which stays registered with the server after this
        // statement.
        server.onRoute(ActivityChatManager::kSendRoute,
                       [reply = c.reply](const testsupport::WsFrame&) -> std::optional<QVariantMap> { return reply; });
        const MessagePtr m =
            store.sendActivityMessage("a1", 1, QString(), QString(), "你好", ActivityChatManager::kCommunicateType);
        ASSERT_TRUE(m);
        // The message gets a local id, with the activity in it, before the server has answered.
        // The server's id is kept apart in succeedMessageId.
        EXPECT_TRUE(m->messageId.startsWith("9_a1_"));
        // isSend means that the send is over, not that it succeeded. It is false while an answer
        // is awaited and turns true for failures as well, so isFailed has to be read with it.
        EXPECT_FALSE(m->isSend);
        const auto frame = server.waitForFrame(ActivityChatManager::kSendRoute);
        ASSERT_TRUE(frame);
        // The content type 1 given to the sender goes out as msg_type 55, the reverse of the
        // conversion checked for received records.
        EXPECT_EQ(frame->body.value("msg_type").toInt(), 55);
        EXPECT_EQ(frame->body.value("msg_content"), "你好");
        // Only the case without an answer needs the timeout. The clock moves one second past the
        // limit, so no real waiting is involved.
        if (!c.reply) clock.advance(ActivityChatManager::kSendTimeoutMs + 1000);
        ASSERT_TRUE(waitUntil([&] { return m->isSend; }));
        EXPECT_EQ(m->isFailed, c.failed);
        if (!c.failed) {
            EXPECT_EQ(m->succeedMessageId, "srv-1");
        }
        // Nothing is stored by the send itself: the server's push brings the message.
        EXPECT_EQ(rows(), 0);
    }
}

TEST_F(ActivityChat, AFailedMessageIsSentAgainUnderItsIdAndALateAnswerChangesNothing) {
    server.onRoute(ActivityChatManager::kSendRoute,
                   [](const testsupport::WsFrame&) -> std::optional<QVariantMap> { return std::nullopt; });
    const MessagePtr m =
        store.sendActivityMessage("a1", 1, QString(), QString(), "再试", ActivityChatManager::kCommunicateType);
    // The request must have reached the server before the clock moves on, so that the timeout hits
    // a send that is really under way.
    ASSERT_TRUE(m && server.waitForFrame(ActivityChatManager::kSendRoute));
    clock.advance(ActivityChatManager::kSendTimeoutMs + 1000);
    ASSERT_TRUE(waitUntil([&] { return m->isFailed; }));
    const QString localId = m->messageId;
    server.onRoute(ActivityChatManager::kSendRoute, [](const testsupport::WsFrame&) -> std::optional<QVariantMap> {
        return QVariantMap{{"code", 200}, {"data", QVariantMap{{"msg_id", "srv-2"}}}};
    });
    store.resendActivityMessage(m);
    // Sending again puts the message back into its waiting state; the same object is used, not a
    // copy.
    EXPECT_FALSE(m->isSend);
    // Both flags are awaited, because isSend was already true together with isFailed after the
    // first try.
    ASSERT_TRUE(waitUntil([&] { return m->isSend && !m->isFailed; }));
    // The local id survives the second try, so whatever refers to the message by it still finds
    // it.
    EXPECT_EQ(m->messageId, localId);
    EXPECT_EQ(m->succeedMessageId, "srv-2");
}

TEST_F(ActivityChat, APageFillsTheGapsOfTheStoredRangeWithoutDoubles) {
    const QString me = kMe;
    // Only m1 and m3 are stored, which leaves a gap at 2000 inside the range 1000 to 3000 that the
    // answer covers.
    ASSERT_TRUE(store.insertModel(ActivityChatModel::initModelWithDictionary(activityMsg("m1", 1000), me)));
    ASSERT_TRUE(store.insertModel(ActivityChatModel::initModelWithDictionary(activityMsg("m3", 3000), me)));
    answer(ActivityChatManager::kPageRoute,
           {{"code", 200},
            {"data", QVariantMap{{"msg_list", QVariantList{activityMsg("m3", 3000), activityMsg("m2", 2000),
                                                          activityMsg("m1", 1000)}},
                                 {"msg_count", 3}, {"begin_time", 1000}, {"end_time", 3000}}}});
    QList<ActivityChatModel> page;
    bool answered = false;
    store.getListByPage({{"my_uid", me}, {"activity_id", "a1"}, {"page_index", 0}, {"page_size", 10}},
                        [&](const QList<ActivityChatModel>& p) {
                            page = p;
                            answered = true;
                        });
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    // The caller gets the whole page, including the two messages that were already stored.
    EXPECT_EQ(page.size(), 3);
    EXPECT_EQ(rows(), 3);  // the gap (m2) filled, m1 and m3 once each
    EXPECT_EQ(rows("m1"), 1);
    // The sync mark must be off again once the page has been answered.
    EXPECT_FALSE(store.isDataSync());
    // The same page again stores nothing new.
    answered = false;
    store.getListByPage({{"my_uid", me}, {"activity_id", "a1"}, {"page_index", 0}, {"page_size", 10}},
                        [&](const QList<ActivityChatModel>&) { answered = true; });
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    EXPECT_EQ(rows(), 3);
}

TEST_F(ActivityChat, RecordsConvertAndKeepTheirReadMark) {
    struct Case {
        int type;
        quint64 contentType;
    };
    // For the known types the content type is the message type less 54: 55 gives 1, 57 gives 3 and
    // 59 gives 5. The neighbours 54 and 60 must give 0, so 60 does not become 6.
    for (const Case c : {Case{55, 1}, Case{57, 3}, Case{59, 5}, Case{60, 0}, Case{54, 0}}) {
        const auto m = ActivityChatModel::initModelWithDictionary(activityMsg("x", 10, "1002", c.type), kMe).message();
        EXPECT_EQ(m->contentType, c.contentType) << c.type;
        EXPECT_EQ(m->communicateType, 9);
    }
    // The sender and the owner are the same user here, so the message is the user's own and starts
    // out read. One from 1002 starts unread.
    const auto own = ActivityChatModel::initModelWithDictionary(activityMsg("o", 10, kMe), kMe);
    EXPECT_TRUE(own.bIsReaded);
    EXPECT_EQ(own.send_uid, kMe);
    EXPECT_TRUE(own.message()->isMyMessage);
    const auto other = ActivityChatModel::initModelWithDictionary(activityMsg("p", 10, "1002"), kMe);
    EXPECT_FALSE(other.bIsReaded);
    ASSERT_TRUE(store.insertModel(own));
    ASSERT_TRUE(store.insertModel(other));
    EXPECT_TRUE(store.getActivityMsgByMsgId("o")->isRead);  // read back with its mark
    EXPECT_FALSE(store.getActivityMsgByMsgId("p")->isRead);
    // Marking changes the stored row, so the message is fetched again instead of looking at the
    // model made above.
    EXPECT_TRUE(store.setMessageIsReadByMsgId("p"));
    EXPECT_TRUE(store.getActivityMsgByMsgId("p")->isRead);
}

// A page of messages is stored whole or not at all: a refused row takes the rows before it with
// it. Inside a transaction the caller holds, the page joins it (it used to store nothing there).
TEST_F(ActivityChat, APageIsStoredWholeOrNotAtAll) {
    const auto db = DBDataAccess::shareInstance()->database();
    const QList<ActivityChatModel> page{ActivityChatModel::initModelWithDictionary(activityMsg("p1", 1000), kMe),
                                        ActivityChatModel::initModelWithDictionary(activityMsg("p2", 2000), kMe)};
    // The trigger refuses only p2, the second of the two, so p1 has already been inserted when the
    // failure comes.
    ASSERT_TRUE(db->executeUpdate("CREATE TRIGGER refuse_p2 BEFORE INSERT ON ActivityChat WHEN NEW.msg_id = 'p2' "
                                  "BEGIN SELECT RAISE(ABORT, 'full'); END"));
    EXPECT_FALSE(store.insertModels(page));
    // No rows at all, so p1 was rolled back with the page.
    EXPECT_EQ(rows(), 0);
    ASSERT_TRUE(db->executeUpdate("DROP TRIGGER refuse_p2"));
    // The caller's transaction is already open when insertModels runs. Its result is returned from
    // the lambda, so a failed page would be reported to the outer transaction too.
    EXPECT_TRUE(db->transaction([&](DBConnection&) { return store.insertModels(page); }));
    EXPECT_EQ(rows(), 2);
}

TEST_F(ActivityChat, ReadMarksAndDeletesTouchOnlyTheSignedInUsersRows) {
    ASSERT_TRUE(store.insertModel(ActivityChatModel::initModelWithDictionary(activityMsg("m1", 1000), kMe)));
    // The same message id stored for a second owner. Both rows must be accepted, since each user
    // has a copy with its own read mark.
    ASSERT_TRUE(store.insertModel(ActivityChatModel::initModelWithDictionary(activityMsg("m1", 1000), "other")));
    EXPECT_TRUE(store.setTheActivityAllUnreadNewsToReadById("a1"));
    // Read with plain SQL that names the other owner, whose row the marking must have left at 0.
    const QVariantList theirs = DBDataAccess::shareInstance()->ExecuteQueryWithParam(
        "SELECT isread FROM ActivityChat WHERE my_uid = 'other'", {});
    ASSERT_EQ(theirs.size(), 1);
    EXPECT_EQ(theirs.first().toMap().value("isread").toInt(), 0);
    EXPECT_TRUE(store.deleteByActivityID("a1"));
    // rows("m1") counts the copies of all owners: two before the delete, one after it.
    EXPECT_EQ(rows("m1"), 1);  // the other user's row stays
}

TEST_F(ActivityChat, PushedMessagesAreStoredOnceShownOnlyOnTheChatAndBadTypesBecomeText) {
    ActivityMessageManager& pushes = ActivityMessageManager::shareInstance();
    // Live, with no chat screen on top: stored, not shown.
    EXPECT_TRUE(pushes.resolveMessage(ActivityMessageManager::kMessageRoute, activityMsg("m1", 1000), false, true));
    // The live notice is stored although no chat is open, and no post asks a screen to show it.
    EXPECT_EQ(rows("m1"), 1);
    EXPECT_EQ(posts.count(QStringLiteral("kPostChatMessageForNone")), 0);
    // The same message replayed (5 ms from the newest stored) is not stored again; 10 ms away is
    // another message.
    EXPECT_TRUE(pushes.resolveMessage(ActivityMessageManager::kMessageRoute, activityMsg("m1", 1005), true, false));
    // The calls for replayed notices pass true as the third argument. This one is at 1005 and the
    // newest stored row at 1000, so it counts as the same message.
    EXPECT_EQ(rows("m1"), 1);
    EXPECT_TRUE(pushes.resolveMessage(ActivityMessageManager::kMessageRoute, activityMsg("m2", 1010), true, false));
    EXPECT_EQ(rows("m2"), 1);
    // An own echo is stored read.
    EXPECT_TRUE(pushes.resolveMessage(ActivityMessageManager::kMessageRoute, activityMsg("m3", 2000, kMe), false, false));
    EXPECT_TRUE(store.getActivityMsgByMsgId("m3")->isRead);
    // A type this version does not know is stored as a text saying so.
    EXPECT_TRUE(pushes.resolveMessage(ActivityMessageManager::kMessageRoute, activityMsg("m4", 3000, "1002", 61, "?"), false, true));
    const auto m4 = store.getActivityMsgByMsgId("m4");
    ASSERT_TRUE(m4);
    EXPECT_EQ(m4->contentType, 1u);
    // The sender's text "?" is replaced as well, and the content type becomes 1, so the row can be
    // shown like any other text.
    EXPECT_EQ(m4->textContent, ActivityMessageManager::kUnsupportedText);
    // A notice without an id or an activity stores nothing.
    EXPECT_TRUE(pushes.resolveMessage(ActivityMessageManager::kMessageRoute, QVariantMap{{"msg_type", 55}}, false, true));
    // Four rows are m1 to m4. The notice without ids returned true although nothing was stored:
    // false would leave its push unacknowledged.
    EXPECT_EQ(rows(), 4);
    // A message that cannot be stored answers NO, so that its push is not acknowledged.
    ASSERT_TRUE(DBDataAccess::shareInstance()->ExecuteUpdate(
        "CREATE TRIGGER refuse_activity BEFORE INSERT ON ActivityChat BEGIN SELECT RAISE(ABORT, 'full'); END"));
    EXPECT_FALSE(pushes.resolveMessage(ActivityMessageManager::kMessageRoute, activityMsg("m5", 4000), false, true));
    // The replayed path has to report the failure as well. The time 9000 is far from the newest
    // stored row at 3000, so m6 cannot pass for a replay and be skipped.
    EXPECT_FALSE(pushes.resolveMessage(ActivityMessageManager::kMessageRoute, activityMsg("m6", 9000), true, false));
    EXPECT_EQ(rows(), 4);
    ASSERT_TRUE(DBDataAccess::shareInstance()->ExecuteUpdate("DROP TRIGGER refuse_activity"));
}

TEST_F(ActivityChat, TheMemberListNamesTheCreatorOnceAndLast) {
    // The input has 1002 twice, the signed-in user in the middle and an empty id. Doubles and the
    // empty id are dropped, the others keep their order, and the creator moves to the end.
    const QVariantList list = ActivityManager::userList({"1002", kMe, "1003", "1002", ""});
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].toMap().value("uid"), "1002");
    EXPECT_EQ(list[1].toMap().value("uid"), "1003");
    EXPECT_EQ(list[2].toMap().value("uid"), kMe);
    const QVariantMap body = ActivityManager::requestBody("1", "会", {"1002"}, false, "欢迎", 7);
    // The number 7 goes out as the string "7", whereas the notify flag goes out as an integer.
    EXPECT_EQ(body.value("lifecycle"), "7");
    EXPECT_EQ(body.value("is_notify_all_users").toInt(), 0);
    // The type is checked too, because a QVariant holding false also gives 0 from toInt(), and the
    // value alone could not tell the two apart.
    EXPECT_EQ(body.value("is_notify_all_users").typeId(), QMetaType::Int);
}

TEST_F(ActivityChat, TheUnreadCountSendsItsEndTimeWhole) {
    answer(ActivityManager::kUnreadRoute, {{"code", 200}, {"data", QVariantMap{{"activity_msg_count", 4}}}});
    int count = -1;
    // The end time has thirteen digits. Written with the usual six significant digits it would
    // become 1.765e+12 and lose its last digits, although a double holds the number exactly.
    ActivityManager::shareInstance().getActivityUnreadCount("a1", 1.5, 1765000000123.0, [&](int n) { count = n; });
    const auto frame = server.waitForFrame(ActivityManager::kUnreadRoute);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body.value("end_time").toLongLong(), 1765000000123LL);  // milliseconds keep every digit
    ASSERT_TRUE(waitUntil([&] { return count == 4; }));
}

}  // namespace
