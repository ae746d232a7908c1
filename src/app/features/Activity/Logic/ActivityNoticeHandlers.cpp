/*
 * Writes what the user sees of activity notices in the conversation list and the notice list. The
 * message and creation handlers take the activity's row, fill it from the notice and pass it to
 * notificationConversation only when it is newer than the last offline fetch. The dismissal
 * handler deletes that row and adds a closing notice entry while the activity's record still
 * exists. The handlers are reached by the name strings given in installNoticeHandlers.
 */
#include "ActivityNoticeHandlers.h"

#include "ActivityMessageManager.h"
#include "foundation/PNDictionaryExtension.h"
#include "features/Home/HomeViewController.h"
#include "client/NoticeManager/NoticeChatRows.h"
#include "client/NoticeManager/NoticeHandlerRegistry.h"
#include "stores/CD_Activity.h"
#include "stores/CD_ActivityManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "stores/ConversationChanges.h"
#include "stores/MessageManage_New.h"
#include "client/GetData/GetData.h"
#include "client/GetData/ShareMethodsClient.h"
#include "foundation/Clock.h"
#include "foundation/NotificationCenter.h"

namespace {

using PNDictionary::doubleForKey;
using PNDictionary::intForKey;
using PNDictionary::stringForKey;

// Turns a null value into an empty, non-null string, so a missing key and an empty text look the
// same to the handlers.
QString activityNoticeText(const QVariantMap& d, const char* key) {
    const QString v = stringForKey(d, QLatin1String(key));
    return v.isNull() ? QStringLiteral("") : v;
}

// Only a null name drops the prefix; an empty one would still give ":text". Both arguments go into
// one arg call, so a "%2" inside a name is not replaced by the text. "Li" and "hi" give "Li:hi".
QString activityNoticeSenderLine(const QString& name, const QString& text) {
    return name.isNull() ? text : QStringLiteral("%1:%2").arg(name, text);
}

}  // namespace

// Types 56 to 58 put a fixed label before the description, so type 56 with the caption "sunset"
// gives "[图片]sunset". Type 59 needs its label only when the text is empty.
QString NoticeCategoryManage_Activity::rowText(const QVariantMap& content) {
    const QString caption = activityNoticeText(content, "description_content");
    const QString text = activityNoticeText(content, "msg_content");
    switch (intForKey(content, QStringLiteral("msg_type"))) {
    case 56: return QStringLiteral("[图片]") + caption;
    case 57: return QStringLiteral("[语音]") + caption;
    case 58: return QStringLiteral("[视频]") + caption;
    case 59: return text.isEmpty() ? QStringLiteral("[短信]") : text;
    default: return text;
    }
}

// The organisation's own name for the member wins over the person's general one. The null result
// matters: activityNoticeSenderLine then leaves out the colon as well.
QString NoticeCategoryManage_Activity::memberName(const QString& uid, const QString& orgId) {
    if (const auto member = CD_OrganizationUserManager::getOrganizationUserByUid(uid, orgId))
        return member->displayName();
    if (const auto person = CD_UserManager::getUserByUid(uid)) return person->displayName();
    return QString();
}

// Refreshes the activity's conversation row from one chat message. The paging facts are saved
// before the activity is looked up, so they are kept even when the activity is not stored and no
// row can be written.
void NoticeCategoryManage_Activity::handleActivityMessage(const QVariantMap& content,
                                                          const NoticeCategory_New& category) {
    const QString activityId = activityNoticeText(content, "activity_id");
    if (activityId.isEmpty()) return;
    const QString base = rowText(content);
    // The paging facts come with most notices; one without them changes no page record.
    noticechat::savePageInfo(content, kCategory, activityId);
    const auto activity = CD_ActivityManager::getActivityByActivityId(activityId);
    if (!activity) return;
    auto [row, isUpdate] = noticechat::rowNow(MessageManage_New::getModelByOptId(activityId, kCategory));
    const QString sender = activityNoticeText(content, "my_uid");
    // The sender is read from the notice's "my_uid" and decides both the row text and the own flag
    // passed on below.
    const bool own = noticechat::isOwn(sender);
    row.title = activity->title();
    row.type = intForKey(content, QStringLiteral("msg_type"));
    row.categoryId = kCategory;
    row.opt_id = activityId;
    row.image_url = kRowImage;
    row.time = doubleForKey(content, QStringLiteral("time"));
    row.content = own ? ShareMethodsClient::appendIToMsgContent(base)
                      : activityNoticeSenderLine(memberName(sender, activity->create_org_id()), base);
    row.reserved = QStringLiteral("");
    row.deleted = 0;
    // The comparison is strict: a message stamped exactly at the last offline fetch is not
    // written, and the row filled above is then dropped.
    if (row.time > getLastQueryOfflineMessageTime()) notificationConversation(isUpdate, row, category, own);
}

// Makes two separate writes from one notice: a line in the notice list saying the user has joined,
// and the activity's own conversation row showing its first message.
void NoticeCategoryManage_Activity::handleCreateActivity(const QVariantMap& content,
                                                         const NoticeCategory_New& category) {
    const QVariantMap info = content.value(QStringLiteral("activity_info")).toMap();
    const QString activityId = activityNoticeText(info, "activity_id");
    // A notice that names no activity writes nothing.
    if (activityId.isEmpty()) return;
    const QString title = activityNoticeText(info, "title");
    const QString creator = activityNoticeText(info, "create_uid");
    const double time = doubleForKey(info, QStringLiteral("modify_time"));
    const bool own = isMe(creator);

    NoticeListEntry e;
    // The entry's myUid is the activity's creator, and the signed-in user goes into optId;
    // handleDimissActivity fills the two the same way.
    e.myUid = creator;
    e.belongId = activityId;
    e.optId = GetData::data().myUid();
    e.title = title;
    e.content = QStringLiteral("您已加入活动[%1]").arg(title);
    e.icon = kRowImage;
    e.msgType = 53;
    e.time = time;
    e.rowOptId = activityId;
    e.own = own;
    e.toneByCaller = true;  // the activity message manager plays it
    e.rowOnlyWhenNewer = true;
    writeNoticeListEntry(e, category);

    auto [row, isUpdate] = noticechat::rowNow(MessageManage_New::getModelByOptId(activityId, kCategory));
    const QString first = activityNoticeText(content.value(QStringLiteral("activity_msg")).toMap(), "msg_content");
    row.opt_id = activityId;
    row.image_url = kRowImage;
    row.time = time;
    // A new activity's row starts with no unread messages, whereas handleActivityMessage leaves
    // the count as it finds it.
    row.unreadCount = 0;
    row.categoryId = kCategory;
    row.title = title;
    row.reserved = QStringLiteral("");
    row.deleted = 0;
    // The own form needs both conditions: the user created the activity and the notice came as
    // Online. In any other case the creator's name is put in front, even when the creator is the
    // user. The first message's text is used as it came, not passed through rowText.
    row.content = own && category.noticeType == NoticeCategory_New::Online
                      ? ShareMethodsClient::appendIToMsgContent(first)
                      : activityNoticeSenderLine(memberName(creator, activityNoticeText(info, "create_org_id")), first);
    // Written and announced (added or updated) only when newer than the last offline fetch.
    if (row.time > getLastQueryOfflineMessageTime()) notificationConversation(isUpdate, row, category, own);
}

// Clears a disbanded activity in a fixed order: its row goes first, then the notice entry is
// written from the stored record, and the record itself goes last.
void NoticeCategoryManage_Activity::handleDimissActivity(const QVariantMap& content,
                                                         const NoticeCategory_New& category) {
    const QString activityId = activityNoticeText(content, "activity_id");
    if (activityId.isEmpty()) return;
    // The store logs a failed hide; the dismissal is still told to the user.
    if (const auto row = MessageManage_New::getModelByOptId(activityId, kCategory))
        static_cast<void>(MessageManage_New::deleteModel(*row));
    auto& center = platform::NotificationCenter::defaultCenter();
    // An activity no longer stored, as after a repeated notice, adds no entry and has nothing to
    // dismiss, but the contacts refresh and the closing of an open chat below still run.
    if (const auto activity = CD_ActivityManager::getActivityByActivityId(activityId)) {
        NoticeListEntry e;
        e.myUid = activity->create_uid();
        e.belongId = activity->activity_id();
        e.optId = GetData::data().myUid();
        e.title = activity->title();
        e.content = QStringLiteral("活动[%1]已解散").arg(activity->title());
        e.icon = kRowImage;
        e.msgType = 54;
        // The entry is stamped with the local clock, not with a time from the notice.
        e.time = double(platform::nowMs());
        e.rowOptId = activityId;
        e.own = isMe(activity->create_uid());
        writeNoticeListEntry(e, category);
        center.post(QStringLiteral("kNotificationConversationReload"), conversationReloadNaming(activityId, kCategory));
        // Must follow the entry and the reload: it deletes the stored record, from which a later
        // lookup could no longer take the title and creator.
        ActivityMessageManager::shareInstance().dismissActivity(activityId);
    }
    center.post(HomeViewController::kPostContactRefreshActivityAll);
    ShareMethodsClient::kickUserFromChatVC(Message::kCommunicateActivity, activityId);
}

// Binds each handler to a class and method name given as strings. The message handler goes under
// NoticeCategoryManage_Chat and the other two under NoticeCategoryManage_Notice, though all three
// belong to this class. The compiler does not check these strings, so renaming a method here does
// not change the name it is registered under.
void NoticeCategoryManage_Activity::installNoticeHandlers() {
    using Registry = NoticeHandlerRegistry::Handler;
    NoticeHandlerRegistry::registerHandler(
        QStringLiteral("NoticeCategoryManage_Chat"), QStringLiteral("handleActivityMessage"),
        Registry(&invokeNoticeHandler<NoticeCategoryManage_Activity, &NoticeCategoryManage_Activity::handleActivityMessage>));
    NoticeHandlerRegistry::registerHandler(
        QStringLiteral("NoticeCategoryManage_Notice"), QStringLiteral("handleCreateActivity"),
        Registry(&invokeNoticeHandler<NoticeCategoryManage_Activity, &NoticeCategoryManage_Activity::handleCreateActivity>));
    NoticeHandlerRegistry::registerHandler(
        QStringLiteral("NoticeCategoryManage_Notice"), QStringLiteral("handleDimissActivity"),
        Registry(&invokeNoticeHandler<NoticeCategoryManage_Activity, &NoticeCategoryManage_Activity::handleDimissActivity>));
}
