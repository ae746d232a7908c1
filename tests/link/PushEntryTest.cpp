// The push entry against the test server: a chat push is in its chat table before the
// server hears the acknowledgement, the screens hear of it without a fixed wait (a burst in one
// go, each organisation's announcements once), a repeat updates
// the one row, the user's own message from another device lands in the partner's
// conversation, offline replays ring no bell, and bad bodies are acknowledged and dropped.
#include <gmock/gmock.h>

#include "LinkServerTest.h"
#include "basescreens/ShareMethods.h"
#include "client/GetData/PushCommitBatch.h"
#include "client/NoticeManager/NoticeCategoryManageBase.h"
#include "client/NoticeManager/NoticeHandlerRegistry.h"
#include "stores/CD_FriendGroupUserManager.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_QunManager.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "stores/ChatTables.h"
#include "stores/DB.h"
#include "stores/DBConnection.h"
#include "stores/DBDataAccess_New.h"
#include "stores/MessageManage_New.h"

using linktest::ok;
using linktest::PostRecorder;
using linktest::textContent;
using testsupport::waitUntil;

namespace {

class PushEntryTest : public linktest::LinkServerTest {
protected:
    int rowsOf(const QString& table, const QString& msgId) {
        return DBDataAccess::shareInstance()
            ->ExecuteQueryWithParam(
                QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE messageId = ?").arg(table), {msgId})
            .first()
            .toMap()
            .value("n")
            .toInt();
    }
};

// The conversation row's handler fetches an unknown sender too; kept out where a test needs the
// sender still unknown when the message reaches the screens.
struct ConversationRowSenderLookupOff {
    ConversationRowSenderLookupOff() {
        NoticeHandlerRegistry::registerHandler("NoticeCategoryManage_Chat", "handleUserTextMessage",
                                               [](const QVariantMap&, const NoticeCategory_New&) {});
    }
    ~ConversationRowSenderLookupOff() { NoticeHandlerRegistry::resetRegisteredHandlers(); }
};

TEST_F(PushEntryTest, ChatPushIsStoredBeforeItsAckAndShownWithoutAWait) {
    ConversationRowSenderLookupOff lookupOff;
    openChatScreen();
    PostRecorder posts({GetData::kPostChatMessageForReceived});
    bool storedAtAck = false;
    server.onRoute(GetData::kPushAckRoute, [&](const testsupport::WsFrame&) {
        storedAtAck = UserChat::getUserMessageByMessageId("m1") != nullptr;
        return std::nullopt;
    });
    server.push("notify_text_msg", textContent("m1", "2002"), {{"ack_id", "a1"}, {"sync_tag", "s-9"}});
    ASSERT_TRUE(waitForAcks(1));
    EXPECT_EQ(acks(), QStringList{"a1"});
    EXPECT_TRUE(storedAtAck);
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("sync_tag" + kMe).value_or(""), "s-9");
    EXPECT_TRUE(platform::UserDefaults::standard().boolForKey(GetData::onlineFlagKey("2002")));
    // The bell rings at once, and the screens hear of it with no time passed on the clock.
    EXPECT_TRUE(effects.contains(PlayNoticeSound::Effect::Sound));
    ASSERT_TRUE(waitUntil([&] { return !posts.posts.isEmpty(); }));
    EXPECT_EQ(posts.posts.first().object.value<MessagePtr>()->textContent, "你好");
    // The sender was unknown: fetched, then the screens are told again.
    ASSERT_TRUE(server.waitForFrame(kUserInfo));
    ASSERT_TRUE(waitUntil([&] { return posts.posts.size() == 2; }));
    EXPECT_TRUE(CD_UserManager::getUserByUid("2002"));
}

// Pushes that arrive together: each is acknowledged only once it is committed to the file, and
// counted in its conversation row there (as other connections, which see nothing uncommitted,
// find them), and each counts once in its conversation.
TEST_F(PushEntryTest, PushesThatArriveTogetherAreEachStoredBeforeTheirAck) {
    ASSERT_TRUE(CD_UserManager::saveWithDictionary({{"uid", "2002"}, {"nickname", "老王"}}));
    constexpr int kBurst = 30;
    DBConnection chatFile(DB::filePath());
    DBConnection conversationFile(DBDataAccess_New::shareInstance()->destDataBaseFilePath());
    ASSERT_TRUE(chatFile.open() && conversationFile.open());
    QStringList unstoredAtAck;
    int acked = 0;
    server.onRoute(GetData::kPushAckRoute, [&](const testsupport::WsFrame& f) {
        const QString msgId = f.body.value("ack_id").toString().replace("a", "burst");
        const int stored = chatFile.executeScalar(QStringLiteral("SELECT COUNT(*) FROM UserChat WHERE messageId = ?"),
                                                  {msgId}).toInt();
        const int counted = conversationFile.executeScalar(
            QStringLiteral("SELECT unreadCount FROM Message WHERE opt_id = '2002' AND categoryId = ?"),
            {categoryValue(ConversationCategory::User)}).toInt();
        if (stored != 1 || counted < ++acked) unstoredAtAck << msgId;
        return std::nullopt;
    });
    for (int i = 0; i < kBurst; ++i)
        server.push("notify_text_msg", textContent(QStringLiteral("burst%1").arg(i), "2002"),
                    {{"ack_id", QStringLiteral("a%1").arg(i)}});
    ASSERT_TRUE(waitForAcks(kBurst));
    EXPECT_TRUE(unstoredAtAck.isEmpty()) << unstoredAtAck.join(' ').toStdString();
    const auto row = MessageManage_New::getModelByOptId("2002", categoryValue(ConversationCategory::User));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->unreadCount, kBurst);
}

// The chat file refuses to commit a transaction that stored the message "poison": a deferred
// constraint fails at the commit, after every statement before it succeeded.
struct PoisonedCommit {
    std::shared_ptr<DBConnection> db = DBDataAccess::shareInstance()->database();
    bool ready = db && db->executeScript(QStringLiteral(
                           "PRAGMA foreign_keys=ON; "
                           "CREATE TABLE PoisonParent (id INTEGER PRIMARY KEY); "
                           "CREATE TABLE Poison (ref INTEGER REFERENCES PoisonParent(id) DEFERRABLE INITIALLY DEFERRED); "
                           "CREATE TRIGGER poisoned AFTER INSERT ON UserChat WHEN NEW.messageId = 'poison' "
                           "BEGIN INSERT INTO Poison VALUES (1); END;"));
    ~PoisonedCommit() {
        if (db && !db->executeScript(QStringLiteral("DROP TRIGGER IF EXISTS poisoned; DROP TABLE IF EXISTS Poison; "
                                                    "DROP TABLE IF EXISTS PoisonParent; PRAGMA foreign_keys=OFF;")))
            ADD_FAILURE() << "the poisoned commit was not taken away";
    }
};

// Chat pushes taken together are committed together: when that commit fails, none of them is
// acknowledged, counted in its conversation, has its sync tag taken or reaches the screens (the
// server sends them again), and the pushes of the next batch are, each once.
TEST_F(PushEntryTest, ABatchThatFailsToCommitAcknowledgesAndCountsNoneOfItsPushes) {
    ASSERT_TRUE(CD_UserManager::saveWithDictionary({{"uid", "2002"}, {"nickname", "老王"}}));
    openChatScreen();
    PostRecorder posts({GetData::kPostChatMessageForReceived});
    PoisonedCommit poisoned;
    ASSERT_TRUE(poisoned.ready);
    const auto takeTogether = [&](const QStringList& ids, const QString& syncTag) {
        const std::shared_ptr<void> batch = pushbatch::open();
        for (const QString& id : ids)
            session.didReceivePushBody(link.get(),
                                       {{"type", "notify_text_msg"},
                                        {"content", textContent(id, "2002")},
                                        {"ack_id", "ack-" + id},
                                        {"sync_tag", syncTag}},
                                       false);
    };
    takeTogether({"b1", "poison", "b2"}, "s-b");
    for (const char* id : {"b1", "poison", "b2"}) EXPECT_EQ(rowsOf("UserChat", id), 0) << id;
    takeTogether({"c1", "c2"}, "");
    // Acknowledgements leave in order: any of the failed batch would come before these.
    ASSERT_TRUE(waitForAcks(2));
    EXPECT_EQ(acks(), QStringList({"ack-c1", "ack-c2"}));
    for (const char* id : {"c1", "c2"}) EXPECT_EQ(rowsOf("UserChat", id), 1) << id;
    const auto row = MessageManage_New::getModelByOptId("2002", categoryValue(ConversationCategory::User));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->unreadCount, 2);
    EXPECT_FALSE(platform::UserDefaults::standard().stringForKey("sync_tag" + kMe));
    ASSERT_TRUE(waitUntil([&] { return posts.posts.size() >= 2; }));
    QStringList told;
    for (const auto& post : posts.posts) told << post.object.value<MessagePtr>()->messageId;
    EXPECT_EQ(told, QStringList({"c1", "c2"}));
}

// Pushes taken together read each conversation row once and build on the row they wrote last,
// conversations interleaved; a write of the user's file by anything else in the batch is read
// again rather than written over.
TEST_F(PushEntryTest, PushesTakenTogetherCountOnTheRowAsStored) {
    for (const char* uid : {"2002", "2003"})
        ASSERT_TRUE(CD_UserManager::saveWithDictionary({{"uid", uid}, {"nickname", QStringLiteral("友%1").arg(uid)}}));
    PostRecorder posts({NoticeCategoryManageBase::kNotificationConversationAdd,
                        NoticeCategoryManageBase::kNotificationConversationUpdate});
    const auto take = [&](const QString& id, const QString& sender) {
        session.didReceivePushBody(link.get(),
                                   {{"type", "notify_text_msg"},
                                    {"content", textContent(id, sender, "text-" + id)},
                                    {"ack_id", "ack-" + id}},
                                   false);
    };
    {
        const std::shared_ptr<void> batch = pushbatch::open();
        take("k1", "2002");
        take("k2", "2003");
        take("k3", "2002");
        take("k4", "2003");
        // The list marks one conversation read in the middle of the batch.
        ASSERT_TRUE(DBDataAccess_New::shareInstance()->ExecuteUpdateWithArray(
            QStringLiteral("UPDATE Message SET unreadCount = 0 WHERE opt_id = '2002'"), {}));
        take("k5", "2002");
        take("k6", "2003");
    }
    ASSERT_TRUE(waitForAcks(6));
    const int user = categoryValue(ConversationCategory::User);
    const auto first = MessageManage_New::getModelByOptId("2002", user);
    const auto second = MessageManage_New::getModelByOptId("2003", user);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->unreadCount, 1);
    EXPECT_EQ(first->content, QStringLiteral("友2002:text-k5"));
    EXPECT_EQ(second->unreadCount, 3);
    EXPECT_EQ(second->content, QStringLiteral("友2003:text-k6"));
    // One row each, and every push told the list.
    EXPECT_EQ(MessageManage_New::getModelsByCategoryId(user).size(), 2);
    ASSERT_TRUE(waitUntil([&] { return posts.posts.size() >= 6; }));
    EXPECT_EQ(posts.posts.last().object.value<MessageModel_New>().unreadCount, 3);
}

// The rows a batch committed serve the next batch only while the user's file took no other
// write in between, on the push entry's connection or on another one.
TEST_F(PushEntryTest, RowsKeptForTheNextBatchGiveWayToAWriteInBetween) {
    ASSERT_TRUE(CD_UserManager::saveWithDictionary({{"uid", "2002"}, {"nickname", QStringLiteral("友2002")}}));
    const int user = categoryValue(ConversationCategory::User);
    int n = 0;
    const auto batchOfTwo = [&] {
        const std::shared_ptr<void> batch = pushbatch::open();
        for (int i = 0; i < 2; ++i, ++n)
            session.didReceivePushBody(link.get(),
                                       {{"type", "notify_text_msg"},
                                        {"content", textContent(QStringLiteral("kb%1").arg(n), "2002", "t")},
                                        {"ack_id", QStringLiteral("ack-kb%1").arg(n)}},
                                       false);
    };
    const QString markRead = QStringLiteral("UPDATE Message SET unreadCount = 0 WHERE opt_id = '2002'");
    struct Case {
        const char* about;
        std::function<void()> between;
        int expected;
    };
    const Case cases[] = {
        {"nothing in between", [] {}, 4},
        {"the list marks it read on the same connection",
         [&] { ASSERT_TRUE(DBDataAccess_New::shareInstance()->ExecuteUpdateWithArray(markRead, {})); }, 2},
        {"another connection marks it read",
         [&] {
             DBConnection other(DBDataAccess_New::shareInstance()->database()->path());
             ASSERT_TRUE(other.open());
             ASSERT_TRUE(other.executeUpdate(markRead));
             other.close();
         },
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.about);
        ASSERT_TRUE(DBDataAccess_New::shareInstance()->ExecuteUpdateWithArray(markRead, {}));
        batchOfTwo();
        c.between();
        batchOfTwo();
        ASSERT_TRUE(waitForAcks(n));
        const auto row = MessageManage_New::getModelByOptId("2002", user);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->unreadCount, c.expected);
    }
}

TEST_F(PushEntryTest, RepeatedPushUpdatesTheOneRowAndKeepsItRead) {
    server.push("notify_text_msg", textContent("m2", "2002", "旧"), {{"ack_id", "a1"}});
    ASSERT_TRUE(waitForAcks(1));
    ASSERT_TRUE(UserChat::setMessageIsReadByMsgId("m2"));
    server.push("notify_text_msg", textContent("m2", "2002", "新"), {{"ack_id", "a2"}});
    ASSERT_TRUE(waitForAcks(2));
    EXPECT_EQ(rowsOf("UserChat", "m2"), 1);
    const MessagePtr stored = UserChat::getUserMessageByMessageId("m2");
    EXPECT_EQ(stored->textContent, "新");
    EXPECT_TRUE(stored->isRead);
}

// The user may read (or hear) a message before the screens are told of it, or while its unknown
// sender is looked up: the later writes of the pushed copy keep the mark.
TEST_F(PushEntryTest, MessageReadBeforeTheScreensAreToldStaysRead) {
    ConversationRowSenderLookupOff lookupOff;
    openChatScreen();
    PostRecorder posts({GetData::kPostChatMessageForReceived});
    session.didReceivePushBody(link.get(), {{"type", "notify_text_msg"}, {"content", textContent("m6", "2002")}}, false);
    // In the same pass, before the screens hear of it.
    ASSERT_TRUE(UserChat::setMessageIsReadByMsgId("m6"));
    ASSERT_TRUE(waitUntil([&] { return !posts.posts.isEmpty(); }));
    EXPECT_TRUE(posts.posts.first().object.value<MessagePtr>()->isRead);
    EXPECT_TRUE(UserChat::getUserMessageByMessageId("m6")->isRead);
    ASSERT_TRUE(server.waitForFrame(kUserInfo));
    ASSERT_TRUE(waitUntil([&] { return posts.posts.size() == 2; }));
    EXPECT_TRUE(UserChat::getUserMessageByMessageId("m6")->isRead);
    EXPECT_TRUE(posts.posts.last().object.value<MessagePtr>()->isRead);
}

// However the stored row is marked read between the push and the telling of the screens (its mark
// set, a read copy written over it, or updated), the screens are shown it read; a message left
// alone is shown unread.
TEST_F(PushEntryTest, EveryWayOfMarkingAPushedMessageReadReachesTheScreens) {
    ASSERT_TRUE(CD_UserManager::saveWithDictionary({{"uid", "2002"}, {"nickname", "老王"}}));
    openChatScreen();
    const auto readCopyOf = [](const QString& msgId) {
        const MessagePtr m = UserChat::getUserMessageByMessageId(msgId);
        if (m) m->isRead = true;
        return m;
    };
    struct Case {
        const char* about;
        std::function<bool(const QString&)> mark;
        bool shownRead;
    };
    const Case cases[] = {
        {"left alone", [](const QString&) { return true; }, false},
        {"its mark set", [](const QString& id) { return UserChat::setMessageIsReadByMsgId(id); }, true},
        {"a read copy written over it",
         [&](const QString& id) { const auto m = readCopyOf(id); return m && ChatTables::upsertMessage(*m); }, true},
        {"a read copy updated",
         [&](const QString& id) { const auto m = readCopyOf(id); return m && UserChat::updateMessage(*m); }, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.about);
        const QString msgId = QStringLiteral("marked%1").arg(n++);
        PostRecorder posts({GetData::kPostChatMessageForReceived});
        session.didReceivePushBody(link.get(), {{"type", "notify_text_msg"}, {"content", textContent(msgId, "2002")}},
                                   false);
        // In the same pass, before the screens hear of it.
        ASSERT_TRUE(c.mark(msgId));
        ASSERT_TRUE(waitUntil([&] { return !posts.posts.isEmpty(); }));
        const MessagePtr shown = posts.posts.first().object.value<MessagePtr>();
        EXPECT_EQ(shown->messageId, msgId);
        EXPECT_EQ(shown->isRead, c.shownRead);
    }
}

// The screens are told of the copy the push entry stored, without writing it again: a chat the
// user cleared before they were told stays cleared (the pushed copy written again came back).
TEST_F(PushEntryTest, TellingTheScreensWritesNoMessageBack) {
    ASSERT_TRUE(CD_UserManager::saveWithDictionary({{"uid", "2002"}, {"nickname", "老王"}}));
    // The conversation row's handler runs once the message is stored and before the screens
    // are told: here the user clears the chat.
    ConversationRowSenderLookupOff handlerReplaced;
    NoticeHandlerRegistry::registerHandler("NoticeCategoryManage_Chat", "handleUserTextMessage",
                                           [](const QVariantMap&, const NoticeCategory_New&) {
                                               EXPECT_TRUE(UserChat::getUserMessageByMessageId("m9"));
                                               EXPECT_TRUE(UserChat::deleteAllMessagesOf("2002"));
                                           });
    openChatScreen();
    PostRecorder posts({GetData::kPostChatMessageForReceived});
    server.push("notify_text_msg", textContent("m9", "2002"), {{"ack_id", "a1"}});
    ASSERT_TRUE(waitForAcks(1));
    ASSERT_TRUE(waitUntil([&] { return !posts.posts.isEmpty(); }));
    EXPECT_EQ(posts.posts.first().object.value<MessagePtr>()->messageId, "m9");
    EXPECT_FALSE(UserChat::getUserMessageByMessageId("m9"));
}

// A pass of chat pushes keeps the people it found, but never past what may have changed them: a
// person stored during the pass (the server's answer about an unknown sender) is found by the
// next push, a member notice between two messages lets the kept ones go, and so does the end of
// the pass. The conversation row's title shows the person each push found.
TEST_F(PushEntryTest, APassKeepsItsPeopleOnlyUntilSomethingMayHaveChangedThem) {
    ASSERT_TRUE(CD_UserManager::saveWithDictionary({{"uid", "2002"}, {"nickname", "老王"}}));
    CD_OrganizationManager::saveWithDictionary({{"org_id", "o1"}, {"org_name", "协会"}});
    const auto push = [&](const QString& msgId, const QString& from) {
        session.didReceivePushBody(link.get(), {{"type", "notify_text_msg"}, {"content", textContent(msgId, from)}},
                                   false);
    };
    const auto titleOf = [](const QString& uid) {
        const auto row = MessageManage_New::getModelByOptId(uid, categoryValue(ConversationCategory::User));
        return row ? row->title : QStringLiteral("<no row>");
    };
    struct Case {
        const char* about;
        QString sender;
        std::function<void()> between;  // after the first push
        QString expected;               // the title the second push writes
    };
    const Case cases[] = {
        {"stored during the pass", "2003",
         [] { ASSERT_TRUE(CD_UserManager::saveWithDictionary({{"uid", "2003"}, {"nickname", "小李"}})); }, "小李"},
        {"a member notice in the same pass", "2002",
         [&] {
             session.didReceivePushBody(link.get(),
                                        {{"type", "notify_org_user_visible_changed"},
                                         {"content", QVariantMap{{"org_id", "o1"},
                                                                 {"my_uid", "2002"},
                                                                 {"org_remark", "王经理"}}}},
                                        false);
         },
         "王经理"},
        {"the pass over", "2002",
         [&] {
             // The screens told of the first message end its pass.
             PostRecorder posts({GetData::kPostChatMessageForReceived});
             openChatScreen();
             ASSERT_TRUE(waitUntil([&] { return !posts.posts.isEmpty(); }));
             ASSERT_TRUE(CD_FriendGroupUserManager::saveWithDictionary(
                 {{"uid", "2002"}, {"remark", "王哥"}}, "g1"));
         },
         "王哥"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.about);
        push(QStringLiteral("keep%1a").arg(n), c.sender);
        c.between();
        push(QStringLiteral("keep%1b").arg(n), c.sender);
        // Written at once, before the event loop turns.
        EXPECT_EQ(titleOf(c.sender).toStdString(), c.expected.toStdString());
        ++n;
    }
}

// Frames read together (a burst, a push box replay) are each stored and counted as they come,
// and reach the screens in one go once the pass that took them in is over: the messages in
// their order, each organisation's new announcements once.
TEST_F(PushEntryTest, ABurstReachesTheScreensInOneGoAfterItIsTakenIn) {
    ConversationRowSenderLookupOff lookupOff;
    ASSERT_TRUE(CD_UserManager::saveWithDictionary({{"uid", "2002"}, {"nickname", "老王"}}));
    openChatScreen();
    PostRecorder posts({GetData::kPostChatMessageForReceived});
    QStringList refreshed;
    GetDataHooks::update([&](GetDataHooks& h) {
        h.resolveAnnouncement = [](const QVariantMap&) {};
        h.refreshAnnouncementForRecieve = [&](const QString& orgId, bool) { refreshed << orgId; };
    });
    const auto body = [](const QString& type, const QVariantMap& content) {
        return QVariantMap{{"type", type}, {"content", content}};
    };
    for (const QString& id : QStringList{"b1", "b2", "b3"})
        session.didReceivePushBody(link.get(), body("notify_text_msg", textContent(id, "2002")), false);
    for (const QString& org : QStringList{"o1", "o1", "o2"})
        session.didReceivePushBody(link.get(), body("notify_org_notice_board_text2", {{"to_org_id", org}}), false);
    EXPECT_TRUE(UserChat::getUserMessageByMessageId("b3"));
    EXPECT_TRUE(posts.posts.isEmpty()) << "told inside the pass that takes the frames in";
    ASSERT_TRUE(waitUntil([&] { return posts.posts.size() == 3; }));
    QStringList told;
    for (const auto& p : posts.posts) told << p.object.value<MessagePtr>()->messageId;
    EXPECT_EQ(told, (QStringList{"b1", "b2", "b3"}));
    EXPECT_EQ(refreshed, (QStringList{"o1", "o2"}));
}

// Pushes read off the link are taken in under one batch: the screens hear of none before the
// batch is committed, and of each as the batch commits, without waiting for the event loop.
TEST_F(PushEntryTest, ABatchedPushIsToldAsItsBatchCommits) {
    ConversationRowSenderLookupOff lookupOff;
    ASSERT_TRUE(CD_UserManager::saveWithDictionary({{"uid", "2002"}, {"nickname", "老王"}}));
    openChatScreen();
    PostRecorder posts({GetData::kPostChatMessageForReceived});
    std::shared_ptr<void> batch = session.VelaroWillReceiveMessages(link.get());
    for (const QString& id : QStringList{"c1", "c2"})
        session.didReceivePushBody(link.get(), {{"type", "notify_text_msg"}, {"content", textContent(id, "2002")}}, false);
    EXPECT_TRUE(posts.posts.isEmpty()) << "told before it was committed";
    batch.reset();
    QStringList told;
    for (const auto& p : posts.posts) told << p.object.value<MessagePtr>()->messageId;
    EXPECT_EQ(told, (QStringList{"c1", "c2"})) << "told as the batch commits, in order";
    EXPECT_TRUE(UserChat::getUserMessageByMessageId("c2"));
}

// A push whose chat-table write fails is not acknowledged, so the server sends it again; the
// conversation row counts what was stored, so the message counts once over both attempts.
TEST_F(PushEntryTest, AFailedWriteLeavesTheConversationRowToTheResend) {
    // A known sender: the row is written while the push is handled, not after a look-up.
    ASSERT_TRUE(CD_UserManager::saveWithDictionary({{"uid", "2002"}, {"nickname", "老王"}}));
    auto exec = [](const QString& sql) { return DBDataAccess::shareInstance()->ExecuteUpdateWithArray(sql, {}); };
    ASSERT_TRUE(exec("CREATE TRIGGER refuse_chat BEFORE INSERT ON UserChat BEGIN SELECT RAISE(ABORT, 'full'); END"));
    server.push("notify_text_msg", textContent("m7", "2002"), {{"ack_id", "a1"}});
    // Frames are handled in order: once the next one is acknowledged, the first was handled.
    server.push("notify_something_new", {{"a", 1}}, {{"ack_id", "mark"}});
    ASSERT_TRUE(waitUntil([&] { return acks().contains("mark"); }));
    EXPECT_FALSE(acks().contains("a1"));
    EXPECT_FALSE(UserChat::getUserMessageByMessageId("m7"));
    const auto before = MessageManage_New::getModelByOptId("2002", categoryValue(ConversationCategory::User));
    EXPECT_EQ(before ? before->unreadCount : 0, 0);

    ASSERT_TRUE(exec("DROP TRIGGER refuse_chat"));
    server.push("notify_text_msg", textContent("m7", "2002"), {{"ack_id", "a1"}});
    ASSERT_TRUE(waitUntil([&] { return acks().contains("a1"); }));
    EXPECT_TRUE(UserChat::getUserMessageByMessageId("m7"));
    const auto row = MessageManage_New::getModelByOptId("2002", categoryValue(ConversationCategory::User));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->unreadCount, 1);
}

// A pushed message is committed before its handling returns: no transaction is left open over
// the rest of the pass, so another write of that pass stands or fails on its own and never takes
// the message with it (a write whose check waits for the commit used to fail the one commit of
// every message of the pass, after they were counted). A check left to the commit is the fixture.
TEST_F(PushEntryTest, APushLeavesNoTransactionOpenForTheRestOfThePass) {
    ASSERT_TRUE(CD_UserManager::saveWithDictionary({{"uid", "2002"}, {"nickname", "老王"}}));
    auto exec = [](const QString& sql) { return DBDataAccess::shareInstance()->ExecuteUpdateWithArray(sql, {}); };
    ASSERT_TRUE(exec("PRAGMA foreign_keys = ON"));
    ASSERT_TRUE(exec("CREATE TABLE parent_row (id TEXT PRIMARY KEY)"));
    ASSERT_TRUE(exec("CREATE TABLE child_row (parent TEXT REFERENCES parent_row(id) DEFERRABLE INITIALLY DEFERRED)"));
    session.didReceivePushBody(link.get(), {{"type", "notify_text_msg"}, {"content", textContent("m8", "2002")}}, false);
    EXPECT_FALSE(DBDataAccess::shareInstance()->database()->inTransaction());
    // In the same pass, a write that breaks a check left to the commit fails at once.
    EXPECT_FALSE(exec("INSERT INTO child_row VALUES ('none')"));
    // Another connection sees only what is committed: the message is.
    DBConnection reader(DB::filePath());
    ASSERT_TRUE(reader.open());
    bool read = false;
    EXPECT_EQ(reader.executeScalar("SELECT COUNT(*) FROM UserChat WHERE messageId = 'm8'", {}, &read).toInt(), 1);
    EXPECT_TRUE(read);
    EXPECT_TRUE(exec("PRAGMA foreign_keys = OFF"));
}

// Which pushed chat messages ring, and which are dropped: a hidden conversation is silent, a
// qun or organisation that is not stored drops its message, an organisation rings by the
// user's own bell setting for it (the ordinary notice when he has no member row there).
TEST_F(PushEntryTest, SoundsAndDropsFollowTheConversation) {
    using Effect = PlayNoticeSound::Effect;
    auto groupText = [](const QString& msgId, const QString& key, const QString& id) {
        return QVariantMap{{"msg_id", msgId}, {"msg_seq", 1}, {key, id}, {"my_uid", "2002"},
                           {"content", "x"}, {"time", 1700000000000.0}};
    };
    auto orgWithBell = [this](const QString& orgId, std::optional<bool> bell) {
        CD_OrganizationManager::saveWithDictionary({{"org_id", orgId}, {"org_name", "组织"}});
        if (bell)
            CD_OrganizationUserManager::saveWithDictionary(
                {{"uid", kMe}, {"whether_the_bell", *bell}, {"whether_vibration", false}}, orgId);
    };
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString route;
        QVariantMap content;
        QString table;  // where the message must be, "" for nowhere
        QList<Effect> effects;
    };
    const QList<Case> cases{
        {"a person's message rings", [] {}, "notify_text_msg", textContent("s1", "2002"), "UserChat",
         {Effect::Sound}},
        {"a hidden person's message is stored silently",
         [] { ShareMethods::saveStateForHideConversation(true, "2003"); }, "notify_text_msg",
         textContent("s2", "2003"), "UserChat", {}},
        {"a hidden qun's message is stored silently",
         [] {
             CD_QunManager::saveWithDictionary({{"qid", "q1"}, {"qun_name", "群"}});
             ShareMethods::saveStateForHideConversation(true, "q1");
         },
         "notify_qun_text_msg", groupText("s3", "qid", "q1"), "QunMemberChat", {}},
        {"an unstored qun's message is dropped", [] {}, "notify_qun_text_msg",
         groupText("s4", "qid", "q-none"), "", {}},
        {"an organisation with the user's bell off is silent", [&] { orgWithBell("o1", false); },
         "notify_org_text_msg", groupText("s5", "org_id", "o1"), "OrgMemberChat", {}},
        {"an organisation with the user's bell on rings", [&] { orgWithBell("o2", true); },
         "notify_org_text_msg", groupText("s6", "org_id", "o2"), "OrgMemberChat", {Effect::Sound}},
        {"an organisation without the user's member row gives the ordinary notice",
         [&] { orgWithBell("o3", std::nullopt); }, "notify_org_text_msg",
         groupText("s7", "org_id", "o3"), "OrgMemberChat", {Effect::Sound}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        effects.clear();
        server.push(c.route, c.content, {{"ack_id", QStringLiteral("s%1").arg(++n)}});
        ASSERT_TRUE(waitForAcks(n));
        const QString msgId = c.content.value("msg_id").toString();
        for (const QString& table : {QStringLiteral("UserChat"), QStringLiteral("QunMemberChat"),
                                     QStringLiteral("OrgMemberChat")})
            EXPECT_EQ(rowsOf(table, msgId), table == c.table ? 1 : 0) << table.toStdString();
        // Item by item: QList's == hands lists of plain values to memcmp, also an empty one
        // whose data pointer is null (undefined behaviour).
        EXPECT_THAT(effects, testing::ElementsAreArray(c.effects));
    }
}

TEST_F(PushEntryTest, OwnMessageFromAnotherDeviceIsFiledUnderThePartner) {
    QVariantMap content = textContent("m3", kMe);
    content.insert("opt_uid", "2002");
    server.push("notify_text_msg", content, {{"ack_id", "a1"}});
    ASSERT_TRUE(waitForAcks(1));
    const MessagePtr stored = UserChat::getUserMessageByMessageId("m3");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->u_org_qun_Id, "2002");
    EXPECT_TRUE(stored->isMyMessage);
    EXPECT_TRUE(effects.isEmpty());
}

TEST_F(PushEntryTest, OfflinePushesRingNoBell) {
    // Replayed from the push box, and pushed live but marked offline.
    session.didReceivePushBody(link.get(),
                               {{"type", "notify_text_msg"}, {"content", textContent("m4", "2002")},
                                {"ack_id", "a1"}},
                               true);
    server.push("notify_text_msg", textContent("m5", "2002"), {{"ack_id", "a2"}, {"offline", true}});
    ASSERT_TRUE(waitForAcks(2));
    EXPECT_TRUE(UserChat::getUserMessageByMessageId("m4"));
    EXPECT_TRUE(UserChat::getUserMessageByMessageId("m5"));
    EXPECT_TRUE(effects.isEmpty());
}

TEST_F(PushEntryTest, BadBodiesAreAcknowledgedAndDroppedOrStored) {
    struct Case {
        const char* name;
        QVariantMap body;
        QString table;  // where the message must be, "" for nowhere
        QString msgId;
        int seq;
    };
    QVariantMap seqAsText = textContent("b3", "2002");
    seqAsText.insert("msg_seq", "12");
    const QList<Case> cases{
        {"no content", {{"type", "notify_text_msg"}}, "", "", 0},
        {"content not an object", {{"type", "notify_text_msg"}, {"content", "x"}}, "", "", 0},
        {"no type", {{"content", textContent("b2", "2002")}, {"sync_tag", "s-7"}}, "", "b2", 0},
        {"sequence as text", {{"type", "notify_text_msg"}, {"content", seqAsText}}, "UserChat", "b3", 12},
        {"unknown organisation",
         {{"type", "notify_org_text_msg"},
          {"content", QVariantMap{{"msg_id", "b4"}, {"org_id", "o-none"}, {"my_uid", "2002"}, {"content", "x"}}}},
         "",
         "b4",
         0},
        {"unknown route", {{"type", "notify_something_new"}, {"content", QVariantMap{{"a", 1}}}}, "", "", 0},
    };
    int n = 0;
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        c.body.insert("ack_id", QStringLiteral("b%1").arg(++n));
        server.pushBody(c.body);
        ASSERT_TRUE(waitForAcks(n));
        EXPECT_EQ(acks().last(), QStringLiteral("b%1").arg(n));
        if (!c.msgId.isEmpty()) {
            for (const QString& table : {QStringLiteral("UserChat"), QStringLiteral("OrgMemberChat")}) {
                EXPECT_EQ(rowsOf(table, c.msgId), table == c.table ? 1 : 0) << table.toStdString();
            }
        }
        if (c.seq) {
            EXPECT_EQ(UserChat::getUserMessageByMessageId(c.msgId)->messageSeq, c.seq);
        }
    }
    // A chat push without "msg_id" can be neither de-duplicated nor referenced: acknowledged
    // and dropped, as a page drops such entries, and its conversation row is not touched.
    QVariantMap noId = textContent("", "2003");
    noId.remove("msg_id");
    server.pushBody({{"type", "notify_text_msg"}, {"content", noId}, {"ack_id", "no-id"}});
    ASSERT_TRUE(waitUntil([&] { return acks().contains("no-id"); }));
    EXPECT_EQ(DBDataAccess::shareInstance()
                  ->ExecuteQueryWithParam("SELECT COUNT(*) AS n FROM UserChat WHERE IFNULL(messageId,'')=''", {})
                  .first().toMap().value("n").toInt(), 0);
    EXPECT_FALSE(MessageManage_New::getModelByOptId("2003", categoryValue(ConversationCategory::User)));
    // A body without a route still hands over its sync tag.
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("sync_tag" + kMe).value_or(""), "s-7");
    EXPECT_TRUE(effects.count(PlayNoticeSound::Effect::Sound) == 1);  // the stored text only
}

TEST_F(PushEntryTest, PushBoxAndConversationFetchReplayAsOfflineNotices) {
    struct Case {
        const char* name;
        QString route;
        std::function<void(GetData&, GetDataCallback)> fetch;
    };
    const QList<Case> cases{
        {"push box", kPushBox,
         [](GetData& s, GetDataCallback cb) { s.getPushBox(QString(), false, std::move(cb)); }},
        {"conversation fetch", GetData::kConversationRoute,
         [](GetData& s, GetDataCallback cb) { s.getConversationMsg(std::move(cb)); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString msgId = QStringLiteral("r%1").arg(++n);
        const QVariantMap body{{"type", "notify_text_msg"},
                               {"content", textContent(msgId, "2002")},
                               {"ack_id", "box-" + msgId}};
        const QVariantMap notice{{"to_org_id", "o1"}, {"notice_board_id", msgId}};
        server.replyTo(c.route,
                       ok(QVariantMap{
                           {"push_box",
                            QVariantMap{{"system", QVariantMap{{"unread_list", QVariantList{body}}}},
                                        {"message",
                                         QVariantMap{{"org_notice_board",
                                                      QVariantMap{{"o1", QVariantMap{{"latest_msg",
                                                                                      QVariantMap{{"content", notice},
                                                                                                  {"type", "notify_org_notice_board_text2"}}}}}}}}}}},
                           {"sync_tag", "s-" + msgId}}));
        QVariantList filed;
        GetDataHooks::update([&](GetDataHooks& h) {
            h.resolveAnnouncement = [&](const QVariantMap& m) { filed << m; };
        });
        bool called = false;
        c.fetch(session, [&](const QVariant&) { called = true; });
        ASSERT_TRUE(waitUntil([&] { return called; }));
        EXPECT_TRUE(UserChat::getUserMessageByMessageId(msgId));
        EXPECT_TRUE(waitUntil([&] { return acks().contains("box-" + msgId); }));
        EXPECT_EQ(filed, QVariantList{notice});
        EXPECT_EQ(platform::UserDefaults::standard().stringForKey("sync_tag" + kMe).value_or(""),
                  "s-" + msgId);
        GetDataHooks::update([](GetDataHooks& h) { h.resolveAnnouncement = nullptr; });
    }
    EXPECT_TRUE(effects.isEmpty());
}

// A box that is refused, cannot be read or never comes still answers the login once, so the
// session goes on; the tag stays, so the next connect asks for the box again.
TEST_F(PushEntryTest, FailedBoxAnswersTheLoginOnceAndKeepsTheTag) {
    struct Case {
        const char* name;
        QString route;
        QString alert;
        std::function<void(GetData&, GetDataCallback)> fetch;
        // How the server fails the request it got.
        std::function<void(testsupport::TestServer&)> fail;
    };
    auto nothing = [](testsupport::TestServer&) {};
    const QList<Case> cases{
        {"refused", kPushBox, GetData::kPushBoxFailText,
         [](GetData& s, GetDataCallback cb) { s.getPushBox(QString(), false, std::move(cb)); },
         nothing},
        {"undecodable", kPushBox, GetData::kPushBoxFailText,
         [](GetData& s, GetDataCallback cb) { s.getPushBox(QString(), false, std::move(cb)); },
         [](testsupport::TestServer& s) { s.sendTextBytes("{\"id\": \"1\", \"body\": {broken"); }},
        {"no reply, push box", kPushBox, GetData::kPushBoxFailText,
         [](GetData& s, GetDataCallback cb) { s.getPushBox(QString(), false, std::move(cb)); },
         nothing},
        {"no reply, conversations", GetData::kConversationRoute, GetData::kConversationFailText,
         [](GetData& s, GetDataCallback cb) { s.getConversationMsg(std::move(cb)); },
         nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        platform::UserDefaults::standard().setObject(QStringLiteral("s-1"), "sync_tag" + kMe);
        const bool refused = QString::fromLatin1(c.name) == QLatin1String("refused");
        server.onRoute(c.route, [refused](const testsupport::WsFrame&) -> std::optional<QVariantMap> {
            if (refused) return QVariantMap{{"code", 500}, {"error_string", "busy"}};
            return std::nullopt;
        });
        session.setIsLogin_ing(true);
        int calls = 0;
        c.fetch(session, [&](const QVariant&) { ++calls; });
        ASSERT_TRUE(server.waitForFrame(c.route));
        c.fail(server);
        if (!refused) clock.advance(GetData::kMessageTimeoutMs + 1000);
        ASSERT_TRUE(waitUntil([&] { return calls > 0; }));
        clock.advance(GetData::kMessageTimeoutMs + 1000);  // a late time-out adds nothing
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(session.isLogin_ing());
        EXPECT_EQ(shown.count("alert:" + c.alert), 1);
        EXPECT_EQ(platform::UserDefaults::standard().stringForKey("sync_tag" + kMe).value_or(""), "s-1");
    }
}

TEST_F(PushEntryTest, MemberChangesTellTheOrganisationScreens) {
    CD_OrganizationManager::saveWithDictionary({{"org_id", "o1"}, {"org_name", "协会"}});
    QStringList synced;
    GetDataHooks::update([&](GetDataHooks& h) {
        h.syncOrganizationUserPhone = [&](const QString& orgId) { synced << orgId; };
    });
    struct Case {
        QString about;
        QStringList expected;
    };
    for (const Case& c : {Case{"3003", {"postOrganizationManageChanged"}},
                          Case{kMe, {"postOrganizationManageChanged", "kPostContactRefreshOrganizationAll"}}}) {
        SCOPED_TRACE(c.about.toStdString());
        PostRecorder posts({"postOrganizationManageChanged", "kPostContactRefreshOrganizationAll"});
        session.didReceivePushBody(link.get(),
                                   {{"type", "notify_org_user_level_changed"},
                                    {"content", QVariantMap{{"org_id", "o1"},
                                                            {"my_uid", "2002"},
                                                            {"opt_uid", c.about},
                                                            {"org_user_level", 300}}}},
                                   false);
        EXPECT_EQ(posts.names(), c.expected);
    }
    EXPECT_EQ(synced, (QStringList{"o1", "o1"}));

    // A change of chat mode is stored and tells an open chat of the organisation, which
    // re-judges its speaking rights by that notice.
    PostRecorder posts({"postOrganizationManageChanged", "kPostContactRefreshOrganizationAll"});
    session.didReceivePushBody(link.get(),
                               {{"type", "notify_org_chat_mode_changed"},
                                {"content", QVariantMap{{"org_id", "o1"}, {"chat_mode", 2}}}},
                               false);
    EXPECT_EQ(posts.names(), (QStringList{"postOrganizationManageChanged", "kPostContactRefreshOrganizationAll"}));
    ASSERT_FALSE(posts.posts.isEmpty());
    EXPECT_EQ(posts.posts.first().object.toString(), "notify_org_chat_mode_changed");
    EXPECT_EQ(CD_OrganizationManager::getOrganizationByOrgId("o1")->chat_mode(), 2);
    EXPECT_EQ(CD_OrganizationManager::getOrganizationByOrgId("o1")->org_name(), "协会");
}

}  // namespace
