// Without the network library the program still runs: every request and link fails, once, on a
// later turn of the event loop, and says why.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>

#include "TestHelpers.h"
#include "net/Net.h"

namespace {

using platform::NetAccess;
using platform::NetReply;
using platform::NetRequest;
using platform::NetWebSocket;

// Takes the network module out for one scope. replaceNetModule hands back the module it replaced,
// and the destructor puts that one in again, even when an ASSERT leaves the test early, so later
// tests find the library as it was.
struct WithoutTheLibrary {
    WithoutTheLibrary() : loaded(platform::replaceNetModule(nullptr)) {}
    ~WithoutTheLibrary() { platform::replaceNetModule(loaded); }
    const platform::NetModule* loaded;
};

TEST(NetWithoutLibrary, RequestsLinksAndLookupsFailOnceAndSaySo) {
    WithoutTheLibrary without;
    NetAccess access;
    NetReply* reply = access.get(NetRequest(QUrl(QStringLiteral("http://127.0.0.1:9/x"))));
    int finished = 0;
    // Connecting after get() is early enough only because the failure comes on a later turn of the
    // loop; a failure raised inside get() would be missed here.
    QObject::connect(reply, &NetReply::finished, [&] { ++finished; });
    EXPECT_EQ(finished, 0);  // not within the call
    ASSERT_TRUE(testsupport::waitUntil([&] { return finished > 0; }));
    reply->abort();  // after the end: nothing more
    QCoreApplication::processEvents();
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(reply->isFinished());
    EXPECT_NE(reply->error(), NetReply::NoError);
    EXPECT_TRUE(reply->errorString().contains(QStringLiteral("network library")));
    EXPECT_FALSE(reply->httpStatus().isValid());
    EXPECT_TRUE(reply->readAll().isEmpty());
    delete reply;

    NetWebSocket socket(1024);
    int errors = 0, ends = 0;
    QObject::connect(&socket, &NetWebSocket::errorOccurred, [&] { ++errors; });
    QObject::connect(&socket, &NetWebSocket::disconnected, [&] { ++ends; });
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:9")));
    // The wait is for disconnected, and errors is read straight after it, so the error has to be
    // reported no later than the end of the link.
    ASSERT_TRUE(testsupport::waitUntil([&] { return ends > 0; }));
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(socket.errorString().contains(QStringLiteral("network library")));

    QObject context;
    int lookups = 0;
    // Starts with a dummy entry, so the empty list expected below must have been assigned by the
    // callback.
    QStringList found{QStringLiteral("not yet")};
    platform::lookupHost(QStringLiteral("localhost"), &context, [&](const QStringList& addresses) {
        ++lookups;
        found = addresses;
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return lookups > 0; }));
    EXPECT_TRUE(found.isEmpty());
    // Nothing is fetched without the library; a literal address is then taken the strictest way.
    EXPECT_EQ(platform::hostKind(QStringLiteral("8.8.8.8")), platform::NetHostKind::LocalAddress);
}

TEST(NetHostKind, LiteralAddressesByKind) {
    const struct {
        const char* host;
        platform::NetHostKind kind;
    } cases[] = {
        {"example.org", platform::NetHostKind::Name},
        {"8.8.8.8", platform::NetHostKind::OutsideAddress},
        {"2001:4860:4860::8888", platform::NetHostKind::OutsideAddress},
        {"127.0.0.1", platform::NetHostKind::LocalAddress},
        {"10.1.2.3", platform::NetHostKind::LocalAddress},
        {"172.16.0.1", platform::NetHostKind::LocalAddress},
        {"192.168.1.1", platform::NetHostKind::LocalAddress},
        {"169.254.1.1", platform::NetHostKind::LocalAddress},
        {"100.64.0.1", platform::NetHostKind::LocalAddress},
        {"0.0.0.0", platform::NetHostKind::LocalAddress},
        {"::1", platform::NetHostKind::LocalAddress},
        {"::", platform::NetHostKind::LocalAddress},
        {"fe80::1", platform::NetHostKind::LocalAddress},
        {"fd00::1", platform::NetHostKind::LocalAddress},
        {"::ffff:192.168.0.1", platform::NetHostKind::LocalAddress},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::hostKind(QString::fromLatin1(c.host)), c.kind) << c.host;
}

}  // namespace
