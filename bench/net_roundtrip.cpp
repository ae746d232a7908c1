// Push-link round trips against a small echo peer in the same process (its own thread,
// sending every message straight back): one request at a time with a small payload, and 200
// kept in flight with a small payload and with a 2,000-character one (compressed both ways).
// Prints round trips per second for each. Given the rates of an earlier build in
// NET_ROUNDTRIP_BASELINE ("<one at a time>,<small in flight>,<compressed in flight>", round trips
// per second, as that build's run of this program prints them, on the same machine in the same
// period), it prints this build's three rates as ratios of those; without it, only the ratio of
// the compressed rate to the small one.
#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QThread>
#include <QtWebSockets/QWebSocket>
#include <QtWebSockets/QWebSocketServer>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "Tools/Data/Velaro/Velaro.h"
#include "foundation/Dispatch.h"

namespace {

constexpr int kInFlight = 200;

// Sends back each message as it came: the frame's "id" makes it the reply to its request.
class EchoPeer : public QObject {
public:
    EchoPeer() {
        thread_.start();
        server_ = new QWebSocketServer(QStringLiteral("echo"), QWebSocketServer::NonSecureMode);
        server_->moveToThread(&thread_);
        QMetaObject::invokeMethod(
            server_,
            [this] {
                server_->listen(QHostAddress::LocalHost, 0);
                port_ = server_->serverPort();
                QObject::connect(server_, &QWebSocketServer::newConnection, server_, [this] {
                    QWebSocket* ws = server_->nextPendingConnection();
                    QObject::connect(ws, &QWebSocket::textMessageReceived, ws,
                                     [ws](const QString& t) { ws->sendTextMessage(t); });
                    QObject::connect(ws, &QWebSocket::binaryMessageReceived, ws,
                                     [ws](const QByteArray& b) { ws->sendBinaryMessage(b); });
                });
            },
            Qt::BlockingQueuedConnection);
    }
    ~EchoPeer() override {
        QMetaObject::invokeMethod(
            server_, [this] { delete server_; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    int port() const { return port_.load(); }

private:
    QThread thread_;
    QWebSocketServer* server_ = nullptr;
    std::atomic<int> port_{0};
};

EchoPeer& peer() {
    static EchoPeer p;
    return p;
}

// A text of `length` characters of mixed Chinese and Latin words, varied by seed, so that
// compression has real work to do.
QString payloadText(int length, int seed) {
    static const QStringList words = {
        QStringLiteral("会议"), QStringLiteral("明天"),   QStringLiteral("上午"),
        QStringLiteral("report"), QStringLiteral("部门"), QStringLiteral("季度"),
        QStringLiteral("plan"),   QStringLiteral("总结"), QStringLiteral("please"),
        QStringLiteral("三楼"),   QStringLiteral("item"), QStringLiteral("工作"),
    };
    QString text;
    quint32 x = quint32(seed) * 2654435761u + 1;
    while (text.size() < length) {
        x = x * 1103515245u + 12345u;
        text += words[int((x >> 16) % quint32(words.size()))];
        text += QString::number((x >> 8) % 1000);
        text += QLatin1Char(' ');
    }
    text.truncate(length);
    return text;
}

// Runs `total` round trips with `inFlight` outstanding; answers the seconds they took.
double runRoundTrips(Velaro& link, int total, int payloadChars, int inFlight) {
    QVariantMap params{{QStringLiteral("my_uid"), QStringLiteral("10086")},
                       {QStringLiteral("opt_uid"), QStringLiteral("20031")},
                       {QStringLiteral("text"), payloadText(payloadChars, payloadChars)}};
    int sent = 0, done = 0;
    QEventLoop loop;
    std::function<void()> sendOne;
    sendOne = [&] {
        ++sent;
        link.requestWithRoute(QStringLiteral("api.msgHandler.send_msg_by_text"), params,
                              [&](const QVariant&) {
                                  if (++done == total) loop.quit();
                                  else if (sent < total) sendOne();
                              });
    };
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < inFlight && i < total; ++i) sendOne();
    loop.exec();
    return double(t.nsecsElapsed()) / 1e9;
}

struct Link {
    Velaro velaro{nullptr};
    Link() {
        velaro.connectToHost(QStringLiteral("127.0.0.1"), peer().port());
        QEventLoop loop;
        while (velaro.getSocketStatus() != Velaro::Open) loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
};

// Arguments: payload characters, requests in flight.
void BM_RoundTrip(benchmark::State& state) {
    Link link;
    const int chars = int(state.range(0));
    const int inFlight = int(state.range(1));
    const int perIteration = inFlight == 1 ? 500 : 2000;
    double seconds = 0;
    for (auto _ : state) seconds += runRoundTrips(link.velaro, perIteration, chars, inFlight);
    state.counters["round trips/s"] =
        benchmark::Counter(double(perIteration) * double(state.iterations()) / seconds);
}

BENCHMARK(BM_RoundTrip)
    ->Args({40, 1})
    ->Args({40, kInFlight})
    ->Args({2000, kInFlight})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Best of alternating rounds, so that every case sees the same machine state.
void printRatios() {
    Link link;
    constexpr int kOneAtATime = 5000;
    constexpr int kTotal = 20000;
    double bestOne = 0, bestSmall = 0, bestLarge = 0;
    for (int round = 0; round < 5; ++round) {
        bestOne = std::max(bestOne, kOneAtATime / runRoundTrips(link.velaro, kOneAtATime, 40, 1));
        bestSmall = std::max(bestSmall, kTotal / runRoundTrips(link.velaro, kTotal, 40, kInFlight));
        bestLarge =
            std::max(bestLarge, kTotal / runRoundTrips(link.velaro, kTotal, 2000, kInFlight));
    }
    std::printf("round trips: one at a time %.0f/s (%.1f us each); %d in flight: small %.0f/s, "
                "2,000 characters %.0f/s\n",
                bestOne, 1e6 / bestOne, kInFlight, bestSmall, bestLarge);
    std::printf("NET_ROUNDTRIP_BASELINE=%.0f,%.0f,%.0f\n", bestOne, bestSmall, bestLarge);
    double baseOne = 0, baseSmall = 0, baseLarge = 0;
    if (const char* base = std::getenv("NET_ROUNDTRIP_BASELINE");
        base && std::sscanf(base, "%lf,%lf,%lf", &baseOne, &baseSmall, &baseLarge) == 3 &&
        baseOne > 0 && baseSmall > 0 && baseLarge > 0) {
        std::printf("one at a time / earlier build: %.2f (goal 1.00 or more)\n", bestOne / baseOne);
        std::printf("small, %d in flight / earlier build: %.2f (goal 1.00 or more)\n", kInFlight,
                    bestSmall / baseSmall);
        std::printf("compressed, %d in flight / earlier build: %.2f (goal 1.20 or more)\n",
                    kInFlight, bestLarge / baseLarge);
    } else {
        std::printf("no NET_ROUNDTRIP_BASELINE given: no ratios to an earlier build\n");
    }
    std::printf("compressed / small: %.2f\n", bestLarge / bestSmall);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRatios();
    return 0;
}
