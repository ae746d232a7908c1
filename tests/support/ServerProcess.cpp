#include "ServerProcess.h"
#include "ChildProcess.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

#include <sqlite3.h>

#include "TestHelpers.h"

namespace testsupport {

ServerProcess::ServerProcess(QString dataDir) : dataDir_(std::move(dataDir)) {
    if (dataDir_.isEmpty()) {
        temp_ = std::make_unique<QTemporaryDir>();
        dataDir_ = temp_->path();
    }
}

ServerProcess::~ServerProcess() { stop(true); }

QString ServerProcess::program() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/pellion-server");
}

bool ServerProcess::start(const QStringList& extra, int httpPort, int wsPort) {
    stop();
    // Output of an earlier run must go first, or its first line would be read as the new run's
    // ports.
    output_.clear();
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(process_.get(), &QProcess::readyReadStandardOutput, process_.get(),
                     [this] { output_ += QString::fromUtf8(process_->readAllStandardOutput()); });
    QStringList args{QStringLiteral("--data"), dataDir_, QStringLiteral("--http"),
                     QString::number(httpPort), QStringLiteral("--ws"), QString::number(wsPort)};
    process_->start(program(), args + extra);
    const bool reported = waitUntil(
        [this] {
            // An exit also ends the wait, so a server that dies at once does not cost the full 15
            // seconds; without a JSON line both ports come out as 0 and start() returns false.
            return output_.contains(QLatin1Char('\n')) ||
                   process_->state() == QProcess::NotRunning;
        },
        15000);
    if (!reported) return false;
    const QJsonObject ports =
        QJsonDocument::fromJson(output_.section(QLatin1Char('\n'), 0, 0).toUtf8()).object();
    httpPort_ = ports.value(QStringLiteral("http")).toInt();
    wsPort_ = ports.value(QStringLiteral("ws")).toInt();
    return httpPort_ > 0 && wsPort_ > 0;
}

bool ServerProcess::restart(const QStringList& extra) {
    const int http = httpPort_;
    const int ws = wsPort_;
    stop();
    return start(extra, http, ws);
}

void ServerProcess::stop(bool hard) { endChildProcess(process_, 10000, hard); }

bool ServerProcess::running() const {
    return process_ && process_->state() == QProcess::Running;
}

bool ServerProcess::waitForOutput(const QString& text, int timeoutMs) {
    return waitUntil([&] { return output_.contains(text); }, timeoutMs);
}

}  // namespace testsupport

namespace testsupport {

// Blocks in a local event loop until the reply finishes or the timer fires. An error, a time-out
// and a reply without content all give an empty body.
QByteArray ServerProcess::get(const QString& path, int timeoutMs) const {
    QNetworkAccessManager manager;
    QNetworkReply* reply =
        manager.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(httpPort_).arg(path))));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray body = reply->isFinished() && reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    reply->abort();
    delete reply;
    return body;
}

int ServerProcess::requestCount(const QString& route) const {
    const QJsonObject o = QJsonDocument::fromJson(get(QStringLiteral("test/count/") + route)).object();
    return o.contains(QStringLiteral("count")) ? o.value(QStringLiteral("count")).toInt() : -1;
}

bool ServerProcess::refuseTagSettings(bool on) const {
    return !get(QStringLiteral("test/refuse-tag-settings/") + (on ? QLatin1Char('1') : QLatin1Char('0'))).isEmpty();
}

std::optional<QVariant> ServerProcess::sql(const QString& statement) const {
    sqlite3* db = nullptr;
    const QByteArray path = QDir(dataDir_).filePath(QStringLiteral("server.sqlite")).toUtf8();
    // Without the create flag a missing database fails here instead of becoming a new empty file.
    // SQLite may allocate a handle even on failure, hence the close.
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return std::nullopt;
    }
    // The running server may hold a lock on the same file, so wait up to 5 seconds for it.
    sqlite3_busy_timeout(db, 5000);
    struct First {
        QVariant value;
        bool seen = false;
    } first;
    const int rc = sqlite3_exec(
        db, statement.toUtf8().constData(),
        [](void* into, int columns, char** values, char**) {
            // Only the first row counts, though returning 0 lets the statement run to its end. A
            // NULL there still sets seen, so the value stays invalid. Numbers arrive as text: a
            // count of 3 gives "3".
            auto* out = static_cast<First*>(into);
            if (!out->seen && columns > 0 && values[0]) out->value = QString::fromUtf8(values[0]);
            out->seen = true;
            return 0;
        },
        &first, nullptr);
    sqlite3_close(db);
    if (rc != SQLITE_OK) return std::nullopt;
    return first.value;
}

}  // namespace testsupport
