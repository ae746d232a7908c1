// Messages that arrived while the device was away, fetched rather than pushed: the newest
// message of every conversation at a login without a sync tag, the full latest-message list,
// and the newest message of one conversation; and the hand-over of a page to the chat screen.
#include <QtCore/QLoggingCategory>

#include "foundation/PNDictionaryExtension.h"
#include "foundation/PNNotificationCenter.h"
#include "foundation/PNUserDefaults.h"
#include "client/GetData/ShareMethodsClient.h"
#include "GetData.h"
#include "GetDataHooks.h"
#include "GetDataPanel.h"
#include "KeptUnreadCounts.h"
#include "PushCommitBatch.h"
#include "client/NoticeManager/DistributeNotice.h"
#include "client/NoticeManager/NoticeChatRows.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "stores/CallLog.h"
#include "stores/MessageManage_New.h"
#include "PNServerHelper.h"
#include "stores/ChatTables.h"
#include "stores/Message.h"
#include "foundation/Dispatch.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "ui/NavigationController.h"

Q_DECLARE_LOGGING_CATEGORY(lcGetData)

using PNDictionary::doubleForKey;
using PNDictionary::intForKey;
using PNDictionary::stringForKey;

namespace {

const QString kFetchLatestRoute = QStringLiteral("api.initHandler.get_latest_msg_list_30");
// The chat screens' page notification: {"1" or "0" (nothing more to load): the messages}.
const QString kFetchChatListNotice = QStringLiteral("postChatMessagesListToUI");
const QString kFetchLatestTimeKey = QStringLiteral("123456789time");
const QString kFetchConversationReload = QStringLiteral("kNotificationConversationReload");
// The unread counts follow the replayed notices half a second later.
constexpr qint64 kFetchUnreadRefreshDelayMs = 500;
// The newest-message answer when the conversation has nothing on the server.
constexpr int kFetchNothingCode = 504;
// downContactListFlag while a logout asks long walks to stop.
constexpr int kFetchStopAsked = 1;

// A chat message type of the latest-message list: its conversation kind (0 for the file
// types, which are only dispatched) and which key names the conversation.
struct FetchChatType {
    int communicateType;
    const char* conversationKey;
};

std::optional<FetchChatType> fetchChatType(int type) {
    switch (type) {
    case 2: case 6: case 10: return FetchChatType{Message::kCommunicateUser, "my_uid"};
    case 24: case 25: case 26: return FetchChatType{Message::kCommunicateOrganization, "org_id"};
    case 19: case 20: case 21: return FetchChatType{Message::kCommunicateQun, "qid"};
    case 8: case 22: case 27: return FetchChatType{0, nullptr};
    default: return std::nullopt;
    }
}

// The announcement content type of an announcement notice type; 0 when it is not one.
int fetchAnnouncementContentType(int type) {
    switch (type) {
    case 36: return 1;
    case 37: return 3;
    case 38: return 2;
    case 89: return 6;
    case 109: return 5;
    default: return 0;
    }
}

// Content type and whether the text is the media name, by the newest-message answer's type.
std::pair<quint64, bool> fetchNewestContent(int type) {
    switch (type) {
    case 2: case 19: case 24: return {Message::kContentText, false};
    case 6: case 20: case 25: return {Message::kContentVoice, true};
    case 10: case 21: case 26: return {Message::kContentPicture, true};
    case 8: case 22: case 27: return {Message::kContentFile, true};
    case 49: case 50: case 51: return {Message::kContentVideo, true};
    default: return {0, false};
    }
}

QString fetchNewestRoute(int communicateType) {
    switch (communicateType) {
    case Message::kCommunicateUser: return QStringLiteral("api.msgHandler.get_o2o_last_seq");
    case Message::kCommunicateOrganization:
        return QStringLiteral("api.msgHandler.get_org_last_seq");
    case Message::kCommunicateQun: return QStringLiteral("api.msgHandler.get_qun_last_seq");
    default: return QString();
    }
}

QString fetchConversationKey(int communicateType) {
    return communicateType == Message::kCommunicateUser           ? QStringLiteral("opt_uid")
           : communicateType == Message::kCommunicateOrganization ? QStringLiteral("org_id")
                                                                  : QStringLiteral("qid");
}

// The call log is the device's own and outlives a logout, while its row in the conversation
// list went with the logout's conversation file: a login whose list has no such row gets it
// back from the newest call, or the log could not be opened until the next call.
bool restoreCallLogRow() {
    if (MessageManage_New::getCallLogModel()) return false;
    const QList<CallLogObject> newest = CallLog::getCallLogPage(std::nullopt, 1);
    if (newest.isEmpty()) return false;
    const CallLogObject& call = newest.first();
    MessageModel_New row;
    const auto person = CD_UserManager::getUserByUid(call.uid);
    noticechat::fillCallRow(row, categoryValue(ConversationCategory::User), call.uid,
                            person ? person->nickname() : QString(), call.callTimestamp);
    if (MessageManage_New::insertModel(row)) return true;
    qCWarning(lcGetData) << "the call log's conversation row was not stored again";
    return false;
}

}  // namespace

void GetData::getConversationMsg(GetDataCallback callback) {
    const QString uid = myUid();
    request(kConversationRoute, {{QStringLiteral("my_uid"), uid}}, RequestOptions{true},
            [this, uid, callback](const RequestAnswer& answer) {
        if (answer.ok()) {
            takeInPushBox(answer.reply().value(QStringLiteral("data")).toMap(), uid, true);
        } else {
            qCWarning(lcGetData) << "conversations failed; asked again on the next connect";
            loadingView()->setHidden(true);
            setIsLogin_ing(false);
            GetDataHooks::current().showAlertBy(kConversationFailText);
        }
        if (callback) callback(QVariant());
    });
}

void GetData::takeInPushBox(const QVariantMap& data, const QString& uid, bool refreshUnread) {
    const QVariantMap box = data.value(QStringLiteral("push_box")).toMap();
    const QVariantList unread =
        box.value(QStringLiteral("system")).toMap().value(QStringLiteral("unread_list")).toList();
    {
        // The box's chat messages are committed together, as a burst on the link is.
        const std::shared_ptr<void> batch = pushbatch::open();
        for (const QVariant& body : unread) {
            if (body.typeId() == QMetaType::QVariantMap)
                didReceivePushBody(velaroInstance().get(), body.toMap(), true);
        }
    }
    const QVariantMap message = box.value(QStringLiteral("message")).toMap();
    distributeMessageGroups(message);
    // The rows of the fetch are stored now: what a logout set aside of their counts comes back
    // on top of them. The list is told after the rows the handlers have posted to it.
    // The call log's row first, so that a count set aside for it finds it.
    const bool callLogRow = restoreCallLogRow();
    if (KeptUnreadCounts::takeBack(uid) || callLogRow)
        platform::runOnMain([] {
            PNNotificationCenter::postNotificationInMainName(kFetchConversationReload);
        });
    if (refreshUnread)
        platform::runOnMainAfter(kFetchUnreadRefreshDelayMs,
                                 [this, message] { delayToRefreshOfflineUnread(message); });
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    defaults.setObject(stringForKey(data, QStringLiteral("sync_tag")),
                       QStringLiteral("sync_tag") + uid);
    defaults.synchronize();
}

void GetData::getMyOfflineMessage(GetDataCallback callback, FailurePolicy onFailure) {
    const QString me = myUid();
    const QVariantMap params{{QStringLiteral("my_uid"), me}, {QStringLiteral("opt_uid"), me}};
    // Nothing is stored from a failed fetch and the flag that asks for it stays: the next
    // login fetches again.
    request(kFetchLatestRoute, params, RequestOptions{}, [this, me, callback, onFailure](const QVariantMap& reply) {
        const bool autoDownload =
            !PNServerReachability::isReachableViaWWAN() ||
            PNUserDefaults::boolForKey(QStringLiteral("allowAutoDownloadPictureAndAudioIn2G3G"),
                                       false);
        const QVariantMap data = reply.value(QStringLiteral("data")).toMap();
        const QVariantList list = data.value(QStringLiteral("msg_list")).toList();
        const GetDataHooks hooks = GetDataHooks::current();
        for (const QVariant& item : list) {
            // A logout during the walk: what is stored stays, the rest is not touched, and the
            // fetch ends as one whose link went (the logout takes it).
            if (downContactListFlag() == kFetchStopAsked)
                return onFailure.fail(RequestAnswer::failed(RequestAnswer::Outcome::NoLink));
            if (item.typeId() != QMetaType::QVariantMap) continue;
            const QVariantMap entry = item.toMap();
            const int type = intForKey(entry, QStringLiteral("type"));
            if (const auto chat = fetchChatType(type)) {
                const QString sender = stringForKey(entry, QStringLiteral("my_uid"));
                const bool mine = !sender.isEmpty() && sender == me;
                QString conversation;
                if (chat->communicateType == Message::kCommunicateUser)
                    conversation = stringForKey(entry, mine ? QStringLiteral("opt_uid")
                                                            : QStringLiteral("my_uid"));
                else if (chat->conversationKey)
                    conversation = stringForKey(entry, QLatin1String(chat->conversationKey));
                MessagePtr m = Message::initWithMessageId(
                    stringForKey(entry, QStringLiteral("msg_id")),
                    intForKey(entry, QStringLiteral("msg_seq")), conversation, mine, 0,
                    stringForKey(entry, QStringLiteral("content")),
                    stringForKey(entry, QStringLiteral("image_url")),
                    stringForKey(entry, QStringLiteral("thumbnail_image_url")),
                    stringForKey(entry, QStringLiteral("sound_url")),
                    stringForKey(entry, QStringLiteral("file_url")),
                    stringForKey(entry, QStringLiteral("text")),
                    stringForKey(entry, QStringLiteral("color")),
                    doubleForKey(entry, QStringLiteral("time")), true, true, false,
                    doubleForKey(entry, QStringLiteral("audio_length")));
                m->needRefreshToUI = false;
                m->autoDownload = autoDownload;
                m->communicateType = chat->communicateType;
                if (chat->communicateType != Message::kCommunicateUser && !sender.isEmpty())
                    m->memberUid = sender;
                receiveMessage(m, type);
                DistributeNotice::distributeOfflineNotice(entry, type);
            } else if (const int contentType = fetchAnnouncementContentType(type)) {
                hooks.storeFetchedAnnouncement(entry, contentType);
                DistributeNotice::distributeOfflineNotice(entry, type);
            } else if (type >= 77 && type <= 80) {
                DistributeNotice::distributeOfflineNotice(entry, type);
            }
        }
        hooks.getAnnouncementOfficeInfo(list);
        platform::UserDefaults& defaults = platform::UserDefaults::standard();
        defaults.setObject(data.value(QStringLiteral("time")), kFetchLatestTimeKey);
        defaults.synchronize();
        if (platform::NavigationController* nav = hooks.rootNavController()) {
            if (ShareMethodsClient::isChatViewForViewController(nav->topViewController()))
                PNNotificationCenter::postNotificationInMainName(kPostChatMessageForNone);
        }
        defaults.setBool(false, QStringLiteral("NeedGetOfflineMsg") + me);
        defaults.synchronize();
        if (callback) callback(QVariant());
    }, onFailure);
}

void GetData::getNewestMessageByU_org_qun_Id(const QString& id, int communicateType,
                                             bool isAutoDownload, bool refreshToUIOrNot,
                                             bool isChatView) {
    const QString route = fetchNewestRoute(communicateType);
    if (route.isNull()) return;
    const QString me = myUid();
    const QVariantMap params{{QStringLiteral("my_uid"), me},
                             {fetchConversationKey(communicateType), id}};
    request(route, params, RequestOptions{}, [=, this](const RequestAnswer& answer) {
        // The server's "nothing there" tells the open chat that there is nothing to load; any
        // other failure leaves the conversation as stored.
        if (answer.code() == kFetchNothingCode) {
            sendChatMessagesByMessagesArrayToUI({}, true);
            return;
        }
        if (!answer.ok()) return;
        const QVariantMap reply = answer.reply();
        const QVariantMap data = reply.value(QStringLiteral("data")).toMap();
        const auto [contentType, textIsName] = fetchNewestContent(intForKey(data, "type"));
        QString text;
        if (contentType != 0)
            text = stringForKey(data, textIsName ? QStringLiteral("name") : QStringLiteral("content"));
        const QString messageId = stringForKey(data, QStringLiteral("msg_id"));
        const MessagePtr stored = getMessageFromDB(communicateType, messageId);
        const QString sender = stringForKey(data, QStringLiteral("my_uid"));
        MessagePtr m = Message::initWithMessageId(
            messageId, intForKey(data, QStringLiteral("msg_seq")), id,
            !sender.isEmpty() && sender == me, contentType, text,
            stringForKey(data, QStringLiteral("image_url")),
            stringForKey(data, QStringLiteral("thumbnail_image_url")),
            stringForKey(data, QStringLiteral("sound_url")),
            stringForKey(data, QStringLiteral("file_url")), stringForKey(data, QStringLiteral("text")),
            stringForKey(data, QStringLiteral("color")), doubleForKey(data, QStringLiteral("time")),
            stored && stored->isRead, true, false, doubleForKey(data, QStringLiteral("audio_length")));
        m->communicateType = communicateType;
        m->autoDownload = isAutoDownload;
        m->needRefreshToUI = refreshToUIOrNot;
        if (communicateType != Message::kCommunicateUser) m->memberUid = sender;
        refreshMessageDBOrNotToUI(m);
        if (!isChatView) return;
        m->isRead = true;
        // The open chat shows it read either way; a mark not stored counts it unread again later.
        if (!ChatTables::upsertMessage(*m)) qCWarning(lcGetData) << "read mark of the newest message not stored";
        GetDataHooks::current().loadChatPage(id, 1, communicateType);
    });
}

void GetData::sendChatMessagesByMessagesArrayToUI(const QList<MessagePtr>& messages,
                                                  bool isLoadOver) {
    // The screens take the messages themselves until the bubble records exist.
    QVariantList list;
    for (const MessagePtr& m : messages)
        if (m) list << QVariant::fromValue(m);
    platform::NotificationCenter::defaultCenter().post(
        kFetchChatListNotice,
        QVariantMap{{isLoadOver ? QStringLiteral("1") : QStringLiteral("0"), list}});
}
