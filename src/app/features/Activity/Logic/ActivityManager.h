#pragma once
// Meeting activities as a whole: the SMS cost query and the paid creation that the creation
// screen runs one after the other, disbanding, the activity list and an unread count from the
// server, local deletes of an activity's records; and (ActivityUserManager) an activity's
// member list. Main thread only; push-link replies come there.
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>
#include <memory>

#include "client/GetData/RequestAnswer.h"

class CD_Activity;
class CD_ActivityUser;
class RtData;

class ActivityManager {
public:
    static inline const QString kCostRoute = QStringLiteral("api.msgHandler.send_active_sms_deduct_info");
    static inline const QString kCreateRoute = QStringLiteral("api.activityHandler.promotional_activity_by_charge");
    static inline const QString kDisbandRoute = QStringLiteral("api.activityHandler.disband_activity");
    static inline const QString kListRoute = QStringLiteral("api.activityHandler.get_activities_list");
    static inline const QString kUnreadRoute = QStringLiteral("api.activityHandler.get_section_activity_msg_count");
    static constexpr int kBalanceShortCode = 73102;

    static ActivityManager& shareInstance();

    // "user_list": each chosen uid other than the signed-in user's, in order, then the
    // signed-in user once.
    static QVariantList userList(const QStringList& chosenUids);
    static QVariantMap requestBody(const QString& orgId, const QString& title, const QStringList& chosenUids,
                                   bool notifyAll, const QString& desc, int lifecycle);

    void getSMSActivityDeductInfo(const QString& orgId, const QString& title, const QStringList& chosenUids,
                                  bool notifyAll, const QString& desc, int lifecycle,
                                  std::function<void(const RtData&)> callback);
    // The callback gets the result once: the reply's code, text and data; code 0 when no reply
    // came in time or there was no link.
    void createActivityByOrgId(const QString& orgId, const QString& title, const QStringList& chosenUids,
                               bool notifyAll, const QString& desc, int lifecycle, const QString& orderId,
                               std::function<void(const RtData&)> callback);
    // Disbands on the server; `callback` gets whether it was (also false after no answer).
    bool deleteModel(const QString& activityId, std::function<void(bool)> callback);
    // Deletes the stored activity and its member rows; false when that did not reach the file.
    [[nodiscard]] bool deleteActivity(const QString& activityId);
    [[nodiscard]] bool deleteConversation(const QString& activityId);
    [[nodiscard]] bool deleteActivityByOrgId(const QString& orgId);
    QVariantMap getActivityFromActivityId(const QString& activityId);
    int getAllDBActivityCount();
    bool getActivityListFromNet(std::function<void(const QList<std::shared_ptr<CD_Activity>>&)> callback,
                                RequestOptions options = RequestOptions{true});
    // At a login: the server's list of the user's activities stored, the members fetched of
    // each one whose stored members do not include him (his store is new after a logout),
    // then done() once, whatever the answers. No panel: the login shows its own.
    void restoreFromServer(std::function<void()> done);
    // `endTime` goes as a whole number of 64 bits (milliseconds do not fit in 32).
    void getActivityUnreadCount(const QString& activityId, double startTime, double endTime,
                                std::function<void(int)> callback);
};

class ActivityUserManager {
public:
    static inline const QString kRoute = QStringLiteral("api.activityHandler.get_activity_user_list");
    static ActivityUserManager& shareInstance();
    // Fetches and stores the members; a member not in the creating organisation is left out.
    // The callback gets the stored members (none on failure), on the main thread.
    bool getListByAcitivityId(const QString& activityId,
                              std::function<void(const QList<std::shared_ptr<CD_ActivityUser>>&)> callback);
};
