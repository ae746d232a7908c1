// A web screen as a person waits for it: from the finger on the discover tab's "教育" entry to its
// portal page drawn in place (the server's one-time address asked for, the screen slid in, the
// page loaded and drawn), through an end-to-end driver against the local server. Each round is
// a new app process: its first web page (which starts the web engine), then a later one in
// the same process, so that the two are taken in turns. Goal: the first page within 600 ms of
// the tap, and no page destroying and re-making the window. The drivers draw where the
// environment says (QT_QPA_PLATFORM; offscreen when unset): run it on a virtual display for a
// real window.
#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "DriverProcess.h"
#include "support/BestInTurns.h"
#include "support/ServerBench.h"
#include "support/Samples.h"

namespace {

constexpr int kRounds = 5;
constexpr double kGoalMs = 600;
constexpr int kPageWaitMs = 90000;
// A person's first tap on a web entry comes a while after the first screen (logged in, the tab
// found and read); by then the app has loaded the engine's libraries, which it does on a pool
// thread shortly after its first paint. The driver gets there far faster, so it waits this long.
constexpr int kPersonMs = 1500;

using e2e::DriverProcess;

using benchsupport::best;
using benchsupport::median;

// The portal tapped from the tab and back again: the time to the page drawn, or -1. `kept` is
// cleared when the window was made again.
double portalPage(DriverProcess& d, bool& kept) {
    if (!d.ask(QStringLiteral("discover-tab"), QStringLiteral("discover_rows"), [](const QVariantMap& e) {
            return e.value(QStringLiteral("titles")).toStringList().contains(QStringLiteral("教育"));
        }))
        return -1;
    const auto page = d.ask(QStringLiteral("discover-open-timed 教育"), QStringLiteral("page_drawn"), {}, kPageWaitMs);
    if (!page || !page->value(QStringLiteral("drawn")).toBool()) return -1;
    if (!page->value(QStringLiteral("window_kept")).toBool()) kept = false;
    if (!d.ask(QStringLiteral("discover-back"), QStringLiteral("screen"))) return -1;
    return page->value(QStringLiteral("ms")).toDouble();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testsupport::ServerProcess server;
    if (!benchsupport::startLocalServer(server)) return 1;
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen"));
    std::vector<double> first, later;
    bool kept = true;
    for (int round = 0; round < kRounds; ++round) {
        QTemporaryDir home;
        DriverProcess d(home.path());
        d.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        if (!d.start(server.httpPort()) || !d.login(QStringLiteral("13800000001"), QStringLiteral("123456"), 60000) ||
            !d.ask(QStringLiteral("discover-setup"), QStringLiteral("discover_ready"))) {
            std::printf("the driver did not start and log in (build pellion-e2e-driver first)\n");
            return 1;
        }
        QTest::qWait(kPersonMs);
        const double a = portalPage(d, kept);
        const double b = portalPage(d, kept);
        if (a < 0 || b < 0) {
            std::printf("a portal page was not drawn\n");
            return 1;
        }
        first.push_back(a);
        later.push_back(b);
        std::printf("round %d: first page %.0f ms, later page %.0f ms\n", round + 1, a, b);
    }
    const double m = median(first);
    std::printf("web screen from the tap to the page drawn, %d app processes on %s (ms; median / best), load %s:\n",
                kRounds, qPrintable(platform), qPrintable(machineLoad()));
    std::printf("  first page of the process %7.1f / %7.1f   (goal %.0f or less) %s\n", m, best(first), kGoalMs,
                m <= kGoalMs ? "met" : "missed");
    std::printf("  a later page              %7.1f / %7.1f   first/later %.2f\n", median(later), best(later),
                m / median(later));
    std::printf("  the window destroyed and made again by a page: %s\n", kept ? "never (goal met)" : "yes (goal missed)");
    return 0;
}
