// How each chat request over the push link ends when it does not succeed: the server refuses,
// answers with a reply of the wrong shape, does not answer in time, or there is no link. Each
// ends once, with what the user is shown and the message's failed mark.
#include "ChatTestSupport.h"
#include "RecordSeeds.h"

using namespace chattest;
using testsupport::waitUntil;

namespace {

class RequestEndingsTest : public ChatTest {};

}  // namespace

TEST_F(RequestEndingsTest, EachChatRequestEndsOnceWhateverTheServerDoes) {
    enum Ending { Refused, Malformed, Unanswered, NoLink, kEndings };
    const char* const endingNames[] = {"refused", "malformed reply", "unanswered", "no link"};
    const QString sendFailed = "alert:" + GetData::kSendFailedText;
    const QString pageFailed = QStringLiteral("alert:请求失败，请重试！");
    const QString deleteOneFailed = QStringLiteral("alert:删除一条信息失败，请重试！");
    const QString deleteAllFailed = QStringLiteral("alert:删除当前所有信息失败，请重试！");
    int conversation = 300;
    const auto nextId = [&conversation] { return QString::number(++conversation); };
    // An own message that failed before, as its chat table holds it, asked to go again.
    const auto failedMessage = [this](const QString& uid) {
        MessagePtr m = testsupport::MessageSeed{.messageId = Message::provisionalMessageId(1, uid),
                                                .messageSeq = 1,
                                                .conversationId = uid,
                                                .isMyMessage = true,
                                                .contentType = 1,
                                                .textContent = "again",
                                                .msgTimestamp = 1700000000000.0,
                                                .isFailed = true}.make();
        m->communicateType = 1;
        EXPECT_TRUE(ChatTables::upsertMessage(*m));
        // The bubble resends it as it is (still marked failed) and turns its spinner until
        // the message is refreshed.
        return m;
    };

    struct Operation {
        const char* name;
        QString route;
        // Starts the request; the message it sends, if any.
        std::function<MessagePtr()> run;
        QStringList shown[kEndings];  // by ending
    };
    const Operation operations[] = {
        {"chat page", "api.msgHandler.get_o2o_msg_list_by_page",
         [&] {
             session.getMessagesListBy_u_org_qun_Id(nextId(), 1, 1);
             return MessagePtr();
         },
         {{pageFailed}, {pageFailed}, {pageFailed}, {pageFailed}}},
        {"delete one", GetData::kDeleteOneRoute,
         [&] {
             session.deleteOneMessage(GetData::kDeleteOneRoute,
                                      {{"my_uid", kMe}, {"catagory", "o2o"}, {"msg_id", "m-" + nextId()}});
             return MessagePtr();
         },
         {{deleteOneFailed}, {deleteOneFailed}, {deleteOneFailed}, {deleteOneFailed}}},
        {"delete all", GetData::kDeleteAllRoute,
         [&] {
             const QString uid = nextId();
             session.deleteAllMessage(GetData::kDeleteAllRoute, {{"my_uid", kMe}, {"catagory", "o2o"}, {"msg_id", uid}},
                                      uid);
             return MessagePtr();
         },
         {{deleteAllFailed}, {deleteAllFailed}, {deleteAllFailed}, {deleteAllFailed}}},
        // No reply at all is left to the message's own time-out, which marks it quietly.
        {"send", "api.msgHandler.send_msg_by_text",
         [&] { return session.sendMessageToServerById(nextId(), 1, "hi", 1); },
         {{sendFailed}, {sendFailed}, {}, {}}},
        {"resend", "api.msgHandler.send_msg_by_text",
         [&] {
             const MessagePtr m = failedMessage(nextId());
             session.resendMessageBy(m);
             return m;
         },
         {{sendFailed}, {sendFailed}, {}, {}}},
        {"forward", "api.msgHandler.share_msg",
         [&] {
             MessagePtr source = testsupport::MessageSeed{.messageId = "src-" + nextId(),
                                                          .messageSeq = 3,
                                                          .conversationId = "60",
                                                          .contentType = 1,
                                                          .textContent = "text",
                                                          .msgTimestamp = 1699999999000.0}.make();
             source->communicateType = 1;
             return session.shareMsgToPellion(source, nextId(), 1);
         },
         {{"titled:" + GetData::kSendFailedText}, {"titled:" + GetData::kSendFailedText}, {}, {}}},
    };
    for (const Operation& op : operations) {
        for (int ending = 0; ending < kEndings; ++ending) {
            SCOPED_TRACE(std::string(op.name) + ", " + endingNames[ending]);
            server.onRoute(op.route, [ending](const testsupport::WsFrame&) -> std::optional<QVariantMap> {
                if (ending == Refused) return QVariantMap{{"code", 500}, {"error_string", "拒绝"}};
                if (ending == Malformed) return QVariantMap{{"data", 1}};
                return std::nullopt;
            });
            session.setVelaroInstance(ending == NoLink ? nullptr : link);
            server.clearFrames();
            alerts.clear();
            const int refreshesBefore = posts.count(GetData::kPostMyRefreshMessageToCell);
            const MessagePtr m = op.run();
            if (ending != NoLink) {
                ASSERT_TRUE(server.waitForFrame(op.route));
            }
            if (ending == Refused || ending == Malformed) {
                ASSERT_TRUE(waitUntil([&] { return !alerts.isEmpty(); }));
            }
            // Past the message's time-out and the request's wait: whatever was still open ends.
            clock.advance(Velaro::kRequestTimeoutSeconds * 1000 + 1000);
            testsupport::spin(30);
            clock.advance(Velaro::kRequestTimeoutSeconds * 1000 + 1000);
            testsupport::spin(30);
            EXPECT_EQ(alerts, op.shown[ending]);
            if (m) {
                EXPECT_TRUE(m->isFailed);
                EXPECT_TRUE(m->succeedMessageId.isEmpty());
                // Its bubble was told to stop waiting.
                EXPECT_GT(posts.count(GetData::kPostMyRefreshMessageToCell), refreshesBefore);
            }
        }
    }
    session.setVelaroInstance(link);
}
