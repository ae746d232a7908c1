// Voice conversion of a five-minute recording (15,000 frames of 20 ms).
// Encoding: our wavToAmr (file to file) against the bare opencore encoder loop over the same
// samples in memory. Decoding: our in-memory amrDataToWavData against the ffmpeg command decoding
// the same AMR file to raw PCM. Prints the times and the ratios.
#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "MeanTimeReporter.h"
#include "Tools/Media/AudioConverter.h"

extern "C" {
#include <opencore-amrnb/interf_enc.h>
}

namespace {

constexpr int kFrames = 15000;
constexpr int kSamples = kFrames * 160;

struct Fixture {
    QTemporaryDir dir;
    std::vector<int16_t> samples;
    QString wavPath, amrPath;
    QByteArray amr;

    Fixture() {
        samples.resize(kSamples);
        // A voice-like signal: two tones whose loudness changes every few hundred milliseconds.
        for (int i = 0; i < kSamples; ++i) {
            const double env = 0.3 + 0.7 * std::fabs(std::sin(i / 2400.0));
            samples[i] = int16_t(6000 * env *
                                 (std::sin(2 * M_PI * 220 * i / 8000.0) +
                                  0.5 * std::sin(2 * M_PI * 910 * i / 8000.0)));
        }
        wavPath = dir.filePath("rec.wav");
        amrPath = dir.filePath("rec.amr");
        QByteArray wav;
        voicefile::appendWavHeader(wav, kFrames);
        wav.append(reinterpret_cast<const char*>(samples.data()), kSamples * 2);
        QFile f(wavPath);
        if (f.open(QIODevice::WriteOnly)) f.write(wav);
        f.close();
        AudioConverter::wavToAmr(wavPath, amrPath);
        QFile a(amrPath);
        if (a.open(QIODevice::ReadOnly)) amr = a.readAll();
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_WavToAmrFile(benchmark::State& state) {
    Fixture& f = fixture();
    const QString out = f.dir.filePath("out.amr");
    for (auto _ : state) benchmark::DoNotOptimize(AudioConverter::wavToAmr(f.wavPath, out));
}

void BM_BareEncoderLoop(benchmark::State& state) {
    Fixture& f = fixture();
    QByteArray out;
    out.reserve(6 + kFrames * 32);
    for (auto _ : state) {
        out.clear();
        out.append("#!AMR\n");
        void* enc = Encoder_Interface_init(0);
        unsigned char frame[64];
        for (int i = 0; i < kFrames; ++i) {
            const int n = Encoder_Interface_Encode(enc, MR122, f.samples.data() + i * 160, frame, 0);
            out.append(reinterpret_cast<const char*>(frame), n);
        }
        Encoder_Interface_exit(enc);
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_AmrDataToWavData(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(voicefile::amrDataToWavData(f.amr));
}

void BM_FfmpegDecodeCommand(benchmark::State& state) {
    Fixture& f = fixture();
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty()) {
        state.SkipWithError("ffmpeg not installed");
        return;
    }
    for (auto _ : state) {
        QProcess p;
        p.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-i", f.amrPath, "-f", "s16le",
                           "-ac", "1", "-ar", "8000", "-"});
        p.waitForFinished(120000);
        benchmark::DoNotOptimize(p.readAllStandardOutput().size());
    }
}

BENCHMARK(BM_WavToAmrFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_BareEncoderLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_AmrDataToWavData)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_FfmpegDecodeCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    fixture();
    MeanTimeReporter summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    auto& t = summary.timePerRun;
    std::printf("\nfive-minute recording, %d frames:\n", kFrames);
    if (t.count("BM_WavToAmrFile") && t.count("BM_BareEncoderLoop")) {
        std::printf("  encode: wavToAmr %.1f ms, bare encoder loop %.1f ms, ratio %.2f\n",
                    t["BM_WavToAmrFile"], t["BM_BareEncoderLoop"],
                    t["BM_WavToAmrFile"] / t["BM_BareEncoderLoop"]);
    }
    if (t.count("BM_AmrDataToWavData") && t.count("BM_FfmpegDecodeCommand")) {
        std::printf("  decode: amrDataToWavData %.1f ms, ffmpeg command %.1f ms, ratio %.2f\n",
                    t["BM_AmrDataToWavData"], t["BM_FfmpegDecodeCommand"],
                    t["BM_AmrDataToWavData"] / t["BM_FfmpegDecodeCommand"]);
    }
    benchmark::Shutdown();
    return 0;
}
