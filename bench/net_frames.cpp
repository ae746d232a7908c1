// Push-link frames: encode and decode 10,000 and 100,000 realistic chat pushes (half of them at
// or over the 250-character compression threshold). Prints frames per second and the ratio of
// the link's decode (inflate, JSON, conversion with null removal into the body the app reads)
// to plain zlib inflate plus Qt's JSON parse and conversion to the same QVariantMap, taken in
// turns; the plain parse without the conversion is printed beside it. Only a small rotating
// set of frames is alive at any time, as in the running app: a benchmark that holds every
// frame keeps the heap large and hides what allocating and freeing per frame costs.
#include <benchmark/benchmark.h>

#include "support/BenchProgram.h"
#include "support/BestInTurns.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <zlib.h>

#include <cstdio>
#include <functional>
#include <vector>

#include "client/Data/Velaro/VelaroFrameCodec.h"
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

int decodeAll(int frames = kFrames) {
    int ok = 0;
    const auto& all = messages();
    for (int i = 0; i < frames; ++i) {
        const VelaroMessage& m = all[size_t(i % kDistinct)];
        const auto frame = m.binary ? VelaroFrameCodec::decodeBinary(m.data)
                                    : VelaroFrameCodec::decodeJson(m.data);
        ok += frame ? 1 : 0;
    }
    return ok;
}

// zlib's inflate of a whole gzip member, growing the output as it fills.
QByteArray plainInflate(const QByteArray& data) {
    z_stream s{};
    if (inflateInit2(&s, 15 + 16) != Z_OK) return {};
    QByteArray out(data.size() * 4 + 64, Qt::Uninitialized);
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    s.avail_in = uInt(data.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        if (s.total_out == uLong(out.size())) out.resize(out.size() * 2);
        s.next_out = reinterpret_cast<Bytef*>(out.data()) + s.total_out;
        s.avail_out = uInt(uLong(out.size()) - s.total_out);
        rc = inflate(&s, Z_NO_FLUSH);
    }
    out.resize(qsizetype(s.total_out));
    inflateEnd(&s);
    return rc == Z_STREAM_END ? out : QByteArray();
}

// Plain zlib and Qt: inflate, parse, and (unless `parseOnly`) the body as the QVariantMap the
// app reads.
int bareDecodeAll(int frames = kFrames, bool parseOnly = false) {
    int ok = 0;
    const auto& all = messages();
    for (int i = 0; i < frames; ++i) {
        const VelaroMessage& m = all[size_t(i % kDistinct)];
        QByteArray text = m.data;
        if (m.binary) text = plainInflate(m.data);
        const QJsonDocument doc = QJsonDocument::fromJson(text);
        if (parseOnly) ok += doc.isObject() ? 1 : 0;
        else ok += doc.object().toVariantMap().isEmpty() ? 0 : 1;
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

BENCHMARK(BM_Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareInflateAndParse)->Unit(benchmark::kMillisecond);

qint64 timed(const std::function<int()>& run, int frames) {
    QElapsedTimer t;
    t.start();
    const int ok = run();
    return ok == frames ? t.nsecsElapsed() : -1;
}

// Best of several rounds taken in turns, so both sides see the same machine state.
void printRatio() {
    int binary = 0;
    for (int i = 0; i < kFrames; ++i) binary += messages()[size_t(i % kDistinct)].binary ? 1 : 0;
    std::printf("frames: %d (%d compressed)\n", kFrames, binary);
    qint64 decodeAt[2] = {-1, -1};
    int slot = 0;
    for (const int frames : {kFrames / 10, kFrames}) {
        const auto [ours, bare] = bestInTurns(5, [&] { return timed([&] { return decodeAll(frames); }, frames); },
                                              [&] { return timed([&] { return bareDecodeAll(frames); }, frames); });
        const auto [ours2, parseOnly] =
            bestInTurns(5, [&] { return timed([&] { return decodeAll(frames); }, frames); },
                        [&] { return timed([&] { return bareDecodeAll(frames, true); }, frames); });
        decodeAt[slot++] = std::min(ours, ours2);
        std::printf("%d frames: decode %.0f frames/s, plain inflate+parse+QVariantMap %.0f frames/s, "
                    "ratio %.2f (goal 1.30 or less); plain inflate+parse alone %.0f frames/s (ratio %.2f)\n",
                    frames, frames / (double(ours) / 1e9), frames / (double(bare) / 1e9),
                    double(ours) / double(bare), frames / (double(parseOnly) / 1e9),
                    double(ours2) / double(parseOnly));
    }
    std::printf("decode of %d / of %d frames: %.2f (the work is 10x)\n", kFrames, kFrames / 10,
                double(decodeAt[1]) / double(decodeAt[0]));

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
    benchsupport::runBenchmarks(argc, argv);
    printRatio();
    return 0;
}
