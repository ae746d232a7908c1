#pragma once
// Runs the SIP registrar (Debian's kamailio) with resources/sip/kamailio.cfg on 127.0.0.1, on a
// free port, reading its credentials from a folder that pellion-server writes (--sip-dir).
// Stopped by its own pid: SIGTERM ends all its processes.
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

#include <memory>

namespace testsupport {

class KamailioProcess {
public:
    // The port is chosen here, so that the server can name the registrar before it starts.
    KamailioProcess();
    ~KamailioProcess();

    static QString program();  // empty when not installed
    // The folder pellion-server writes the subscriber table into.
    QString dbDir() const;
    int port() const { return port_; }
    QString hostPort() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }

    // Start it once the subscriber table exists (the server writes it at its own start); false
    // when it did not listen in time.
    bool start();
    void stop();
    bool running() const;
    QString output() const;

private:
    bool startOnce();

    QTemporaryDir dir_;
    std::unique_ptr<QProcess> process_;
    int port_ = 0;
};

}  // namespace testsupport
