// The call state machine of the session over a scripted SIP engine, the push link of the test
// server and the virtual clock: what each side sends, posts and writes to the call log.
#include "CallTestSupport.h"

using namespace callstest;

namespace {

constexpr int kIncoming = 1, kConnected = 6, kStreams = 7, kError = 12, kEnd = 13;

}  // namespace

TEST_F(CallTest, CallerInvitesWaitsForBothRegistrationsAndPlacesTheCall) {
    session.callWithUid(kPeer, true, nullptr);
    QApplication::processEvents();
    ASSERT_TRUE(callScreen()) << "the call screen opens at once";
    EXPECT_EQ(callScreen()->nameText(), QStringLiteral("王建国"));
    ASSERT_TRUE(waitForStatus("api_call_invite"));
    EXPECT_EQ(codes, QStringList({"23"}));
    EXPECT_TRUE(engine.log.contains("start:1001@127.0.0.1:5060"));
    EXPECT_EQ(lastStatusFrame().body.value("my_uid").toString(), kMe);
    EXPECT_FALSE(lastStatusFrame().body.contains("enter_type")) << "no entry context given";

    sipRegistered();  // own registration first: counted, told to the peer
    ASSERT_TRUE(waitForStatus("sip_call_registered"));
    EXPECT_TRUE(session.isOneUserRegister());
    EXPECT_FALSE(engine.log.contains("call:1002"));
    // The peer's registration is the second: the SIP call goes out.
    session.doSomethingAfterGetCallStatus("sip_call_registered", kPeer, PNEnterInfo());
    EXPECT_TRUE(engine.log.contains("call:1002"));
    EXPECT_EQ(codes, QStringList({"23", "6"}));
    EXPECT_EQ(callScreen()->statusText(), QStringLiteral("呼叫中..."));

    sipCall(kConnected);
    sipCall(kStreams);
    EXPECT_TRUE(session.isCalling());
    EXPECT_EQ(callScreen()->statusText(), QStringLiteral("通话中..."));
    // The connection wait stopped: a minute later no "no answer" comes.
    tick(61 * 1000);
    EXPECT_FALSE(codes.contains("26"));
    EXPECT_EQ(callScreen()->connectedTimeText(), QStringLiteral("00:01:01"));
}

TEST_F(CallTest, RegistrationWaitGivesUpAtItsTenthTickOnly) {
    struct Case {
        int placeAtTick;  // 0: never placed
        bool unreachable;
    } cases[] = {{0, true}, {9, false}};
    for (const Case& c : cases) {
        codes.clear();
        session.callWithUid(kPeer, true, nullptr);
        QApplication::processEvents();
        for (int t = 1; t <= 12; ++t) {
            tick(1000);
            if (t == 9) {
                EXPECT_FALSE(codes.contains("22")) << "not before the 10th tick";
            }
            if (t == c.placeAtTick) {
                sipRegistered();
                session.doSomethingAfterGetCallStatus("sip_call_registered", kPeer, PNEnterInfo());
            }
        }
        EXPECT_EQ(codes.contains("22"), c.unreachable) << c.placeAtTick;
        if (c.unreachable) {
            ASSERT_FALSE(logRows().isEmpty());
            EXPECT_EQ(logRows().first(), std::make_pair(11, true));
        }
        session.callEnd();
        tick(2000);
    }
}

TEST_F(CallTest, SipErrorLateInTheConnectionWaitIsNoAnswerEarlierAnError) {
    struct Case {
        int tick;
        QStringList codesAfterPlacing;
        bool errorShown;
    } cases[] = {{45, {"26", "12"}, false}, {10, {"12"}, true}};
    for (const Case& c : cases) {
        AlertView_Manager::shared().removeAllAlertViews();
        startCallAndPlace();
        codes.clear();
        tick(c.tick * 1000);
        sipCall(kError);
        EXPECT_EQ(codes, c.codesAfterPlacing) << c.tick;
        EXPECT_EQ(testsupport::shownAlertMessages().contains(QStringLiteral("发生错误！请重试！")), c.errorShown)
            << c.tick;
        EXPECT_FALSE(session.isBeginCall());
        tick(5000);
    }
}

TEST_F(CallTest, AnInvitationDuringACallIsAnsweredBusyAndLogged) {
    startCallAndPlace();
    PNEnterInfo org(3, QStringLiteral("o1"));
    org.setEnterName(QStringLiteral("佩利恩总部"));
    session.doSomethingAfterGetCallStatus("api_call_invite", QStringLiteral("1003"), org);
    ASSERT_TRUE(waitForStatus("api_call_busy"));
    const auto busy = lastStatusFrame().body;
    EXPECT_EQ(busy.value("opt_uid").toString(), "1003");
    EXPECT_EQ(busy.value("enter_id").toString(), "o1") << "the entry context goes with it";
    EXPECT_EQ(logRows().first(), std::make_pair(8, false));
    EXPECT_TRUE(session.isMeBusy());
    EXPECT_TRUE(session.isBeginCall()) << "the call in progress goes on";
}

TEST_F(CallTest, StatusesFromAnyoneButThePeerChangeNothing) {
    startCallAndPlace();
    sipCall(kStreams);
    const int rows = int(logRows().size());
    codes.clear();
    // A late end of another call, a forged busy, a status without sender: all ignored.
    session.doSomethingAfterGetCallStatus("api_call_end", QStringLiteral("1003"), PNEnterInfo());
    session.doSomethingAfterGetCallStatus("api_call_busy", QStringLiteral("1003"), PNEnterInfo());
    session.doSomethingAfterGetCallStatus("api_call_end", QString(), PNEnterInfo());
    session.doSomethingAfterGetCallStatus("7", kPeer, PNEnterInfo());  // not a status
    EXPECT_TRUE(codes.isEmpty());
    EXPECT_TRUE(session.isCalling());
    EXPECT_EQ(logRows().size(), rows);

    // The peer's own end does end it: code 30, the caller's record of type 1 with the talk time.
    tick(3000);
    session.doSomethingAfterGetCallStatus("api_call_end", kPeer, PNEnterInfo());
    EXPECT_EQ(codes.first(), "30");
    EXPECT_EQ(logRows().first(), std::make_pair(1, true));
    EXPECT_EQ(CallLog::getAllCallLogs().first().callSecond, 3);
}

TEST_F(CallTest, OnlyTheInvitedPeerMayRingThePhone) {
    // 1002 invites this phone: the core starts, the alert waits for the SIP call.
    session.doSomethingAfterGetCallStatus("api_call_invite", kPeer, PNEnterInfo());
    EXPECT_TRUE(session.isBeginCall());
    EXPECT_FALSE(session.callerIsMe());
    // Someone else reaches the SIP account: declined busy, no alert, no code.
    engine.remoteUser = QStringLiteral("9999");
    sipCall(kIncoming);
    EXPECT_EQ(engine.log.last(), "decline");
    EXPECT_TRUE(codes.isEmpty());
    EXPECT_FALSE(testsupport::lastAlertOf<AlertView_GetCall>());
    // The invited peer rings: the alert names him.
    engine.remoteUser = kPeer;
    sipCall(kIncoming);
    auto* alert = testsupport::lastAlertOf<AlertView_GetCall>();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->callerText(), QStringLiteral("王建国请求与您通话"));
    EXPECT_EQ(codes, QStringList({"1"}));
}

TEST_F(CallTest, OtherSipCallsEndingLeaveThisCallAlone) {
    // Set-up: 1002's call rings, the alert names him.
    session.doSomethingAfterGetCallStatus("api_call_invite", kPeer, PNEnterInfo());
    sipCall(kIncoming);
    auto* alert = testsupport::lastAlertOf<AlertView_GetCall>();
    ASSERT_TRUE(alert);
    // A stranger rings meanwhile: turned away busy; the end of his call is his alone.
    engine.remoteUser = QStringLiteral("9999");
    sipCall(kIncoming, 2);
    sipCall(kEnd, 2);
    sipCall(18, 2);  // Released
    EXPECT_EQ(engine.log.last(), "decline");
    EXPECT_TRUE(session.isBeginCall());
    EXPECT_TRUE(alert->isVisible()) << "the callee can still answer";
    EXPECT_EQ(session.callPopView().data(), alert);
    EXPECT_EQ(codes, QStringList({"1"}));

    // Answered and connected; a stranger's call left ringing during it ends by itself.
    engine.remoteUser = kPeer;
    press(alert->buttonWithTitle(QStringLiteral("接受")));
    QApplication::processEvents();
    sipCall(kConnected);
    sipCall(kStreams);
    ASSERT_TRUE(session.isCalling());
    engine.remoteUser = QStringLiteral("9998");
    sipCall(kIncoming, 3);
    sipCall(kEnd, 3);
    EXPECT_TRUE(session.isCalling());
    EXPECT_TRUE(session.isBeginCall());
    EXPECT_FALSE(codes.contains("13"));
    // So a third party's invitation is still answered busy, and the call's own end ends it.
    session.doSomethingAfterGetCallStatus("api_call_invite", QStringLiteral("1003"), PNEnterInfo());
    ASSERT_TRUE(waitForStatus("api_call_busy"));
    engine.remoteUser = kPeer;
    sipCall(kEnd);
    EXPECT_FALSE(session.isCalling());
    EXPECT_EQ(codes.last(), "13");
}

TEST_F(CallTest, ACalleeWhoseCallerNeverRingsIsFreeAgainAfterTheWait) {
    // An invitation whose caller never places the SIP call (he gave up, or it was stale).
    session.doSomethingAfterGetCallStatus("api_call_invite", kPeer, PNEnterInfo());
    ASSERT_TRUE(session.isBeginCall());
    tick((GetData::kConnectWaitTicks - 1) * 1000);
    EXPECT_TRUE(session.isBeginCall()) << "waits as long as a caller waits for his connection";
    tick(2000);
    EXPECT_FALSE(session.isBeginCall());
    // The next invitation is a call again, not answered busy.
    CD_UserManager::saveWithDictionary({{"uid", "1003"}, {"nickname", QStringLiteral("孙八")}});
    session.doSomethingAfterGetCallStatus("api_call_invite", QStringLiteral("1003"), PNEnterInfo());
    EXPECT_TRUE(session.isBeginCall());
    EXPECT_EQ(session.callUid(), QStringLiteral("1003"));
    EXPECT_FALSE(sentStatuses().contains("api_call_busy"));
    // A call that did ring is not cut by that wait: its own end ends it.
    engine.remoteUser = QStringLiteral("1003");
    sipCall(kIncoming);
    tick((GetData::kConnectWaitTicks + 5) * 1000);
    EXPECT_TRUE(session.isBeginCall());
    ASSERT_TRUE(testsupport::lastAlertOf<AlertView_GetCall>());
    EXPECT_TRUE(testsupport::lastAlertOf<AlertView_GetCall>()->isVisible());
}

TEST_F(CallTest, AnUnknownCallersAlertComesWhileHisCallRingsOnly) {
    const QString route = QStringLiteral("api.userHandler.get_user_info");
    server.onRoute(route, [](const testsupport::WsFrame&) -> std::optional<QVariantMap> { return std::nullopt; });
    // The incoming-call alert on screen that names the caller, if any.
    auto visibleAlert = [](const QString& name) -> AlertView_GetCall* {
        for (AlertView_Base* w : AlertView_Manager::shared().alertViews())
            if (auto* alert = qobject_cast<AlertView_GetCall*>(w); alert && alert->isVisible() && alert->callerText().contains(name))
                return alert;
        return nullptr;
    };
    // A look-up of 1009 is already out when his call rings: the ring waits for its answer.
    session.getUserInfoFromServerBy(QStringLiteral("1009"), [](const QVariantMap&) {}, FailurePolicy::silent());
    const auto asked = server.waitForFrame(route);
    ASSERT_TRUE(asked);
    session.doSomethingAfterGetCallStatus("api_call_invite", QStringLiteral("1009"), PNEnterInfo());
    engine.remoteUser = QStringLiteral("1009");
    sipCall(kIncoming);
    EXPECT_FALSE(visibleAlert(QString()));
    server.reply(asked->id, {{"code", 200}, {"data", QVariantMap{{"uid", "1009"}, {"nickname", QStringLiteral("赵六")}}}});
    ASSERT_TRUE(testsupport::waitUntil([&] { return visibleAlert(QString()) != nullptr; }));
    EXPECT_EQ(visibleAlert(QString())->callerText(), QStringLiteral("赵六请求与您通话"));
    EXPECT_EQ(server.frames(route).size(), 1) << "one look-up per uid";
    sipCall(kEnd);
    EXPECT_FALSE(session.callPopView());
    tick(1000);  // the alert fades out
    EXPECT_FALSE(visibleAlert(QStringLiteral("赵六")));

    // 1010 rings and gives up before his look-up is answered: the answer shows nothing.
    server.clearFrames();
    session.doSomethingAfterGetCallStatus("api_call_invite", QStringLiteral("1010"), PNEnterInfo());
    engine.remoteUser = QStringLiteral("1010");
    sipCall(kIncoming);
    const auto late = server.waitForFrame(route);
    ASSERT_TRUE(late);
    sipCall(kEnd);
    server.reply(late->id, {{"code", 200}, {"data", QVariantMap{{"uid", "1010"}, {"nickname", QStringLiteral("钱七")}}}});
    ASSERT_TRUE(testsupport::waitUntil([] { return CD_UserManager::getUserByUid(QStringLiteral("1010")) != nullptr; }));
    tick(1000);
    EXPECT_FALSE(visibleAlert(QStringLiteral("钱七")));
    EXPECT_FALSE(session.callPopView());
}

// A caller whom the server does not name still rings this phone: the call is offered under
// his uid, so that it can be answered or refused, instead of ringing unseen until it gives up.
TEST_F(CallTest, AnUnnamedCallersCallIsOfferedUnderHisUid) {
    const QString route = QStringLiteral("api.userHandler.get_user_info");
    struct Case {
        const char* name;
        QString caller;
        QVariantMap reply;
    };
    const Case cases[] = {
        {"refused", QStringLiteral("1011"), {{"code", 404}, {"error_string", QStringLiteral("用户不存在")}}},
        {"no person in the reply", QStringLiteral("1012"), {{"code", 200}, {"data", QVariantMap()}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.replyTo(route, c.reply);
        session.doSomethingAfterGetCallStatus("api_call_invite", c.caller, PNEnterInfo());
        engine.remoteUser = c.caller;
        sipCall(kIncoming);
        ASSERT_TRUE(testsupport::waitUntil([&] { return session.callPopView() != nullptr; }));
        auto* alert = qobject_cast<AlertView_GetCall*>(session.callPopView().data());
        ASSERT_TRUE(alert);
        EXPECT_TRUE(alert->isVisible());
        EXPECT_EQ(alert->callerText(), c.caller + QStringLiteral("请求与您通话"));
        sipCall(kEnd);
        EXPECT_FALSE(session.callPopView());
        tick(1000);  // the alert fades out
    }
}

TEST_F(CallTest, EndReplaysTheCallHistoryOnceUnlessTheAnswerDidAlready) {
    auto* replays = new int(0);
    std::unique_ptr<int> own(replays);
    int observer;
    platform::NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("kNotificationConversationAdd"),
                                                              [replays](const platform::Notification&) { ++*replays; });
    platform::NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("kNotificationConversationUpdate"),
                                                              [replays](const platform::Notification&) { ++*replays; });
    for (bool answered : {false, true}) {
        *replays = 0;
        session.doSomethingAfterGetCallStatus("api_call_invite", kPeer, PNEnterInfo());
        engine.remoteUser = kPeer;
        sipCall(kIncoming);
        if (answered) platform::UserDefaults::standard().setBool(true, GetData::kHandleCalledKey);
        sipCall(kEnd);
        EXPECT_FALSE(platform::UserDefaults::standard().boolForKey(GetData::kHandleCalledKey));
        EXPECT_EQ(*replays, 0) << "the replay comes a second later";
        tick(1000);
        EXPECT_EQ(*replays, answered ? 0 : 1) << answered;
        tick(2000);
        EXPECT_EQ(*replays, answered ? 0 : 1) << "exactly once";
    }
    platform::NotificationCenter::defaultCenter().removeObserver(&observer);
}

TEST_F(CallTest, RefusedCallsAndBadInputSendNothing) {
    session.callWithUid(kMe, true, nullptr);
    session.callWithUid(QString(), true, nullptr);
    session.setIsSystemPhoneCalling(true);
    session.callWithUid(kPeer, true, nullptr);
    session.setIsSystemPhoneCalling(false);
    QApplication::processEvents();
    EXPECT_EQ(testsupport::shownAlertMessages(),
              QStringList({"不能给自己打电话", "拨打Pellion电话失败，请稍后再试", "您正在进行系统通话，请通话结束后再试！"}));
    // Without a registrar in the session the call can reach nobody.
    AlertView_Manager::shared().removeAllAlertViews();
    session.setSip_host(QString());
    session.callWithUid(kPeer, true, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(testsupport::shownAlertMessages(), QStringList({"拨打Pellion电话失败，请稍后再试"}));
    EXPECT_TRUE(sentStatuses().isEmpty());
    EXPECT_FALSE(session.isBeginCall());
    EXPECT_TRUE(engine.log.isEmpty());

    // A peer's over-long entry name is dropped before it is kept anywhere.
    PNEnterInfo huge(3, QStringLiteral("o1"));
    huge.setEnterName(QString(5000, QChar('x')));
    session.setCallUid(kPeer);
    session.doSomethingAfterGetCallStatus("api_call_cancel", kPeer, huge);
    ASSERT_FALSE(CallLog::getAllCallLogs().isEmpty());
    EXPECT_FALSE(CallLog::getAllCallLogs().first().enterInfo.contains("xxxx"));
}

TEST_F(CallTest, ThePeersStatusesTable) {
    struct Case {
        const char* status;
        const char* code;  // "" for none
        int type;
        bool read;
    } cases[] = {
        {"api_call_busy", "27", 7, true},        {"api_call_reject", "28", 3, true},
        {"api_call_auto_reject", "22", 11, true}, {"api_call_cancel", "", 5, false},
        {"api_call_timeout", "", 10, false},     {"system_phone_calling", "32", 13, true},
    };
    for (const Case& c : cases) {
        session.setCallUid(kPeer);
        session.setCallerIsMe(true);
        codes.clear();
        session.doSomethingAfterGetCallStatus(QString::fromLatin1(c.status), kPeer, PNEnterInfo());
        EXPECT_EQ(codes.join(","), QString::fromLatin1(c.code)) << c.status;
        EXPECT_EQ(logRows().first(), std::make_pair(c.type, c.read)) << c.status;
        tick(2500);  // past the same-call window, so each writes its own row
    }
}

// A callee in do-not-disturb: the caller reads so and his log keeps it as such, not as a refusal
// nor as a busy peer.
TEST_F(CallTest, DoNotDisturbIsToldAndLoggedAsSuch) {
    server.replyTo(QStringLiteral("api.phoneHandler.update_call_status"), {{"code", 405}, {"msg", "免打扰"}});
    session.callWithUid(kPeer, true, nullptr);
    QApplication::processEvents();
    ASSERT_TRUE(callScreen());
    ASSERT_TRUE(waitForStatus("api_call_invite"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return codes.contains("24"); }));
    EXPECT_EQ(callScreen()->statusText(), QStringLiteral("对方设为免打扰状态!"));
    ASSERT_FALSE(logRows().isEmpty());
    EXPECT_EQ(logRows().first(), std::make_pair(CallLog::kTypePeerDoNotDisturb, true));
    tick(6000);
}

// A status's waiter (the refusal that declines the SIP call once the server has relayed it)
// hears exactly once however the request ends: accepted, refused, a reply of the wrong shape,
// no reply in time, or no link to send it on.
TEST_F(CallTest, AStatusWaiterHearsOnceHoweverTheRequestEnds) {
    const QString route = QStringLiteral("api.phoneHandler.update_call_status");
    struct Case {
        const char* name;
        std::optional<QVariantMap> reply;  // nothing: no reply
        bool noLink = false;
    };
    const Case cases[] = {
        {"accepted", QVariantMap{{"code", 200}}},
        {"refused", QVariantMap{{"code", 500}, {"error_string", "拒绝"}}},
        {"malformed reply", QVariantMap{{"data", 1}}},
        {"unanswered", std::nullopt},
        {"no link", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.onRoute(route, [&c](const testsupport::WsFrame&) { return c.reply; });
        session.setVelaroInstance(c.noLink ? nullptr : link);
        server.clearFrames();
        int answered = 0;
        session.updateMyCallStatusToServerBy(11, kPeer, nullptr, [&answered] { ++answered; });
        if (!c.noLink) {
            ASSERT_TRUE(server.waitForFrame(route));
        }
        if (!c.reply) clock.advance(Velaro::kRequestTimeoutSeconds * 1000 + 1000);
        ASSERT_TRUE(testsupport::waitUntil([&] { return answered > 0; }));
        // Nothing later (the wait running out) is a second answer.
        clock.advance(Velaro::kRequestTimeoutSeconds * 1000 + 1000);
        testsupport::spin(30);
        EXPECT_EQ(answered, 1);
    }
    session.setVelaroInstance(link);
}
