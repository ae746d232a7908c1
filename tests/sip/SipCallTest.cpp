// Calls through the SIP manager with SIPp as the peer: a placed call runs its states to the end,
// also after the sound server went and came back, a call that comes in is taken and runs, and
// one that comes in during an ordinary phone call is refused as busy without a word to the
// listeners.
#include <gtest/gtest.h>

#include <QtCore/QScopeGuard>

#include "AlertChecks.h"
#include "SipTestSupport.h"
#include "SoundServerProcess.h"
#include "client/GetData/GetData.h"
#include "client/Linphone/Utils/SoundServerWatch.h"
#include "ui/Application.h"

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

// The sound server the core plays and records through goes away and a new one starts: the core
// starts afresh each time (no call runs), and a call it then places rings back on the new server
// and runs. A core kept from before would ring back on the server that went, and end the process.
TEST_F(SipTest, TheCoreFollowsItsSoundServerGoingAndComingBack) {
    ASSERT_TRUE(testsupport::SoundServerProcess::installed()) << "PulseAudio is not installed (scripts/install-deps.sh)";
    testsupport::SoundServerProcess sound;
    ASSERT_TRUE(sound.start()) << sound.output().toStdString();
    const QByteArray oldServer = qgetenv("PULSE_SERVER");
    const auto restore = qScopeGuard([&] {
        LinphoneManager::instance().destroyLibLinphone();
        if (oldServer.isNull()) qunsetenv("PULSE_SERVER");
        else qputenv("PULSE_SERVER", oldServer);
    });
    qputenv("PULSE_SERVER", sound.address().toUtf8());
    ASSERT_TRUE(startCore());
    const auto coresMade = [this] { return int(coreUpdates.size() - coreUpdates.count(0)); };
    ASSERT_EQ(coresMade(), 1);

    sound.stop();
    ASSERT_TRUE(testsupport::waitUntil([&] { return coresMade() == 2; }, 10000)) << "no new core once the sound server went";
    ASSERT_TRUE(sound.start()) << sound.output().toStdString();
    ASSERT_TRUE(testsupport::waitUntil([&] { return coresMade() == 3; }, 10000)) << "no new core once a sound server answered";
    // Nothing changes while the server stays.
    testsupport::spin(2 * SoundServerWatch::kRetryMs);
    EXPECT_EQ(coresMade(), 3);

    SippProcess peer;
    ASSERT_TRUE(peer.start(QStringLiteral("callee.xml"),
                           {QStringLiteral("user"), QStringLiteral("1001"), QStringLiteral("pass"), kLoginHash,
                            QStringLiteral("realm"), QStringLiteral("127.0.0.1")},
                           100));
    setAccount(QStringLiteral("1001"), peer.hostPort(), kLoginHash);
    ASSERT_TRUE(waitRegistration(LinphoneManager::RegOk));
    LinphoneManager::instance().call(QStringLiteral("1002"), QString(), false);
    ASSERT_TRUE(waitCall(LinphoneManager::CallStreamsRunning)) << peer.output().toStdString();
    EXPECT_TRUE(calls.contains(LinphoneManager::CallOutgoingRinging));
    linphone_call_terminate(linphone_core_get_current_call(LinphoneManager::getLc()));
    ASSERT_TRUE(waitCall(LinphoneManager::CallReleased)) << peer.output().toStdString();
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
    // Muting goes through the manager, which asks for the core first.
    EXPECT_TRUE(LinphoneManager::setMicrophoneMuted(true));
    EXPECT_TRUE(LinphoneManager::isMicrophoneMuted());
    EXPECT_TRUE(LinphoneManager::setMicrophoneMuted(false));
    // The core runs the streams once it has answered; the hang-up waits for the caller's ACK, as
    // its scenario expects the BYE after it.
    ASSERT_TRUE(peer.waitForMessage(QStringLiteral("ACK sip:"))) << peer.messages().toStdString();
    linphone_call_terminate(linphone_core_get_current_call(LinphoneManager::getLc()));
    ASSERT_TRUE(waitCall(LinphoneManager::CallReleased));
    EXPECT_EQ(peer.waitForExit(), 0) << peer.messages().toStdString();
    LinphoneManager::instance().destroyLibLinphone();
    EXPECT_FALSE(LinphoneManager::setMicrophoneMuted(true)) << "no core, nothing to mute";
    EXPECT_FALSE(LinphoneManager::isMicrophoneMuted());
    EXPECT_EQ(calls.first(), int(LinphoneManager::CallIncomingReceived));
}

TEST_F(SipTest, DestroyingTheCoreInACallEndsTheCallForThePeerToo) {
    ASSERT_TRUE(startCore());
    SippProcess peer;
    ASSERT_TRUE(peer.startClient(QStringLiteral("caller.xml"), QStringLiteral("127.0.0.1:%1").arg(sipTcpPort()),
                                 {}, 1));
    ASSERT_TRUE(waitCall(LinphoneManager::CallIncomingReceived));
    // The callee may send its BYE only once the caller has acknowledged the answer: the core
    // goes while the call is confirmed, not while the caller (slow on a busy machine) has
    // yet to send its ACK.
    static bool acknowledged;
    acknowledged = false;
    LinphoneCallCbs* heard = linphone_factory_create_call_cbs(linphone_factory_get());
    linphone_call_cbs_set_ack_processing(heard, [](LinphoneCall*, LinphoneHeaders*, bool_t received) {
        if (received) acknowledged = true;
    });
    linphone_call_add_callbacks(lastCall, heard);
    linphone_call_cbs_unref(heard);
    LinphoneManager::instance().acceptCall(lastCall);
    ASSERT_TRUE(waitCall(LinphoneManager::CallStreamsRunning));
    ASSERT_TRUE(testsupport::waitUntil([] { return acknowledged; }, 10000)) << peer.output().toStdString();
    LinphoneManager::instance().destroyLibLinphone();
    EXPECT_FALSE(LinphoneManager::isLcReady());
    EXPECT_TRUE(calls.contains(LinphoneManager::CallEnd));
    EXPECT_TRUE(calls.contains(LinphoneManager::CallReleased));
    EXPECT_EQ(peer.waitForExit(), 0) << peer.output().toStdString();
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

TEST_F(SipTest, InTheBackgroundACallIsAnnouncedAndAMissedOneToo) {
    auto& app = platform::Application::shared();
    app.clearDeliveredNotifications();
    ASSERT_TRUE(startCore());
    // In the foreground a ringing call announces nothing.
    {
        SippProcess peer;
        ASSERT_TRUE(peer.startClient(QStringLiteral("caller_cancel.xml"),
                                     QStringLiteral("127.0.0.1:%1").arg(sipTcpPort()), {}, 1));
        ASSERT_TRUE(waitCall(LinphoneManager::CallReleased));
        EXPECT_EQ(peer.waitForExit(), 0) << peer.output().toStdString();
        EXPECT_TRUE(app.deliveredNotifications().isEmpty());
    }
    calls.clear();
    app.updateState(false, true);
    ASSERT_EQ(app.state(), platform::ApplicationState::Background);
    SippProcess peer;
    ASSERT_TRUE(peer.startClient(QStringLiteral("caller_cancel.xml"), QStringLiteral("127.0.0.1:%1").arg(sipTcpPort()),
                                 {}, 1));
    ASSERT_TRUE(waitCall(LinphoneManager::CallReleased));
    EXPECT_EQ(peer.waitForExit(), 0) << peer.output().toStdString();
    app.updateState(true, false);
    const auto shown = app.deliveredNotifications();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].title, QStringLiteral("您有Pellion电话呼入"));
    EXPECT_EQ(shown[1].title, QStringLiteral("您有一通未接Pellion电话 来自SIPp"));
    app.clearDeliveredNotifications();
}

TEST_F(SipTest, OnMobileDataAWifiOnlyAccountUnregistersUntilWifiReturns) {
    ASSERT_TRUE(startCore());
    LinphoneManager& m = LinphoneManager::instance();
    m.lpConfigSetBool(true, QStringLiteral("wifi_only_preference"));
    m.lpConfigSetInt(600, QStringLiteral("default_expires"));
    setAccount(QStringLiteral("1001"), QStringLiteral("127.0.0.1:9"), kLoginHash);
    LinphoneAccount* account = linphone_core_get_default_account(LinphoneManager::getLc());
    ASSERT_NE(account, nullptr);
    auto expires = [&] { return linphone_account_params_get_expires(linphone_account_get_params(account)); };
    EXPECT_EQ(m.connectivity(), LinphoneManager::Wifi);

    platform::Reachability::shared().setStatusForTesting(platform::Reachability::ReachableViaWWAN);
    EXPECT_EQ(m.connectivity(), LinphoneManager::WWAN);
    EXPECT_EQ(expires(), 0);
    platform::Reachability::shared().setStatusForTesting(platform::Reachability::ReachableViaWiFi);
    EXPECT_EQ(m.connectivity(), LinphoneManager::Wifi);
    EXPECT_EQ(expires(), 600);
    platform::Reachability::shared().setStatusForTesting(platform::Reachability::NotReachable);
    EXPECT_EQ(m.connectivity(), LinphoneManager::NoNetwork);
    EXPECT_FALSE(linphone_core_is_network_reachable(LinphoneManager::getLc()));
}

}  // namespace
