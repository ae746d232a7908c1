// Forwarding a message into another conversation, and deleting one message or a whole
// conversation on the server and then on the device.
#include <QtCore/QLoggingCategory>

#include "foundation/PNDictionaryExtension.h"
#include "foundation/PNNotificationCenter.h"
#include "client/GetData/ShareMethodsClient.h"
#include "GetData.h"
#include "GetDataHooks.h"
#include "GetDataPushCalls.h"
#include "GetData_SendSupport.h"
#include "PNEnterInfo.h"
#include "foundation/RtData.h"
#include "stores/ChatTables.h"
#include "foundation/Dispatch.h"

// A forward is shown before it is sent: the copy is stored under a provisional id with a timeout
// armed, and one answer handler later replaces that row with the server's or marks it failed.
// Pictures, voice and files go over HTTP and the rest over request(), but both paths end in that
// handler. Deletions work the other way round: the server is asked first, and only its consent
// touches the local tables, chosen by the "catagory" string, after which a notice tells the
// screens.
Q_DECLARE_LOGGING_CATEGORY(lcGetData)

namespace {

const QString kShareFailTitle = QStringLiteral("温馨提示");
const QString kDeleteOneFailText = QStringLiteral("删除一条信息失败，请重试！");
const QString kDeleteAllFailText = QStringLiteral("删除当前所有信息失败，请重试！");
constexpr quint64 kContentSms = 5;

enum class DeleteScope { One, All };

// Deletes in the store that "catagory" names; unknown kinds delete nothing.
void deleteLocally(const QString& catagory, const QString& id, DeleteScope scope) {
    // The scope decides what the id means: a message id for One, and for All the id of the
    // conversation, which is a friend's uid, an organization id, a qid or an activity id.
    const bool one = scope == DeleteScope::One;
    // Starts as true so that an unknown kind, and the activity branch, which reports no result
    // here, do not log a refusal.
    bool deleted = true;
    if (catagory == QLatin1String("o2o")) {
        deleted = one ? UserChat::deleteUserMessageByMessageId(id) : UserChat::deleteUserAllMessageByFriendUid(id);
    } else if (catagory == QLatin1String("org")) {
        deleted = one ? OrgMemberChat::deleteOrgMemberMessageByMessageId(id)
                      : OrgMemberChat::deleteTheOrganizationAllMessagesByOrganizationId(id);
    } else if (catagory == QLatin1String("qun")) {
        deleted = one ? QunMemberChat::deleteQunMemberMessageByMessageId(id)
                      : QunMemberChat::deleteTheQunAllMessagesByQid(id);
    } else if (catagory == QLatin1String("activity")) {
        const GetDataHooks hooks = GetDataHooks::current();
        one ? hooks.deleteActivityMessageById(id) : hooks.deleteActivityMessagesByActivityId(id);
    }
    // Deleted on the server already: a store that refused is said, not passed over.
    if (!deleted) qCWarning(lcGetData) << "the device's copy was not deleted:" << catagory << id;
}

// The communicate type of a deletion's "catagory"; 0 for an unknown one.
int deleteCatagoryKind(const QString& catagory) {
    // These strings must match the ones deleteLocally compares with; a new kind has to be added in
    // both places, or its rows go while the notice carries type 0.
    if (catagory == QLatin1String("o2o")) return Message::kCommunicateUser;
    if (catagory == QLatin1String("org")) return Message::kCommunicateOrganization;
    if (catagory == QLatin1String("qun")) return Message::kCommunicateQun;
    if (catagory == QLatin1String("activity")) return Message::kCommunicateActivity;
    return 0;
}

}  // namespace

// Returns the copy while the send is still pending, and the caller shares that object with the
// answer handler, which changes it later. A null source or a target type outside the range from
// user to qun gives null before anything is stored or sent; the check relies on the order of those
// constants.
MessagePtr GetData::shareMsgToPellion(const MessagePtr& source, const QString& targetId,
                                      int targetType) {
    if (!source || targetType < Message::kCommunicateUser || targetType > Message::kCommunicateQun)
        return nullptr;
    const QString me = myUid();
    // An announcement is identified to the server by its u_org_qun_Id rather than its message id.
    // This is read from the source, because the copy's field is about to be replaced by the
    // target.
    const QString fromMsgId = source->communicateType == Message::kCommunicateAnnouncement
                                  ? source->u_org_qun_Id
                                  : source->messageId;
    const qint64 fromMsgType = ShareMethodsClient::getMsgType(source->communicateType, source->contentType);
    const QString origin = ShareMethodsClient::getMsgFromDesc(*source);

    // The copy is a new record: the bubble of the source keeps showing the source.
    auto copy = std::make_shared<Message>(*source);
    // The copy starts with every field of the source, so whatever belongs to the old message is
    // overwritten one by one from here on. A new field of that sort in Message needs its own line
    // here.
    copy->from_msg_description = origin;
    copy->messageId = Message::provisionalMessageId(targetType, targetId);
    copy->u_org_qun_Id = targetId;
    copy->msgTimestamp = chatsend::nowMilliseconds();
    copy->isMyMessage = true;
    copy->communicateType = targetType;
    copy->isAnnouncement = false;
    copy->announcementModel.reset();
    if (targetType != Message::kCommunicateUser) copy->memberUid = me;
    // Must come before the parameters are built: to_msg_type is worked out from the copy's content
    // type, while from_msg_type keeps the source's original one.
    if (copy->contentType == kContentSms) copy->contentType = Message::kContentText;
    // A forwarded announcement with a picture, voice or file carries its title and text as the
    // caption, as the server makes the message for everyone else: the sender's own bubble
    // shows the same, not the description alone.
    if (source->communicateType == Message::kCommunicateAnnouncement &&
        (copy->contentType == Message::kContentPicture || copy->contentType == Message::kContentVoice ||
         copy->contentType == Message::kContentFile))
        copy->audioText = source->textContent;
    copy->is_share_msg = true;
    // Both flags false mean the send is pending. The handler sets isSend in either outcome, and
    // isFailed then tells a failure from a success.
    copy->isSend = false;
    copy->isFailed = false;
    copy->needRefreshToUI = true;
    copy->succeedMessageId.clear();
    // Kept apart because the handler gives the copy the server's id for a while, yet still needs
    // the provisional one to find the stored row and the bubble.
    const QString localId = copy->messageId;

    // Stored before sending, so that the answer finds a row to replace or to mark as failed.
    refreshMessageDBOrNotToUI(copy);
    armMessageTimeout(copy);

    QVariantMap params{{QStringLiteral("my_uid"), me},
                       {QStringLiteral("from_msg_id"), fromMsgId},
                       {QStringLiteral("from_msg_type"), fromMsgType},
                       {QStringLiteral("from_msg_description"), origin},
                       {QStringLiteral("to_msg_type"),
                        ShareMethodsClient::getMsgType(copy->communicateType, copy->contentType)},
                       {QStringLiteral("to_catagory_id"), targetId}};
    // How the user came to the chat is sent only for a one-to-one target, and only when such a
    // record is held.
    if (targetType == Message::kCommunicateUser) {
        if (const auto enter = PNEnterInfo::getUserChatEnterInfo()) {
            params.insert(QStringLiteral("enter_type"), enter->enterType());
            params.insert(QStringLiteral("enter_id"), enter->enterId());
            params.insert(QStringLiteral("enter_name"), enter->enterName());
        }
    }

    // Holds the copy by shared pointer, so the message lives until the answer even if the caller
    // drops it.
    auto answer = [this, copy, localId](const QVariant& reply) {
        QString serverId;
        QVariantMap data;
        if (chatsend::acceptedAnswer(reply, false, &serverId, &data)) {
            // The provisional row goes before the copy is saved under the server's id; otherwise
            // the table would hold the message twice. A failed delete is only logged, since the
            // forward itself succeeded.
            if (!chatsend::deleteChatRow(copy->communicateType, localId))
                qCWarning(lcGetData) << "the provisional copy of a forward stays beside the server's";
            copy->isSend = true;
            copy->isFailed = false;
            // Off for this second save, though it was on for the first: the bubble is already
            // shown and is refreshed by postRefreshToCell below.
            copy->needRefreshToUI = false;
            copy->msgTimestamp = PNDictionary::doubleForKey(data, QStringLiteral("time"));
            copy->messageId = serverId;
            refreshMessageDBOrNotToUI(copy);
            chatsend::showSentInConversationList(*copy);
            copy->succeedMessageId = serverId;
        } else {
            GetDataHooks::current().alertWithRtdata(
                RtData::data(QVariant(), 0, kSendFailedText));
            copy->isSend = true;
            copy->isFailed = true;
            copy->messageId = localId;
            if (!chatsend::updateChatRow(*copy)) qCWarning(lcGetData) << "refused forward not marked failed in its table";
        }
        // The bubble was shown under the provisional id, so the refresh has to carry that id. On
        // success the message id goes from provisional to the server's for the save and back again
        // here, while succeedMessageId carries the server's.
        copy->messageId = localId;
        chatsend::postRefreshToCell(copy);
    };

    const quint64 ct = copy->contentType;
    const bool http = ct == Message::kContentPicture || ct == Message::kContentVoice ||
                      ct == Message::kContentFile;
    if (http) {
        accessApiHttpBase(kShareMsgRoute, params, [answer](const QVariant& reply) {
            // The HTTP answer is passed to the main thread before the handler touches the tables
            // and the bubble.
            platform::runOnMain([answer, reply] { answer(reply); });
        });
    } else {
        request(kShareMsgRoute, params, RequestOptions{}, chatsend::replyOrMessageTimeout(answer));
    }
    return copy;
}

// The map is sent as it is and read again on success, so it must hold "msg_id" and "catagory". The
// notice follows the local deletion and is posted even if the store refused, because the message
// is gone from the server.
void GetData::deleteOneMessage(const QString& route, const QVariantMap& postDic) {
    // A deletion that did not happen (refused, no reply in time, no link) is told, and the
    // messages stay.
    request(route, postDic, RequestOptions{}, [postDic](const QVariantMap&) {
        const QString msgId = PNDictionary::stringForKey(postDic, QStringLiteral("msg_id"));
        deleteLocally(PNDictionary::stringForKey(postDic, QStringLiteral("catagory")), msgId,
                      DeleteScope::One);
        PNNotificationCenter::postNotificationInMainName(kPostDeleteOneMessage, msgId);
    }, GetDataPush::alertFailure(kDeleteOneFailText));
}

// The local id comes separately because it is the one the device files the conversation under.
// With catagory "qun" and local id Q, all messages of Q are deleted, and the notice then names Q
// with the qun type.
void GetData::deleteAllMessage(const QString& route, const QVariantMap& postDic,
                               const QString& localId) {
    request(route, postDic, RequestOptions{}, [postDic, localId](const QVariantMap&) {
        const QString catagory = PNDictionary::stringForKey(postDic, QStringLiteral("catagory"));
        deleteLocally(catagory, localId, DeleteScope::All);
        // Names the cleared conversation (its id and kind) so that only its own screens empty.
        PNNotificationCenter::postNotificationInMainName(
            kPostDeleteAllMessage, localId,
            QVariantMap{{kPageCommunicateTypeKey, deleteCatagoryKind(catagory)},
                        {kPageConversationIdKey, localId}});
    }, GetDataPush::alertFailure(kDeleteAllFailText));
}
