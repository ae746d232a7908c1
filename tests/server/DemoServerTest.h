#pragma once
// A test fixture holding a pellion-server process and its demo users signed in on it: the
// sign-in, the request with the caller's uid and the reply's code written once for the route
// tests that play several users against the real server.
#include <gtest/gtest.h>

#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

#include "ServerProcess.h"
#include "ServerTestClient.h"

namespace servertest {

class DemoServerTest : public ::testing::Test {
protected:
    using User = SignedInUser;

    // Starts the server with `extra` arguments; a server that does not start fails the test.
    void start(const QStringList& extra = {}) { ASSERT_TRUE(server.start(extra)) << server.output().toStdString(); }
    // Demo user n (phone 138000000nn) logged in, with a connected link; a user whose link did
    // not connect has no uid, so that his first request fails visibly.
    User user(int n) { return signInDemoUser(server.httpPort(), server.wsPort(), n); }
    // `route` asked over the user's link with his uid; an empty map when nothing came back.
    static QVariantMap call(User& u, const QString& route, QVariantMap body) {
        body.insert(QStringLiteral("my_uid"), u.uid);
        return u.link->request(route, body).value_or(QVariantMap());
    }
    static int code(const QVariantMap& reply) { return reply.value(QStringLiteral("code")).toInt(); }

    testsupport::ServerProcess server;
};

}  // namespace servertest
