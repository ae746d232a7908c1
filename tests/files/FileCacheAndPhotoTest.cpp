// The file cache (names, confinement, listings, size texts, the photo library) and picture
// encoding (upload bounds, quality, scaling, hostile pictures).
#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>

#include "TestHelpers.h"
#include "client/GetData/GetData.h"
#include "client/PNFileCache/PNFileCache.h"
#include "client/PNFileCache/Photo.h"
#include "foundation/Digest.h"
#include "foundation/Dispatch.h"
#include "foundation/Reachability.h"

namespace {

// The cache takes its folder from the uid held in GetData::data(), which is shared by the whole
// process. Each test here therefore starts as user 12, and TearDown clears both the uid and the
// photo library override so that neither leaks into the next test.
class FileCacheTest : public ::testing::Test {
protected:
    void SetUp() override { GetData::data().setMyUid("12"); }
    void TearDown() override {
        GetData::data().setMyUid({});
        PNFileCache::setPhotoLibraryDirectoryForTesting({});
    }
};

TEST_F(FileCacheTest, NamesMapIntoTheUsersFolderAndNeverLeaveIt) {
    const QString dir = PNFileCache::getCacheDirectory();
    ASSERT_TRUE(dir.endsWith("/FileCache/12"));
    ASSERT_TRUE(PNFileCache::createFileByName("x/y.doc", "one"));
    EXPECT_EQ(PNFileCache::getFilePath("x/y.doc"), dir + "/x_y.doc");
    // The mapping is not one to one: a slash becomes an underscore, so these two names share one
    // file on disk.
    EXPECT_EQ(PNFileCache::getFilePath("x_y.doc"), PNFileCache::getFilePath("x/y.doc"));

    // Peer names that try to leave the folder land inside it under a safe name.
    // " ./\x04" once came out as ".__": trimming exposed a leading dot.
    for (const QString& hostile : {QString("../../.bashrc"), QString(".."), QString("."),
                                   QString(" ./\x04"), QString(". ."), QString(" .. .x"),
                                   QString::fromLatin1("a\0b", 3), QString("/etc/passwd")}) {
        // The explicit length 3 in the list above keeps the NUL inside the name; without it the
        // string would end after "a".
        const QString path = PNFileCache::getFilePath(hostile);
        // Comparing the parent folder for equality rules out subfolders as well as escapes.
        EXPECT_EQ(QFileInfo(path).absolutePath(), dir) << hostile.toStdString();
        EXPECT_FALSE(QFileInfo(path).fileName().startsWith('.')) << path.toStdString();
        EXPECT_TRUE(PNFileCache::createFileByName(hostile, "x")) << hostile.toStdString();
    }
    // Seen from FileCache/12, this path is a sibling of FileCache, where the first hostile name
    // would land if it were joined unchanged.
    EXPECT_FALSE(QFile::exists(QDir(dir).filePath("../../.bashrc")));
    // This path begins with the cache folder's own text, so a plain prefix comparison would accept
    // it; the ".." has to be resolved first.
    EXPECT_FALSE(PNFileCache::isInsideCache(dir + "/../other"));

    // A link inside the folder that points out of it is not followed for writing.
    ASSERT_TRUE(QFile::link("/tmp", dir + "/outside"));
    // The file itself is not created here, so the answer has to come from where its parent, the
    // link, leads.
    EXPECT_FALSE(PNFileCache::isInsideCache(dir + "/outside/file"));

    EXPECT_TRUE(PNFileCache::deleteFileByName("x/y.doc"));
    // The first delete removed x_y.doc, so a second one has nothing to remove and reports false.
    EXPECT_FALSE(PNFileCache::deleteFileByName("x/y.doc"));

    // A uid that cannot name a folder makes every operation fail.
    for (const QString& uid : {QString(), QString("../7"), QString("7\n")}) {
        // "7\n" catches a pattern check whose end anchor also matches before a final newline.
        GetData::data().setMyUid(uid);
        EXPECT_TRUE(PNFileCache::getCacheDirectory().isEmpty()) << uid.toStdString();
        EXPECT_FALSE(PNFileCache::createFileByName("a.txt", "x"));
        EXPECT_TRUE(PNFileCache::getLocalDocuments().value("all").toList().isEmpty());
    }
}

TEST_F(FileCacheTest, ListingsSplitPicturesFromFiles) {
    EXPECT_TRUE(PNFileCache::getLocalDocuments().value("all").toList().isEmpty());
    EXPECT_TRUE(PNFileCache::getLocalFiles().isEmpty());
    // The extension decides, whatever its case. "photo.jpg.txt" has a picture extension only in
    // the middle and "jpg" has no dot at all, so both count as files.
    for (const char* name : {"PHOTO.JPG", "scan.Tiff", "photo.jpg.txt", "jpg", "a.gif", "b.doc"})
        ASSERT_TRUE(PNFileCache::createFileByName(name, "data"));
    auto names = [](const QList<PNFileData>& list) {
        QStringList out;
        for (const PNFileData& d : list) out << d.fileName;
        // The sort is case sensitive, which puts "PHOTO.JPG" before "a.gif" in the expected list.
        out.sort();
        return out;
    };
    EXPECT_EQ(names(PNFileCache::getLocalPictures()), QStringList({"PHOTO.JPG", "a.gif", "scan.Tiff"}));
    EXPECT_EQ(names(PNFileCache::getLocalFiles()), QStringList({"b.doc", "jpg", "photo.jpg.txt"}));
    // "all" holds both kinds: three pictures and three files.
    EXPECT_EQ(PNFileCache::getLocalDocuments().value("all").toList().size(), 6);
    const PNFileData d = PNFileCache::getLocalFiles().first();
    EXPECT_EQ(d.fileSize, 4);
    EXPECT_TRUE(d.fileUrl.isLocalFile());
    // Cache entries carry a fileUrl and no assetUrl; photo library entries carry an assetUrl and
    // an empty filePath.
    EXPECT_FALSE(d.assetUrl.isValid());
}

TEST_F(FileCacheTest, SizeTexts) {
    // A unit changes only above its limit: 1024 is still shown in bytes, and 1048576 is still
    // 1024.0 KB, while 1025 / 1024 = 1.001 already reads 1.0 KB.
    const struct {
        qint64 size;
        const char* text;
    } cases[] = {{0, "0 btye"},         {1024, "1024 btye"},           {1025, "1.0 KB"},
                 {1536, "1.5 KB"},      {1048576, "1024.0 KB"},        {10485760, "10.0 MB"},
                 {1073741825, "1.0 GB"}};
    for (const auto& c : cases) {
        PNFileData d;
        d.fileSize = c.size;
        EXPECT_EQ(d.fileSizeStr(), c.text) << c.size;
    }
}

TEST_F(FileCacheTest, PhotoLibraryDeliversPicturesOnMainLater) {
    QTemporaryDir library;
    QDir(library.path()).mkpath("album");
    // All four files hold the same byte, so the choice can only rest on the name. The one in
    // "album" shows that subfolders are searched.
    for (const char* name : {"a.png", "album/b.jpg", "clip.mp4", "notes.txt"}) {
        QFile f(library.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write("x");
    }
    PNFileCache::setPhotoLibraryDirectoryForTesting(library.path());
    QStringList seen;
    bool onMain = true;
    // The callback captures locals by reference, so the test has to outlast the deliveries; the
    // wait below sees to that.
    PNFileCache::getPhotoLibPictures([&](const PNFileData& d) {
        onMain = onMain && platform::isMainThread();
        seen << d.fileName;
        EXPECT_TRUE(d.assetUrl.isLocalFile());
        EXPECT_TRUE(d.filePath.isEmpty());
    });
    EXPECT_TRUE(seen.isEmpty()) << "delivered later, never inside the call";
    ASSERT_TRUE(testsupport::waitUntil([&] { return seen.size() == 2; }));
    // Sorting keeps the test independent of the order of delivery.
    seen.sort();
    EXPECT_EQ(seen, QStringList({"a.png", "b.jpg"}));
    EXPECT_TRUE(onMain);
}

QImage picture(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    // The yellow quarter marks the top left, which lets later tests detect cropping and turning.
    // The temporary painter ends with this statement, so painting is finished before the image is
    // returned.
    QPainter(&img).fillRect(0, 0, w / 2, h / 2, Qt::yellow);
    return img;
}

QSize decodedSize(const QString& base64) {
    const auto data = platform::Digest::base64Decode(base64.toLatin1());
    // Text that fails to decode gives an invalid size and bytes that are no picture give 0 x 0, so
    // neither can match an expected size.
    return data ? QImage::fromData(*data).size() : QSize();
}

TEST(PhotoTest, UploadsAreBoundedTo900By1200) {
    // The smaller of 900 / width and 1200 / height scales both sides, and nothing is enlarged. For
    // 1200 x 2400 the factors are 0.75 and 0.5, giving 600 x 1200. For 901 x 1201 the width
    // decides and the height becomes about 1199.67.
    const struct {
        QSize in;
        QSizeF upload;
    } cases[] = {{{1800, 1200}, {900, 600}},
                 {{1200, 2400}, {600, 1200}},
                 {{900, 1200}, {900, 1200}},
                 {{901, 1201}, {900, 1201 * 900.0 / 901}},
                 {{320, 240}, {320, 240}}};
    for (const auto& c : cases) {
        const QSizeF up = Photo::uploadSizeFor(QSizeF(c.in));
        EXPECT_NEAR(up.width(), c.upload.width(), 1e-6) << c.in.width() << "x" << c.in.height();
        EXPECT_NEAR(up.height(), c.upload.height(), 1e-6) << c.in.width() << "x" << c.in.height();
        const QString text = Photo::image2String(picture(c.in.width(), c.in.height()));
        EXPECT_FALSE(text.contains('\n'));
        const QSize sent = decodedSize(text);
        // Pixel sizes round up, so a computed height of 1199.67 is sent as 1200 rows.
        EXPECT_EQ(sent.width(), int(std::ceil(c.upload.width())));
        EXPECT_EQ(sent.height(), int(std::ceil(c.upload.height())));
    }
    EXPECT_TRUE(Photo::image2String(QImage()).isEmpty());
}

TEST(PhotoTest, QualityFollowsWifi) {
    // A noisy picture, so that the JPEG quality shows in the size.
    QImage noisy(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) noisy.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x ^ y) % 256, (x * y) % 256));
    auto& reach = platform::Reachability::shared();
    reach.setStatusForTesting(platform::Reachability::ReachableViaWiFi);
    const qsizetype wifi = Photo::image2String(noisy).size();
    reach.setStatusForTesting(platform::Reachability::ReachableViaWWAN);
    const qsizetype mobile = Photo::image2String(noisy).size();
    // The reachability object is shared, so the forced status must be cleared before other tests
    // run.
    reach.clearStatusForTesting();
    EXPECT_GT(wifi, mobile);
    // Equal length to the Wi-Fi text ties Wi-Fi to quality 0.8, with the forced status already
    // gone.
    EXPECT_EQ(Photo::image2StringWithQuality(noisy, 0.8).size(), wifi);
}

TEST(PhotoTest, ScalingTable) {
    // Smaller pictures stay as they are. 500 x 1000 is scaled to 200 x 400 and cut to its middle,
    // while 1000 x 500 is fitted whole as 200 x 100.
    const struct {
        QSize in;
        QSize target;
        QSize out;
    } cases[] = {{{100, 100}, {200, 200}, {100, 100}},
                 {{1000, 500}, {300, 150}, {300, 150}},
                 {{500, 1000}, {200, 200}, {200, 200}},
                 {{1000, 500}, {200, 200}, {200, 100}},
                 {{100, 400}, {200, 200}, {200, 200}},
                 {{400, 100}, {200, 200}, {200, 200}}};
    for (const auto& c : cases) {
        const QImage out = Photo::scaleImage(picture(c.in.width(), c.in.height()), c.target.width(),
                                             c.target.height());
        EXPECT_EQ(out.size(), c.out) << c.in.width() << "x" << c.in.height();
    }
    // The middle of a 200 x 400 rendering: the yellow top-left quarter shows in the top half.
    const QImage mid = Photo::scaleImage(picture(500, 1000), 200, 200);
    // The cut keeps rows 100 to 299 of the rendering, and yellow ends at row 199. Row 40 here is
    // row 140 there, still yellow; row 160 is row 260, below it.
    EXPECT_EQ(QColor(mid.pixel(50, 40)), QColor(Qt::yellow));
    EXPECT_EQ(QColor(mid.pixel(50, 160)), QColor(Qt::darkCyan));

    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    picture(50, 50).save(&buf, "PNG");
    // A picture that already fits comes back byte for byte, not encoded again.
    EXPECT_EQ(Photo::scaleData(png, 100, 100), png);
    EXPECT_EQ(QImage::fromData(Photo::scaleData(png, 25, 25)).size(), QSize(25, 25));
}

TEST(PhotoTest, HostilePicturesAreRefused) {
    QTemporaryDir dir;
    // The file is closed when the lambda returns, so its bytes are on disk before readImage opens
    // the path.
    auto write = [&](const char* name, const QByteArray& data) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(data);
        return dir.filePath(name);
    };
    QByteArray jpeg;
    QBuffer buf(&jpeg);
    buf.open(QIODevice::WriteOnly);
    picture(64, 64).save(&buf, "JPEG");
    // A 30000 x 30000 PNG header: refused from its size, never decoded.
    QByteArray hugePng;
    {
        QImage small(1, 1, QImage::Format_RGB32);
        QBuffer b(&hugePng);
        b.open(QIODevice::WriteOnly);
        small.save(&b, "PNG");
        // IHDR width and height live at bytes 16..23.
        const uchar dims[8] = {0, 0, 0x75, 0x30, 0, 0, 0x75, 0x30};
        hugePng.replace(16, 8, QByteArray(reinterpret_cast<const char*>(dims), 8));
    }
    EXPECT_TRUE(Photo::readImage(write("text.jpg", "this is not a picture")).isNull());
    EXPECT_TRUE(Photo::readImage(write("huge.png", hugePng)).isNull());
    // write() creates this file with no bytes, so this is the empty file case.
    EXPECT_TRUE(Photo::readImage(write("missing.jpg", {})).isNull());
    // A truncated JPEG still gives what decodes, or nothing; it never crashes.
    Photo::readImage(write("cut.jpg", jpeg.left(jpeg.size() / 2)));
    EXPECT_FALSE(Photo::readImage(write("ok.jpg", jpeg)).isNull());

    EXPECT_TRUE(Photo::string2Image("not base64 !!").isNull());
    // The size limit holds for pictures arriving as base64 text too.
    EXPECT_TRUE(Photo::string2Image(QString::fromLatin1(hugePng.toBase64())).isNull());
    EXPECT_EQ(Photo::string2Image(QString::fromLatin1(jpeg.toBase64())).size(), QSize(64, 64));
}

TEST(PhotoTest, OrientationRoundedCornersAndRotation) {
    const QImage landscape = picture(40, 20);
    // Taken sideways (raw bitmap landscape, shown portrait): one quarter turn clockwise.
    const QImage right = Photo::changeImageOrientationToRightOrientation(landscape, 6);
    EXPECT_EQ(right.size(), QSize(20, 40));
    // The yellow top-left quarter moves to the top-right after a clockwise turn.
    EXPECT_EQ(QColor(right.pixel(15, 5)), QColor(Qt::yellow));
    EXPECT_EQ(Photo::changeImageOrientationToRightOrientation(landscape, 8).size(), QSize(20, 40));
    // A half turn keeps width and height, while the quarter turns swap them.
    EXPECT_EQ(Photo::changeImageOrientationToRightOrientation(landscape, 3).size(), QSize(40, 20));
    EXPECT_EQ(Photo::changeImageOrientationToRightOrientation(landscape, 1), landscape);

    const QImage rounded = Photo::createRoundedRectImage(picture(100, 100), QSizeF(60.7, 40.2));
    // Fractional sizes are cut, not rounded: 60.7 gives 60.
    EXPECT_EQ(rounded.size(), QSize(60, 40));
    // The source format has no alpha, so the result must be in one that does for the corner to be
    // transparent.
    EXPECT_EQ(qAlpha(rounded.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(rounded.pixel(30, 20)), 255);
}

}  // namespace
