// Calls through the SIP manager with SIPp as the peer: a placed call runs its states to the end,
// a call that comes in is taken and runs, and one that comes in during an ordinary phone call is
// refused as busy without a word to the listeners.
#include <gtest/gtest.h>

#include "AlertChecks.h"
#include "SipTestSupport.h"
#include "Tools/GetData/GetData.h"

namespace {

using siptest::kLoginHash;
using siptest::SipTest;
using testsupport::SippProcess;

TEST_F(SipTest, APlacedCallRunsItsStatesToTheEnd) {
    SippProcess peer;
    ASSERT_TRUE(peer.start(QStringLiteral("callee.xml"),
                           {QStringLiteral("user"), QStringLiteral("1001"), QStringLiteral("pass"), kLoginHash,
                            QStringLiteral("realm"), QStringLiteral("127.0.0.1")},
                           100));
    ASSERT_TRUE(startCore());
    setAccount(QStringLiteral("1001"), peer.hostPort(), kLoginHash);
    ASSERT_TRUE(waitRegistration(LinphoneManager::RegOk));

    LinphoneManager::instance().call(QStringLiteral("1002"), QString(), false);
    ASSERT_TRUE(waitCall(LinphoneManager::CallStreamsRunning)) << peer.output().toStdString();
    EXPECT_TRUE(peer.messages().contains(QLatin1String("INVITE sip:1002@127.0.0.1")));
    linphone_call_terminate(linphone_core_get_current_call(LinphoneManager::getLc()));
    ASSERT_TRUE(waitCall(LinphoneManager::CallReleased)) << peer.output().toStdString();
    EXPECT_EQ(calls, (QList<int>{LinphoneManager::CallOutgoingInit, LinphoneManager::CallOutgoingProgress,
                                 LinphoneManager::CallOutgoingRinging, LinphoneManager::CallConnected,
                                 LinphoneManager::CallStreamsRunning, LinphoneManager::CallEnd,
                                 LinphoneManager::CallReleased}));
    EXPECT_EQ(linphone_core_get_calls_nb(LinphoneManager::getLc()), 0);
}

TEST_F(SipTest, ACallThatComesInIsTakenAndRuns) {
    ASSERT_TRUE(startCore());
    SippProcess peer;
    ASSERT_TRUE(peer.startClient(QStringLiteral("caller.xml"), QStringLiteral("127.0.0.1:%1").arg(sipTcpPort()),
                                 {}, 1));
    ASSERT_TRUE(waitCall(LinphoneManager::CallIncomingReceived));
    ASSERT_NE(lastCall, nullptr);
    LinphoneManager::instance().acceptCall(lastCall);
    ASSERT_TRUE(waitCall(LinphoneManager::CallStreamsRunning));
    linphone_call_terminate(linphone_core_get_current_call(LinphoneManager::getLc()));
    ASSERT_TRUE(waitCall(LinphoneManager::CallReleased));
    EXPECT_EQ(peer.waitForExit(), 0) << peer.messages().toStdString();
    EXPECT_EQ(calls.first(), int(LinphoneManager::CallIncomingReceived));
}

TEST_F(SipTest, ACallDuringAPhoneCallIsRefusedBusyUnseen) {
    ASSERT_TRUE(startCore());
    GetData::data().setIsSystemPhoneCalling(true);
    SippProcess peer;
    ASSERT_TRUE(peer.startClient(QStringLiteral("caller_busy.xml"), QStringLiteral("127.0.0.1:%1").arg(sipTcpPort()),
                                 {}, 1));
    EXPECT_EQ(peer.waitForExit(), 0) << peer.messages().toStdString();
    ASSERT_TRUE(waitCall(LinphoneManager::CallReleased));
    GetData::data().setIsSystemPhoneCalling(false);
    EXPECT_FALSE(calls.contains(LinphoneManager::CallIncomingReceived));
    EXPECT_TRUE(calls.contains(LinphoneManager::CallEnd));
    EXPECT_TRUE(peer.messages().contains(QLatin1String("SIP/2.0 486")));
}

}  // namespace
