// Resending failed messages, forwarding a message into another chat, and deleting messages,
// against the test server.
#include "ChatTestSupport.h"
#include "stores/CD_QunManager.h"
#include "RecordSeeds.h"

using namespace chattest;
using testsupport::HttpReply;
using testsupport::waitUntil;

namespace {

// failedMessage gives a test both sides of a resend: the message object that the session changes,
// and, for chats with a table, a stored row that changes only when the session writes it. Several
// tests here check the two separately.
class ResendShareTest : public ChatTest {
protected:
    // A failed own message as a chat table holds it.
    MessagePtr failedMessage(int communicateType, const QString& conversation, quint64 contentType,
                             const QString& text) {
        // The id is a local one that starts with the communicate type and the conversation, such
        // as "3_q5_", and stands until the server gives its own. Two calls for the same chat give
        // different ids, which the deletion test needs for its two rows. The text also serves as
        // image address, so one helper does for texts and media.
        MessagePtr m = testsupport::MessageSeed{.messageId = Message::provisionalMessageId(communicateType, conversation),
                                                .messageSeq = 1,
                                                .conversationId = conversation,
                                                .isMyMessage = true,
                                                .contentType = contentType,
                                                .textContent = text,
                                                .imageUrl = text,
                                                .thumbnailImageUrl = text + "_thumb",
                                                .audioText = "cap",
                                                .descriptionColor = "-2",
                                                .msgTimestamp = 1700000000000.0,
                                                .isFailed = true}.make();
        // Both fields must be set before the upsert, or the stored row would lack them.
        m->communicateType = communicateType;
        m->memberUid = kMe;
        // Only the user, organisation and qun chats have a chat table.
        if (communicateType <= Message::kCommunicateQun) {
            // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that
            // returns a value.
            EXPECT_TRUE(ChatTables::upsertMessage(*m));
        }
        return m;
    }
};

}  // namespace

// The communicate type and the content type together choose the route, and the communicate type
// the body field for the conversation. Only the frames are checked, so no replies are set up.
TEST_F(ResendShareTest, ResendGoesOverThePushLinkWithoutToken) {
    struct Case {
        int communicateType;
        quint64 contentType;
        const char* route;
        // The body field that must carry the conversation id on this route.
        const char* key;
    };
    const Case cases[] = {
        {1, 1, "api.msgHandler.send_msg_by_text", "opt_uid"},
        {2, 4, "api.videoHandler.send_video_by_org_id", "org_id"},
        {12, 1, "api.tagGroupHandler.sendTextDiscussionGroupMsg", "tag_group_id"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route);
        const MessagePtr m = failedMessage(c.communicateType, "c1", c.contentType, "http://v/1");
        session.resendMessageBy(m);
        const auto frame = server.waitForFrame(c.route);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->body.value(c.key), "c1");
        EXPECT_EQ(frame->body.value("my_uid"), kMe);
        // Requests over the push link carry no token; the forwarded picture below, which goes by
        // HTTP, does.
        EXPECT_FALSE(frame->body.contains("token"));
        EXPECT_FALSE(frame->body.contains("enter_type"));
        if (c.communicateType == 12) {
            EXPECT_EQ(frame->body.value("msg_content"), "http://v/1");
        }
        if (c.contentType == 4) {
            EXPECT_EQ(frame->body.value("text"), "cap") << "caption of the message";
        }
    }
}

// This route's answer names the new message "_id". Type 12 has no chat table, so the outcome can
// be read only from the message object.
TEST_F(ResendShareTest, DiscussionAnswerTakesItsIdFromUnderscoreId) {
    const MessagePtr m = failedMessage(12, "g1", 1, "hi");
    server.replyTo("api.tagGroupHandler.sendTextDiscussionGroupMsg",
                   {{"code", 200}, {"data", QVariantMap{{"_id", "d-1"}, {"time", 5.0}}}});
    session.resendMessageBy(m);
    ASSERT_TRUE(waitUntil([&] { return !m->succeedMessageId.isEmpty(); }));
    EXPECT_EQ(m->succeedMessageId, "d-1");
    EXPECT_TRUE(m->isSend && !m->isFailed);
}

TEST_F(ResendShareTest, ResendSuccessReplacesTheRowAndFailureLeavesIt) {
    const MessagePtr ok = failedMessage(1, "50", 1, "again");
    server.replyTo("api.msgHandler.send_msg_by_text", sent("r-1", 1700000004000));
    session.resendMessageBy(ok);
    // Both flags are needed: the helper's message already reads as sent, so waiting for isSend
    // alone would pass before any answer.
    ASSERT_TRUE(waitUntil([&] { return ok->isSend && !ok->isFailed; }));
    auto rows = userRows("50");
    ASSERT_EQ(rows.size(), 1);
    // The row under the provisional id has given way to one under the server's id; a second row
    // here would show the message twice.
    EXPECT_EQ(rows[0]->messageId, "r-1");

    const MessagePtr bad = failedMessage(1, "51", 1, "again");
    server.replyTo("api.msgHandler.send_msg_by_text", {{"code", 409}});
    // Without this the wait for isFailed below would be over at once. It comes after the helper's
    // upsert, so the stored row keeps its failed mark.
    bad->isFailed = false;  // the bubble shows its spinner again
    session.resendMessageBy(bad);
    ASSERT_TRUE(waitUntil([&] { return bad->isFailed; }));
    EXPECT_FALSE(bad->isSend) << "a failed resend reads as not sent";
    rows = userRows("51");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0]->isSend) << "the stored row is not rewritten by the answer";
    // Reset here so that the count below belongs to the time-out alone.
    linkChecks = 0;
    // The refusal did not end the message's own time-out: it still runs, checks the link once and
    // writes the row.
    clock.advance(GetData::kMessageTimeoutMs);
    testsupport::nextPass();
    EXPECT_EQ(linkChecks, 1);
    rows = userRows("51");
    EXPECT_TRUE(rows[0]->isSend && rows[0]->isFailed) << "the time-out writes the row";
}

TEST_F(ResendShareTest, ForwardStoresTheCopyOnceUnderTheServersId) {
    MessagePtr source = testsupport::MessageSeed{.messageId = "src-1",
                                                 .messageSeq = 3,
                                                 .conversationId = "60",
                                                 .contentType = 5,
                                                 .textContent = "sms text",
                                                 .msgTimestamp = 1699999999000.0}.make();
    source->communicateType = 1;
    // A copy by value. The source is shared with the session through its pointer, so a change made
    // there would otherwise go unnoticed.
    const Message before = *source;
    server.replyTo("api.msgHandler.share_msg", sent("fw-1", 1700000006000));
    // The second and third arguments name the target: conversation q5 of communicate type 3, a
    // qun.
    const MessagePtr copy = session.shareMsgToPellion(source, "q5", 3);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), source.get());
    const auto frame = server.waitForFrame("api.msgHandler.share_msg");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body.value("from_msg_id"), "src-1");
    // These type numbers are the server's own and match neither the source's content type 5 nor
    // the copy's 1.
    EXPECT_EQ(frame->body.value("from_msg_type").toInt(), 2);
    EXPECT_EQ(frame->body.value("to_msg_type").toInt(), 19) << "an SMS is forwarded as a text";
    EXPECT_EQ(frame->body.value("to_catagory_id"), "q5");
    EXPECT_EQ(frame->body.value("from_msg_description"), "消息转自于 陌生人");
    ASSERT_TRUE(waitUntil([&] { return copy->isSend; }));
    EXPECT_FALSE(copy->isFailed);
    // The copy in memory carries two ids: succeedMessageId is the server's, while messageId stays
    // local so that the bubble can still be found by it. The stored row goes under the server's
    // id.
    EXPECT_EQ(copy->succeedMessageId, "fw-1");
    EXPECT_TRUE(copy->messageId.startsWith("3_q5_")) << "the bubble keeps the local id";
    // The copy belongs to the user who forwards it, not to the sender of the source.
    EXPECT_EQ(copy->memberUid, kMe);
    EXPECT_EQ(copy->contentType, 1u);
    const auto rows = QunMemberChat::getQunMessagesByQid("q5", {}, 10);
    // A single row shows that none was left behind under the local id.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]->messageId, "fw-1");
    EXPECT_TRUE(rows[0]->is_share_msg);
    // The source is untouched.
    EXPECT_EQ(source->messageId, before.messageId);
    EXPECT_EQ(source->u_org_qun_Id, "60");
    EXPECT_EQ(source->communicateType, 1);
    EXPECT_EQ(source->contentType, 5u);
    EXPECT_FALSE(source->is_share_msg);
}

// A picture is forwarded by HTTP although the same route name serves texts over the push link, so
// the reply has to be set with onHttp.
TEST_F(ResendShareTest, ForwardedPictureGoesByHttpAndARefusalMarksTheCopy) {
    MessagePtr source = testsupport::MessageSeed{.messageId = "src-2",
                                                 .messageSeq = 1,
                                                 .conversationId = "61",
                                                 .isMyMessage = true,
                                                 .contentType = 2,
                                                 .textContent = "k.jpg",
                                                 .imageUrl = "http://127.0.0.1:1/a.jpg",
                                                 .msgTimestamp = 1.0}.make();
    source->communicateType = 1;
    server.onHttp("api.msgHandler.share_msg", [](const testsupport::HttpRequestRecord&) {
        return HttpReply::json(QVariantMap{{"code", 500}});
    });
    const MessagePtr copy = session.shareMsgToPellion(source, "62", 1);
    const auto req = server.waitForHttp("api.msgHandler.share_msg");
    ASSERT_TRUE(req);
    EXPECT_EQ(req->params().value("token"), "tok-1");
    ASSERT_TRUE(waitUntil([&] { return copy->isFailed; }));
    EXPECT_EQ(alerts, QStringList{"titled:发送失败，请重试！"});
    const auto rows = userRows("62");
    ASSERT_EQ(rows.size(), 1);
    // A refusal brings no server id, so the row stays under the copy's local one. Its failed mark
    // is already stored here, without the clock being moved on to the time-out.
    EXPECT_EQ(rows[0]->messageId, copy->messageId);
    EXPECT_TRUE(rows[0]->isFailed);
}

// An announcement keeps its title only in textContent: "周五开会:请看图" against the caption "请看图".
// Copying audioText as it is would lose the title in the forwarded picture.
TEST_F(ResendShareTest, AForwardedPictureAnnouncementShowsItsTitleAsEveryoneElseSeesIt) {
    // A picture announcement as its card gives it: title and description as the text, the
    // description alone as the caption.
    MessagePtr source = testsupport::MessageSeed{.messageId = "copy-9",
                                                 .conversationId = "ann-9",
                                                 .contentType = Message::kContentPicture,
                                                 .textContent = "周五开会:请看图",
                                                 .imageUrl = "http://127.0.0.1:1/a.jpg",
                                                 .audioText = "请看图",
                                                 .msgTimestamp = 1.0}.make();
    source->communicateType = Message::kCommunicateAnnouncement;
    source->isAnnouncement = true;
    server.onHttp("api.msgHandler.share_msg", [](const testsupport::HttpRequestRecord&) {
        return HttpReply::json(sent("fw-9", 1700000009000));
    });
    const MessagePtr copy = session.shareMsgToPellion(source, "63", 1);
    ASSERT_TRUE(copy);
    // The caption the server gives the receivers is the title and the text; so is the sender's.
    EXPECT_EQ(copy->audioText, "周五开会:请看图");
    ASSERT_TRUE(waitUntil([&] { return copy->isSend; }));
    EXPECT_FALSE(copy->isFailed);
    const auto rows = userRows("63");
    ASSERT_EQ(rows.size(), 1);
    // The row must hold the same caption as the copy, since the chat is later shown from the
    // store.
    EXPECT_EQ(rows[0]->audioText, "周五开会:请看图");
    EXPECT_EQ(source->audioText, "请看图") << "the source is untouched";
}

TEST_F(ResendShareTest, DeletionFollowsTheCategory) {
    // Two messages in one chat, so that deleting one can be told from emptying the chat.
    const MessagePtr a = failedMessage(2, "o1", 1, "a");
    const MessagePtr b = failedMessage(2, "o1", 1, "b");
    server.replyTo("api.msgHandler.delete_normal_msg_one", {{"code", 200}});
    session.deleteOneMessage(GetData::kDeleteOneRoute,
                             {{"my_uid", kMe}, {"catagory", "org"}, {"msg_id", a->messageId}});
    // The notification follows the server's consent and carries the id of the deleted message as
    // its object.
    ASSERT_TRUE(waitUntil([&] { return posts.count(GetData::kPostDeleteOneMessage) == 1; }));
    EXPECT_EQ(posts.posts(GetData::kPostDeleteOneMessage)[0].object, a->messageId);
    EXPECT_EQ(OrgMemberChat::getOrganizationMessagesByOrgId("o1", {}, 10).size(), 1);

    server.replyTo("api.msgHandler.delete_normal_msg_all", {{"code", 403}});
    // The last argument is the conversation to empty; msg_id names just one of its messages.
    session.deleteAllMessage(GetData::kDeleteAllRoute,
                             {{"my_uid", kMe}, {"catagory", "org"}, {"msg_id", b->messageId}}, "o1");
    ASSERT_TRUE(waitUntil([&] { return !alerts.isEmpty(); }));
    EXPECT_EQ(alerts, QStringList{"alert:删除当前所有信息失败，请重试！"});
    // The refused request removed nothing: the row of b is still there, as local rows go only
    // after the server agrees.
    EXPECT_EQ(OrgMemberChat::getOrganizationMessagesByOrgId("o1", {}, 10).size(), 1);

    // The activity chat store is reached through its seam.
    QStringList activityDeletes;
    GetDataHooks::update([&](GetDataHooks& h) {
        // Stands in for the activity store and notes each id it is asked to delete; true reports
        // the deletion as done.
        h.deleteActivityMessageById = [&](const QString& id) {
            activityDeletes << id;
            return true;
        };
    });
    // The success reply set at the start of the test still answers this route; the later 403 was
    // for the delete-all route.
    session.deleteOneMessage(GetData::kDeleteOneRoute,
                             {{"my_uid", kMe}, {"catagory", "activity"}, {"msg_id", "act-9"}});
    // The count is 2 because the notification of the first deletion is still in the list.
    ASSERT_TRUE(waitUntil([&] { return posts.count(GetData::kPostDeleteOneMessage) == 2; }));
    EXPECT_EQ(activityDeletes, QStringList{"act-9"});
}
