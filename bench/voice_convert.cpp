// Voice conversion of a five-minute recording (15,000 frames of 20 ms).
// Encoding: our wavToAmr (file to file) against the bare opencore encoder loop, also file to
// file. Decoding: our in-memory amrDataToWavData against the bare opencore decoder
// loop over the same AMR bytes into a WAV image in memory. Prints the times and the ratios.
#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "support/MeanTimeReporter.h"
#include "client/Media/AudioConverter.h"

extern "C" {
#include <opencore-amrnb/interf_dec.h>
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

// The encoder's own loop, file to file as wavToAmr works: the WAV read whole, its samples
// after the header encoded frame by frame, the AMR written whole.
void BM_BareEncoderLoop(benchmark::State& state) {
    Fixture& f = fixture();
    const QString outPath = f.dir.filePath("bare.amr");
    QByteArray emptyHeader;
    voicefile::appendWavHeader(emptyHeader, 0);
    const qsizetype headerSize = emptyHeader.size();
    QByteArray out;
    out.reserve(6 + kFrames * 32);
    for (auto _ : state) {
        QFile in(f.wavPath);
        if (!in.open(QIODevice::ReadOnly)) return state.SkipWithError("no WAV file");
        const QByteArray wav = in.readAll();
        const auto* samples = reinterpret_cast<const int16_t*>(wav.constData() + headerSize);
        const int frames = int((wav.size() - headerSize) / 320);
        out.clear();
        out.append("#!AMR\n");
        void* enc = Encoder_Interface_init(0);
        unsigned char frame[64];
        for (int i = 0; i < frames; ++i) {
            const int n = Encoder_Interface_Encode(enc, MR122, samples + i * 160, frame, 0);
            out.append(reinterpret_cast<const char*>(frame), n);
        }
        Encoder_Interface_exit(enc);
        QFile file(outPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(out) != out.size())
            return state.SkipWithError("AMR not written");
    }
}

void BM_AmrDataToWavData(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(voicefile::amrDataToWavData(f.amr));
}

// The decoder's own loop: each frame's size read from its header's mode, decoded to 160
// samples and appended little-endian after the WAV header the app writes.
void BM_BareDecoderLoop(benchmark::State& state) {
    Fixture& f = fixture();
    // Bytes after the header byte of each mode (MR475..MR122, SID, then no data).
    static const int kModeBytes[16] = {12, 13, 15, 17, 19, 20, 26, 31, 5, 0, 0, 0, 0, 0, 0, 0};
    QByteArray emptyHeader;
    voicefile::appendWavHeader(emptyHeader, 0);
    const qsizetype headerSize = emptyHeader.size();
    QByteArray out;
    for (auto _ : state) {
        out.clear();
        out.reserve(headerSize + kSamples * 2);
        out.resize(headerSize);
        void* dec = Decoder_Interface_init();
        const auto* in = reinterpret_cast<const unsigned char*>(f.amr.constData());
        qsizetype pos = 6;  // "#!AMR\n"
        int16_t pcm[160];
        int frames = 0;
        while (pos < f.amr.size()) {
            const int bytes = 1 + kModeBytes[(in[pos] >> 3) & 0x0F];
            if (pos + bytes > f.amr.size()) break;
            Decoder_Interface_Decode(dec, in + pos, pcm, 0);
            const qsizetype at = out.size();
            out.resize(at + 320);
            for (int i = 0; i < 160; ++i) qToLittleEndian<qint16>(pcm[i], out.data() + at + 2 * i);
            pos += bytes;
            ++frames;
        }
        Decoder_Interface_exit(dec);
        QByteArray header;
        voicefile::appendWavHeader(header, frames);
        std::memcpy(out.data(), header.constData(), size_t(qMin(headerSize, header.size())));
        benchmark::DoNotOptimize(out.data());
    }
}

BENCHMARK(BM_WavToAmrFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_BareEncoderLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_AmrDataToWavData)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_BareDecoderLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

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
    if (t.count("BM_AmrDataToWavData") && t.count("BM_BareDecoderLoop")) {
        std::printf("  decode: amrDataToWavData %.1f ms, bare decoder loop %.1f ms, ratio %.2f\n",
                    t["BM_AmrDataToWavData"], t["BM_BareDecoderLoop"],
                    t["BM_AmrDataToWavData"] / t["BM_BareDecoderLoop"]);
    }
    benchmark::Shutdown();
    return 0;
}
