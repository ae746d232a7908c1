/*
 * Runs SIPp on a scenario as a server or a client and reads back what it did. start() and
 * startClient() pick a port, build the arguments and go through launch(), which ends any earlier
 * run first. Printed output and messages go to files in the object's own temporary folder; the
 * readers open them afresh on each call, so they work both while SIPp runs and after it has ended.
 */
#include "SippProcess.h"
#include "ChildProcess.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QUdpSocket>

#include <random>

#include "TestHelpers.h"
#include "foundation/Paths.h"

namespace testsupport {

bool SippProcess::isListening(int port) {
    QFile f(QStringLiteral("/proc/net/tcp"));
    if (!f.open(QIODevice::ReadOnly)) return false;
    // The table writes ports as four upper-case hex digits: 5060 is sought as ":13C4", 80 as
    // ":0050".
    const QString want = QStringLiteral(":%1").arg(port, 4, 16, QLatin1Char('0')).toUpper();
    const QStringList lines = QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QStringList cols = line.simplified().split(QLatin1Char(' '));
        // Column 1 is the local address and column 3 the state, where 0A means listening; a
        // connection that merely uses the port does not count.
        if (cols.size() > 3 && cols[1].endsWith(want) && cols[3] == QLatin1String("0A")) return true;
    }
    return false;
}

SippProcess::SippProcess() = default;

SippProcess::~SippProcess() { stop(); }

QString SippProcess::scenarioPath(const QString& name) {
    return platform::Paths::sourceTree() + QStringLiteral("/tests/data/sip/") + name;
}

// Chosen below the range the kernel hands out for connections' local ends: a port from that
// range can be taken meanwhile by any connection a test beside this one opens, and held for as
// long as it lasts; one below it only by a program that asks for it by number.
int SippProcess::freePort() {
    int firstEphemeral = 32768;
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (range.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const int first = QString::fromLatin1(range.readAll()).simplified().section(QLatin1Char(' '), 0, 0).toInt(&ok);
        if (ok) firstEphemeral = first;
    }
    constexpr int kLowest = 10000;
    static std::mt19937 random{std::random_device{}()};
    // With a range starting at 32768, ports from 10000 to 32767 are tried at random. Were it to
    // start at 10500, only 500 would lie below it, so the loop is skipped and the kernel picks the
    // port.
    for (int attempt = 0; firstEphemeral - kLowest > 1000 && attempt < 200; ++attempt) {
        const int port = std::uniform_int_distribution<int>(kLowest, firstEphemeral - 1)(random);
        // Free for both: the registrar listens on the port's TCP and UDP sides.
        QTcpServer tcp;
        QUdpSocket udp;
        // Both sockets close when the function returns, so SIPp can bind the port itself.
        if (tcp.listen(QHostAddress::LocalHost, quint16(port)) &&
            udp.bind(QHostAddress::LocalHost, quint16(port), QAbstractSocket::DontShareAddress))
            return port;
    }
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

bool SippProcess::launch(const QStringList& args) {
    stop();
    process_ = std::make_unique<QProcess>();
    process_->setWorkingDirectory(dir_.path());
    process_->setStandardOutputFile(dir_.filePath(QStringLiteral("stdout.txt")));
    process_->setStandardErrorFile(dir_.filePath(QStringLiteral("stderr.txt")));
    process_->start(QStringLiteral("sipp"), args);
    return process_->waitForStarted(5000);
}

bool SippProcess::start(const QString& scenario, const QStringList& sets, int calls) {
    port_ = freePort();
    QStringList args{QStringLiteral("-sf"), scenarioPath(scenario), QStringLiteral("-i"), QStringLiteral("127.0.0.1"),
                     QStringLiteral("-p"), QString::number(port_), QStringLiteral("-t"), QStringLiteral("t1"),
                     QStringLiteral("-m"), QString::number(calls), QStringLiteral("-nostdin"),
                     QStringLiteral("-trace_msg"), QStringLiteral("-message_file"), dir_.filePath(QStringLiteral("messages.log"))};
    // Names and values alternate; a last name without a value is dropped, so of three entries only
    // the first two are passed.
    for (int i = 0; i + 1 < sets.size(); i += 2) args << QStringLiteral("-set") << sets[i] << sets[i + 1];
    if (!launch(args)) return false;
    // The wait also ends when SIPp exits early, so running() is asked again to tell that from
    // success.
    return waitUntil([this] { return isListening(port_) || !running(); }, 10000) && running();
}

bool SippProcess::startClient(const QString& scenario, const QString& target, const QStringList& sets, int calls) {
    port_ = freePort();
    QStringList args{target, QStringLiteral("-sf"), scenarioPath(scenario), QStringLiteral("-i"), QStringLiteral("127.0.0.1"),
                     QStringLiteral("-p"), QString::number(port_), QStringLiteral("-t"), QStringLiteral("t1"),
                     QStringLiteral("-m"), QString::number(calls), QStringLiteral("-nostdin"),
                     QStringLiteral("-trace_msg"), QStringLiteral("-message_file"), dir_.filePath(QStringLiteral("messages.log"))};
    for (int i = 0; i + 1 < sets.size(); i += 2) args << QStringLiteral("-set") << sets[i] << sets[i + 1];
    // Adds nothing unless signInAs() was called before. Unlike start(), this returns once the
    // process is up, without waiting for a listening port.
    args << credentials_;
    return launch(args);
}

void SippProcess::stop() { endChildProcess(process_, 5000); }

int SippProcess::waitForExit(int timeoutMs) {
    // Nothing was ever launched, which gives the same -1 as a time-out.
    if (!process_) return -1;
    if (!waitUntil([this] { return process_->state() == QProcess::NotRunning; }, timeoutMs)) return -1;
    return process_->exitCode();
}

bool SippProcess::running() const { return process_ && process_->state() != QProcess::NotRunning; }

QString SippProcess::messages() const {
    QFile f(dir_.filePath(QStringLiteral("messages.log")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString SippProcess::output() const {
    QString out;
    for (const char* name : {"stdout.txt", "stderr.txt"}) {
        QFile f(dir_.filePath(QLatin1String(name)));
        if (f.open(QIODevice::ReadOnly)) out += QString::fromUtf8(f.readAll().right(4000));
    }
    return out;
}

QStringList SippProcess::firstLines() const {
    QStringList out;
    // Takes status lines such as "SIP/2.0 200 OK" and requests such as "BYE sip:100 SIP/2.0". The
    // line anchors leave out headers like "Via: SIP/2.0/TCP", and the optional \r together with
    // trimmed() keeps the carriage return out of the result.
    static const QRegularExpression re(QStringLiteral("^(SIP/2\\.0 \\d+.*|[A-Z]+ sip:\\S+ SIP/2\\.0)\\r?$"),
                                       QRegularExpression::MultilineOption);
    auto it = re.globalMatch(messages());
    while (it.hasNext()) out << it.next().captured(1).trimmed();
    return out;
}

bool SippProcess::waitForMessage(const QString& text, int timeoutMs) const {
    // Reads the whole log again at each check, so a message logged before the call counts too.
    return waitUntil([&] { return messages().contains(text); }, timeoutMs);
}

}  // namespace testsupport
