// Publishing a 4000 x 3000 photo as a picture announcement: the composer's store (the picture
// at full quality and its 30 % thumbnail in the image cache), the announcement service's
// request (read back, scaled to 900 x 1200, JPEG, Base64) and the HTTP body (pretty JSON,
// gzip), against the same steps written straight on Qt and zlib. Both keep the pictures with the
// same durability (QSaveFile: a temporary file synced and renamed). Both run in one process on
// the same picture, in turns; prints the best time of each and the ratio.
#include <QtCore/QBuffer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QSaveFile>
#include <QtGui/QImageReader>
#include <QtGui/QImageWriter>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

#include <cmath>
#include <cstdio>
#include <random>
#include <zlib.h>

#include "support/BenchProgram.h"
#include "support/BestInTurns.h"
#include "features/Announcement/Logic/AnnmentSubmitData.h"
#include "features/Announcement/Logic/AnnouncementManager.h"
#include "client/GetData/PNServerHelper.h"
#include "client/PNFileCache/Photo.h"
#include "features/Picture/SendPictureViewController.h"
#include "foundation/Gzip.h"
#include "foundation/Json.h"

namespace {

// The full picture is 4000 x 3000, so the direct way's thumbnail at 0.3 of each side comes out at
// 1200 x 900.
constexpr int kW = 4000;
constexpr int kH = 3000;
constexpr int kRounds = 9;

// The generator starts from a fixed seed, so the work does not hang on chance. Gradient and
// ellipses give large shapes, and the noise added afterwards gives fine detail that the JPEG
// encoder has to spend bytes on.
QImage photo() {
    QImage img(kW, kH, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient sky(0, 0, 0, kH);
    sky.setColorAt(0, QColor(90, 140, 210));
    sky.setColorAt(1, QColor(60, 110, 50));
    p.fillRect(img.rect(), sky);
    std::mt19937 rng(11);
    for (int i = 0; i < 300; ++i) {
        p.setBrush(QColor::fromHsv(int(rng() % 360), 80 + int(rng() % 150), 80 + int(rng() % 170)));
        p.setPen(Qt::NoPen);
        p.drawEllipse(int(rng() % kW), int(rng() % kH), 20 + int(rng() % 400), 20 + int(rng() % 300));
    }
    // The painter has to let go of the image before the loop below writes its pixels through
    // scanLine.
    p.end();
    for (int y = 0; y < kH; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < kW; ++x) {
            // The offset runs from -8 to 8 and is the same for the three channels, so it shifts
            // brightness more than hue. The bounds keep a channel within a byte: 250 + 8 would be
            // 258 and is stored as 255.
            const int n = int(rng() % 17) - 8;
            const QRgb c = line[x];
            line[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255), qBound(0, qBlue(c) + n, 255));
        }
    }
    return img;
}

// The writer fills `out` through the buffer, which only points at the array, so `out` has to
// outlive both.
QByteArray jpeg(const QImage& image, int quality) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.write(image);
    return out;
}

QByteArray gzipDirect(const QByteArray& data) {
    z_stream zs{};
    // 15 asks for the largest window, and the 16 added to it makes zlib write a gzip header and
    // trailer instead of its own.
    deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // deflateBound needs the initialised stream and gives the worst-case size, so the single
    // deflate call with Z_FINISH has room for the whole result. The array is cut to the bytes
    // really written afterwards.
    QByteArray out(int(deflateBound(&zs, uLong(data.size()))), Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(int(zs.total_out));
    deflateEnd(&zs);
    return out;
}

// A size of zero or less from the work counts as a failed round and gives -1, which a real
// duration can't be.
qint64 timed(const std::function<qint64()>& work) {
    QElapsedTimer t;
    t.start();
    const qint64 size = work();
    return size > 0 ? t.nsecsElapsed() : -1;
}

}  // namespace

int main(int argc, char** argv) {
    // Declared first and so destroyed last, after the application and all that main creates in it.
    benchsupport::TemporaryHome home;
    QApplication app(argc, argv);
    const QImage picture = photo();
    const int quality = PNServerReachability::isReachableViaWiFi() ? 80 : 50;
    // Both ways count up the same number, so each round stores under a new name and does not
    // overwrite an earlier round's picture.
    int n = 0;

    // The app: the composer's store, the service's request, the HTTP body.
    const auto viaApp = [&] {
        const QString name = QStringLiteral("bench_%1.jpg").arg(++n);
        // The store has to come before the request: the announcement carries only the name, and
        // the picture is found again through it.
        SendPictureViewController::storePictureWithThumbnail(name, picture);
        AnnmentSubmitData d;
        d.msgType = 2;
        d.oid = QStringLiteral("1");
        d.annTitle = QStringLiteral("合影");
        d.annResourceName = name;
        d.toLevels = {400, 300, 200, 100};
        QString refusal;
        const QVariantMap request = AnnouncementManager::publishRequestOf(d, &refusal);
        const QByteArray body = platform::Gzip::compress(platform::Json::serialize(request, platform::Json::Format::Pretty));
        return qint64(body.size());
    };
    // The same steps written straight on Qt and zlib.
    const auto direct = [&] {
        const QString path = home.filePath(QStringLiteral("direct_%1.jpg").arg(++n));
        QSaveFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(jpeg(picture, 100));
        // The file appears under `path` only with the commit, and the reader below opens it there.
        f.commit();
        const QImage thumb = picture.scaled(int(0.3 * kW), int(0.3 * kH), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QSaveFile t(path + QStringLiteral("_thumb"));
        t.open(QIODevice::WriteOnly);
        t.write(jpeg(thumb, 100));
        t.commit();
        QImageReader reader(path);
        const QImage back = reader.read();
        // The app's own size rule is used here too, so both ways aim at the same target. Fractions
        // are rounded up: a side of 899.2 would become 900.
        const QSizeF target = Photo::uploadSizeFor(QSizeF(back.size()));
        const QImage scaled = back.scaled(int(std::ceil(target.width())), int(std::ceil(target.height())),
                                          Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QVariantMap request{{QStringLiteral("org_id"), QStringLiteral("1")},
                            {QStringLiteral("org_notice_board_title"), QStringLiteral("合影")},
                            {QStringLiteral("org_notice_board_content"), QString::fromLatin1(jpeg(scaled, quality).toBase64())},
                            {QStringLiteral("file_name"), path}};
        // Indented matches the pretty format of the app's way, so both compress JSON with line
        // breaks and indentation.
        const QByteArray body = gzipDirect(QJsonDocument::fromVariant(request).toJson(QJsonDocument::Indented));
        return qint64(body.size());
    };
    const auto [appNs, directNs] = bestInTurns(kRounds, [&] { return timed(viaApp); }, [&] { return timed(direct); });
    if (appNs < 0) {
        std::printf("picture publish: a case failed\n");
        return 1;
    }
    std::printf("%d x %d picture announcement, store + request + gzip body (best of %d):\n", kW, kH, kRounds);
    std::printf("  app %.1f ms, direct Qt/zlib %.1f ms, ratio %.2f\n", appNs / 1e6, directNs / 1e6,
                double(appNs) / double(directNs));
    return 0;
}
