// Reviews of tag entries in the tag logic against the test server: the review record's codes
// and fields, the lists of an entry and of a user, the self-assessment, likes and dislikes, and
// the bodies of the four kinds of review per tag kind, with a send missing a value refused
// before anything leaves.
#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtGui/QImage>

#include "foundation/TagKind.h"
#include "features/Tag/Logic/TagManagerHandler.h"
#include "features/Tag/Logic/TagReviewModelBase.h"
#include "stores/HobbyAndInterestManagerBase.h"
#include "client/Media/RecordBase.h"
#include "uikit/PNImageCache.h"
#include "uikit/UINotify.h"
#include "chat/ChatTestSupport.h"

using testsupport::waitUntil;

namespace {

// The success envelope of a reply. With no argument the data is an empty map, for requests where
// the code alone matters.
QVariantMap ok(const QVariant& data = QVariantMap()) { return {{"code", 200}, {"data", data}}; }

// An entry as the server sends it. The entry's own id and its hobby's id differ on purpose, e1
// against t-e1, so mixing them up would show. The two counts are read back later as iBeGood and
// iBeBad.
QVariantMap hobbyEntry(const QString& id, const QString& uid, qint64 likes = 0, qint64 dislikes = 0) {
    return {{"_id", id},           {"hobby_id", "t-" + id},  {"uid", uid},
            {"create_time", 1500}, {"eulogize_count", likes}, {"trample_count", dislikes},
            {"hobby_info", QVariantMap{{"hobby_name", "篮球"}}}};
}

// Adds a record of the toasts shown to the chat fixture. The tag logic is a shared instance that
// outlives a test, so whatever a test sets on it has to be undone here.
class ReviewLogicTest : public chattest::ChatTest {
protected:
    QStringList toasts;
    TagManagerHandler& tags = TagManagerHandler::shared();
    void SetUp() override {
        ChatTest::SetUp();
        // The recorder writes into this fixture, so TearDown removes it before the fixture is
        // destroyed.
        UINotify::setRecorder([this](const UINotifyRecord& r) { toasts << r.text; });
    }
    void TearDown() override {
        UINotify::setRecorder({});
        tags.industryLogic().setIndustry_id(QString());
        ChatTest::TearDown();
    }
};

TEST_F(ReviewLogicTest, RecordsReadTheirCodesAndFields) {
    struct Case {
        const char* name;
        qint64 tagType;
        bool ofEntry;  // an entry's list (any kind's codes) or a user's own list
        QVariantMap item;
        int type;
        QString text, url, thumb, color;
    };
    // Holds the fields of a text, a picture and a video together, so the code alone decides which
    // are read. A field taken for the wrong type would show up as a wrong value.
    const QVariantMap media{{"text_content", "文字"},
                            {"original_img_url", "http://127.0.0.1/p.jpg"},
                            {"breviary_img_url", "http://127.0.0.1/t.jpg"},
                            {"video_url", "http://127.0.0.1/v.mp4"},
                            {"description_content", "说明"},
                            {"description_color", 255}};
    // Adds the code to a copy, leaving media without one for the "no code" case.
    auto with = [&](qint64 code) {
        QVariantMap m = media;
        m.insert("msg_type", code);
        return m;
    };
    // A picture takes its text from the description, its url from the full image and its thumbnail
    // from the small one, while a text takes text_content and leaves the rest empty. Code 68 on a
    // Need shows the difference between the lists: accepted as a video in an entry's list,
    // unsupported in a user's. An unsupported record falls back to type 0 with the fixed text.
    const QList<Case> cases{
        {"hobby picture", tagTypeValue(TagType::Hobby), true, with(66), 1, "说明", "http://127.0.0.1/p.jpg", "http://127.0.0.1/t.jpg", "255"},
        {"hobby text keeps no colour", tagTypeValue(TagType::Hobby), true, with(65), 0, "文字", {}, {}, {}},
        {"another kind's video in an entry's list", tagTypeValue(TagType::Need), true, with(68), 3, "说明", "http://127.0.0.1/v.mp4", {}, "255"},
        {"another kind's code in a user's list", tagTypeValue(TagType::Need), false, with(68), 0, TagReviewModelBase::kUnsupportedText, {}, {}, {}},
        {"need's own picture after adept's", tagTypeValue(TagType::Need), false, with(74), 1, "说明", "http://127.0.0.1/p.jpg", "http://127.0.0.1/t.jpg", "255"},
        {"a code of no kind", tagTypeValue(TagType::Hobby), true, with(77), 0, TagReviewModelBase::kUnsupportedText, {}, {}, {}},
        {"no code", tagTypeValue(TagType::Hobby), true, media, 0, TagReviewModelBase::kUnsupportedText, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVariantMap item = c.item;
        // Time arrives in milliseconds and is kept in seconds: 750 becomes 0.75.
        item.insert("create_time", 750);
        item.insert("is_anonymous", true);
        // The two readers return different things, one a record and the other something to
        // dereference, so the result is copied into r and checked the same way for both.
        const TagReviewModelBase r =
            c.ofEntry ? TagReviewModelBase::initWithDictionaryFromNetByTagId(c.tagType, item, {}, nullptr)
                      : *TagReviewModelBase::initWithDictionaryFromNetByUid(c.tagType, item, {});
        EXPECT_EQ(r.reviewType, c.type);
        EXPECT_EQ(r.strReviewTextContent, c.text);
        EXPECT_EQ(r.strReviewUrl, c.url);
        EXPECT_EQ(r.strBreviaryImgUrl, c.thumb);
        EXPECT_EQ(r.reviewTextContentColor, c.color);
        EXPECT_DOUBLE_EQ(r.fReviewTime, 0.75);
        EXPECT_TRUE(r.bReviewIsAnonymity);
    }
    const auto voice = TagReviewModelBase::initWithDictionaryFromNetByTagId(tagTypeValue(TagType::Hobby), {{"msg_type", 67}}, {}, nullptr);
    EXPECT_EQ(voice.reviewType, 2);
    EXPECT_EQ(voice.fVoiceLength, 0) << "no audio_length";
    // A numeric industry_id of 12 is kept as text. With no entry and no reviewed user in the
    // reply, the entry is unset and the uid is null, which is stricter than empty.
    const auto industry = TagReviewModelBase::initWithDictionaryFromNetBySend(tagTypeValue(TagType::Industry), 0, {{"industry_id", 12}, {"text_content", "好"}});
    EXPECT_EQ(industry.industry_id, "12");
    EXPECT_FALSE(industry.tagModel);
    EXPECT_TRUE(industry.strEvaluateUid.isNull());
}

TEST_F(ReviewLogicTest, ListsOfAnEntryShareOneEntryAndAUsersListCarriesEach) {
    // The entry and its owner sit at the top of the reply and the comments below them, so both
    // records take their entry and the reviewed person from there. The last list item is a plain
    // string and must be skipped, which leaves two records out of three.
    answer(TagKinds::route(tagTypeValue(TagType::Hobby), TagOperation::GetReviewListByOwnerTag),
           ok(QVariantMap{{"_id", "e1"}, {"hobby_id", "t1"}, {"uid", "1002"}, {"hobby_info", QVariantMap{{"hobby_name", "篮球"}}},
                          {"user_info", QVariantMap{{"uid", "1002"}, {"nickname", "李明"}}},
                          {"user_hobby_comment",
                           QVariantList{QVariantMap{{"msg_type", 65}, {"text_content", "一"}, {"create_time", 2000},
                                                    {"my_user_info", QVariantMap{{"uid", "1003"}, {"nickname", "张伟"}}}},
                                        QVariantMap{{"msg_type", 65}, {"text_content", "二"}, {"create_time", 1000}},
                                        QString("not an item")}}}));
    HobbyAndIntrestBaseLogic::ReviewList page;
    bool got = false;
    tags.hobbyLogic().getTagReviewListByOwnerTagId("e1", 0.25, 0, [&](const auto& list) {
        page = list;
        got = true;
    });
    // The request is checked before the result: 0.25 seconds goes out as 250 milliseconds, and
    // sort type 0 as "timedesc".
    const auto frame = server.waitForFrame(TagKinds::route(tagTypeValue(TagType::Hobby), TagOperation::GetReviewListByOwnerTag));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body.value("timestamp").toDouble(), 250);
    EXPECT_EQ(frame->body.value("sort_type").toString(), "timedesc");
    EXPECT_EQ(frame->body.value("user_hobby_id").toString(), "e1");
    ASSERT_TRUE(waitUntil([&] { return got; }));
    ASSERT_EQ(page.size(), 2);
    EXPECT_EQ(page[0].strReviewNickname, "张伟");
    EXPECT_EQ(page[0].strEvaluateNickname, "李明");
    ASSERT_TRUE(page[0].tagModel);
    EXPECT_EQ(page[0].tagModel, page[1].tagModel) << "one entry for the page";
    EXPECT_EQ(page[0].tagModel->strTagName, "篮球");
    EXPECT_EQ(HobbyAndIntrestBaseLogic::getSortStringBySortType(1), "timeasc");
    // A sort type other than the known ones falls to ascending, as 7 shows.
    EXPECT_EQ(HobbyAndIntrestBaseLogic::getSortStringBySortType(7), "timeasc");

    // A user's list is the other way round: the reviewer is at the top, and each comment carries
    // its own entry and that entry's owner in user_hobby_relation.
    answer(TagKinds::route(tagTypeValue(TagType::Hobby), TagOperation::GetReviewListByUid),
           ok(QVariantMap{{"uid", kMe}, {"nickname", "我"},
                          {"hobby_comments",
                           QVariantList{QVariantMap{{"msg_type", 65}, {"text_content", "好"},
                                                    {"user_hobby_relation",
                                                     QVariantMap{{"_id", "e9"}, {"uid", "1004"},
                                                                 {"hobby_info", QVariantMap{{"hobby_name", "读书"}}},
                                                                 {"user_info", QVariantMap{{"uid", "1004"}, {"nickname", "赵四"}}}}}}}}}));
    HobbyAndIntrestBaseLogic::ReviewList mine;
    // The flag is still true from the first list; unless it is cleared, the wait below would end
    // before this reply had come.
    got = false;
    tags.hobbyLogic().getTagReviewListByUid(kMe, 10, [&](const auto& list) {
        mine = list;
        got = true;
    });
    const auto byUser = server.waitForFrame(TagKinds::route(tagTypeValue(TagType::Hobby), TagOperation::GetReviewListByUid));
    ASSERT_TRUE(byUser);
    EXPECT_EQ(byUser->body.value("skip").toInt(), 10);
    ASSERT_TRUE(waitUntil([&] { return got; }));
    ASSERT_EQ(mine.size(), 1);
    EXPECT_EQ(mine[0].strReviewNickname, "我");
    EXPECT_EQ(mine[0].strEvaluateNickname, "赵四");
    ASSERT_TRUE(mine[0].tagModel);
    EXPECT_EQ(mine[0].tagModel->strTagName, "读书");
}

// The cases share one stored entry and build on each other, so their order matters: 4 likes and 1
// dislike become 5 and 1 after the like, then 5 and 2 after the dislike.
TEST_F(ReviewLogicTest, LikesRaiseTheStoredCountByOne) {
    ASSERT_TRUE(HobbyTagManager::shareInstance().insertModel(*HobbyTagModel::initWithDictionaryFromNet(hobbyEntry("e1", "1002", 4, 1))));
    struct Case {
        qint64 status;
        QString ownerTagId;
        // The status as sent differs from the one passed in: 1 stays 1, but 0 goes out as 2.
        int wire;
        std::optional<std::pair<qint64, qint64>> counts;  // likes, dislikes handed back
    };
    const QList<Case> cases{{1, "e1", 1, std::pair<qint64, qint64>{5, 1}},
                            {0, "e1", 2, std::pair<qint64, qint64>{5, 2}},
                            {1, "missing", 1, std::nullopt}};
    answer("api.hobbyHandler.juadge_user_hobby_self_assessment", ok());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ownerTagId.toStdString() + std::to_string(c.status));
        // The number of frames so far is also the index of the next one, which picks out this
        // case's request from those of earlier cases.
        const auto before = server.frames("api.hobbyHandler.juadge_user_hobby_self_assessment").size();
        // Kept apart from the result, because an empty result is a valid answer and could not be
        // told from a callback that has not run.
        bool called = false;
        std::optional<HobbyAndInterestModelBase> back;
        tags.hobbyLogic().juadgeUserReviewByOptId("1002", c.ownerTagId, c.status, [&](const auto& r) {
            back = r;
            called = true;
        });
        ASSERT_TRUE(waitUntil([&] { return called; }));
        const auto frame = server.frames("api.hobbyHandler.juadge_user_hobby_self_assessment").value(before);
        EXPECT_EQ(frame.body.value("status").toInt(), c.wire);
        EXPECT_FALSE(frame.body.contains("last_msg_time"));
        EXPECT_EQ(back.has_value(), c.counts.has_value());
        if (back && c.counts) {
            EXPECT_EQ(back->iBeGood, c.counts->first);
            EXPECT_EQ(back->iBeBad, c.counts->second);
            EXPECT_EQ(HobbyTagManager::shareInstance().getModelByOwnerTagId("e1")->iBeGood, c.counts->first);
        }
    }
    // A Q&A answer's like tells the owner's last message time (0: he never wrote).
    answer("api.tagZvocAnswerHandler.juadge_user_tag_zvoc_answer_self_assessment", {{"code", 80908}});
    bool failed = false;
    tags.zeltaAnswerLogic().juadgeUserReviewByOptId("1003", "z1", 1, {}, [&] { failed = true; });
    ASSERT_TRUE(waitUntil([&] { return failed; }));
    EXPECT_EQ(server.frames("api.tagZvocAnswerHandler.juadge_user_tag_zvoc_answer_self_assessment").last().body.value(
                  "last_msg_time").toDouble(),
              0);
    EXPECT_EQ(toasts, QStringList{"对方近期没有和您交流过，不能点赞"});
}

// Sends one review per row through the logic of its tag kind and compares the body's keys exactly,
// so a key too many fails like a missing one. The setup gives the media reviews what they look up
// themselves: a colour in the session, a recording on disk and a picture in the cache.
TEST_F(ReviewLogicTest, BodiesPerReviewKindAndTagKindAndMissingValuesSendNothing) {
    session.setAudioOrPictureColor("e60012");
    QFile voice(RecordBase::getPathByFileName("rec/1.amr"));
    ASSERT_TRUE(voice.open(QIODevice::WriteOnly));
    voice.write(chattest::amrRecording(50));
    voice.close();
    // Larger than what is sent: the picture must arrive as 900 by 600, half of each side, with its
    // proportions kept.
    QImage picture(1800, 1200, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG");
    PNImageCache::shared().storeImage("pic-1", picture, jpeg);
    // Industry reviews carry this id besides the entry's own, and without it they are refused, as
    // the end of this test shows.
    tags.industryLogic().setIndustry_id("12");

    struct Case {
        qint64 tagType;
        QString kind;  // text, voice, pic, video
        QStringList keys;
    };
    // Four keys common to the reviews; the fifth is the entry's id, whose name depends on the tag
    // kind and is added by keysOf.
    const QStringList five{"is_anonymous", "msg_content", "my_uid", "opt_uid"};
    // Takes the list by value, so the shared four stay as they are, and sorts the result because
    // the body's keys are sorted before comparing.
    auto keysOf = [](QStringList k, const QString& owner, const QStringList& more) {
        k << owner << more;
        k.sort();
        return k;
    };
    // The media reviews add a description and its colour. Voice and picture also name their file,
    // voice alone gives a length, and the video has no file_name because it is sent as a url.
    const QList<Case> cases{
        {tagTypeValue(TagType::Hobby), "text", keysOf(five, "user_hobby_id", {})},
        {tagTypeValue(TagType::Industry), "text", keysOf(five, "user_tag_industry_id", {"industry_id"})},
        {tagTypeValue(TagType::Adept), "voice", keysOf(five, "user_interest_id", {"file_name", "description_content", "description_color", "audio_length"})},
        {tagTypeValue(TagType::TutorDemand), "pic", keysOf(five, "user_tag_tutor_demand_id", {"file_name", "description_content", "description_color"})},
        {tagTypeValue(TagType::ZeltaAnswer), "video", keysOf(five, "user_tag_zvoc_answer_id", {"description_content", "description_color"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 %2").arg(c.tagType).arg(c.kind).toStdString());
        HobbyAndIntrestDelegate* logic = tags.tagLogic(c.tagType);
        const TagKind* kind = TagKind::of(c.tagType);
        // Built from the tag kind's handler and stem. For a hobby text it comes to
        // api.hobbyHandler.launch_hobby_text_comment_by_user_hobby_id.
        const QString route = QString::fromLatin1(kind->handler) + ".launch_" + kind->stemText() + "_" + c.kind +
                              "_comment_by_user_" + kind->stemText() + "_id";
        // The reply carries no entry and x1 is not in the store, so the callback must get a review
        // without a tagModel.
        answer(route, ok(QVariantMap{{"my_user_info", QVariantMap{{"uid", kMe}}}, {"create_time", 1000}}));
        bool sent = false;
        const auto done = [&](const HobbyAndIntrestBaseLogic::SentReview& r) {
            sent = true;
            EXPECT_FALSE(r.tagModel) << "not stored locally";
        };
        // The anonymity flag sits in a different place per method: last before the callback for
        // text, before the description for the others. Only the text is sent as anonymous, which
        // is what the check of is_anonymous relies on.
        if (c.kind == "text") logic->sendTextEvaluateByOptId("1002", "x1", "很好", true, done);
        if (c.kind == "voice") logic->sendVoiceEvaluateByOptId("1002", "x1", false, "听", "rec/1.amr", done);
        if (c.kind == "pic") logic->sendPicEvaluateByOptId("1002", "x1", false, "看", "pic-1", done);
        if (c.kind == "video") logic->sendVideoEvaluateByOptId("1002", "x1", "http://127.0.0.1/v", false, "视", done);
        const auto frame = server.waitForFrame(route);
        ASSERT_TRUE(frame) << route.toStdString();
        QStringList keys = frame->body.keys();
        keys.sort();
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(frame->body.value("is_anonymous").toInt(), c.kind == "text" ? 1 : 0);
        if (c.kind == "voice") {
            // The recording travels as base64 of the file's bytes, so decoding it must give back
            // exactly what was written to disk.
            EXPECT_EQ(QByteArray::fromBase64(frame->body.value("msg_content").toString().toLatin1()), chattest::amrRecording(50));
            EXPECT_EQ(frame->body.value("file_name").toString(), "rec/1.amr");
            // The length is worked out from the recording itself, since the caller passes none;
            // the tolerance allows for rounding.
            EXPECT_NEAR(frame->body.value("audio_length").toDouble(), 1.0, 0.05);
            EXPECT_EQ(frame->body.value("description_color").toString(), "e60012");
        }
        if (c.kind == "pic") {
            const QImage sentPicture = QImage::fromData(QByteArray::fromBase64(frame->body.value("msg_content").toString().toLatin1()));
            EXPECT_EQ(sentPicture.size(), QSize(900, 600));
        }
        ASSERT_TRUE(waitUntil([&] { return sent; }));
    }

    // Missing values: refused before anything leaves.
    const auto framesBefore = server.frames().size();
    int refusals = 0;
    const auto refused = [&] { ++refusals; };
    tags.hobbyLogic().sendVoiceEvaluateByOptId("1002", "x1", false, "", "no-such", {}, refused);
    // An empty name and the two dot names would lead to a folder and not to a file, so they are
    // refused for voice and picture alike.
    for (const QString& name : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
        tags.hobbyLogic().sendVoiceEvaluateByOptId("1002", "x1", false, "", name, {}, refused);
        tags.hobbyLogic().sendPicEvaluateByOptId("1002", "x1", false, "", name, {}, refused);
    }
    tags.hobbyLogic().sendPicEvaluateByOptId("1002", "x1", false, "", "not-cached", {}, refused);
    // Clears the id set at the start, so this text review fails for want of it although its other
    // values are present.
    tags.industryLogic().setIndustry_id(QString());
    tags.industryLogic().sendTextEvaluateByOptId("1002", "x1", "好", false, {}, refused);
    // One missing recording, three names tried two ways, one uncached picture and one industry
    // text: 1 + 6 + 1 + 1 = 9. Nothing is waited for, so each refusal must be reported before its
    // call returns.
    EXPECT_EQ(refusals, 9);
    // Lets a frame that was wrongly sent reach the server before the count is compared.
    testsupport::spin(50);
    EXPECT_EQ(server.frames().size(), framesBefore);
}

TEST_F(ReviewLogicTest, ASentReviewRefreshesTheStoredEntryAndSelfAssessmentWritesIt) {
    // Stored with no likes, while the reply below brings the same entry with 3, so a count of 3
    // can only come from the reply.
    ASSERT_TRUE(HobbyTagManager::shareInstance().insertModel(*HobbyTagModel::initWithDictionaryFromNet(hobbyEntry("e1", "1002"))));
    QVariantMap relation = hobbyEntry("e1", "1002", 3);
    answer("api.hobbyHandler.launch_hobby_text_comment_by_user_hobby_id",
           ok(QVariantMap{{"my_user_info", QVariantMap{{"uid", kMe}, {"nickname", "我"}}},
                          {"text_content", "很好"},
                          {"create_time", 3000},
                          {"is_anonymous", 1},
                          {"user_hobby_relation", relation}}));
    std::optional<HobbyAndIntrestBaseLogic::SentReview> sent;
    tags.hobbyLogic().sendTextEvaluateByOptId("1002", "e1", "很好", true, [&](const auto& r) { sent = r; });
    ASSERT_TRUE(waitUntil([&] { return sent.has_value(); }));
    EXPECT_EQ(sent->reviewModel.strReviewTextContent, "很好");
    EXPECT_TRUE(sent->reviewModel.bReviewIsAnonymity);
    // 3000 milliseconds in the reply become 3 seconds in the record.
    EXPECT_DOUBLE_EQ(sent->reviewModel.fReviewTime, 3);
    ASSERT_TRUE(sent->tagModel);
    EXPECT_EQ(sent->tagModel->iBeGood, 3);

    // The reply has no data, so the text found in the store afterwards must be the one passed to
    // the call, written once the server agreed.
    answer(TagKinds::route(tagTypeValue(TagType::Hobby), TagOperation::UpdateMyEvaluate), ok());
    std::optional<HobbyAndInterestModelBase> back;
    bool called = false;
    tags.hobbyLogic().updateMyEvaluateByOwnerTagId("e1", "我最擅长", [&](const auto& r) {
        back = r;
        called = true;
    });
    ASSERT_TRUE(waitUntil([&] { return called; }));
    ASSERT_TRUE(back);
    EXPECT_EQ(HobbyTagManager::shareInstance().getModelByOwnerTagId("e1")->strMyEvaluate, "我最擅长");
}

}  // namespace
