#pragma once
// Runs SIPp (the sip-tester package) as a scripted SIP peer on 127.0.0.1 over TCP, with one of
// the scenarios of tests/data/sip. start() waits until it listens; every message it sent and
// received is kept in its message log.
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

#include <memory>

namespace testsupport {

class SippProcess {
public:
    SippProcess();
    ~SippProcess();

    // Starts the scenario (a file name in tests/data/sip) as a server on a free port, with
    // `-set name value` pairs and the number of calls after which it ends. False when it did
    // not listen in time.
    bool start(const QString& scenario, const QStringList& sets = {}, int calls = 1);
    // Starts the scenario as a client that calls `target` (host:port), answering at `localPort`.
    bool startClient(const QString& scenario, const QString& target, const QStringList& sets = {},
                     int calls = 1);
    // The credentials a client answers digest challenges with ([authentication] in its
    // scenario); set before startClient.
    void signInAs(const QString& user, const QString& password) { credentials_ = {QStringLiteral("-au"), user, QStringLiteral("-ap"), password}; }
    void stop();
    // Waits for SIPp to end by itself; its exit code (0: every call passed), -1 on time-out.
    int waitForExit(int timeoutMs = 10000);
    bool running() const;

    int port() const { return port_; }
    QString hostPort() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
    // The SIP messages sent and received so far.
    QString messages() const;
    // The first lines (request or status lines) of the messages received or sent, in order.
    QStringList firstLines() const;
    // What SIPp printed (its errors included), for failure messages.
    QString output() const;
    bool waitForMessage(const QString& text, int timeoutMs = 10000) const;

    static QString scenarioPath(const QString& name);
    // Whether something listens on 127.0.0.1:port over TCP (read from the kernel's table, so
    // that looking opens no connection the peer would see).
    static bool isListening(int port);
    // A port of 127.0.0.1 free for TCP and UDP, outside the range connections' local ends take
    // theirs from.
    static int freePort();

private:
    bool launch(const QStringList& args);

    QTemporaryDir dir_;
    std::unique_ptr<QProcess> process_;
    int port_ = 0;
    QStringList credentials_;
};

}  // namespace testsupport
