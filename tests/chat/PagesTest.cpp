// Conversation pages: when the local page answers alone, what the server's page becomes, and
// the notification the chat screens get.
#include "ChatTestSupport.h"
#include "stores/CD_Message.h"
#include "stores/CD_MessageManager.h"
#include "stores/ConversationCategory.h"
#include "RecordSeeds.h"

using namespace chattest;
using testsupport::waitUntil;

namespace {

// The route a page request takes for a one-to-one chat. The tests count its frames to see whether
// the session asked the server.
const QString kO2OPage = QStringLiteral("api.msgHandler.get_o2o_msg_list_by_page");

// The helpers set up the two things page zero is judged by, the stored rows and the page record,
// and take apart what the session posts. A test that stores rows without calling pageRecord
// therefore has a local page that still needs the server.
class PagesTest : public ChatTest {
protected:
    // count stored messages of the one-to-one chat, times 1000, 2000, ...
    void storeLocal(const QString& uid, int count, quint64 contentType = 1) {
        // Row i gets id "uid-i" and time 1000 * i, so storeLocal("800", 12) stores 800-1 to 800-12
        // at times 1000 to 12000. A count of 0 stores nothing.
        for (int i = 1; i <= count; ++i) {
            MessagePtr m = testsupport::MessageSeed{.messageId = QStringLiteral("%1-%2").arg(uid).arg(i),
                                                    .messageSeq = i,
                                                    .conversationId = uid,
                                                    .contentType = contentType,
                                                    .textContent = "t",
                                                    .msgTimestamp = 1000.0 * i,
                                                    .isRead = false}.make();
            // Set before the upsert, which is given nothing but the message to tell which chat it
            // belongs to.
            m->communicateType = 1;
            // A fatal assertion needs a function returning void, and it leaves only this helper:
            // the calling test runs on, already marked as failed.
            ASSERT_TRUE(ChatTables::upsertMessage(*m));
        }
    }
    void pageRecord(const QString& uid, double begin, double end, int count) {
        // The 2 is the category the session looks the record up under for a one-to-one chat. Under
        // another one the "exact record" case would find no record and ask the server.
        const auto info = CD_MessagePageInfoManager::saveWithCategory(
            2, uid, {{"begin_time", begin}, {"end_time", end}, {"msg_count", count}});
        ASSERT_TRUE(info);
        info->save();
    }
    static QVariantMap entry(const QString& id, int type, double time, const QVariantMap& more = {}) {
        QVariantMap e{{"msg_id", id}, {"msg_seq", 1}, {"my_uid", "70"}, {"type", type},
                      {"content", "c-" + id}, {"time", time}};
        // insert replaces a value already there, so more can override a default: {"time",
        // "yesterday"} takes the place of the numeric time passed in.
        for (auto it = more.cbegin(); it != more.cend(); ++it) e.insert(it.key(), it.value());
        return e;
    }
    // The messages of the n-th page notification and its load-over key.
    QPair<QString, QVariantList> page(int n) {
        const auto list = posts.posts(GetData::kPostChatMessagesListToUI);
        // Too few notifications give an empty pair, so the caller's expectation fails instead of
        // the index running past the end.
        if (n >= list.size()) return {};
        // The object is a map whose key is the load-over mark, "0" or "1", and whose value is the
        // message list. firstKey() and first() need it to be non-empty.
        const QVariantMap object = list[n].object.toMap();
        return {object.firstKey(), object.first().toList()};
    }
};

}  // namespace

// The local page must agree with the record in count, oldest time and newest time. The three
// "other" cases each break just one of these, to show that a single mismatch is enough to ask.
TEST_F(PagesTest, PageZeroSkipsTheServerOnlyOnAnExactRecord) {
    struct Case {
        const char* name;
        int local;          // stored messages
        double begin, end;  // the record; < 0: no record
        int count;
        // Whether a request for the chat under test must reach the server, the sentinel's own not
        // counted.
        bool asks;
    };
    // With 12 stored messages, page 0 holds times 3000 (oldest) to 12000 (newest), 10 of them.
    const Case cases[] = {
        {"exact record", 12, 3000, 12000, 10, false},
        {"other count", 12, 3000, 12000, 9, true},
        {"other oldest time", 12, 2000, 12000, 10, true},
        {"other newest time", 12, 3000, 12001, 10, true},
        {"no record", 12, -1, -1, 0, true},
        {"nothing stored", 0, 0, 0, 0, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A uid of its own for each case, 800 to 805, keeps the rows and record of one case out of
        // the next.
        const QString uid = QString::number(800 + n++);
        storeLocal(uid, c.local);
        // The "nothing stored" case passes zeros, not -1, so it does write a record. That record
        // agrees with the empty chat, and the server must be asked all the same.
        if (c.begin >= 0) pageRecord(uid, c.begin, c.end, c.count);
        server.clearFrames();
        // The posts of earlier cases are not cleared, unlike the frames, so only the difference
        // from this count belongs to the case.
        const int before = posts.count(GetData::kPostChatMessagesListToUI);
        // The second argument is the page index, counted from 0, and the third the communicate
        // type.
        session.getMessagesListBy_u_org_qun_Id(uid, 0, 1);
        // A chat with nothing stored always asks; its request arrives after any of this one.
        session.getMessagesListBy_u_org_qun_Id("sentinel", 0, 1);
        ASSERT_TRUE(waitUntil([&] {
            const auto frames = server.frames(kO2OPage);
            return !frames.isEmpty() && frames.last().body.value("opt_uid") == "sentinel";
        }));
        // One frame is the sentinel's, so 1 means that the chat under test sent nothing.
        EXPECT_EQ(server.frames(kO2OPage).size(), c.asks ? 2 : 1);
        EXPECT_EQ(posts.count(GetData::kPostChatMessagesListToUI) - before, c.local ? 1 : 0)
            << "the local page is posted at once when there is one";
    }
}

TEST_F(PagesTest, LaterPagesAlwaysAskAndPostTwice) {
    // At ten to a page, 25 rows fill page 1 and leave five for page 2, so the local page comes
    // back full.
    storeLocal("90", 25);
    server.replyTo(kO2OPage, {{"code", 200},
                              {"data", QVariantMap{{"msg_list", QVariantList{entry("s1", 2, 10.0)}}}}});
    session.getMessagesListBy_u_org_qun_Id("90", 1, 1);
    const auto frame = server.waitForFrame(kO2OPage);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body.value("page_index").toInt(), 1);
    EXPECT_EQ(frame->body.value("page_size").toInt(), 10);
    EXPECT_EQ(frame->body.value("opt_uid"), "90");
    // The first notification is the local page, posted without waiting for the server; the second
    // is made from its answer.
    ASSERT_TRUE(waitUntil([&] { return posts.count(GetData::kPostChatMessagesListToUI) == 2; }));
    EXPECT_EQ(page(0).first, "0");
    EXPECT_EQ(page(0).second.size(), 10);
    EXPECT_EQ(page(1).first, "1") << "fewer than a page: nothing older";
    // The object holds only the load-over key and the messages, so the chat they belong to travels
    // in the userInfo.
    const auto info = posts.posts(GetData::kPostChatMessagesListToUI)[1].userInfo;
    EXPECT_EQ(info.value(GetData::kPageCommunicateTypeKey).toInt(), 1);
    EXPECT_EQ(info.value(GetData::kPageConversationIdKey), "90");
}

// The server's type numbers are not the stored content types: 50 is stored as 4, with its
// video_url in image_url, and the unknown 99 becomes a text (1) with a fixed notice. A file's text
// is its name, not its content.
TEST_F(PagesTest, ServerPageEntriesAsStored) {
    // A voice message the user has played, stored before.
    MessagePtr played = testsupport::MessageSeed{.messageId = "v1",
                                                 .messageSeq = 1,
                                                 .conversationId = "91",
                                                 .contentType = 3,
                                                 .textContent = "v",
                                                 .msgTimestamp = 5.0,
                                                 .audioLength = 2}.make();
    played->communicateType = 1;
    ASSERT_TRUE(ChatTables::upsertMessage(*played));
    // Six entries, of which four may survive. The one without an id is written out by hand because
    // entry() always sets msg_id.
    const QVariantList list{
        entry("v1", 6, 5.0),
        entry("vid", 50, 4.0, {{"video_url", "http://v/x"}}),
        entry("odd", 99, 3.0),
        entry("f1", 8, 2.0, {{"name", "doc.pdf"}}),
        QVariantMap{{"type", 2}, {"time", 1.0}, {"content", "no id"}},
        entry("bad-time", 2, 0, {{"time", "yesterday"}}),
    };
    server.replyTo(kO2OPage, {{"code", 200}, {"data", QVariantMap{{"msg_list", list},
                                                                  {"begin_time", 2.0},
                                                                  {"end_time", 5.0},
                                                                  {"msg_count", 4}}}});
    session.getMessagesListBy_u_org_qun_Id("91", 0, 1);
    // The stored voice message alone makes a local page, so the server's page is the second
    // notification, page(1).
    ASSERT_TRUE(waitUntil([&] { return posts.count(GetData::kPostChatMessagesListToUI) == 2; }));
    const QVariantList shown = page(1).second;
    ASSERT_EQ(shown.size(), 4) << "entries without an id or a numeric time are left out";
    // Keyed by id so that the checks don't depend on the order of the page. The ids used below
    // must exist: operator[] on a missing key would insert a null pointer, which is then
    // dereferenced.
    QHash<QString, MessagePtr> byId;
    for (const QVariant& v : shown) {
        const MessagePtr m = v.value<MessagePtr>();
        byId.insert(m->messageId, m);
    }
    // The server's entry for v1 says nothing about having been played, so the mark can only come
    // from the row stored before.
    EXPECT_TRUE(byId["v1"]->isRead) << "the played mark survives";
    EXPECT_EQ(byId["vid"]->contentType, 4u);
    EXPECT_EQ(byId["vid"]->image_url, "http://v/x");
    EXPECT_EQ(byId["odd"]->contentType, 1u);
    EXPECT_EQ(byId["odd"]->textContent, "当前版本不支持该消息类型");
    EXPECT_EQ(byId["f1"]->textContent, "doc.pdf");
    // Four rows, not five: the server's v1 updates the stored row with the same id.
    EXPECT_EQ(userRows("91").size(), 4);
    // The begin_time, end_time and msg_count of the answer are what a later page zero is compared
    // with.
    const auto record = CD_MessagePageInfoManager::getMsgPageInfoByCategory(categoryValue(ConversationCategory::User), "91");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->msg_count(), 4);
}

TEST_F(PagesTest, RefusedPageAlertsAndKeepsTheStore) {
    storeLocal("92", 3);
    server.replyTo(kO2OPage, {{"code", 500}});
    session.getMessagesListBy_u_org_qun_Id("92", 0, 1);
    ASSERT_TRUE(waitUntil([&] { return !alerts.isEmpty(); }));
    EXPECT_EQ(alerts, QStringList{"alert:请求失败，请重试！"});
    // The one notification is the local page, posted before the refusal came; the refusal adds
    // none.
    EXPECT_EQ(posts.count(GetData::kPostChatMessagesListToUI), 1);
    EXPECT_EQ(userRows("92").size(), 3);
    // With no record left by the refusal, the next opening of page zero asks the server again.
    EXPECT_FALSE(CD_MessagePageInfoManager::getMsgPageInfoByCategory(categoryValue(ConversationCategory::User), "92"));
}
