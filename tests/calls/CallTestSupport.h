#pragma once
// The call tests' fixture: a signed-in user (1001) on a push link to the test server, whose
// frames show every status the phone sends; a scripted SIP engine; the virtual clock; a
// window with the root navigation controller, so that the call screen and the incoming-call
// alert open as they do in the app; and the call screens' hooks installed.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <optional>

#include "AlertChecks.h"
#include "features/Call/AlertView_GetCall.h"
#include "features/Call/CallHooks.h"
#include "features/Call/PellionCall_VC.h"
#include "stores/CD_UserManager.h"
#include "stores/CallLog.h"
#include "stores/CoreDataModelManagerBase.h"
#include "stores/DBDataAccess.h"
#include "stores/DBDataAccess_New.h"
#include "stores/StorageSession.h"
#include "TestHelpers.h"
#include "TestServer.h"
#include "client/Data/Velaro/Velaro.h"
#include "client/Data/Velaro/VelaroHooks.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetDataHooks.h"
#include "client/GetData/PNEnterInfo.h"
#include "client/Linphone/CallEngine.h"
#include "uikit/AlertView_Manager.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "media/Audio.h"
#include "store/ObjectStore.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/ViewController.h"
#include "PhoneWindow.h"

namespace callstest {

inline const QString kMe = QStringLiteral("1001");
inline const QString kPeer = QStringLiteral("1002");

// A tap on a button where a person taps it.
inline void press(platform::Button* b) {
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->width() / 2, b->height() / 2));
}

// The SIP core as the tests script it: what the session asked of it, in order.
class FakeEngine : public CallEngine {
public:
    QStringList log;  // "start", "sync", "call:<uid>", "decline", "terminate", "accept", "destroy", ...
    bool ready = false;
    bool current = false;
    QString remoteUser = kPeer;  // the SIP user of the calls the core reports

    bool isReady() const override { return ready; }
    void start(const QString& uid, const QString& host, int port, const QString&) override {
        log << QStringLiteral("start:%1@%2:%3").arg(uid, host).arg(port);
        ready = true;
    }
    void syncAccount(const QString& uid, const QString&, int, const QString&) override { log << "sync:" + uid; }
    void clearAccount() override { log << "clear"; }
    void destroy() override {
        log << "destroy";
        ready = false;
    }
    void call(const QString& uid) override {
        log << "call:" + uid;
        current = true;
    }
    QString remoteUserOf(const QVariantMap&) const override { return remoteUser; }
    void declineBusy(const QVariantMap&) override { log << "decline"; }
    bool hasCurrentCall() const override { return current; }
    std::function<void()> onTerminate;  // runs as the call is terminated
    void terminateCurrentCall() override {
        if (onTerminate) onTerminate();
        log << "terminate";
        current = false;
    }
    void acceptIncomingCall() override { log << "accept"; }
    void setMicrophoneMuted(bool muted) override { log << (muted ? "mute" : "unmute"); }
    void setSpeakerEnabled(bool on) override { log << (on ? "speaker" : "receiver"); }
};

class CallTest : public testing::Test {
protected:
    testsupport::VirtualClock clock;
    testsupport::TestServer server;
    GetData& session = GetData::data();
    std::shared_ptr<Velaro> link;
    FakeEngine engine;
    std::optional<testsupport::PhoneWindow> phone;
    platform::NavigationController* nav = nullptr;
    QStringList codes;    // "postCallStateToUI" objects, in order
    QStringList opened;   // "screen:accept" / "screen:call" by the hook

    void SetUp() override {
        StorageSession::setMyUidProvider([] { return kMe; });
        ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid(kMe));
        AlertView_Manager::shared().removeAllAlertViews();
        platform::AudioDevices::setInputFactory(
            [] { return std::make_unique<platform::FileAudioInput>(QString()); });
        platform::AudioDevices::setOutputFactory([] { return std::make_unique<platform::CountingAudioOutput>(); });
        CallEngine::setForTesting(&engine);
        CallHooks::install();
        VelaroHooks::update([](VelaroHooks& h) { h.ensureSocketStatus = [] {}; });
        session.setMyUid(kMe);
        session.setSip_host(QStringLiteral("127.0.0.1"));
        session.setSip_port(5060);
        resetCallState();
        platform::UserDefaults::standard().setBool(false, GetData::kHandleCalledKey);
        CD_UserManager::saveWithDictionary({{"uid", kPeer}, {"nickname", QStringLiteral("王建国")}});
        CD_UserManager::saveWithDictionary({{"uid", kMe}, {"nickname", QStringLiteral("李明")}});

        nav = phone.emplace(testsupport::PhoneWindowSetup{.sessionRoot = true}).nav();

        platform::NotificationCenter::defaultCenter().addObserver(
            static_cast<const void*>(this), GetData::kPostCallStateToUI,
            [this](const platform::Notification& n) { codes << n.object.toString(); });

        link = session.newVelaroInstance();
        link->connectToHost(server.host(), server.wsPort());
        ASSERT_TRUE(testsupport::waitUntil([&] { return link->getSocketStatus() == Velaro::Open; }));
        session.setVelaroInstance(link);
        server.replyTo(QStringLiteral("api.phoneHandler.update_call_status"), {{"code", 200}});
    }

    void TearDown() override {
        session.callEnd();
        clock.advance(60 * 1000);
        testsupport::spin(20);
        platform::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
        AlertView_Manager::shared().removeAllAlertViews();
        phone.reset();
        nav = nullptr;
        testsupport::spin(10);
        session.setVelaroInstance(nullptr);
        link.reset();
        testsupport::spin(10);
        CallEngine::setForTesting(nullptr);
        BaseViewController::setRootNavControllerSource(nullptr);
        platform::AudioDevices::setInputFactory({});
        platform::AudioDevices::setOutputFactory({});
        PNEnterInfo::setUserChatEnterInfo(nullptr);
        GetDataHooks::reset();
        platform::store::ObjectStore::cleanUp();
        DBDataAccess_New::shareInstance()->close();
        DBDataAccess::releaseInstance();
        StorageSession::setMyUidProvider({});
    }

    void resetCallState() {
        session.setIsBeginCall(false);
        session.setIsCalling(false);
        session.setIsMeBusy(false);
        session.setIsOneUserRegister(false);
        session.setIsSystemPhoneCalling(false);
        session.setCallUid(QString());
        session.setCallSecond(0);
    }

    // Lets the event loop and the virtual clock run `ms` milliseconds, a second at a time.
    void tick(qint64 ms) {
        for (qint64 done = 0; done < ms; done += std::min<qint64>(1000, ms - done)) {
            clock.advance(std::min<qint64>(1000, ms - done));
            QApplication::processEvents();
        }
        QApplication::processEvents();
    }

    // The statuses sent so far, in order ("api_call_invite", ...; "-" for none).
    QStringList sentStatuses() {
        testsupport::spin(20);
        QStringList out;
        for (const auto& f : server.frames(QStringLiteral("api.phoneHandler.update_call_status")))
            out << f.body.value(QStringLiteral("status"), QStringLiteral("-")).toString();
        return out;
    }
    bool waitForStatus(const QString& status) {
        return testsupport::waitUntil([&] { return sentStatuses().contains(status); });
    }
    testsupport::WsFrame lastStatusFrame() { return server.frames(QStringLiteral("api.phoneHandler.update_call_status")).last(); }

    // The user's call log as (type, read) pairs, newest first.
    static QList<std::pair<int, bool>> logRows() {
        QList<std::pair<int, bool>> out;
        for (const CallLogObject& row : CallLog::getAllCallLogs()) out.append({row.callLogType, row.isRead});
        return out;
    }

    // A state of the SIP call `call` (the core's handle; 1 unless a test has several calls).
    void sipCall(int state, quintptr call = 1) {
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("LinphoneCallUpdate"), QVariant(),
                                                           {{"call", call}, {"state", state}});
    }
    void sipRegistered(int state = 2) {
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("LinphoneRegistrationUpdate"), QVariant(),
                                                           {{"state", state}, {"cfg", quintptr(1)}});
    }

    PellionCall_VC* callScreen() const {
        return nav ? qobject_cast<PellionCall_VC*>(nav->topViewController()) : nullptr;
    }

    // 1001 starts a call to 1002 and both registrations are in: the SIP call is placed.
    void startCallAndPlace() {
        session.callWithUid(kPeer, true, nullptr);
        QApplication::processEvents();
        sipRegistered();
        session.doSomethingAfterGetCallStatus(QStringLiteral("sip_call_registered"), kPeer, PNEnterInfo());
    }
};

}  // namespace callstest
