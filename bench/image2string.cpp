// Picture upload encoding of a 4000 x 3000 photo: our image2String (bound to 900 x 1200, JPEG,
// Base64 without line breaks) against the bare QImage path that does the same work: one smooth
// scale to the same size, one JPEG encode at the same quality, QByteArray::toBase64. Both run in
// one process on the same picture; prints the times and the ratio.
#include <benchmark/benchmark.h>

#include <QtCore/QBuffer>
#include <QtGui/QGuiApplication>
#include <QtGui/QImageWriter>
#include <QtGui/QPainter>
#include <QtGui/QLinearGradient>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>

#include "support/MeanTimeReporter.h"
#include "client/GetData/PNServerHelper.h"
#include "client/PNFileCache/Photo.h"

namespace {

constexpr int kPhotoWidth = 4000;
constexpr int kPhotoHeight = 3000;

// A photo-like picture: smooth gradients with shapes and sensor-like noise, so that the JPEG
// encoder does real work (a flat colour would encode in no time).
const QImage& photo() {
    static const QImage image = [] {
        QImage img(kPhotoWidth, kPhotoHeight, QImage::Format_RGB32);
        QPainter p(&img);
        QLinearGradient sky(0, 0, 0, kPhotoHeight);
        sky.setColorAt(0, QColor(90, 140, 210));
        sky.setColorAt(0.6, QColor(200, 220, 240));
        sky.setColorAt(1, QColor(60, 110, 50));
        p.fillRect(img.rect(), sky);
        std::mt19937 rng(7);
        for (int i = 0; i < 400; ++i) {
            p.setBrush(QColor::fromHsv(int(rng() % 360), 80 + int(rng() % 150), 80 + int(rng() % 170)));
            p.setPen(Qt::NoPen);
            p.drawEllipse(int(rng() % kPhotoWidth), int(rng() % kPhotoHeight), 20 + int(rng() % 400),
                          20 + int(rng() % 300));
        }
        p.end();
        for (int y = 0; y < kPhotoHeight; ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < kPhotoWidth; ++x) {
                const int n = int(rng() % 17) - 8;
                const QRgb c = line[x];
                line[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255),
                               qBound(0, qBlue(c) + n, 255));
            }
        }
        return img;
    }();
    return image;
}

// The quality image2String picks on this machine, so that both sides encode alike.
double currentQuality() { return PNServerReachability::isReachableViaWiFi() ? 0.8 : 0.5; }

void BM_Image2String(benchmark::State& state) {
    const QImage& image = photo();
    for (auto _ : state) {
        const QString text = Photo::image2String(image);
        benchmark::DoNotOptimize(text.size());
    }
}

void BM_BareScaleJpegBase64(benchmark::State& state) {
    const QImage& image = photo();
    const QSizeF target = Photo::uploadSizeFor(QSizeF(image.size()));
    const int quality = int(currentQuality() * 100 + 0.5);
    for (auto _ : state) {
        const QImage scaled = image.scaled(int(std::ceil(target.width())), int(std::ceil(target.height())),
                                           Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(quality);
        writer.write(scaled);
        const QByteArray text = jpeg.toBase64();
        benchmark::DoNotOptimize(text.size());
    }
}

BENCHMARK(BM_Image2String)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_BareScaleJpegBase64)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    photo();
    MeanTimeReporter summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    auto& t = summary.timePerRun;
    if (t.count("BM_Image2String") && t.count("BM_BareScaleJpegBase64")) {
        std::printf("\n%d x %d photo to upload text (JPEG quality %.1f):\n", kPhotoWidth, kPhotoHeight,
                    currentQuality());
        std::printf("  image2String %.1f ms, bare scale + JPEG + Base64 %.1f ms, ratio %.2f\n",
                    t["BM_Image2String"], t["BM_BareScaleJpegBase64"],
                    t["BM_Image2String"] / t["BM_BareScaleJpegBase64"]);
    }
    benchmark::Shutdown();
    return 0;
}
