// Comments against the test server: what each request carries, how a comment-list reply is
// stored (people first, replies stored but not listed, hot marks), the deleted announcement,
// sends that cannot read their media, and praise.
#include <QtGui/QImage>

#include "AnnouncementTestSupport.h"
#include "features/Announcement/Logic/AnnCommentList.h"
#include "features/Announcement/Logic/AnnouncementCommentLogic.h"
#include "stores/CD_Org_Ann_Comment.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "stores/CD_OrganizationUserManager.h"
#include "client/Media/RecordBase.h"
#include "uikit/PNImageCache.h"
#include "uikit/UINotify.h"
#include "chat/ChatTestSupport.h"
#include "ui/Images.h"

using testsupport::waitUntil;
using Logic = AnnouncementCommentLogic;

namespace {

// The tests call the logic's static functions, play the server's part by answering frames by hand,
// and then read the store, the callback, the recorded toasts and the recorded notices. GoogleTest
// builds a new fixture for each test, so toasts and deleted start empty and their counts are
// exact.
class AnnouncementComments : public chattest::ChatTest {
protected:
    QList<UINotifyRecord> toasts;
    chattest::PostRecorder deleted{{Logic::kDeletedNotice}};

    void SetUp() override {
        ChatTest::SetUp();
        // The lambda writes into this fixture's list, so TearDown has to take it out again; a
        // toast shown after the fixture is destroyed would write into freed memory.
        UINotify::setRecorder([this](const UINotifyRecord& r) { toasts << r; });
    }
    void TearDown() override {
        UINotify::setRecorder({});
        ChatTest::TearDown();
    }
    // One comment in the shape the server sends. Author and organisation are fixed to 2002 and o1,
    // the same ids listReply() describes in its maps. A reply has the same shape as a comment, so
    // a result can be passed back in through replies.
    static QVariantMap commentDict(const QString& id, const QString& text, const QVariantList& replies = {}) {
        return {{"_id", id}, {"user_org_notice_id", "a1"}, {"my_uid", "2002"}, {"org_id", "o1"},
                {"msg_type", 2}, {"text_content", text}, {"praise_count", 3}, {"create_time", 5000.0},
                {"org_notice_comment_replys", replies}};
    }
    // Wraps comments in a successful list reply. The comments name their author by id alone; the
    // name, the organisation and the level travel beside them in maps, which is why the order of
    // saving matters to the tests below.
    static QVariantMap listReply(const QVariantList& comments) {
        return {{"code", 200},
                {"data", QVariantMap{{"user_map", QVariantMap{{"2002", QVariantMap{{"uid", "2002"}, {"nickname", "李明"}}}}},
                                     {"org_map", QVariantMap{{"o1", QVariantMap{{"org_id", "o1"}, {"org_name", "总部"}}}}},
                                     {"org_user_map", QVariantMap{{"k", QVariantMap{{"org_id", "o1"}, {"uid", "2002"},
                                                                                   {"org_user_level", 300}}}}},
                                     {"comments_list", comments}}}};
    }
    // Runs a list request and answers it; the result.
    RtData listWith(int code, const QVariantMap& reply, QVariantMap* sent = nullptr) {
        std::optional<RtData> got;
        Logic::getAnnouncementCommentsListByAnnounceId("a1", QString(), 0, 10, code,
                                                       [&](const RtData& r) { got = r; });
        auto frame = server.waitForFrame(Logic::kListRoute);
        EXPECT_TRUE(frame);
        // ASSERT_TRUE cannot be used here, as it returns void and this function returns a result;
        // the failed expectation is recorded and an empty result handed back so that the caller
        // can go on.
        if (!frame) return RtData::data(QVariant());
        if (sent) *sent = frame->body;
        server.reply(frame->id, reply);
        EXPECT_TRUE(waitUntil([&] { return got.has_value(); }));
        return got.value_or(RtData::data(QVariant()));
    }
};

}  // namespace

TEST_F(AnnouncementComments, ListRequestsAndTheirOrders) {
    struct Case {
        int code;
        QString sort;
    };
    // Codes 0 to 6 each have their own order; 7 and -1 stand for codes outside that range and must
    // fall back to "timeasc", the order of code 3.
    for (const Case& c : {Case{0, "hot"}, Case{1, "newest"}, Case{2, "timedesc"}, Case{3, "timeasc"},
                          Case{4, "importantreply"}, Case{5, "reply"}, Case{6, "eulogize"}, Case{7, "timeasc"},
                          Case{-1, "timeasc"}}) {
        QVariantMap sent;
        listWith(c.code, listReply({}), &sent);
        EXPECT_EQ(sent.value("sort_type"), c.sort) << c.code;
        EXPECT_EQ(sent.value("org_notice_comment_id"), "") << "a missing comment id is sent empty";
        EXPECT_EQ(sent.value("time_condition"), "create_time");
        EXPECT_EQ(sent.value("limit"), 10);
        EXPECT_EQ(sent.value("my_uid"), kMe);
    }
    // The important replies: no time stamp, no limit.
    Logic::getAnnouncementImportentCommentsListByAnnounceId("a1", "c9", nullptr);
    auto frame = server.waitForFrame(Logic::kListRoute);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body.value("sort_type"), "importantreply");
    EXPECT_EQ(frame->body.value("org_notice_comment_id"), "c9");
    EXPECT_FALSE(frame->body.contains("limit"));
    EXPECT_FALSE(frame->body.contains("timestamp"));
}

TEST_F(AnnouncementComments, AReplyIsStoredPeopleFirstRepliesKeptButNotListed) {
    // An empty list is a success with an empty list.
    const RtData empty = listWith(1, listReply({}));
    EXPECT_TRUE(empty.status());
    EXPECT_TRUE(empty.data().value<Logic::Comments>().isEmpty());

    // Three comments arrive: c1, the reply r1 nested in it, and c2. The list must come back with
    // two, in the server's order, while r1 goes to the store and can be reached through c1's
    // reserve(), which holds its id.
    const RtData hot = listWith(0, listReply({commentDict("c1", "第一", {commentDict("r1", "回复")}),
                                              commentDict("c2", "第二")}));
    const auto list = hot.data().value<Logic::Comments>();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0]->msg_id(), "c1");
    EXPECT_EQ(list[0]->reserve(), "r1");
    EXPECT_TRUE(list[0]->is_hot());
    ASSERT_TRUE(list[0]->myUser()) << "the author was saved before the comment linked to him";
    EXPECT_EQ(list[0]->myUser()->nickname(), "李明");
    ASSERT_TRUE(Logic::getCommentModelFromDbByMsgId("r1")) << "the reply is stored";

    // The same comment in another order: one record, no longer hot; a refresh by id keeps it so.
    const RtData later = listWith(1, listReply({commentDict("c1", "第一改")}));
    // Neither reply says anything about being hot. The mark follows the order asked for: code 0
    // sets it, code 1 clears it on the record already stored.
    ASSERT_EQ(later.data().value<Logic::Comments>().size(), 1);
    EXPECT_FALSE(Logic::getCommentModelFromDbByMsgId("c1")->is_hot());
    // Asked as hot again, so that the refresh by id has a mark it could lose.
    listWith(0, listReply({commentDict("c1", "第一")}));
    // The outer optional tells whether the callback has run, the inner one whether it brought a
    // list; with a single optional a failed refresh would look like one still running.
    std::optional<std::optional<Logic::Comments>> refreshed;
    Logic::getAnnouncementCommentsByCommentsIds({"c1"}, [&](auto r) { refreshed = r; });
    auto frame = server.waitForFrame(Logic::kByIdsRoute);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body.value("user_org_notice_comment_ids").toStringList(), QStringList{"c1"});
    server.reply(frame->id, listReply({commentDict("c1", "第一")}));
    ASSERT_TRUE(waitUntil([&] { return refreshed.has_value(); }));
    ASSERT_TRUE(refreshed->has_value());
    EXPECT_TRUE(Logic::getCommentModelFromDbByMsgId("c1")->is_hot());
}

TEST_F(AnnouncementComments, DeletedAnnouncementAndOtherFailures) {
    // The reply carries no announcement id, so the "a1" in the notice can only come from the
    // request. A list request turns code 6870 into that notice in place of a toast.
    const RtData gone = listWith(1, {{"code", 6870}, {"error_string", "已删除"}});
    EXPECT_FALSE(gone.status());
    EXPECT_EQ(gone.code(), 6870);
    ASSERT_EQ(deleted.posts(Logic::kDeletedNotice).size(), 1);
    EXPECT_EQ(deleted.posts(Logic::kDeletedNotice)[0].object, "a1");
    EXPECT_TRUE(toasts.isEmpty()) << "no toast for a deleted announcement";

    const RtData busy = listWith(1, {{"code", 500}, {"error_string", "服务器忙"}});
    EXPECT_FALSE(busy.status());
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts[0].text, "服务器忙");
    EXPECT_EQ(toasts[0].position, UINotifyPosition::Bottom);

    // A link that never answers still answers the caller, once, as a failure.
    std::optional<RtData> late;
    int calls = 0;
    Logic::getAnnouncementCommentsListByAnnounceId("a1", QString(), 0, 10, 1, [&](const RtData& r) {
        late = r;
        ++calls;
    });
    // The request has to be out before the clock moves, or there would be nothing to time out. The
    // frame is taken and left without a reply.
    ASSERT_TRUE(server.waitForFrame(Logic::kListRoute));
    clock.advance((Velaro::kRequestTimeoutSeconds + 1) * 1000);
    ASSERT_TRUE(waitUntil([&] { return late.has_value(); }));
    EXPECT_FALSE(late->status());
    EXPECT_EQ(calls, 1);
}

TEST_F(AnnouncementComments, SendKeysByKindAndUnreadableMedia) {
    CD_UserManager::saveWithDictionary({{"uid", kMe}, {"nickname", "我"}});
    // This row supplies the "小王" that the loop below expects as my_org_remark for all four kinds,
    // so it must be saved before sendParams() is called.
    CD_OrganizationUserManager::saveWithDictionary({{"uid", kMe}, {"org_user_level", 200}, {"org_remark", "小王"}}, "o1");
    session.setAudioOrPictureText(QStringLiteral("说明"));
    const QString key = "1001_to_o1_9.jpg";
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::blue);
    // A picture is looked up in the image cache by its key and a voice message on disk by its file
    // name. Both are put in place here, because media that cannot be read is refused.
    PNImageCache::shared().storeImage(key, img, platform::Images::jpegData(img, 0.8));
    ASSERT_TRUE(chattest::writeFile(RecordBase::getPathByFileName("v1.amr"), chattest::amrRecording(50)));

    struct Case {
        Logic::Kind kind;
        QString content;
        QStringList has;
        QStringList hasNot;
    };
    // The keys that must be absent matter as much as those that must be there: a picture sends a
    // file_name but no audio_length, and a video, whose content is an address, sends neither.
    const QList<Case> cases{
        {Logic::Kind::Text, "好", {"msg_content", "nickname", "my_org_remark"},
         {"file_name", "description_content", "description_color", "audio_length"}},
        {Logic::Kind::Picture, key, {"msg_content", "file_name", "description_content", "description_color"}, {"audio_length"}},
        {Logic::Kind::Voice, "v1.amr", {"msg_content", "file_name", "audio_length", "description_content"}, {}},
        {Logic::Kind::Video, "http://v/1.mp4", {"description_content", "description_color"}, {"file_name", "audio_length"}},
    };
    for (const Case& c : cases) {
        QString refusal;
        const QVariantMap p = Logic::sendParams(c.kind, "o1", 200, "a1", QString(), false, c.content, &refusal);
        EXPECT_TRUE(refusal.isEmpty());
        for (const QString& k : c.has) EXPECT_TRUE(p.contains(k)) << k.toStdString();
        for (const QString& k : c.hasNot) EXPECT_FALSE(p.contains(k)) << k.toStdString();
        EXPECT_EQ(p.value("org_notice_comment_id"), "");
        EXPECT_EQ(p.value("is_anonymous"), 0);
        EXPECT_EQ(p.value("my_org_remark"), "小王");
    }
    EXPECT_EQ(Logic::sendParams(Logic::Kind::Voice, "o1", 200, "a1", "c1", false, "v1.amr", nullptr)
                  .value("org_notice_comment_id"), "c1");
    EXPECT_EQ(Logic::sendParams(Logic::Kind::Picture, "o1", 200, "a1", "", false, key, nullptr).value("description_content"),
              "说明");

    // Media that cannot be read: refused here, nothing sent, the caller answered with nothing.
    for (const auto& [kind, content] : {std::pair{Logic::Kind::Picture, QString("none.jpg")},
                                        std::pair{Logic::Kind::Voice, QString("none.amr")}}) {
        bool answered = false;
        Logic::sendComment(kind, "o1", 200, "a1", QString(), false, content, [&](Logic::CommentPtr c) {
            answered = true;
            EXPECT_FALSE(c);
        });
        // Checked without any waiting: the refusal answers the caller before sendComment()
        // returns.
        EXPECT_TRUE(answered);
    }
    // That nothing was sent can only be shown by waiting a while, so this wait is given its own
    // short length.
    EXPECT_FALSE(server.waitForFrame(Logic::sendRoute(Logic::Kind::Picture), 50));
    EXPECT_EQ(toasts.value(0).text, Logic::kMediaMissingText);

    // A send hands back the first stored comment; a failure says so in the centre.
    Logic::CommentPtr sentBack;
    Logic::sendTextCommentByOrgId("o1", 200, "a1", QString(), false, "好", [&](Logic::CommentPtr c) { sentBack = c; });
    auto frame = server.waitForFrame(Logic::sendRoute(Logic::Kind::Text));
    ASSERT_TRUE(frame);
    server.reply(frame->id, listReply({commentDict("n1", "好"), commentDict("n2", "另一条")}));
    ASSERT_TRUE(waitUntil([&] { return sentBack != nullptr; }));
    EXPECT_EQ(sentBack->msg_id(), "n1");
    EXPECT_TRUE(Logic::getCommentModelFromDbByMsgId("n2"));
    bool failed = false;
    Logic::sendTextCommentByOrgId("o1", 200, "a1", QString(), false, "好", [&](Logic::CommentPtr c) { failed = !c; });
    frame = server.waitForFrame(Logic::sendRoute(Logic::Kind::Text));
    ASSERT_TRUE(frame);
    // For a list request this same code posts the deletion notice. There is no error_string here,
    // and the text shown is the fixed one for a failed send.
    server.reply(frame->id, {{"code", 6870}});
    ASSERT_TRUE(waitUntil([&] { return failed; }));
    EXPECT_EQ(toasts.last().text, Logic::kSendFailedText);
    EXPECT_TRUE(deleted.posts(Logic::kDeletedNotice).isEmpty()) << "a send treats 6870 as any failure";
}

TEST_F(AnnouncementComments, PraiseUpdatesTheStoredCommentAndPassesFailuresOn) {
    // The comment has to be stored first, with the praise count of 3 that commentDict() gives it;
    // the 4 read back later then proves the record was updated from the praise reply.
    listWith(1, listReply({commentDict("c1", "第一")}));
    std::optional<RtData> got;
    Logic::praiseAnnouncementCommentByAnnounceId("a1", "c1", [&](const RtData& r) { got = r; });
    auto frame = server.waitForFrame(Logic::kPraiseRoute);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body.value("org_notice_id"), "a1");
    EXPECT_EQ(frame->body.value("org_notice_comment_id"), "c1");
    QVariantMap praised = commentDict("c1", "第一");
    praised.insert("praise_count", 4);
    praised.insert("is_praise", 1);
    server.reply(frame->id, {{"code", 200}, {"data", praised}});
    ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
    EXPECT_EQ(Logic::getCommentModelFromDbByMsgId("c1")->praise_count(), 4);
    EXPECT_TRUE(Logic::getCommentModelFromDbByMsgId("c1")->is_praise());

    // Without the reset the wait below would end at once on the first answer, and the second one
    // would go unchecked.
    got.reset();
    Logic::praiseAnnouncementCommentByAnnounceId("a1", "c1", [&](const RtData& r) { got = r; });
    frame = server.waitForFrame(Logic::kPraiseRoute);
    ASSERT_TRUE(frame);
    server.reply(frame->id, {{"code", 80904}, {"error_string", "您已赞过该评论"}});
    ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
    EXPECT_EQ(got->code(), 80904);
    EXPECT_TRUE(toasts.isEmpty()) << "the cell shows the outcome, not the logic";
}

// Runs without the fixture, as the list is built from its type number alone. Types 10 and 11 are
// not pair lists; 12 and 13 are, and 99 shows that a type outside these counts as one too. A new
// list starts out needing data.
TEST(AnnCommentListTest, PairListsAreEveryTypeButTimeAndPraise) {
    for (const auto& [type, pair] : {std::pair{10u, false}, std::pair{11u, false}, std::pair{12u, true},
                                     std::pair{13u, true}, std::pair{99u, true}}) {
        AnnCommentList list(type);
        EXPECT_EQ(list.isPairList(), pair) << type;
        EXPECT_TRUE(list.needLoadData());
    }
}
