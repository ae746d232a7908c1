// Start-up: the built app from its launch to its first screen painted (PELLION_QUIT_AFTER_FIRST_SCREEN,
// a data folder it has started in once before, so the login screen) beside a bare Qt window of
// the same size that quits once painted, both on the offscreen platform, taken in turns, best of
// each: the wall time, and the processor time of each process (user and system), which a busy
// machine stretches less. Also the shared libraries each loads at start (ldd), the pair of sizes.
// Prints the ratios (goal: within 2x the bare window). Beside them, as a side measure only, the
// same bare window drawing one line of text: what any first screen showing text pays for fonts.
#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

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
    qint64 wall = -1;
    qint64 cpu = -1;
};

// Launch to exit of a program that quits once it has painted; -1 when it failed.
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
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    const qint64 ns = t.nsecsElapsed();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::printf("%s failed: %s\n", qPrintable(program), p.readAll().constData());
        return {};
    }
    return {ns, childrenCpuNs() - cpuBefore};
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

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchsupport::runBenchmarks(argc, argv);
    const QString pellion = programPath(QStringLiteral("pellion"));
    const QString bare = programPath(QStringLiteral("bench_bare_window"));
    QTemporaryDir home;
    // One unmeasured launch of each fills the page cache with both programs' libraries and the
    // app's data folder.
    if (launch(pellion, home.path()).wall < 0 || launch(bare, home.path()).wall < 0) return 1;
    const QStringList withText{QStringLiteral("--text")};
    Launch ours, plain, text;
    const auto keepBest = [](Launch& best, const Launch& l) {
        if (l.wall < 0) return false;
        if (best.wall < 0 || l.wall < best.wall) best.wall = l.wall;
        if (best.cpu < 0 || l.cpu < best.cpu) best.cpu = l.cpu;
        return true;
    };
    for (int round = 0; round < 7; ++round)
        if (!keepBest(ours, launch(pellion, home.path())) || !keepBest(plain, launch(bare, home.path()))) return 1;
    // The side measure after the goal's runs, in turns with the bare window again.
    Launch plainAgain;
    for (int round = 0; round < 7; ++round)
        if (!keepBest(text, launch(bare, home.path(), withText)) || !keepBest(plainAgain, launch(bare, home.path())))
            return 1;
    std::printf("shared libraries at start: app %d, bare Qt window %d\n", sharedLibraries(pellion),
                sharedLibraries(bare));
    std::printf("launch to first screen painted and quit, best of 7 in turns: app %.1f ms, bare Qt window %.1f ms, "
                "ratio %.2f (goal 2.0 or less)\n",
                double(ours.wall) / 1e6, double(plain.wall) / 1e6, double(ours.wall) / double(plain.wall));
    std::printf("processor time of the same launches: app %.1f ms, bare Qt window %.1f ms, ratio %.2f\n",
                double(ours.cpu) / 1e6, double(plain.cpu) / 1e6, double(ours.cpu) / double(plain.cpu));
    std::printf("side measure, not the goal: the bare Qt window drawing one line of text (Latin and Chinese) %.1f ms, "
                "without it %.1f ms in the same turns: text costs %.1f ms (processor %.1f ms); the app is %.2fx the "
                "window with text\n",
                double(text.wall) / 1e6, double(plainAgain.wall) / 1e6, double(text.wall - plainAgain.wall) / 1e6,
                double(text.cpu - plainAgain.cpu) / 1e6, double(ours.wall) / double(text.wall));
    return 0;
}
