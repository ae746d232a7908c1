#pragma once
// The chat traffic tests: a signed-in session on real stores (the main database's chat tables
// and the user's object store), a push link to the test server, virtual time, and recorders of
// what the user is shown, of link checks and of the notifications the chat screens observe.
#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <atomic>
#include <mutex>
#include <ostream>

#include "stores/ChatTables.h"
#include "stores/CoreDataModelManagerBase.h"
#include "stores/DBDataAccess.h"
#include "stores/DBDataAccess_New.h"
#include "stores/Message.h"
#include "stores/StorageSession.h"
#include "TestHelpers.h"
#include "TestServer.h"
#include "client/Data/Velaro/VelaroHooks.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetDataHooks.h"
#include "foundation/RtData.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "store/ObjectStore.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace chattest {

// An AMR recording of `frames` 20 ms frames of mode 12.2k (32 bytes with its header).
inline QByteArray amrRecording(int frames) {
    QByteArray data = QByteArrayLiteral("#!AMR\n");
    for (int i = 0; i < frames; ++i) {
        data.append(char(0x3C));
        data.append(QByteArray(31, char(i & 0x7f)));
    }
    return data;
}

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Every post of the named notifications, in order.
class PostRecorder {
public:
    explicit PostRecorder(const QStringList& names) {
        for (const QString& name : names) {
            platform::NotificationCenter::defaultCenter().addObserver(
                this, name, [this](const platform::Notification& n) {
                    std::lock_guard lock(mutex_);
                    posts_.append(n);
                });
        }
    }
    ~PostRecorder() { platform::NotificationCenter::defaultCenter().removeObserver(this); }
    QList<platform::Notification> posts(const QString& name) const {
        std::lock_guard lock(mutex_);
        QList<platform::Notification> out;
        for (const auto& n : posts_)
            if (n.name == name) out << n;
        return out;
    }
    int count(const QString& name) const { return int(posts(name).size()); }

private:
    mutable std::mutex mutex_;
    QList<platform::Notification> posts_;
};

class ChatTest : public testing::Test {
protected:
    static inline const QString kMe = QStringLiteral("1001");

    testsupport::VirtualClock clock;
    testsupport::TestServer server;
    GetData& session = GetData::data();
    std::shared_ptr<Velaro> link;
    QStringList alerts;  // "alert:<text>" and "titled:<text>"
    std::atomic<int> linkChecks{0};
    PostRecorder posts{{GetData::kPostMyRefreshMessageToCell, GetData::kPostChatMessagesListToUI,
                        GetData::kPostAnnouncementsListToUI,
                        GetData::kPostDeleteOneMessage, GetData::kPostDeleteAllMessage,
                        QStringLiteral("kPostChatMessageForNone"),
                        QStringLiteral("kNotificationConversationAdd"),
                        QStringLiteral("kNotificationConversationUpdate")}};

    void SetUp() override {
        StorageSession::setMyUidProvider([] { return kMe; });
        ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid(kMe));
        GetDataHooks hooks;
        hooks.showAlertBy = [this](const QString& t) { alerts << "alert:" + t; };
        hooks.alertWithRtdata = [this](const RtData& r) { alerts << "titled:" + r.msg(); };
        GetDataHooks::install(hooks);
        VelaroHooks::update([this](VelaroHooks& h) { h.ensureSocketStatus = [this] { ++linkChecks; }; });
        session.setMyUid(kMe);
        session.setStrHttpHost(server.host());
        session.setStrHttpPort(QString::number(server.httpPort()));
        session.setStrHttpToken(QStringLiteral("tok-1"));
        session.setAudioOrPictureText(QString());
        session.setAudioOrPictureColor(QString());
        link = session.newVelaroInstance();
        link->connectToHost(server.host(), server.wsPort());
        ASSERT_TRUE(testsupport::waitUntil([&] { return link->getSocketStatus() == Velaro::Open; }));
        session.setVelaroInstance(link);
    }

    void TearDown() override {
        session.setVelaroInstance(nullptr);
        link.reset();
        testsupport::spin(20);
        // Time-outs still armed belong to this test's messages: let them run against its stores.
        clock.advance(GetData::kMessageTimeoutMs + 1000);
        testsupport::spin(10);
        GetDataHooks::reset();
        VelaroHooks::update([](VelaroHooks& h) { h.ensureSocketStatus = nullptr; });
        platform::store::ObjectStore::cleanUp();
        DBDataAccess_New::shareInstance()->close();
        DBDataAccess::releaseInstance();
        StorageSession::setMyUidProvider({});
    }

    // The server answers every frame of the route with this body.
    void answer(const QString& route, const QVariantMap& body) { server.replyTo(route, body); }
    static QVariantMap sent(const QString& msgId, qint64 time, const QVariantMap& more = {}) {
        QVariantMap data{{"msg_id", msgId}, {"msg_seq", 7}, {"time", double(time)}};
        for (auto it = more.cbegin(); it != more.cend(); ++it) data.insert(it.key(), it.value());
        return {{"code", 200}, {"data", data}};
    }
    // Runs the event loop until the message has left the sending state.
    bool settled(const MessagePtr& m) {
        return testsupport::waitUntil([&] { return m->isSend || m->isFailed; });
    }
    static QList<MessagePtr> userRows(const QString& uid) {
        return UserChat::getUserMessagesByFriendUid(uid, {}, 100);
    }
};

}  // namespace chattest
