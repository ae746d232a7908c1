// Login against the local server, from the user's press (the session's login) to the chain's
// last step (the online statuses taken, then the conversation list's last reload), each round
// with the contacts downloaded and the conversations fetched as at a first login. Beside it, in
// turns, a plain client sending the same nine requests one after another, each when the one
// before has answered: the sum of the server's own answers (and the loopback). Best of each;
// goal: the app within 3x.
#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>

#include <cstdio>

#include "ServerProcess.h"
#include "ServerTestClient.h"
#include "TestHelpers.h"
#include "client/GetData/GetData.h"
#include "client/GetData/PNServerHelper.h"
#include "foundation/NotificationCenter.h"
#include "support/BenchProgram.h"
#include "support/BestInTurns.h"
#include "support/PlainLogin.h"
#include "support/ServerBench.h"

namespace {

const QString kPhone = QStringLiteral("13800000001");
const QString kPassword = QStringLiteral("123456");
constexpr int kRounds = 5;
constexpr int kWaitMs = 60000;

int gHttpPort = 0;
int gWsPort = 0;

qint64 timeAppLogin() {
    GetData& session = GetData::data();
    benchsupport::forgetSession(benchsupport::lastLoginUid());
    bool statuses = false, ended = false;
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(&statuses, QStringLiteral("kPostContactUserStatus"),
                       [&](const platform::Notification&) { statuses = true; });
    center.addObserver(&ended, QStringLiteral("kNotificationConversationReload"),
                       [&](const platform::Notification&) { ended = ended || statuses; });
    QElapsedTimer t;
    t.start();
    session.loginWithUsername(kPhone, servertest::sha1(kPassword), nullptr, false);
    const bool done = testsupport::waitUntil([&] { return ended; }, kWaitMs);
    const qint64 ns = t.nsecsElapsed();
    center.removeObserver(&statuses);
    center.removeObserver(&ended);
    if (!done || !session.isLogined()) {
        std::printf("the app's login did not finish\n");
        return -1;
    }
    return ns;
}

// The nine requests of a login, one after another, each checked.
qint64 timePlainLogin() {
    QElapsedTimer t;
    t.start();
    const bool ok = benchsupport::plainLogin(gHttpPort, gWsPort, kPhone, kPassword).has_value();
    const qint64 ns = t.nsecsElapsed();
    if (!ok) std::printf("a plain request was refused\n");
    return ok ? ns : -1;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchsupport::TemporaryHome home;
    benchsupport::runBenchmarks(argc, argv);
    testsupport::ServerProcess server;
    if (!benchsupport::startServerForLogins(server, &gHttpPort, &gWsPort)) return 1;
    // One unmeasured round of each: the server's caches and the app's first-use costs.
    if (timeAppLogin() < 0 || timePlainLogin() < 0) return 1;
    const auto [appNs, plainNs] = bestInTurns(kRounds, timeAppLogin, timePlainLogin);
    if (appNs < 0 || plainNs < 0) {
        std::printf("a login failed\n");
        return 1;
    }
    std::printf("load %s\n", qPrintable(machineLoad()));
    printTimesAndRatio("app login to its last step", appNs, "plain client, the nine requests one after another",
                       plainNs, "login / plain", "3 or less");
    benchsupport::forgetSession(QString());
    return 0;
}
