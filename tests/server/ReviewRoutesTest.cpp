// The review routes as a plain client meets them: pages of ten by time either way with the
// entry and its owner beside them, the author of an anonymous review told to nobody else, the
// counts on the entry, one judgement per judge, Q&A likes only after the owner wrote, reviews
// refused while forbidden, a user's own reviews for himself only, the self-assessment by the
// owner within its bound, a picture kept and served, and the bounds both sides hold.
#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtGui/QImage>

#include "ServerLimits.h"
#include "ServerProcess.h"
#include "ServerTestClient.h"
#include "client/GetData/FieldLimits.h"
#include "ReplyCode.h"

using pserver::codeValue;
using pserver::ReplyCode;

using namespace servertest;
using pserver::ServerLimits;

namespace {

// A missing reply becomes -1, which equals none of the codes expected here, so a request that got
// no answer fails its comparison instead of reading an empty optional.
int reviewCode(const std::optional<QVariantMap>& reply) { return reply ? reply->value("code").toInt() : -1; }
// An absent reply gives an empty map, so the lookups chained after it yield empty values and the
// expectation fails without a crash.
QVariantMap reviewData(const std::optional<QVariantMap>& reply) {
    return reply ? reply->value("data").toMap() : QVariantMap();
}

// These two routes are shared by the helpers below; the other routes are spelled out in the test
// that uses them.
const QString kReviewTextRoute = "api.hobbyHandler.launch_hobby_text_comment_by_user_hobby_id";
const QString kReviewListRoute = "api.hobbyHandler.get_comments_by_user_hobby_id";

// Each test gets its own server process and three signed-in users, so counts start from a fresh
// state: a first review makes the entry's count 1. The entry under review, e-1002-1, belongs to
// user 1002, which is `two`; `one` is 1001 and writes the reviews.
class ReviewRoutes : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests may use the three links
    // without checking them again.
    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.output().toStdString();
        one = signInDemoUser(server.httpPort(), server.wsPort(), 1);
        two = signInDemoUser(server.httpPort(), server.wsPort(), 2);
        three = signInDemoUser(server.httpPort(), server.wsPort(), 3);
        ASSERT_FALSE(one.uid.isEmpty() || two.uid.isEmpty() || three.uid.isEmpty());
    }
    // The body is taken by value because the caller's uid is added to it; a map reused for several
    // asks, such as `like` below, stays unchanged.
    std::optional<QVariantMap> ask(SignedInUser& u, const QString& route, QVariantMap body) {
        body.insert("my_uid", u.uid);
        return u.link->request(route, body);
    }
    // The owner and the entry are fixed, so a test varies just the author, the text and the
    // anonymity.
    std::optional<QVariantMap> review(SignedInUser& u, const QString& text, int anonymous = 0) {
        return ask(u, kReviewTextRoute, {{"opt_uid", "1002"}, {"user_hobby_id", "e-1002-1"}, {"msg_content", text}, {"is_anonymous", anonymous}});
    }
    // A time of 0 with "timedesc" starts at the newest review. A failed ask gives an empty list,
    // so callers that index into the page check its size first where the size is in question.
    QVariantList page(SignedInUser& u, double ms, const QString& sort) {
        return reviewData(ask(u, kReviewListRoute, {{"user_hobby_id", "e-1002-1"}, {"timestamp", ms}, {"sort_type", sort}}))
            .value("user_hobby_comment")
            .toList();
    }
    testsupport::ServerProcess server;
    SignedInUser one, two, three;
};

TEST_F(ReviewRoutes, PagesOfTenEitherWayAndAnonymousAuthorsHidden) {
    // Writes 评论0 to 评论11 in order, with just the last one anonymous, so the newest page shows an
    // anonymous review directly above a named one.
    for (int i = 0; i < 12; ++i) ASSERT_EQ(reviewCode(review(one, QString("评论%1").arg(i), i == 11 ? 1 : 0)), codeValue(ReplyCode::Ok));
    const auto first = ask(two, kReviewListRoute, {{"user_hobby_id", "e-1002-1"}, {"timestamp", 0}, {"sort_type", "timedesc"}});
    ASSERT_EQ(reviewCode(first), codeValue(ReplyCode::Ok));
    const QVariantMap d = reviewData(first);
    EXPECT_EQ(d.value("_id"), "e-1002-1");
    EXPECT_EQ(d.value("comments_count").toInt(), 12);
    EXPECT_EQ(d.value("user_info").toMap().value("uid"), "1002");
    const QVariantList newest = d.value("user_hobby_comment").toList();
    // Asserted rather than expected, because the lines below index into the list.
    ASSERT_EQ(newest.size(), ServerLimits::kReviewsPerPage);
    EXPECT_EQ(newest[0].toMap().value("text_content"), "评论11");
    EXPECT_EQ(newest[0].toMap().value("msg_type").toInt(), 65);
    EXPECT_EQ(newest[0].toMap().value("my_user_info").toMap().value("uid").toString(), "") << "anonymous to the owner";
    EXPECT_EQ(newest[1].toMap().value("my_user_info").toMap().value("uid"), "1001");
    EXPECT_EQ(page(one, 0, "timedesc")[0].toMap().value("my_user_info").toMap().value("uid"), "1001")
        << "the author sees himself";
    // The first page holds 评论11 down to 评论2. Asking for what is older than 评论2 leaves 评论1 and 评论0;
    // asking upwards from 评论1 gives 评论2 to 评论11, again ten. The review whose time is passed is
    // left out in both directions, so pages neither repeat nor skip one.
    const double oldestShown = newest.last().toMap().value("create_time").toDouble();
    const QVariantList before = page(two, oldestShown, "timedesc");
    ASSERT_EQ(before.size(), 2);
    EXPECT_EQ(before[1].toMap().value("text_content"), "评论0");
    const QVariantList after = page(two, before[0].toMap().value("create_time").toDouble(), "timeasc");
    ASSERT_EQ(after.size(), ServerLimits::kReviewsPerPage);
    EXPECT_EQ(after[0].toMap().value("text_content"), "评论2");
    // A user's own list is his alone.
    EXPECT_EQ(reviewCode(ask(two, "api.hobbyHandler.get_hobby_comments_by_uid", {{"opt_uid", "1001"}, {"skip", 0}})), codeValue(ReplyCode::NoRight));
    // Twelve reviews less the ten skipped leave two, the anonymous one counted among the twelve.
    const auto mine = ask(one, "api.hobbyHandler.get_hobby_comments_by_uid", {{"opt_uid", "1001"}, {"skip", 10}});
    ASSERT_EQ(reviewCode(mine), codeValue(ReplyCode::Ok));
    EXPECT_EQ(reviewData(mine).value("uid"), "1001");
    const QVariantList rest = reviewData(mine).value("hobby_comments").toList();
    ASSERT_EQ(rest.size(), 2);
    // The relation inside a review describes the entry's owner, not the review's author, hence
    // 1002 in the list of 1001.
    EXPECT_EQ(rest[0].toMap().value("user_hobby_relation").toMap().value("user_info").toMap().value("uid"), "1002");
}

TEST_F(ReviewRoutes, JudgementsOncePerJudgeQandAAfterTheOwnerWroteAndForbiddenReviews) {
    const QString judge = "api.hobbyHandler.juadge_user_hobby_self_assessment";
    // The same judge asks again below with status 2, so the refusal shows that a judgement can't
    // be changed to the other kind either.
    const QVariantMap like{{"opt_uid", "1002"}, {"user_hobby_id", "e-1002-1"}, {"status", 1}};
    const auto first = ask(one, judge, like);
    ASSERT_EQ(reviewCode(first), codeValue(ReplyCode::Ok));
    EXPECT_EQ(reviewData(first).value("eulogize_count").toInt(), 1);
    const auto again = ask(one, judge, QVariantMap{{"opt_uid", "1002"}, {"user_hobby_id", "e-1002-1"}, {"status", 2}});
    EXPECT_EQ(reviewCode(again), codeValue(ReplyCode::ReviewJudgedAlready));
    EXPECT_TRUE(again->value("error_string").toString().isEmpty()) << "the app shows its own text";
    // User three has not judged this entry yet, so the refusal comes from status 0 itself and not
    // from an earlier judgement.
    EXPECT_EQ(reviewCode(ask(three, judge, QVariantMap{{"opt_uid", "1002"}, {"user_hobby_id", "e-1002-1"}, {"status", 0}})), codeValue(ReplyCode::BadRequest));

    const QString qa = "api.tagZvocAnswerHandler.juadge_user_tag_zvoc_answer_self_assessment";
    // The same body is sent before and after the owner's message; nothing but that message can
    // turn the refusal into an acceptance.
    const QVariantMap qaLike{{"opt_uid", "1003"}, {"user_tag_zvoc_answer_id", "e-1003-7"}, {"status", 1}, {"last_msg_time", 0}};
    EXPECT_EQ(reviewCode(ask(one, qa, qaLike)), codeValue(ReplyCode::ReviewerNotTalkedTo));
    // The direction matters: the entry's owner writes to the judge, not the judge to the owner.
    ASSERT_EQ(reviewCode(ask(three, "api.msgHandler.send_msg_by_text", {{"opt_uid", "1001"}, {"text", "你好"}})),
              200);
    EXPECT_EQ(reviewCode(ask(one, qa, qaLike)), codeValue(ReplyCode::Ok));

    // Forbidden by the owner: refused with its code; the owner's self-assessment within its bound.
    ASSERT_EQ(reviewCode(ask(two, "api.hobbyHandler.modify_user_hobby_relation",
                             {{"user_hobby_id", "e-1002-1"}, {"is_forbid_comment", 1}})),
              200);
    EXPECT_EQ(reviewCode(review(one, "关了吗")), codeValue(ReplyCode::ReviewsClosed));
    const QString assess = "api.hobbyHandler.modify_self_assessment_by_user_hobby_id";
    // The right is checked with a short text, so the length bound can't be the cause of this
    // refusal; the owner's overlong text next is refused for its length alone.
    EXPECT_EQ(reviewCode(ask(one, assess, {{"user_hobby_id", "e-1002-1"}, {"self_assessment", "冒充"}})), codeValue(ReplyCode::NoRight));
    EXPECT_EQ(reviewCode(ask(two, assess, {{"user_hobby_id", "e-1002-1"},
                                           {"self_assessment", QString(ServerLimits::kSelfAssessment + 1, 'x')}})),
              codeValue(ReplyCode::TooLarge));
    const auto assessed = ask(two, assess, {{"user_hobby_id", "e-1002-1"}, {"self_assessment", "打了十年"}});
    ASSERT_EQ(reviewCode(assessed), codeValue(ReplyCode::Ok));
    EXPECT_EQ(reviewData(assessed).value("self_assessment"), "打了十年");
}

TEST_F(ReviewRoutes, MediaKeptAndLinksWebOnlyAndBoundsAgree) {
    // The JPEG bytes are kept in `jpeg` so the served file can be compared with exactly what was
    // uploaded.
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG");
    // The file name carries parent-directory steps; the upload must still succeed and be served
    // under the URL in the reply.
    const auto sent = ask(one, "api.hobbyHandler.launch_hobby_pic_comment_by_user_hobby_id",
                          {{"opt_uid", "1002"}, {"user_hobby_id", "e-1002-1"}, {"msg_content", QString::fromLatin1(jpeg.toBase64())},
                           {"is_anonymous", 0}, {"file_name", "../../p.jpg"}, {"description_content", "图"},
                           {"description_color", 255}});
    ASSERT_EQ(reviewCode(sent), codeValue(ReplyCode::Ok));
    const QVariantMap d = reviewData(sent);
    EXPECT_EQ(d.value("user_hobby_relation").toMap().value("comments_count").toInt(), 1);
    // The colour goes in as the number 255 and comes back as text.
    EXPECT_EQ(d.value("description_color"), "255");
    HttpClient http(server.httpPort());
    const QString path = QUrl(d.value("original_img_url").toString()).path().mid(1);
    // Byte equality also shows that the picture was not encoded again on its way.
    EXPECT_EQ(http.get(path).body, jpeg);
    const QString video = "api.hobbyHandler.launch_hobby_video_comment_by_user_hobby_id";
    // Both video asks differ in the link alone: a scheme that is not a web one is refused, the
    // https link is taken.
    EXPECT_EQ(reviewCode(ask(one, video, {{"opt_uid", "1002"}, {"user_hobby_id", "e-1002-1"}, {"msg_content", "javascript:x"},
                                          {"is_anonymous", 0}})),
              codeValue(ReplyCode::BadRequest));
    EXPECT_EQ(reviewCode(ask(one, video, {{"opt_uid", "1002"}, {"user_hobby_id", "e-1002-1"},
                                          {"msg_content", "https://v.example/1"}, {"is_anonymous", 0}})),
              200);
    // One character past the bound is the shortest text that must be refused.
    EXPECT_EQ(reviewCode(review(one, QString(ServerLimits::kReviewText + 1, 'x'))), codeValue(ReplyCode::TooLarge));
    EXPECT_EQ(reviewCode(ask(one, kReviewTextRoute, {{"opt_uid", "1002"}, {"user_hobby_id", "nope"}, {"msg_content", "x"}, {"is_anonymous", 0}})),
              codeValue(ReplyCode::NoSuchTagEntry));
    // The client cuts or warns by its own constants, so a change on one side alone has to fail
    // here.
    EXPECT_EQ(ServerLimits::kReviewText, FieldLimits::kReviewText);
    EXPECT_EQ(ServerLimits::kSelfAssessment, FieldLimits::kSelfAssessment);
}

}  // namespace
