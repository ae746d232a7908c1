#include "KamailioProcess.h"
#include "ChildProcess.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>

#include "SippProcess.h"
#include "TestHelpers.h"
#include "foundation/Paths.h"

namespace testsupport {

KamailioProcess::KamailioProcess() : port_(SippProcess::freePort()) { QDir().mkpath(dbDir()); }

KamailioProcess::~KamailioProcess() { stop(); }

QString KamailioProcess::program() {
    const QString found = QStandardPaths::findExecutable(QStringLiteral("kamailio"));
    if (!found.isEmpty()) return found;
    return QStandardPaths::findExecutable(QStringLiteral("kamailio"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
}

QString KamailioProcess::dbDir() const { return dir_.filePath(QStringLiteral("db")); }

bool KamailioProcess::start() {
    if (program().isEmpty()) return false;
    // The port was free when chosen, but a program beside this one may hold it for a while
    // since (one asking for it by number: it is outside the range connections' local ends take
    // theirs from): kamailio then cannot bind it and ends at once, while the port reads as
    // listening. It is started again on the same port (the server already names it) until it
    // stays up.
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (startOnce()) return true;
        spin(300);
    }
    return false;
}

bool KamailioProcess::startOnce() {
    stop();
    QDir().mkpath(dir_.filePath(QStringLiteral("run")));
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->setStandardOutputFile(dir_.filePath(QStringLiteral("kamailio.log")));
    process_->start(program(),
                    {QStringLiteral("-f"), platform::Paths::resources() + QStringLiteral("/sip/kamailio.cfg"),
                     QStringLiteral("-DD"), QStringLiteral("-E"), QStringLiteral("-P"),
                     dir_.filePath(QStringLiteral("run/kamailio.pid")), QStringLiteral("-Y"), dir_.filePath(QStringLiteral("run")),
                     QStringLiteral("-A"), QStringLiteral("SIP_PORT=%1").arg(port_), QStringLiteral("-A"),
                     QStringLiteral("DB_URL=\"text://%1\"").arg(dbDir())});
    if (!process_->waitForStarted(5000)) return false;
    if (!waitUntil([this] { return SippProcess::isListening(port_) || !running(); }, 15000) || !running())
        return false;
    // One that could not bind its port has ended within this time.
    waitUntil([this] { return !running(); }, 500);
    return running();
}

void KamailioProcess::stop() { endChildProcess(process_); }

bool KamailioProcess::running() const { return process_ && process_->state() != QProcess::NotRunning; }

QString KamailioProcess::output() const {
    QFile f(dir_.filePath(QStringLiteral("kamailio.log")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace testsupport
