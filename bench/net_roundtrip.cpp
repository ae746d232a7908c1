// Push-link round trips against a small echo peer in the same process (its own thread,
// sending every message straight back): one request at a time with a small payload, and 200
// kept in flight with a small payload and with a 2,000-character one (compressed both ways).
// Beside each, the same round trips by a bare QWebSocket client against the same peer: the
// frame written with QJsonDocument, gzip-compressed with zlib from the same size on as the link
// compresses, the reply inflated and parsed and its id looked up, all on the main thread. Prints
// round trips per second of both, their ratio, and how much the compressed rate drops from the
// small one for each (for reading: the bare client drops as much).
// Given the rates of an earlier build in NET_ROUNDTRIP_BASELINE ("<one at a time>,<small in
// flight>,<compressed in flight>", as that build's run prints them), it prints this build's rates
// as ratios of those too.
#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QThread>
#include <QtWebSockets/QWebSocket>
#include <QtWebSockets/QWebSocketServer>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <zlib.h>

#include "support/BenchProgram.h"
#include "client/Data/Velaro/Velaro.h"
#include "client/Data/Velaro/VelaroFrameCodec.h"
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

// The baseline: a bare QWebSocket client of the same protocol. It compresses a frame from the
// same length on as the link (250 UTF-16 units of JSON text), with one zlib stream each way
// reset per message, as a careful plain client would.
class BareClient {
public:
    BareClient() {
        deflateInit2(&deflater_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
        inflateInit2(&inflater_, 15 + 32);
        QObject::connect(&socket_, &QWebSocket::textMessageReceived, &socket_,
                         [this](const QString& text) { received(text.toUtf8()); });
        QObject::connect(&socket_, &QWebSocket::binaryMessageReceived, &socket_,
                         [this](const QByteArray& data) { received(inflated(data)); });
        socket_.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(peer().port())));
        QEventLoop loop;
        while (socket_.state() != QAbstractSocket::ConnectedState)
            loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    ~BareClient() {
        deflateEnd(&deflater_);
        inflateEnd(&inflater_);
    }

    // Runs `total` round trips with `inFlight` outstanding; answers the seconds they took.
    double run(int total, const QVariantMap& params, int inFlight) {
        int sent = 0, done = 0;
        QEventLoop loop;
        onReply_ = [&](const QJsonValue&) {
            if (++done == total) loop.quit();
            else if (sent < total) send(params, sent);
        };
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < inFlight && i < total; ++i) send(params, sent);
        loop.exec();
        return double(t.nsecsElapsed()) / 1e9;
    }

private:
    void send(const QVariantMap& params, int& sent) {
        ++sent;
        const QString id = QString::number(++lastId_);
        waiting_.insert(id);
        const QJsonObject frame{{QStringLiteral("id"), id},
                                {QStringLiteral("route"), QStringLiteral("api.msgHandler.send_msg_by_text")},
                                {QStringLiteral("body"), QJsonObject::fromVariantMap(params)}};
        const QByteArray json = QJsonDocument(frame).toJson(QJsonDocument::Compact);
        const QString text = QString::fromUtf8(json);
        if (text.size() < VelaroFrameCodec::kCompressThreshold) {
            socket_.sendTextMessage(text);
            return;
        }
        deflateReset(&deflater_);
        QByteArray out(qsizetype(deflateBound(&deflater_, uLong(json.size()))), Qt::Uninitialized);
        deflater_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(json.constData()));
        deflater_.avail_in = uInt(json.size());
        deflater_.next_out = reinterpret_cast<Bytef*>(out.data());
        deflater_.avail_out = uInt(out.size());
        deflate(&deflater_, Z_FINISH);
        out.resize(qsizetype(deflater_.total_out));
        socket_.sendBinaryMessage(out);
    }

    QByteArray inflated(const QByteArray& data) {
        inflateReset(&inflater_);
        QByteArray out(data.size() * 8 + 1024, Qt::Uninitialized);
        inflater_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
        inflater_.avail_in = uInt(data.size());
        qsizetype written = 0;
        while (true) {
            inflater_.next_out = reinterpret_cast<Bytef*>(out.data() + written);
            inflater_.avail_out = uInt(out.size() - written);
            const int rc = inflate(&inflater_, Z_NO_FLUSH);
            written = out.size() - qsizetype(inflater_.avail_out);
            if (rc != Z_OK || inflater_.avail_in == 0) break;
            out.resize(out.size() * 2);
        }
        out.resize(written);
        return out;
    }

    void received(const QByteArray& json) {
        const QJsonObject frame = QJsonDocument::fromJson(json).object();
        if (!waiting_.remove(frame.value(QStringLiteral("id")).toString())) return;
        onReply_(frame.value(QStringLiteral("body")));
    }

    QWebSocket socket_;
    z_stream deflater_{};
    z_stream inflater_{};
    qint64 lastId_ = 0;
    QSet<QString> waiting_;
    std::function<void(const QJsonValue&)> onReply_;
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

QVariantMap paramsOf(int payloadChars) {
    return {{QStringLiteral("my_uid"), QStringLiteral("10086")},
            {QStringLiteral("opt_uid"), QStringLiteral("20031")},
            {QStringLiteral("text"), payloadText(payloadChars, payloadChars)}};
}

// Best of alternating rounds, so that every case sees the same machine state.
void printRatios() {
    Link link;
    BareClient bare;
    constexpr int kOneAtATime = 5000;
    constexpr int kTotal = 20000;
    const QVariantMap small = paramsOf(40), large = paramsOf(2000);
    // [case][0: the link, 1: bare]
    double best[3][2] = {};
    const auto keep = [](double& best, double rate) { best = std::max(best, rate); };
    for (int round = 0; round < 5; ++round) {
        keep(best[0][0], kOneAtATime / runRoundTrips(link.velaro, kOneAtATime, 40, 1));
        keep(best[0][1], kOneAtATime / bare.run(kOneAtATime, small, 1));
        keep(best[1][0], kTotal / runRoundTrips(link.velaro, kTotal, 40, kInFlight));
        keep(best[1][1], kTotal / bare.run(kTotal, small, kInFlight));
        keep(best[2][0], kTotal / runRoundTrips(link.velaro, kTotal, 2000, kInFlight));
        keep(best[2][1], kTotal / bare.run(kTotal, large, kInFlight));
    }
    const char* names[3] = {"one at a time, small", "200 in flight, small", "200 in flight, 2,000 characters"};
    std::printf("round trips per second, link vs bare QWebSocket + QJsonDocument + zlib:\n");
    for (int c = 0; c < 3; ++c)
        std::printf("  %s: link %.0f/s (%.1f us each), bare %.0f/s (%.1f us each), link / bare %.2f (goal 0.80 or more)\n",
                    names[c], best[c][0], 1e6 / best[c][0], best[c][1], 1e6 / best[c][1], best[c][0] / best[c][1]);
    // Compressing 2,000 characters costs any client most of its rate, a bare one too: how far
    // each drops is shown for reading, and the compressed frames are held to the goal by the
    // link against the bare client on the same frames (the line above), not against 1.
    std::printf("compressed / small, 200 in flight (no goal of its own): link %.2f, bare %.2f\n",
                best[2][0] / best[1][0], best[2][1] / best[1][1]);
    std::printf("NET_ROUNDTRIP_BASELINE=%.0f,%.0f,%.0f\n", best[0][0], best[1][0], best[2][0]);
    double baseOne = 0, baseSmall = 0, baseLarge = 0;
    if (const char* base = std::getenv("NET_ROUNDTRIP_BASELINE");
        base && std::sscanf(base, "%lf,%lf,%lf", &baseOne, &baseSmall, &baseLarge) == 3 &&
        baseOne > 0 && baseSmall > 0 && baseLarge > 0) {
        std::printf("earlier build: one at a time %.2f, small in flight %.2f, compressed in flight %.2f\n",
                    best[0][0] / baseOne, best[1][0] / baseSmall, best[2][0] / baseLarge);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchsupport::runBenchmarks(argc, argv);
    printRatios();
    return 0;
}
