// The message list of the group and activity chats: activity pages through the stored table
// and the activity store, the all-loaded rule, server pages of one conversation only, live
// messages of this conversation (re-stamped on a copy), and deletions.
#include <gtest/gtest.h>

#include "features/Chat/Group/ActivityChatPage.h"
#include "features/Chat/Group/GroupChatModel.h"
#include "basescreens/ChatScreenServices.h"
#include "basescreens/GroupChatSeams.h"
#include "stores/CD_MessageManager.h"
#include "stores/DBDataAccess.h"
#include "stores/MessageManage_New.h"
#include "TestHelpers.h"
#include "notices/NoticesTestSupport.h"
#include "stores/ConversationCategory.h"
#include "RecordSeeds.h"

namespace {

MessagePtr chatMessage(const QString& id, const QString& conversation, double time, int kind = 3) {
    auto m = testsupport::MessageSeed{.messageId = id,
                                      .conversationId = conversation,
                                      .textContent = "text " + id,
                                      .msgTimestamp = time,
                                      .isRead = false}.make();
    m->communicateType = kind;
    return m;
}

struct Recorder {
    QList<std::pair<bool, bool>> reloads;  // allLoaded, keepPosition
    QList<bool> scrolls;
    QList<bool> loading;
    bool lastVisible = true;
    bool headerLoading = false;
    bool fromBackground = false;
    QList<QVariantMap> activityPages;
    std::function<void(const QList<MessagePtr>&)> pendingPage;
    QList<std::tuple<QString, int, int>> serverPages;
    QList<ChatPageKey> pageKeys;

    GroupChatModel::Events events() {
        GroupChatModel::Events e;
        e.reload = [this](bool all, bool keep) { reloads.append({all, keep}); };
        e.scrollToBottom = [this](bool animated) { scrolls.append(animated); };
        e.lastBubbleVisible = [this] { return lastVisible; };
        e.headerLoading = [this] { return headerLoading; };
        e.showLoading = [this](bool on) { loading.append(on); };
        e.takeFromBackground = [this] {
            const bool was = fromBackground;
            fromBackground = false;
            return was;
        };
        return e;
    }
    void install() {
        GroupChatSeams::update([this](GroupChatSeams& s) {
            s.getActivityListByPage = [this](const QVariantMap& params,
                                             std::function<void(const QList<MessagePtr>&)> done) {
                activityPages.append(params);
                pendingPage = std::move(done);
            };
        });
        ChatScreenServices::shared().requestPage = [this](const QString& id, int page, int kind,
                                                           const ChatPageKey& before) {
            serverPages.append({id, page, kind});
            pageKeys.append(before);
        };
    }
};

class GroupChatModelTest : public noticetest::SignedInTest {
protected:
    void SetUp() override {
        SignedInTest::SetUp();
        rec.install();
    }
    void TearDown() override {
        GroupChatSeams::reset();
        ChatScreenServices::reset();
        SignedInTest::TearDown();
    }
    void addRows(const QString& activity, int count, qint64 firstTime = 1000) {
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(DBDataAccess::shareInstance()->ExecuteUpdateWithArray(
                "INSERT INTO ActivityChat(msg_id, msg_type, my_uid, send_uid, activity_id, "
                "msg_content, time) VALUES(?,55,?,'2',?,'x',?)",
                // A message id is one activity's: the table keeps one row per id and reader.
                {QStringLiteral("%1-r%2").arg(activity).arg(firstTime + i), uid_, activity,
                 QString::number(firstTime + i)}));
        }
    }
    Recorder rec;
};

TEST_F(GroupChatModelTest, ActivityPagesAskBoundPagesOfTen) {
    addRows("act", 25);
    GroupChatModel model(9, "act", uid_, rec.events());
    model.loadFirstPage();
    EXPECT_EQ(model.messages().size(), 10);
    EXPECT_FALSE(model.allLoaded());
    ASSERT_EQ(rec.activityPages.size(), 1);
    const QVariantMap first = rec.activityPages.first();
    EXPECT_EQ(first.value("activity_id").toString(), "act");
    EXPECT_EQ(first.value("my_uid").toString(), uid_);
    EXPECT_EQ(first.value("page_index").metaType().id(), QMetaType::Int);
    EXPECT_EQ(first.value("page_index").toInt(), 0);
    EXPECT_EQ(first.value("page_size").toInt(), 10);
    // The overlay shows for the first load and goes with the first refresh.
    EXPECT_EQ(rec.loading.first(), true);
    EXPECT_EQ(rec.loading.last(), false);
    EXPECT_EQ(rec.scrolls, QList<bool>{true});

    // The server answers with what the store already has: nothing new, so all loaded.
    QList<MessagePtr> again;
    for (const auto& m : model.messages()) again.append(std::make_shared<Message>(*m));
    rec.pendingPage(again);
    EXPECT_EQ(model.messages().size(), 10);
    EXPECT_TRUE(model.allLoaded());

    model.loadMoreData();
    model.loadMoreData();
    EXPECT_EQ(model.messages().size(), 25);
    EXPECT_FALSE(model.allLoaded());
    EXPECT_EQ(rec.activityPages.last().value("page_index").toInt(), 2);
    model.loadMoreData();
    EXPECT_TRUE(model.allLoaded());
    // Only the first refresh scrolls.
    EXPECT_EQ(rec.scrolls.size(), 1);
}

TEST_F(GroupChatModelTest, NineOrFewerShownAreAllLoadedAndAMatchingRecordSkipsTheServer) {
    addRows("small", 9);
    openObjectStore();
    CD_MessagePageInfoManager::saveWithCategory(
        32, "small", {{"begin_time", 1000}, {"end_time", 1008}, {"msg_count", 9}});
    GroupChatModel model(9, "small", uid_, rec.events());
    model.loadFirstPage();
    EXPECT_EQ(model.messages().size(), 9);
    EXPECT_TRUE(model.allLoaded());
    EXPECT_TRUE(rec.activityPages.isEmpty());

    // An answer for a screen that has gone is dropped.
    addRows("gone", 3);
    {
        GroupChatModel closed(9, "gone", uid_, rec.events());
        closed.loadFirstPage();
    }
    ASSERT_TRUE(rec.pendingPage);
    rec.pendingPage({chatMessage("late", "gone", 99, 9)});
}

TEST_F(GroupChatModelTest, PagesOfThisConversationOnlyAndEachMessageOnce) {
    GroupChatModel model(3, "q1", uid_, rec.events());
    model.loadFirstPage();
    ASSERT_EQ(rec.serverPages.size(), 1);
    EXPECT_EQ(rec.serverPages.first(), std::make_tuple(QString("q1"), 0, 3));

    const QList<MessagePtr> page{chatMessage("a", "q1", 10), chatMessage("b", "q1", 20)};
    const QVariantMap info{{"communicateType", 3}, {"u_org_qun_Id", "q1"}};
    model.takePage(QVariantMap{{"0", QVariant::fromValue(page)}}, info);
    // The server's page repeats the local one and is short: everything is loaded.
    QVariantList again{QVariant::fromValue(chatMessage("a", "q1", 10)),
                       QVariant::fromValue(chatMessage("b", "q1", 20))};
    model.takePage(QVariantMap{{"1", again}}, info);
    EXPECT_EQ(model.messages().size(), 2);
    EXPECT_TRUE(model.allLoaded());
    // Another qun's page, or the same id of another kind, is not this screen's.
    model.takePage(QVariantMap{{"1", QVariant::fromValue(QList<MessagePtr>{chatMessage("x", "q2", 5)})}},
                   {{"communicateType", 3}, {"u_org_qun_Id", "q2"}});
    model.takePage(QVariantMap{{"1", QVariant::fromValue(QList<MessagePtr>{chatMessage("y", "q1", 6)})}},
                   {{"communicateType", 1}, {"u_org_qun_Id", "q1"}});
    EXPECT_EQ(model.messages().size(), 2);

    model.loadMoreData();
    EXPECT_EQ(rec.serverPages.last(), std::make_tuple(QString("q1"), 1, 3));
    EXPECT_EQ(rec.pageKeys.last().messageId, "a") << "an older page is read from before the oldest shown";
    EXPECT_TRUE(rec.pageKeys.first().isNull());
}

// Each page comes twice (stored, then the server's copy). After a pull the second copy must not
// throw the reader back to the bottom; a first page, or one with newer messages, does go there.
TEST_F(GroupChatModelTest, APagesSecondCopyLeavesThePlaceAfterAPull) {
    GroupChatModel model(3, "q1", uid_, rec.events());
    const QVariantMap info{{"communicateType", 3}, {"u_org_qun_Id", "q1"}};
    auto pageOf = [](const QString& key, QList<MessagePtr> list) {
        return QVariantMap{{key, QVariant::fromValue(list)}};
    };
    model.takePage(pageOf("0", {chatMessage("c", "q1", 30), chatMessage("d", "q1", 40)}), info);
    ASSERT_EQ(rec.scrolls.size(), 1) << "a first page shows the newest message";

    struct Case {
        const char* name;
        QList<MessagePtr> page;
        bool keep;
        bool scrolls;
    };
    model.loadMoreData();
    rec.headerLoading = true;
    model.takePage(pageOf("0", {chatMessage("a", "q1", 10)}), info);  // the stored copy ends the pull
    rec.headerLoading = false;
    const Case cases[] = {
        {"the server's copy repeats it", {chatMessage("a", "q1", 10)}, false, false},
        {"only the server's copy brings an older message", {chatMessage("b", "q1", 20)}, true, false},
        {"a newer message arrives with a page", {chatMessage("e", "q1", 50)}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype scrollsBefore = rec.scrolls.size();
        model.takePage(pageOf("0", c.page), info);
        EXPECT_EQ(rec.reloads.last().second, c.keep);
        EXPECT_EQ(rec.scrolls.size() > scrollsBefore, c.scrolls);
    }
    EXPECT_EQ(model.messages().size(), 5);
}

TEST_F(GroupChatModelTest, LiveMessagesOfThisConversationSortLastOnACopy) {
    GroupChatModel model(3, "q1", uid_, rec.events());
    model.takePage(QVariantMap{{"0", QVariant::fromValue(QList<MessagePtr>{chatMessage("a", "q1", 100)})}}, {});
    // Older pages are still to come: a notice of a stored message older than the page is left to
    // the pull, which brings it in its place; put at the bottom now it would stay there.
    model.takeLiveMessage(chatMessage("older", "q1", 50), 2);
    EXPECT_EQ(model.messages().size(), 1);
    model.takePage(QVariantMap{{"1", QVariant::fromValue(QList<MessagePtr>{chatMessage("a", "q1", 100)})}}, {});
    ASSERT_TRUE(model.allLoaded());
    rec.scrolls.clear();

    const MessagePtr foreign = chatMessage("f", "q2", 50);
    model.takeLiveMessage(foreign, 2);
    EXPECT_EQ(foreign->msgTimestamp, 50);  // another chat's record is not touched
    EXPECT_EQ(model.messages().size(), 1);

    const MessagePtr late = chatMessage("late", "q1", 50);
    model.takeLiveMessage(late, 2);
    ASSERT_EQ(model.messages().size(), 2);
    EXPECT_EQ(model.messages().last()->msgTimestamp, 101);
    EXPECT_EQ(late->msgTimestamp, 50);
    EXPECT_EQ(rec.scrolls, QList<bool>{true});

    // The same message again (sent, then received) shows once.
    model.takeLiveMessage(late, 1);
    model.takeLiveMessage(chatMessage("late", "q1", 50), 0);
    EXPECT_EQ(model.messages().size(), 2);

    // While reading older history a received message does not scroll; an own one does.
    rec.lastVisible = false;
    model.takeLiveMessage(chatMessage("r", "q1", 200), 2);
    EXPECT_EQ(rec.scrolls.size(), 1);
    model.takeLiveMessage(chatMessage("s", "q1", 300), 1);
    EXPECT_EQ(rec.scrolls.size(), 2);

    // After a return to the foreground the next message reloads page 0 instead.
    rec.fromBackground = true;
    model.takeLiveMessage(chatMessage("t", "q1", 400), 2);
    EXPECT_EQ(model.messages().size(), 4);
    EXPECT_EQ(rec.serverPages.last(), std::make_tuple(QString("q1"), 0, 3));
}

TEST_F(GroupChatModelTest, ClearingAChatHidesOnlyItsOwnConversationRow) {
    // The demo seed has an organisation "1" and a qun "1".
    MessageModel_New org, qun;
    org.opt_id = qun.opt_id = "1";
    org.categoryId = categoryValue(ConversationCategory::Organization);
    qun.categoryId = categoryValue(ConversationCategory::Qun);
    EXPECT_TRUE(MessageManage_New::insertModel(org));
    EXPECT_TRUE(MessageManage_New::insertModel(qun));
    GroupChatModel model(3, "1", uid_, rec.events());
    model.deleteAll();
    ASSERT_TRUE(testsupport::waitUntil([] { return MessageManage_New::getModelByOptId("1", categoryValue(ConversationCategory::Qun))->deleted == 1; }));
    EXPECT_EQ(MessageManage_New::getModelByOptId("1", categoryValue(ConversationCategory::Organization))->deleted, 0);
}

TEST_F(GroupChatModelTest, DeletionsRemoveShownMessages) {
    GroupChatModel model(3, "q1", uid_, rec.events());
    model.takePage(QVariantMap{{"0", QVariant::fromValue(QList<MessagePtr>{
                                          chatMessage("a", "q1", 100), chatMessage("b", "q1", 200)})}},
                   {});
    model.deleteOne("unknown");
    model.deleteOne(QString());
    EXPECT_EQ(model.messages().size(), 2);
    model.deleteOne("b");
    ASSERT_EQ(model.messages().size(), 1);
    EXPECT_EQ(model.messages().first()->messageId, "a");
    model.deleteAll();
    EXPECT_TRUE(model.messages().isEmpty());
    EXPECT_TRUE(model.allLoaded());
}

}  // namespace
