/*
 * Sends the activity requests (quote, create, disband, list, unread count, members) to the server
 * and reads or deletes the matching rows in the local database. The requests go through one helper
 * and name the signed-in user; the answers arrive later in callbacks, so a bool returned by a
 * request method tells nothing about its outcome. Restoring chains two steps: the activity list is
 * fetched and saved first, then members are fetched for the activities that lack the user's own
 * member row. That order matters, because saving members looks up the stored activity to learn its
 * organization.
 */
#include "ActivityManager.h"

#include <QtCore/QLoggingCategory>

#include "foundation/PNDictionaryExtension.h"
#include "foundation/RtData.h"
#include "features/Home/HomeViewController.h"
#include "stores/CD_Activity.h"
#include "stores/CD_ActivityManager.h"
#include "stores/CD_ActivityUser.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/DBDataAccess.h"
#include "client/GetData/GetData.h"
#include "foundation/Dispatch.h"
#include "foundation/NotificationCenter.h"

Q_LOGGING_CATEGORY(lcActivity, "pellion.activity")

namespace {
QString activityMe() { return GetData::data().myUid(); }

// Every request of this file: the success handler with the reply of code 200, and what a
// failure does, said at each call.
void activityAsk(const QString& route, const QVariantMap& body, RequestOptions options,
                 std::function<void(const QVariantMap&)> onSuccess, FailurePolicy onFailure) {
    // The handlers are moved on, so whatever they use after this call returns must be captured by
    // value, as the callers here do with their callbacks.
    GetData::data().request(route, body, options, std::move(onSuccess), std::move(onFailure));
}

// Through the request panel (shown when the screen asked for it).
constexpr RequestOptions kActivityWithPanel{true};
}  // namespace

ActivityManager& ActivityManager::shareInstance() {
    static ActivityManager instance;
    return instance;
}

// Builds the member list from the chosen uids in their order, without empty entries or repeats,
// and puts the signed-in user last. With "a" signed in, the choice b, a, b, "" gives b, a.
QVariantList ActivityManager::userList(const QStringList& chosenUids) {
    const QString me = activityMe();
    QVariantList list;
    QStringList seen;
    for (const QString& uid : chosenUids) {
        // The own uid is skipped here because it is appended after the loop; otherwise the user
        // would be listed twice.
        if (uid.isEmpty() || uid == me || seen.contains(uid)) continue;
        seen << uid;
        list << QVariantMap{{QStringLiteral("uid"), uid}};
    }
    list << QVariantMap{{QStringLiteral("uid"), me}};
    return list;
}

// Shared by the quote and the creation, so that both describe the activity with the same fields
// and the same cleaned member list.
QVariantMap ActivityManager::requestBody(const QString& orgId, const QString& title, const QStringList& chosenUids,
                                         bool notifyAll, const QString& desc, int lifecycle) {
    return {{QStringLiteral("my_uid"), activityMe()},
            {QStringLiteral("create_org_id"), orgId},
            {QStringLiteral("title"), title},
            {QStringLiteral("user_list"), userList(chosenUids)},
            {QStringLiteral("is_notify_all_users"), notifyAll ? 1 : 0},
            {QStringLiteral("description"), desc},
            {QStringLiteral("lifecycle"), QString::number(lifecycle)}};
}

void ActivityManager::getSMSActivityDeductInfo(const QString& orgId, const QString& title,
                                               const QStringList& chosenUids, bool notifyAll, const QString& desc,
                                               int lifecycle, std::function<void(const RtData&)> callback) {
    // The form waits for the quote: a failure is handed on as well.
    activityAsk(
        kCostRoute, requestBody(orgId, title, chosenUids, notifyAll, desc, lifecycle), kActivityWithPanel,
        [callback](const QVariantMap& reply) {
            if (callback) callback(RtData::dataWithServerData(reply));
        },
        FailurePolicy::caller([callback](const RequestAnswer& answer) {
            if (callback) callback(answer.rtData());
        }));
}

void ActivityManager::createActivityByOrgId(const QString& orgId, const QString& title,
                                            const QStringList& chosenUids, bool notifyAll, const QString& desc,
                                            int lifecycle, const QString& orderId,
                                            std::function<void(const RtData&)> callback) {
    // Takes the same body as the quote and adds the order id, which only the creation sends.
    QVariantMap body = requestBody(orgId, title, chosenUids, notifyAll, desc, lifecycle);
    body.insert(QStringLiteral("order_id"), orderId);
    // The form waits for the answer: a refusal (its code says why) is handed on as well.
    activityAsk(
        kCreateRoute, body, kActivityWithPanel,
        [callback](const QVariantMap& reply) {
            if (callback) callback(RtData::dataWithServerData(reply));
        },
        FailurePolicy::caller([callback](const RequestAnswer& answer) {
            if (callback) callback(answer.rtData());
        }));
}

// Asks the server to disband the activity; no local row is touched here. The result is true as
// soon as the request is handed over, so success or failure is known only from the callback.
bool ActivityManager::deleteModel(const QString& activityId, std::function<void(bool)> callback) {
    const QVariantMap body{{QStringLiteral("my_uid"), activityMe()}, {QStringLiteral("activity_id"), activityId}};
    activityAsk(
        kDisbandRoute, body, kActivityWithPanel,
        [callback](const QVariantMap&) {
            if (callback) callback(true);
        },
        FailurePolicy::caller([callback](const RequestAnswer& answer) {
            qCWarning(lcActivity) << "删除活动组失败:" << answer.reasonName();
            if (callback) callback(false);
        }));
    return true;
}

bool ActivityManager::deleteActivity(const QString& activityId) {
    return CD_ActivityManager::deleteActivityByActivityId(activityId);
}

bool ActivityManager::deleteConversation(const QString& activityId) {
    return DBDataAccess::shareInstance()->ExecuteUpdateWithArray(
        QStringLiteral("DELETE FROM Conversation WHERE messageId = ?"), {activityId});
}

bool ActivityManager::deleteActivityByOrgId(const QString& orgId) {
    // Limited to the signed-in user's rows, so another account's activities of the same
    // organization in this database stay.
    return DBDataAccess::shareInstance()->ExecuteUpdateWithArray(
        QStringLiteral("DELETE FROM Activity WHERE create_org_id = ? AND myUid = ?"), {orgId, activityMe()});
}

QVariantMap ActivityManager::getActivityFromActivityId(const QString& activityId) {
    const QVariantList rows = DBDataAccess::shareInstance()->ExecuteQueryWithParam(
        QStringLiteral("SELECT * FROM Activity WHERE activity_id = ? AND myUid = ? LIMIT 1"),
        {activityId, activityMe()});
    // An empty map means that the signed-in user has no stored row for this activity.
    return rows.isEmpty() ? QVariantMap() : rows.first().toMap();
}

int ActivityManager::getAllDBActivityCount() {
    const QVariantList rows = DBDataAccess::shareInstance()->ExecuteQueryWithParam(
        QStringLiteral("SELECT count(*) AS n FROM Activity WHERE myUid = ?"), {activityMe()});
    return rows.isEmpty() ? 0 : rows.last().toMap().value(QStringLiteral("n")).toInt();
}

// Fetches the user's activities, saves them one by one and hands on the saved ones. An empty
// result can mean either no activities or a failed request; the callback cannot tell the two
// apart.
bool ActivityManager::getActivityListFromNet(
    std::function<void(const QList<std::shared_ptr<CD_Activity>>&)> callback, RequestOptions options) {
    const QVariantMap body{{QStringLiteral("my_uid"), activityMe()}, {QStringLiteral("opt_uid"), activityMe()}};
    // A failure hands on an empty list.
    activityAsk(
        kListRoute, body, options,
        [callback](const QVariantMap& reply) {
            QList<std::shared_ptr<CD_Activity>> saved;
            const QVariantList list =
                reply.value(QStringLiteral("data")).toMap().value(QStringLiteral("activity_msg_list")).toList();
            for (const QVariant& v : list) {
                // An entry that yields no object is left out, so the result may be shorter than
                // the server's list.
                if (auto a = CD_ActivityManager::saveWithDictionary(v.toMap())) saved.append(a);
            }
            if (callback) callback(saved);
        },
        FailurePolicy::caller([callback](const RequestAnswer&) {
            if (callback) callback({});
        }));
    return true;
}

// Fetches the activity list, then starts a member fetch for each saved activity where the user is
// not yet a stored member. A failed list arrives as an empty one, so the loop does nothing and the
// done callback still runs.
void ActivityManager::restoreFromServer(std::function<void()> done) {
    getActivityListFromNet(
        [done](const QList<std::shared_ptr<CD_Activity>>& saved) {
            const QString me = activityMe();
            for (const auto& activity : saved) {
                // The contacts tab lists the activities whose members include the user.
                if (!activity || CD_ActivityUserManager::getActivityUserByUid(me, activity->activity_id())) continue;
                // No callback is needed: the fetch saves the members and posts the contact refresh
                // by itself.
                ActivityUserManager::shareInstance().getListByAcitivityId(activity->activity_id(), {});
            }
            // Runs once the member fetches have been started, without waiting for their answers,
            // so members may still be missing at this point.
            if (done) done();
        },
        RequestOptions{});
}

// Asks the server for the number of messages in a time span. The callback is not handed to the
// failure policy, so a caller must not wait for it: after a failed request it stays silent.
void ActivityManager::getActivityUnreadCount(const QString& activityId, double startTime, double endTime,
                                             std::function<void(int)> callback) {
    const QVariantMap body{{QStringLiteral("my_uid"), activityMe()},
                           {QStringLiteral("activity_id"), activityId},
                           {QStringLiteral("begin_time"), startTime},
                           {QStringLiteral("end_time"), qint64(endTime)}};
    activityAsk(
        kUnreadRoute, body, kActivityWithPanel,
        [callback](const QVariantMap& reply) {
            if (!callback) return;
            callback(PNDictionary::intForKey(reply.value(QStringLiteral("data")).toMap(),
                                             QStringLiteral("activity_msg_count")));
        },
        FailurePolicy::silent());
}

// --- ActivityUserManager ---

ActivityUserManager& ActivityUserManager::shareInstance() {
    static ActivityUserManager instance;
    return instance;
}

// Fetches the members of an activity and saves those known to its organization. The activity
// itself has to be stored before the answer arrives, or no member is saved.
bool ActivityUserManager::getListByAcitivityId(
    const QString& activityId, std::function<void(const QList<std::shared_ptr<CD_ActivityUser>>&)> callback) {
    const QVariantMap body{{QStringLiteral("my_uid"), activityMe()}, {QStringLiteral("activity_id"), activityId}};
    // Whatever the answer, the contact lists refresh and the caller hears once (no members
    // for a failure).
    const auto answer = [activityId, callback](const QVariantMap& reply) {
        QList<std::shared_ptr<CD_ActivityUser>> members;
        // Looked up when the answer arrives, not when the request is sent, so an activity deleted
        // in the meantime yields an empty member list.
        const auto activity = CD_ActivityManager::getActivityByActivityId(activityId);
        const QVariantList list =
            reply.value(QStringLiteral("data")).toMap().value(QStringLiteral("user_list")).toList();
        if (activity) {
            for (const QVariant& v : list) {
                const QString uid = PNDictionary::stringForKey(v.toMap(), QStringLiteral("uid"));
                const auto orgUser =
                    CD_OrganizationUserManager::getOrganizationUserByUid(uid, activity->create_org_id());
                // A member is built from the organization's user record; a uid without one is
                // skipped and does not reach the callback.
                if (!orgUser) continue;
                if (auto member = CD_ActivityUserManager::saveWithOrgUser(orgUser, activityId))
                    members.append(member);
            }
        }
        // Posted after the saving loop, so that observers reading the database find the new
        // members, and before the callback.
        platform::NotificationCenter::defaultCenter().post(HomeViewController::kPostContactRefreshActivityAll);
        if (callback) callback(members);
    };
    // A failure runs the same handler with an empty reply: the user list comes out empty, nothing
    // is saved, and the refresh and the callback still happen.
    activityAsk(ActivityUserManager::kRoute, body, RequestOptions{}, answer,
                FailurePolicy::caller([answer](const RequestAnswer&) { answer({}); }));
    return true;
}
