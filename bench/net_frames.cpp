// Push-link frames: encode and decode 100,000 realistic chat pushes (half of them at or over
// the 250-character compression threshold). Prints frames per second, the ratio of the
// link's decode (inflate, JSON, conversion with null removal) to a bare inflate plus Qt JSON
// parse of the same bytes, and the gzip of the encoder against a fresh deflate state per
// frame. Only a small rotating set of frames is alive at any time, as in the running app:
// a benchmark that holds every frame keeps the heap large and hides what allocating and
// freeing a compressor per frame costs.
#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonDocument>
#include <zlib.h>

#include <cstdio>
#include <vector>

#include "Tools/Data/Velaro/VelaroFrameCodec.h"
#include "foundation/Gzip.h"

namespace {

constexpr int kFrames = 100000;
// Distinct frames kept alive and cycled through.
constexpr int kDistinct = 64;

QVariantMap chatPush(int i) {
    const bool longOne = i % 2 == 1;
    QString text = QStringLiteral("好的，明天见 %1").arg(i);
    if (longOne) {
        text = QStringLiteral(
                   "关于明天上午九点在三楼会议室召开的季度工作会议，请各位提前准备好本部门的"
                   "工作总结和下季度计划，会议预计持续两个小时。Please bring the "
                   "printed report, item %1.")
                   .arg(i);
    }
    if (!longOne) {
        // A short reply-sized push: a few members, well under the threshold.
        return {{QStringLiteral("type"), QStringLiteral("notify_text_msg")},
                {QStringLiteral("ack_id"), QStringLiteral("ack%1").arg(i)},
                {QStringLiteral("content"),
                 QVariantMap{{QStringLiteral("my_uid"), QStringLiteral("100%1").arg(i % 97)},
                             {QStringLiteral("text"), text},
                             {QStringLiteral("time"), 1700000000000.0 + i},
                             {QStringLiteral("image_url"), QVariant::fromValue(nullptr)}}}};
    }
    const QVariantMap content{
        {QStringLiteral("msg_id"), QStringLiteral("5f1c%1a9").arg(i, 8, 10, QChar(u'0'))},
        {QStringLiteral("msg_seq"), i},
        {QStringLiteral("my_uid"), QStringLiteral("100%1").arg(i % 97)},
        {QStringLiteral("opt_uid"), QStringLiteral("20031")},
        {QStringLiteral("name"), QStringLiteral("张伟")},
        {QStringLiteral("text"), text},
        {QStringLiteral("color"), QStringLiteral("#333333")},
        {QStringLiteral("time"), 1700000000000.0 + i},
        {QStringLiteral("msg_unread_count"), i % 5},
        {QStringLiteral("image_url"), QVariant::fromValue(nullptr)},
    };
    return {{QStringLiteral("type"), QStringLiteral("notify_text_msg")},
            {QStringLiteral("ack_id"), QStringLiteral("ack%1").arg(i)},
            {QStringLiteral("content"), content}};
}

const std::vector<QVariantMap>& bodies() {
    static const std::vector<QVariantMap> all = [] {
        std::vector<QVariantMap> v;
        v.reserve(kDistinct);
        for (int i = 0; i < kDistinct; ++i) v.push_back(chatPush(i));
        return v;
    }();
    return all;
}

const std::vector<VelaroMessage>& messages() {
    static const std::vector<VelaroMessage> all = [] {
        std::vector<VelaroMessage> v;
        v.reserve(kDistinct);
        const auto& b = bodies();
        for (int i = 0; i < kDistinct; ++i) {
            v.push_back(VelaroFrameCodec::encode(i + 1, QStringLiteral("PushMsg"), b[size_t(i)]));
        }
        return v;
    }();
    return all;
}

int decodeAll() {
    int ok = 0;
    const auto& all = messages();
    for (int i = 0; i < kFrames; ++i) {
        const VelaroMessage& m = all[size_t(i % kDistinct)];
        const auto frame = m.binary ? VelaroFrameCodec::decodeBinary(m.data)
                                    : VelaroFrameCodec::decodeJson(m.data);
        ok += frame ? 1 : 0;
    }
    return ok;
}

int bareDecodeAll() {
    int ok = 0;
    const auto& all = messages();
    for (int i = 0; i < kFrames; ++i) {
        const VelaroMessage& m = all[size_t(i % kDistinct)];
        QByteArray text = m.data;
        if (m.binary) text = platform::Gzip::inflate(m.data).value_or(QByteArray());
        ok += QJsonDocument::fromJson(text).isObject() ? 1 : 0;
    }
    return ok;
}

void BM_Encode(benchmark::State& state) {
    const auto& b = bodies();
    for (auto _ : state) {
        for (int i = 0; i < kFrames; ++i) {
            benchmark::DoNotOptimize(VelaroFrameCodec::encode(i + 1, QStringLiteral("PushMsg"),
                                                              b[size_t(i % kDistinct)]));
        }
    }
    state.counters["frames/s"] =
        benchmark::Counter(double(kFrames) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_Decode(benchmark::State& state) {
    messages();
    for (auto _ : state) benchmark::DoNotOptimize(decodeAll());
    state.counters["frames/s"] =
        benchmark::Counter(double(kFrames) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_BareInflateAndParse(benchmark::State& state) {
    messages();
    for (auto _ : state) benchmark::DoNotOptimize(bareDecodeAll());
    state.counters["frames/s"] =
        benchmark::Counter(double(kFrames) * state.iterations(), benchmark::Counter::kIsRate);
}

// The baseline for the encoder's gzip: a deflate state made and freed for every frame.
QByteArray gzipWithFreshState(const QByteArray& data) {
    z_stream s{};
    if (deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        return {};
    QByteArray out(qsizetype(deflateBound(&s, uLong(data.size()))) + 32, '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    s.avail_in = uInt(data.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = uInt(out.size());
    deflate(&s, Z_FINISH);
    out.resize(qsizetype(s.total_out));
    deflateEnd(&s);
    return out;
}

// The compressed frames' JSON texts, to time gzip alone.
const std::vector<QByteArray>& compressedTexts() {
    static const std::vector<QByteArray> all = [] {
        std::vector<QByteArray> v;
        const auto& b = bodies();
        for (int i = 0; i < kDistinct; ++i) {
            QByteArray json = VelaroFrameCodec::frameJson(i + 1, QStringLiteral("PushMsg"),
                                                          b[size_t(i)]);
            if (VelaroFrameCodec::shouldCompress(json)) v.push_back(std::move(json));
        }
        return v;
    }();
    return all;
}

qint64 timeGzip(bool reused) {
    const auto& texts = compressedTexts();
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kFrames; ++i) {
        const QByteArray& text = texts[size_t(i) % texts.size()];
        benchmark::DoNotOptimize(reused ? platform::Gzip::compress(text)
                                        : gzipWithFreshState(text));
    }
    return t.nsecsElapsed();
}

BENCHMARK(BM_Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareInflateAndParse)->Unit(benchmark::kMillisecond);

// Best of several alternating rounds, so both sides see the same machine state.
void printRatio() {
    qint64 best = -1, bestBare = -1;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(decodeAll());
        const qint64 ours = t.nsecsElapsed();
        t.restart();
        benchmark::DoNotOptimize(bareDecodeAll());
        const qint64 bare = t.nsecsElapsed();
        if (best < 0 || ours < best) best = ours;
        if (bestBare < 0 || bare < bestBare) bestBare = bare;
    }
    int binary = 0;
    for (int i = 0; i < kFrames; ++i) binary += messages()[size_t(i % kDistinct)].binary ? 1 : 0;
    std::printf("frames: %d (%d compressed)\n", kFrames, binary);
    std::printf("decode: %.0f frames/s, bare inflate+parse: %.0f frames/s\n",
                kFrames / (double(best) / 1e9), kFrames / (double(bestBare) / 1e9));
    std::printf("decode / bare ratio: %.2f (goal 1.30 or less)\n", double(best) / double(bestBare));

    qint64 bestReused = -1, bestFresh = -1;
    for (int round = 0; round < 5; ++round) {
        const qint64 reused = timeGzip(true);
        const qint64 fresh = timeGzip(false);
        if (bestReused < 0 || reused < bestReused) bestReused = reused;
        if (bestFresh < 0 || fresh < bestFresh) bestFresh = fresh;
    }
    std::printf("gzip of %d frames: reused stream %.0f frames/s, fresh state %.0f frames/s "
                "(reused / fresh time %.2f)\n",
                kFrames, kFrames / (double(bestReused) / 1e9), kFrames / (double(bestFresh) / 1e9),
                double(bestReused) / double(bestFresh));

    // An inflate bomb: about 17 KB that inflates past the cap, refused there.
    QByteArray zeros(qsizetype(platform::Gzip::kMaxInflatedBytes) + 1024 * 1024, ' ');
    const QByteArray bomb = platform::Gzip::compress(zeros, 9);
    zeros = QByteArray();
    qint64 bestBomb = -1;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(VelaroFrameCodec::decodeBinary(bomb));
        const qint64 took = t.nsecsElapsed();
        if (bestBomb < 0 || took < bestBomb) bestBomb = took;
    }
    std::printf("inflate bomb of %lld bytes refused in %.1f ms\n", qint64(bomb.size()),
                double(bestBomb) / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRatio();
    return 0;
}
