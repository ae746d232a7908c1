// In-app calls between two app processes through their screens and a real registrar: the
// caller taps the call button of the chat, the callee's incoming-call alert names him, "接受"
// connects both call screens through the registrar, the caller's "结束通话" ends the callee's
// screen, and both call logs hold the call; a callee in an ordinary phone call ends the call
// with its own status; an app started again after a crash is rung through its alert. SIPp
// stands for what two apps cannot show: a SIP phone other than the app, signed in at the
// registrar as a user, is turned away as busy without an alert; one that calls a caller during
// the set-up, or is left ringing during a call, leaves that call its state (a third caller
// still meets busy); one that calls a signed-in user outside any call is turned away busy too.
// A callee who never answers ends the caller's screen after the connection wait. Both cores
// start at the sign-in: the first call loads and registers nothing, and the registrar's log
// follows it. A logout and a login by hand keep what only this device holds: the call log and
// the notice lines. A window whose local servers (the sound server too) were stopped and started
// again under it calls and is called as before. A machine without a sound server, so without a
// microphone, is told so in the app's language when it places a call, not at the sign-in.
#include <QtCore/QCryptographicHash>
#include <QtCore/QElapsedTimer>

#include <cstdio>

#include "E2eFixture.h"
#include "SippProcess.h"
#include "SoundServerProcess.h"
#include "client/Linphone/LinphoneManager.h"

namespace {

using e2e::DriverProcess;

constexpr int kCallWaitMs = 30000;

auto screenStatus(const QString& status) {
    return [status](const QVariantMap& e) { return e.value(QStringLiteral("status")).toString() == status; };
}
auto screenGone() {
    return [](const QVariantMap& e) { return !e.value(QStringLiteral("on_top")).toBool(); };
}
auto sipState(int state) {
    return [state](const QVariantMap& e) { return e.value(QStringLiteral("state")).toInt() == state; };
}
auto alertNaming(const QString& name) {
    return [name](const QVariantMap& e) { return e.value(QStringLiteral("text")).toString().contains(name); };
}
auto logRows(int n) {
    return [n](const QVariantMap& e) { return e.value(QStringLiteral("rows")).toList().size() == n; };
}

// What a driver's screens showed, for failure messages.
QString shown(const DriverProcess& d) {
    QStringList out;
    for (const QVariantMap& e : d.events) {
        const QString name = e.value(QStringLiteral("event")).toString();
        if (name == QLatin1String("call_screen"))
            out << QStringLiteral("screen:") + e.value(QStringLiteral("status")).toString();
        else if (name == QLatin1String("call_alert"))
            out << QStringLiteral("alert:") + e.value(QStringLiteral("text")).toString();
        else if (name == QLatin1String("call_sip"))
            out << QStringLiteral("sip:") + e.value(QStringLiteral("state")).toString();
        else if (name == QLatin1String("call_refused"))
            out << QStringLiteral("refused:") + e.value(QStringLiteral("message")).toString();
        else if (name == QLatin1String("alert") || name == QLatin1String("error"))
            out << name + QLatin1Char(':') + e.value(QStringLiteral("text")).toString();
        else if (name == QLatin1String("alert_shown"))
            out << QStringLiteral("alert_shown:%1/%2").arg(e.value(QStringLiteral("title")).toString(),
                                                         e.value(QStringLiteral("message")).toString());
    }
    return out.join(QStringLiteral(", "));
}

class EndToEndCallsTest : public e2e::EndToEndSipFixture {
protected:
    // A driver for demo user n whose sound server is at `sound` (a PULSE_SERVER address),
    // logged in.
    std::unique_ptr<DriverProcess> loggedInWithSound(int n, const QString& sound) {
        auto driver = std::make_unique<DriverProcess>(homes.path() + QStringLiteral("/user%1").arg(n));
        driver->environment.insert(QStringLiteral("PULSE_SERVER"), sound);
        EXPECT_TRUE(driver->start(server.httpPort()));
        EXPECT_TRUE(driver->login(e2e::phoneOf(n), QStringLiteral("123456")));
        return driver;
    }
    // Whether the registrar (this run of it) logged a registration of the user.
    bool registeredAtRegistrar(int n) {
        return testsupport::waitUntil(
            [&] { return registrar.output().contains(QStringLiteral("REGISTER %1 from ").arg(e2e::uidOf(n))); }, kCallWaitMs);
    }
    // 2 answers the call ringing on his alert, both talk, 1 hangs up: both screens end.
    void answeredAndEnded(DriverProcess& one, DriverProcess& two) {
        two.command(QStringLiteral("call-answer 接受"));
        ASSERT_TRUE(one.waitFor(QStringLiteral("call_screen"), screenStatus(QStringLiteral("通话中...")), kCallWaitMs))
            << shown(one).toStdString();
        ASSERT_TRUE(two.waitFor(QStringLiteral("call_screen"), screenStatus(QStringLiteral("通话中...")), kCallWaitMs))
            << shown(two).toStdString();
        one.command(QStringLiteral("call-hangup"));
        ASSERT_TRUE(two.waitFor(QStringLiteral("call_screen"), screenStatus(QStringLiteral("通话结束!")), kCallWaitMs))
            << shown(two).toStdString();
        ASSERT_TRUE(one.waitFor(QStringLiteral("call_screen"), screenGone(), kCallWaitMs));
        ASSERT_TRUE(two.waitFor(QStringLiteral("call_screen"), screenGone(), kCallWaitMs));
    }
    // 1 calls 李明 (2) from their chat, 2 answers on his alert, both talk, 1 hangs up.
    void callAnsweredAndEnded(DriverProcess& one, DriverProcess& two) {
        one.command(QStringLiteral("call-chat 李明"));
        ASSERT_TRUE(two.waitFor(QStringLiteral("call_alert"), alertNaming(QStringLiteral("王建国")), kCallWaitMs))
            << shown(one).toStdString() << " / " << shown(two).toStdString();
        answeredAndEnded(one, two);
    }

    // Users 1 and 2 logged in, their call screens installed and watched.
    std::vector<std::unique_ptr<DriverProcess>> twoWatching() {
        auto users = loggedInTogether({1, 2});
        for (const auto& d : users) EXPECT_TRUE(watching(*d));
        return users;
    }
    static bool watching(DriverProcess& d, bool microphone = true) {
        return bool(d.ask(microphone ? QStringLiteral("call-watch") : QStringLiteral("call-watch no-microphone"),
                          QStringLiteral("call_watching")));
    }
    // A SIP phone that is not the app, signed in at the registrar with demo user `from`'s
    // credentials (the registrar's password is the login hash), runs the scenario against `to`.
    bool startForeignPhone(testsupport::SippProcess& phone, const char* scenario, int from, int to) {
        const QString loginHash =
            QString::fromLatin1(QCryptographicHash::hash(QByteArrayLiteral("123456"), QCryptographicHash::Sha1).toHex());
        phone.signInAs(e2e::uidOf(from), loginHash);
        return phone.startClient(QLatin1String(scenario), registrar.hostPort(),
                                 {QStringLiteral("user"), e2e::uidOf(from), QStringLiteral("callee"), e2e::uidOf(to)});
    }
};

// As `run.sh --stop-server` and a window opened after it do: the server, the registrar and the
// silent sound server stop under a signed-in window and start again. That window's SIP core had
// its sound devices on the sound server that went; it rings back and rings on the new one.
TEST_F(EndToEndCallsTest, AWindowWhoseServersAndSoundServerStartedAgainCallsAndIsCalled) {
    ASSERT_TRUE(testsupport::SoundServerProcess::installed()) << "PulseAudio is not installed (scripts/install-deps.sh)";
    testsupport::SoundServerProcess sound;
    ASSERT_TRUE(sound.start()) << sound.output().toStdString();
    auto one = loggedInWithSound(1, sound.address());
    ASSERT_TRUE(registeredAtRegistrar(1)) << registrar.output().toStdString();

    server.stop();
    registrar.stop();
    sound.stop();
    ASSERT_TRUE(one->waitFor(QStringLiteral("disconnected")));
    const int connectedBefore = one->count(QStringLiteral("connected"));
    ASSERT_TRUE(server.restart({QStringLiteral("--sip"), registrar.hostPort(), QStringLiteral("--sip-dir"), registrar.dbDir()}))
        << server.output().toStdString();
    ASSERT_TRUE(registrar.start()) << registrar.output().toStdString();
    ASSERT_TRUE(sound.start()) << sound.output().toStdString();
    // The window opened now, and the one open before, back on the server.
    auto two = loggedInWithSound(2, sound.address());
    one->command(QStringLiteral("foreground"));
    ASSERT_TRUE(one->waitForNth(QStringLiteral("connected"), connectedBefore, e2e::kStepMs));
    ASSERT_TRUE(watching(*one));
    ASSERT_TRUE(watching(*two));
    ASSERT_TRUE(registeredAtRegistrar(1)) << registrar.output().toStdString();
    ASSERT_TRUE(registeredAtRegistrar(2)) << registrar.output().toStdString();

    // 1 calls: his window rings back as 2's rings, and the call connects.
    callAnsweredAndEnded(*one, *two);
    if (HasFatalFailure()) return;

    // 2 calls: 1's window rings with his alert.
    two->command(QStringLiteral("call-chat 王建国"));
    ASSERT_TRUE(one->waitFor(QStringLiteral("call_alert"), alertNaming(QStringLiteral("李明")), kCallWaitMs))
        << shown(*two).toStdString() << " / " << shown(*one).toStdString();
    one->command(QStringLiteral("call-answer 拒绝"));
    ASSERT_TRUE(two->waitFor(QStringLiteral("call_screen"), screenStatus(QStringLiteral("对方拒绝接听!")), kCallWaitMs))
        << shown(*two).toStdString();
}

// A machine without a microphone (as the test machine's SIP core finds it, too): the sign-in
// says nothing over the screen, and the call's start tells the caller, in the app's language,
// that the other side will not hear him; the call still rings the other window.
TEST_F(EndToEndCallsTest, WithoutAMicrophoneTheCallerIsToldAtTheCallNotAtTheSignIn) {
    auto users = loggedInTogether({1, 2});
    DriverProcess* one = users[0].get();
    DriverProcess* two = users[1].get();
    ASSERT_TRUE(watching(*one, false));
    ASSERT_TRUE(watching(*two, false));
    // Both cores started and registered at the sign-in; neither put up an alert.
    ASSERT_TRUE(registeredAtRegistrar(1)) << registrar.output().toStdString();
    ASSERT_TRUE(registeredAtRegistrar(2)) << registrar.output().toStdString();
    for (DriverProcess* d : {one, two})
        EXPECT_EQ(d->count(QStringLiteral("alert_shown")) + d->count(QStringLiteral("alert")), 0) << shown(*d).toStdString();

    one->command(QStringLiteral("call-chat 李明"));
    const QString noMicrophone = QStringLiteral("没有找到麦克风，通话中对方听不到您说话");
    ASSERT_TRUE(one->waitFor(QStringLiteral("alert_shown"), [&](const QVariantMap& e) {
        return e.value(QStringLiteral("message")).toString() == noMicrophone;
    }, kCallWaitMs)) << shown(*one).toStdString();
    ASSERT_TRUE(two->waitFor(QStringLiteral("call_alert"), alertNaming(QStringLiteral("王建国")), kCallWaitMs))
        << shown(*one).toStdString() << " / " << shown(*two).toStdString();
    // Told once, and only the caller.
    EXPECT_EQ(one->count(QStringLiteral("alert_shown")) + one->count(QStringLiteral("alert")), 1) << shown(*one).toStdString();
    EXPECT_EQ(two->count(QStringLiteral("alert_shown")) + two->count(QStringLiteral("alert")), 0) << shown(*two).toStdString();
    two->command(QStringLiteral("call-answer 拒绝"));
    ASSERT_TRUE(one->waitFor(QStringLiteral("call_screen"), screenStatus(QStringLiteral("对方拒绝接听!")), kCallWaitMs))
        << shown(*one).toStdString();
}

TEST_F(EndToEndCallsTest, ACallFromTheChatIsAnsweredThroughTheAlertAndEndsOnBothScreens) {
    auto users = twoWatching();
    DriverProcess& one = *users[0];
    DriverProcess& two = *users[1];

    one.command(QStringLiteral("call-chat 李明"));
    ASSERT_TRUE(one.waitFor(QStringLiteral("call_screen"), [](const QVariantMap& e) {
        return e.value(QStringLiteral("on_top")).toBool();
    })) << shown(one).toStdString();
    // The invitation reaches 2 over the push link; his alert names the caller.
    ASSERT_TRUE(two.waitFor(QStringLiteral("call_alert"), alertNaming(QStringLiteral("王建国")), kCallWaitMs))
        << shown(one).toStdString() << " / " << shown(two).toStdString();
    two.command(QStringLiteral("call-answer 接受"));
    ASSERT_TRUE(one.waitFor(QStringLiteral("call_screen"), screenStatus(QStringLiteral("通话中...")), kCallWaitMs))
        << shown(one).toStdString();
    ASSERT_TRUE(two.waitFor(QStringLiteral("call_screen"), screenStatus(QStringLiteral("通话中...")), kCallWaitMs))
        << shown(two).toStdString();
    EXPECT_TRUE(one.waitFor(QStringLiteral("call_sip"), sipState(LinphoneManager::CallStreamsRunning), kCallWaitMs));
    EXPECT_TRUE(two.waitFor(QStringLiteral("call_sip"), sipState(LinphoneManager::CallStreamsRunning), kCallWaitMs));
    // The caller's core went the call's way: placed, in progress, ringing, connected, running.
    QList<int> states;
    for (const QVariantMap& e : one.events)
        if (e.value(QStringLiteral("event")) == QLatin1String("call_sip")) states << e.value(QStringLiteral("state")).toInt();
    EXPECT_EQ(states.mid(0, 5), (QList<int>{2, 3, 4, 6, 7}));
    // The talk time runs on the caller's screen; after three seconds he hangs up.
    ASSERT_TRUE(one.waitFor(QStringLiteral("call_screen"), [](const QVariantMap& e) {
        return e.value(QStringLiteral("time")).toString() == QLatin1String("00:00:03");
    }, kCallWaitMs));
    one.command(QStringLiteral("call-hangup"));
    ASSERT_TRUE(two.waitFor(QStringLiteral("call_screen"), screenStatus(QStringLiteral("通话结束!")), kCallWaitMs))
        << shown(two).toStdString();
    ASSERT_TRUE(one.waitFor(QStringLiteral("call_screen"), screenGone(), kCallWaitMs));
    ASSERT_TRUE(two.waitFor(QStringLiteral("call_screen"), screenGone(), kCallWaitMs));

    // Each log holds the call once: outgoing for 1, incoming for 2, and the call-history row.
    for (auto [d, type, direction] : {std::tuple{&one, 1, "呼出"}, std::tuple{&two, 2, "呼入"}}) {
        d->command(QStringLiteral("call-log"));
        const auto rows = d->waitFor(QStringLiteral("call_log"), logRows(1), kCallWaitMs);
        ASSERT_TRUE(rows) << shown(*d).toStdString();
        const QVariantMap row = rows->value(QStringLiteral("rows")).toList().first().toMap();
        EXPECT_EQ(row.value(QStringLiteral("type")).toInt(), type);
        EXPECT_TRUE(row.value(QStringLiteral("title")).toString().endsWith(QStringLiteral(" - Pellion电话")));
        EXPECT_TRUE(row.value(QStringLiteral("description")).toString().contains(QString::fromUtf8(direction)));
        const auto history = d->waitFor(QStringLiteral("call_history"));
        ASSERT_TRUE(history);
        EXPECT_TRUE(history->value(QStringLiteral("present")).toBool());
    }
}

TEST_F(EndToEndCallsTest, TheCallLogAndTheNoticeLinesOutlastALogoutAndALoginByHand) {
    auto users = loggedInTogether({1, 2, 4});
    DriverProcess& one = *users[0];
    DriverProcess& two = *users[1];
    DriverProcess& four = *users[2];
    ASSERT_TRUE(watching(one));
    ASSERT_TRUE(watching(two));
    // The line a push brought once: the server keeps no copy of it after the app took it in.
    const QString agreed = QStringLiteral("同意加您为好友");
    const auto noticeShown = [&](const QVariantMap& e) {
        for (const QVariant& row : e.value(QStringLiteral("rows")).toList())
            if (row.toMap().value(QStringLiteral("text")).toString().contains(agreed)) return true;
        return false;
    };
    const auto refusedLogged = [](const QVariantMap& e) {
        const QVariantList rows = e.value(QStringLiteral("rows")).toList();
        return rows.size() == 1 &&
               rows.first().toMap().value(QStringLiteral("description")).toString().endsWith(QStringLiteral("对方拒绝接听"));
    };

    // 1 asks 4 to be his friend (4 wants a verification text), 4 agrees: 1's notice list says so.
    one.command(QStringLiteral("contacts-ask %1 我是王建国").arg(e2e::uidOf(4)));
    const auto asked = one.waitFor(QStringLiteral("asked"), {}, kCallWaitMs);
    ASSERT_TRUE(asked);
    ASSERT_EQ(asked->value(QStringLiteral("code")).toInt(), 200);
    ASSERT_TRUE(four.ask(QStringLiteral("contacts-requests"), QStringLiteral("requests"), [&](const QVariantMap& e) {
        for (const QVariant& r : e.value(QStringLiteral("requests")).toList())
            if (r.toMap().value(QStringLiteral("from")) == e2e::uidOf(1)) return true;
        return false;
    }));
    four.command(QStringLiteral("contacts-accept %1").arg(e2e::uidOf(1)));
    ASSERT_TRUE(one.ask(QStringLiteral("contacts-notice-screen"), QStringLiteral("notice_screen"), noticeShown));

    // 1 calls 2, who refuses: 1's call log holds the call.
    one.command(QStringLiteral("call-chat 李明"));
    ASSERT_TRUE(two.waitFor(QStringLiteral("call_alert"), alertNaming(QStringLiteral("王建国")), kCallWaitMs))
        << shown(one).toStdString() << " / " << shown(two).toStdString();
    two.command(QStringLiteral("call-answer 拒绝"));
    ASSERT_TRUE(one.waitFor(QStringLiteral("call_screen"), screenStatus(QStringLiteral("对方拒绝接听!")), kCallWaitMs))
        << shown(one).toStdString();
    ASSERT_TRUE(one.waitFor(QStringLiteral("call_screen"), screenGone(), kCallWaitMs));
    one.command(QStringLiteral("call-log"));
    ASSERT_TRUE(one.waitFor(QStringLiteral("call_log"), refusedLogged, kCallWaitMs)) << shown(one).toStdString();

    // "更多", "注销", "确定", and the phone and password typed again: both are still shown.
    ASSERT_TRUE(e2e::logOutAndInByHand(one, 1));
    // The log screen reports its rows (none: nothing) before the call-history row's state.
    const int logsBefore = one.count(QStringLiteral("call_log"));
    const int historyBefore = one.count(QStringLiteral("call_history"));
    one.command(QStringLiteral("call-log"));
    ASSERT_TRUE(one.waitForNth(QStringLiteral("call_history"), historyBefore, kCallWaitMs)) << shown(one).toStdString();
    const auto log = one.waitForNth(QStringLiteral("call_log"), logsBefore, 0);
    EXPECT_TRUE(log && refusedLogged(*log)) << "the call log shows " << (log ? log->value(QStringLiteral("rows")).toList().size() : 0)
                                            << " rows";
    // After the call log, whose step waits for the sign-in's SIP core.
    EXPECT_TRUE(one.ask(QStringLiteral("contacts-notice-screen"), QStringLiteral("notice_screen"), noticeShown))
        << "the notice line of 4's agreement";
}

TEST_F(EndToEndCallsTest, TheFirstCallFindsBothCoresRegisteredAtTheSignInAndTheRegistrarLogsIt) {
    auto users = twoWatching();
    DriverProcess& one = *users[0];
    DriverProcess& two = *users[1];
    const auto registrations = [this](const char* uid) {
        return int(registrar.output().count(QStringLiteral("REGISTER %1 from ").arg(QLatin1String(uid))));
    };
    // Signed in, neither has called: both are registered already.
    ASSERT_TRUE(testsupport::waitUntil([&] { return registrations("1001") > 0 && registrations("1002") > 0; }, kCallWaitMs))
        << registrar.output().toStdString();
    const int before1 = registrations("1001"), before2 = registrations("1002");

    QElapsedTimer sinceTap;
    sinceTap.start();
    one.command(QStringLiteral("call-chat 李明"));
    ASSERT_TRUE(two.waitFor(QStringLiteral("call_alert"), alertNaming(QStringLiteral("王建国")), kCallWaitMs))
        << shown(one).toStdString() << " / " << shown(two).toStdString();
    const qint64 ringMs = sinceTap.elapsed();
    RecordProperty("tap_to_ring_ms", int(ringMs));
    std::printf("first call: the other window rang %lld ms after the tap\n", static_cast<long long>(ringMs));
    // The call neither started nor registered a core.
    EXPECT_EQ(registrations("1001"), before1);
    EXPECT_EQ(registrations("1002"), before2);

    two.command(QStringLiteral("call-answer 接受"));
    ASSERT_TRUE(one.waitFor(QStringLiteral("call_screen"), screenStatus(QStringLiteral("通话中...")), kCallWaitMs))
        << shown(one).toStdString();
    one.command(QStringLiteral("call-hangup"));
    ASSERT_TRUE(two.waitFor(QStringLiteral("call_screen"), screenStatus(QStringLiteral("通话结束!")), kCallWaitMs))
        << shown(two).toStdString();
    // The registrar's log: the call, how the callee answered it, and its hang-up.
    const QString log = registrar.output();
    for (const char* line : {"INVITE 1001 -> 1002 (call ", "INVITE 1001 -> 1002: 180 ", "INVITE 1001 -> 1002: 200 ",
                             "BYE 1001 -> 1002 (call "})
        EXPECT_TRUE(log.contains(QLatin1String(line))) << line << "\n" << log.toStdString();
}

TEST_F(EndToEndCallsTest, ACalleeInAPhoneCallEndsTheCallWithoutAnAlert) {
    auto users = twoWatching();
    DriverProcess& one = *users[0];
    DriverProcess& two = *users[1];
    // What the telephony watch reports on a phone: an ordinary call is on.
    two.command(QStringLiteral("sip_phone_call on"));
    ASSERT_TRUE(two.waitFor(QStringLiteral("sip_phone_call")));

    one.command(QStringLiteral("call-chat 李明"));
    ASSERT_TRUE(one.waitFor(QStringLiteral("call_screen"), screenStatus(QStringLiteral("对方有系统电话接入，通话中断！")),
                            kCallWaitMs))
        << shown(one).toStdString();
    ASSERT_TRUE(one.waitFor(QStringLiteral("call_screen"), screenGone(), kCallWaitMs));
    EXPECT_EQ(two.count(QStringLiteral("call_alert"), alertNaming(QStringLiteral("王建国"))), 0);
    EXPECT_EQ(two.count(QStringLiteral("call_sip"), sipState(LinphoneManager::CallIncomingReceived)), 0);
}

TEST_F(EndToEndCallsTest, AnAppStartedAgainAfterACrashIsRungThroughItsAlert) {
    auto users = loggedInTogether({1, 2});
    DriverProcess& one = *users[0];
    DriverProcess& two = *users[1];
    // Killed while registered: its registration stays behind at the registrar.
    ASSERT_TRUE(registered(two, LinphoneManager::RegOk));
    two.stop();
    ASSERT_TRUE(two.start(server.httpPort()));
    ASSERT_TRUE(two.login(e2e::phoneOf(2), QStringLiteral("123456")));
    ASSERT_TRUE(watching(one));
    ASSERT_TRUE(watching(two));

    one.command(QStringLiteral("call-chat 李明"));
    ASSERT_TRUE(two.waitFor(QStringLiteral("call_alert"), alertNaming(QStringLiteral("王建国")), kCallWaitMs))
        << shown(one).toStdString() << " / " << shown(two).toStdString();
    two.command(QStringLiteral("call-answer 拒绝"));
    EXPECT_TRUE(one.waitFor(QStringLiteral("call_screen"), screenStatus(QStringLiteral("对方拒绝接听!")), kCallWaitMs))
        << shown(one).toStdString();
    EXPECT_TRUE(one.waitFor(QStringLiteral("call_screen"), screenGone(), kCallWaitMs));
    // Both logs say what happened: 1 was refused, 2 refused (no missed call for him).
    for (auto [d, text] : {std::pair{&one, "对方拒绝接听"}, std::pair{&two, "您拒绝了通话"}}) {
        d->command(QStringLiteral("call-log"));
        const auto rows = d->waitFor(QStringLiteral("call_log"), logRows(1), kCallWaitMs);
        ASSERT_TRUE(rows) << shown(*d).toStdString();
        const QString description =
            rows->value(QStringLiteral("rows")).toList().first().toMap().value(QStringLiteral("description")).toString();
        EXPECT_TRUE(description.endsWith(QString::fromUtf8(text))) << description.toStdString();
    }
}

TEST_F(EndToEndCallsTest, AForeignSipPhoneRingingAWaitingCalleeIsTurnedAwayBusyWithoutAnAlert) {
    // 1 calls 2, and 2's alert names 1 while 2 waits for his call.
    auto users = twoWatching();
    DriverProcess& one = *users[0];
    DriverProcess& two = *users[1];
    one.command(QStringLiteral("call-chat 李明"));
    ASSERT_TRUE(two.waitFor(QStringLiteral("call_alert"), alertNaming(QStringLiteral("王建国")), kCallWaitMs))
        << shown(one).toStdString() << " / " << shown(two).toStdString();

    // A SIP phone that is not the app, signed in with user 3's credentials (the registrar's
    // password is the login hash), calls 2 through the registrar in that moment.
    testsupport::SippProcess phone;
    ASSERT_TRUE(startForeignPhone(phone, "foreign_caller.xml", 3, 2));
    ASSERT_EQ(phone.waitForExit(kCallWaitMs), 0) << phone.output().toStdString() << phone.messages().toStdString();
    EXPECT_TRUE(phone.messages().contains(QStringLiteral("SIP/2.0 486")));

    // 2 was shown only 1's call, which he still answers.
    EXPECT_EQ(two.count(QStringLiteral("call_alert"), [](const QVariantMap& e) {
        const QString text = e.value(QStringLiteral("text")).toString();
        return !text.isEmpty() && !text.contains(QStringLiteral("王建国"));
    }), 0) << shown(two).toStdString();
    answeredAndEnded(one, two);
    if (HasFatalFailure()) return;
    // 2's log holds 1's call alone.
    two.command(QStringLiteral("call-log"));
    const auto log = two.waitFor(QStringLiteral("call_log"), logRows(1), kCallWaitMs);
    ASSERT_TRUE(log) << shown(two).toStdString();
    const QVariantList rows = log->value(QStringLiteral("rows")).toList();
    EXPECT_EQ(rows.first().toMap().value(QStringLiteral("type")).toInt(), 2);
}

TEST_F(EndToEndCallsTest, AForeignSipPhoneCallingASignedInUserOutsideACallIsTurnedAwayBusyWithoutAnAlert) {
    // 2 is signed in, so registered, and nobody is calling him through the app.
    auto users = twoWatching();
    DriverProcess& two = *users[1];
    ASSERT_TRUE(testsupport::waitUntil([&] { return registrar.output().contains(QLatin1String("REGISTER 1002 from ")); },
                                       kCallWaitMs))
        << registrar.output().toStdString();
    testsupport::SippProcess phone;
    ASSERT_TRUE(startForeignPhone(phone, "foreign_caller.xml", 3, 2));
    ASSERT_EQ(phone.waitForExit(kCallWaitMs), 0) << phone.output().toStdString() << phone.messages().toStdString();
    EXPECT_TRUE(phone.messages().contains(QStringLiteral("SIP/2.0 486")));
    EXPECT_EQ(two.count(QStringLiteral("call_alert"), [](const QVariantMap& e) {
        return !e.value(QStringLiteral("text")).toString().isEmpty();
    }), 0) << shown(two).toStdString();
}

TEST_F(EndToEndCallsTest, AForeignSipPhoneRingingACallerDuringTheSetUpLeavesHisCallItsState) {
    auto users = loggedInTogether({1, 2, 3});
    for (const auto& d : users) ASSERT_TRUE(watching(*d));
    DriverProcess& one = *users[0];
    DriverProcess& two = *users[1];
    DriverProcess& three = *users[2];
    // 1's call rings at 2: 1 is setting up, his SIP call placed.
    one.command(QStringLiteral("call-chat 李明"));
    ASSERT_TRUE(two.waitFor(QStringLiteral("call_alert"), alertNaming(QStringLiteral("王建国")), kCallWaitMs))
        << shown(one).toStdString() << " / " << shown(two).toStdString();
    ASSERT_TRUE(one.waitFor(QStringLiteral("call_screen"), screenStatus(QStringLiteral("呼叫中...")), kCallWaitMs))
        << shown(one).toStdString();

    // A SIP phone that is not the app (user 4's credentials) calls 1 in that moment: his core
    // saw that call come and end.
    testsupport::SippProcess phone;
    ASSERT_TRUE(startForeignPhone(phone, "foreign_caller.xml", 4, 1));
    ASSERT_EQ(phone.waitForExit(kCallWaitMs), 0) << phone.output().toStdString() << phone.messages().toStdString();
    ASSERT_TRUE(one.waitFor(QStringLiteral("call_sip"), sipState(LinphoneManager::CallEnd), kCallWaitMs))
        << shown(one).toStdString();

    // 2 answers; 1 is in his call, so 3's call to him is answered busy.
    two.command(QStringLiteral("call-answer 接受"));
    ASSERT_TRUE(one.waitFor(QStringLiteral("call_screen"), screenStatus(QStringLiteral("通话中...")), kCallWaitMs))
        << shown(one).toStdString();
    three.command(QStringLiteral("call-chat 王建国"));
    ASSERT_TRUE(three.waitFor(QStringLiteral("call_screen"), screenStatus(QStringLiteral("对方正在通话中!")), kCallWaitMs))
        << shown(three).toStdString() << " / " << shown(one).toStdString();
    one.command(QStringLiteral("call-hangup"));
    ASSERT_TRUE(two.waitFor(QStringLiteral("call_screen"), screenStatus(QStringLiteral("通话结束!")), kCallWaitMs))
        << shown(two).toStdString();
}

TEST_F(EndToEndCallsTest, AForeignSipPhoneLeftRingingDuringACallLeavesTheCallItsState) {
    auto users = loggedInTogether({1, 2, 3});
    for (const auto& d : users) ASSERT_TRUE(watching(*d));
    DriverProcess& one = *users[0];
    DriverProcess& two = *users[1];
    DriverProcess& three = *users[2];
    one.command(QStringLiteral("call-chat 李明"));
    ASSERT_TRUE(two.waitFor(QStringLiteral("call_alert"), alertNaming(QStringLiteral("王建国")), kCallWaitMs))
        << shown(one).toStdString() << " / " << shown(two).toStdString();
    two.command(QStringLiteral("call-answer 接受"));
    ASSERT_TRUE(two.waitFor(QStringLiteral("call_screen"), screenStatus(QStringLiteral("通话中...")), kCallWaitMs))
        << shown(two).toStdString();

    // A SIP phone that is not the app (user 4's credentials) rings 2 during the call and gives
    // up after two seconds: 2's core saw that call come and end.
    testsupport::SippProcess phone;
    ASSERT_TRUE(startForeignPhone(phone, "foreign_ringing.xml", 4, 2));
    ASSERT_EQ(phone.waitForExit(kCallWaitMs), 0) << phone.output().toStdString() << phone.messages().toStdString();
    ASSERT_TRUE(two.waitFor(QStringLiteral("call_sip"), sipState(LinphoneManager::CallEnd), kCallWaitMs));

    // 2 is still in his call: 3's call is answered busy, and 2 sees no alert for it.
    three.command(QStringLiteral("call-chat 李明"));
    ASSERT_TRUE(three.waitFor(QStringLiteral("call_screen"), screenStatus(QStringLiteral("对方正在通话中!")), kCallWaitMs))
        << shown(three).toStdString() << " / " << shown(two).toStdString();
    EXPECT_EQ(two.count(QStringLiteral("call_alert"), [](const QVariantMap& e) {
        const QString text = e.value(QStringLiteral("text")).toString();
        return !text.isEmpty() && !text.contains(QStringLiteral("王建国"));
    }), 0) << shown(two).toStdString();
    // The call itself goes on to its own end.
    ASSERT_TRUE(one.waitFor(QStringLiteral("call_screen"), screenStatus(QStringLiteral("通话中...")), kCallWaitMs));
    one.command(QStringLiteral("call-hangup"));
    ASSERT_TRUE(two.waitFor(QStringLiteral("call_screen"), screenStatus(QStringLiteral("通话结束!")), kCallWaitMs))
        << shown(two).toStdString();
    ASSERT_TRUE(two.waitFor(QStringLiteral("call_screen"), screenGone(), kCallWaitMs));
}

TEST_F(EndToEndCallsTest, ACalleeWhoNeverAnswersEndsTheCallersScreenAfterTheConnectionWait) {
    // 2 has no app open: the server tells 1 so, and 1 waits for him the full connection wait.
    auto one = loggedIn(1);
    ASSERT_TRUE(watching(*one));
    one->command(QStringLiteral("call-chat 李明"));
    ASSERT_TRUE(one->waitFor(QStringLiteral("call_screen"), screenStatus(QStringLiteral("请耐心等待...")), kCallWaitMs))
        << shown(*one).toStdString();
    // The wait is the app's 60 one-second ticks; a busy machine may stretch it.
    ASSERT_TRUE(one->waitFor(QStringLiteral("call_screen"), screenStatus(QStringLiteral("对方无应答!")), 100000))
        << shown(*one).toStdString();
    EXPECT_TRUE(one->waitFor(QStringLiteral("call_screen"), screenGone(), kCallWaitMs));
    EXPECT_EQ(one->count(QStringLiteral("call_sip"), sipState(LinphoneManager::CallOutgoingInit)), 0);
}

}  // namespace
