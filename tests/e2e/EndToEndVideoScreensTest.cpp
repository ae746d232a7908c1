// The video announcement screen end to end: the leader of 华东分部 publishes a video
// announcement of the local server's 10 s file to his organisation, opens it from the
// organisation's announcement page by its video box, the player prepares it at its duration
// and plays, and a comment sent from the screen's bar shows once in the all-comments tab.
#include <algorithm>

#include "E2eFixture.h"
#include "video/VideoTestMedia.h"

namespace {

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

    const auto opened = e2e::answerOf(*east, "vs-open 2 季度视频会议", "vs_state");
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

}  // namespace
