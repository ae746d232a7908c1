// Local operations that the server operations and the screens share: storing and finding
// chat messages, member rows received from the server, the call log, the replay of the
// latest messages of a push box, and the yes-or-no questions about the user.
#include <QtCore/QLoggingCategory>

#include "foundation/PNNotificationCenter.h"
#include "stores/ConversationCategory.h"
#include "foundation/PNUserDefaults.h"
#include "client/GetData/ShareMethodsClient.h"
#include "client/GetData/ShareMethodsSeams.h"
#include "ChatScreenTell.h"
#include "GetData.h"
#include "GetDataHooks.h"
#include "client/NoticeManager/DistributeNotice.h"
#include "PNEnterInfo.h"
#include "stores/CD_FriendGroup.h"
#include "stores/CD_FriendGroupManager.h"
#include "stores/CD_FriendGroupUser.h"
#include "stores/CD_FriendGroupUserManager.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_Qun.h"
#include "stores/CD_QunManager.h"
#include "stores/CD_QunUser.h"
#include "foundation/Dispatch.h"
#include "stores/CD_QunUserManager.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "stores/CallLog.h"
#include "stores/ChatTables.h"
#include "stores/Message.h"
#include "stores/MessageManage_New.h"
#include "client/Data/Velaro/VelaroHooks.h"
#include "foundation/Json.h"
#include "foundation/NotificationCenter.h"

// Writes rows through the store managers first and then tells the screens by notification, so a
// receiver that reads the store finds the new state. A chat message goes from
// refreshMessageWithNotifyUI to its table and on to tellChatScreens, which hops to the main thread
// before it looks for an open chat. Push box groups enter at distributeMessageGroups and leave
// entry by entry through DistributeNotice. installLocalSeams hands two of GetData's methods to
// code that reaches them through function seams. The session's state (own uid, hosts) is read
// afresh at each call, not kept here.
Q_DECLARE_LOGGING_CATEGORY(lcGetData)

namespace {

// The conversation kind whose messages never reach the chat screens from here.
constexpr int kLocalOpsUnshownCommunicateType = 5;
// The conversation-list category of the application news rows.
constexpr int kLocalOpsAppNewsCategory = categoryValue(ConversationCategory::Channel);
// Log type of an incoming call.
constexpr int kLocalOpsIncomingCall = 2;

QString localOpsCallTypeName(int callType) {
    switch (callType) {
    case 0: return QStringLiteral("Pellion电话");
    case 1: return QStringLiteral("会议电话");
    case 2: return QStringLiteral("手机电话");
    default: return QStringLiteral("未知电话");
    }
}

// Call types 1 and 2 are worded as a call about to come, the others as one being made: type 0 from
// 张三 reads "用户(张三)向您拨打Pellion电话". Both places are filled by one arg call, so a display name that
// itself contains "%2" is left as it is.
void localOpsNotifyIncomingCall(const QString& displayName, int callType) {
    const QString format = (callType == 1 || callType == 2) ? QStringLiteral("用户(%1)将向您拨打%2")
                                                            : QStringLiteral("用户(%1)向您拨打%2");
    ShareMethodsClient::sendLocalPush(format.arg(displayName, localOpsCallTypeName(callType)), nullptr);
}

}  // namespace

// The id alone is not enough to find a message: the kind picks the table to search, and activity
// messages come through a hook. Callers must handle nullptr, which is also the answer for a kind
// not listed here.
std::shared_ptr<Message> GetData::getMessageFromDB(int communicateType, const QString& msgId) {
    switch (communicateType) {
    case Message::kCommunicateUser: return UserChat::getUserMessageByMessageId(msgId);
    case Message::kCommunicateOrganization: return OrgMemberChat::getOrgMessageByMessageId(msgId);
    case Message::kCommunicateQun: return QunMemberChat::getQunMessageByMessageId(msgId);
    case Message::kCommunicateActivity:
        return GetDataHooks::current().getActivityMsgByMsgId(msgId);
    default: return nullptr;
    }
}

bool GetData::refreshMessageWithNotifyUI(const std::shared_ptr<Message>& message,
                                         int refreshType) {
    if (!message) return false;
    // Only the three chat tables are written here; the upsert answers NO for other kinds.
    const bool stored = ChatTables::upsertMessage(*message);
    // A false answer is normal for kinds without a chat table, so only a kind inside this range is
    // logged as a failed write.
    if (!stored && message->communicateType >= Message::kCommunicateUser &&
        message->communicateType <= Message::kCommunicateQun)
        qCWarning(lcGetData) << "chat message not stored" << message->messageId;
    // The screens are told even when the write failed; the result reports the storing only, not
    // whether a screen was reached.
    getdata::tellChatScreens(message, refreshType);
    return stored;
}

// Three filters come before the post: the message must exist, ask for a refresh itself, and not be
// of the unshown kind.
void getdata::tellChatScreens(const std::shared_ptr<Message>& message, int refreshType) {
    if (!message || !message->needRefreshToUI || message->communicateType == kLocalOpsUnshownCommunicateType)
        return;
    const QString name = refreshType == GetData::RefreshNone       ? GetData::kPostChatMessageForNone
                         : refreshType == GetData::RefreshSent     ? GetData::kPostChatMessageForSended
                         : refreshType == GetData::RefreshReceived ? GetData::kPostChatMessageForReceived
                                                                   : QString();
    // A null name marks a refresh type outside the three known ones, for which nothing is posted.
    if (name.isNull()) return;
    // The chat screens live on the main thread: ask there whether one is open.
    platform::runOnMainOrNow([name, message] {
        // The lambda holds its own shared pointer, so the message outlives the caller if this runs
        // later. Receivers get that same object, not a copy of its fields.
        if (ShareMethodsClient::isExistChatViewController())
            PNNotificationCenter::postNotificationInMainName(name, QVariant::fromValue(message));
    });
}

// RefreshNone does not mean silence: the message is stored and kPostChatMessageForNone is still
// posted.
bool GetData::refreshMessageDBOrNotToUI(const std::shared_ptr<Message>& message) {
    return refreshMessageWithNotifyUI(message, RefreshNone);
}

// The type says what belongId names: 1 a friend group, 2 an organization, 3 a qun. The row is
// built from userInfoDic, and isSaveIntoDB is consulted for type 1 alone. Nullptr means the row
// was not saved or the type is unknown.
std::shared_ptr<CD_User_Protocol> GetData::getUserObjectFromUid(const QString&,
                                                                const QString& belongId,
                                                                const QVariantMap& userInfoDic,
                                                                bool isSaveIntoDB, int type) {
    switch (type) {
    case 2: {
        const auto row = CD_OrganizationUserManager::saveWithDictionary(userInfoDic, belongId);
        if (!row) return nullptr;
        // The row is attached only if the organization is stored and is not its parent already,
        // which spares a second save for a known member. Without a stored organization the row is
        // still returned, unattached.
        if (const auto org = CD_OrganizationManager::getOrganizationByOrgId(belongId);
            org && row->organization() != org) {
            org->addUsersObject(row);
            org->save();
        }
        return row;
    }
    case 3: {
        const auto row = CD_QunUserManager::saveWithDictionary(userInfoDic, belongId);
        if (!row) return nullptr;
        if (const auto qun = CD_QunManager::getQunByQid(belongId); qun && row->qun() != qun) {
            qun->addUsersObject(row);
            qun->save();
        }
        return row;
    }
    case 1: {
        if (!isSaveIntoDB) return nullptr;
        const auto row = CD_FriendGroupUserManager::saveWithDictionary(userInfoDic, belongId);
        if (!row) return nullptr;
        if (const auto group = CD_FriendGroupManager::getFriendGroupByGid(belongId);
            group && row->friendGroup() != group) {
            group->addUsersObject(row);
            group->save();
        }
        // The user's own row can carry a new nickname, so the conversation side is told about it;
        // other members' rows post nothing here.
        if (const auto user = row->user(); user && user->uid() == myUid()) {
            platform::NotificationCenter::defaultCenter().post(
                QStringLiteral("notification_conversation_update_nickname"), user->nickname());
        }
        return row;
    }
    default: return nullptr;
    }
}

// The type codes match those of getUserObjectFromUid: 2 with an organization's id posts the
// organization refresh carrying that id. Any other type returns before the post.
void GetData::getUsersStatusByBelongId(const QString& belongId, unsigned type,
                                       const QVariantList&) {
    QString name;
    if (type == 1) name = QStringLiteral("kPostContactRefreshFriend");
    else if (type == 2) name = QStringLiteral("kPostContactRefreshOrganization");
    else if (type == 3) name = QStringLiteral("kPostContactRefreshQun");
    else return;
    PNNotificationCenter::postNotificationInMainName(name, belongId);
}

void GetData::saveCallLogIntoDBByUid(const QString& uid, int callLogType, int callType,
                                     int callSecond, double callTimestamp, bool isRead,
                                     const QString& reserve, const PNEnterInfo& enterInfo) {
    const QString enterJson = platform::Json::toText(enterInfo.getDictionaryObject());
    if (!CallLog::insertCallLogIntoDBByUid(uid, callLogType, callType, callSecond, callTimestamp,
                                           isRead, reserve, enterJson))
        qCWarning(lcGetData) << "call log row not written";
    // A failed insert does not end the method: an incoming call is still announced. In the
    // foreground, or for another log type, the work stops at the row.
    if (callLogType != kLocalOpsIncomingCall || !GetDataHooks::current().isInBackground()) return;
    // The stored person is tried first, which lets the push go out at once without a server
    // request.
    if (const auto person = getUserInfoFromDBBy(uid)) {
        localOpsNotifyIncomingCall(person->displayName(), callType);
        return;
    }
    // A caller the server does not name is named by his uid: the call is told either way.
    getUserFromServerByUid(uid, [callType](std::shared_ptr<CD_User> user) {
        localOpsNotifyIncomingCall(user->displayName(), callType);
    }, FailurePolicy::caller([uid, callType](const RequestAnswer&) { localOpsNotifyIncomingCall(uid, callType); }));
}

// Each value is one group's entry, and its key is not used. QVariantMap iterates in key order, so
// the entry "10" is replayed before "9", whatever the times of their messages.
void GetData::distributeLastMsg(const QVariantMap& groups, bool beSave) {
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        const QVariantMap latest = it.value().toMap().value(QStringLiteral("latest_msg")).toMap();
        const QVariant content = latest.value(QStringLiteral("content"));
        const QVariant route = latest.value(QStringLiteral("type"));
        // A group entry without a notice object or a route text names nothing to replay.
        if (content.typeId() != QMetaType::QVariantMap || route.typeId() != QMetaType::QString)
            continue;
        // A missing latest_msg becomes an empty map whose fields are invalid, so the type test
        // above has already skipped it here.
        DistributeNotice::distributeOfflineNotice(content.toMap(), route.toString());
        if (beSave) GetDataHooks::current().resolveAnnouncement(content.toMap());
    }
}

// Starts no timer of its own: a caller that wants the refresh later has to do the waiting.
void GetData::delayToRefreshOfflineUnread(const QVariant& object) {
    PNNotificationCenter::postNotificationInMainName(
        QStringLiteral("kNotificationConversationOfflineUnreadCollection"), object);
}

void GetData::delayToRefreshTagGroupUnread(const QVariant& object) {
    platform::NotificationCenter::defaultCenter().post(
        QStringLiteral("kNotificationRecordTagGroupUnreadCount"), object);
}

// Answers false as well while the user's own row is not in the store.
bool GetData::checkIsOrgUser() {
    const auto me = CD_UserManager::getUserByUid(myUid());
    return me && me->is_org();
}

// The rule is built anew for each call because a login replaces the API and socket hosts; a kept
// copy would still list the former ones.
platform::OutsideAddressRule GetData::automaticFetchRule() {
    platform::OutsideAddressRule rule;
    rule.refusePrivateAddresses = true;
    // Hosts not set yet are left out, and one shared by several services is listed once: six
    // getters naming two different hosts give two entries.
    for (const QString& h : {strHttpHost(), resourceHttpHost(), activityHttpHost(),
                             strBeforeLoginHttpHost(), loginServerHost(), socketServerHost()})
        if (!h.isEmpty() && !rule.trustedHosts.contains(h)) rule.trustedHosts << h;
    return rule;
}

bool GetData::checkIsHaveAppNews() {
    const QList<MessageModel_New> rows =
        MessageManage_New::getModelsByCategoryId(kLocalOpsAppNewsCategory);
    // The first row alone decides: if it is marked deleted the answer is false, whatever rows
    // follow.
    return !rows.isEmpty() && rows.first().deleted == 0;
}

// The key is one of featureSwitchKeys(): applyFeatureSwitches first sets it to true, then lets the
// server's lists for this app version change it.
bool GetData::isLicenceUseHobby() {
    return PNUserDefaults::boolForKey(QStringLiteral("kEnabledHobbyInterest"), true);
}

bool GetData::isLicenceUseWallet() {
    return PNUserDefaults::boolForKey(QStringLiteral("kEnabledWalletAbout"), true);
}

// Both seams capture this, so the GetData object must outlive them or they must be replaced before
// it goes.
void GetData::installLocalSeams() {
    ShareMethodsSeams::update([this](ShareMethodsSeams& seams) {
        seams.saveCallLogIntoDBByUid = [this](const QString& uid, int callLogType, int callType,
                                              qint64 callSecond, double callTimestamp,
                                              bool isRead, const QString& reserve,
                                              const PNEnterInfo& enterInfo) {
            // The seam passes seconds as 64 bits but the log takes an int, so a duration must stay
            // within int range.
            saveCallLogIntoDBByUid(uid, callLogType, callType, int(callSecond), callTimestamp,
                                   isRead, reserve, enterInfo);
        };
    });
    VelaroHooks::update([this](VelaroHooks& hooks) {
        // The overload without arguments reads the stored user name and password when it is
        // called, so the hook follows a change of account.
        hooks.ensureSocketStatus = [this] { ensureSocketStatus(); };
    });
}

// Groups are replayed in the order of this list, not of the message. An absent group yields an
// empty map and passes without effect.
void GetData::distributeMessageGroups(const QVariantMap& message) {
    static const QStringList kGroups{
        QStringLiteral("o2o"),         QStringLiteral("org"),
        QStringLiteral("activity"),    QStringLiteral("group"),
        QStringLiteral("org_notice_board"), QStringLiteral("tag_comment"),
        QStringLiteral("tag_group")};
    // Only the notice board group also has its contents resolved as announcements.
    for (const QString& group : kGroups)
        distributeLastMsg(message.value(group).toMap(), group == QStringLiteral("org_notice_board"));
}
