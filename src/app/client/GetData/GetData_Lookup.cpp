// Names, people, organisations and quns fetched from the server when the device lacks them.
// Every look-up answers once: the record to its callback, or a failure to its policy.
#include <QtCore/QLoggingCategory>
#include <QtWidgets/QWidget>

#include "foundation/Dispatch.h"
#include "foundation/PNDictionaryExtension.h"
#include "GetData.h"
#include "GetDataHooks.h"
#include "GetDataPanel.h"
#include "LookupAnswers.h"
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

using lookupanswer::failUnasked;
using lookupanswer::withoutRecord;

}  // namespace

void GetData::getOrgNameByOrgID(const QString& orgId, std::function<void(const QString&)> callback,
                                FailurePolicy onFailure) {
    const QVariantMap params{{QStringLiteral("my_uid"), myUid()},
                             {QStringLiteral("my_org_id"), orgId},
                             {QStringLiteral("opt_org_id"), orgId}};
    request(kOrgInfoRoute, params, RequestOptions{}, [callback](const QVariantMap& reply) {
        if (callback) callback(PNDictionary::stringForKey(lookupData(reply), QStringLiteral("org_name")));
    }, std::move(onFailure));
}

void GetData::getUserNameByUid(const QString& uid, std::function<void(std::shared_ptr<CD_User>)> callback,
                               FailurePolicy onFailure) {
    getUserFromServerByUid(uid, std::move(callback), std::move(onFailure));
}

void GetData::getUserFromServerByUid(const QString& uid, std::function<void(std::shared_ptr<CD_User>)> callback,
                                     FailurePolicy onFailure) {
    const QString me = myUid();
    if (uid.isEmpty() || me.isEmpty()) return failUnasked(std::move(onFailure));
    const QVariantMap params{{QStringLiteral("my_uid"), me}, {QStringLiteral("opt_uid"), uid}};
    request(kLookupUserInfoRoute, params, RequestOptions{}, [callback, onFailure](const QVariantMap& reply) {
        const std::shared_ptr<CD_User> user = CD_UserManager::saveWithDictionary(lookupData(reply));
        if (!user) return onFailure.fail(withoutRecord(reply));
        if (callback) callback(user);
    }, onFailure);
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
    }, FailurePolicy::caller([this, uid, action](const RequestAnswer&) {
        if (action == kPushToMainView) {
            // The login ends where it stands: the panel goes and the user is told, as for any
            // other failed login step.
            loginFailed(kUserDetailFailText);
        } else if (action == kReceiveCall) {
            // The call rings all the same: it is offered under the caller's uid, so that it can
            // be answered or refused.
            showIncomingCallAlertFor({{QStringLiteral("uid"), uid}, {QStringLiteral("nickname"), uid}});
        }
    }));
}

void GetData::getUserInfoFromServerBy(const QString& uid, std::function<void(const QVariantMap&)> stored,
                                      FailurePolicy onFailure) {
    if (uid.isEmpty() || !velaroInstance()) return failUnasked(std::move(onFailure));
    if (const auto it = userInfoInFlight_.find(uid); it != userInfoInFlight_.end()) {
        it->waiting.append({std::move(stored), std::move(onFailure)});
        return;
    }
    // The mark lives in memory only and the request's one answer (a reply, a refusal, no reply
    // in time) clears it, so a lost answer never blocks the uid for good.
    const quint64 generation = ++userInfoGeneration_;
    UserInfoLookup lookup;
    lookup.generation = generation;
    lookup.waiting.append({std::move(stored), std::move(onFailure)});
    userInfoInFlight_.insert(uid, lookup);
    // Takes the mark (and those waiting on it) when it is still this request's.
    const auto takeMark = [this, uid, generation] {
        QList<UserInfoWaiter> waiting;
        const auto it = userInfoInFlight_.find(uid);
        if (it != userInfoInFlight_.end() && it->generation == generation) {
            waiting = it->waiting;
            userInfoInFlight_.erase(it);
        }
        return waiting;
    };

    const QVariantMap params{{QStringLiteral("my_uid"), myUid()}, {QStringLiteral("opt_uid"), uid}};
    request(kLookupUserInfoRoute, params, RequestOptions{}, [takeMark](const RequestAnswer& answer) {
        const auto waiting = takeMark();
        const QVariantMap data = lookupData(answer.reply());
        const bool stored = answer.ok() && CD_UserManager::saveWithDictionary(data);
        for (const UserInfoWaiter& waiter : waiting) {
            if (!stored) waiter.onFailure.fail(answer.ok() ? withoutRecord(answer.reply()) : answer);
            else if (waiter.stored) waiter.stored(data);
        }
    });
}

void GetData::getOrgInfoFromServerBy(const QString& orgId,
                                     std::function<void(std::shared_ptr<CD_Organization>)> callback,
                                     FailurePolicy onFailure) {
    if (orgId.isEmpty()) return failUnasked(std::move(onFailure));
    const QVariantMap params{{QStringLiteral("my_uid"), myUid()},
                             {QStringLiteral("my_org_id"), orgId},
                             {QStringLiteral("opt_org_id"), orgId}};
    request(kOrgInfoRoute, params, RequestOptions{}, [orgId, callback, onFailure](const QVariantMap& reply) {
        const QVariantMap data = lookupData(reply);
        // Only the organisation asked about is stored: the store would make a blank one of a
        // reply without it.
        if (PNDictionary::stringForKey(data, QStringLiteral("org_id")) != orgId)
            return onFailure.fail(withoutRecord(reply));
        const auto org = CD_OrganizationManager::saveWithDictionary(data);
        if (!org) return onFailure.fail(withoutRecord(reply));
        if (callback) callback(org);
    }, onFailure);
}

void GetData::getQunInfoFromServerBy(const QString& qid, std::function<void(std::shared_ptr<CD_Qun>)> callback,
                                     FailurePolicy onFailure) {
    const QString me = myUid();
    if (qid.isEmpty() || me.isEmpty()) return failUnasked(std::move(onFailure));
    const QVariantMap params{{QStringLiteral("my_uid"), me}, {QStringLiteral("opt_uid"), me}};
    request(kQunListRoute, params, RequestOptions{}, [qid, callback, onFailure](const QVariantMap& reply) {
        const QVariantList quns = lookupData(reply).value(QStringLiteral("qun_list")).toList();
        for (const QVariant& q : quns) {
            const QVariantMap qun = q.toMap();
            if (PNDictionary::stringForKey(qun, QStringLiteral("qid")) != qid) continue;
            const auto saved = CD_QunManager::saveWithDictionary(qun);
            if (!saved) break;
            if (callback) callback(saved);
            return;
        }
        // The user's quns do not hold it (he left, or it is gone), or it could not be stored.
        onFailure.fail(withoutRecord(reply));
    }, onFailure);
}
