/*
 * Talks to the server about discussion groups and keeps the local group, message and conversation
 * stores in step with the answers. Reads of a group's details and messages call back first with
 * what is stored and again when the server answers; a failure gives no value. A send shows and
 * stores a provisional message, prepares its parameters in the pool, then asks the server from the
 * main thread. The answer and a timer both work on that same shared message object, whose isSend
 * and isFailed flags decide which of them still has something to do.
 */
#include "DiscussionLogic.h"

#include <QtCore/QLoggingCategory>

#include "basescreens/ShareMethods.h"
#include "DiscussMessageManager.h"
#include "DiscussionManager.h"
#include "foundation/PNDictionaryExtension.h"
#include "foundation/RtData.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "stores/DBConnection.h"
#include "stores/DBDataAccess_New.h"
#include "stores/ConversationChanges.h"
#include "stores/MessageManage_New.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetDataHooks.h"
#include "client/GetData/GetData_SendSupport.h"
#include "client/Media/RecordBase.h"
#include "foundation/Clock.h"
#include "foundation/Dispatch.h"
#include "foundation/NotificationCenter.h"
#include "foundation/TagKind.h"

Q_LOGGING_CATEGORY(lcDiscussion, "pellion.discussion")

namespace {

using PNDictionary::stringForKey;

// A reply whose data is missing or is not a map gives an empty map, so callers detect a useless
// answer by an empty id. The member and message lists carry an array under the same key and read
// it themselves.
QVariantMap discussionReplyData(const QVariantMap& reply) { return reply.value(QStringLiteral("data")).toMap(); }

// Picks the parser by the type that was sent, not by anything in the reply. Text is the default
// branch; send has already stopped types without a route, so only 1 arrives there from a send.
NewMessagePtr discussionServerCopy(quint64 contentType, const QVariantMap& data) {
    switch (contentType) {
    case 2: return NewMessage::initWithDictionaryFromNetByDiscussPic(data, true, true, false);
    case 3: return NewMessage::initWithDictionaryFromNetByDiscussVoice(data, true, true, false);
    case 4: return NewMessage::initWithDictionaryFromNetByDiscussVideo(data, true, true, false);
    default: return NewMessage::initWithDictionaryFromNetByDiscussText(data, true, true, false);
    }
}

// Every request of this file: the success handler with the reply of code 200, and what a
// failure does, said at each call.
void discussionAsk(const QString& route, const QVariantMap& params, RequestOptions options,
                   std::function<void(const QVariantMap&)> onSuccess, FailurePolicy onFailure) {
    GetData::data().request(route, params, options, std::move(onSuccess), std::move(onFailure));
}

// Through the request panel (shown when the screen asked for it).
constexpr RequestOptions kDiscussionWithPanel{true};

// A failure answers the caller with no value.
template <typename Callback>
FailurePolicy discussionNothingTo(const Callback& callback) {
    // The empty optional lets a screen tell a failed request from a successful one with an empty
    // list. The callback is copied into the policy because the answer comes after the calling
    // method has returned.
    return FailurePolicy::caller([callback](const RequestAnswer&) {
        if (callback) callback(std::nullopt);
    });
}

}  // namespace

// --- DiscussionHandler ---

DiscussionHandler& DiscussionHandler::shared() {
    // Both logics live inside this one static object until the program ends, which is what lets
    // the sends capture a bare this in delayed and pooled work.
    static DiscussionHandler handler;
    return handler;
}

DiscussionLogic& DiscussionHandler::discussLogic(int tagType) {
    return tagType == tagTypeValue(TagType::Industry) ? shared().industry_ : shared().general_;
}

// --- DiscussionLogic ---

QVariantMap DiscussionLogic::baseParams() const {
    // The user id is read anew for each request, so a logic object that outlives a login does not
    // keep an old one.
    return {{QStringLiteral("my_uid"), GetData::data().myUid()}};
}

// An empty route also serves as the check for a valid type: send stops on it before creating a
// message.
QString DiscussionLogic::sendRoute(quint64 contentType) {
    switch (contentType) {
    case 1: return QStringLiteral("api.tagGroupHandler.sendTextDiscussionGroupMsg");
    case 2: return QStringLiteral("api.tagGroupHandler.sendPicDiscussionGroupMsg");
    case 3: return QStringLiteral("api.tagGroupHandler.sendVoiceDiscussionGroupMsg");
    case 4: return QStringLiteral("api.tagGroupHandler.sendVideoDiscussionGroupMsg");
    default: return QString();
    }
}

// Null city and industry values are left out of the request, while empty but non-null ones are
// sent. The callback gets the group only after it has been stored; a failed request, an answer
// without a group id and a refused insert all give no value.
void DiscussionLogic::joinDiscussionGroupByTagId(const QStringList& tagIds, const QString& cityId,
                                                 const QString& cityName, GroupCallback callback) {
    QVariantMap params = baseParams();
    params.insert(QStringLiteral("tag_ids"), QVariant(tagIds));
    if (!cityId.isNull()) params.insert(QStringLiteral("city_id"), cityId);
    if (!cityName.isNull()) params.insert(QStringLiteral("city_name"), cityName);
    if (!industryId_.isNull()) params.insert(QStringLiteral("industry_id"), industryId_);
    // Copied because setIndustry_id may change the member before the answer arrives; the old group
    // must be looked up under the industry that was asked for.
    const QString industry = industryId_;
    discussionAsk(kEnterRoute, params, kDiscussionWithPanel, [industry, callback](const QVariantMap& reply) {
        const QVariantMap info =
            discussionReplyData(reply).value(QStringLiteral("tag_group_info")).toMap();
        const DiscussionModel group = DiscussionModel::initWithDictionaryFromNet(info);
        if (group.strDGId.isEmpty()) {
            if (callback) callback(std::nullopt);
            return;
        }
        // A group the table refuses (no city, say) is not joined here: nothing half-stored.
        auto& groups = DiscussionManager::shareInstance();
        // Read before the insert, since afterwards the same look-up could find the new group
        // instead of the one being replaced.
        const auto previous = groups.getModelByIndustryId(industry);
        if (!groups.insertModel(group)) {
            if (callback) callback(std::nullopt);
            return;
        }
        // The ids are compared because joining may return the group already held: if both are
        // "g1", deleting the previous one would remove the row just stored. A failed delete is
        // only logged and the join still counts.
        if (previous && previous->strDGId != group.strDGId && !groups.deleteModel(*previous))
            qCWarning(lcDiscussion) << "the industry's previous group stays stored";
        ShareMethods::addMsgToConversationByDiscussion(group);
        if (callback) callback(group);
    }, discussionNothingTo(callback));
}

// Calls back twice: at once with the stored group, or no value if there is none, then with the
// server's answer. A caller must therefore not take a first empty result as final. A fetched group
// is handed over even if storing it failed.
void DiscussionLogic::getDiscussionGroupDetailByDGId(const QString& groupId, GroupCallback callback) {
    if (callback) callback(DiscussionManager::shareInstance().getModelByDGId(groupId));
    QVariantMap params = baseParams();
    params.insert(QStringLiteral("tag_group_id"), groupId);
    discussionAsk(kDetailRoute, params, kDiscussionWithPanel, [callback](const QVariantMap& reply) {
        const DiscussionModel group = DiscussionModel::initWithDictionaryFromNet(discussionReplyData(reply));
        if (group.strDGId.isEmpty()) {
            // An empty answer names no group: the stored row stays as it was.
            if (callback) callback(std::nullopt);
            return;
        }
        if (!DiscussionManager::shareInstance().insertModel(group))
            qCWarning(lcDiscussion) << "a fetched discussion group was not stored";
        if (callback) callback(group);
    }, discussionNothingTo(callback));
}

// Calls back once, after the answer. Each member is saved as a user and their tags are saved
// beside them: the industry relation when this logic carries an industry id, the hobby relation
// otherwise.
void DiscussionLogic::getUserListByDGId(const QString& groupId, UsersCallback callback) {
    const QString industry = industryId_;
    QVariantMap params = baseParams();
    params.insert(QStringLiteral("tag_group_id"), groupId);
    discussionAsk(kUserListRoute, params, kDiscussionWithPanel, [industry, callback](const QVariantMap& reply) {
        QList<std::shared_ptr<CD_User>> users;
        const QVariantList entries = reply.value(QStringLiteral("data")).toList();
        const auto hooks = GetDataHooks::current();
        for (const QVariant& e : entries) {
            const QVariantMap info = e.toMap().value(QStringLiteral("tag_group_user_info")).toMap();
            auto user = CD_UserManager::saveWithDictionary(info);
            if (!user) continue;
            users.append(user);
            const QString uid = stringForKey(info, QStringLiteral("uid"));
            // The user stays in the list given to the screen; only the tags are skipped, as they
            // are saved under the uid.
            if (uid.isEmpty()) continue;
            if (!industry.isEmpty()) {
                hooks.saveUserTagList(QStringLiteral("industry"), industry,
                                      info.value(QStringLiteral("user_tag_industry_relation")).toList(), uid);
            } else {
                hooks.saveUserTagList(QStringLiteral("hobby"), QString(),
                                      info.value(QStringLiteral("user_hobby_relation")).toList(), uid);
            }
        }
        if (callback) callback(users);
    }, discussionNothingTo(callback));
}

// Shows the stored page at once, then asks the server for the page from the same key. The second
// call holds only what the server returned, not a merge of both, so the caller must expect the two
// to overlap.
void DiscussionLogic::getMessagesByDGId(const QString& groupId, const PageKey& before, int limit,
                                        MessagesCallback callback) {
    auto& store = DiscussMessageManager::shareInstance();
    if (callback)
        callback(before.isNewest() ? store.getModelsByDGId(groupId, 0, limit)
                                   : store.getModelsByDGIdBefore(groupId, before.messageId, before.time, limit));
    QVariantMap params = baseParams();
    params.insert(QStringLiteral("tag_group_id"), groupId);
    // The newest page is asked for by leaving the key out. An older page sends both parts, as the
    // id alone does not order messages in time.
    if (!before.isNewest()) {
        params.insert(QStringLiteral("before_id"), before.messageId);
        params.insert(QStringLiteral("before_time"), qint64(before.time));
    }
    params.insert(QStringLiteral("limit"), limit);
    discussionAsk(kMessagesRoute, params, kDiscussionWithPanel, [groupId, callback](const QVariantMap& reply) {
        auto& messages = DiscussMessageManager::shareInstance();
        QList<NewMessagePtr> page;
        for (const QVariant& v : reply.value(QStringLiteral("data")).toList()) {
            const QVariantMap dic = v.toMap();
            const QString id = stringForKey(dic, QStringLiteral("_id"));
            if (id.isEmpty()) continue;
            // A message heard or seen before keeps its read mark.
            const NewMessagePtr stored = messages.getMessageByMsgId(id);
            // Storing the page replaces whole rows, so the read mark has to be carried over from
            // the stored row first. A message not stored yet comes in as unread.
            auto m = NewMessage::initWithDictionaryFromNetByDiscuss(dic, stored && stored->isRead, true, false);
            // A message naming another group is dropped, so it is neither shown here nor stored
            // through this page.
            if (!m || m->u_org_qun_Id != groupId) continue;
            page.append(m);
        }
        // The page is shown either way; one not stored is asked of the server again.
        if (!messages.insertModels(page)) qCWarning(lcDiscussion) << "a page of discussion messages was not stored";
        // Taken from the store rather than from the page, because the page may be an old one:
        // scrolling back to last week's messages must not put one of them on the conversation row.
        if (const NewMessagePtr newest = messages.getLastMessage(groupId))
            ShareMethods::updateMsgToConversationByDiscussion(newest.get(), groupId);
        if (callback) callback(page);
    }, discussionNothingTo(callback));
}

void DiscussionLogic::sendTextMsgByDGId(const QString& groupId, const QString& text, SentCallback callback) {
    send(groupId, 1, text, QString(), std::move(callback));
}

// The file name travels as send's text argument and the description separately. Description comes
// first here and for voice, but second for video; both are strings, so the compiler will not
// notice a swap.
void DiscussionLogic::sendPicMsgByDGId(const QString& groupId, const QString& description,
                                       const QString& fileName, SentCallback callback) {
    send(groupId, 2, fileName, description, std::move(callback));
}

void DiscussionLogic::sendVoiceMsgByDGId(const QString& groupId, const QString& description,
                                         const QString& fileName, SentCallback callback) {
    send(groupId, 3, fileName, description, std::move(callback));
}

void DiscussionLogic::sendVideoMsgByDGId(const QString& groupId, const QString& url,
                                         const QString& description, SentCallback callback) {
    send(groupId, 4, url, description, std::move(callback));
}

// The order matters: the message is shown through the callback, stored, given its timer, and only
// then prepared and sent. The caller keeps the same object that later receives the result. With an
// unknown type or an empty group id it returns without calling back.
void DiscussionLogic::send(const QString& groupId, quint64 contentType, const QString& text,
                           const QString& description, SentCallback callback) {
    const QString route = sendRoute(contentType);
    if (route.isEmpty() || groupId.isEmpty()) return;
    GetData& session = GetData::data();
    // The sender as stored now: the profile may have changed since the last send.
    const QString me = session.myUid();
    const auto myUser = CD_UserManager::getUserByUid(me);
    const QString color = contentType == 1 ? QStringLiteral("") : session.audioOrPictureColor();
    // Only text and video put the argument in the body, for video its url. A picture named "p1"
    // gives the image "p1" and the thumbnail "p1_thumb" with an empty body; a voice message gives
    // the path of its recording and the length read from that file.
    QString body = contentType == 1 || contentType == 4 ? text : QStringLiteral("");
    QString image = QStringLiteral(""), thumb = QStringLiteral(""), sound = QStringLiteral("");
    double audioLength = 0;
    if (contentType == 2) {
        image = text;
        thumb = text + QStringLiteral("_thumb");
    } else if (contentType == 3) {
        sound = RecordBase::getPathByFileName(text);
        audioLength = GetData::voiceFileDuration(sound);
    }
    // The provisional id keys the stored row until the server names the message; the later update
    // and delete find the row by it.
    const NewMessagePtr m = NewMessage::initWithMessageId(
        Message::provisionalMessageId(kCommunicateType, groupId), 0, groupId, true, contentType, body, image,
        thumb, sound, QStringLiteral(""), contentType == 1 ? QStringLiteral("") : description, color,
        double(platform::nowMs()), true, false, false, me, myUser ? myUser->nickname() : QString(),
        myUser ? int(myUser->status() != 0) : 0, myUser ? myUser->avatar_url() : QString(),
        myUser ? myUser->thumbnail_avatar_url() : QString(), audioLength);
    if (callback) callback(m);
    if (!DiscussMessageManager::shareInstance().insertModel(*m))
        qCWarning(lcDiscussion) << "a message being sent was not stored; it is shown until it is answered";
    // The timer is not cancelled by an answer. It still fires, and messageTimeout returns at once
    // if the message has been settled by then.
    platform::runOnMainAfter(kSendTimeoutMs, [this, m] { messageTimeout(m); });

    QVariantMap params = baseParams();
    params.insert(QStringLiteral("tag_group_id"), groupId);
    const chatsend::PictureSource picture = chatsend::pictureSource(*m);
    // The pool works on a copy, because the time-out may change the shared message on the main
    // thread while a large file is still being read.
    const Message snapshot = *m;
    // Reading a picture or recording touches files: done off the main thread.
    platform::runInPool([this, m, snapshot, picture, params, route]() mutable {
        const bool filled = chatsend::fillDiscussionParams(snapshot, picture, params);
        platform::runOnMain([this, m, params, route, filled] {
            // Nothing is requested when the parameters could not be filled; the empty reply sends
            // the message down the failure path, so it does not wait for the time-out.
            if (!filled) {
                takeSendAnswer(m, {});
                return;
            }
            // A failure fails the message, as a refusal does.
            discussionAsk(
                route, params, RequestOptions{}, [this, m](const QVariantMap& reply) { takeSendAnswer(m, reply); },
                FailurePolicy::caller([this, m](const RequestAnswer& answer) { takeSendAnswer(m, answer.reply()); }));
        });
    });
}

// Settles a message from its answer, even one that comes after the time-out. If the timer fails it
// at 30 s and a good answer arrives at 35 s, the first branch turns it into a sent message. If a
// refusal arrives at 35 s, nothing changes, as it is already marked failed.
void DiscussionLogic::takeSendAnswer(const NewMessagePtr& m, const QVariantMap& reply) {
    auto& store = DiscussMessageManager::shareInstance();
    const NewMessagePtr copy =
        RtData::isSuccessReply(reply) ? discussionServerCopy(m->contentType, discussionReplyData(reply)) : nullptr;
    if (copy && !copy->messageId.isEmpty()) {
        copy->u_org_qun_Id = m->u_org_qun_Id;
        // The server's copy takes the provisional one's place in one change: a failed write
        // keeps the provisional copy rather than losing the message.
        const auto db = DBDataAccess_New::shareInstance()->database();
        // insertModel opens a transaction of its own, which joins this outer one. The delete
        // relies on m still having its provisional id.
        if (!db || !db->transaction([&](DBConnection&) { return store.insertModel(*copy) && store.deleteModel(*m); }))
            qCWarning(lcDiscussion) << "the server's copy of a sent message did not replace the provisional one";
        // The object on screen keeps its provisional messageId and gets the server's id in
        // succeedMessageId. It counts as sent even if the local write failed, since the server has
        // accepted it.
        m->isSend = true;
        m->isFailed = false;
        m->msgTimestamp = copy->msgTimestamp;
        m->succeedMessageId = copy->messageId;
        ShareMethods::updateMsgToConversationByDiscussion(copy.get(), copy->u_org_qun_Id);
    } else if (!(m->isSend && m->isFailed) || RtData::isSuccessReply(reply)) {
        // Refused, unanswered, or an answer naming no message: failed, and resendable.
        m->isSend = true;
        m->isFailed = true;
        if (!store.updateModel(*m)) qCWarning(lcDiscussion) << "a refused message was not marked failed";
    } else {
        return;  // the time-out failed it already
    }
    chatsend::postRefreshToCell(m);
}

// Does nothing once isSend is set, which both outcomes of takeSendAnswer do. Setting isSend
// together with isFailed marks the message as settled but failed, the pair takeSendAnswer checks
// for when an answer comes late.
void DiscussionLogic::messageTimeout(const NewMessagePtr& m) {
    if (!m || m->isSend) return;
    m->isSend = true;
    m->isFailed = true;
    if (!DiscussMessageManager::shareInstance().updateModel(*m))
        qCWarning(lcDiscussion) << "a timed-out message was not marked failed";
    chatsend::postRefreshToCell(m);
}

// Local data is removed only after the server agrees, so a failed request leaves the group and its
// conversation row in place.
void DiscussionLogic::exitDiscussionGroupByDGId(const QString& groupId, std::function<void()> callback) {
    QVariantMap params = baseParams();
    params.insert(QStringLiteral("tag_group_id"), groupId);
    if (!industryId_.isNull()) params.insert(QStringLiteral("industry_id"), industryId_);
    discussionAsk(kExitRoute, params, kDiscussionWithPanel, [groupId, callback](const QVariantMap&) {
        auto& groups = DiscussionManager::shareInstance();
        // The conversation row is removed with the loaded copy of the group, which stays usable
        // after its table row is gone. If the group is not stored, both removals are skipped but
        // the callback still runs.
        if (const auto group = groups.getModelByDGId(groupId)) {
            if (!groups.deleteModel(*group)) qCWarning(lcDiscussion) << "a group left stays stored";
            ShareMethods::deleteMsgToConversationByDiscussion(*group);
        }
        if (callback) callback();
    }, FailurePolicy::silent());
}

// Looks the group up by this logic's own industry id, so the general and the industry logic can
// give different groups.
std::optional<DiscussionModel> DiscussionLogic::getCurDiscussionGroupModel() const {
    return DiscussionManager::shareInstance().getModelByIndustryId(industryId_);
}

void DiscussionLogic::setAllDiscussMsgReaded(const QString& groupId) {
    // The row of this group: with a general and an industry group both held, clearing the
    // first row of the category would clear the wrong one.
    if (groupId.isEmpty()) return;
    // The conversation list is told to reload only when the update reports success. The read marks
    // of the single messages are not touched here.
    if (MessageManage_New::updateUnreadCount(0, groupId, kCategory))
        platform::NotificationCenter::defaultCenter().postOnMain(QStringLiteral("kNotificationConversationReload"),
                                                                 conversationReloadNaming(groupId, kCategory));
}

// Marks one message in the message table and leaves the conversation's unread number as it is.
bool DiscussionLogic::setMsgModelIsRead(const QString& msgId) {
    return DiscussMessageManager::shareInstance().setMessageIsReadByMsgId(msgId);
}
