/*
 * Runs a PulseAudio daemon of the test's own, with a null sink and a null source, reached through
 * a socket in the object's temporary folder. start() launches it and returns true once a client
 * gets an answer at address(). The daemon's log lies in the same folder, where output() reads it.
 */
#include "SoundServerProcess.h"
#include "ChildProcess.h"

#include <QtCore/QFile>
#include <QtCore/QStandardPaths>

#include "TestHelpers.h"

namespace testsupport {

namespace {
// Whether a sound server answers at the address, asked as a client program would.
bool answers(const QString& address) {
    QProcess info;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Set for the child only, so the test's own environment stays as it was.
    env.insert(QStringLiteral("PULSE_SERVER"), address);
    info.setProcessEnvironment(env);
    info.start(QStringLiteral("pactl"), {QStringLiteral("info")});
    // pactl exits with 0 only after it reached the server; failing to start or taking over 5
    // seconds counts as no answer.
    return info.waitForFinished(5000) && info.exitStatus() == QProcess::NormalExit && info.exitCode() == 0;
}
}  // namespace

SoundServerProcess::SoundServerProcess() { QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner); }

SoundServerProcess::~SoundServerProcess() { stop(); }

bool SoundServerProcess::installed() {
    return !QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty();
}

QString SoundServerProcess::address() const { return QStringLiteral("unix:") + dir_.filePath(QStringLiteral("native")); }

bool SoundServerProcess::start() {
    stop();
    // Clears a socket that an earlier run may have left at the path the new daemon is to create.
    QFile::remove(dir_.filePath(QStringLiteral("native")));
    process_ = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), dir_.path());
    env.insert(QStringLiteral("PULSE_STATE_PATH"), dir_.path());
    process_->setProcessEnvironment(env);
    process_->setProcessChannelMode(QProcess::MergedChannels);
    // The options below skip the default startup script, so just the named modules are loaded,
    // keep the daemon in the foreground as the child QProcess tracks, and stop it from exiting
    // when idle.
    process_->setStandardOutputFile(dir_.filePath(QStringLiteral("pulseaudio.log")));
    // The socket's folder is this user's alone, so the socket needs no cookie (as in run.sh).
    process_->start(QStringLiteral("pulseaudio"),
                    {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                     QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"),
                     QStringLiteral("--load=module-native-protocol-unix socket=%1 auth-anonymous=1")
                         .arg(dir_.filePath(QStringLiteral("native"))),
                     QStringLiteral("--load=module-null-sink sink_name=pellion_silent"),
                     QStringLiteral("--load=module-null-source source_name=pellion_silent_input")});
    if (!process_->waitForStarted(5000)) return false;
    // A started process is not yet a reachable server, so a client's view decides. An early exit
    // ends the wait, and running() then turns it into false.
    return waitUntil([this] { return !running() || answers(address()); }, 15000) && running();
}

void SoundServerProcess::stop() { endChildProcess(process_); }

bool SoundServerProcess::running() const { return process_ && process_->state() != QProcess::NotRunning; }

QString SoundServerProcess::output() const {
    QFile f(dir_.filePath(QStringLiteral("pulseaudio.log")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace testsupport
