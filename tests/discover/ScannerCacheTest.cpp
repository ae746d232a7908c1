// The code scanner's window maths and decoding of pictures made by the code library (QR,
// EAN-13, EAN-8, Code 128), what a scanned text opens, and the URL cache against the test
// server: freshness, other methods, fetches in flight, error pages, the size bound and the
// removal of everything.
#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>
#include <QtGui/QPainter>
#include "net/Net.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <future>

#include <zlib.h>

#include <QtTest/QTest>

#include "AlertChecks.h"
#include "features/Discover/RichScan_VC.h"
#include "features/Discover/SNQRDecoder.h"
#include "TestHelpers.h"
#include "TestServer.h"
#include "client/GetData/CustomURLCache.h"
#include "foundation/Dispatch.h"
#include "ui/Button.h"
#include "ui/FilePicker.h"
#include "ui/NavigationController.h"
#include "PhoneWindow.h"

using testsupport::waitUntil;

namespace {

// The code drawn black on white with a quiet margin, `scale` pixels a module.
QImage scanCodeImage(ZXing::BarcodeFormat format, const std::string& text, int width, int height) {
    // The margin of 10 modules is the quiet zone that a reader needs around a code. The image
    // below takes its size from the returned matrix, not from the width and height asked for.
    const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(format).setMargin(10).encode(text, width, height);
    QImage image(bits.width(), bits.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < bits.height(); ++y)
        for (int x = 0; x < bits.width(); ++x) image.setPixel(x, y, bits.get(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return image;
}

TEST(DiscoverScanner, TheWindowAndTheRegionOfInterest) {
    // The window is a square of 70% of the view's width, 0.7 * 375 = 262.5, centred across: (375 -
    // 262.5) / 2 = 56.25. It is not centred downwards, which would put its top at 168.75.
    EXPECT_EQ(RichScan_VC::scanWindowFor(375, 600), QRectF(56.25, 48.75, 262.5, 262.5));
    // The region of interest is given as fractions of the view with the axes swapped: x comes from
    // the window's top and the view's height, y from its left and the view's width. Here that is x
    // = 0.08125, y = 0.15, width 0.4375 and height 0.7.
    EXPECT_EQ(SNQRDecoder::rectOfInterest(QRectF(56.25, 48.75, 262.5, 262.5), QSizeF(375, 600)),
              QRectF(48.75 / 600, 56.25 / 375, 262.5 / 600, 262.5 / 375));
    // A 1920 x 1080 frame on a 375 x 600 view: the frame is scaled by 600/1080 and centred.
    const QRect crop = SNQRDecoder::cropForWindow(QSize(1920, 1080), QSizeF(375, 600), QRectF(56.25, 48.75, 262.5, 262.5));
    // One view point is 1080 / 600 = 1.8 frame pixels, so the window's 262.5 points cover 472.5
    // pixels. The tolerance of 2 leaves room for rounding to whole pixels.
    EXPECT_NEAR(crop.width(), 472, 2);
    // The scaled frame is 1066.7 points wide, so 345.8 are cut off on each side of the view. The
    // window's centre at 187.5 is then at 533.3 in the scaled frame, and 533.3 * 1.8 = 960, the
    // middle of the frame.
    EXPECT_NEAR(crop.center().x(), 960, 2);
    // The height fits exactly and nothing is cut off above, so the top is just 48.75 * 1.8 =
    // 87.75.
    EXPECT_NEAR(crop.top(), 88, 2);
}

TEST(DiscoverScanner, EachKindOfCodeIsRead) {
    struct Case {
        ZXing::BarcodeFormat format;
        std::string text;
        int w, h;
    };
    // The last digit of the EAN texts is their check digit and has to be right. For 690123456789
    // the sum is 26 + 3 * 34 = 128, and 2 brings it to the next ten. The decoded text is expected
    // to include that digit.
    const Case cases[] = {
        {ZXing::BarcodeFormat::QRCode, "http://127.0.0.1/paper/1", 300, 300},
        {ZXing::BarcodeFormat::EAN13, "6901234567892", 400, 120},
        {ZXing::BarcodeFormat::EAN8, "96385074", 300, 120},
        {ZXing::BarcodeFormat::Code128, "PELLION-128", 400, 120},
    };
    for (const Case& c : cases) {
        const auto text = SNQRDecoder::decodeImage(scanCodeImage(c.format, c.text, c.w, c.h));
        // Stops the test before an empty result is dereferenced below; the streamed text tells
        // which kind of code failed.
        ASSERT_TRUE(text.has_value()) << c.text;
        EXPECT_EQ(text->toStdString(), c.text);
    }
    QImage blank(200, 200, QImage::Format_Grayscale8);
    blank.fill(Qt::white);
    EXPECT_FALSE(SNQRDecoder::decodeImage(blank).has_value());
}

// A camera frame's window part is read where it lies, in the frame's own pixel format; the
// rest of the frame is not looked at.
TEST(DiscoverScanner, TheWindowPartOfAFrameIsReadInEachPixelFormat) {
    const QImage code = scanCodeImage(ZXing::BarcodeFormat::QRCode, "http://127.0.0.1/paper/2", 240, 240);
    QImage frame(900, 600, QImage::Format_ARGB32);
    frame.fill(QColor(90, 110, 100));
    // The window spans x 500 to 820 and y 200 to 520. The code is drawn 40 pixels in from its
    // corner, so it lies wholly inside with the same space on each side.
    const QRect window(500, 200, 320, 320);
    // The painter is a temporary that ends with this statement, so the frame is no longer being
    // painted on when it is converted below.
    QPainter(&frame).drawImage(window.topLeft() + QPoint(40, 40), code);
    // The formats take four, three, two and one bytes a pixel, so a wrong step from pixel to pixel
    // or from line to line would garble the code. Black and white look the same in any channel
    // order, so a mix-up of red and blue would not show here.
    const QImage::Format formats[] = {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied,
                                      QImage::Format_RGBX8888, QImage::Format_RGBA8888_Premultiplied,
                                      QImage::Format_RGB888, QImage::Format_BGR888, QImage::Format_Grayscale8,
                                      QImage::Format_RGB16};
    for (const QImage::Format f : formats) {
        const QImage converted = frame.convertToFormat(f);
        const auto text = SNQRDecoder::decodeImage(converted, window);
        ASSERT_TRUE(text.has_value()) << int(f);
        EXPECT_EQ(*text, QStringLiteral("http://127.0.0.1/paper/2")) << int(f);
        // A window beside the code, and one wholly outside the frame, read nothing.
        EXPECT_FALSE(SNQRDecoder::decodeImage(converted, QRect(0, 0, 300, 300)).has_value()) << int(f);
        // The frame is 900 pixels wide, so a window starting at x = 2000 shares no pixel with it.
        // That has to end in no result, not in a read past the pixel data.
        EXPECT_FALSE(SNQRDecoder::decodeImage(converted, QRect(2000, 0, 300, 300)).has_value()) << int(f);
    }
}

TEST(DiscoverScanner, OnlyOneWebAddressIsOpened) {
    struct Case {
        const char* text;
        const char* opened;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080/paper/1", "http://127.0.0.1:8080/paper/1"},
        {"  https://example.com/a?b=1 ", "https://example.com/a?b=1"},
        {"example.com/page", "http://example.com/page"},
        {"javascript:alert(1)", ""},
        {"file:///etc/passwd", ""},
        {"http://a.example/ http://b.example/", ""},
        {"6901234567892", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(RichScan_VC::webAddressOf(c.text), QString(c.opened)) << c.text;
    // The address is well formed but 17 + 3000 = 3017 characters long, so it is the length that
    // rules it out.
    EXPECT_TRUE(RichScan_VC::webAddressOf("http://a.example/" + QString(3000, 'x')).isEmpty());
}

TEST(DiscoverScanner, APictureFileTooLargeIsNotRead) {
    QTemporaryDir dir;
    const QString path = dir.filePath("huge.png");
    // A PNG header that claims 20000 x 20000 pixels.
    QImage small(1, 1, QImage::Format_Grayscale8);
    // A new QImage has undefined pixels until it is filled.
    small.fill(Qt::white);
    ASSERT_TRUE(small.save(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // PNG stores its numbers with the high byte first. After the 8 byte signature come the header
    // chunk's length at 8 and its type at 12, so the width is at 16 and the height at 20.
    const quint32 side = qToBigEndian<quint32>(20000);
    bytes.replace(16, 4, reinterpret_cast<const char*>(&side), 4);
    bytes.replace(20, 4, reinterpret_cast<const char*>(&side), 4);
    // The header's checksum made right again, so that only the size is wrong.
    const quint32 crc = qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef*>(bytes.constData() + 12), 17)));
    // The checksum covers the 4 type bytes and the 13 data bytes, 17 in all from offset 12, and so
    // is stored at 29. Left as it was, it would let the file be refused as damaged before its size
    // mattered.
    bytes.replace(29, 4, reinterpret_cast<const char*>(&crc), 4);
    // Reading moved the position to the end, and writing there would append. The length has not
    // changed, so the new bytes cover the old ones exactly.
    f.seek(0);
    f.write(bytes);
    f.close();
    SNQRDecoder decoder(QRectF(0, 0, 375, 600), RichScan_VC::scanWindowFor(375, 600));
    // With the decoder running, the refusals below cannot come from its being idle.
    decoder.run();
    EXPECT_FALSE(decoder.scanImageFile(path));
    EXPECT_FALSE(decoder.scanImageFile(dir.filePath("missing.png")));
}

TEST(DiscoverScanner, OneCameraRunYieldsOneResult) {
    SNQRDecoder decoder(QRectF(0, 0, 375, 600), RichScan_VC::scanWindowFor(375, 600));
    QStringList results;
    decoder.setOutputScanResult([&](const QString& text, SNQRDecoder*) { results << text; });
    // A camera frame as large as the view, the code inside the scan window.
    QImage frame(375, 600, QImage::Format_RGB32);
    frame.fill(Qt::white);
    // View and frame have the same size, so window and frame coordinates agree. The code covers
    // about 80 to 280 across and 70 to 270 down, inside the window's 56.25 to 318.75 and 48.75 to
    // 311.25.
    QPainter(&frame).drawImage(QPoint(80, 70), scanCodeImage(ZXing::BarcodeFormat::QRCode, "first-run", 200, 200));
    decoder.submitFrame(frame);  // not running: ignored
    // Events are handled for a while, so that a result delivered late would still be caught by the
    // check below.
    testsupport::spin(100);
    EXPECT_TRUE(results.isEmpty());
    decoder.run();
    decoder.submitFrame(frame);
    ASSERT_TRUE(waitUntil([&] { return !results.isEmpty(); }));
    // The first result ends the run by itself, without a call to stop it. That is why the same
    // frame, sent again below, must add nothing.
    EXPECT_FALSE(decoder.isRunning());
    decoder.submitFrame(frame);
    testsupport::spin(100);
    EXPECT_EQ(results, QStringList({"first-run"}));
}

// Without a camera the user picks picture files with the screen's button: each pick is read
// and answered, one without a code too, also after an earlier pick found one.
TEST(DiscoverScanner, EachPickedPictureIsAnswered) {
    // The alert manager is shared by the whole program, so alerts left by an earlier test could
    // satisfy the waits below.
    AlertView_Manager::shared().removeAllAlertViews();
    QTemporaryDir dir;
    const QString blank = dir.filePath("blank.png"), first = dir.filePath("first.png"),
                  second = dir.filePath("second.png");
    QImage white(300, 300, QImage::Format_Grayscale8);
    white.fill(Qt::white);
    ASSERT_TRUE(white.save(blank));
    ASSERT_TRUE(scanCodeImage(ZXing::BarcodeFormat::QRCode, "first-pick", 240, 240).save(first));
    ASSERT_TRUE(scanCodeImage(ZXing::BarcodeFormat::QRCode, "second-pick", 240, 240).save(second));

    testsupport::PhoneWindow phone;
    auto* nav = phone.nav();
    auto* scanner = new RichScan_VC;
    nav->pushViewController(scanner, false);
    testsupport::spin(20);
    if (scanner->decoder()->hasCamera()) GTEST_SKIP() << "this machine has a camera: no picture buttons";
    platform::Button* pick = scanner->fileButton();
    ASSERT_TRUE(pick);
    const auto pickFile = [&](const QString& path) {
        // The choice has to be set before the click, because the click is what asks the picker for
        // a file.
        platform::FilePicker::setNextChoice(path);
        QTest::mouseClick(pick, Qt::LeftButton, {}, QPoint(pick->width() / 2, pick->height() / 2));
    };
    // The blank picture goes first and the two codes follow, so the picks cover one after a miss
    // and one after a hit. Each wait looks for its own text among the alerts shown, so an earlier
    // alert still on screen does no harm.
    pickFile(blank);
    ASSERT_TRUE(waitUntil([] { return testsupport::shownAlertMessages().contains(RichScan_VC::kNoCodeText); }));
    pickFile(first);
    ASSERT_TRUE(waitUntil([] { return testsupport::shownAlertMessages().contains(QStringLiteral("first-pick")); }));
    pickFile(second);
    ASSERT_TRUE(waitUntil([] { return testsupport::shownAlertMessages().contains(QStringLiteral("second-pick")); }))
        << "a pick after a result is read too";
    AlertView_Manager::shared().removeAllAlertViews();
}

// --- URL cache ---

class DiscoverUrlCache : public testing::Test {
protected:
    // Freshness is tested by moving this clock forward, so no test has to wait for a copy to turn
    // stale.
    testsupport::VirtualClock clock;
    testsupport::TestServer server;
    QTemporaryDir dir;
    // Counts the fetches of "page" and goes into the reply's body. "page 1" seen again therefore
    // means a stored copy, and "page 2" a second fetch.
    int hits = 0;

    void SetUp() override {
        server.onHttp("page", [this](const testsupport::HttpRequestRecord&) {
            ++hits;
            return testsupport::HttpReply::raw(QByteArray("page ") + QByteArray::number(hits), "text/html; charset=utf-8");
        });
        server.onHttp("missing", [](const testsupport::HttpRequestRecord&) {
            return testsupport::HttpReply::raw("no such page", "text/html", 404);
        });
        // The reply is held back until a test answers it, which keeps a fetch in flight for as
        // long as the test needs.
        server.onHttp("slow", [](const testsupport::HttpRequestRecord&) { return testsupport::HttpReply::hold(); });
    }
    platform::NetRequest request(const QString& route) {
        return platform::NetRequest(QUrl(QStringLiteral("http://%1:%2/%3").arg(server.host()).arg(server.httpPort()).arg(route)));
    }
    // The lookup on a worker thread, as a loader calls it; the server runs meanwhile.
    std::optional<CustomCachedResponse> lookup(CustomURLCache& cache, const platform::NetRequest& r) {
        // The launch policy matters: a deferred task would run on this thread inside get(), where
        // dataFromRequest answers nothing, and would never be reported ready by the wait below.
        // The request is copied into the task, while the cache is shared by reference.
        auto task = std::async(std::launch::async, [&cache, r] { return cache.dataFromRequest(r); });
        // Polls with a zero wait, because blocking here would stop the server from answering the
        // fetch. EXPECT is used since ASSERT works only in functions that return void.
        EXPECT_TRUE(waitUntil([&] { return task.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }, 15000));
        return task.get();
    }
};

TEST_F(DiscoverUrlCache, AFreshCopyIsAnsweredUntilItTurnsStale) {
    CustomURLCache cache(0, 0, dir.path(), 60);
    auto first = lookup(cache, request("page"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->data, "page 1");
    // The Content-Type header is taken apart: the part before the semicolon is the MIME type, and
    // the charset becomes the encoding name.
    EXPECT_EQ(first->mimeType, "text/html");
    EXPECT_EQ(first->textEncodingName, "utf-8");
    auto again = lookup(cache, request("page"));
    EXPECT_EQ(again->data, "page 1");
    EXPECT_EQ(hits, 1);
    // 61000 ms is one second more than the 60 seconds this cache keeps a copy fresh.
    clock.advance(61000);
    EXPECT_EQ(lookup(cache, request("page"))->data, "page 2");
    // Never stale with a time below 1, also without its info file.
    CustomURLCache keepAll(0, 0, dir.path(), 0);
    // This cache uses the same folder, so it finds the "page 2" stored by the first one. Only the
    // info file is removed; the body's file stays.
    QFile::remove(keepAll.cacheFilePath(CustomURLCache::cacheRequestOtherInfoFileName(request("page").url().toString())));
    clock.advance(10'000'000);
    const auto kept = lookup(keepAll, request("page"));
    EXPECT_EQ(kept->data, "page 2");
    // The MIME type was kept in the info file alone, so it is lost while the body is still
    // answered.
    EXPECT_TRUE(kept->mimeType.isEmpty());
}

TEST_F(DiscoverUrlCache, ErrorPagesAndOtherMethodsAreNotKept) {
    CustomURLCache cache(0, 0, dir.path(), 60);
    const auto missing = lookup(cache, request("missing"));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->data, "no such page");
    // The 404 body is passed on to the caller, but no file is written that could answer a later
    // request.
    EXPECT_FALSE(QFile::exists(cache.cacheFilePath(CustomURLCache::cacheRequestFileName(request("missing").url().toString()))));
    EXPECT_FALSE(cache.cachedResponseForRequest(request("page"), "POST"));
    EXPECT_EQ(hits, 0);
    // The main thread never waits for a fetch.
    EXPECT_FALSE(cache.dataFromRequest(request("page")));
    EXPECT_EQ(hits, 0);
}

TEST_F(DiscoverUrlCache, ASecondAskWhileFetchingLoadsNormallyAndRemovalEmptiesAll) {
    CustomURLCache cache(0, 0, dir.path(), 60);
    const platform::NetRequest slow = request("slow");
    // Started directly and not through lookup(), which would wait for the end of a fetch that has
    // to stay open here.
    auto first = std::async(std::launch::async, [&cache, slow] { return cache.dataFromRequest(slow); });
    // The second ask must not come before the first is registered as fetching, or it could become
    // the fetch itself.
    ASSERT_TRUE(waitUntil([&] { return cache.isFetching(slow.url().toString()); }));
    // The second ask comes back with nothing while the reply is still held, so it neither joins
    // the first fetch nor waits for it.
    EXPECT_FALSE(lookup(cache, slow).has_value());
    // The request must have reached the server before there is a held reply to answer.
    ASSERT_TRUE(waitUntil([&] { return !server.httpRequests("slow").isEmpty(); }));
    ASSERT_TRUE(server.answerHeld("slow", testsupport::HttpReply::raw("late", "text/plain")));
    ASSERT_TRUE(waitUntil([&] { return first.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(first.get()->data, "late");
    ASSERT_TRUE(QDir(dir.filePath("URLCACHE")).exists());
    cache.removeAllCachedResponses();
    EXPECT_FALSE(QDir(dir.filePath("URLCACHE")).exists());
    // Removal deletes the folder itself, so the next fetch has to create it again before it can
    // store anything.
    ASSERT_TRUE(lookup(cache, request("page")));
    EXPECT_TRUE(QDir(dir.filePath("URLCACHE")).exists());
}

}  // namespace
