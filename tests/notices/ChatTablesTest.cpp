// The three chat tables of the main database and the message record they store.
#include <gtest/gtest.h>

#include <QtCore/QSet>

#include "NoticesTestSupport.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/ChatTables.h"
#include "stores/DBConnection.h"
#include "stores/DBDataAccess.h"
#include "stores/Message.h"
#include "TestHelpers.h"
#include "RecordSeeds.h"

namespace {

using noticetest::SignedInTest;

// Builds an unread text record for a one-to-one chat. The id is repeated in the text, so "m1"
// carries "text m1" and a test can tell which record a stored row came from. communicateType is
// set after make() because it decides which chat table the record belongs to.
MessagePtr textMessage(const QString& id, const QString& conversation, double time,
                       int seq = 0) {
    MessagePtr m = testsupport::MessageSeed{.messageId = id,
                                            .messageSeq = seq,
                                            .conversationId = conversation,
                                            .textContent = "text " + id,
                                            .msgTimestamp = time,
                                            .isRead = false}.make();
    m->communicateType = Message::kCommunicateUser;
    return m;
}

// Keeps the order of the list, so one comparison with a QStringList checks both which messages
// came back and how they were sorted.
QStringList idsOf(const QList<MessagePtr>& messages) {
    QStringList ids;
    for (const MessagePtr& m : messages) ids << m->messageId;
    return ids;
}

class ChatTablesTest : public SignedInTest {};

TEST_F(ChatTablesTest, QuotedTextRoundTripsInEveryTable) {
    // Holds both kinds of quote, a percent sign, a statement separator and a comment marker. If
    // values were pasted into the SQL text, the statement would break or run the DROP; bound
    // values come back unchanged.
    const QString tricky = "it's \"quoted\" 100% ; DROP TABLE UserChat; --";
    for (int kind : {Message::kCommunicateUser, Message::kCommunicateOrganization,
                     Message::kCommunicateQun}) {
        // The message id and the conversation id contain a quote too, so the look-up by key is
        // tested as well as the stored columns.
        MessagePtr m = testsupport::MessageSeed{.messageId = "id'" + QString::number(kind),
                                                .messageSeq = 7,
                                                .conversationId = "conv'" + QString::number(kind),
                                                .isMyMessage = true,
                                                .contentType = Message::kContentVoice,
                                                .textContent = tricky,
                                                .imageUrl = "http://127.0.0.1/i",
                                                .thumbnailImageUrl = "http://127.0.0.1/t",
                                                .soundUrl = "/tmp/a'b.amr",
                                                .audioText = "caption %s",
                                                .descriptionColor = "#ff0000",
                                                .msgTimestamp = 1.7e12,
                                                .isSend = false,
                                                .isFailed = true,
                                                .isShareMsg = true,
                                                .fromDesc = "from 'x'",
                                                .audioLength = 12.5}.make();
        // upsertMessage takes no table name; it goes by this field, so it must be set before the
        // call. A record of kind kCommunicateQun, for example, has to be found again through
        // QunMemberChat.
        m->communicateType = kind;
        m->memberUid = "member'1";
        ASSERT_TRUE(ChatTables::upsertMessage(*m)) << kind;

        // Stays null unless the reader of the matching family finds the row, so the assertion
        // after the three branches also catches a record that went into another family's table.
        MessagePtr back;
        if (kind == Message::kCommunicateUser) back = UserChat::getUserMessageByMessageId(m->messageId);
        if (kind == Message::kCommunicateOrganization) back = OrgMemberChat::getOrgMessageByMessageId(m->messageId);
        if (kind == Message::kCommunicateQun) back = QunMemberChat::getQunMessageByMessageId(m->messageId);
        ASSERT_TRUE(back) << kind;
        EXPECT_EQ(back->u_org_qun_Id, m->u_org_qun_Id);
        EXPECT_EQ(back->textContent, tricky);
        // A printf-style pass over the values would try to fill in the "%s", so the caption has to
        // come back literally.
        EXPECT_EQ(back->audioText, "caption %s");
        EXPECT_EQ(back->from_msg_description, "from 'x'");
        EXPECT_EQ(back->sound_url, "/tmp/a'b.amr");
        EXPECT_EQ(back->messageSeq, 7);
        EXPECT_EQ(back->contentType, Message::kContentVoice);
        EXPECT_TRUE(back->isMyMessage);
        EXPECT_TRUE(back->isRead);
        EXPECT_FALSE(back->isSend);
        EXPECT_TRUE(back->isFailed);
        EXPECT_TRUE(back->is_share_msg);
        // 12.5 would lose its fraction in an integer column, and 1.7e12 does not fit into 32 bits,
        // so these two values reveal a column or a conversion that is too narrow.
        EXPECT_DOUBLE_EQ(back->audio_length, 12.5);
        EXPECT_DOUBLE_EQ(back->msgTimestamp, 1.7e12);
        EXPECT_EQ(back->communicateType, kind);
        // The same memberUid was set on the three records, but a one-to-one chat gives back an
        // empty one. In organisation and qun chats the conversation id does not tell who wrote, so
        // there the member must survive.
        EXPECT_EQ(back->memberUid, kind == Message::kCommunicateUser ? QString() : "member'1");
        EXPECT_FALSE(back->fileIsDownloaded);
    }
}

TEST_F(ChatTablesTest, InsertOfAStoredIdFailsAndUpdateKeepsLengthAndDownloadFlag) {
    MessagePtr m = textMessage("m1", "42", 1000);
    m->audio_length = 9;
    ASSERT_TRUE(UserChat::insertUserMessageIntoDB(*m));
    // Comes after the insert so that there is a row to carry the flag. The check at the end of the
    // update step reads it back from the table, not from this record.
    ASSERT_TRUE(m->setMsgFileIsDownload(true));

    MessagePtr other = textMessage("m1", "42", 2000);
    other->textContent = "overwritten?";
    // The insert must refuse a known id instead of replacing the row. Reading the row again shows
    // that the refused attempt left the first text in place.
    EXPECT_FALSE(UserChat::insertUserMessageIntoDB(*other));
    EXPECT_EQ(UserChat::getUserMessageByMessageId("m1")->textContent, "text m1");

    // Both values differ from the stored ones, 9 and true. The update has to take over the text
    // and the time but leave these two columns alone, so a record that knows nothing of the
    // download cannot undo it.
    other->audio_length = 1;
    other->fileIsDownloaded = false;
    ASSERT_TRUE(UserChat::updateUserMessageBy(*other));
    MessagePtr back = UserChat::getUserMessageByMessageId("m1");
    EXPECT_EQ(back->textContent, "overwritten?");
    EXPECT_DOUBLE_EQ(back->msgTimestamp, 2000);
    EXPECT_DOUBLE_EQ(back->audio_length, 9);
    EXPECT_TRUE(back->fileIsDownloaded);

    // A record without a chat table keeps the flag in memory only.
    MessagePtr announcement = textMessage("a1", "board", 1);
    announcement->communicateType = Message::kCommunicateAnnouncement;
    EXPECT_FALSE(announcement->setMsgFileIsDownload(true));
    EXPECT_TRUE(announcement->fileIsDownloaded);
}

TEST_F(ChatTablesTest, PagesRunNewestFirst) {
    for (int i = 0; i < 25; ++i) {
        // Gives ids m00 to m24, times 1000 to 1024 and sequence numbers 1 to 25. The padding to
        // two digits makes the ids sort as text in the same order as the numbers; unpadded, "m9"
        // would come after "m10".
        ASSERT_TRUE(UserChat::insertUserMessageIntoDB(
            *textMessage(QStringLiteral("m%1").arg(i, 2, 10, QLatin1Char('0')), "42", 1000 + i, i + 1)));
    }
    // Newer than the whole of conversation "42", so it would head the first page if the query did
    // not filter by conversation.
    ASSERT_TRUE(UserChat::insertUserMessageIntoDB(*textMessage("elsewhere", "43", 5000)));

    // An empty key starts at the newest message. Ten rows down from m24 end at m15, and that last
    // row supplies the key of the next page.
    const QList<MessagePtr> newest = UserChat::getUserMessagesByFriendUid("42", {}, 10);
    const QStringList page0 = idsOf(newest);
    // Stops the test on a wrong size, because first() and last() must not be called on an empty
    // list.
    ASSERT_EQ(page0.size(), 10);
    EXPECT_EQ(page0.first(), "m24");
    EXPECT_EQ(page0.last(), "m15");
    // Older pages follow from the oldest message shown, to the end of the conversation.
    const QList<MessagePtr> page1 = UserChat::getUserMessagesByFriendUid("42", ChatPageKey{1015, "m15"}, 10);
    // The key itself is excluded: after (1015, "m15") the page begins with m14. Including it would
    // show m15 twice.
    ASSERT_EQ(idsOf(page1).size(), 10);
    EXPECT_EQ(idsOf(page1).first(), "m14");
    // Just five messages are older than m05, so the last page is shorter than the requested ten.
    EXPECT_EQ(idsOf(UserChat::getUserMessagesByFriendUid("42", ChatPageKey{1005, "m05"}, 10)),
              (QStringList{"m04", "m03", "m02", "m01", "m00"}));
    EXPECT_TRUE(UserChat::getUserMessagesByFriendUid("42", ChatPageKey{1000, "m00"}, 10).isEmpty());
    // A size below 1 must not turn into "every row".
    EXPECT_TRUE(UserChat::getUserMessagesByFriendUid("42", {}, 0).isEmpty());
    // SQLite reads a negative LIMIT as no limit at all, so -1 has to be caught before it gets that
    // far.
    EXPECT_TRUE(UserChat::getUserMessagesByFriendUid("42", {}, -1).isEmpty());
    // Messages of one millisecond are split by id, none lost or shown twice across the pages.
    for (const char* id : {"t1", "t2", "t3"})
        ASSERT_TRUE(UserChat::insertUserMessageIntoDB(*textMessage(id, "44", 7000)));
    // With equal times the higher id comes first, so t3 and t2 fill the first page and the key
    // (7000, "t2") leads on to t1. A key of time alone would either skip t1 or repeat t3 and t2.
    const QStringList firstTwo = idsOf(UserChat::getUserMessagesByFriendUid("44", {}, 2));
    EXPECT_EQ(firstTwo, (QStringList{"t3", "t2"}));
    EXPECT_EQ(idsOf(UserChat::getUserMessagesByFriendUid("44", ChatPageKey{7000, "t2"}, 2)), QStringList{"t1"});

    // Sequence numbers began at 1 while the ids began at m00, so the newest message m24 has number
    // 25.
    EXPECT_EQ(UserChat::getTheUserNewestMessageSeqByUid("42"), 25);
    EXPECT_EQ(UserChat::getTheUserLastMessage("42").value("messageId").toString(), "m24");
}

TEST_F(ChatTablesTest, EmptyConversationAndPartnerLastMessage) {
    // A conversation without rows answers with 0 or an empty map, so a caller can ask without
    // checking first that the conversation exists.
    EXPECT_EQ(QunMemberChat::getTheQunNewestMessageSeqByQid("nobody"), 0);
    EXPECT_TRUE(QunMemberChat::getTheQunLastMessage("nobody").isEmpty());
    EXPECT_TRUE(UserChat::getTheOtherUserLastMessage("nobody").isEmpty());

    MessagePtr theirs = textMessage("theirs", "42", 1000);
    // Must be the newer of the two. Were "theirs" the latest, both look-ups below would give the
    // same row and the difference between them would go untested.
    MessagePtr mine = textMessage("mine", "42", 2000);
    mine->isMyMessage = true;
    ASSERT_TRUE(UserChat::insertUserMessageIntoDB(*theirs));
    ASSERT_TRUE(UserChat::insertUserMessageIntoDB(*mine));
    EXPECT_EQ(UserChat::getTheUserLastMessage("42").value("messageId").toString(), "mine");
    EXPECT_EQ(UserChat::getTheOtherUserLastMessage("42").value("messageId").toString(), "theirs");

    // textMessage creates unread records, so the flag read back next can only come from this call.
    ASSERT_TRUE(UserChat::setMessageIsReadByMsgId("theirs"));
    EXPECT_TRUE(UserChat::getUserMessageByMessageId("theirs")->isRead);
    ASSERT_TRUE(UserChat::deleteUserMessageByMessageId("theirs"));
    EXPECT_FALSE(UserChat::getUserMessageByMessageId("theirs"));
    // "mine" is still stored at this point, so clearing the conversation has a row to remove.
    ASSERT_TRUE(UserChat::deleteUserAllMessageByFriendUid("42"));
    EXPECT_TRUE(UserChat::getUserMessagesByFriendUid("42", {}, 10).isEmpty());
}

TEST_F(ChatTablesTest, TwoUsersOnOneDeviceSeeOnlyTheirOwnRows) {
    signIn("10001");
    ASSERT_TRUE(UserChat::insertUserMessageIntoDB(*textMessage("same-id", "42", 1000)));
    // The table functions take no user argument; whose rows they see depends on who is signed in
    // at the moment of the call.
    signIn("10002");
    EXPECT_FALSE(UserChat::getUserMessageByMessageId("same-id"));
    EXPECT_TRUE(UserChat::getUserMessagesByFriendUid("42", {}, 10).isEmpty());
    // The same message id is a separate row for the second user.
    ASSERT_TRUE(UserChat::insertUserMessageIntoDB(*textMessage("same-id", "42", 2000)));
    // Both users have a conversation "42". Clearing it for the second user must leave the first
    // user's row, recognised below by its time of 1000 rather than 2000.
    ASSERT_TRUE(UserChat::deleteUserAllMessageByFriendUid("42"));
    signIn("10001");
    MessagePtr first = UserChat::getUserMessageByMessageId("same-id");
    ASSERT_TRUE(first);
    EXPECT_DOUBLE_EQ(first->msgTimestamp, 1000);
}

TEST(MessageRecord, ProvisionalIdsAreUniqueWithinOneMillisecond) {
    testsupport::VirtualClock clock;  // time stands still
    QSet<QString> ids;
    // With the clock stopped and equal arguments, neither can tell the ids apart, so another part
    // of the id has to. Two equal ids would merge in the set and bring its size below 1000.
    for (int i = 0; i < 1000; ++i) ids.insert(Message::provisionalMessageId(1, "42"));
    EXPECT_EQ(ids.size(), 1000);
    EXPECT_TRUE(ids.begin()->startsWith("1_42_"));
}

TEST(MessageRecord, InitialisersDefaultTheirTexts) {
    MessagePtr plain = Message::initWithMessageId("1", 0, "42", false, 1, "t", {}, {}, {}, {},
                                                  QString(), {}, 0, false, true, false, 0);
    // A null QString also counts as empty, so both checks are needed to show that the null text
    // passed in became an empty, non-null one.
    EXPECT_FALSE(plain->audioText.isNull());
    EXPECT_TRUE(plain->audioText.isEmpty());
    EXPECT_TRUE(plain->needRefreshToUI);
    EXPECT_TRUE(plain->autoDownload);
    EXPECT_EQ(plain->communicateType, 0);
    for (const QString& fromDesc : {QString(), QStringLiteral("")}) {
        // This longer form takes the share flag and the source text just before the last argument.
        // A null and an empty source text must both end up non-null.
        MessagePtr shared = Message::initWithMessageId("1", 0, "42", false, 1, "t", {}, {}, {},
                                                       {}, {}, {}, 0, false, true, false, true,
                                                       fromDesc, 0);
        EXPECT_FALSE(shared->from_msg_description.isNull());
        EXPECT_TRUE(shared->is_share_msg);
    }
}

class ChatNoticeRecord : public SignedInTest {};

TEST_F(ChatNoticeRecord, PushedChatNoticesFillTheRecordByFamily) {
    const QVariantMap text{{"msg_id", "s1"}, {"msg_seq", "12"}, {"my_uid", "42"},
                           {"content", "hello"}, {"time", 1.7e12}};
    // The last argument is the signed-in user's uid. It is compared with "my_uid", which holds the
    // sender: "42" differs from "10001", so the message is incoming and "42" becomes the
    // conversation id. The sequence number arrives as the text "12" and is stored as a number.
    MessagePtr t = Message::initWithChatNotice("notify_text_msg", text, "10001");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->communicateType, Message::kCommunicateUser);
    EXPECT_EQ(t->u_org_qun_Id, "42");
    EXPECT_EQ(t->textContent, "hello");
    EXPECT_EQ(t->messageSeq, 12);
    EXPECT_FALSE(t->is_share_msg);
    EXPECT_EQ(t->from_msg_description, "");
    EXPECT_FALSE(t->isMyMessage);
    EXPECT_TRUE(t->isSend);

    const QVariantMap picture{{"msg_id", "s2"}, {"my_uid", "10001"}, {"name", "p.png"}};
    MessagePtr p = Message::initWithChatNotice("notify_pic_msg", picture, "10001");
    ASSERT_TRUE(p);
    // Here the sender equals the signed-in uid, which makes the picture one's own message.
    EXPECT_TRUE(p->isMyMessage);
    EXPECT_FALSE(p->audioText.isNull());
    EXPECT_EQ(p->textContent, "p.png");

    const QVariantMap video{{"msg_id", "s3"}, {"my_uid", "42"}, {"video_url", "http://127.0.0.1/v"},
                            {"image_url", "http://127.0.0.1/still"}, {"is_share_msg", 1}};
    MessagePtr v = Message::initWithChatNotice("notify_video_msg", video, "10001");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->textContent, "http://127.0.0.1/v");
    // The address of the video fills the text and the image field alike; the still picture's
    // address from the notice does not end up in image_url.
    EXPECT_EQ(v->image_url, "http://127.0.0.1/v");
    // The notice carries is_share_msg 1, but for this notice name the flag is not taken over.
    EXPECT_FALSE(v->is_share_msg);

    // Organisation and qun messages need their conversation stored locally.
    openObjectStore();
    // Must precede the notice below: organisation "5" is found because it is saved here, while the
    // id "missing" yields no record.
    ASSERT_TRUE(CD_OrganizationManager::saveWithDictionary({{"org_id", "5"}, {"org_name", "O"}}));
    MessagePtr org = Message::initWithChatNotice(
        "notify_org_sound_msg", {{"org_id", "5"}, {"my_uid", "42"}, {"name", "v.amr"}}, "10001");
    ASSERT_TRUE(org);
    EXPECT_EQ(org->communicateType, Message::kCommunicateOrganization);
    EXPECT_EQ(org->u_org_qun_Id, "5");
    // In an organisation chat the sender goes into memberUid, since the conversation id is taken
    // by the organisation.
    EXPECT_EQ(org->memberUid, "42");
    EXPECT_EQ(org->contentType, Message::kContentVoice);
    EXPECT_FALSE(Message::initWithChatNotice("notify_org_text_msg",
                                             {{"org_id", "missing"}, {"my_uid", "42"}}, "10001"));
    EXPECT_FALSE(Message::initWithChatNotice("notify_qun_text_msg",
                                             {{"qid", "missing"}, {"my_uid", "42"}}, "10001"));
    // The same payload made a record under "notify_text_msg", so it is the notice name alone that
    // is refused here.
    EXPECT_FALSE(Message::initWithChatNotice("notify_add_friend", text, "10001"));
}

}  // namespace
