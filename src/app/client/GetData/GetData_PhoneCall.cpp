// Whether the signed-in user may phone another user, and which of his organisations and
// quns may pay a call-back conference call to that user, decided from the stored
// organisation and qun records alone.
#include <QtCore/QUuid>

#include "foundation/PNDictionaryExtension.h"
#include "foundation/RtData.h"
#include "GetData.h"
#include "GetDataHooks.h"
#include "PNEnterInfo.h"

using PNDictionary::boolForKey;
using PNDictionary::integerForKey;
using PNDictionary::stringForKey;

namespace {

const QString kOrgId = QStringLiteral("org_id");
const QString kQid = QStringLiteral("qid");
const QString kUid = QStringLiteral("uid");
// An ordinary member; any higher level (VIP, co-manager, head) may phone members.
constexpr qint64 kOrdinaryMemberLevel = 100;

struct SharedOrganization {
    QString orgId;
    QVariantMap myRow;  // the signed-in user's first member row in it
};

// The organisations both users belong to, in the order of the other user's rows.
QList<SharedOrganization> sharedOrganizations(const GetDataHooks& hooks, const QString& myUid,
                                              const QString& optUid) {
    const QVariantList myRows = hooks.getOrganizationUsersByUid(myUid);
    QList<SharedOrganization> shared;
    for (const QVariant& other : hooks.getOrganizationUsersByUid(optUid)) {
        const QString orgId = stringForKey(other.toMap(), kOrgId);
        for (const QVariant& mine : myRows) {
            if (stringForKey(mine.toMap(), kOrgId) == orgId) {
                shared.append({orgId, mine.toMap()});
                break;
            }
        }
    }
    return shared;
}

// Adds the record unless one with the same id is already listed.
void addOnce(QVariantList& list, const QVariantMap& record, const QString& idKey) {
    if (record.isEmpty()) return;
    const QString id = stringForKey(record, idKey);
    for (const QVariant& listed : list) {
        if (stringForKey(listed.toMap(), idKey) == id) return;
    }
    list.append(record);
}

}  // namespace

bool GetData::checkUsablePhoneCall(const QString& optUid) {
    const GetDataHooks hooks = GetDataHooks::current();
    const QList<SharedOrganization> shared = sharedOrganizations(hooks, myUid(), optUid);
    for (const SharedOrganization& org : shared) {
        if (boolForKey(hooks.getOrganizationByOrgId(org.orgId), QStringLiteral("phone_visible")))
            return true;
    }
    for (const SharedOrganization& org : shared) {
        if (integerForKey(org.myRow, QStringLiteral("org_user_level")) > kOrdinaryMemberLevel)
            return true;
    }
    return false;
}

QVariantList GetData::checkUsablePhoneRecallOrg(const QString& optUid) {
    const GetDataHooks hooks = GetDataHooks::current();
    const QString me = myUid();
    QVariantList result;
    for (const QVariant& row : hooks.getOrganizationUsersByUid(me)) {
        const QVariantMap org = hooks.getOrganizationByOrgId(stringForKey(row.toMap(), kOrgId));
        if (boolForKey(org, QStringLiteral("use_recallphone_out"))) addOnce(result, org, kOrgId);
    }
    for (const SharedOrganization& shared : sharedOrganizations(hooks, me, optUid)) {
        const QVariantMap org = hooks.getOrganizationByOrgId(shared.orgId);
        if (boolForKey(org, QStringLiteral("use_recallphone"))) addOnce(result, org, kOrgId);
    }
    return result;
}

QVariantList GetData::checkUsablePhoneRecallQun(const QString& optUid) {
    const GetDataHooks hooks = GetDataHooks::current();
    const QString me = myUid();
    // The user's quns that have a wallet.
    QList<QVariantMap> walletQuns;
    for (const QVariant& row : hooks.getQunUsersByUid(me)) {
        const QVariantMap qun = hooks.getQunByQid(stringForKey(row.toMap(), kQid));
        if (boolForKey(qun, QStringLiteral("has_wallet"))) walletQuns.append(qun);
    }
    QVariantList result;
    for (const QVariantMap& qun : walletQuns) {
        if (stringForKey(qun, kUid) == me) addOnce(result, qun, kQid);
    }
    for (const QVariant& row : hooks.getQunUsersByUid(optUid)) {
        const QString qid = stringForKey(row.toMap(), kQid);
        for (const QVariantMap& qun : walletQuns) {
            if (stringForKey(qun, kQid) == qid) {
                addOnce(result, qun, kQid);
                break;
            }
        }
    }
    return result;
}

QString GetData::newRequestId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

namespace {

const QString kRecallFailText = QStringLiteral("会议电话拨打失败");

// Every request of this file, through the request panel: the success handler with the reply of
// code 200, and what a failure does, said at each call.
void phoneAsk(const QString& route, const QVariantMap& body, std::function<void(const QVariantMap&)> onSuccess,
              FailurePolicy onFailure) {
    GetData::data().request(route, body, RequestOptions{true}, std::move(onSuccess), std::move(onFailure));
}

}  // namespace

void GetData::askRecall(const QString& optUid, const QString& orgId, quint64 deductType, const QString& description,
                        const QString& requestId, const PNEnterInfo& enterInfo,
                        std::function<void(const RtData&)> callback) {
    phoneAsk(QStringLiteral("api.phoneHandler.recallPhone"),
             {{QStringLiteral("my_uid"), myUid()},
              {QStringLiteral("request_id"), requestId.isEmpty() ? newRequestId() : requestId},
              {QStringLiteral("opt_uid"), optUid},
              {QStringLiteral("org_id"), orgId},
              {QStringLiteral("deduct_type"), deductType},
              {QStringLiteral("recall_phone_description"), description},
              {QStringLiteral("enter_id"), enterInfo.enterId()},
              {QStringLiteral("enter_name"), enterInfo.enterName()},
              {QStringLiteral("enter_type"), enterInfo.enterType()}},
             [callback](const QVariantMap&) {
                 if (callback) callback(RtData::data({}, RtData::kSuccessCode, QString()));
             },
             // The refusal's code (0 when no reply came) with the call-back's own failure text.
             FailurePolicy::caller([callback](const RequestAnswer& answer) {
                 if (callback) callback(RtData::data({}, RtData::dataWithServerData(answer.reply()).code(), kRecallFailText));
             }));
}

void GetData::pushMobilePhoneNotifyWithUid(const QString& myUid, const QString& optUid, const QString& text,
                                           const PNEnterInfo& enterInfo) {
    // Nobody waits on the notice: a failure is not told.
    phoneAsk(QStringLiteral("api.phoneHandler.mobilePhoneCallNotify"),
             {{QStringLiteral("my_uid"), myUid},
              {QStringLiteral("opt_uid"), optUid},
              {QStringLiteral("text"), text},
              {QStringLiteral("enter_id"), enterInfo.enterId()},
              {QStringLiteral("enter_name"), enterInfo.enterName()},
              {QStringLiteral("enter_type"), enterInfo.enterType()}},
             {}, FailurePolicy::silent());
}
