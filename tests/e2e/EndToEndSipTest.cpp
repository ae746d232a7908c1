// The SIP cores of two app processes at a real registrar: the local server names the registrar
// in its login reply and writes its credentials; each user's SIP manager registers with the
// login hash; a core whose user is in an ordinary phone call answers Busy; a wrong hash is
// refused. Calls as users make them, through the screens, are EndToEndCallsTest's.
#include "E2eFixture.h"
#include "client/Linphone/LinphoneManager.h"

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

using EndToEndSipTest = e2e::EndToEndSipFixture;

TEST_F(EndToEndSipTest, ABusyPhoneRefusesACallAtTheCore) {
    auto users = loggedInTogether({1, 2});
    DriverProcess& one = *users[0];
    DriverProcess& two = *users[1];
    ASSERT_TRUE(registered(one, LinphoneManager::RegOk));
    ASSERT_TRUE(registered(two, LinphoneManager::RegOk));
    // During an ordinary phone call the callee's core answers Busy and shows nothing.
    two.command(QStringLiteral("sip_phone_call on"));
    ASSERT_TRUE(two.waitFor(QStringLiteral("sip_phone_call")));
    one.command(QStringLiteral("sip_call 1002"));
    const auto refused = one.waitFor(QStringLiteral("sip_call"), stateIs(LinphoneManager::CallError), kSipWaitMs);
    ASSERT_TRUE(refused) << callStates(one).toStdString();
    EXPECT_EQ(refused->value(QStringLiteral("reason")).toInt(), 486) << registrar.output().toStdString();
    EXPECT_TRUE(one.waitFor(QStringLiteral("sip_call"), stateIs(LinphoneManager::CallReleased), kSipWaitMs));
    EXPECT_EQ(two.count(QStringLiteral("sip_call"), stateIs(LinphoneManager::CallIncomingReceived)), 0);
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
