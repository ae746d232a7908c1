// The call screen and the incoming-call alert as the user meets them: what the status line
// and the talk time show for each code, the sounds, what the hang-up sends, the toggles, and
// the two buttons of the alert.
#include "CallTestSupport.h"
#include "foundation/PNColor.h"
#include "foundation/PNIconCodes.h"
#include "ui/Button.h"
#include "uikit/PNIcon.h"

using namespace callstest;

TEST_F(CallTest, ScreenCodesTable) {
    struct Case {
        QList<int> codes;
        const char* status;   // after the codes
        const char* sound;    // the last sound given to the player, "" for none
        const char* sends;    // what the screen sends, hang-up included ("" for nothing)
        bool closesBySound;   // a failure sound ends the call and closes the screen by itself
    } cases[] = {
        {{}, "通话结束", "", "", false},
        {{23, 6}, "通话结束", "", "api_call_cancel", false},
        {{6, 7}, "通话结束", "", "api_call_end", false},
        {{25}, "通话结束", "iOSBackground", "api_call_cancel", false},
        {{21}, "无法接通对方!", "cantconnect", "", true},
        {{24}, "对方设为免打扰状态!", "noDisturbing", "", true},
        {{27}, "对方正在通话中!", "busy", "", true},
        {{6, 28}, "对方拒绝接听!", "busy", "", true},
        {{25, 26}, "对方无应答!", "nobodyAnswer", "api_call_timeout", true},
    };
    for (const Case& c : cases) {
        server.clearFrames();
        session.setCallUid(kPeer);
        session.setIsBeginCall(true);
        session.callEnd();
        session.setIsBeginCall(true);
        GetDataHooks::current().openCallScreen(false);
        QApplication::processEvents();
        QPointer<PellionCall_VC> screen = callScreen();
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->statusText(), QStringLiteral("正在连接..."));
        for (int code : c.codes)
            platform::NotificationCenter::defaultCenter().post(GetData::kPostCallStateToUI, QString::number(code));
        if (!c.closesBySound) press(screen->hangUpButton());
        EXPECT_EQ(screen->statusText(), QString::fromUtf8(c.status)) << c.codes.value(0);
        EXPECT_EQ(screen->nowPath(), QString::fromLatin1(c.sound)) << c.codes.value(0);
        if (*c.sends) {
            EXPECT_TRUE(waitForStatus(QString::fromLatin1(c.sends))) << c.codes.value(0);
        }
        EXPECT_EQ(sentStatuses().join(",").toStdString(), std::string(c.sends)) << c.codes.value(0);
        // A failure stays readable for a few seconds, whatever the length of its sound.
        if (c.closesBySound) {
            tick(2500);
            EXPECT_TRUE(screen && nav->topViewController() == screen) << c.codes.value(0);
            EXPECT_EQ(screen ? screen->statusText() : QString(), QString::fromUtf8(c.status)) << c.codes.value(0);
        }
        // Closed within the sound's length or the 1.5 s delay, and the call state ended.
        tick(5000);
        EXPECT_FALSE(screen && nav->topViewController() == screen) << c.codes.value(0);
        EXPECT_FALSE(session.isBeginCall()) << c.codes.value(0);
        tick(2000);
    }
}

TEST_F(CallTest, TalkTimeAndTogglesUndoneWhenTheScreenGoes) {
    EXPECT_EQ(PellionCall_VC::talkTimeText(3725), QStringLiteral("01:02:05"));
    session.setCallUid(kPeer);
    GetDataHooks::current().openCallScreen(false);
    QApplication::processEvents();
    QPointer<PellionCall_VC> screen = callScreen();
    ASSERT_TRUE(screen);
    // The toggles draw their glyphs (the icon font's characters, not their hex codes as text).
    const auto glyph = [](const QString& code) {
        return PNIcon::imageWithCodeHexColor(code, PNColor::c()->pn_common(), PellionCall_VC::kToggleSide);
    };
    // 静音 is a microphone, crossed out while muted (not the group arrow or the send glyph).
    EXPECT_EQ(screen->muteBtn()->image(platform::ControlStateFlag::Normal).toImage(),
              QPixmap::fromImage(glyph(PNIconCodes::E81D)).toImage());
    EXPECT_EQ(screen->muteBtn()->image(platform::ControlStateFlag::Selected).toImage(),
              QPixmap::fromImage(glyph(PNIconCodes::E805)).toImage());
    for (const QString& other : {PNIconCodes::E81B, PNIconCodes::E831, PNIconCodes::E808})
        EXPECT_NE(glyph(PNIconCodes::E805), glyph(other));
    EXPECT_EQ(screen->speakerphoneBtn()->image(platform::ControlStateFlag::Normal).toImage(),
              QPixmap::fromImage(glyph(PNIconCodes::E84D)).toImage());
    EXPECT_NE(glyph(PNIconCodes::E81B), glyph(QStringLiteral("e81b")));
    EXPECT_FALSE(screen->connectedTimeShown());
    platform::NotificationCenter::defaultCenter().post(GetData::kPostCallStateToUI, QStringLiteral("7"));
    EXPECT_TRUE(screen->connectedTimeShown());
    tick(3000);
    EXPECT_EQ(screen->connectedTimeText(), QStringLiteral("00:00:03"));

    engine.log.clear();
    press(screen->speakerphoneBtn());
    press(screen->muteBtn());
    EXPECT_EQ(screen->doChangeDefaultRoute(), 1u);
    EXPECT_EQ(engine.log, QStringList({"speaker", "mute"}));
    // The peer hangs up: the talk time goes to the session, the screen closes, the loudspeaker
    // is turned off.
    platform::NotificationCenter::defaultCenter().post(GetData::kPostCallStateToUI, QStringLiteral("30"));
    EXPECT_EQ(screen->statusText(), QStringLiteral("通话结束!"));
    EXPECT_EQ(session.callSecond(), 3);
    tick(2000);
    EXPECT_NE(nav->topViewController(), screen.data());
    EXPECT_EQ(engine.log.last(), "receiver");
}

TEST_F(CallTest, IncomingAlertAcceptOpensTheAnsweringScreenRefuseTellsThePeer) {
    for (bool accept : {true, false}) {
        server.clearFrames();
        session.doSomethingAfterGetCallStatus("api_call_invite", kPeer, PNEnterInfo());
        engine.remoteUser = kPeer;
        engine.current = true;
        sipCall(1);
        auto* alert = testsupport::lastAlertOf<AlertView_GetCall>();
        ASSERT_TRUE(alert);
        EXPECT_EQ(session.callPopView().data(), alert);
        engine.log.clear();
        bool rejectSentBeforeDecline = false;
        engine.onTerminate = [&] {
            for (const auto& f : server.frames(QStringLiteral("api.phoneHandler.update_call_status")))
                if (f.body.value(QStringLiteral("status")) == QLatin1String("api_call_reject")) rejectSentBeforeDecline = true;
        };
        press(alert->buttonWithTitle(accept ? QStringLiteral("接受") : QStringLiteral("拒绝")));
        QApplication::processEvents();
        EXPECT_TRUE(platform::UserDefaults::standard().boolForKey(GetData::kHandleCalledKey));
        if (accept) {
            ASSERT_TRUE(callScreen());
            EXPECT_TRUE(callScreen()->acceptCall());
            EXPECT_TRUE(engine.log.contains("accept")) << engine.log.join(",").toStdString();
            EXPECT_FALSE(sentStatuses().contains("api_call_reject"));
            press(callScreen()->hangUpButton());
        } else {
            EXPECT_FALSE(callScreen());
            // The SIP call is declined only once the server has the refusal.
            ASSERT_TRUE(testsupport::waitUntil([&] { return engine.log.contains("terminate"); }));
            EXPECT_TRUE(rejectSentBeforeDecline);
            EXPECT_TRUE(waitForStatus("api_call_reject"));
            // Logged as refused by the user and read: it is not a missed call.
            EXPECT_EQ(logRows().first(), std::make_pair(4, true));
            EXPECT_FALSE(session.isBeginCall());
            EXPECT_FALSE(session.callPopView());
        }
        engine.onTerminate = nullptr;
        sipCall(13);
        tick(3000);
    }
}

TEST_F(CallTest, WithoutAMicrophoneTheCalleeIsStillAskedAndACallStillGoesOut) {
    platform::AudioDevices::setInputFactory([] { return std::unique_ptr<platform::AudioInputDevice>(); });
    // Called: the request shows and can be refused.
    session.doSomethingAfterGetCallStatus("api_call_invite", kPeer, PNEnterInfo());
    ASSERT_TRUE(session.isBeginCall());
    sipCall(1);
    auto* alert = testsupport::lastAlertOf<AlertView_GetCall>();
    ASSERT_TRUE(alert);
    ASSERT_TRUE(alert->isVisible());
    press(alert->buttonWithTitle(QStringLiteral("拒绝")));
    EXPECT_TRUE(waitForStatus("api_call_reject"));
    sipCall(13);
    tick(3000);

    // Calling: the call goes out, and the caller is told the peer will not hear him.
    AlertView_Manager::shared().removeAllAlertViews();
    session.callWithUid(kPeer, true, nullptr);
    QApplication::processEvents();
    ASSERT_TRUE(callScreen());
    EXPECT_TRUE(waitForStatus("api_call_invite"));
    EXPECT_TRUE(testsupport::shownAlertMessages().contains(QStringLiteral("没有找到麦克风，通话中对方听不到您说话")));
}
