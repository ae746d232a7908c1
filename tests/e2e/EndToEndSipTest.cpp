// SIP calls between two app processes through a real registrar: the local server names the
// registrar in its login reply and writes its credentials; each user's SIP manager registers
// with the login hash, calls, answers, and both sides reach running media (the cores speak from
// and record to files); a user in an ordinary phone call is busy; a wrong hash is refused.
#include "E2eFixture.h"
#include "KamailioProcess.h"
#include "Tools/Linphone/LinphoneManager.h"

namespace {

using e2e::DriverProcess;

constexpr int kSipWaitMs = 20000;

// The call events a driver reported, as "state/reason" texts, for failure messages.
QString callStates(const DriverProcess& d) {
    QStringList out;
    for (const QVariantMap& e : d.events)
        if (e.value(QStringLiteral("event")) == QLatin1String("sip_call"))
            out << QStringLiteral("%1/%2 %3").arg(e.value(QStringLiteral("state")).toString(),
                                                  e.value(QStringLiteral("reason")).toString(),
                                                  e.value(QStringLiteral("message")).toString());
    return out.join(QStringLiteral(", "));
}

auto stateIs(int state) {
    return [state](const QVariantMap& e) { return e.value(QStringLiteral("state")).toInt() == state; };
}

class EndToEndSipTest : public e2e::EndToEndFixture {
protected:
    void SetUp() override {
        ASSERT_FALSE(testsupport::KamailioProcess::program().isEmpty()) << "kamailio is not installed (scripts/install-deps.sh)";
        ASSERT_TRUE(server.start({QStringLiteral("--sip"), registrar.hostPort(), QStringLiteral("--sip-dir"),
                                  registrar.dbDir()}))
            << server.output().toStdString();
        ASSERT_TRUE(registrar.start()) << registrar.output().toStdString();
    }

    // Starts the user's SIP manager and waits for its registration to end in `state`.
    e2e::Waited registered(DriverProcess& d, int state, const QString& hash = QString()) {
        d.command(hash.isEmpty() ? QStringLiteral("sip_start") : QStringLiteral("sip_start ") + hash);
        return d.waitFor(QStringLiteral("sip_registration"), stateIs(state), kSipWaitMs);
    }

    testsupport::KamailioProcess registrar;
};

TEST_F(EndToEndSipTest, TwoUsersCallThroughTheRegistrarAndABusyPhoneRefuses) {
    auto users = loggedInTogether({1, 2});
    DriverProcess& one = *users[0];
    DriverProcess& two = *users[1];
    ASSERT_TRUE(registered(one, LinphoneManager::RegOk));
    ASSERT_TRUE(registered(two, LinphoneManager::RegOk));

    one.command(QStringLiteral("sip_call 1002"));
    const auto ringing = two.waitFor(QStringLiteral("sip_call"), stateIs(LinphoneManager::CallIncomingReceived), kSipWaitMs);
    ASSERT_TRUE(ringing) << callStates(one).toStdString() << registrar.output().right(3000).toStdString();
    EXPECT_EQ(ringing->value(QStringLiteral("peer")).toString(), QStringLiteral("1001"));
    two.command(QStringLiteral("sip_answer"));
    ASSERT_TRUE(one.waitFor(QStringLiteral("sip_call"), stateIs(LinphoneManager::CallStreamsRunning), kSipWaitMs));
    ASSERT_TRUE(two.waitFor(QStringLiteral("sip_call"), stateIs(LinphoneManager::CallStreamsRunning), kSipWaitMs));
    // The caller saw the call's way: placed, in progress, ringing, connected, running.
    QList<int> seen;
    for (const QVariantMap& e : one.events)
        if (e.value(QStringLiteral("event")) == QLatin1String("sip_call")) seen << e.value(QStringLiteral("state")).toInt();
    EXPECT_EQ(seen.mid(0, 5), (QList<int>{2, 3, 4, 6, 7}));

    one.command(QStringLiteral("sip_hangup"));
    ASSERT_TRUE(one.waitFor(QStringLiteral("sip_call"), stateIs(LinphoneManager::CallReleased), kSipWaitMs));
    ASSERT_TRUE(two.waitFor(QStringLiteral("sip_call"), stateIs(LinphoneManager::CallEnd), kSipWaitMs));
    ASSERT_TRUE(two.waitFor(QStringLiteral("sip_call"), stateIs(LinphoneManager::CallReleased), kSipWaitMs));

    // During an ordinary phone call the callee's core answers Busy and shows nothing.
    const int ringsBefore = two.count(QStringLiteral("sip_call"), stateIs(LinphoneManager::CallIncomingReceived));
    two.command(QStringLiteral("sip_phone_call on"));
    ASSERT_TRUE(two.waitFor(QStringLiteral("sip_phone_call")));
    const int releasedBefore = one.count(QStringLiteral("sip_call"), stateIs(LinphoneManager::CallReleased));
    one.command(QStringLiteral("sip_call 1002"));
    const auto refused = one.waitFor(QStringLiteral("sip_call"), stateIs(LinphoneManager::CallError), kSipWaitMs);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->value(QStringLiteral("reason")).toInt(), 486);
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return one.count(QStringLiteral("sip_call"), stateIs(LinphoneManager::CallReleased)) > releasedBefore; },
        kSipWaitMs));
    EXPECT_EQ(two.count(QStringLiteral("sip_call"), stateIs(LinphoneManager::CallIncomingReceived)), ringsBefore);
}

TEST_F(EndToEndSipTest, AnAppStartedAgainAfterACrashRegistersAndIsCalled) {
    auto users = loggedInTogether({1, 2});
    DriverProcess& one = *users[0];
    DriverProcess& two = *users[1];
    ASSERT_TRUE(registered(one, LinphoneManager::RegOk));
    ASSERT_TRUE(registered(two, LinphoneManager::RegOk));
    // Killed: its registration stays behind at the registrar, on a port nobody listens on.
    two.stop();
    ASSERT_TRUE(two.start(server.httpPort()));
    ASSERT_TRUE(two.login(e2e::phoneOf(2), QStringLiteral("123456")));
    ASSERT_TRUE(registered(two, LinphoneManager::RegOk));
    one.command(QStringLiteral("sip_call 1002"));
    ASSERT_TRUE(two.waitFor(QStringLiteral("sip_call"), stateIs(LinphoneManager::CallIncomingReceived), kSipWaitMs))
        << callStates(one).toStdString();
    one.command(QStringLiteral("sip_hangup"));
    EXPECT_TRUE(two.waitFor(QStringLiteral("sip_call"), stateIs(LinphoneManager::CallReleased), kSipWaitMs));
}

TEST_F(EndToEndSipTest, AWrongHashIsRefusedAndPlacesNoCall) {
    auto users = loggedInTogether({2, 3});
    DriverProcess& two = *users[0];
    DriverProcess& three = *users[1];
    ASSERT_TRUE(registered(two, LinphoneManager::RegOk));
    const auto failed = registered(three, LinphoneManager::RegFailed, QStringLiteral("0000000000000000000000000000000000000000"));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->value(QStringLiteral("message")).toString(), QStringLiteral("Forbidden"));

    three.command(QStringLiteral("sip_call 1002"));
    const auto ended = three.waitFor(QStringLiteral("sip_call"), stateIs(LinphoneManager::CallError), kSipWaitMs);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->value(QStringLiteral("reason")).toInt(), 403);
    EXPECT_EQ(two.count(QStringLiteral("sip_call")), 0);
}

}  // namespace
