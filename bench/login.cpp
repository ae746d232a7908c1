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
#include "foundation/UserDefaults.h"
#include "store/ObjectStore.h"
#include "stores/DB.h"
#include "stores/DBDataAccess.h"
#include "support/BenchProgram.h"
#include "support/BestInTurns.h"
#include "support/ServerBench.h"

namespace {

const QString kPhone = QStringLiteral("13800000001");
const QString kPassword = QStringLiteral("123456");
constexpr int kRounds = 5;
constexpr int kWaitMs = 60000;

int gHttpPort = 0;
int gWsPort = 0;

// The session as a new start finds it, with the contacts and conversations due again.
void forgetSession(const QString& uid) {
    GetData& session = GetData::data();
    session.setVelaroInstance(nullptr);
    testsupport::spin(20);
    platform::store::ObjectStore::cleanUp();
    DBDataAccess::releaseInstance();
    DB::close();
    session.setMyUid(QString());
    session.setIsLogin_ing(false);
    session.setIsLogined(false);
    session.setDownContactListFlag(2);
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    if (!uid.isEmpty()) {
        defaults.setBool(true, QStringLiteral("NeedGetAllContact") + uid);
        defaults.setObject(QStringLiteral(""), QStringLiteral("sync_tag") + uid);
        defaults.setObject(QStringLiteral(""), QStringLiteral("user_detail_sync_tag") + uid);
    }
    defaults.synchronize();
}

qint64 timeAppLogin() {
    GetData& session = GetData::data();
    forgetSession(session.myUid().isEmpty()
                      ? platform::UserDefaults::standard().stringForKey(QStringLiteral("k_my_uid")).value_or(QString())
                      : session.myUid());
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

bool answered(const std::optional<QVariantMap>& reply) {
    return reply && reply->value(QStringLiteral("code")).toInt() == 200;
}

// The nine requests of a login, one after another, each checked.
qint64 timePlainLogin() {
    QElapsedTimer t;
    t.start();
    servertest::HttpClient http(gHttpPort);
    if (http.get(QStringLiteral("get_bb_config")).status != 200) return -1;
    const auto gate = http.post(GetData::kGateRoute, QVariantMap{{"username", kPhone},
                                                                 {"version", ""},
                                                                 {"unit_type", ""},
                                                                 {"device_type", "2"}})
                          .json();
    if (gate.value(QStringLiteral("code")).toInt() != 200) return -1;
    const QVariantMap login = servertest::login(gHttpPort, kPhone, kPassword);
    const QString uid = login.value(QStringLiteral("uid")).toString();
    if (uid.isEmpty()) return -1;
    servertest::LinkClient link;
    if (!link.open(gWsPort)) return -1;
    const QVariantMap mine{{"my_uid", uid}};
    const bool ok =
        answered(link.request(QStringLiteral("connector.entryHandler.connect"),
                              {{"token", login.value(QStringLiteral("access_token"))}, {"uid", uid}})) &&
        answered(link.request(QStringLiteral("api.systemHandler.getUserDetail"),
                              {{"my_uid", uid}, {"user_detail_sync_tag", ""}})) &&
        answered(link.request(GetData::kContactsRoute, {{"my_uid", uid}, {"opt_uid", uid}})) &&
        answered(link.request(GetData::kConversationRoute, mine)) &&
        answered(link.request(GetData::kOnlineRoute, {{"my_uid", uid},
                                                      {"group_sync_infos", QVariantList()},
                                                      {"org_sync_infos", QVariantList()},
                                                      {"qun_sync_infos", QVariantList()},
                                                      {"activity_sync_infos", QVariantList()}}));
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
    if (!benchsupport::startLocalServer(server)) return 1;
    gHttpPort = server.httpPort();
    gWsPort = server.wsPort();
    qputenv(PNServerHelper::kServerEnv,
            QStringLiteral("http://127.0.0.1:%1/get_bb_config").arg(gHttpPort).toUtf8());
    PNServerHelper::shared().setServerType(PNServerHelper::Production);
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
    forgetSession(QString());
    return 0;
}
