// Avatars: the two-level cache against the test server's HTTP, cancellation when an avatar
// switches address, the grey offline look and the size adapter.
#include <QtCore/QFile>
#include <QtGui/QPainter>

#include "uikit/PNFrameTransform.h"
#include "KitTestSupport.h"
#include "TestServer.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNImageCache.h"
#include "foundation/Digest.h"
#include "ui/Images.h"
#include "ui/Window.h"

namespace {

using testsupport::HttpReply;
using testsupport::HttpRequestRecord;

QImage filled(const QColor& c, QSize size = {20, 20}) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(c);
    return image;
}

QByteArray png(const QColor& c) { return platform::Images::pngData(filled(c)); }

QColor centreOf(const QImage& image) { return image.pixelColor(image.width() / 2, image.height() / 2); }

class AvatarCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        PNImageCache::shared().clearMemory();
        server.onHttp("red.png", [this](const HttpRequestRecord&) {
            ++redRequests;
            return HttpReply::raw(png(Qt::red), "image/png");
        });
        server.onHttp("blue.png", [](const HttpRequestRecord&) { return HttpReply::raw(png(Qt::blue), "image/png"); });
        server.onHttp("slow.png", [](const HttpRequestRecord&) { return HttpReply::none(); });
        server.onHttp("broken.png", [](const HttpRequestRecord&) { return HttpReply::raw("not a picture", "image/png"); });
    }
    void TearDown() override { PNImageCache::shared().clearMemory(); }

    QString url(const char* name) const {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(server.httpPort()).arg(QLatin1String(name));
    }

    testsupport::TestServer server;
    int redRequests = 0;
};

TEST_F(AvatarCacheTest, DownloadsOnceThenHitsMemoryAndDisk) {
    PNAvatarView first(QRectF(0, 0, 40, 40));
    int loaded = 0;
    first.setAvatarPathLoaded([&](PNAvatarView*) { ++loaded; });
    first.setAvatarPath(url("red.png"));
    EXPECT_EQ(first.avatarPath(), url("red.png"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !first.avatarImage().isNull(); }));
    EXPECT_EQ(centreOf(first.avatarImage()), QColor(Qt::red));
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(redRequests, 1);

    // The file is named by the address's digest, nothing else.
    const QString file = PNImageCache::shared().diskPathForKey(url("red.png"));
    EXPECT_TRUE(file.endsWith(platform::Digest::md5Hex(url("red.png"))));
    EXPECT_TRUE(QFile::exists(file));

    PNAvatarView second(QRectF(0, 0, 40, 40));
    second.setAvatarPath(url("red.png"));
    EXPECT_EQ(centreOf(second.avatarImage()), QColor(Qt::red));  // at once, from memory

    PNImageCache::shared().clearMemory();
    PNAvatarView third(QRectF(0, 0, 40, 40));
    third.setAvatarPath(url("red.png"));
    EXPECT_EQ(centreOf(third.avatarImage()), QColor(Qt::red));  // at once, from disk
    testsupport::spin(50);
    EXPECT_EQ(redRequests, 1);
}

TEST_F(AvatarCacheTest, SwitchingAddressCancelsTheEarlierRequest) {
    PNAvatarView avatar(QRectF(0, 0, 40, 40));
    avatar.setAvatarImage(filled(Qt::green));
    int loaded = 0;
    avatar.setAvatarPathLoaded([&](PNAvatarView*) { ++loaded; });
    avatar.setAvatarPath(url("slow.png"));
    ASSERT_TRUE(server.waitForHttp("slow.png"));
    EXPECT_EQ(PNImageDownloader::shared().runningCount(), 1);
    avatar.setAvatarPath(url("blue.png"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return loaded == 1; }));
    EXPECT_EQ(centreOf(avatar.avatarImage()), QColor(Qt::blue));
    EXPECT_EQ(PNImageDownloader::shared().runningCount(), 0);

    // A fast answer for an address the avatar no longer shows never lands over the new one,
    // even when the new one comes from the cache.
    PNAvatarView reused(QRectF(0, 0, 40, 40));
    int reusedLoads = 0;
    reused.setAvatarPathLoaded([&](PNAvatarView*) { ++reusedLoads; });
    reused.setAvatarPath(url("red.png"));
    reused.setAvatarPath(url("blue.png"));  // cached by now
    EXPECT_EQ(centreOf(reused.avatarImage()), QColor(Qt::blue));
    testsupport::spin(200);
    EXPECT_EQ(centreOf(reused.avatarImage()), QColor(Qt::blue));
    EXPECT_EQ(reusedLoads, 0);

    // An empty address keeps the picture; a failed download changes nothing.
    reused.setAvatarPath(QString());
    EXPECT_EQ(centreOf(reused.avatarImage()), QColor(Qt::blue));
    reused.setAvatarPath(url("broken.png"));
    ASSERT_TRUE(server.waitForHttp("broken.png"));
    testsupport::spin(100);
    EXPECT_EQ(centreOf(reused.avatarImage()), QColor(Qt::blue));
    EXPECT_EQ(reusedLoads, 0);
}

// A plain avatar view (a conversation row's) names the placeholder before any person's avatar view
// has been made in the process: it must still show the placeholder.
TEST(Avatar, PlainViewShowsThePlaceholderByName) {
    PNAvatarView a(QRectF(0, 0, 40, 40));
    a.setAvatarPath(QStringLiteral("avatar_pic.png"));
    EXPECT_FALSE(a.avatarImage().isNull());
}

TEST(Avatar, OfflineIsGreyAndKeepsTheColourImage) {
    PNAvatarView a(QRectF(0, 0, 40, 40));
    a.setAvatarImage(filled(QColor(200, 30, 30)));
    a.setOnline(false);
    const QColor shown = centreOf(a.avatarView()->image().toImage());
    EXPECT_EQ(shown.red(), shown.green());
    EXPECT_EQ(shown.green(), shown.blue());
    EXPECT_EQ(centreOf(a.avatarImage()), QColor(200, 30, 30));
    a.setOnline(true);
    EXPECT_EQ(centreOf(a.avatarView()->image().toImage()), QColor(200, 30, 30));
    a.setForceOnline(true);
    a.setOnline(false);
    EXPECT_TRUE(a.online());
    // Transparent parts of a grey copy turn black: it has no transparency.
    EXPECT_FALSE(PNAvatarImageView::greyImage(filled(Qt::transparent)).hasAlphaChannel());
    EXPECT_TRUE(PNAvatarImageView::greyImage(QImage()).isNull());
}

// The pixmap an avatar shows is remembered per image: each view must still show exactly the
// conversion of the image it was given (grey when offline), also when the same image is shown
// online and offline at once, when an image is painted on or changed after it was shown, and
// for an image equal in pixels to another.
TEST(Avatar, ShownPixmapIsTheConversionOfItsImage) {
    auto conversion = [](const QImage& image, bool online) {
        return QPixmap::fromImage(online ? image : PNAvatarImageView::greyImage(image)).toImage();
    };
    PNAvatarView online(QRectF(0, 0, 40, 40)), offline(QRectF(0, 0, 40, 40));
    offline.setOnline(false);
    QImage image = filled(QColor(200, 30, 30));
    auto check = [&](const char* when) {
        online.setAvatarImage(image);
        offline.setAvatarImage(image);
        EXPECT_EQ(online.avatarView()->image().toImage(), conversion(image, true)) << when;
        EXPECT_EQ(offline.avatarView()->image().toImage(), conversion(image, false)) << when;
        EXPECT_EQ(online.avatarImage(), image) << when;
    };
    check("first shown");
    check("the same image again");
    image.fill(QColor(30, 200, 30));
    check("filled in place");
    {
        QPainter p(&image);
        p.fillRect(QRect(0, 0, 20, 10), QColor(30, 30, 200));
    }
    check("painted on");
    image.setPixelColor(0, 0, Qt::white);
    check("one pixel changed");
    image = filled(QColor(200, 30, 30));
    check("an equal image made anew");
    image = QImage();
    online.setAvatarImage(image);
    EXPECT_TRUE(online.avatarView()->image().isNull());
    // The view switched between online and offline shows the image it holds, in its new look.
    image = filled(QColor(10, 120, 250));
    online.setAvatarImage(image);
    online.setOnline(false);
    EXPECT_EQ(online.avatarView()->image().toImage(), conversion(image, false));
    online.setOnline(true);
    EXPECT_EQ(online.avatarView()->image().toImage(), conversion(image, true));
}

TEST(Avatar, CircleInteractionAndAdapter) {
    PNAvatarView a(QRectF(0, 0, 40, 40));
    EXPECT_EQ(a.layerCornerRadius(), 5);
    EXPECT_FALSE(a.isUserInteractionEnabled());
    a.setCircle(true);
    EXPECT_EQ(a.layerCornerRadius(), 20);
    a.setFrame(QRectF(0, 0, 60, 60));
    EXPECT_EQ(a.layerCornerRadius(), 30);
    a.setTouchNotify([](PNAvatarView*) {});
    EXPECT_TRUE(a.isUserInteractionEnabled());
    PNAvatarView b(QRectF(0, 0, 40, 40));
    b.setUserInteractionEnabled(false);
    b.addTarget(platform::ControlEventFlag::TouchUpInside, [](platform::Control*) {});
    EXPECT_FALSE(b.isUserInteractionEnabled());

    const double maxWidth = platform::ScreenMetrics::applicationFrame().width() - 142;
    PNAvatarView square(QRectF(0, 0, 100, 100));
    square.setAvatarAdapter(SDAvatarAdapter::newChatAvatarAdapter());
    square.setAvatarImage(filled(Qt::red, {200, 100}));
    EXPECT_EQ(PNView::frame(&square), QRectF(0, 0, 100, 100));
    EXPECT_EQ(square.avatarView()->contentMode(), platform::ImageView::ContentMode::AspectFill);

    PNAvatarView wide(QRectF(0, 0, 300, 100));
    wide.setAvatarAdapter(SDAvatarAdapter::newChatAvatarAdapter());
    wide.setAvatarImage(filled(Qt::red, {200, 100}));
    // Twice as wide as high, bounded by the screen's width less 142.
    EXPECT_EQ(PNView::width(&wide), std::min(200.0, maxWidth));
    EXPECT_EQ(PNView::center(&wide).x(), 150);

    PNAvatarView thin(QRectF(0, 0, 100, 100));
    thin.setAvatarAdapter(SDAvatarAdapter::newChatAvatarAdapter());
    thin.setAvatarImage(filled(Qt::red, {10, 100}));
    EXPECT_EQ(PNView::width(&thin), 100);
    EXPECT_EQ(thin.avatarView()->contentMode(), platform::ImageView::ContentMode::AspectFill);
}

TEST(AvatarEx, PersonTapsAndReplacedTargets) {
    int opened = 0;
    PNAvatarViewEx::installHooks({{}, {}, [&](const QString&, std::shared_ptr<CD_User_Protocol>, std::shared_ptr<PNEnterInfo>) {
                                      ++opened;
                                  }});
    PNAvatarViewEx a;
    EXPECT_TRUE(a.isUserInteractionEnabled());
    EXPECT_FALSE(a.avatarImage().isNull());  // the placeholder
    a.sendActions(platform::ControlEventFlag::TouchUpInside);
    EXPECT_EQ(opened, 0);  // no person: taps are ignored
    int own = 0;
    a.addTarget(platform::ControlEventFlag::TouchUpInside, [&](platform::Control*) { ++own; });
    a.sendActions(platform::ControlEventFlag::TouchUpInside);
    EXPECT_EQ(own, 1);
    a.setUid(QStringLiteral("42"));  // no local record and no server: the nil state
    EXPECT_TRUE(a.uid().isEmpty());
    EXPECT_TRUE(a.online());
    PNAvatarViewEx::installHooks({});
}

}  // namespace
