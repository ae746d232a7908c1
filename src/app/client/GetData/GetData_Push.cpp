// The push entry: every body the server pushes, live or replayed from the push box, comes
// through here. The order matters for the user's messages: a chat message is written to its
// chat table before the server hears the acknowledgement, so that an acknowledged message is
// never only in memory; the screens are told at the end of the pass that took it in.
#include <QtCore/QElapsedTimer>
#include <QtCore/QLoggingCategory>

#include <utility>

#include <functional>

#include "foundation/OrgManageNotice.h"
#include "foundation/PNDictionaryExtension.h"
#include "foundation/PNNotificationCenter.h"
#include "client/GetData/ShareMethodsClient.h"
#include "ChatScreenTell.h"
#include "GetData.h"
#include "GetDataHooks.h"
#include "client/NoticeManager/DistributeNotice.h"
#include "client/NoticeManager/PlayNoticeSound.h"
#include "PNEnterInfo.h"
#include "PushCommitBatch.h"
#include "PushPassPeople.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "stores/ChatTables.h"
#include "stores/DBConnection.h"
#include "stores/DBDataAccess.h"
#include "stores/Message.h"
#include "foundation/Dispatch.h"
#include "foundation/UserDefaults.h"

Q_DECLARE_LOGGING_CATEGORY(lcGetData)

using PNDictionary::boolForKey;
using PNDictionary::stringForKey;

namespace {

const QString kPushSyncTagKey = QStringLiteral("sync_tag");
const QString kPushUserDetailTagKey = QStringLiteral("user_detail_sync_tag");

const QStringList& pushAnnouncementRoutes() {
    static const QStringList routes{
        QStringLiteral("notify_org_notice_board_text2"),
        QStringLiteral("notify_org_notice_board_pic2"),
        QStringLiteral("notify_org_notice_board_voice2"),
        QStringLiteral("notify_org_notice_board_video2"),
        QStringLiteral("notify_org_notice_board_file2"),
        QStringLiteral("notify_org_notice_board_sms"),
        QStringLiteral("notify_org_notice_board_vote"),
        QStringLiteral("notify_org_notice_board_signup"),
        QStringLiteral("notify_org_notice_board_score")};
    return routes;
}

const QStringList& pushChatRoutes() {
    static const QStringList routes = [] {
        QStringList out;
        for (const char* kind : {"text", "pic", "sound", "file", "video"})
            for (const char* family : {"", "org_", "qun_"})
                out << QStringLiteral("notify_%1%2_msg").arg(QLatin1String(family), QLatin1String(kind));
        return out;
    }();
    return routes;
}

const QStringList& pushOrgMemberRoutes() {
    static const QStringList routes{QStringLiteral("notify_org_user_visible_changed"),
                                    QStringLiteral("notify_org_no_disturb_changed"),
                                    QStringLiteral("notify_org_user_level_changed"),
                                    QStringLiteral("notify_org_user_remark_changed"),
                                    QStringLiteral("notify_attorn_org_msg")};
    return routes;
}

// The content type a notice type stands for when a message is received; 0 keeps the one the
// message has.
quint64 pushContentTypeOfNotice(int msgType, quint64 current) {
    switch (msgType) {
    case 0: return current;
    case 2: case 19: case 24: return Message::kContentText;
    case 10: case 21: case 26: return Message::kContentPicture;
    case 6: case 20: case 25: return Message::kContentVoice;
    case 49: case 50: case 51: return Message::kContentVideo;
    default: return Message::kContentText;
    }
}

// The file write of a push's tags waits a while: the write syncs the disk on the main thread,
// which on a busy disk took from a few to hundreds of milliseconds, and made every pushed
// message that came meanwhile wait (its bubble's paint and the next push's reading). The tags
// of the pushes within kPushTagWriteDelayMs of a first one are written together once that time
// is over (whatever else changed in the defaults meanwhile with them). A crash in between leaves
// the tags some pushes behind; the server then sends those messages again and their ids drop the
// copies.
constexpr qint64 kPushTagWriteDelayMs = 1000;

void pushStoreTag(const QVariantMap& body, const QString& key, const QString& uid) {
    const QString tag = stringForKey(body, key);
    if (tag.isEmpty()) return;
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    if (platform::isMainThread()) {
        static std::shared_ptr<platform::UserDefaults::SaveHold> held;
        static QElapsedTimer heldFor;
        // Let go by its timer, or here once its time is over should the timer not have run.
        if (held && heldFor.hasExpired(kPushTagWriteDelayMs)) held.reset();
        if (!held) {
            held = defaults.holdSaves();
            heldFor.start();
            platform::runOnMainAfter(kPushTagWriteDelayMs, [mine = std::weak_ptr(held)] {
                if (mine.lock() == held) held.reset();
            });
        }
    }
    defaults.setObject(tag, key + uid);
}

// A read mark, once stored (the user read the message or heard its voice), outlives every copy
// made before it: one written again by a push that comes again, and the one the screens are
// shown once the pass is over and again after the sender's details arrived.
void adoptStoredReadMarkOfPush(GetData& data, const MessagePtr& message) {
    if (message->isRead) return;
    if (const MessagePtr stored = data.getMessageFromDB(message->communicateType, message->messageId))
        message->isRead = stored->isRead;
}

// A one-to-one message's sender without a stored person is asked of the server (only when the
// store says it has no such person, not when it could not be read); `tell` runs again once he
// is known, so that the screens can name him.
void askUnknownSenderThenTell(GetData& data, const MessagePtr& message, const std::function<void()>& tell) {
    if (message->communicateType != Message::kCommunicateUser) return;
    bool read = false;
    if (pushpass::storedUserOf(message->u_org_qun_Id, &read) || !read) return;
    data.getUserFromServerByUid(message->u_org_qun_Id, [tell](std::shared_ptr<CD_User>) { tell(); },
                                FailurePolicy::silent());
}

// Tells the chat screens of a pushed message the push entry has stored already, with the read
// mark stored now. It is not written again: that would cost a look-up and a commit per message,
// and would put the pushed copy back over any change made to the row since (a chat cleared).
// `markWritesAtStore` is ChatTables::readMarkWrites() once it was stored: while it is unchanged
// no read mark was written since, and the row need not be read again for it.
void showStoredPushMessage(GetData& data, const MessagePtr& message, quint64 markWritesAtStore) {
    if (!message) return;
    const auto tell = [&data, message] {
        adoptStoredReadMarkOfPush(data, message);
        getdata::tellChatScreens(message, GetData::RefreshReceived);
    };
    if (markWritesAtStore == ChatTables::readMarkWrites()) getdata::tellChatScreens(message, GetData::RefreshReceived);
    else tell();
    askUnknownSenderThenTell(data, message, tell);
}

}  // namespace

namespace {

// Pushed chat messages and announcements are stored and counted as they arrive; the screens
// hear of them when the pass that took them in is over: by then every frame read together (a
// burst, a push box replay) is in, and they are told in one go: the messages in their order,
// each organisation's new announcements once. A message a batch committed is told as the batch
// commits, which ends that pass: a turn of the event loop more was most of what a received
// message waited for between its commit and its bubble. (The screens once heard of them a fixed
// second later; the message is stored and its conversation row counted before the screens hear
// of it, and a chat screen drops a bubble it already shows.)
class GetDataPushTold {
public:
    // `markWrites`: ChatTables::readMarkWrites() taken once the message was stored; `committed`:
    // told by the commit of the batch that wrote it.
    void message(const MessagePtr& message, quint64 markWrites, bool committed) {
        platform::runOnMainOrNow([this, message, markWrites, committed] {
            if (committed && messages_.isEmpty()) showStoredPushMessage(GetData::data(), message, markWrites);
            else messages_.append({message, markWrites});
            queue();
        });
    }
    void announcement(const QString& orgId) {
        platform::runOnMainOrNow([this, orgId] {
            if (!orgs_.contains(orgId)) orgs_.append(orgId);
            queue();
        });
    }

private:
    void queue() {
        if (queued_) return;
        queued_ = true;
        platform::runOnMain([this] {
            queued_ = false;
            const QList<StoredMessage> messages = std::exchange(messages_, {});
            const QStringList orgs = std::exchange(orgs_, {});
            for (const StoredMessage& m : messages) showStoredPushMessage(GetData::data(), m.message, m.markWrites);
            // The pass is over once its messages are told: the people it kept stay for the next
            // one only while the store does not change.
            pushpass::end();
            for (const QString& orgId : orgs) GetDataHooks::current().refreshAnnouncementForRecieve(orgId, true);
        });
    }

    struct StoredMessage {
        MessagePtr message;
        quint64 markWrites = 0;  // ChatTables::readMarkWrites() once it was stored
    };
    QList<StoredMessage> messages_;
    QStringList orgs_;
    bool queued_ = false;
};

GetDataPushTold& getDataPushTold() {
    static GetDataPushTold told;
    return told;
}

}  // namespace

// A push the server sends unasked: no request waits on it, so it comes straight from the link.
void GetData::VelaroDidReceiveMessage(Velaro* velaro, const QVariantMap& body) {
    didReceivePushBody(velaro, body, false);
}

std::shared_ptr<void> GetData::VelaroWillReceiveMessages(Velaro*) { return pushbatch::open(); }

void GetData::replyMessagePushBoxId(const QString& ackId) {
    const std::shared_ptr<Velaro> velaro = velaroInstance();
    if (!velaro) return;
    // A notify the server never answers: an acknowledgement lost on the way only means the
    // server gives the push again at the next login.
    velaro->notifyWithRoute(kPushAckRoute, {{QStringLiteral("my_uid"), myUid()}, {QStringLiteral("ack_id"), ackId}});
}

void GetData::didReceivePushBody(Velaro* velaro, const QVariantMap& body, bool isOffline) {
    GetDataHooks::currentOne(&GetDataHooks::didTakePush)(body, isOffline);
    const QString uid = myUid();
    const QString ackId = stringForKey(body, QStringLiteral("ack_id"));
    const QVariant content = body.value(QStringLiteral("content"));
    const QVariant route = body.value(QStringLiteral("type"));
    bool handled = true;
    bool chatPush = false;
    // Without a route or a notice object there is nothing to hand on; the push is still
    // acknowledged so that the server stops sending it.
    if (velaro && route.typeId() == QMetaType::QString && !route.toString().isEmpty() &&
        content.typeId() == QMetaType::QVariantMap) {
        const QString type = route.toString();
        const QVariantMap notice = content.toMap();
        const auto distribute = [notice, type, isOffline] {
            if (isOffline) DistributeNotice::distributeOfflineNotice(notice, type);
            else DistributeNotice::distributeOnlineNotice(notice, type);
        };
        if (pushChatRoutes().contains(type)) {
            // The message is stored before its conversation row counts it: a push whose write
            // fails is resent, and a row updated first would count it once per attempt.
            pushbatch::beginWrites();
            chatPush = true;
            handled = receiveChatPush(type, notice,
                                      isOffline || boolForKey(body, QStringLiteral("offline")),
                                      distribute);
        } else {
            // Its handlers write outside the chat pushes' batch, after what the batch holds.
            pushbatch::commit();
            // A notice of another kind may change people: the pass's kept ones are let go.
            pushpass::close();
            distribute();
            if (type == QStringLiteral("notify_system_config")) getSysConfig();
            else if (type == QStringLiteral("notify_app_force_sync")) ForceSyncUserAndContact();
            handled = handlePushedNotice(type, notice, body, isOffline);
        }
    }
    if (!handled) {
        // Not acknowledged and its tags not taken: the server sends it again.
        qCWarning(lcGetData) << "pushed message not stored; left for the server to resend";
        return;
    }
    // Taken and acknowledged once what the push wrote is committed.
    pushbatch::whenCommitted([this, body, uid, ackId] {
        pushStoreTag(body, kPushSyncTagKey, uid);
        pushStoreTag(body, kPushUserDetailTagKey, uid);
        if (!ackId.isEmpty()) replyMessagePushBoxId(ackId);
    });
    if (chatPush) pushbatch::counted();
}

bool GetData::handlePushedNotice(const QString& route, const QVariantMap& content,
                                 const QVariantMap& body, bool isOffline) {
    const GetDataHooks hooks = GetDataHooks::current();
    if (route == QStringLiteral("notify_activity_msg") ||
        route == QStringLiteral("notify_promotional_activity")) {
        const bool toUI = route == QStringLiteral("notify_promotional_activity") ||
                          stringForKey(content, QStringLiteral("my_uid")) != myUid();
        return hooks.resolveActivityMessage(route, content, toUI);
    }
    if (pushAnnouncementRoutes().contains(route)) {
        // Stored before the push is acknowledged: a quit right after must not lose the copy the
        // server no longer keeps.
        hooks.resolveAnnouncement(content);
        getDataPushTold().announcement(stringForKey(content, QStringLiteral("to_org_id")));
        return true;
    }
    if (route == QStringLiteral("notify_call_status")) {
        hooks.doSomethingAfterGetCallStatus(stringForKey(content, QStringLiteral("status")),
                                            stringForKey(content, QStringLiteral("my_uid")),
                                            PNEnterInfo(content));
        return true;
    }
    if (pushOrgMemberRoutes().contains(route)) {
        const bool byOpt = route == QStringLiteral("notify_org_user_level_changed") ||
                           route == QStringLiteral("notify_org_user_remark_changed");
        const QString memberUid = stringForKey(content, byOpt ? QStringLiteral("opt_uid")
                                                              : QStringLiteral("my_uid"));
        const QString orgId = stringForKey(content, QStringLiteral("org_id"));
        CD_OrganizationUserManager::saveWithDictionary(content, orgId);
        hooks.syncOrganizationUserPhone(orgId);
        OrgManageNotice::post(route, orgId);
        if (route == QStringLiteral("notify_org_user_level_changed") && memberUid == myUid())
            PNNotificationCenter::postNotificationInMainName(
                QStringLiteral("kPostContactRefreshOrganizationAll"));
        return true;
    }
    if (route == QStringLiteral("notify_org_chat_mode_changed")) {
        CD_OrganizationManager::saveWithDictionary(content);
        // An open chat of the organisation re-judges its speaking rights by this notice.
        OrgManageNotice::post(route, stringForKey(content, QStringLiteral("org_id")));
        PNNotificationCenter::postNotificationInMainName(
            QStringLiteral("kPostContactRefreshOrganizationAll"));
    }
    return true;
}

bool GetData::receiveChatPush(const QString& route, const QVariantMap& content, bool offline,
                              const std::function<void()>& distribute) {
    const QString me = myUid();
    // Null for an organisation or qun that is not stored: dropped, no sound.
    // The pass keeps the groups its pushes name: a burst of one group's messages reads it once.
    const MessagePtr message =
        Message::initWithChatNotice(route, content, me, [](int communicateType, const QString& id) {
            return communicateType == Message::kCommunicateQun ? pushpass::qunOf(id) != nullptr
                                                               : pushpass::organizationOf(id) != nullptr;
        });
    if (!message) {
        distribute();
        return true;
    }
    if (message->messageId.isEmpty()) {
        // Without an id it can be neither de-duplicated nor referenced: dropped as the page
        // path drops it, and acknowledged so that it does not come again.
        qCWarning(lcGetData) << "pushed chat message without msg_id dropped:" << route;
        return true;
    }
    const QString sender = stringForKey(content, QStringLiteral("my_uid"));
    const bool mine = offline || sender == me;
    bool sound = !mine;
    switch (message->communicateType) {
    case Message::kCommunicateUser: {
        // The user's own message from another device belongs to the partner's conversation.
        if (message->isMyMessage) {
            const QString partner = stringForKey(content, QStringLiteral("opt_uid"));
            if (!partner.isEmpty()) message->u_org_qun_Id = partner;
        }
        if (!mine) sound = !ShareMethodsClient::getStateForHideConversation(message->u_org_qun_Id);
        if (!message->isMyMessage && !sender.isEmpty()) {
            platform::UserDefaults& defaults = platform::UserDefaults::standard();
            if (!defaults.boolForKey(onlineFlagKey(sender))) {
                defaults.setBool(true, onlineFlagKey(sender));
                defaults.synchronize();
            }
        }
        break;
    }
    case Message::kCommunicateOrganization:
        if (!mine) PlayNoticeSound::playNoticeAudioForOrg(message->u_org_qun_Id);
        sound = false;
        break;
    case Message::kCommunicateQun:
        if (!mine) sound = !ShareMethodsClient::getStateForHideConversation(message->u_org_qun_Id);
        break;
    default: break;
    }
    // A new message is one insert. Otherwise the look-up and the write of the copy are one
    // change: a copy written half (its row without its download mark) is never committed, and a
    // failed one leaves the push to its resend.
    const std::shared_ptr<DBConnection> db = DBDataAccess::shareInstance()->database();
    const bool stored = db && (ChatTables::insertReceivedMessageIfNew(*message) ||
                               db->transaction([&message](DBConnection&) {
                                   return ChatTables::upsertReceivedMessage(*message);
                               }));
    if (!stored) return false;
    const quint64 markWrites = ChatTables::readMarkWrites();
    // The pass the message joins ends once the screens are told of it (queued right after).
    pushpass::open();
    distribute();
    const bool batched = pushbatch::holdsWrites();
    pushbatch::whenCommitted([message, markWrites, sound, batched] {
        getDataPushTold().message(message, markWrites, batched);
        if (sound) PlayNoticeSound::playNoticeAudio();
    });
    return true;
}

void GetData::receiveMessage(const MessagePtr& message, int msgType) {
    if (!message) return;
    message->contentType = pushContentTypeOfNotice(msgType, message->contentType);
    adoptStoredReadMarkOfPush(*this, message);
    refreshMessageWithNotifyUI(message, RefreshReceived);
    askUnknownSenderThenTell(*this, message, [this, message] {
        adoptStoredReadMarkOfPush(*this, message);
        refreshMessageWithNotifyUI(message, RefreshReceived);
    });
}

void GetData::ForceSyncUserAndContact() {
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    defaults.setObject(QStringLiteral(""), kPushUserDetailTagKey + myUid());
    defaults.synchronize();
    getUserDetail([this](const QVariant&) { getAllContactsList({}); });
}
