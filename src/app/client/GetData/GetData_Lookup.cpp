// Names, people, organisations and quns fetched from the server when the device lacks them.
#include <QtCore/QLoggingCategory>
#include <QtWidgets/QWidget>

#include "foundation/PNDictionaryExtension.h"
#include "GetData.h"
#include "GetDataHooks.h"
#include "GetDataPanel.h"
#include "foundation/RtData.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_Qun.h"
#include "stores/CD_QunManager.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"

Q_DECLARE_LOGGING_CATEGORY(lcGetData)

namespace {

const QString kLookupUserInfoRoute = QStringLiteral("api.userHandler.get_user_info");
const QString kPushToMainView = QStringLiteral("pushToMainView");
const QString kReceiveCall = QStringLiteral("receiveCall");

QVariantMap lookupData(const QVariant& reply) {
    return reply.toMap().value(QStringLiteral("data")).toMap();
}

}  // namespace

void GetData::getOrgNameByOrgID(const QString& orgId,
                                std::function<void(const QString&)> callback) {
    if (!callback) return;
    const QVariantMap params{{QStringLiteral("my_uid"), myUid()},
                             {QStringLiteral("my_org_id"), orgId},
                             {QStringLiteral("opt_org_id"), orgId}};
    // Told the name only: a name that could not be fetched is simply not shown.
    request(kOrgInfoRoute, params, RequestOptions{}, [callback](const QVariantMap& reply) {
        callback(PNDictionary::stringForKey(lookupData(reply), QStringLiteral("org_name")));
    }, FailurePolicy::silent());
}

void GetData::getUserNameByUid(const QString& uid,
                               std::function<void(std::shared_ptr<CD_User>)> callback) {
    if (!callback) return;
    getUserFromServerByUid(uid, std::move(callback));
}

bool GetData::isUserInfoRequestInFlight(const QString& uid) const {
    return userInfoInFlight_.contains(uid);
}

void GetData::getUserInfoFromServerBy(const QString& uid, const QString& action) {
    getUserInfoFromServerBy(uid, [this, action](const QVariantMap& person) {
        if (action == kPushToMainView) {
            if (const GetDataPanelPtr panel = loadingView()) panel->setHidden(true);
            setIsLogin_ing(false);
            GetDataHooks::current().gotoMainVC();
        } else if (action == kReceiveCall) {
            showIncomingCallAlertFor(person);
        }
    });
}

void GetData::getUserInfoFromServerBy(const QString& uid, std::function<void(const QVariantMap&)> stored) {
    if (uid.isEmpty() || !velaroInstance()) return;
    if (const auto it = userInfoInFlight_.find(uid); it != userInfoInFlight_.end()) {
        if (stored) it->waiting.append(std::move(stored));
        return;
    }
    // The mark lives in memory only and the request's one answer (a reply, a refusal, no reply
    // in time) clears it, so a lost answer never blocks the uid for good.
    const quint64 generation = ++userInfoGeneration_;
    UserInfoLookup lookup;
    lookup.generation = generation;
    if (stored) lookup.waiting.append(std::move(stored));
    userInfoInFlight_.insert(uid, lookup);
    // Takes the mark (and those waiting on it) when it is still this request's.
    const auto takeMark = [this, uid, generation] {
        QList<std::function<void(const QVariantMap&)>> waiting;
        const auto it = userInfoInFlight_.find(uid);
        if (it != userInfoInFlight_.end() && it->generation == generation) {
            waiting = it->waiting;
            userInfoInFlight_.erase(it);
        }
        return waiting;
    };

    const QVariantMap params{{QStringLiteral("my_uid"), myUid()}, {QStringLiteral("opt_uid"), uid}};
    request(kLookupUserInfoRoute, params, RequestOptions{}, [takeMark](const QVariantMap& reply) {
        const auto waiting = takeMark();
        const QVariantMap data = lookupData(reply);
        if (!CD_UserManager::saveWithDictionary(data)) return;
        for (const auto& done : waiting) done(data);
    }, FailurePolicy::caller([takeMark](const RequestAnswer&) { takeMark(); }));
}

void GetData::getOrgInfoFromServerBy(const QString& orgId,
                                     std::function<void(std::shared_ptr<CD_Organization>)> callback) {
    if (orgId.isEmpty() || !callback) return;
    const QVariantMap params{{QStringLiteral("my_uid"), myUid()},
                             {QStringLiteral("my_org_id"), orgId},
                             {QStringLiteral("opt_org_id"), orgId}};
    // Told the stored organisation only; a failed fetch leaves the screen as it was.
    request(kOrgInfoRoute, params, RequestOptions{}, [callback](const QVariantMap& reply) {
        if (const auto org = CD_OrganizationManager::saveWithDictionary(lookupData(reply)))
            callback(org);
    }, FailurePolicy::silent());
}

void GetData::getQunInfoFromServerBy(const QString& qid,
                                     std::function<void(std::shared_ptr<CD_Qun>)> callback) {
    const QString me = myUid();
    if (qid.isEmpty() || me.isEmpty() || !callback) return;
    const QVariantMap params{{QStringLiteral("my_uid"), me}, {QStringLiteral("opt_uid"), me}};
    // Told the stored qun only; a failed fetch leaves the screen as it was.
    request(kQunListRoute, params, RequestOptions{}, [qid, callback](const QVariantMap& reply) {
        const QVariantList quns = lookupData(reply).value(QStringLiteral("qun_list")).toList();
        for (const QVariant& q : quns) {
            const QVariantMap qun = q.toMap();
            if (PNDictionary::stringForKey(qun, QStringLiteral("qid")) != qid) continue;
            if (const auto saved = CD_QunManager::saveWithDictionary(qun)) callback(saved);
            return;
        }
    }, FailurePolicy::silent());
}
