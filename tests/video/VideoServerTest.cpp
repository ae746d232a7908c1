// The system videos: the local server's list (newest first, paged after a record), detail
// (related entries and advertisements) and media (whole, and byte ranges with 206), and the
// app's side of them: the list parameters, the replies turned into records with the entries
// stored, and the conversion of a video to the announcement the screens show.
#include <gtest/gtest.h>

#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

#include "features/Video/Logic/VideoLiveLogic.h"
#include "features/Video/VideoLiveModel.h"
#include "ServerProcess.h"
#include "stores/AnnouncementModel.h"
#include "stores/CD_Org_Ann_OtherEnter.h"
#include "stores/CD_Org_Ann_OtherEnterManager.h"
#include "stores/CoreDataModelManagerBase.h"
#include "stores/StorageSession.h"
#include "TestHelpers.h"
#include "VideoTestMedia.h"
#include "server/ServerTestClient.h"
#include "store/ObjectStore.h"
#include "../../server/app/ServerLimits.h"
#include "../../server/app/ReplyCode.h"

using pserver::codeValue;
using pserver::ReplyCode;

using testsupport::waitUntil;

namespace {

// Each test gets its own server process, started on a freshly written seed, and one signed-in
// user. Routes are asked through ask(), media files through getMedia(), so the tests see real
// replies rather than calling server code directly.
class VideoServerTest : public testing::Test {
protected:
    // A skip or a failed ASSERT here ends SetUp early, and gtest then leaves out the test body, so
    // the tests can rely on a running server and a filled user.
    void SetUp() override {
        if (!videotest::media().ok) GTEST_SKIP() << videotest::media().error.toStdString();
        // The seed has to be on disk before the server is started on its directory. The live
        // address is compared as text in these tests and never opened, so nothing needs to listen
        // on port 9.
        ASSERT_TRUE(videotest::media().writeSeed(QStringLiteral("http://127.0.0.1:9/live.ts"), 12));
        ASSERT_TRUE(server.start({"--seed-videos", videotest::media().dir.path()})) << server.output().toStdString();
        user = servertest::signInDemoUser(server.httpPort(), server.wsPort(), 1);
        ASSERT_FALSE(user.uid.isEmpty());
    }
    // Sends a request as the signed-in user. A request without an answer becomes an empty map,
    // whose values read as 0, empty text or an empty list, so the callers need no separate check
    // for it.
    QVariantMap ask(const QString& route, const QVariantMap& body) {
        QVariantMap b = body;
        // Added last, so it replaces a my_uid that the caller may have put into the body.
        b.insert("my_uid", user.uid);
        return user.link->request(route, b).value_or(QVariantMap());
    }
    // A GET of a media path with an optional Range header: status, body and Content-Range.
    std::tuple<int, QByteArray, QByteArray> getMedia(const QString& path, const QByteArray& range = {}) {
        // The manager lives for this one call and owns the reply, so everything wanted from the
        // reply is copied out before the return.
        QNetworkAccessManager nam;
        QNetworkRequest r(QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(server.httpPort()).arg(path)));
        if (!range.isEmpty()) r.setRawHeader("Range", range);
        QNetworkReply* reply = nam.get(r);
        // The request moves on only while events are handled, which the wait has to allow. If no
        // answer comes within 10 seconds the status attribute is unset and reads as 0, which
        // matches none of the expected codes.
        waitUntil([reply] { return reply->isFinished(); }, 10000);
        const auto out = std::make_tuple(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                                         reply->readAll(), reply->rawHeader("Content-Range"));
        reply->deleteLater();
        return out;
    }
    // Declared before user, so it is destroyed after it: the signed-in user goes first, then the
    // process it talks to.
    testsupport::ServerProcess server;
    servertest::SignedInUser user;
};

TEST_F(VideoServerTest, ListsNewestFirstInPagesAfterTheLastRecord) {
    // Type 1 asks for the newest page and needs no position; type 2, further down, asks for what
    // is older than a given record.
    const QVariantMap first = ask(VideoLiveLogic::kListRoute, {{"type", 1}});
    ASSERT_EQ(first.value("code").toInt(), codeValue(ReplyCode::Ok));
    const QVariantList page1 = first.value("data").toList();
    // An ASSERT rather than an EXPECT, because first() and last() below must not be called on an
    // empty list.
    ASSERT_EQ(page1.size(), pserver::ServerLimits::kVideoPage);
    // 15 seeded: the live entry last in the file is the newest.
    EXPECT_EQ(page1.first().toMap().value("title").toString(), "直播");
    EXPECT_EQ(page1.first().toMap().value("video_url").toString(), "http://127.0.0.1:9/live.ts");
    // Starts above any millisecond time (those are near 1.7e12), so the first row passes. After
    // that each mt must be strictly below the one before; two equal times would fail.
    double mt = 1e18;
    for (const QVariant& v : page1) {
        EXPECT_LT(v.toMap().value("mt").toDouble(), mt);
        mt = v.toMap().value("mt").toDouble();
    }
    const QVariantMap last = page1.last().toMap();
    // The last row of the first page is the position for the next one: its id, ct and mt go back
    // just as the server gave them.
    const QVariantList page2 = ask(VideoLiveLogic::kListRoute, {{"type", 2}, {"last_id", last.value("id")},
                                                                 {"ct", last.value("ct")}, {"mt", last.value("mt")}})
                                   .value("data")
                                   .toList();
    // 15 seeded entries less one full page leave these 5.
    ASSERT_EQ(page2.size(), 5);
    // The second page begins strictly below the end of the first, so the boundary record is not
    // repeated.
    EXPECT_LT(page2.first().toMap().value("mt").toDouble(), last.value("mt").toDouble());
    EXPECT_EQ(page2.last().toMap().value("title").toString(), "十秒视频");
    // A seeded file is listed under the server's media path, the one getMedia() fetches, while the
    // live entry kept its own outside address.
    EXPECT_TRUE(page2.last().toMap().value("video_url").toString().endsWith("/media/video/clip10.mp4"));
    // Past the oldest: an empty page. A bad type is refused.
    const QVariantMap oldest = page2.last().toMap();
    // The id alone is enough as a position; ct and mt are left out here.
    EXPECT_TRUE(ask(VideoLiveLogic::kListRoute, {{"type", 2}, {"last_id", oldest.value("id")}}).value("data").toList().isEmpty());
    EXPECT_EQ(ask(VideoLiveLogic::kListRoute, {{"type", 7}}).value("code").toInt(), codeValue(ReplyCode::BadRequest));
    // The overlong id has its own code, apart from the BadRequest given for an unknown type.
    EXPECT_EQ(ask(VideoLiveLogic::kListRoute, {{"type", 2}, {"last_id", QString(100, 'x')}}).value("code").toInt(),
              codeValue(ReplyCode::TooLarge));
}

TEST_F(VideoServerTest, DetailCarriesEntriesAndTheLogicStoresThem) {
    // The same reply is used twice: first its raw lists are counted, then it is handed to the
    // app's logic below, so both sides are checked on identical data.
    const QVariantMap reply = ask(VideoLiveLogic::kDetailRoute, {{"id", "sv1"}});
    ASSERT_EQ(reply.value("code").toInt(), codeValue(ReplyCode::Ok));
    EXPECT_EQ(reply.value("data").toMap().value("relevants").toList().size(), 1);
    EXPECT_EQ(reply.value("data").toMap().value("advertisements").toList().size(), 2);
    EXPECT_EQ(ask(VideoLiveLogic::kDetailRoute, {{"id", "nope"}}).value("code").toInt(), codeValue(ReplyCode::NotFound));

    // detailResult() writes the entries into the user's store, so the user id and the store have
    // to be in place before it is called.
    StorageSession::setMyUidProvider([this] { return user.uid; });
    ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid(user.uid));
    const RtData result = VideoLiveLogic::detailResult(reply);
    ASSERT_TRUE(result.status());
    // value<>() gives a default-made model if the result holds another type; the title check after
    // it would catch that.
    const auto video = result.data().value<VideoLiveModel>();
    EXPECT_EQ(video.title, "十秒视频");
    ASSERT_EQ(video.relevantIds.size(), 1);
    ASSERT_EQ(video.advertisementIds.size(), 2);
    // The video carries ids only. Reading the entries back by those ids proves that they were
    // stored, and the index checks below also need them to come back in the order of the ids.
    const auto ads = CD_Org_Ann_OtherEnterManager::getModelsByIds(video.advertisementIds);
    ASSERT_EQ(ads.size(), 2);
    EXPECT_EQ(ads[0]->title(), "广告一");
    EXPECT_EQ(ads[1]->target_url(), "");
    // Without the lists: empty ids. A refusal passes unchanged.
    const RtData bare = VideoLiveLogic::detailResult({{"code", codeValue(ReplyCode::Ok)}, {"data", QVariantMap{{"id", "x"}}}});
    EXPECT_TRUE(bare.data().value<VideoLiveModel>().relevantIds.isEmpty());
    EXPECT_TRUE(bare.data().value<VideoLiveModel>().advertisementIds.isEmpty());
    // For a refusal the server's error_string becomes the result's message, which is what a screen
    // can show.
    const RtData refused = VideoLiveLogic::detailResult({{"code", codeValue(ReplyCode::NotFound)}, {"error_string", "视频不存在"}});
    EXPECT_FALSE(refused.status());
    EXPECT_EQ(refused.msg(), "视频不存在");
    platform::store::ObjectStore::cleanUp();
    // The provider captures this fixture, so it must be gone before the fixture is destroyed.
    StorageSession::setMyUidProvider({});
}

// The live video screen reports a viewing by the id its converted announcement carries (the
// video's "cid"): taken like an announcement's, and counted in the video's figure.
TEST_F(VideoServerTest, AViewingReportedByTheCarryingIdCounts) {
    // Asks the server anew at each call, so it gives the current figure and not the one in a reply
    // fetched earlier.
    const auto watchCount = [this] {
        return ask(VideoLiveLogic::kDetailRoute, {{"id", "sv1"}}).value("data").toMap().value("watch_user_count").toLongLong();
    };
    const QVariantMap video = ask(VideoLiveLogic::kDetailRoute, {{"id", "sv1"}}).value("data").toMap();
    const QString cid = video.value("cid").toString();
    ASSERT_FALSE(cid.isEmpty());
    // The checks are made against this starting figure, so they hold whatever number the seed
    // gives the video.
    const qint64 before = watchCount();
    const QString route = QStringLiteral("api.orgNoticeHandler.watching_video");
    EXPECT_EQ(ask(route, {{"org_notice_id", cid}}).value("code").toInt(), codeValue(ReplyCode::Ok));
    // The same user reports again and it counts again: viewings are not limited to one per person,
    // unlike the likes in the next test.
    EXPECT_EQ(ask(route, {{"org_notice_id", cid}}).value("code").toInt(), codeValue(ReplyCode::Ok));
    EXPECT_EQ(watchCount(), before + 2);
    // The list shows the same figure; another video's stays.
    const QVariantList page = ask(VideoLiveLogic::kListRoute, {{"type", 2}, {"last_id", "sv3"}}).value("data").toList();
    ASSERT_EQ(page.size(), 2);
    EXPECT_EQ(page[0].toMap().value("watch_user_count").toLongLong(), 0);  // sv2
    EXPECT_EQ(page[1].toMap().value("watch_user_count").toLongLong(), before + 2);  // sv1
    // The video's own id, an unknown one and an empty one are no announcement; an overlong one
    // is refused by its bound.
    const struct {
        QString id;
        int code;
    } refused[] = {{"sv1", codeValue(ReplyCode::NotFound)}, {"svn999", codeValue(ReplyCode::NotFound)}, {"", codeValue(ReplyCode::NotFound)}, {QString(100, 'x'), codeValue(ReplyCode::TooLarge)}};
    // The id is cut to 10 characters in the failure message to keep the 100-character case
    // readable.
    for (const auto& c : refused)
        EXPECT_EQ(ask(route, {{"org_notice_id", c.id}}).value("code").toInt(), c.code) << c.id.left(10).toStdString();
    // None of the refused reports changed the figure.
    EXPECT_EQ(watchCount(), before + 2);
}

// What the video screens send for a system or a live video: the like and the carrier link go
// out under the id that carries the video; the like counts once, the link is the video's own
// address when it has no carrier link of its own.
TEST_F(VideoServerTest, ASystemOrLiveVideoIsLikedOnceAndItsLinkIsItsAddress) {
    // The newest entry is the live one, so the loop below covers a stored file and a live stream
    // with the same checks.
    const QVariantList newest = ask(VideoLiveLogic::kListRoute, {{"type", 1}}).value("data").toList();
    ASSERT_FALSE(newest.isEmpty());
    const QString like = QStringLiteral("api.orgNoticeHandler.eulogize_to_org_notice");
    const QString link = QStringLiteral("api.orgNoticeHandler.get_org_video_notice_cmcc_url");
    for (const QString& id : {QStringLiteral("sv1"), newest.first().toMap().value("id").toString()}) {
        SCOPED_TRACE(id.toStdString());
        const QVariantMap video = ask(VideoLiveLogic::kDetailRoute, {{"id", id}}).value("data").toMap();
        const QString cid = video.value("cid").toString();
        ASSERT_FALSE(cid.isEmpty());
        // One body serves both routes. It names the video by its cid, since its own id is no
        // announcement id, as the test above shows.
        const QVariantMap sent{{"org_notice_id", cid}, {"org_id", video.value("org_id")}};
        EXPECT_EQ(ask(like, sent).value("code").toInt(), codeValue(ReplyCode::Ok));
        // A second like by the same user is refused with its own code, so a caller can tell it
        // from a real failure.
        EXPECT_EQ(ask(like, sent).value("code").toInt(), codeValue(ReplyCode::AnnouncementPraisedAlready)) << "liked once";
        const QVariantMap answered = ask(link, sent);
        EXPECT_EQ(answered.value("code").toInt(), codeValue(ReplyCode::Ok));
        EXPECT_EQ(answered.value("data").toMap().value("cmcc_url"), video.value("video_url"));
    }
    EXPECT_EQ(ask(like, {{"org_notice_id", "svn999"}}).value("code").toInt(), codeValue(ReplyCode::NotFound));
    EXPECT_EQ(ask(link, {{"org_notice_id", "svn999"}}).value("code").toInt(), codeValue(ReplyCode::NotFound));
}

// Compares the replies byte for byte with the file on disk, for each form of range: both ends
// given, an open end, a count from the end, and a start past the end.
TEST_F(VideoServerTest, MediaAnswersByteRanges) {
    QFile f(videotest::media().clip10);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray file = f.readAll();
    const QString path = QStringLiteral("media/video/clip10.mp4");
    {
        const auto [status, body, range] = getMedia(path);
        EXPECT_EQ(status, 200);
        EXPECT_EQ(body, file);
    }
    {
        // Both ends of a range are included: 100-199 is 100 bytes, hence mid(100, 100). Taking the
        // end as excluded would give 99.
        const auto [status, body, range] = getMedia(path, "bytes=100-199");
        EXPECT_EQ(status, 206);
        EXPECT_EQ(body, file.mid(100, 100));
        // The part after the slash is the size of the whole file, not of the piece sent; a player
        // needs it to know how far it can seek.
        EXPECT_EQ(range, "bytes 100-199/" + QByteArray::number(file.size()));
    }
    {
        const auto [status, body, range] = getMedia(path, "bytes=1000-");
        EXPECT_EQ(status, 206);
        EXPECT_EQ(body, file.mid(1000));
    }
    {
        // Without a first number the range counts from the end: the last 10 bytes, not bytes 0 to
        // 10.
        const auto [status, body, range] = getMedia(path, "bytes=-10");
        EXPECT_EQ(status, 206);
        EXPECT_EQ(body, file.right(10));
    }
    // The last valid position is size - 1, so a range starting at size is the first one that
    // cannot be met.
    EXPECT_EQ(std::get<0>(getMedia(path, "bytes=" + QByteArray::number(file.size()) + "-")), 416);
    // Only the seeded files, by their plain names.
    for (const char* other : {"media/video/videos.json", "media/video/../videos.json", "media/video/",
                                 "media/video/clip10.mp4/x", "media/video/page.mp4"})
        EXPECT_EQ(std::get<0>(getMedia(QString::fromLatin1(other))), codeValue(ReplyCode::NotFound)) << other;
}

TEST(VideoLiveLogicTest, ListParametersEndAtTheFirstMissingValue) {
    VideoLiveModel row;
    row.id = "sv9";
    // ct and mt name the same moment, one in seconds and one in milliseconds, so swapping them in
    // the parameters would be noticed.
    row.ct = 1700000540.0;
    row.mt = 1700000540000.0;
    EXPECT_EQ(VideoLiveLogic::listParams("1001", std::nullopt, 1), (QVariantMap{{"my_uid", "1001"}, {"type", 1}}));
    EXPECT_EQ(VideoLiveLogic::listParams("1001", std::nullopt, 2), (QVariantMap{{"my_uid", "1001"}, {"type", 2}}));
    // ct and mt are still set in this copy, yet with the id missing they are not sent either: the
    // position is given from last_id onwards or not at all.
    VideoLiveModel noId = row;
    noId.id.clear();
    EXPECT_EQ(VideoLiveLogic::listParams("1001", noId, 2), (QVariantMap{{"my_uid", "1001"}, {"type", 2}}));
    EXPECT_EQ(VideoLiveLogic::listParams("1001", row, 2),
              (QVariantMap{{"my_uid", "1001"}, {"type", 2}, {"last_id", "sv9"}, {"ct", 1700000540.0},
                           {"mt", 1700000540000.0}}));
    // A reply's list, in the server's order; nulls leave fields alone.
    const RtData list = VideoLiveLogic::listResult(
        {{"code", codeValue(ReplyCode::Ok)},
         {"data", QVariantList{QVariantMap{{"id", "b"}, {"title", QVariant()}, {"watch_user_count", "12"}},
                               QVariantMap{{"id", "a"}, {"is_replay", true}}}}});
    const auto rows = list.data().value<QList<VideoLiveModel>>();
    ASSERT_EQ(rows.size(), 2);
    // "b" stays before "a": the rows are not sorted by id.
    EXPECT_EQ(rows[0].id, "b");
    // The count came as the text "12" and is turned into a number.
    EXPECT_EQ(rows[0].watch_user_count, 12);
    EXPECT_TRUE(rows[0].title.isEmpty());
    EXPECT_TRUE(rows[1].is_replay);
}

TEST(VideoLiveLogicTest, ConvertsToTheAnnouncementFieldByField) {
    VideoLiveModel v;
    // Texts and numbers differ from field to field, so a value copied into the wrong field shows
    // up in the checks below.
    v.setVariableValuesWithDictionary({{"id", "sv3"}, {"cid", "c3"}, {"org_id", "7"}, {"shorthand_panel_id", "p1"},
                                       {"title", "标题"}, {"content", "内容"}, {"top_pic_url", "http://h/p.jpg"},
                                       {"org_name", "组织"}, {"watch_user_count", 99}, {"is_my_eulogized", 2},
                                       {"eulogize_count", 5}, {"ct", 1.5}, {"mt", 1700000000123.0},
                                       {"is_replay", true}, {"video_url", "http://h/v.mp4"}, {"is_cmcc", true},
                                       {"cmcc_url", "http://h/c"}, {"replay_url", "http://h/r"},
                                       {"is_video_close", true}, {"is_comment_close", true},
                                       {"is_comment_not_display", true}});
    // The two id lists are set on the model directly, as they are not part of the dictionary
    // above.
    v.advertisementIds = QStringList{"a1"};
    v.relevantIds = QStringList{"r1", "r2"};
    const AnnouncementModel a = VideoLiveModel::transferToAnnouncementModelByVideoLiveModel(v);
    // The announcement takes the cid "c3", not the video's id "sv3". This is the id under which
    // viewings and likes are reported.
    EXPECT_EQ(a.org_notice_board_id, "c3");
    EXPECT_EQ(a.org_notice_board_title, "标题");
    EXPECT_EQ(a.org_notice_board_content, "内容");
    EXPECT_EQ(a.top_pic_url, "http://h/p.jpg");
    EXPECT_EQ(a.org_text, "组织");
    EXPECT_EQ(a.eulogize_count, 5);
    // The creation time comes from mt; ct is 1.5 here so that a mix-up would be seen.
    EXPECT_DOUBLE_EQ(a.org_notice_board_create_time, 1700000000123.0);
    EXPECT_EQ(a.advertisementIds, QStringList{"a1"});
    EXPECT_EQ(a.otherEnterIds, (QStringList{"r1", "r2"}));
    EXPECT_TRUE(a.is_replay && a.is_cmcc && a.is_video_close && a.is_comment_close && a.is_comment_not_display);
    EXPECT_EQ(a.video_url, "http://h/v.mp4");
    EXPECT_EQ(a.cmcc_url, "http://h/c");
    EXPECT_EQ(a.replay_url, "http://h/r");
    // The model holds a number and the announcement a yes or no: 2 counts as liked, and the 0 set
    // below as not liked.
    EXPECT_TRUE(a.is_my_eulogized);
    EXPECT_EQ(a.org_id, "7");
    EXPECT_EQ(a.shorthand_panel_id, "p1");
    v.is_my_eulogized = 0;
    EXPECT_FALSE(VideoLiveModel::transferToAnnouncementModelByVideoLiveModel(v).is_my_eulogized);
}

}  // namespace
