// Publishing a file announcement of 5 MB: from the publish call until its request is handed to
// the network (the file read, Base64, the request body, gzip, the provisional row), beside the
// bare Base64 and gzip of the same bytes; the goal (within 1.3x) is on that ratio. The time to
// the last byte reaching a local listener is printed beside it: the transfer is the network's,
// which the bare case has none of.
#include <benchmark/benchmark.h>

#include "support/BenchProgram.h"
#include "support/BestInTurns.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QThread>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

#include "features/Announcement/Logic/AnnmentSubmitData.h"
#include "features/Announcement/Logic/AnnouncementManager.h"
#include "client/GetData/GetData.h"
#include "foundation/Gzip.h"

namespace {

const QString kFileMe = QStringLiteral("10001");
constexpr qint64 kFileBytes = 5LL * 1024 * 1024;

// Takes each request whole on a thread of its own, notes when its last byte came, and answers
// a publish success. The body is counted, not kept.
class Listener : public QObject {
public:
    Listener() {
        moveToThread(&thread_);
        thread_.start();
        QMetaObject::invokeMethod(this, [this] { start(); }, Qt::BlockingQueuedConnection);
    }
    ~Listener() override {
        QMetaObject::invokeMethod(this, [this] { delete server_; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    int port() const { return port_; }
    std::atomic<int> requests{0};
    std::atomic<qint64> bodyBytes{0};

private:
    struct Request {
        QByteArray head;
        qint64 length = -1;
        qint64 received = 0;
    };
    void start() {
        server_ = new QTcpServer;
        server_->listen(QHostAddress::LocalHost);
        port_ = server_->serverPort();
        connect(server_, &QTcpServer::newConnection, server_, [this] {
            while (QTcpSocket* s = server_->nextPendingConnection()) {
                auto request = std::make_shared<Request>();
                connect(s, &QTcpSocket::readyRead, s, [this, s, request] { take(s, *request); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    void take(QTcpSocket* s, Request& r) {
        while (s->bytesAvailable() > 0) {
            if (r.length < 0) {
                r.head += s->readAll();
                const qsizetype end = r.head.indexOf("\r\n\r\n");
                if (end < 0) return;
                r.length = 0;
                for (const QByteArray& line : r.head.left(end).split('\n'))
                    if (line.toLower().startsWith("content-length:")) r.length = line.mid(15).trimmed().toLongLong();
                r.received = r.head.size() - end - 4;
                r.head.clear();
            } else {
                r.received += s->skip(s->bytesAvailable());
            }
        }
        if (r.length < 0 || r.received < r.length) return;
        bodyBytes = r.length;
        r = Request();
        ++requests;
        const QByteArray reply =
            R"({"code":200,"data":{"org_notice_board_id":"f1","ori_notice_id":"f1","file_url":"http://127.0.0.1/f"}})";
        s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                 QByteArray::number(reply.size()) + "\r\n\r\n" + reply);
    }
    QThread thread_;
    QTcpServer* server_ = nullptr;
    int port_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchsupport::runBenchmarks(argc, argv);

    benchsupport::SignedInHome home(kFileMe);
    if (!home.openStore()) {
        std::printf("no store\n");
        return 1;
    }
    Listener listener;
    GetData::data().setStrHttpHost(QStringLiteral("127.0.0.1"));
    GetData::data().setStrHttpPort(QString::number(listener.port()));
    GetData::data().setStrHttpToken(QStringLiteral("bench-token"));

    // A document's bytes are mostly compressed streams already: random bytes stand for them.
    QByteArray bytes(kFileBytes, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    const QString path = home.filePath(QStringLiteral("季度报告.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return 1;
    file.close();

    AnnmentSubmitData data;
    data.oid = QStringLiteral("o1");
    data.is_contain_this_org = 1;
    data.toLevels = {400, 300, 200, 100};
    data.org_notice_create_type = 3;
    data.annTitle = QStringLiteral("季度报告");
    data.annContent = QStringLiteral("请查收附件");
    data.annResourceName = path;
    data.msgType = 6;

    qint64 bestBuilt = -1;  // the part before the request leaves for the network
    auto publish = [&]() -> qint64 {
        const int before = listener.requests;
        bool answered = false;
        QElapsedTimer t;
        t.start();
        AnnouncementManager::shareInstance().submitAnnmentWithData(data, [&](const RtData&) { answered = true; });
        const qint64 built = t.nsecsElapsed();
        keepBest(bestBuilt, built);
        while (listener.requests == before && t.elapsed() < 30000) QCoreApplication::processEvents();
        const qint64 ns = t.nsecsElapsed();
        while (!answered && t.elapsed() < 30000) QCoreApplication::processEvents();
        return listener.requests > before && answered ? ns : -1;
    };
    qint64 sink = 0;
    auto bare = [&]() -> qint64 {
        QElapsedTimer t;
        t.start();
        const QByteArray body = platform::Gzip::compress(bytes.toBase64());
        const qint64 ns = t.nsecsElapsed();
        sink += body.size();
        return ns;
    };
    const auto [full, plain] = bestInTurns(7, publish, bare);
    if (full < 0 || plain < 0) {
        std::printf("the publish did not reach the listener or was not answered\n");
        return 1;
    }
    std::printf("publish of a 5 MB file until the request is handed to the network: %.1f ms\n",
                double(bestBuilt) / 1e6);
    std::printf("  and to the request's last byte at a local listener: %.1f ms (body %lld bytes)\n",
                double(full) / 1e6, listener.bodyBytes.load());
    std::printf("bare Base64 and gzip of the same bytes: %.1f ms (%lld bytes)\n", double(plain) / 1e6, sink / 7);
    std::printf("with the transfer: %.2f\n", double(full) / double(plain));
    std::printf("file publish ratio: %.2f (goal 1.3 or less)\n", double(bestBuilt) / double(plain));
    return 0;
}
