// Start-up: the built app from its launch to its first screen painted (PELLION_QUIT_AFTER_FIRST_SCREEN)
// beside a bare Qt window of the same size that quits once painted, all on the offscreen
// platform, taken in turns. Three starts of the app, each as users meet it:
// - a returning user's: the session of a user who logged in (against the local server) on an
//   earlier start is restored and the home tabs are built with what that login stored;
// - a start in a data folder it has started in before with nobody logged in: the login screen;
// - a first start in a fresh data folder (the first-run defaults, the stores made anew).
// For each, the median and best wall time from the launch to the process's exit and the median
// processor time of the process (user and system, which a busy machine stretches less), and the
// median's ratio to the bare window (goal: 2x or less). Beside them, as a side measure, the
// launch to the moment the program reports its first screen painted (a line on its error output
// written once the paint is done), and its ratio: the bare window loads no fonts before it
// paints and sets up fontconfig only as it quits, so that ratio is the harsher one. Also the
// shared libraries each loads at start (ldd), and, as a side measure only, the same bare window
// drawing one line of text: what any first screen showing text pays for fonts.
#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "support/BestInTurns.h"
#include "support/ReturningUser.h"
#include "support/ServerBench.h"

#include "support/BenchProgram.h"

namespace {

QString programPath(const QString& name) { return QDir(QCoreApplication::applicationDirPath()).filePath(name); }

// The processor time of the children waited for so far, in nanoseconds.
qint64 childrenCpuNs() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    const auto ns = [](const timeval& t) { return qint64(t.tv_sec) * 1000000000 + qint64(t.tv_usec) * 1000; };
    return ns(u.ru_utime) + ns(u.ru_stime);
}

struct Launch {
    qint64 wall = -1;  // to the exit
    qint64 cpu = -1;
    qint64 shown = -1;  // to the first screen reported painted
};

// Launch to exit of a program that reports its first screen painted ("first screen shown" on its
// error output) and then quits; -1 when it failed or never reported it.
Launch launch(const QString& program, const QString& home, const QStringList& args = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("PELLION_HOME"), home);
    env.insert(QStringLiteral("PELLION_QUIT_AFTER_FIRST_SCREEN"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    const qint64 cpuBefore = childrenCpuNs();
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    QByteArray output;
    qint64 shown = -1;
    while (shown < 0 && p.waitForReadyRead(120000)) {
        output += p.readAll();
        if (output.contains("first screen shown")) shown = t.nsecsElapsed();
    }
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    const qint64 exited = t.nsecsElapsed();
    output += p.readAll();
    if (shown < 0 || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::printf("%s failed: %s\n", qPrintable(program), output.constData());
        return {};
    }
    return {exited, childrenCpuNs() - cpuBefore, shown};
}

int sharedLibraries(const QString& program) {
    QProcess p;
    p.start(QStringLiteral("ldd"), {program});
    if (!p.waitForFinished(30000)) return -1;
    int n = 0;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
        if (line.contains(".so")) ++n;
    return n;
}

// The launches of one kind of start.
struct Launches {
    std::vector<qint64> wall, cpu, shown;
    bool add(const Launch& l) {
        if (l.wall < 0) return false;
        wall.push_back(l.wall);
        cpu.push_back(l.cpu);
        shown.push_back(l.shown);
        return true;
    }
};

double medianMs(std::vector<qint64> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : double(v[v.size() / 2]) / 1e6;
}
double bestMs(const std::vector<qint64>& v) { return v.empty() ? -1 : double(*std::min_element(v.begin(), v.end())) / 1e6; }

// A data folder in which the app has started once and then a user logged in, through the
// app's own login (the end-to-end driver) against the local server, so that the next start
// restores the session.
bool prepareReturningUser(const QString& pellion, const QString& home, int serverHttpPort) {
    return launch(pellion, home).wall >= 0 && benchsupport::loginThroughDriver(home, serverHttpPort);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchsupport::runBenchmarks(argc, argv);
    const QString pellion = programPath(QStringLiteral("pellion"));
    const QString bare = programPath(QStringLiteral("bench_bare_window"));
    testsupport::ServerProcess server;
    if (!benchsupport::startLocalServer(server)) return 1;
    QTemporaryDir loginHome, returningHome;
    if (!prepareReturningUser(pellion, returningHome.path(), server.httpPort())) return 1;
    // One unmeasured launch of each fills the page cache with both programs' libraries and the
    // app's data folders.
    if (launch(pellion, loginHome.path()).wall < 0 || launch(pellion, returningHome.path()).wall < 0 ||
        launch(bare, loginHome.path()).wall < 0)
        return 1;
    Launches plain, returning, login, fresh;
    constexpr int kRounds = 9;
    for (int round = 0; round < kRounds; ++round) {
        QTemporaryDir freshHome;
        if (!plain.add(launch(bare, loginHome.path())) || !returning.add(launch(pellion, returningHome.path())) ||
            !login.add(launch(pellion, loginHome.path())) || !fresh.add(launch(pellion, freshHome.path())))
            return 1;
    }
    // The side measure after the goal's runs, in turns with the bare window again.
    const QStringList withText{QStringLiteral("--text")};
    Launches text, plainAgain;
    for (int round = 0; round < 7; ++round)
        if (!text.add(launch(bare, loginHome.path(), withText)) || !plainAgain.add(launch(bare, loginHome.path())))
            return 1;
    std::printf("shared libraries at start: app %d, bare Qt window %d\n", sharedLibraries(pellion),
                sharedLibraries(bare));
    std::printf("launch to first screen painted and quit, %d in turns (ms; median / best; processor median; "
                "median to the first screen reported painted), load %s:\n",
                kRounds, qPrintable(machineLoad()));
    const double yardstick = medianMs(plain.wall);
    std::printf("  %-34s %7.1f / %7.1f   cpu %7.1f   painted %7.1f\n", "bare Qt window", yardstick,
                bestMs(plain.wall), medianMs(plain.cpu), medianMs(plain.shown));
    const std::pair<const char*, const Launches*> starts[] = {
        {"returning user (session, home tabs)", &returning},
        {"login screen (started before)", &login},
        {"first start in a fresh folder", &fresh}};
    for (const auto& [name, l] : starts) {
        const double ratio = medianMs(l->wall) / yardstick;
        std::printf("  %-34s %7.1f / %7.1f   cpu %7.1f   painted %7.1f   ratio by median %.2f (goal 2.0 or less) "
                    "%s; to painted %.2f\n",
                    name, medianMs(l->wall), bestMs(l->wall), medianMs(l->cpu), medianMs(l->shown), ratio,
                    ratio <= 2.0 ? "met" : "missed", medianMs(l->shown) / medianMs(plain.shown));
    }
    std::printf("side measure, not the goal: the bare Qt window drawing one line of text (Latin and Chinese) %.1f ms, "
                "without it %.1f ms in the same turns (medians): text costs %.1f ms (processor %.1f ms)\n",
                medianMs(text.wall), medianMs(plainAgain.wall), medianMs(text.wall) - medianMs(plainAgain.wall),
                medianMs(text.cpu) - medianMs(plainAgain.cpu));
    return 0;
}
