#pragma once
// Runs build/pellion-server as a child process with its own data folder, for tests that need
// the real local server. start() waits for the line with its ports.
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>
#include <QtCore/QVariant>
#include <memory>
#include <optional>

namespace testsupport {

class ServerProcess {
public:
    // dataDir empty: a temporary folder kept for this object's life (restarts reuse it).
    explicit ServerProcess(QString dataDir = QString());
    ~ServerProcess();

    // Starts with these extra arguments; ports 0 let the system choose. False when the server
    // did not report its ports in time.
    bool start(const QStringList& extra = {}, int httpPort = 0, int wsPort = 0);
    // Stops and starts again on the same ports and data.
    bool restart(const QStringList& extra = {});
    // SIGTERM and wait, or SIGKILL when `hard`.
    void stop(bool hard = false);
    bool running() const;

    int httpPort() const { return httpPort_; }
    int wsPort() const { return wsPort_; }
    QString dataDir() const { return dataDir_; }
    // Everything the server printed so far.
    QString output() const { return output_; }
    // Waits until the output holds `text`.
    bool waitForOutput(const QString& text, int timeoutMs = 5000);

    static QString program();

    // Runs SQL on the server's store through a connection of its own, as time, a large
    // organisation or a failing disk would change it: the first column of the first row (an
    // invalid value when there is none), or nothing when the statement failed.
    std::optional<QVariant> sql(const QString& statement) const;

    // Test controls of a server started with "--test-controls" (empty or -1 without them).
    // The body of a GET of the path on the HTTP port.
    QByteArray get(const QString& path, int timeoutMs = 5000) const;
    // How many requests the route has had.
    int requestCount(const QString& route) const;
    // Turns the refusal (code 500) of tag settings and volunteer changes on or off.
    bool refuseTagSettings(bool on) const;

private:
    std::unique_ptr<QTemporaryDir> temp_;
    QString dataDir_;
    std::unique_ptr<QProcess> process_;
    QString output_;
    int httpPort_ = 0;
    int wsPort_ = 0;
};

}  // namespace testsupport
