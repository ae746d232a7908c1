// The discussion-group message record from pushed notices and stored rows.
#include <gtest/gtest.h>

#include "NoticesTestSupport.h"
#include "stores/NewMessage.h"

namespace {

// Builds group messages from a pushed-notice map through the NewMessage net constructors, and one
// from a stored row, then checks the fields each path leaves behind. notice() supplies the map,
// and the tests vary only its message type or single keys. The object store is opened after the
// base set-up has installed the signed-in uid, because the text constructor reads its sender back
// from stored records.
class DiscussionMessage : public noticetest::SignedInTest {
protected:
    void SetUp() override {
        SignedInTest::SetUp();
        openObjectStore();
    }
};

QVariantMap notice(int msgType, const QVariantMap& extra = {}) {
    QVariantMap c{{"_id", "d1"},
                  {"tag_group_id", "g7"},
                  {"my_uid", "42"},
                  {"modify_time", 1.7e12},
                  {"msg_type", msgType},
                  {"text_content", "hello"},
                  {"original_img_url", "http://127.0.0.1/o"},
                  {"breviary_img_url", "http://127.0.0.1/b"},
                  {"voice_url", "http://127.0.0.1/v"},
                  {"audio_length", 3.5},
                  {"my_user_info", QVariantMap{{"uid", "42"}, {"nickname", "Ann"}, {"status", 5}}}};
    // QVariantMap::insert replaces a value already under the key, so an override wins: {"my_uid",
    // "10001"} turns sender 42 into 10001.
    for (auto it = extra.begin(); it != extra.end(); ++it) c.insert(it.key(), it.value());
    return c;
}

TEST_F(DiscussionMessage, EveryConstructorMakesAGroupMessageWithItsSender) {
    const NewMessagePtr built[] = {
        NewMessage::initWithDictionaryFromNetByDiscussText(notice(77), false, true, false),
        NewMessage::initWithDictionaryFromNetByDiscussPic(notice(78), false, true, false),
        NewMessage::initWithDictionaryFromNetByDiscussVoice(notice(79), false, true, false),
        NewMessage::initWithDictionaryFromNetByDiscussVideo(notice(80), false, true, false),
        NewMessage::initWithDictionaryFromNetByDiscuss(notice(78), false, true, false),
    };
    for (const NewMessagePtr& m : built) {
        ASSERT_TRUE(m);
        EXPECT_EQ(m->communicateType, 12);
        EXPECT_EQ(m->messageSeq, 0);
        EXPECT_EQ(m->messageId, "d1");
        EXPECT_EQ(m->u_org_qun_Id, "g7");
        EXPECT_EQ(m->memberUid, "42");
        EXPECT_FALSE(m->isMyMessage);
        EXPECT_EQ(m->strName, "Ann");
        EXPECT_TRUE(m->isSend);
        EXPECT_TRUE(m->file_url.isNull());
        EXPECT_TRUE(m->autoDownload);
        EXPECT_TRUE(m->needRefreshToUI);
    }
    // The text form reads the sender back through the stored person: status as 0 or 1.
    EXPECT_EQ(built[0]->iStatus, 1);
    // The picture form keeps the status 5 as it came in my_user_info, where the text form reduces
    // the same 5 to 1.
    EXPECT_EQ(built[1]->iStatus, 5);
    EXPECT_EQ(built[0]->textContent, "hello");
    EXPECT_EQ(built[1]->image_url, "http://127.0.0.1/o");
    // The notice carries text_content "hello" here too, but a picture drops it while the video
    // below keeps it.
    EXPECT_EQ(built[1]->textContent, "");
    EXPECT_EQ(built[2]->sound_url, "http://127.0.0.1/v");
    EXPECT_DOUBLE_EQ(built[2]->audio_length, 3.5);
    EXPECT_EQ(built[3]->contentType, 4u);
    EXPECT_EQ(built[3]->textContent, "hello");
    // The general constructor picks the content type from msg_type: 78 gives 2 here, and the
    // unknown 81 falls back to 1 in the next test.
    EXPECT_EQ(built[4]->contentType, 2u);
}

TEST_F(DiscussionMessage, CaptionsAndUnknownTypes) {
    NewMessagePtr pic = NewMessage::initWithDictionaryFromNetByDiscussPic(notice(78), false, true, false);
    // Empty but not null: a received picture has a blank audioText, whereas the stored row below,
    // which has no such key, yields a null one. Only isNull() tells the two apart.
    EXPECT_FALSE(pic->audioText.isNull());
    EXPECT_TRUE(pic->audioText.isEmpty());

    NewMessagePtr odd = NewMessage::initWithDictionaryFromNetByDiscuss(notice(81), false, true, false);
    EXPECT_EQ(odd->contentType, 1u);
    EXPECT_EQ(odd->textContent, "当前版本不支持该消息类型");

    NewMessagePtr mine = NewMessage::initWithDictionaryFromNetByDiscuss(
        notice(77, {{"my_uid", "10001"}}), true, false, false);
    EXPECT_TRUE(mine->isMyMessage);

    NewMessagePtr stored = NewMessage::initWithDictionaryFromDBByDiscuss(
        {{"messageId", "d2"}, {"optUid", "g7"}, {"memberUid", "42"}, {"contentType", 3},
         {"UserStatus", 1}, {"isMyMessage", 1}});
    EXPECT_TRUE(stored->audioText.isNull());
    // The row names the group in optUid and the sender in memberUid; strUid takes the sender, 42,
    // and not g7.
    EXPECT_EQ(stored->strUid, "42");
    EXPECT_EQ(stored->communicateType, 12);
    EXPECT_TRUE(stored->isMyMessage);
    // A stored voice or picture downloads by itself like a received one.
    EXPECT_TRUE(stored->autoDownload);
    EXPECT_TRUE(stored->needRefreshToUI);
}

}  // namespace
