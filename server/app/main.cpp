// pellion-server: the local peer of the app. Prints one JSON line with its ports, then the demo
// accounts, and serves until it is stopped.
#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QSocketNotifier>
#include <climits>
#include <csignal>
#include <type_traits>
#include <utility>
#include <cstdio>
#include <unistd.h>

#include "PellionServer.h"

namespace {

// A stop signal only writes a byte here; the event loop reads it and quits, since nothing
// else is safe inside a signal handler.
int gStopPipe[2] = {-1, -1};

// Installed only once pipe() has succeeded, so the write end is valid whenever this runs. Each
// signal adds one byte and the notifier reads one byte per activation, so two signals are seen as
// two separate requests. The result of the write is dropped, as the handler has nothing it could
// do about a failure.
void onStopSignal(int) {
    const char byte = 1;
    (void)!::write(gStopPipe[1], &byte, 1);
}

// Only ever clears *good, so one flag can collect the outcome of several calls. The returned
// number is meaningful only while the flag holds: text that is no number comes back as 0, which
// otherwise means "the system chooses", and 70000 is cut to 4464 by the cast. The caller must
// therefore check the flag before it uses the port.
quint16 portOption(const QCommandLineParser& parser, const QString& name, bool* good) {
    bool ok = true;
    const int port = parser.value(name).toInt(&ok);
    if (!ok || port < 0 || port > 65535) *good = false;
    return quint16(port);
}

}  // namespace

int main(int argc, char** argv) {
    // Must exist before the socket notifier, which needs the thread's event dispatcher, and before
    // parser.process(). Being declared first, it is also destroyed after the server.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pellion-server"));
    // A stop request ends the event loop so that the database closes cleanly; a started server
    // first tells its push links it is going away.
    pserver::PellionServer* running = nullptr;
    // If the pipe cannot be made, neither handler is installed and the signals keep the action
    // they had, which by default ends the process at once.
    if (::pipe(gStopPipe) == 0) {
        // The byte of a signal stays in the pipe until an event loop runs, so one that arrives
        // between here and exec() is acted on later. The notifier is a child of the application
        // object, which deletes it.
        auto* notifier = new QSocketNotifier(gStopPipe[0], QSocketNotifier::Read, &app);
        // `running` is captured by reference because it is still null here: the slot must see the
        // value it has when the signal comes, which main() sets after a successful start and
        // clears after the loop ends.
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [&running] {
            char byte = 0;
            (void)!::read(gStopPipe[0], &byte, 1);
            // A second stop request does not wait for the links.
            if (!running) {
                QCoreApplication::quit();
                return;
            }
            // Cleared before goAway() is called, so that a second signal during the farewell finds
            // null and takes the direct quit above. The loop goes on running meanwhile; it ends
            // when goAway() calls the function it is given.
            pserver::PellionServer* server = std::exchange(running, nullptr);
            server->goAway([] { QCoreApplication::quit(); });
        });
        // Installed last, when both the pipe and its reader are in place; a handler set earlier
        // could write to descriptor -1.
        std::signal(SIGTERM, onStopSignal);
        std::signal(SIGINT, onStopSignal);
    }

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The local Pellion server (127.0.0.1 only)."));
    parser.addHelpOption();
    // An option with a default here yields it when absent, so "tag-search-seed" gives "0" and
    // passes its strict number check below. The time-outs and bounds have no default and come back
    // as empty text, which setMs takes as "not given". A default added to one of them would
    // replace the value built into ServerOptions.
    parser.addOptions({
        {QStringLiteral("http"), QStringLiteral("HTTP port (0: the system chooses)."),
         QStringLiteral("port"), QStringLiteral("0")},
        {QStringLiteral("ws"), QStringLiteral("Websocket port (0: the system chooses)."),
         QStringLiteral("port"), QStringLiteral("0")},
        {QStringLiteral("data"), QStringLiteral("Folder of the server's state."),
         QStringLiteral("dir")},
        {QStringLiteral("keys"), QStringLiteral("The keys file."), QStringLiteral("file"),
         QStringLiteral(PELLION_RESOURCES_DIR "/config/keys.json")},
        {QStringLiteral("city-list"), QStringLiteral("The city list the geocoder answers from."),
         QStringLiteral("file"), QStringLiteral(PELLION_RESOURCES_DIR "/config/cityList.json")},
        {QStringLiteral("reset"), QStringLiteral("Start from a fresh seeded state.")},
        {QStringLiteral("refuse-bootstrap"),
         QStringLiteral("Test switch: the first N bootstrap requests fail."), QStringLiteral("n"),
         QStringLiteral("0")},
        {QStringLiteral("gate-406"),
         QStringLiteral("Test switch: the gate answers 406 with this text."),
         QStringLiteral("text")},
        {QStringLiteral("seed-announcements"),
         QStringLiteral("Adds two announcements to a data folder that has none.")},
        {QStringLiteral("seed-videos"),
         QStringLiteral("Serves the system videos listed in DIR/videos.json (files of DIR)."), QStringLiteral("dir")},
        {QStringLiteral("seed-footprint"),
         QStringLiteral("Seeds three days of this user's positions (today's up to now)."), QStringLiteral("uid")},
        {QStringLiteral("wallet"),
         QStringLiteral("The demo's wallets: free (seeded with money) or short (every wallet empty, so paid "
                        "text messages are refused)."),
         QStringLiteral("free|short"), QStringLiteral("free")},
        {QStringLiteral("recall-seconds"),
         QStringLiteral("A conference call-back is told as ended this many seconds after it began."),
         QStringLiteral("n"), QStringLiteral("0")},
        {QStringLiteral("maintenance"),
         QStringLiteral("Test switch: the bootstrap document announces maintenance."),
         QStringLiteral("text")},
        {QStringLiteral("sip"),
         QStringLiteral("The SIP registrar the login reply names (loopback)."), QStringLiteral("host:port")},
        {QStringLiteral("sip-dir"),
         QStringLiteral("Folder where the SIP registrar's credentials (subscriber) are written."),
         QStringLiteral("dir")},
        {QStringLiteral("refuse-config"),
         QStringLiteral("Test switch: a settings change holding this key is refused (may be repeated)."),
         QStringLiteral("key")},
        {QStringLiteral("qun-wallet-money"),
         QStringLiteral("Test switch: every qun's wallet holds money, so none can be disbanded.")},
        {QStringLiteral("zvoc-banned"),
         QStringLiteral("Test switch: these users (uids, comma-separated) are banned from the Q&A service."),
         QStringLiteral("uids")},
        {QStringLiteral("tag-search-seed"),
         QStringLiteral("The seed of the order people found by tags are listed in (0: new each run)."),
         QStringLiteral("n"), QStringLiteral("0")},
        {QStringLiteral("test-controls"),
         QStringLiteral("Test switch: GET test/count/<route>, test/refuse-tag-settings/<1|0> and test/advance-clock/<ms>.")},
        // Time-outs, in milliseconds; tests run them short.
        {QStringLiteral("login-timeout-ms"),
         QStringLiteral("A websocket not logged in this long is closed."), QStringLiteral("ms")},
        {QStringLiteral("idle-ms"), QStringLiteral("A silent websocket is pinged after this long."),
         QStringLiteral("ms")},
        {QStringLiteral("idle-grace-ms"),
         QStringLiteral("A websocket silent this long after its ping is cut."), QStringLiteral("ms")},
        {QStringLiteral("close-grace-ms"),
         QStringLiteral("How long a peer has to answer the server's close."), QStringLiteral("ms")},
        {QStringLiteral("http-header-timeout-ms"),
         QStringLiteral("An HTTP head not complete this long is refused."), QStringLiteral("ms")},
        {QStringLiteral("http-idle-ms"),
         QStringLiteral("An HTTP connection silent this long is closed."), QStringLiteral("ms")},
        {QStringLiteral("code-interval-ms"),
         QStringLiteral("The least time between two codes texted to one number."), QStringLiteral("ms")},
        {QStringLiteral("body-deadline-ms"),
         QStringLiteral("A message or body must be whole this long after its first byte (plus its size "
                        "at the minimum rate)."),
         QStringLiteral("ms")},
        // Connection bounds; tests run them small.
        {QStringLiteral("max-links-per-token"),
         QStringLiteral("Push links one access token may hold."), QStringLiteral("n")},
        {QStringLiteral("max-connections-per-peer"),
         QStringLiteral("Connections one peer address may hold on each listener."), QStringLiteral("n")},
        {QStringLiteral("max-pending-kb"),
         QStringLiteral("What unfinished bodies and messages may hold in memory together, in KB."),
         QStringLiteral("kb")},
        {QStringLiteral("max-pending-disk-kb"),
         QStringLiteral("What unfinished uploads may hold on disk together, in KB."), QStringLiteral("kb")},
    });
    // Ends the process itself on --help or on an unknown option, so the code below sees only a
    // command line that parsed. The values still have to be checked one by one.
    parser.process(app);

    pserver::ServerOptions options;
    // Collects the verdict of every check below. Nothing stops at the first bad value; the flag is
    // tested once, before the server is constructed, so a half-filled `options` never reaches it.
    bool good = true;
    options.httpPort = portOption(parser, QStringLiteral("http"), &good);
    options.wsPort = portOption(parser, QStringLiteral("ws"), &good);
    options.dataDir = parser.value(QStringLiteral("data"));
    if (options.dataDir.isEmpty()) {
        // The generic location does not contain the application's name, unlike the
        // application-specific ones, so the folder name is appended by hand. An explicitly empty
        // --data also ends up here.
        options.dataDir =
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
            QStringLiteral("/pellion-server");
    }
    options.keysFile = parser.value(QStringLiteral("keys"));
    options.cityListFile = parser.value(QStringLiteral("city-list"));
    options.reset = parser.isSet(QStringLiteral("reset"));
    options.refuseBootstrap = parser.value(QStringLiteral("refuse-bootstrap")).toInt();
    options.gate406 = parser.value(QStringLiteral("gate-406"));
    options.maintenance = parser.value(QStringLiteral("maintenance"));
    options.seedAnnouncements = parser.isSet(QStringLiteral("seed-announcements"));
    options.seedFootprintUid = parser.value(QStringLiteral("seed-footprint"));
    options.seedVideosDir = parser.value(QStringLiteral("seed-videos"));
    options.qunWalletHoldsMoney = parser.isSet(QStringLiteral("qun-wallet-money"));
    // values() keeps each occurrence of the option, where value() would give only the last one.
    options.refuseConfig = parser.values(QStringLiteral("refuse-config"));
    options.testControls = parser.isSet(QStringLiteral("test-controls"));
    // Skipping empty parts makes an absent option an empty list instead of a list holding one
    // empty uid. "12,,34" gives two uids; spaces are not trimmed, so "12, 34" gives "12" and "
    // 34".
    options.zvocBanned = parser.value(QStringLiteral("zvoc-banned")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    {
        bool seedOk = false;
        // toUInt() refuses negative numbers and those above 4294967295 as well as plain text, so
        // the flag covers the range too. The 0 is handed on as it is.
        options.tagSearchSeed = parser.value(QStringLiteral("tag-search-seed")).toUInt(&seedOk);
        if (!seedOk) good = false;
    }
    options.wallet = parser.value(QStringLiteral("wallet"));
    // The comparison is exact and case-sensitive: "Free" is refused.
    if (options.wallet != QLatin1String("free") && options.wallet != QLatin1String("short")) good = false;
    {
        bool recallGood = false;
        const int recall = parser.value(QStringLiteral("recall-seconds")).toInt(&recallGood);
        // Accepts 0 to 86400 seconds, one day. A value outside is not stored, and the run ends at
        // the check of `good`.
        if (!recallGood || recall < 0 || recall > 24 * 3600) good = false;
        else options.recallSeconds = recall;
    }
    // Tested with isSet() since the option has no default: when absent, host and port keep what
    // ServerOptions gives them, while an empty --sip is an error.
    if (parser.isSet(QStringLiteral("sip"))) {
        // host:port with a host of letters, digits, dots and dashes and a port of 1 to 65535.
        static const QRegularExpression sip(QStringLiteral("^([A-Za-z0-9.-]{1,253}):([0-9]{1,5})$"));
        const QRegularExpressionMatch m = sip.match(parser.value(QStringLiteral("sip")));
        const int port = m.hasMatch() ? m.captured(2).toInt() : 0;
        if (port < 1 || port > 65535) good = false;
        else {
            options.sipHost = m.captured(1);
            options.sipPort = port;
        }
    }
    options.sipDir = parser.value(QStringLiteral("sip-dir"));
    // Despite its name it also reads the counts and the KB bounds. Empty text leaves the field at
    // its default; otherwise the number must lie in 0 to INT_MAX, even for a 64-bit field. It is
    // parsed as 64 bits first and converted to the field's own type only after the range check.
    auto setMs = [&](const char* name, auto* field) {
        const QString text = parser.value(QLatin1String(name));
        if (text.isEmpty()) return;
        bool ok = false;
        const qint64 ms = text.toLongLong(&ok);
        if (!ok || ms < 0 || ms > INT_MAX) {
            good = false;
            return;
        }
        *field = std::remove_pointer_t<decltype(field)>(ms);
    };
    setMs("login-timeout-ms", &options.limits.loginTimeoutMs);
    setMs("idle-ms", &options.limits.idleTimeoutMs);
    setMs("idle-grace-ms", &options.limits.idleGraceMs);
    setMs("close-grace-ms", &options.limits.closeGraceMs);
    setMs("http-header-timeout-ms", &options.limits.httpHeaderTimeoutMs);
    setMs("http-idle-ms", &options.limits.httpIdleTimeoutMs);
    setMs("code-interval-ms", &options.limits.codeIntervalMs);
    setMs("body-deadline-ms", &options.limits.bodyDeadlineMs);
    setMs("max-links-per-token", &options.limits.maxLinksPerToken);
    setMs("max-connections-per-peer", &options.limits.maxConnectionsPerPeer);
    // -1 marks "not given". It cannot come from the command line, because setMs refuses negatives,
    // so an explicit 0 remains distinct and is passed on as a bound of 0.
    qint64 pendingKb = -1, pendingDiskKb = -1;
    setMs("max-pending-kb", &pendingKb);
    setMs("max-pending-disk-kb", &pendingDiskKb);
    // The product is computed in 64 bits: the largest accepted value, 2147483647 KB, gives
    // 2199023254528 bytes, which an int could not hold.
    if (pendingKb >= 0) options.limits.maxPendingMemory = pendingKb * 1024;
    if (pendingDiskKb >= 0) options.limits.maxPendingDisk = pendingDiskKb * 1024;
    // Exit code 2 means a bad command line; a failed start below gives 1, so a launching script
    // can tell them apart.
    if (!good) {
        std::fprintf(stderr, "pellion-server: bad port, time or bound\n");
        return 2;
    }

    pserver::PellionServer server(options);
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "pellion-server: %s\n", error.toUtf8().constData());
        return 1;
    }
    // Set only after start() succeeded, so goAway() is not called on a server that never started.
    running = &server;
    // The ports are asked of the started server, not taken from `options`, where 0 only means that
    // the system chooses.
    const QVariantMap started{{QStringLiteral("http"), server.httpPort()},
                              {QStringLiteral("ws"), server.wsPort()},
                              {QStringLiteral("host"), QStringLiteral("127.0.0.1")},
                              {QStringLiteral("data"), QDir(options.dataDir).absolutePath()}};
    // The compact form has no line breaks, which keeps the object on a single line for whoever
    // reads the output line by line.
    pserver::PellionServer::console(
        QString::fromUtf8(QJsonDocument::fromVariant(started).toJson(QJsonDocument::Compact)));
    for (const auto& a : server.demoAccounts()) {
        // The first arg() fills %1 to %4 in one go; the second fills the lowest marker left, %5,
        // with the level.
        pserver::PellionServer::console(
            QStringLiteral("demo account: phone %1 password %2 (%3, uid %4, level %5)")
                .arg(a.phone, a.password, a.nickname, a.uid)
                .arg(a.level));
    }
    const int code = app.exec();
    // `server` is destroyed when main() returns, before `app` and its notifier, so the slot must
    // not keep a pointer to it. After a stop by signal this is null already.
    running = nullptr;
    return code;
}
