/*
 * Turns pushed activity notices into stored records, a sound and local notifications.
 * resolveMessage chooses by route: a creation notice is only announced, with its whole content,
 * while storing it is left to storeNewActivity; a chat message is stored here first and rung and
 * shown after that. Dismissal removes the activity's local records through the two managers.
 */
#include "ActivityMessageManager.h"

#include <QtCore/QLoggingCategory>

#include "ActivityChatManager.h"
#include "ActivityManager.h"
#include "foundation/PNDictionaryExtension.h"
#include "features/Home/HomeViewController.h"
#include "client/NoticeManager/PlayNoticeSound.h"
#include "stores/CD_Activity.h"
#include "stores/CD_ActivityManager.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetDataHooks.h"
#include "foundation/Clock.h"
#include "foundation/NotificationCenter.h"
#include "ui/NavigationController.h"

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

namespace {

using PNDictionary::stringForKey;

// True only when the top controller is exactly a ChatViewController; a subclass, another screen or
// no navigation controller gives false.
bool activityPushOnChatScreen() {
    platform::NavigationController* nav = GetDataHooks::currentOne(&GetDataHooks::rootNavController)();
    return nav && GetDataNavigation::isExactlyClass(nav->topViewController(), QStringLiteral("ChatViewController"));
}

}  // namespace

ActivityMessageManager& ActivityMessageManager::shareInstance() {
    static ActivityMessageManager instance;
    return instance;
}

// True means the notice is done with, which covers unknown routes and notices dropped for lack of
// content as well as stored messages. Only a failed insert returns false.
bool ActivityMessageManager::resolveMessage(const QString& route, const QVariantMap& content, bool isOffline,
                                            bool toUI) {
    const QString me = GetData::data().myUid();
    if (route == kCreateRoute) {
        const QVariantMap info = content.value(QStringLiteral("activity_info")).toMap();
        // A notice without its activity is not an activity: nothing is stored or announced.
        if (info.isEmpty()) return true;
        // The user's own new activity is announced without a sound. The post happens for offline
        // notices too, since isOffline and toUI are not looked at on this route.
        if (stringForKey(info, QStringLiteral("create_uid")) != me) PlayNoticeSound::playNoticeAudio();
        platform::NotificationCenter::defaultCenter().post(kCreateRoute, content);
        return true;
    }
    if (route != kMessageRoute) return true;
    ActivityChatModel record = ActivityChatModel::initModelWithDictionary(content, me);
    if (record.msg_id.isEmpty() || record.activity_id.isEmpty()) return true;
    // An unknown type is rewritten before any insert, so the stored record holds the substitute
    // text too: a type 60 message is kept as text with kUnsupportedText.
    if (record.msg_type < 55 || record.msg_type > 59) {
        record.msg_type = ActivityChatModel::kTypeText;
        record.msg_content = kUnsupportedText;
    }
    const bool own = record.send_uid == me;
    auto& store = ActivityChatManager::shareInstance();
    if (isOffline) {
        // With nothing stored yet the current time stands in for the newest one. Given a newest
        // time of 1000, a message at 1009 counts as stored and is not inserted, while one at 1010
        // goes to insertModel. Offline messages return here, so they neither ring nor get posted.
        double newest = store.getMaxTime(me, record.activity_id);
        if (!(newest > 0)) newest = double(platform::nowMs());
        return qAbs(record.timeValue() - newest) < kReplayToleranceMs || store.insertModel(record);
    }
    // A message not stored neither rings nor shows: it comes again.
    if (!store.insertModel(record)) return false;
    if (!own) PlayNoticeSound::playNoticeAudio();
    const MessagePtr m = record.message();
    m->isRead = false;
    // The live copy is posted only when a chat screen can take it; otherwise the stored record is
    // all that remains.
    if (toUI && activityPushOnChatScreen())
        platform::NotificationCenter::defaultCenter().post(GetData::kPostChatMessageForNone, QVariant::fromValue(m));
    return true;
}

// Nothing is returned to the caller, so failures only reach the log, and a failed first deletion
// does not stop the next step.
void ActivityMessageManager::dismissActivity(const QString& activityId) {
    if (!ActivityManager::shareInstance().deleteActivity(activityId))
        qCWarning(lcDatabase) << "a dismissed activity stays stored";
    if (!ActivityManager::shareInstance().deleteConversation(activityId) ||
        !ActivityChatManager::shareInstance().deleteByActivityID(activityId))
        qCWarning(lcDatabase) << "a dismissed activity's conversation or messages stay stored";
}

void ActivityMessageManager::storeNewActivity(const QVariantMap& content) {
    const QVariantMap info = content.value(QStringLiteral("activity_info")).toMap();
    if (info.isEmpty()) return;
    const auto activity = CD_ActivityManager::saveWithDictionary(info);
    if (!activity) return;
    const QString me = GetData::data().myUid();
    const QString activityId = activity->activity_id();
    // The first message belongs to the reader: the signed-in user.
    QVariantMap first = content.value(QStringLiteral("activity_msg")).toMap();
    // The message may come without its activity's id, so it is filled in before the record is
    // built from the map.
    if (!first.contains(QStringLiteral("activity_id"))) first.insert(QStringLiteral("activity_id"), activityId);
    const ActivityChatModel record = ActivityChatModel::initModelWithDictionary(first, me);
    // The record is captured by value because this may run after the method has returned. The
    // refresh is posted even when there is no first message or its insert failed.
    const auto storeFirst = [record] {
        if (!record.msg_id.isEmpty() && !ActivityChatManager::shareInstance().insertModel(record))
            qCWarning(lcDatabase) << "the first message of a new activity was not stored";
        platform::NotificationCenter::defaultCenter().post(HomeViewController::kPostContactRefreshActivityAll);
    };
    if (activity->create_uid() == me) {
        storeFirst();
        return;
    }
    // The member list is fetched before the first message is stored and the contacts tab told. The
    // list itself is ignored, so an empty one after a failure still leads to storeFirst.
    ActivityUserManager::shareInstance().getListByAcitivityId(
        activityId, [storeFirst](const auto&) { storeFirst(); });
}
