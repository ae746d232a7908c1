// The push link against the real local server when it is stopped (as a restart does): the
// server closes the link as going away, so the app hears a close rather than finding a dead
// link later, and tells its user at once.
#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "ServerProcess.h"
#include "TestHelpers.h"

using nettest::Recorder;
using testsupport::waitUntil;

TEST(ServerGoingAway, AStoppedServerClosesTheLinkAndTheUserIsTold) {
    testsupport::ServerProcess server;
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    Recorder rec;
    Velaro link(&rec);
    link.connectToHost(QStringLiteral("127.0.0.1"), server.wsPort());
    ASSERT_TRUE(waitUntil([&] { return link.getSocketStatus() == Velaro::Open; }));

    server.stop();
    ASSERT_TRUE(waitUntil([&] { return !rec.disconnects.isEmpty(); }));
    testsupport::spin(50);
    ASSERT_EQ(rec.disconnects.size(), 1);
    EXPECT_FALSE(rec.disconnects[0].has_value()) << "a close, not a failure: "
                                                 << rec.disconnects[0].value_or(VelaroError{}).description.toStdString();
    EXPECT_EQ(rec.toasts, QStringList{Velaro::kDisconnectedToast});
    EXPECT_EQ(rec.logoutFailed, QList<bool>{false}) << "going away is no forced logout";
}
