// Downloads against a small HTTP peer that can answer errors, cut a body short or stall: a file
// appears only for a whole 2xx body that passed its check; nothing else leaves a file behind.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include "TestHelpers.h"
#include "foundation/FileDownload.h"

namespace {

using platform::FileDownload;

// Answers GET <path> with a canned reply; "/stall" sends headers and part of a body, then waits.
class RawHttpPeer : public QTcpServer {
public:
    RawHttpPeer() {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    const QByteArray request = s->readAll();
                    const QByteArray path = request.split(' ').value(1);
                    ++requests;
                    s->write(path.startsWith("/to-") ? redirect(path) : replyFor(path));
                    s->flush();
                    if (path != "/stall") s->disconnectFromHost();
                });
            }
        });
    }
    QString url(const char* path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(QString::fromLatin1(path));
    }
    static QByteArray reply(const char* status, const QByteArray& body, qint64 length = -1) {
        return QByteArray("HTTP/1.1 ") + status + "\r\nContent-Length: " +
               QByteArray::number(length < 0 ? body.size() : length) +
               "\r\nConnection: close\r\n\r\n" + body;
    }
    // "/to-<where>" redirects: to a literal private address, to a name that resolves to this
    // machine, or (relative) to the file on this same host.
    QByteArray redirect(const QByteArray& path) const {
        const QByteArray port = QByteArray::number(serverPort());
        QByteArray location = "/voice.amr";
        if (path == "/to-private") location = "http://127.0.0.2:" + port + "/voice.amr";
        if (path == "/to-localhost") location = "http://localhost:" + port + "/voice.amr";
        if (path == "/to-loop") location = "/to-loop";
        return "HTTP/1.1 302 Found\r\nLocation: " + location +
               "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    }
    static QByteArray replyFor(const QByteArray& path) {
        const QByteArray amr = QByteArray("#!AMR\n") + QByteArray(320, '<');
        if (path == "/voice.amr") return reply("200 OK", amr);
        if (path == "/missing") return reply("404 Not Found", "<html>404</html>");
        if (path == "/error-page") return reply("200 OK", "<html><body>Oops</body></html>");
        if (path == "/cut") return reply("200 OK", amr.left(100), amr.size());
        if (path == "/big") return reply("200 OK", QByteArray(5000, 'x'));
        if (path == "/stall") return reply("200 OK", amr.left(10), amr.size());
        return reply("500 Internal Server Error", "");
    }
    int requests = 0;
};

struct Outcome {
    bool done = false;
    bool ok = false;
    QString error;
};

class FileDownloadTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    RawHttpPeer peer;
    QString target() const { return dir.filePath("voice/file.amr"); }

    Outcome run(const QString& url, FileDownload::Options options) {
        Outcome out;
        options.destination = target();
        FileDownload::start(QUrl(url), options, [&](bool ok, const QString& error) {
            out = {true, ok, error};
        });
        EXPECT_TRUE(testsupport::waitUntil([&] { return out.done; }, 10000)) << url.toStdString();
        return out;
    }
    // Nothing but the finished file may be in the folder: no partial or temporary files.
    QStringList filesLeft() const {
        return QDir(dir.filePath("voice")).entryList(QDir::Files | QDir::Hidden);
    }
};

TEST_F(FileDownloadTest, OnlyAWholeAcceptedBodyBecomesAFile) {
    FileDownload::Options amrOnly;
    amrOnly.acceptBody = [](const QByteArray& head) { return head.startsWith("#!AMR\n"); };
    amrOnly.maxBytes = 1000;
    const struct {
        const char* path;
        bool ok;
    } cases[] = {{"/missing", false}, {"/error-page", false}, {"/cut", false},
                 {"/big", false},     {"/broken", false},     {"/voice.amr", true}};
    for (const auto& c : cases) {
        const Outcome out = run(peer.url(c.path), amrOnly);
        EXPECT_EQ(out.ok, c.ok) << c.path << ": " << out.error.toStdString();
        if (c.ok) {
            EXPECT_EQ(filesLeft(), QStringList({"file.amr"})) << c.path;
            QFile f(target());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll().size(), 6 + 320);
        } else {
            EXPECT_TRUE(filesLeft().isEmpty()) << c.path << " left " << filesLeft().join(',').toStdString();
        }
    }
}

TEST_F(FileDownloadTest, AFailedDownloadKeepsThePreviousFile) {
    QDir().mkpath(dir.filePath("voice"));
    QFile old(target());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old bytes");
    old.close();
    EXPECT_FALSE(run(peer.url("/cut"), {}).ok);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old bytes");
}

TEST_F(FileDownloadTest, CancelRemovesThePartAndReportsOnce) {
    int reports = 0;
    bool ok = true;
    FileDownload::Options options;
    options.destination = target();
    QPointer<FileDownload> d = FileDownload::start(QUrl(peer.url("/stall")), options,
                                                   [&](bool done, const QString&) { ++reports, ok = done; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return peer.requests == 1; }));
    testsupport::spin(50);
    ASSERT_TRUE(d);
    d->cancel();
    d->cancel();
    testsupport::spin(20);
    EXPECT_EQ(reports, 1);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(filesLeft().isEmpty());
}

TEST_F(FileDownloadTest, AddressRules) {
    FileDownload::Options automatic;
    automatic.addressRule = {true, {"chat.example.org", "127.0.0.1"}};
    FileDownload::Options onTap;
    const struct {
        const char* url;
        bool automaticAllowed;
        bool tapAllowed;
    } cases[] = {
        {"https://files.example.org/a.amr", true, true},
        {"http://chat.example.org/a.amr", true, true},
        {"http://127.0.0.1:9252/a.amr", true, true},
        {"http://127.0.0.2/a.amr", false, true},
        {"http://2130706434/a.amr", false, true},  // 127.0.0.2 written as one number
        {"http://0.0.0.0/a.amr", false, true},
        {"http://[::]/a.amr", false, true},
        {"http://[::ffff:192.168.1.1]/a.amr", false, true},
        // A name is judged by the addresses it resolves to, when the download starts.
        {"http://localhost/a.amr", true, true},
        {"http://10.1.2.3/a.amr", false, true},
        {"http://172.16.0.9/a.amr", false, true},
        {"http://192.168.1.1/a.amr", false, true},
        {"http://169.254.169.254/latest", false, true},
        {"http://[::1]/a.amr", false, true},
        {"http://[fe80::1]/a.amr", false, true},
        {"ftp://files.example.org/a.amr", false, false},
        {"file:///etc/passwd", false, false},
        {"javascript:alert(1)", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileDownload::isAllowed(QUrl(c.url), automatic), c.automaticAllowed) << c.url;
        EXPECT_EQ(FileDownload::isAllowed(QUrl(c.url), onTap), c.tapAllowed) << c.url;
    }
    // A refused address is reported, later, and fetches nothing.
    const Outcome out = run("file:///etc/passwd", {});
    EXPECT_FALSE(out.ok);
    EXPECT_TRUE(filesLeft().isEmpty());
}

// Every hop of an automatic download is checked, by the addresses its host resolves to: the
// configured server (127.0.0.1 here) is reached, also through its own redirects; a name that
// resolves to this machine, or a redirect to a private address, is refused before anything is
// asked of it. On a tap, the same redirects are followed.
TEST_F(FileDownloadTest, EveryHopAndResolvedAddressIsChecked) {
    FileDownload::Options automatic;
    automatic.addressRule = {true, {"127.0.0.1"}};
    const QString port = QString::number(peer.serverPort());
    const struct {
        QString url;
        bool automaticOk;
        int automaticRequests;  // what the peer was asked
        bool tapOk;
    } cases[] = {
        {peer.url("/voice.amr"), true, 1, true},
        {peer.url("/to-voice"), true, 2, true},
        {"http://localhost:" + port + "/voice.amr", false, 0, true},
        {peer.url("/to-localhost"), false, 1, true},
        {peer.url("/to-private"), false, 1, false},  // nobody listens on 127.0.0.2 here
        {peer.url("/to-loop"), false, 1 + platform::kMaxOutsideRedirects, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        peer.requests = 0;
        const Outcome automaticOut = run(c.url, automatic);
        EXPECT_EQ(automaticOut.ok, c.automaticOk) << automaticOut.error.toStdString();
        EXPECT_EQ(peer.requests, c.automaticRequests);
        if (!c.automaticOk) {
            EXPECT_TRUE(filesLeft().isEmpty());
        }
        QFile::remove(target());
        EXPECT_EQ(run(c.url, {}).ok, c.tapOk);
        QFile::remove(target());
    }
}

}  // namespace
