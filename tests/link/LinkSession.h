#pragma once
// The session as after a login, with its push link open to the test server: the socket host,
// a token a week from expiry, the login flags, and the server's answers to the routes of the
// chain that follows a (re)connection. Shared by the link tests' fixture and the push bench.
#include <QtCore/QVariant>

#include <memory>

#include "TestHelpers.h"
#include "TestServer.h"
#include "client/Data/Velaro/Velaro.h"
#include "client/GetData/GetData.h"
#include "foundation/Clock.h"
#include "foundation/UserDefaults.h"

namespace linktest {

inline QVariantMap ok(const QVariant& data = QVariantMap()) {
    return {{QStringLiteral("code"), 200}, {QStringLiteral("data"), data}};
}

inline const QString kConnectRoute = QStringLiteral("connector.entryHandler.connect");
inline const QString kUserDetailRoute = QStringLiteral("api.systemHandler.getUserDetail");
inline const QString kPushBoxRoute = QStringLiteral("api.systemHandler.getPushBox");

// Answers the open link, or null when it did not open.
inline std::shared_ptr<Velaro> openSignedInLink(GetData& session, testsupport::TestServer& server,
                                                const QString& me) {
    session.setSocketServerHost(server.host());
    session.setSocketServerPort(server.wsPort());
    session.setAccessTokenLiveTime(platform::nowSeconds() + 7 * 86400.0);
    session.setStrHttpToken(QStringLiteral("token-1"));
    session.setIsUserDisconnent(false);
    session.setIsVerifying(false);
    session.setIsLogin_ing(false);
    session.setServerIsRepaired(false);
    session.setIsLogined(true);
    session.setDownContactListFlag(2);

    server.replyTo(kConnectRoute, ok());
    server.replyTo(kUserDetailRoute, ok(QVariantMap{{"user_detail_sync_tag", "ud-2"}}));
    server.replyTo(GetData::kContactsRoute, ok(QVariantMap()));
    server.replyTo(kPushBoxRoute, ok(QVariantMap{{"sync_tag", "s-2"}}));
    server.replyTo(GetData::kConversationRoute, ok(QVariantMap{{"sync_tag", "s-2"}}));
    server.replyTo(GetData::kOnlineRoute, ok(QVariantList()));
    platform::UserDefaults::standard().setBool(false, QStringLiteral("NeedGetAllContact") + me);

    std::shared_ptr<Velaro> link = session.newVelaroInstance();
    session.setVelaroInstance(link);
    link->connectToHost(server.host(), server.wsPort());
    if (!server.waitForClient() ||
        !testsupport::waitUntil([&link] { return link->getSocketStatus() == Velaro::Open; }))
        return nullptr;
    return link;
}

}  // namespace linktest
