/*
 * Sends the organisation requests to the server and brings the local stores in line with the
 * answers before callers are told. Public methods build the parameters and go through orgAsk,
 * either directly or by a helper for organisation lists, raw data or the ring and vibration
 * switches. The failure policy given with each request decides whether the caller hears of a
 * failure: some methods report both outcomes, while others stay silent or only show a message, and
 * their callback then never runs. The uid comes from the caller in some methods and from the
 * session in others.
 */
#include "OrganizationNetManage.h"

#include <QtCore/QLoggingCategory>

#include "foundation/PNDictionaryExtension.h"
#include "foundation/PNNotificationCenter.h"
#include "foundation/RtData.h"
#include "stores/AnnouncementChatManager.h"
#include "stores/CD_NoticeManager.h"
#include "stores/CD_Org_OrgAuthority.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_UserManager.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetDataHooks.h"
#include "foundation/Dispatch.h"
#include "store/ObjectStore.h"

namespace {

// Local store writes that fail are logged here as warnings and do not stop the handling of the
// reply.
Q_LOGGING_CATEGORY(lcOrgNet, "pellion.org.net")

const QString kGetOrgInfo = QStringLiteral("org2.orgHandler.get_org_info");
const QString kSuperiorList = QStringLiteral("org2.orgHandler.get_directly_under_higher_level_org_list");
// Serves both the plain list of subordinates and the search among them; the search adds
// "search_value" to the same request.
const QString kSubordinateList = QStringLiteral("org2.orgHandler.get_directly_under_lower_level_org_list");
const QString kSearchSuperior = QStringLiteral("org2.orgHandler.find_org_list_by_org_id");
const QString kApply = QStringLiteral("org2.orgHandler.apply_to_become_a_subordinate_organization");
const QString kAgree = QStringLiteral("org2.orgHandler.agree_apply_to_become_a_subordinate_organization");
const QString kRefuse = QStringLiteral("org2.orgHandler.refuse_apply_to_become_a_subordinate_organization");
const QString kDismiss = QStringLiteral("org2.orgHandler.remove_the_lower_organizations_relationship");
const QString kStatistics = QStringLiteral("org2.orgHandler.get_org_statistics_by_org_id");
const QString kLowerStatistics = QStringLiteral("org2.orgHandler.get_directly_lower_org_statistics");
const QString kLowerStatisticsNoRepeat =
    QStringLiteral("api.orgSysHandler.get_directly_lower_org_statistics_by_no_repeat");
const QString kMemberList = QStringLiteral("api.orgHandler.get_org_user_list");
const QString kMemberMobiles = QStringLiteral("api.orgHandler.get_org_user_mobiles");
const QString kIntroduction = QStringLiteral("api.orgHandler.edit_org_introduction");
const QString kAvatar = QStringLiteral("api.orgHandler.upload_org_avatar");
const QString kManageInfo = QStringLiteral("api.orgHandler.getManageOrgInfo");
const QString kEnterNotice = QStringLiteral("api.orgNoticeHandler.enter_org_notice_info");
const QString kMyOrgUserStatus = QStringLiteral("api.orgSysHandler.set_my_org_user_status");
const QString kNoticeListRefresh = QStringLiteral("NoticeListViewRefresh");
const QString kFailedText = QStringLiteral("操作失败");
const QString kRingFailTitle = QStringLiteral("温馨提示");
const QString kRingFailText = QStringLiteral("设置铃声开关失败");

QString myUid() { return GetData::data().myUid(); }

// Every request of this file: the success handler with the reply of code 200, and what a
// failure does, said at each call.
void orgAsk(const QString& route, const QVariantMap& params, std::function<void(const QVariantMap&)> onSuccess,
            FailurePolicy onFailure, RequestOptions options = {}) {
    GetData::data().request(route, params, options, std::move(onSuccess), std::move(onFailure));
}

// With the session's loading indicator while the request is out.
RequestOptions orgWithIndicator() {
    // This changes the shared session as well as returning options, so call it only where a
    // request is about to be sent.
    GetData::data().setShowLoadingViewForNetAsk(true);
    return RequestOptions{true};
}

// The outcome handed to a caller who is told of every answer.
FailurePolicy orgOutcomeTo(const OrganizationNetManage::RtCallback& callback) {
    // The callback is captured by copy because the success handler of the same request holds one
    // too, and either of them may be the one that runs.
    return FailurePolicy::caller([callback](const RequestAnswer& answer) {
        if (callback) callback(answer.rtData());
    });
}

// A missing "data", or one that is not a map, becomes an empty map, so the handlers below read
// defaults from it instead of failing.
QVariantMap dataOf(const QVariantMap& reply) { return reply.value(QStringLiteral("data")).toMap(); }

// Stores the organisations of the reply and hands the stored objects on. When `failed` is empty a
// failure is silent and neither function runs, so a caller that shows a waiting state needs to
// pass `failed` to end it.
void orgListRequest(const QString& route, const QVariantMap& params, OrganizationNetManage::OrgListCallback callback,
                    std::function<void()> failed = {}) {
    orgAsk(
        route, params,
        [callback = std::move(callback)](const QVariantMap& reply) {
            // A missing list is an empty one.
            const auto orgs = CD_OrganizationManager::saveWithDictionaries(dataOf(reply).value(QStringLiteral("org_list")).toList());
            if (callback) callback(orgs);
        },
        failed ? FailurePolicy::caller([failed](const RequestAnswer&) { failed(); }) : FailurePolicy::silent());
}

void dataRequest(const QString& route, const QVariantMap& params, OrganizationNetManage::DataCallback callback) {
    orgAsk(
        route, params,
        [callback = std::move(callback)](const QVariantMap& reply) {
            // Hands over "data" as it came, neither stored nor converted, so the caller has to
            // know whether a map or a list is expected. After a failure the callback does not run.
            if (callback) callback(reply.value(QStringLiteral("data")));
        },
        FailurePolicy::silent());
}

// Stores the phones of a member list reply as the people's mobile numbers; they stay scrambled
// as the server sends them.
void storeMemberPhones(const QVariantMap& data) {
    const QVariantList phones = data.value(QStringLiteral("org_user_phones")).toList();
    // A reply without phones is normal and leaves the user store untouched.
    if (phones.isEmpty()) return;
    QVariantList people;
    for (const QVariant& entry : phones) {
        // The reply calls the number "phone" while the user store knows it as "mobile_no", so the
        // key is changed before saving.
        people.append(PNDictionary::replaceKeyFrom(entry.toMap(), QStringLiteral("phone"), QStringLiteral("mobile_no")));
    }
    // A failed save is only logged, so the member list of the same reply still reaches its caller.
    if (!CD_UserManager::saveWithDictionaries(people)) qCWarning(lcOrgNet) << "the members' phones were not stored";
}

// Switches one setting for several organisations with a single request, then repeats the change in
// the user's own membership records. `key` goes to the server as given and also selects the local
// setter, so it has to be "whether_the_bell" or "whether_vibration". Switching the bell off for
// two organisations sends both ids with {"whether_the_bell": 0}.
void ringOrVibration(const QStringList& orgIds, const QString& key, bool flag,
                     OrganizationNetManage::RtCallback callback) {
    const QVariantMap params{{QStringLiteral("org_ids"), orgIds},
                             {QStringLiteral("my_org_user_status"), QVariantMap{{key, flag ? 1 : 0}}},
                             {QStringLiteral("my_uid"), myUid()}};
    // The records change only after the server has accepted, so a refused switch leaves the stored
    // setting as it was.
    orgAsk(
        kMyOrgUserStatus, params,
        [orgIds, key, flag, callback](const QVariantMap& reply) {
            const QString me = myUid();
            for (const QString& orgId : orgIds) {
                const auto mine = CD_OrganizationUserManager::getOrganizationUserByUid(me, orgId);
                // An organisation without a stored membership record is passed over; the others in
                // the list are still updated.
                if (!mine) continue;
                // Any key other than the bell's ends up in the vibration setter.
                if (key == QLatin1String("whether_the_bell")) mine->setWhether_the_bell(flag);
                else mine->setWhether_vibration(flag);
                mine->save();
            }
            // Told after the loop, so a caller that reads the membership records again finds the
            // new setting. A failure also reaches the callback, after the alert policy has been
            // applied.
            if (callback) callback(RtData::dataWithServerData(reply));
        },
        FailurePolicy::alert(kRingFailTitle, kRingFailText).fixedText().then([callback](const RequestAnswer& answer) {
            if (callback) callback(answer.rtData());
        }),
        orgWithIndicator());
}

}  // namespace

void OrganizationNetManage::getOrgInfo(const QString& myOrgId, const QString& optOrgId, const QString& uid,
                                       OrgCallback callback) {
    const QVariantMap params{{QStringLiteral("my_org_id"), myOrgId},
                             {QStringLiteral("opt_org_id"), optOrgId},
                             {QStringLiteral("my_uid"), uid}};
    // A refusal shows the server's text (when it gives one).
    orgAsk(
        kGetOrgInfo, params,
        [callback = std::move(callback)](const QVariantMap& reply) {
            const auto org = CD_OrganizationManager::saveWithDictionary(dataOf(reply));
            // Only a success gets here: after a refusal the user sees the alert and the callback
            // does not run.
            if (callback) callback(org);
        },
        FailurePolicy::alert(QString(), QString()));
}

void OrganizationNetManage::getDirectorSuperior(const QString& myOrgId, const QString& uid,
                                                OrgListCallback callback) {
    // No failure function is passed, so a failed request ends without any call to the caller. The
    // same holds for getDirectorSubordinate.
    orgListRequest(kSuperiorList, {{QStringLiteral("my_org_id"), myOrgId}, {QStringLiteral("my_uid"), uid}},
                   std::move(callback));
}

void OrganizationNetManage::getDirectorSubordinate(const QString& myOrgId, const QString& uid,
                                                   OrgListCallback callback) {
    orgListRequest(kSubordinateList, {{QStringLiteral("my_org_id"), myOrgId}, {QStringLiteral("my_uid"), uid}},
                   std::move(callback));
}

void OrganizationNetManage::searchDirectorSubordinate(const QString& myOrgId, const QString& searchValue,
                                                      OrgListCallback callback, std::function<void()> failed) {
    // The uid is the session's here, unlike in getDirectorSubordinate, where the caller supplies
    // it.
    orgListRequest(kSubordinateList,
                   {{QStringLiteral("my_uid"), myUid()},
                    {QStringLiteral("my_org_id"), myOrgId},
                    {QStringLiteral("search_value"), searchValue}},
                   std::move(callback), std::move(failed));
}

void OrganizationNetManage::searchSuperiorOrganization(const QString& uid, const QString& orgId,
                                                       const QString& searchValue, int pageIndex, int pageSize,
                                                       OrgListCallback callback, std::function<void()> failed) {
    // Callers count pages from 1 and the server from 0, so page 1 is sent as 0 and page 3 as 2. A
    // pageIndex of 0 would be sent as -1, as nothing here checks the range.
    orgListRequest(kSearchSuperior,
                   {{QStringLiteral("my_uid"), uid},
                    {QStringLiteral("my_org_id"), orgId},
                    {QStringLiteral("search_value"), searchValue},
                    {QStringLiteral("page_index"), pageIndex - 1},
                    {QStringLiteral("page_size"), pageSize}},
                   std::move(callback), std::move(failed));
}

void OrganizationNetManage::applySubordinateOrganization(const QString& uid, const QString& orgId,
                                                         const QString& optOrgId, const QString& reason,
                                                         RtCallback callback) {
    const QVariantMap params{{QStringLiteral("my_uid"), uid},
                             {QStringLiteral("my_org_id"), orgId},
                             {QStringLiteral("opt_org_id"), optOrgId},
                             {QStringLiteral("reason_for_application"), reason}};
    // Both outcomes arrive through the one callback as RtData, so the caller has to check the
    // result before treating the application as sent.
    orgAsk(
        kApply, params,
        [callback](const QVariantMap& reply) {
            if (callback) callback(RtData::dataWithServerData(reply));
        },
        orgOutcomeTo(callback));
}

void OrganizationNetManage::agreeApplySubordinate(const QString& uid, const QString& applyUid,
                                                  const QString& orgId, const QString& optOrgId, double applyTime,
                                                  ReplyCallback callback) {
    const QVariantMap params{{QStringLiteral("my_uid"), uid},
                             {QStringLiteral("apply_uid"), applyUid},
                             {QStringLiteral("my_org_id"), orgId},
                             {QStringLiteral("opt_org_id"), optOrgId},
                             {QStringLiteral("apply_time"), applyTime}};
    // The callback gets the raw reply, and only on success. A failure shows the toast and then
    // runs the step below, which tidies up after an application that no longer exists.
    orgAsk(
        kAgree, params,
        [callback = std::move(callback)](const QVariantMap& reply) {
            if (callback) callback(reply);
        },
        FailurePolicy::toast(kFailedText).then([orgId, optOrgId](const RequestAnswer& answer) {
            // Other failures keep the notice, so the user can try to agree again.
            if (answer.code() != kApplicationGoneCode) return;
            // The notice is found by both organisations and the notice type, so notices of other
            // kinds between the two are not touched.
            if (!CD_NoticeManager::deleteModelByBelongId(orgId, optOrgId, kApplySubordinateNoticeType))
                qCWarning(lcOrgNet) << "the notice of an application gone was not removed";
            // Posted even when the removal failed, so an open notice list reads the store again in
            // either case.
            PNNotificationCenter::postNotificationInMainName(kNoticeListRefresh);
        }));
}

void OrganizationNetManage::refuseApplySubordinate(const QString& uid, const QString& applyUid,
                                                   const QString& orgId, const QString& optOrgId, double applyTime,
                                                   const QString& reason, ReplyCallback callback) {
    // The caller's function is itself the success handler and receives the raw reply. A failure is
    // silent, so unlike agreeApplySubordinate it shows no toast and removes no notice.
    orgAsk(kRefuse,
        {{QStringLiteral("my_uid"), uid},
         {QStringLiteral("apply_uid"), applyUid},
         {QStringLiteral("my_org_id"), orgId},
         {QStringLiteral("opt_org_id"), optOrgId},
         {QStringLiteral("apply_time"), applyTime},
         {QStringLiteral("refuse_cause"), reason}},
        std::move(callback), FailurePolicy::silent());
}

void OrganizationNetManage::dismissSubordinateOrganiztion(const QString& uid, const QString& orgId,
                                                          const QString& optOrgId, RtCallback callback) {
    const QVariantMap params{{QStringLiteral("my_uid"), uid},
                             {QStringLiteral("my_org_id"), orgId},
                             {QStringLiteral("opt_org_id"), optOrgId}};
    // Success and failure share the callback, as in applySubordinateOrganization. Nothing is
    // changed in the local store here, so a caller that lists subordinates has to refresh its own
    // data.
    orgAsk(
        kDismiss, params,
        [callback](const QVariantMap& reply) {
            if (callback) callback(RtData::dataWithServerData(reply));
        },
        orgOutcomeTo(callback));
}

void OrganizationNetManage::requestStatisticsByUid(const QString& uid, const QString& orgId,
                                                   DataCallback callback) {
    // The statistics pass through dataRequest untouched: they are not stored, and a failure leaves
    // the callback uncalled.
    dataRequest(kStatistics, {{QStringLiteral("my_uid"), uid}, {QStringLiteral("org_id"), orgId}},
                std::move(callback));
}

void OrganizationNetManage::getDirectorOrgListAndStatistics(const QString& uid, const QString& orgId,
                                                            DataCallback callback) {
    dataRequest(kLowerStatistics, {{QStringLiteral("my_uid"), uid}, {QStringLiteral("org_id"), orgId}},
                std::move(callback));
}

void OrganizationNetManage::getDirectorOrgListAndStatisticsNoRepeatByOrgId(const QString& orgId,
                                                                           DataCallback callback) {
    // Goes to a different server handler from getDirectorOrgListAndStatistics and takes the uid
    // from the session; the answer is handed on in the same way.
    dataRequest(kLowerStatisticsNoRepeat, {{QStringLiteral("my_uid"), myUid()}, {QStringLiteral("org_id"), orgId}},
                std::move(callback));
}

void OrganizationNetManage::searchOrganizationMemebers(const QString& uid, const QString& optUid,
                                                       const QString& orgId, MemberListCallback callback) {
    const QVariantMap params{{QStringLiteral("my_uid"), uid},
                             {QStringLiteral("org_id"), orgId},
                             {QStringLiteral("opt_uid"), optUid}};
    orgAsk(
        kMemberList, params,
        [orgId, callback = std::move(callback)](const QVariantMap& reply) {
            const QVariantMap data = dataOf(reply);
            // The phones are stored before the members are handed over, so a caller that looks up
            // a member's number in its callback reads the new value.
            storeMemberPhones(data);
            // Without a callback the phones above are still stored, but the membership rows are
            // not saved.
            if (!callback) return;
            callback(CD_OrganizationUserManager::saveWithDictionaries(data.value(QStringLiteral("zelta_list")).toList(), orgId));
        },
        FailurePolicy::silent());
}

void OrganizationNetManage::syncOrganizationUserPhoneWithOrgId(const QString& orgId) {
    // The user is both the one asking and the one asked about. There is no callback: the stored
    // phones are the only result, and a failure goes unnoticed by the caller.
    const QString me = myUid();
    orgAsk(
        kMemberMobiles, {{QStringLiteral("my_uid"), me}, {QStringLiteral("org_id"), orgId}, {QStringLiteral("opt_uid"), me}},
        [](const QVariantMap& reply) { storeMemberPhones(dataOf(reply)); }, FailurePolicy::silent());
}

void OrganizationNetManage::modifyOrganizationIntroduce(const QString& orgId, const QString& uid,
                                                        const QString& introduce, ReplyCallback callback) {
    // The editing screen stays open on a failure: the user is told why.
    orgAsk(kIntroduction,
        {{QStringLiteral("org_id"), orgId}, {QStringLiteral("my_uid"), uid}, {QStringLiteral("org_introduction"), introduce}},
        std::move(callback), FailurePolicy::toast(kFailedText));
}

void OrganizationNetManage::modifyOrganizationAvator(const QString& orgId, const QString& uid,
                                                     const QString& imageName, const QString& base64,
                                                     OrgCallback callback) {
    const QVariantMap params{{QStringLiteral("org_id"), orgId},
                             {QStringLiteral("my_uid"), uid},
                             {QStringLiteral("name"), imageName},
                             {QStringLiteral("avatar_img"), base64}};
    // The avatar screen waits for this answer: it comes once, a time-out being a failure.
    orgAsk(
        kAvatar, params,
        [callback](const QVariantMap& reply) {
            // The reply is stored before the notification is posted, so screens that react to it
            // find the new avatar data in the store.
            const OrgPtr org = CD_OrganizationManager::saveWithDictionary(dataOf(reply));
            PNNotificationCenter::postNotificationInMainName(kModifiedOrganizationAvator);
            if (callback) callback(org);
        },
        FailurePolicy::caller([callback](const RequestAnswer&) {
            // A null organisation is how the caller learns of the failure. No notification is
            // posted in that case, as the stored avatar has not changed.
            if (callback) callback(nullptr);
        }));
}

// Control passes from the reply to a pool thread for the store work and then back to the main
// thread for the callback. Callers may pass an empty callback when they only want the information
// stored, as OrganizationManager does after a creation. A failure is silent and the callback does
// not run.
void OrganizationNetManage::getOrgManageInfo(const QString& orgId, OrgCallback callback) {
    orgAsk(
        kManageInfo, {{QStringLiteral("org_id"), orgId}, {QStringLiteral("my_uid"), myUid()}},
        [callback = std::move(callback)](const QVariantMap& reply) {
            const QVariantMap data = dataOf(reply);
            // The store work is one batch on the store's thread, wherever it is asked.
            platform::runInPool([data, callback] {
                // The reply's data and the callback are captured by copy, because this runs after
                // the reply handler may have returned.
                const auto org = CD_OrganizationManager::saveWithDictionary(data);
                // Callers may touch widgets in their callback, which is only allowed on the main
                // thread, so the stored object is handed over there.
                if (callback) platform::runOnMain([callback, org] { callback(org); });
            });
        },
        FailurePolicy::silent(), orgWithIndicator());
}

void OrganizationNetManage::enterAnnouncementGetOrgManageInfo(const QString& orgId, const QString& announceId,
                                                              OrgCallback callback) {
    const QVariantMap params{{QStringLiteral("org_id"), orgId},
                             {QStringLiteral("my_uid"), myUid()},
                             {QStringLiteral("org_notice_id"), announceId}};
    // One reply updates three local places in turn: the user's rights in the organisation, the
    // organisation's copy of the announcement, and the announcement row reached through the hooks.
    // The callback comes last, when all of them have been dealt with.
    orgAsk(kEnterNotice, params, [orgId, announceId, callback = std::move(callback)](const QVariantMap& reply) {
        const QVariantMap data = dataOf(reply);
        const auto org = CD_OrganizationManager::getOrganizationByOrgId(orgId);
        // An organisation that is not stored only skips the rights; the overdue mark is still
        // written, and the callback then gets null.
        if (org) {
            if (const auto rights = org->orgAuthority()) {
                // The loop below only switches flags on, so rights the reply no longer lists have
                // to be dropped here first. Without this step a withdrawn right would stay set.
                rights->clearCoreDataValue();
                // Only the rights record's own flags: a name it lacks, or one of its other
                // properties, is never set from the reply.
                const QStringList own = rights->propertyNamesForAttributes().keys();
                for (const QVariant& name : data.value(QStringLiteral("org_user_auths")).toList()) {
                    const QString key = name.toString();
                    // A listed name counts as granted by being present, so the value is simply
                    // true. If the reply names two rights and the record has only one of them,
                    // that one is set and the other is ignored.
                    if (own.contains(key)) rights->setValueForKey(key, true);
                }
            }
            // Saved after the rights have been rebuilt, so the cleared state in between is not
            // what this save writes.
            org->save();
        }
        const bool overdue = PNDictionary::boolForKey(data, QStringLiteral("is_overdue"));
        // The organisation's copy of the announcement is the record the screens read.
        if (auto copy = AnnouncementChatManager::getModelByID(announceId, orgId)) {
            // An announcement without a stored copy for this organisation is skipped; no copy is
            // created just to carry the mark.
            copy->is_overdue = overdue;
            if (!AnnouncementChatManager::updateModel(*copy))
                qCWarning(lcOrgNet) << "the overdue mark of an announcement copy was not stored";
        }
        const GetDataHooks hooks = GetDataHooks::current();
        QVariantMap row = hooks.getAnnouncementRow(announceId);
        // An empty row means the announcement is not held there. Saving anyway would create a row
        // with nothing in it but the overdue mark.
        if (!row.isEmpty()) {
            row.insert(QStringLiteral("is_overdue"), overdue);
            hooks.saveAnnouncementRow(row);
        }
        // `org` may be null here, so callers have to check it before use.
        if (callback) callback(org);
    }, FailurePolicy::silent(), orgWithIndicator());
}

void OrganizationNetManage::setOrgWillBeRing(const QStringList& orgIds, bool isRing, RtCallback callback) {
    // This key has to match the one ringOrVibration compares with, or the stored vibration setting
    // would change instead of the bell.
    ringOrVibration(orgIds, QStringLiteral("whether_the_bell"), isRing, std::move(callback));
}

void OrganizationNetManage::setOrgWillBeVibration(const QStringList& orgIds, bool isVibration,
                                                  RtCallback callback) {
    // Same path as the bell, with the key that leads to the vibration setter; success and failure
    // both reach the callback.
    ringOrVibration(orgIds, QStringLiteral("whether_vibration"), isVibration, std::move(callback));
}
