// The member calls of an organisation and its switches: the member list, adding members by
// phone or by uid, removal, level, name card, the hand-over of the head's role, the user's own
// settings in it, chat mode and four phone and wallet switches. Each stores what a code-200
// reply says, then tells the organisation screens.
#include "foundation/OrgManageNotice.h"

#include <QtCore/QLoggingCategory>

#include "foundation/PNDictionaryExtension.h"
#include "foundation/PNNotificationCenter.h"
#include "foundation/RtData.h"
#include "GetData.h"
#include "GetDataHooks.h"
#include "GetDataPushCalls.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_User_Protocol.h"
#include "stores/CD_UserManager.h"
#include "uikit/AlertView_Alert.h"
#include "foundation/Dispatch.h"
#include "foundation/NotificationCenter.h"
#include "store/ObjectStore.h"

// Turns an organisation screen's action into a request body and passes it through orgAsk, directly
// or by way of orgWithPanel, to GetData::request. On success the handler writes to the local
// member, user or organisation records first and posts notices afterwards, so a screen that
// reloads on a notice reads the new rows. Some calls copy the reply's data into the store, others
// set the fields themselves from the arguments. Callers with a callback then get an RtData or a
// bool, on success and on refusal alike, while the member list and the hand-over of the head's
// role report through the store, notices and alerts. Handlers capture ids and callbacks by value,
// because the reply arrives after the method has returned.
Q_DECLARE_LOGGING_CATEGORY(lcGetData)

namespace {

const QString kOrgMemberList = QStringLiteral("api.orgHandler.get_org_user_list");
const QString kOrgAddUsers = QStringLiteral("api.orgHandler.add_org_users");
const QString kOrgAddUsersWithRemark = QStringLiteral("api.orgHandler.add_users_to_org_contain_remark");
const QString kOrgKickUser = QStringLiteral("api.orgHandler.kick_user_from_org");
const QString kOrgChangeLevel = QStringLiteral("api.orgHandler.change_org_user_level");
const QString kOrgAttorn = QStringLiteral("api.orgHandler.attorn_org");
const QString kOrgChangeRemark = QStringLiteral("api.orgHandler.change_org_user_remark");
const QString kOrgInvisible = QStringLiteral("api.orgHandler.set_invisible_in_org");
const QString kOrgNoDisturb = QStringLiteral("api.orgHandler.set_no_disturb_in_org");
const QString kOrgChatMode = QStringLiteral("api.orgHandler.set_org_chat_mode");
const QString kOrgBlackMsg = QStringLiteral("api.orgHandler.set_black_msg_in_org");
const QString kOrgRecallPhone = QStringLiteral("api.orgHandler.setOrgWhetherUseRecallPhone");
const QString kOrgRecallPhoneOut = QStringLiteral("api.orgHandler.setOrgWhetherUseRecallPhoneOut");
const QString kOrgPhoneVisible = QStringLiteral("api.orgHandler.setOrgUserPhoneWhetherVisible");
const QString kOrgShareWallet = QStringLiteral("api.orgHandler.setShareWalletToLowerOrgAll");
// Filled by two chained arg calls, and arg replaces the lowest-numbered marker first, so the
// number sent must come before the number added. With 5 sent and 3 added it reads "此次操作共 5 人，成功 3
// 人".
const QString kOrgAddedText = QStringLiteral("此次操作共 %1 人，成功 %2 人");
const QString kOrgKickDoneText = QStringLiteral("移出成员成功！");
const QString kOrgKickFailText = QStringLiteral("移出成员失败，请重试！");
const QString kOrgAttornDoneText = QStringLiteral("转让成功，您现在是协管了！");
const QString kOrgAttornFailText = QStringLiteral("转让失败，请重试！");
const QString kOrgRemarkDoneText = QStringLiteral("更新备注成功！");
// Takes the place a successful change fills with its route in OrgManageNotice::post, so that
// argument tells a refused change from a completed one.
const QString kOrgManageFailedObject = QStringLiteral("set organization manage failed");
const QString kOrgAlertTitle = QStringLiteral("温馨提示");

// A reply without "data", or with something other than a map there, gives an empty map. Handlers
// then go on with missing values and empty lists instead of stopping.
QVariantMap orgDataOf(const QVariant& reply) { return reply.toMap().value(QStringLiteral("data")).toMap(); }

// Every request of this file: the success handler with the reply of code 200, and what a
// failure does, said at each call.
void orgAsk(const QString& route, const QVariantMap& body, RequestOptions options,
            std::function<void(const QVariantMap&)> onSuccess, FailurePolicy onFailure) {
    GetData::data().request(route, body, options, std::move(onSuccess), std::move(onFailure));
}

// The same through the request panel.
void orgWithPanel(const QString& route, const QVariantMap& body, std::function<void(const QVariantMap&)> onSuccess,
                  FailurePolicy onFailure) {
    // Set on the shared GetData object ahead of the request, so the loading view is already asked
    // for when the request starts.
    GetData::data().setShowLoadingViewForNetAsk(true);
    orgAsk(route, body, RequestOptions{true}, std::move(onSuccess), std::move(onFailure));
}

// The refusal's outcome (code 0 when no reply came), for a caller told of a failure.
RtData orgRefusal(const RequestAnswer& answer) { return RtData::dataWithServerData(answer.reply()); }

// The hooks are looked up at the moment of the alert, so the ones current when the reply arrives
// are used, not those current when the request was sent.
void orgShowAlert(const QString& text) { GetDataHooks::current().showAlertBy(text); }

// Hands the outcome to the caller on the main thread, whichever thread the handler is on. An empty
// callback is accepted and ignored. Callback and outcome are copied into the closure because it
// may run after this function has returned.
void orgFinish(const GetData::OrgCallback& callback, const RtData& outcome) {
    if (!callback) return;
    platform::runOnMainOrNow([callback, outcome] { callback(outcome); });
}

// A refused switch of the organisation or of one's place in it: the screens hear of it, the
// alert says so, then the caller has the refusal.
FailurePolicy orgManageFailed(const QString& orgId, const GetData::OrgCallback& callback) {
    // The callback comes last, so whatever the caller does with the refusal happens after the
    // notice and the alert have been issued.
    return FailurePolicy::caller([orgId, callback](const RequestAnswer& answer) {
        OrgManageNotice::post(kOrgManageFailedObject, orgId);
        AlertView_Alert::alertWithTitle(kOrgAlertTitle, GetData::kOrgSettingFailText);
        orgFinish(callback, orgRefusal(answer));
    });
}

// Carries the organisation's id, for screens that show that one organisation. postOrgAllChanged
// below carries no id and speaks for the whole list.
void postOrgChanged(const QString& orgId) {
    PNNotificationCenter::postNotificationInMainName(GetData::kPostContactRefreshOrganization, orgId);
}

void postOrgAllChanged() {
    PNNotificationCenter::postNotificationInMainName(GetData::kPostContactRefreshOrganizationAll);
}

// Stores member dictionaries of one organisation in one batch on the store's thread.
void storeMembers(const QString& orgId, const QVariantList& members) {
    // The manager takes the list first and the id second, the reverse of this helper.
    CD_OrganizationUserManager::saveWithDictionaries(members, orgId);
}

}  // namespace

// Refreshes the members in two stages: phone numbers go into the user records in the reply
// handler, then the member rows are stored on a pool thread, which also sends the notices. There
// is no callback, and a failure is silent, so the stored list simply stays as it was.
void GetData::getLeagueMembersListBy(const QString& orgId) {
    const QVariantMap body{{QStringLiteral("my_uid"), myUid()},
                           {QStringLiteral("opt_uid"), myUid()},
                           {QStringLiteral("org_id"), orgId}};
    orgAsk(kOrgMemberList, body, RequestOptions{}, [](const QVariantMap& reply) {
        const QVariantMap data = orgDataOf(reply);
        // The id is taken from the reply, not from the argument. The member rows, both refresh
        // steps and the management request below all go by it.
        const QString org = PNDictionary::stringForKey(data, QStringLiteral("org_id"));
        // The numbers stay scrambled as the server sends them.
        QVariantList people;
        // Renames the key of each entry before CD_UserManager gets it: {uid: 7, phone: X} is
        // handed over as {uid: 7, mobile_no: X}.
        for (const QVariant& entry : data.value(QStringLiteral("org_user_phones")).toList()) {
            people.append(PNDictionary::replaceKeyFrom(entry.toMap(), QStringLiteral("phone"), QStringLiteral("mobile_no")));
        }
        // A failed save of the numbers is logged and no more. The member rows are a separate list
        // and are still stored below.
        if (!CD_UserManager::saveWithDictionaries(people)) qCWarning(lcGetData) << "the members' phones were not stored";
        const QVariantList members = data.value(QStringLiteral("zelta_list")).toList();
        // The id and the list are copied into the task, which can outlive this handler. The order
        // inside matters: rows are stored before the organisation's notice, and the general notice
        // goes out after the management information has been asked for.
        platform::runInPool([org, members] {
            storeMembers(org, members);
            postOrgChanged(org);
            GetDataHooks::current().getOrgManageInfo(org);
            postOrgAllChanged();
        });
    }, FailurePolicy::silent());
}

// Sends ready-made user dictionaries and stores the members the server lists in its reply, not the
// ones passed in. The caller's message is built from both numbers.
void GetData::addOrgMemberByOrgId(const QString& orgId, const QVariantList& users, OrgCallback callback) {
    const QVariantMap body{{QStringLiteral("my_uid"), myUid()},
                           {QStringLiteral("org_id"), orgId},
                           {QStringLiteral("user_list"), users}};
    // Counted now because the handler captures this number and not the list.
    const qsizetype sent = users.size();
    orgWithPanel(
        kOrgAddUsers, body,
        [orgId, sent, callback](const QVariantMap& reply) {
            RtData outcome = RtData::dataWithServerData(reply);
            const QVariantList added = orgDataOf(reply).value(QStringLiteral("user_list")).toList();
            storeMembers(orgId, added);
            postOrgChanged(orgId);
            // Replaces the message taken from the reply. A code-200 reply with no user_list still
            // counts as a success here: for 5 people sent, the text says 5 in all and 0 added.
            outcome.setMsg(kOrgAddedText.arg(sent).arg(added.size()));
            orgFinish(callback, outcome);
        },
        FailurePolicy::caller([callback](const RequestAnswer& answer) {
            // The outcome keeps what was read from the refusal, except its message, which becomes
            // the fixed failure text.
            RtData outcome = orgRefusal(answer);
            outcome.setMsg(kAddOrgMemberFailText);
            orgFinish(callback, outcome);
        }));
}

// Here uid is the user who does the adding and is sent as my_uid; the people to add are in
// members. Each goes out with its display name as org_remark. The request runs without the panel,
// and the reply is handled on a pool thread.
void GetData::addOrganizationMemberWithUid(const QString& uid, const QString& orgId,
                                           const QList<std::shared_ptr<CD_User_Protocol>>& members,
                                           OrgCallback callback) {
    QVariantList list;
    // Null entries are skipped, and the number sent is taken from the built list. Four pointers
    // with one null among them are reported as 3 sent.
    for (const auto& m : members) {
        if (m) list.append(QVariantMap{{QStringLiteral("uid"), m->uid()}, {QStringLiteral("org_remark"), m->displayName()}});
    }
    const QVariantMap body{{QStringLiteral("my_uid"), uid},
                           {QStringLiteral("org_id"), orgId},
                           {QStringLiteral("user_list"), list}};
    const qsizetype sent = list.size();
    orgAsk(
        kOrgAddUsersWithRemark, body, RequestOptions{},
        [orgId, sent, callback](const QVariantMap& reply) {
            platform::runInPool([orgId, sent, callback, reply] {
                RtData outcome = RtData::dataWithServerData(reply);
                const QVariantMap data = orgDataOf(reply);
                const QVariantList added = data.value(QStringLiteral("user_list")).toList();
                // The block captures locals by reference, and the notice after it announces what
                // it wrote, so this code relies on the call returning only once the block has
                // finished.
                platform::store::ObjectStore::onStoreThread([&] {
                    const auto org = CD_OrganizationManager::getOrganizationByOrgId(orgId);
                    // Leaves the block, not the whole task. When the organisation is not in the
                    // local store, no rows or count are written, but the notice and the caller's
                    // outcome still go out.
                    if (!org) return;
                    // The time is read as a double and cut to whole units: 1700000000.75 is stored
                    // as 1700000000.
                    org->setModify_time(qint64(PNDictionary::doubleForKey(data, QStringLiteral("time"))));
                    storeMembers(orgId, added);
                    // The members the server took, not the ones asked for.
                    org->setCount(org->count() + int(added.size()));
                    // Writes the new time and count together. If count() gave 10, with 5 people
                    // sent and 3 returned, 13 is saved.
                    org->save();
                });
                postOrgAllChanged();
                outcome.setMsg(kOrgAddedText.arg(sent).arg(added.size()));
                orgFinish(callback, outcome);
            });
        },
        FailurePolicy::caller([callback](const RequestAnswer& answer) {
            RtData outcome = orgRefusal(answer);
            outcome.setMsg(kAddOrgMemberFailText);
            orgFinish(callback, outcome);
        }));
}

// Removes the member on the server first and touches the local rows after a code-200 reply, so a
// refused removal leaves the stored list intact.
void GetData::deleteOrgMemberByOrgId(const QString& orgId, const QString& optUid, OrgCallback callback) {
    const QVariantMap body{{QStringLiteral("my_uid"), myUid()},
                           {QStringLiteral("org_id"), orgId},
                           {QStringLiteral("opt_uid"), optUid}};
    orgWithPanel(
        kOrgKickUser, body,
        [orgId, optUid, callback](const QVariantMap& reply) {
            const auto org = CD_OrganizationManager::getOrganizationByOrgId(orgId);
            // The member may be missing locally, and so may the organisation. A missing member
            // skips the local removal, a missing organisation skips just the unlinking, and the
            // notice, alert and callback follow in either case.
            if (const auto member = CD_OrganizationUserManager::getOrganizationUserByUid(optUid, orgId)) {
                if (org) {
                    // The member is taken out of the organisation's list, and that change saved,
                    // before the row is deleted, so the organisation does not keep a link to a
                    // deleted row.
                    org->removeUsersObject(member);
                    org->save();
                }
                member->deleteObject();
            }
            postOrgChanged(orgId);
            orgShowAlert(kOrgKickDoneText);
            orgFinish(callback, RtData::dataWithServerData(reply));
        },
        GetDataPush::alertFailure(kOrgKickFailText,
                                  [callback](const RequestAnswer& answer) { orgFinish(callback, orgRefusal(answer)); }));
}

// The level is sent as text, so 2 goes out as "2". What gets stored comes from the reply's data
// and not from the argument, and a failure shows the alert and leaves the row alone.
void GetData::setOrganizationUserLevelByOpt_uid(const QString& optUid, const QString& orgId, int level) {
    const QVariantMap body{{QStringLiteral("my_uid"), myUid()},
                           {QStringLiteral("opt_uid"), optUid},
                           {QStringLiteral("org_id"), orgId},
                           {QStringLiteral("org_user_level"), QString::number(level)}};
    orgAsk(
        kOrgChangeLevel, body, RequestOptions{},
        [orgId](const QVariantMap& reply) {
            CD_OrganizationUserManager::saveWithDictionary(orgDataOf(reply), orgId);
            postOrgChanged(orgId);
        },
        GetDataPush::alertFailure(kOrgSettingFailText));
}

// After the server agrees, the two member levels are set here from constants; the reply supplies
// just the organisation's new modify time. The three records are looked up and saved separately,
// so one that is not stored locally does not hold back the others.
void GetData::transferOrganizationAdministratorToOpt_uid(const QString& optUid, const QString& orgId) {
    // Read once, so the request and the later handler speak of the same user even if the signed-in
    // account changes in between.
    const QString me = myUid();
    const QVariantMap body{{QStringLiteral("my_uid"), me},
                           {QStringLiteral("opt_uid"), optUid},
                           {QStringLiteral("org_id"), orgId}};
    orgAsk(kOrgAttorn, body, RequestOptions{}, [me, optUid, orgId](const QVariantMap& reply) {
        if (const auto org = CD_OrganizationManager::getOrganizationByOrgId(orgId)) {
            org->setModify_time(qint64(PNDictionary::doubleForKey(orgDataOf(reply), QStringLiteral("time"))));
            org->save();
        }
        if (const auto head = CD_OrganizationUserManager::getOrganizationUserByUid(optUid, orgId)) {
            head->setOrg_user_level(CD_Organization::kLevelAdmin);
            head->save();
        }
        if (const auto mine = CD_OrganizationUserManager::getOrganizationUserByUid(me, orgId)) {
            // The user who gave the role away stays in the organisation as a co-administrator,
            // which is what the success alert tells them.
            mine->setOrg_user_level(CD_Organization::kLevelCoAdmin);
            mine->save();
        }
        platform::NotificationCenter::defaultCenter().post(kPostContactRefreshOrganizationAll);
        orgShowAlert(kOrgAttornDoneText);
    }, GetDataPush::alertFailure(kOrgAttornFailText));
}

// Stores the member row as the reply gives it, not the remark passed in, then posts the notice,
// shows the alert and calls back, in that order.
void GetData::setOrgUserRemarkByOrgId(const QString& orgId, const QString& optUid, const QString& remark,
                                      OrgCallback callback) {
    const QVariantMap body{{QStringLiteral("my_uid"), myUid()},
                           {QStringLiteral("org_id"), orgId},
                           {QStringLiteral("org_remark"), remark},
                           {QStringLiteral("opt_uid"), optUid}};
    // The caller is called with no outcome either way: the screens refresh on the notification.
    const auto told = [callback] {
        // The empty RtData holds no result, so a caller can't tell success from failure by it and
        // should treat the call as a sign that the request has ended.
        if (callback) platform::runOnMainOrNow([callback] { callback(RtData()); });
    };
    orgWithPanel(
        kOrgChangeRemark, body,
        [orgId, told](const QVariantMap& reply) {
            CD_OrganizationUserManager::saveWithDictionary(orgDataOf(reply), orgId);
            postOrgChanged(orgId);
            orgShowAlert(kOrgRemarkDoneText);
            told();
        },
        GetDataPush::alertFailure(kOrgSettingFailText, [told](const RequestAnswer&) { told(); }));
}

// Shared path for settings kept in a member's row: the reply's data is saved as an organisation
// user. param must contain org_id, because the stored row, the notices and the failure path all
// take the id from there.
void GetData::setOrgUserManageByApi(const QString& route, const QVariantMap& param, OrgCallback callback) {
    const QString orgId = PNDictionary::stringForKey(param, QStringLiteral("org_id"));
    orgWithPanel(
        route, param,
        [route, orgId, callback](const QVariantMap& reply) {
            CD_OrganizationUserManager::saveWithDictionary(orgDataOf(reply), orgId);
            platform::NotificationCenter::defaultCenter().post(kPostContactRefreshOrganization, orgId);
            // The route serves as the notice's subject, so a listener can tell which setting was
            // changed.
            OrgManageNotice::post(route, orgId);
            orgFinish(callback, RtData::dataWithServerData(reply));
        },
        orgManageFailed(orgId, callback));
}

// The counterpart for settings of the organisation itself. The steps are the same, but the reply's
// data is saved as an organisation record, so a route whose reply describes a member belongs in
// setOrgUserManageByApi instead.
void GetData::setOrgManageByApi(const QString& route, const QVariantMap& param, OrgCallback callback) {
    const QString orgId = PNDictionary::stringForKey(param, QStringLiteral("org_id"));
    orgWithPanel(
        route, param,
        [route, orgId, callback](const QVariantMap& reply) {
            CD_OrganizationManager::saveWithDictionary(orgDataOf(reply));
            platform::NotificationCenter::defaultCenter().post(kPostContactRefreshOrganization, orgId);
            OrgManageNotice::post(route, orgId);
            orgFinish(callback, RtData::dataWithServerData(reply));
        },
        orgManageFailed(orgId, callback));
}

// The flag means visible although the route speaks of invisible: true sends org_user_visible 1,
// false sends 0.
void GetData::setOrgUserInvisibleByOrgId(const QString& orgId, bool isVisible, OrgCallback callback) {
    setOrgUserManageByApi(kOrgInvisible,
                          {{QStringLiteral("my_uid"), myUid()},
                           {QStringLiteral("org_id"), orgId},
                           {QStringLiteral("org_user_visible"), isVisible ? 1 : 0}},
                          std::move(callback));
}

void GetData::setOrgUserNoDisturbByOrgId(const QString& orgId, bool noDisturb, OrgCallback callback) {
    setOrgUserManageByApi(kOrgNoDisturb,
                          {{QStringLiteral("my_uid"), myUid()},
                           {QStringLiteral("org_id"), orgId},
                           {QStringLiteral("org_no_disturb"), noDisturb ? 1 : 0}},
                          std::move(callback));
}

// The mode is passed on unchanged, with no range check here. It belongs to the organisation, hence
// the organisation path and not the member one.
void GetData::setOrgChatModeByOrgId(const QString& orgId, int chatMode, OrgCallback callback) {
    setOrgManageByApi(kOrgChatMode,
                      {{QStringLiteral("my_uid"), myUid()},
                       {QStringLiteral("org_id"), orgId},
                       {QStringLiteral("chat_mode"), chatMode}},
                      std::move(callback));
}

// Any non-zero isBlack counts as on: 2 is sent as 1 and stored as true. The local row is set from
// the argument and not from the reply, which is why this doesn't go through setOrgUserManageByApi.
void GetData::setOrgBlackMessageByOrgId(const QString& orgId, int isBlack, OrgCallback callback) {
    const QString me = myUid();
    const QVariantMap body{{QStringLiteral("my_uid"), me},
                           {QStringLiteral("org_id"), orgId},
                           {QStringLiteral("org_black_msg"), isBlack ? 1 : 0}};
    orgWithPanel(
        kOrgBlackMsg, body,
        [me, orgId, isBlack, callback](const QVariantMap& reply) {
            if (const auto mine = CD_OrganizationUserManager::getOrganizationUserByUid(me, orgId)) {
                mine->setOrg_black_msg(isBlack != 0);
                mine->save();
            }
            platform::NotificationCenter::defaultCenter().post(kPostContactRefreshOrganizationAll);
            OrgManageNotice::post(kOrgBlackMsg, orgId);
            orgFinish(callback, RtData::dataWithServerData(reply));
        },
        orgManageFailed(orgId, callback));
}

namespace {
// Common body of the four switches below. It posts no notice, so done is how a screen learns the
// result: true after the reply has been saved, false after a refusal. Unlike orgFinish it calls
// done directly, on the thread the handler runs on.
void orgSwitch(const QString& route, const QString& orgId, bool enable, GetData::SwitchDone done) {
    const QVariantMap body{{QStringLiteral("my_uid"), GetData::data().myUid()},
                           {QStringLiteral("org_id"), orgId},
                           {QStringLiteral("is_enable"), enable ? 1 : 0}};
    orgAsk(
        route, body, RequestOptions{},
        [done](const QVariantMap& reply) {
            // Saved before done is called, so a caller that reads the organisation inside done
            // finds the new state.
            CD_OrganizationManager::saveWithDictionary(orgDataOf(reply));
            if (done) done(true);
        },
        GetDataPush::alertFailure(GetData::kOrgSettingFailText, [done](const RequestAnswer&) {
            if (done) done(false);
        }));
}
}  // namespace

// This and the next three differ in their route alone; the body, the storing and the failure alert
// come from orgSwitch.
void GetData::setOrgWhetherUseRecallPhone(const QString& orgId, bool enable, SwitchDone done) {
    orgSwitch(kOrgRecallPhone, orgId, enable, std::move(done));
}
void GetData::setOrgWhetherUseRecallPhoneOut(const QString& orgId, bool enable, SwitchDone done) {
    orgSwitch(kOrgRecallPhoneOut, orgId, enable, std::move(done));
}
void GetData::setOrgUserPhoneWhetherVisible(const QString& orgId, bool enable, SwitchDone done) {
    orgSwitch(kOrgPhoneVisible, orgId, enable, std::move(done));
}
void GetData::setOrgShareWalletToAllLower(const QString& orgId, bool enable, SwitchDone done) {
    orgSwitch(kOrgShareWallet, orgId, enable, std::move(done));
}
