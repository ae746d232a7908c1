#pragma once
// What the login benches share: the session put back to how a new start finds it, and the
// plain client's login against the local server, the requests of the app's login chain sent one
// after another, each when the one before has answered.
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <optional>

#include "ServerTestClient.h"
#include "ServerBench.h"
#include "TestHelpers.h"
#include "client/GetData/GetData.h"
#include "client/GetData/PNServerHelper.h"
#include "foundation/UserDefaults.h"
#include "store/ObjectStore.h"
#include "stores/DB.h"
#include "stores/DBDataAccess.h"

namespace benchsupport {

// The session as a new start finds it, with the contacts and conversations due again.
inline void forgetSession(const QString& uid) {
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

// The uid of the last login this home kept (empty before any).
inline QString lastLoginUid() {
    const QString current = GetData::data().myUid();
    return current.isEmpty()
               ? platform::UserDefaults::standard().stringForKey(QStringLiteral("k_my_uid")).value_or(QString())
               : current;
}

// The replies a plain login's screens are drawn from.
struct PlainLoginReplies {
    QVariantMap contacts;
    QVariantMap conversations;
};

// The nine requests of a login, one after another, each checked; nothing when one was refused.
inline std::optional<PlainLoginReplies> plainLogin(int httpPort, int wsPort, const QString& phone,
                                                   const QString& password) {
    const auto answered = [](const std::optional<QVariantMap>& reply) {
        return reply && reply->value(QStringLiteral("code")).toInt() == 200;
    };
    servertest::HttpClient http(httpPort);
    if (http.get(QStringLiteral("get_bb_config")).status != 200) return std::nullopt;
    const auto gate = http.post(GetData::kGateRoute, QVariantMap{{"username", phone},
                                                                 {"version", ""},
                                                                 {"unit_type", ""},
                                                                 {"device_type", "2"}})
                          .json();
    if (gate.value(QStringLiteral("code")).toInt() != 200) return std::nullopt;
    const QVariantMap login = servertest::login(httpPort, phone, password);
    const QString uid = login.value(QStringLiteral("uid")).toString();
    if (uid.isEmpty()) return std::nullopt;
    servertest::LinkClient link;
    if (!link.open(wsPort)) return std::nullopt;
    const QVariantMap mine{{"my_uid", uid}};
    if (!answered(link.request(QStringLiteral("connector.entryHandler.connect"),
                               {{"token", login.value(QStringLiteral("access_token"))}, {"uid", uid}})) ||
        !answered(link.request(QStringLiteral("api.systemHandler.getUserDetail"),
                               {{"my_uid", uid}, {"user_detail_sync_tag", ""}})))
        return std::nullopt;
    const auto contacts = link.request(GetData::kContactsRoute, {{"my_uid", uid}, {"opt_uid", uid}});
    const auto conversations = link.request(GetData::kConversationRoute, mine);
    if (!answered(contacts) || !answered(conversations) ||
        !answered(link.request(GetData::kOnlineRoute, {{"my_uid", uid},
                                                       {"group_sync_infos", QVariantList()},
                                                       {"org_sync_infos", QVariantList()},
                                                       {"qun_sync_infos", QVariantList()},
                                                       {"activity_sync_infos", QVariantList()}})))
        return std::nullopt;
    return PlainLoginReplies{contacts->value(QStringLiteral("data")).toMap(),
                             conversations->value(QStringLiteral("data")).toMap()};
}

// Starts the local server and points the app's bootstrap at it, as a login from the login
// screen finds it; its ports for the plain client. False (said) when it does not start.
inline bool startServerForLogins(testsupport::ServerProcess& server, int* httpPort, int* wsPort) {
    if (!startLocalServer(server)) return false;
    *httpPort = server.httpPort();
    *wsPort = server.wsPort();
    qputenv(PNServerHelper::kServerEnv, QStringLiteral("http://127.0.0.1:%1/get_bb_config").arg(*httpPort).toUtf8());
    PNServerHelper::shared().setServerType(PNServerHelper::Production);
    return true;
}

}  // namespace benchsupport
