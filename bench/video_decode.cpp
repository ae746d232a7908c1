// The video player's decoding path and its opening, each against the bare FFmpeg calls in the
// same run. Decoding: a 10 s 1280x720 H.264 file made by ffmpeg, every picture decoded and
// converted to a QImage and handed to the player's view, through the path playback takes when
// it is behind its clock (no sound, so the clock is the platform's: a virtual clock moved past
// the end right after start, so no picture waits), against a bare avcodec + swscale loop over
// the same file with the same conversion (RGB32 at the stream's size, as the player delivers).
// Opening: from the address on the local server (byte ranges) to the player's prepared report,
// against a bare avformat_open_input + avformat_find_stream_info of the same address. Both bare
// sides open as the player does: its protocol whitelist and an interrupt callback with its
// deadline. The
// waits sleep in the event loop until the player's report arrives. Each decoding side makes
// three passes untimed first, so what the process pays once lands in neither figure: besides
// loading the libraries, the allocator's arenas grow over the first sources (each source's
// decoder starts nine frame threads, which take the arenas the last source's threads left in
// another order and fault in memory until every arena holds what any thread needed; the
// player's take three or four sources to settle, the bare loop's two). Those first passes
// are printed beside the goal, with the page faults of the timed passes, so that a side still
// settling shows. The goal's figures come after those runs: the two sides taken in turns, a
// pass of each per round, best of each, so that a busy moment of the machine falls on both
// sides alike instead of on whichever ran then; the runs' means are printed beside them.
#include <benchmark/benchmark.h>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>

#include <chrono>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include <sys/resource.h>
#include <functional>

#include "support/BenchProgram.h"
#include "support/BestInTurns.h"
#include "support/MeanTimeReporter.h"
#include "ServerProcess.h"
#include "foundation/Clock.h"
#include "media/Audio.h"
#include "media/VideoPlayer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {

struct DecodeFixture {
    QTemporaryDir dir;
    QString file;
    QString url;
    testsupport::ServerProcess server;
    bool ok = false;

    DecodeFixture() {
        if (QStandardPaths::findExecutable("ffmpeg").isEmpty()) return;
        file = dir.filePath("hd.mp4");
        QProcess p;
        p.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                           "testsrc=size=1280x720:rate=25:duration=10", "-f", "lavfi", "-i",
                           "sine=frequency=440:sample_rate=44100:duration=10", "-c:v", "libx264", "-preset", "veryfast",
                           "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", "-movflags", "+faststart", file});
        if (!p.waitForFinished(300000) || p.exitCode() != 0) return;
        QFile seed(dir.filePath("videos.json"));
        if (!seed.open(QIODevice::WriteOnly)) return;
        seed.write(QJsonDocument(QJsonArray{QJsonObject{{"title", "hd"}, {"file", "hd.mp4"}}}).toJson());
        seed.close();
        if (!server.start({"--seed-videos", dir.path()})) return;
        url = QStringLiteral("http://127.0.0.1:%1/media/video/hd.mp4").arg(server.httpPort());
        ok = true;
    }
};

DecodeFixture& fixture() {
    static DecodeFixture f;
    return f;
}

// Passes each decoding side makes untimed before it is measured.
constexpr int kVideoBenchWarmPasses = 3;

// What each decoding side did before and while it was measured, printed with the figures.
struct VideoBenchSide {
    std::vector<double> warmMs;   // the untimed passes of the side's first run, in order
    double faultsPerPass = 0;     // minor page faults of the process per timed pass
};
VideoBenchSide& playerSide() {
    static VideoBenchSide s;
    return s;
}
VideoBenchSide& bareSide() {
    static VideoBenchSide s;
    return s;
}
long videoBenchFaults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// Runs `pass` kVideoBenchWarmPasses times untimed (kept the first time), then the timed loop
// with its page faults counted; false when a pass failed.
template <typename Pass>
bool videoBenchMeasure(benchmark::State& state, VideoBenchSide& side, Pass&& pass) {
    const bool first = side.warmMs.empty();
    for (int i = 0; i < kVideoBenchWarmPasses; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!pass()) return false;
        if (first)
            side.warmMs.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    const long faults = videoBenchFaults();
    qint64 passes = 0;
    for (auto _ : state) {
        if (!pass()) return false;
        ++passes;
    }
    if (passes > 0) side.faultsPerPass = double(videoBenchFaults() - faults) / double(passes);
    return true;
}

// Pictures counted by the last run of each side, printed with the figures.
qint64& framesShownByPlayer() {
    static qint64 n = 0;
    return n;
}
qint64& framesDecodedBare() {
    static qint64 n = 0;
    return n;
}

class BenchDelegate : public platform::VideoPlayerDelegate {
public:
    bool prepared = false, complete = false, failed = false;
    void playerPrepared(platform::VideoPlayer*) override { prepared = true; }
    void playerPlaybackComplete(platform::VideoPlayer*) override { complete = true; }
    void playerError(platform::VideoPlayer*, const QString&) override { failed = true; }
};

// Sleeps in the event loop until `done` (the player's reports arrive as posted events and wake
// it); the guard timer wakes it at the deadline.
bool videoBenchWait(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    QTimer guard;
    guard.setSingleShot(true);
    guard.start(timeoutMs);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

// Every picture of the file through the player's decoding path, the clock never holding one back;
// false when the player failed. `frames`: the pictures it handed to the view.
bool videoBenchPlayerPass(platform::VideoPlayer& player, BenchDelegate& d, platform::VirtualClock& clock,
                          const QString& file, qint64* frames) {
    d = BenchDelegate();
    player.setDataSource(file);
    player.prepareAsync();
    if (!videoBenchWait([&] { return d.prepared || d.failed; }, 60000) || d.failed) return false;
    player.start();
    // The whole file is due at once: an hour past the start.
    clock.advance(3600 * 1000);
    if (!videoBenchWait([&] { return d.complete || d.failed; }, 300000) || d.failed) return false;
    *frames = player.framesShown();
    player.reset();
    return true;
}

void BM_PlayerDecode(benchmark::State& state) {
    DecodeFixture& f = fixture();
    if (!f.ok) return state.SkipWithError("no media (ffmpeg or the server missing)");
    auto& player = platform::VideoPlayer::shared();
    BenchDelegate d;
    player.setupWithView(nullptr, &d);
    platform::VirtualClock clock;
    qint64 frames = 0;
    // The untimed passes, as the bare side gets: what a program pays once, not for each video
    // (loading the media library, the first threads and arenas, FFmpeg's tables), stays out of
    // both figures.
    const bool played = videoBenchMeasure(state, playerSide(),
                                          [&] { return videoBenchPlayerPass(player, d, clock, f.file, &frames); });
    player.unSetupView();
    if (!played) return state.SkipWithError("the player did not play the file through");
    state.counters["frames"] = double(frames);
    framesShownByPlayer() = frames;
}

// What the player asks of FFmpeg when it opens an address, asked by the bare side too: the same
// protocol whitelist (nested opens included) and an interrupt callback with the same deadline.
struct VideoBenchOpenGuard {
    qint64 deadlineMs = 0;
    static qint64 nowMs() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    static int interrupted(void* opaque) { return nowMs() > static_cast<VideoBenchOpenGuard*>(opaque)->deadlineMs; }
};

// avformat_open_input with the guard and the whitelist the player uses for `url`.
int videoBenchOpen(AVFormatContext** fmt, const QString& url, VideoBenchOpenGuard* guard) {
    *fmt = avformat_alloc_context();
    (*fmt)->interrupt_callback.callback = &VideoBenchOpenGuard::interrupted;
    (*fmt)->interrupt_callback.opaque = guard;
    AVDictionary* opts = nullptr;
    const bool local = url.startsWith(QLatin1Char('/'));
    av_dict_set(&opts, "protocol_whitelist",
                local ? "file" : platform::VideoPlayer::networkProtocolWhitelist().toUtf8().constData(), 0);
    guard->deadlineMs = VideoBenchOpenGuard::nowMs() + platform::VideoPlayer::kNetworkDeadlineMs;
    const int rc = avformat_open_input(fmt, url.toUtf8().constData(), nullptr, &opts);
    av_dict_free(&opts);
    return rc;
}

// The same pictures by a bare decode loop with the same conversion; the pictures decoded.
qint64 videoBenchBarePass(const QString& file) {
    qint64 frames = 0;
    AVFormatContext* fmt = nullptr;
    VideoBenchOpenGuard guard;
    videoBenchOpen(&fmt, file, &guard);
    guard.deadlineMs = VideoBenchOpenGuard::nowMs() + platform::VideoPlayer::kNetworkDeadlineMs;
    avformat_find_stream_info(fmt, nullptr);
    const int vi = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* codec = avcodec_find_decoder(fmt->streams[vi]->codecpar->codec_id);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(ctx, fmt->streams[vi]->codecpar);
    ctx->thread_count = 0;
    avcodec_open2(ctx, codec, nullptr);
    SwsContext* sws = nullptr;
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto drain = [&] {
        while (avcodec_receive_frame(ctx, frame) >= 0) {
            sws = sws_getCachedContext(sws, frame->width, frame->height, AVPixelFormat(frame->format),
                                       frame->width, frame->height, AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr,
                                       nullptr, nullptr);
            QImage image(frame->width, frame->height, QImage::Format_RGB32);
            uint8_t* dst[4] = {image.bits(), nullptr, nullptr, nullptr};
            int stride[4] = {int(image.bytesPerLine()), 0, 0, 0};
            sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, stride);
            benchmark::DoNotOptimize(image.constBits());
            ++frames;
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(fmt, pkt) >= 0) {
        if (pkt->stream_index == vi && avcodec_send_packet(ctx, pkt) >= 0) drain();
        av_packet_unref(pkt);
    }
    avcodec_send_packet(ctx, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&pkt);
    sws_freeContext(sws);
    avcodec_free_context(&ctx);
    avformat_close_input(&fmt);
    return frames;
}

void BM_BareDecode(benchmark::State& state) {
    DecodeFixture& f = fixture();
    if (!f.ok) return state.SkipWithError("no media (ffmpeg or the server missing)");
    qint64 frames = 0;
    videoBenchMeasure(state, bareSide(), [&] {
        frames = videoBenchBarePass(f.file);
        return true;
    });
    state.counters["frames"] = double(frames);
    framesDecodedBare() = frames;
}

// From the server address to the player's prepared report.
void BM_PlayerOpen(benchmark::State& state) {
    DecodeFixture& f = fixture();
    if (!f.ok) return state.SkipWithError("no media (ffmpeg or the server missing)");
    auto& player = platform::VideoPlayer::shared();
    BenchDelegate d;
    player.setupWithView(nullptr, &d);
    for (auto _ : state) {
        d = BenchDelegate();
        player.setDataSource(f.url);
        player.prepareAsync();
        if (!videoBenchWait([&] { return d.prepared || d.failed; }, 60000) || d.failed)
            return state.SkipWithError("the player did not open the address");
        state.PauseTiming();
        player.reset();
        state.ResumeTiming();
    }
    player.unSetupView();
}

// The same address opened and probed by the bare calls.
void BM_BareOpen(benchmark::State& state) {
    DecodeFixture& f = fixture();
    if (!f.ok) return state.SkipWithError("no media (ffmpeg or the server missing)");
    for (auto _ : state) {
        AVFormatContext* fmt = nullptr;
        VideoBenchOpenGuard guard;
        if (videoBenchOpen(&fmt, f.url, &guard) == 0) {
            guard.deadlineMs = VideoBenchOpenGuard::nowMs() + platform::VideoPlayer::kNetworkDeadlineMs;
            avformat_find_stream_info(fmt, nullptr);
            benchmark::DoNotOptimize(fmt->duration);
            avformat_close_input(&fmt);
        }
    }
}

BENCHMARK(BM_PlayerDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(2);
BENCHMARK(BM_BareDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(2);
BENCHMARK(BM_PlayerOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_BareOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace

// Decoding rounds and opening rounds taken in turns for the goal's figures.
constexpr int kVideoBenchDecodeTurns = 9;
constexpr int kVideoBenchOpenTurns = 60;

struct VideoBenchTurns {
    qint64 playerDecode = -1, bareDecode = -1, playerOpen = -1, bareOpen = -1;
};

// Both sides in turns, after the runs above (so both are past their untimed passes).
VideoBenchTurns videoBenchInTurns() {
    VideoBenchTurns out;
    DecodeFixture& f = fixture();
    if (!f.ok) return out;
    auto& player = platform::VideoPlayer::shared();
    BenchDelegate d;
    player.setupWithView(nullptr, &d);
    {
        platform::VirtualClock clock;
        qint64 frames = 0;
        std::tie(out.playerDecode, out.bareDecode) = bestInTurns(
            kVideoBenchDecodeTurns,
            [&] { return timed([&] { return videoBenchPlayerPass(player, d, clock, f.file, &frames); }); },
            [&] { return timed([&] { return videoBenchBarePass(f.file) > 0; }); });
    }
    const auto playerOpen = [&] {
        d = BenchDelegate();
        const auto t0 = std::chrono::steady_clock::now();
        player.setDataSource(f.url);
        player.prepareAsync();
        const bool ok = videoBenchWait([&] { return d.prepared || d.failed; }, 60000) && !d.failed;
        const qint64 ns =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count();
        player.reset();
        return ok ? ns : qint64(-1);
    };
    const auto bareOpen = [&] {
        return timed([&] {
            AVFormatContext* fmt = nullptr;
            VideoBenchOpenGuard guard;
            if (videoBenchOpen(&fmt, f.url, &guard) != 0) return false;
            guard.deadlineMs = VideoBenchOpenGuard::nowMs() + platform::VideoPlayer::kNetworkDeadlineMs;
            const bool found = avformat_find_stream_info(fmt, nullptr) >= 0;
            benchmark::DoNotOptimize(fmt->duration);
            avformat_close_input(&fmt);
            return found;
        });
    };
    std::tie(out.playerOpen, out.bareOpen) = bestInTurns(kVideoBenchOpenTurns, playerOpen, bareOpen);
    player.unSetupView();
    return out;
}

int main(int argc, char** argv) {
    benchsupport::drawOffscreen();
    QApplication app(argc, argv);
    platform::AudioDevices::setStreamOutputFactory([] { return std::unique_ptr<platform::AudioStreamOutput>(); });
    benchmark::Initialize(&argc, argv);
    fixture();
    MeanTimeReporter summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    auto& t = summary.timePerRun;
    const VideoBenchTurns turns = videoBenchInTurns();
    std::printf("\n10 s of 1280x720 H.264 at 25 pictures a second:\n");
    if (t.count("BM_PlayerDecode") && t.count("BM_BareDecode")) {
        if (turns.playerDecode > 0 && turns.bareDecode > 0)
            std::printf("  decode and convert, in turns, best of %d: player %.1f ms (%lld pictures shown), bare avcodec + "
                        "swscale %.1f ms (%lld), ratio %.2f (goal 1.15)\n",
                        kVideoBenchDecodeTurns, turns.playerDecode / 1e6, static_cast<long long>(framesShownByPlayer()),
                        turns.bareDecode / 1e6, static_cast<long long>(framesDecodedBare()),
                        double(turns.playerDecode) / double(turns.bareDecode));
        else
            std::printf("  decode and convert in turns: a pass failed\n");
        std::printf("  the runs' means, one side after the other: player %.1f ms, bare %.1f ms, ratio %.2f\n",
                    t["BM_PlayerDecode"], t["BM_BareDecode"], t["BM_PlayerDecode"] / t["BM_BareDecode"]);
        std::printf("  page faults per timed pass: player %.0f, bare %.0f\n", playerSide().faultsPerPass,
                    bareSide().faultsPerPass);
        // The bare loop runs after the player, in arenas the player's passes already grew.
        const auto list = [](const std::vector<double>& ms) {
            std::string out;
            for (double v : ms) out += (out.empty() ? "" : " / ") + std::to_string(int(v + 0.5));
            return out;
        };
        std::printf("  side measure, not the goal: the untimed first passes, player %s ms (the first loads the media "
                    "library), bare %s ms\n",
                    list(playerSide().warmMs).c_str(), list(bareSide().warmMs).c_str());
    }
    if (t.count("BM_PlayerOpen") && t.count("BM_BareOpen")) {
        if (turns.playerOpen > 0 && turns.bareOpen > 0)
            std::printf("  open to prepared over the server, in turns, best of %d: player %.2f ms, bare open + stream "
                        "info %.2f ms, ratio %.2f (goal 1.3)\n",
                        kVideoBenchOpenTurns, turns.playerOpen / 1e6, turns.bareOpen / 1e6,
                        double(turns.playerOpen) / double(turns.bareOpen));
        else
            std::printf("  open in turns: an open failed\n");
        std::printf("  the runs' means: player %.2f ms, bare %.2f ms, ratio %.2f\n", t["BM_PlayerOpen"],
                    t["BM_BareOpen"], t["BM_PlayerOpen"] / t["BM_BareOpen"]);
    }
    benchmark::Shutdown();
    return 0;
}
