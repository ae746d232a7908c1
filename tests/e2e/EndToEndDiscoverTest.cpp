// The discover tab through its screens for user 1: the entries in the order of the server's
// seq; the channel shows 10 issues, then 20 after a pull, and an opened issue stays grey after
// the list is opened again; switched off in the settings, it is gone at the next showing; "教育" opens its portal with a login address; an
// industry made through "创建行业" appears after the list is refreshed; and the scanner, opened
// from the conversation list's menu, reads a QR code picture of a server page and opens it,
// going back landing on the list below the scanner; the conversation list's banner ends with a
// page that opens the promoted activities. The first web page of the process is drawn in the
// window the app opened with, as later ones are.
#include <QtCore/QTemporaryDir>

#include <cstdio>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include "BareDisplay.h"
#include "E2eFixture.h"

namespace {

using e2e::DriverProcess;
using EndToEndDiscoverTest = e2e::EndToEndFixture;

auto titlesHave(int n) {
    return [n](const QVariantMap& e) { return e.value(QStringLiteral("titles")).toStringList().size() == n; };
}

TEST_F(EndToEndDiscoverTest, EntriesSwitchesAndTheNewspaperChannel) {
    auto one = loggedIn(1);
    ASSERT_TRUE(one->ask(QStringLiteral("discover-setup"), QStringLiteral("discover_ready")));
    const auto rows = one->ask(QStringLiteral("discover-tab"), QStringLiteral("discover_rows"), [](const QVariantMap& e) {
        return e.value(QStringLiteral("titles")).toStringList().contains(QStringLiteral("教育"));
    });
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->value(QStringLiteral("titles")).toStringList(),
              QStringList({"组织日报", "朋友地图", "地图关注", "爱好地图", "家教地图", "志愿者地图", "ZeltaVoice", "教育",
                           "视频直播"}));

    const auto first = one->ask(QStringLiteral("discover-open 组织日报"), QStringLiteral("papers"), titlesHave(10));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->value(QStringLiteral("titles")).toStringList().value(0), QStringLiteral("第25期"));
    const auto pulled = one->ask(QStringLiteral("papers-pull"), QStringLiteral("papers"), titlesHave(20));
    ASSERT_TRUE(pulled);
    // The page is a web screen: the first one starts the web engine.
    const QString third = pulled->value(QStringLiteral("titles")).toStringList().value(2);
    const auto opened = one->ask(QStringLiteral("papers-open ") + third, QStringLiteral("screen"), {}, 90000);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->value(QStringLiteral("opened")).toBool());
    one->command(QStringLiteral("discover-tab"));
    const auto again = one->ask(QStringLiteral("discover-open 组织日报"), QStringLiteral("papers"), titlesHave(10));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->value(QStringLiteral("grey")).toStringList(), QStringList({again->value(QStringLiteral("titles")).toStringList().value(2)}));

    // Back on the tab (the list is open), then its settings.
    ASSERT_TRUE(one->ask(QStringLiteral("discover-tab"), QStringLiteral("discover_rows")));
    ASSERT_TRUE(one->ask(QStringLiteral("discover-switch 组织日报 off"), QStringLiteral("switched")));
    const auto without = one->ask(QStringLiteral("discover-tab"), QStringLiteral("discover_rows"));
    ASSERT_TRUE(without);
    EXPECT_FALSE(without->value(QStringLiteral("titles")).toStringList().contains(QStringLiteral("组织日报")));
}

TEST_F(EndToEndDiscoverTest, IndustryPortalAndCreation) {
    auto one = loggedIn(1);
    ASSERT_TRUE(one->ask(QStringLiteral("discover-setup"), QStringLiteral("discover_ready")));
    ASSERT_TRUE(one->ask(QStringLiteral("discover-tab"), QStringLiteral("discover_rows"), [](const QVariantMap& e) {
        return e.value(QStringLiteral("titles")).toStringList().contains(QStringLiteral("教育"));
    }));
    const auto portal = one->ask(QStringLiteral("discover-open 教育"), QStringLiteral("portal"), {}, 90000);
    ASSERT_TRUE(portal);
    EXPECT_TRUE(portal->value(QStringLiteral("portal")).toBool());
    EXPECT_EQ(portal->value(QStringLiteral("screen")).toString(), QStringLiteral("行业门户"));

    one->command(QStringLiteral("industry-create 新材料 新材料行业的企业"));
    ASSERT_TRUE(one->waitFor(QStringLiteral("screen_alert"), [](const QVariantMap& e) {
        return e.value(QStringLiteral("text")).toString() == QStringLiteral("创建成功");
    }, e2e::kStepMs));
    const auto refreshed = one->ask(QStringLiteral("discover-setup"), QStringLiteral("discover_ready"));
    ASSERT_TRUE(refreshed);
    EXPECT_TRUE(refreshed->value(QStringLiteral("industries")).toStringList().contains(QStringLiteral("新材料")));
}

// The portal screen, tapped three times from the tab in a real window (on an X display of its
// own; the offscreen platform has no native window to lose): each time the page is drawn in
// place and the window was never destroyed and made again (the first page used to switch it to
// OpenGL drawing, a flash). The times from the tap are printed for reading, not judged here:
// the bench first_page holds them to their goal.
TEST_F(EndToEndDiscoverTest, EveryWebPageIsDrawnInTheWindowTheAppOpenedWith) {
    e2e::BareDisplay display;
    if (display.name().isEmpty()) GTEST_SKIP() << "Xvfb could not start";
    const auto driver = loggedInOn(display.name(), 1);
    ASSERT_FALSE(HasFailure());
    DriverProcess& one = *driver;
    ASSERT_TRUE(one.ask(QStringLiteral("discover-setup"), QStringLiteral("discover_ready")));
    QStringList times;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(one.ask(QStringLiteral("discover-tab"), QStringLiteral("discover_rows"), [](const QVariantMap& e) {
            return e.value(QStringLiteral("titles")).toStringList().contains(QStringLiteral("教育"));
        }));
        const auto page = one.ask(QStringLiteral("discover-open-timed 教育"), QStringLiteral("page_drawn"), {}, 90000);
        ASSERT_TRUE(page);
        EXPECT_TRUE(page->value(QStringLiteral("drawn")).toBool()) << "page " << i;
        EXPECT_TRUE(page->value(QStringLiteral("window_kept")).toBool()) << "page " << i;
        times << QString::number(page->value(QStringLiteral("ms")).toDouble(), 'f', 0);
        const auto back = one.ask(QStringLiteral("discover-back"), QStringLiteral("screen"));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->value(QStringLiteral("top")).toString(), QStringLiteral("Discover_VC"));
    }
    std::printf("web pages from the tap to drawn: %s ms\n", qPrintable(times.join(QStringLiteral(", "))));
}

TEST_F(EndToEndDiscoverTest, AScannedServerPageOpensAndBackLandsBelowTheScanner) {
    auto one = loggedIn(1);
    ASSERT_TRUE(one->ask(QStringLiteral("discover-setup"), QStringLiteral("discover_ready")));
    const QString page = QStringLiteral("http://127.0.0.1:%1/paper/paper-01").arg(server.httpPort());
    const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setMargin(10).encode(page.toStdString(), 400, 400);
    QImage code(bits.width(), bits.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < bits.height(); ++y)
        for (int x = 0; x < bits.width(); ++x) code.setPixel(x, y, bits.get(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("code.png"));
    ASSERT_TRUE(code.save(path));
    // The conversation list's menu offers the scanner.
    const auto scanner = one->ask(QStringLiteral("scan-open"), QStringLiteral("screen"));
    ASSERT_TRUE(scanner);
    EXPECT_EQ(scanner->value(QStringLiteral("top")).toString(), QStringLiteral("RichScan_VC"));
    EXPECT_EQ(scanner->value(QStringLiteral("title")).toString(), QStringLiteral("二维码/条码"));
    EXPECT_EQ(scanner->value(QStringLiteral("file_button")).toString(), QStringLiteral("从图片文件读取"));
    const auto opened = one->ask(QStringLiteral("scan-file ") + path, QStringLiteral("scan_opened"), {}, 90000);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->value(QStringLiteral("ready")).toBool());
    EXPECT_EQ(opened->value(QStringLiteral("url")).toString(), page);
    EXPECT_FALSE(opened->value(QStringLiteral("stack")).toStringList().contains(QStringLiteral("RichScan_VC")));
    const auto back = one->ask(QStringLiteral("discover-back"), QStringLiteral("screen"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->value(QStringLiteral("top")).toString(), QStringLiteral("Conversation_VC"));
}

TEST_F(EndToEndDiscoverTest, TheBannersLastPageOpensThePromotedActivities) {
    auto one = loggedIn(1);
    ASSERT_TRUE(one->ask(QStringLiteral("discover-setup"), QStringLiteral("discover_ready")));
    const auto list = one->ask(QStringLiteral("activities-more"), QStringLiteral("activity_list"));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->value(QStringLiteral("top")).toString(), QStringLiteral("PellionActivityList_VC"));
    EXPECT_EQ(list->value(QStringLiteral("title")).toString(), QStringLiteral("活动列表"));
    // The server's newest page of its twelve activities.
    EXPECT_EQ(list->value(QStringLiteral("shown")).toInt(), 10);
}

}  // namespace
