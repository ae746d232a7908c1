// The shown bubbles of a chat, kept indexed: after every step (pages, sends whose ids and time
// change on the record and then by the refresh, failures, deletions, clearing) each question
// is answered as a scan of every shown bubble answers it.
#include "ChatScreenFixture.h"

#include <random>

#include "features/Chat/ChatBubbleList.h"

namespace {

// The rule, read the slow way.
bool bubbleListScanSame(const Message& shown, const Message& incoming) {
    if (&shown == &incoming) return true;
    if (incoming.messageId.isEmpty() && incoming.succeedMessageId.isEmpty())
        return shown.messageId.isEmpty() && shown.msgTimestamp == incoming.msgTimestamp;
    for (const QString& id : {incoming.messageId, incoming.succeedMessageId})
        if (!id.isEmpty() && (id == shown.messageId || id == shown.succeedMessageId)) return true;
    return false;
}

bool bubbleListScanContains(const ChatBubbleList& list, const Message& m) {
    for (const MsgBubbleDataPtr& b : list.messageData())
        if (b->nowMessageRecord() && bubbleListScanSame(*b->nowMessageRecord(), m)) return true;
    return false;
}

MsgBubbleDataPtr bubbleListScanFind(const ChatBubbleList& list, const QString& id) {
    for (const MsgBubbleDataPtr& b : list.messageData()) {
        const Message* m = b->nowMessageRecord();
        if (!id.isEmpty() && m && (m->messageId == id || m->succeedMessageId == id)) return b;
    }
    return nullptr;
}

}  // namespace

TEST_F(ChatScreenFixture, TheShownBubblesIndexAnswersAsAScanOfThemAll) {
    ChatBubbleList list;
    std::mt19937 random(20260301);
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const double base = double(QDateTime(QDate(2026, 3, 1), QTime(10, 0)).toMSecsSinceEpoch());
    QStringList ids;  // every id seen, for the questions
    for (int i = 0; i < 24; ++i) ids << QString("m%1").arg(i);
    std::vector<MessagePtr> inFlight;  // own messages shown while sent
    int served = 0;

    const auto message = [&] {
        // Ids from a small pool, so that doubles come; some without any id, at a few times.
        const QString id = pick(8) == 0 ? QString() : ids[pick(24)];
        MessagePtr m = textMessage(id, "消息", "10:00", {.mine = pick(2) == 0, .sent = pick(5) != 0});
        m->msgTimestamp = base + 60000.0 * pick(6);
        return m;
    };
    for (int step = 0; step < 600; ++step) {
        SCOPED_TRACE(step);
        switch (pick(10)) {
        case 0:
        case 1:
        case 2: {
            const MessagePtr m = message();
            const bool shown = bubbleListScanContains(list, *m);
            EXPECT_EQ(list.addMessage(m) == nullptr, shown);
            if (!shown && !m->isSend) inFlight.push_back(m);
            break;
        }
        case 3: {
            // The answer, written on the record: the server's id, and its time.
            if (inFlight.empty()) break;
            const MessagePtr m = inFlight[size_t(pick(int(inFlight.size())))];
            m->succeedMessageId = QString("s%1").arg(served++);
            ids << m->succeedMessageId;
            m->msgTimestamp = base + 60000.0 * pick(6);
            m->isSend = true;
            m->isFailed = pick(4) == 0;
            break;
        }
        case 4: {
            // The refresh: the posted record (the same, or the stored copy) replaces the shown one.
            if (inFlight.empty()) break;
            const MessagePtr m = inFlight[size_t(pick(int(inFlight.size())))];
            if (const MsgBubbleDataPtr b = bubbleListScanFind(list, m->messageId); b && b->nowMessageRecord() == m.get()) {
                MessagePtr posted = pick(2) == 0 ? m : std::make_shared<Message>(*m);
                b->handleRefresh(posted);
            }
            break;
        }
        case 5: {
            const QString id = ids[pick(int(ids.size()))];
            const bool found = bubbleListScanFind(list, id) != nullptr;
            EXPECT_EQ(list.removeMessageById(id), found);
            break;
        }
        case 6:
            if (pick(20) == 0) list.clear();
            break;
        default:
            break;
        }
        for (const QString& id : ids) ASSERT_EQ(list.bubbleForMessageId(id), bubbleListScanFind(list, id)) << id.toStdString();
        for (int probe = 0; probe < 4; ++probe) {
            const MessagePtr m = message();
            ASSERT_EQ(list.containsMessage(*m), bubbleListScanContains(list, *m));
        }
        for (const MsgBubbleDataPtr& b : list.messageData()) {
            if (b->nowMessageRecord()) {
                ASSERT_TRUE(list.containsMessage(*b->nowMessageRecord()));
            }
        }
        ChatPageKey oldest;
        for (const MsgBubbleDataPtr& b : list.messageData())
            if (const Message* m = b->nowMessageRecord()) oldest.keepOlder(*m);
        ASSERT_EQ(list.oldestKey().messageId, oldest.messageId);
        ASSERT_EQ(list.oldestKey().msgTimestamp, oldest.msgTimestamp);
    }
}
