#pragma once
// The signed-in user with a live push link to the test server on the virtual clock: the
// session holds the socket host, a token a week from expiry and an open link; the server
// answers the routes of the chain that follows a reconnection. Notice sounds are recorded.
#include "LinkSession.h"
#include "LinkTestSupport.h"
#include "client/NoticeManager/PlayNoticeSound.h"
#include "TestServer.h"
#include "client/Data/Velaro/Velaro.h"
#include "client/GetData/GetDataPanel.h"
#include "foundation/Clock.h"
#include "foundation/Dispatch.h"
#include "foundation/Keychain.h"
#include "foundation/UserDefaults.h"

namespace linktest {

// The "content" of a one-to-one text from `from`.
inline QVariantMap textContent(const QString& msgId, const QString& from,
                               const QString& text = QStringLiteral("你好")) {
    return {{QStringLiteral("msg_id"), msgId},
            {QStringLiteral("msg_seq"), 3},
            {QStringLiteral("my_uid"), from},
            {QStringLiteral("content"), text},
            {QStringLiteral("time"), 1700000000000.0}};
}

class LinkServerTest : public SignedInTest {
protected:
    static inline const QString kUser = QStringLiteral("13800000000");
    static inline const QString kConnect = kConnectRoute;
    static inline const QString kUserDetail = kUserDetailRoute;
    static inline const QString kPushBox = kPushBoxRoute;
    static inline const QString kUserInfo = QStringLiteral("api.userHandler.get_user_info");

    testsupport::TestServer server;
    testsupport::VirtualClock clock;
    std::shared_ptr<Velaro> link;
    QList<PlayNoticeSound::Effect> effects;
    int reloads = 0;

    void SetUp() override {
        SignedInTest::SetUp();
        platform::UserDefaults& defaults = platform::UserDefaults::standard();
        defaults.setBool(true, PlayNoticeSound::kSoundKey);
        defaults.setBool(false, PlayNoticeSound::kNightSilenceKey);
        defaults.setObject(kUser, QStringLiteral("username"));
        platform::Keychain::shared().setValue(GetData::kPasswordSecret, QStringLiteral("pw-sha1"));
        PlayNoticeSound::setEffectSink([this](PlayNoticeSound::Effect e) { effects << e; });
        GetDataHooks::update([this](GetDataHooks& h) { h.reloadOpenChat = [this] { ++reloads; }; });

        server.replyTo(kUserInfo, ok(QVariantMap{{"uid", "2002"}, {"nickname", "老王"}}));
        link = openSignedInLink(session, server, kMe);
        ASSERT_TRUE(link);
    }
    void TearDown() override {
        if (const auto timer = session.reloadTimer()) timer->invalidate();
        session.setReloadTimer(nullptr);
        PlayNoticeSound::setEffectSink({});
        link.reset();
        SignedInTest::TearDown();
    }

    // The acknowledgements the server has seen, in order.
    QStringList acks() const {
        QStringList out;
        for (const auto& f : server.frames(GetData::kPushAckRoute))
            out << f.body.value(QStringLiteral("ack_id")).toString();
        return out;
    }
    bool waitForAcks(int n) {
        return testsupport::waitUntil([this, n] { return acks().size() >= n; });
    }
};

}  // namespace linktest
