// The video announcement screen end to end: the leader of 华东分部 publishes a video
// announcement of the local server's 10 s file to his organisation, opens it from the
// organisation's announcement page by its video box, the player prepares it at its duration
// and plays, and a comment sent from the screen's bar shows once in the all-comments tab.
#include <sqlite3.h>

#include <QtCore/QDir>

#include <algorithm>

#include "E2eFixture.h"
#include "video/VideoTestMedia.h"

namespace {

// Sets the announcement's comments closed in the server's own file, every copy of it.
bool vsCloseComments(const QString& dataDir, const QString& id) {
    sqlite3* db = nullptr;
    bool done = false;
    if (sqlite3_open_v2(QDir(dataDir).filePath(QStringLiteral("server.sqlite")).toUtf8().constData(), &db,
                        SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* st = nullptr;
        const QByteArray key = id.toUtf8();
        if (sqlite3_prepare_v2(db,
                               "UPDATE announcements SET fields = json_set(fields, '$.is_comment_close', json('true')) "
                               "WHERE ori_notice_id = (SELECT ori_notice_id FROM announcements WHERE notice_id = ?)",
                               -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
            done = sqlite3_step(st) == SQLITE_DONE && sqlite3_changes(db) > 0;
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return done;
}

class EndToEndVideoScreensTest : public e2e::EndToEndFixture {
protected:
    void SetUp() override {
        const auto& media = videotest::media();
        if (!media.ok) GTEST_SKIP() << media.error.toStdString();
        ASSERT_TRUE(media.writeSeed({}));
        ASSERT_TRUE(server.start({"--seed-videos", media.dir.path()})) << server.output().toStdString();
    }
};

TEST_F(EndToEndVideoScreensTest, VideoOpensFromTheListPlaysAndTakesAComment) {
    auto east = loggedIn(2);
    const QString url = QStringLiteral("http://127.0.0.1:%1/media/video/clip10.mp4").arg(server.httpPort());
    const auto published = e2e::answerOf(*east, "vs-publish 2 " + url + " 季度视频会议", "vs_published");
    ASSERT_EQ(published.value("code").toInt(), 200);

    const auto opened = e2e::answerOf(*east, "vs-open 华东分部 季度视频会议", "vs_state");
    ASSERT_TRUE(opened.value("screen").toBool());
    EXPECT_EQ(opened.value("url"), url);
    EXPECT_TRUE(opened.value("ready").toBool()) << opened.value("alerts").toStringList().join(',').toStdString();
    EXPECT_TRUE(opened.value("playing").toBool());
    EXPECT_NEAR(opened.value("duration_ms").toDouble(), 10000.0, 100.0);
    EXPECT_TRUE(opened.value("comments").toStringList().isEmpty());

    // The comment shows once, from the bar's send, without a pull.
    const auto commented = e2e::answerOf(*east, "vs-comment 画面很清楚", "vs_state");
    const QStringList rows = commented.value("comments").toStringList();
    EXPECT_EQ(std::count_if(rows.cbegin(), rows.cend(), [](const QString& r) { return r.endsWith("：画面很清楚"); }), 1)
        << rows.join(',').toStdString();
    EXPECT_TRUE(commented.value("playing").toBool());
}

// A member of the organisation watches while its leader comments and then deletes the video:
// the member's pull shows the comment once and the count rises, his like counts once, closed
// comments close his bar, and the deletion takes him off the screen with its reason; a video
// link the leader then sends him in their chat arrives with its path as typed.
TEST_F(EndToEndVideoScreensTest, AMemberSeesTheLeadersCommentLikesOnceMeetsClosedCommentsAndLeavesOnDeletion) {
    auto east = loggedIn(2);
    auto member = loggedIn(14);
    const QString url = QStringLiteral("http://127.0.0.1:%1/media/video/clip10.mp4").arg(server.httpPort());
    const auto published = e2e::answerOf(*east, "vs-publish 2 " + url + " 分部视频通报", "vs_published");
    ASSERT_EQ(published.value("code").toInt(), 200);
    const QString id = published.value("id").toString();

    const auto watching = e2e::answerOf(*member, "vs-open 华东分部 分部视频通报", "vs_state");
    ASSERT_TRUE(watching.value("screen").toBool());
    EXPECT_TRUE(watching.value("playing").toBool());
    EXPECT_TRUE(watching.value("comments").toStringList().isEmpty());

    ASSERT_TRUE(e2e::answerOf(*east, "vs-open 华东分部 分部视频通报", "vs_state").value("screen").toBool());
    e2e::answerOf(*east, "vs-comment 大家注意看第五秒", "vs_state");

    // Pulled twice: the comment is there once.
    e2e::answerOf(*member, "vs-pull", "vs_state");
    const auto pulled = e2e::answerOf(*member, "vs-pull", "vs_state");
    const QStringList rows = pulled.value("comments").toStringList();
    EXPECT_EQ(std::count_if(rows.cbegin(), rows.cend(), [](const QString& r) { return r.endsWith("：大家注意看第五秒"); }), 1)
        << rows.join(',').toStdString();
    // The figures come with their own reply, beside the pull's page: the new video's first.
    EXPECT_EQ(e2e::answerOf(*member, "vs-wait comments 1", "vs_state", {}, 35000).value("comment_count"), "1");

    const auto liked = e2e::answerOf(*member, "vs-like", "vs_state");
    EXPECT_TRUE(liked.value("liked").toBool());
    EXPECT_EQ(liked.value("like_count").toString(), "1");
    const int toastsBefore = member->count(QStringLiteral("vs_toast"));
    const auto again = e2e::answerOf(*member, "vs-like", "vs_state");
    EXPECT_EQ(again.value("like_count").toString(), "1");
    EXPECT_TRUE(member->waitFrom(QStringLiteral("vs_toast"), toastsBefore, [](const QVariantMap& a) {
        return a.value("text").toString() == QStringLiteral("您已赞过本视频");
    }));

    // No screen of the app closes comments: the server's administrator does, here by its file.
    ASSERT_TRUE(vsCloseComments(server.dataDir(), id));
    e2e::answerOf(*member, "vs-pull", "vs_state");
    // The flags come with the figures the pull asks for beside its page.
    const auto closed = e2e::answerOf(*member, "vs-wait closed", "vs_state", {}, 35000);
    EXPECT_EQ(closed.value("bar").toString(), QStringLiteral("评论功能已关闭"));
    EXPECT_FALSE(closed.value("bar_editable").toBool());

    ASSERT_TRUE(e2e::answerOf(*east, "annd-delete 2 " + id, "annd_deleted").value("gone").toBool());
    const int toastsBeforeDeletion = member->count(QStringLiteral("vs_toast"));
    e2e::answerOf(*member, "vs-pull", "vs_state");
    EXPECT_TRUE(member->waitFrom(QStringLiteral("vs_toast"), toastsBeforeDeletion, [](const QVariantMap& a) {
        return a.value("text").toString().contains(QStringLiteral("该公告已被删除"));
    }, 15000));
    EXPECT_FALSE(e2e::answerOf(*member, "vs-wait gone", "vs_state", {}, 35000).value("screen").toBool());

    // A video link sent in a chat keeps its path's case; scheme and host are lower-cased.
    const QString typed = QStringLiteral("HTTP://127.0.0.1:%1/Media/A.mp4").arg(server.httpPort());
    const QString sent = QStringLiteral("http://127.0.0.1:%1/Media/A.mp4").arg(server.httpPort());
    const int pushesBefore = member->count(QStringLiteral("push"));
    const auto handed = e2e::answerOf(*east, "vs-chat-video 朱琳 " + typed, "vs_chat_video");
    ASSERT_TRUE(handed.value("sent").toBool()) << handed.value("top").toString().toStdString() << " "
                                               << handed.value("alerts").toStringList().join(',').toStdString();
    EXPECT_TRUE(member->waitFrom(QStringLiteral("push"), pushesBefore, [&](const QVariantMap& p) {
        return p.value("from").toString() == e2e::uidOf(2) && p.value("text").toString().contains(sent);
    }, 15000));
}

}  // namespace

namespace {

// A video link received in a one-to-one chat plays in the app's own player when its bubble is
// tapped, as the same link does as an announcement video: nothing is handed to the desktop.
TEST_F(EndToEndVideoScreensTest, AVideoLinkReceivedInAChatPlaysInTheApp) {
    auto east = loggedIn(2);
    auto member = loggedIn(14);
    const QString url = QStringLiteral("http://127.0.0.1:%1/media/video/clip10.mp4").arg(server.httpPort());
    const int pushesBefore = member->count(QStringLiteral("push"));
    ASSERT_TRUE(e2e::answerOf(*east, "vs-chat-video 朱琳 " + url, "vs_chat_video").value("sent").toBool());
    ASSERT_TRUE(member->waitFrom(QStringLiteral("push"), pushesBefore, [&](const QVariantMap& p) {
        return p.value("from").toString() == e2e::uidOf(2) && p.value("text").toString().contains(url);
    }, 15000));

    // The driver gives the player as long as its own step allows to show pictures.
    const auto played = e2e::answerOf(*member, "vs-chat-play 李明", "vs_chat_play", {}, 30000);
    EXPECT_TRUE(played.value("alerts").toStringList().isEmpty()) << played.value("alerts").toStringList().join(',').toStdString();
    ASSERT_TRUE(played.value("screen").toBool());
    EXPECT_EQ(played.value("url"), url);
    EXPECT_TRUE(played.value("ready").toBool());
    EXPECT_TRUE(played.value("playing").toBool());
    EXPECT_NEAR(played.value("duration_ms").toDouble(), 10000.0, 100.0);
    EXPECT_GT(played.value("pictures").toLongLong(), 0);
}

}  // namespace
