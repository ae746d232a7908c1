/*
 * Takes pushed discussion-group notices and applies them to the stored messages, the stored groups
 * and the conversation list. The four message handlers differ only in how they parse the content;
 * they all end in handleMessage, which updates the conversation row, stores the message, posts it
 * for an open chat and then decides on sound and notification. Join and exit notices go through
 * DiscussionManager and then add or remove the group's conversation row. None of this runs until
 * installNoticeHandlers has registered the handlers.
 */
#include "DiscussionNoticeHandlers.h"

#include <QtCore/QLoggingCategory>

#include "DiscussMessageManager.h"
#include "DiscussionManager.h"
#include "foundation/PNDictionaryExtension.h"
#include "client/NoticeManager/NoticeHandlerRegistry.h"
#include "client/NoticeManager/PlayNoticeSound.h"
#include "client/GetData/GetData.h"
#include "client/GetData/ShareMethodsClient.h"
#include "foundation/NotificationCenter.h"

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

void NoticeCategoryManage_Discussion::handleMessage(const NewMessagePtr& message, const NoticeCategory_New& category) {
    // A message without its id or group is nothing to store or show.
    if (!message || message->messageId.isEmpty() || message->u_org_qun_Id.isEmpty()) return;
    // The check for an empty sender matters: without it a message with no sender would count as
    // the user's own whenever myUid is empty too.
    const bool own = !message->memberUid.isEmpty() && message->memberUid == GetData::data().myUid();
    // The result may be empty. That is tested only further down, so the message is still stored
    // and posted when no conversation row comes back.
    const auto row = ShareMethodsClient::updateMsgToConversationByDiscussion(message.get(), message->u_org_qun_Id);
    // A failed insert is only logged; the chat and the conversation list still get the message.
    if (!DiscussMessageManager::shareInstance().insertModel(*message))
        qCWarning(lcDatabase) << "a pushed discussion message was not stored";
    // Stored above, so the open group chat may show it at once; it hears of it once the push
    // has been taken in (a wait here was what a group message took longer than other chats').
    platform::NotificationCenter::defaultCenter().postAfter(0, kAddMessageToCell, QVariant::fromValue(message));
    if (!row) return;
    MessageModel_New updated = *row;
    // Rows no newer than the last offline query end here without sound or notification. With a
    // query time of 1000, a row at 1000 stops and one at 1001 goes on.
    if (updated.time <= getLastQueryOfflineMessageTime()) return;
    // The sound needs all three: an online notice, a message from someone else, and the user's
    // setting.
    if (category.noticeType == NoticeCategory_New::Online && !own &&
        GetData::data().isLicenceUseHobby())
        PlayNoticeSound::playNoticeAudio();
    notificationConversation(true, updated, category, own);
}

void NoticeCategoryManage_Discussion::handleDiscussionGroupText(const QVariantMap& content,
                                                                const NoticeCategory_New& category) {
    // The parsed message is handed on unchecked, as handleMessage itself drops a null one or one
    // without ids.
    handleMessage(NewMessage::initWithDictionaryFromNetByDiscussText(content, false, true, false), category);
}

void NoticeCategoryManage_Discussion::handleDiscussionGroupPic(const QVariantMap& content,
                                                               const NoticeCategory_New& category) {
    handleMessage(NewMessage::initWithDictionaryFromNetByDiscussPic(content, false, true, false), category);
}

void NoticeCategoryManage_Discussion::handleDiscussionGroupVoice(const QVariantMap& content,
                                                                 const NoticeCategory_New& category) {
    handleMessage(NewMessage::initWithDictionaryFromNetByDiscussVoice(content, false, true, false), category);
}

void NoticeCategoryManage_Discussion::handleDiscussionGroupVideo(const QVariantMap& content,
                                                                 const NoticeCategory_New& category) {
    handleMessage(NewMessage::initWithDictionaryFromNetByDiscussVideo(content, false, true, false), category);
}

void NoticeCategoryManage_Discussion::handleJoinDiscussionGroup(const QVariantMap& content,
                                                                const NoticeCategory_New&) {
    const DiscussionModel group =
        DiscussionModel::initWithDictionaryFromNet(content.value(QStringLiteral("tag_group_info")).toMap());
    // A notice without "tag_group_info" yields an empty map to parse, and a group that ends up
    // without an id is dropped here.
    if (group.strDGId.isEmpty()) return;
    // A group the table refuses (no city id) gets no conversation row either.
    if (!DiscussionManager::shareInstance().insertModel(group)) return;
    ShareMethodsClient::addMsgToConversationByDiscussion(group);
}

void NoticeCategoryManage_Discussion::handleExitDiscussionGroup(const QVariantMap& content,
                                                                const NoticeCategory_New&) {
    auto& groups = DiscussionManager::shareInstance();
    // The stored group is read before it is deleted, because removing the conversation row needs
    // the whole model and not just the id. A group that is not stored has nothing to undo.
    const auto group = groups.getModelByDGId(PNDictionary::stringForKey(content, QStringLiteral("tag_group_id")));
    if (!group) return;
    // A failed delete is logged and the conversation row is removed all the same, so the group
    // disappears from the list.
    if (!groups.deleteModel(*group)) qCWarning(lcDatabase) << "a group left stays stored";
    ShareMethodsClient::deleteMsgToConversationByDiscussion(*group);
}

// Registers each handler under a class name and a method name. The class names are those of the
// chat and notice categories, not of this class, so they are lookup keys and must not be changed
// along with a rename here.
void NoticeCategoryManage_Discussion::installNoticeHandlers() {
    using H = NoticeCategoryManage_Discussion;
    using Registry = NoticeHandlerRegistry::Handler;
    const struct {
        const char* cls;
        const char* method;
        NoticeHandlerCall call;
    } entries[] = {
        {"NoticeCategoryManage_Chat", "handleDiscussionGroupText", &invokeNoticeHandler<H, &H::handleDiscussionGroupText>},
        {"NoticeCategoryManage_Chat", "handleDiscussionGroupPic", &invokeNoticeHandler<H, &H::handleDiscussionGroupPic>},
        {"NoticeCategoryManage_Chat", "handleDiscussionGroupVoice", &invokeNoticeHandler<H, &H::handleDiscussionGroupVoice>},
        {"NoticeCategoryManage_Chat", "handleDiscussionGroupVideo", &invokeNoticeHandler<H, &H::handleDiscussionGroupVideo>},
        {"NoticeCategoryManage_Notice", "handleJoinDiscussionGroup", &invokeNoticeHandler<H, &H::handleJoinDiscussionGroup>},
        {"NoticeCategoryManage_Notice", "handleExitDiscussionGroup", &invokeNoticeHandler<H, &H::handleExitDiscussionGroup>},
    };
    for (const auto& e : entries)
        NoticeHandlerRegistry::registerHandler(QLatin1String(e.cls), QLatin1String(e.method), Registry(e.call));
}
