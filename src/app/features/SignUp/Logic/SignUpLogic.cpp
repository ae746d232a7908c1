/*
 * Turns each sign-up operation into a route and a request map for pollrequest, and reshapes the
 * reply where callers need more than the raw data. A method first refuses empty ids, then builds
 * its map on signUpRequest(), and some add stored organisation and member names through
 * addOrgKeys(). Replies that need no work go straight back through handOn(). Signing up, the
 * detail and the lists bring the stored sign-up up to date before the callback runs, so a callback
 * can read the store at once.
 */
#include "SignUpLogic.h"

#include "foundation/RtData.h"
#include "features/Vote/Logic/PollRequest.h"
#include "SignUpUserModel.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_SignUp.h"
#include "stores/CD_SignUpManager.h"
#include "client/GetData/GetData.h"

namespace {

// The extra entries go in after "my_uid", so one with that same key would replace it.
QVariantMap signUpRequest(std::initializer_list<std::pair<QString, QVariant>> more) {
    QVariantMap p{{QStringLiteral("my_uid"), GetData::data().myUid()}};
    for (const auto& [k, v] : more) p.insert(k, v);
    return p;
}

// Each id becomes its own entry, with order and duplicates kept; no ids give an empty list, and
// the key is still sent.
QVariantList uidList(const QStringList& uids) {
    QVariantList out;
    for (const QString& uid : uids) out << uid;
    return out;
}

// "org_name" and "org_remark" of the user's membership; a value that is not stored is left
// out with its key.
void addOrgKeys(QVariantMap& p, const QString& orgId) {
    if (const auto org = CD_OrganizationManager::getOrganizationByOrgId(orgId))
        p.insert(QStringLiteral("org_name"), org->org_name());
    // Looked up by the user's own id, so "org_remark" names the person who sends the request, not
    // those listed in "uids".
    if (const auto member = CD_OrganizationUserManager::getOrganizationUserByUid(GetData::data().myUid(), orgId))
        p.insert(QStringLiteral("org_remark"), member->displayName());
}

// The callback is copied into the lambda because the reply may come after this function has
// returned. An empty callback is allowed and simply not called.
void handOn(const QString& route, const QVariantMap& p, const SignUpLogic::Callback& callback) {
    pollrequest::ask(route, p, [callback](const RtData& r) {
        if (callback) callback(r);
    });
}

}  // namespace

void SignUpLogic::signUpBySignUpId(const QString& signUpId, const QString& orgId, Callback callback) {
    if (signUpId.isEmpty() || orgId.isEmpty()) {
        pollrequest::refuseQuietly(callback);
        return;
    }
    QVariantMap p = signUpRequest({{QStringLiteral("signup_id"), signUpId}, {QStringLiteral("org_id"), orgId}});
    addOrgKeys(p, orgId);
    // signUpId is a reference parameter, so the lambda takes a copy that is still valid when the
    // reply arrives.
    pollrequest::ask(kSignUpRoute, p, [signUpId, callback](const RtData& reply) {
        RtData r = reply;
        if (r.status()) {
            // The record is fetched when the reply comes, so the count rises from its value at
            // that moment: 11 becomes 12. A failed reply skips this block, leaves the store alone
            // and keeps its own data.
            const auto signUp = CD_SignUpManager::getSignUpBySignUpId(signUpId);
            if (signUp) {
                signUp->setIs_signup(true);
                signUp->setSignupusercount(signUp->signupusercount() + 1);
                signUp->save();
            }
            r.setData(signUp ? QVariant::fromValue(signUp) : QVariant());
        }
        if (callback) callback(r);
    });
}

void SignUpLogic::getSignUpDetalBySignUpId(const QString& signUpId, Callback callback) {
    if (signUpId.isEmpty()) {
        pollrequest::refuseQuietly(callback);
        return;
    }
    pollrequest::ask(kDetailRoute, signUpRequest({{QStringLiteral("signup_id"), signUpId}}),
                     [callback](const RtData& reply) {
                         RtData r = reply;
                         // Only a successful reply is stored; a failed one reaches the callback
                         // unchanged, so callers must check status() before they take the data as
                         // a record.
                         if (r.status())
                             r.setData(QVariant::fromValue(CD_SignUpManager::saveWithDictionary(r.data().toMap())));
                         if (callback) callback(r);
                     });
}

// The four list methods below differ only in the route they pass here, so a change to the parsing
// or the count reaches all of them.
void SignUpLogic::getSignUpUserListBaseBySignUpId(const QString& signUpId, const QString& api, Callback callback) {
    if (signUpId.isEmpty() || api.isEmpty()) {
        pollrequest::refuseQuietly(callback);
        return;
    }
    pollrequest::ask(api, signUpRequest({{QStringLiteral("signup_id"), signUpId}}),
                     [signUpId, callback](const RtData& reply) {
                         RtData r = reply;
                         if (r.status()) {
                             // Rows keep the order of the reply. Data that is not a list yields no
                             // rows, and the callback then gets an empty list rather than nothing.
                             QList<SignUpUserModel> rows;
                             for (const QVariant& entry : r.data().toList()) rows << SignUpUserModel(entry.toMap());
                             // The count is only ever raised, because the lists for a single state
                             // hold just some of the people. With 3 stored, a list of 5 makes it
                             // 5; with 12 stored, the same list changes nothing.
                             if (const auto signUp = CD_SignUpManager::getSignUpBySignUpId(signUpId);
                                 signUp && signUp->signupusercount() < rows.size()) {
                                 signUp->setSignupusercount(rows.size());
                                 signUp->save();
                             }
                             r.setData(QVariant::fromValue(rows));
                         }
                         if (callback) callback(r);
                     });
}

void SignUpLogic::getSignUpUserListBySignUpId(const QString& signUpId, Callback callback) {
    getSignUpUserListBaseBySignUpId(signUpId, kUsersRoute, std::move(callback));
}
void SignUpLogic::getSignUpUserListReadyBySignUpId(const QString& signUpId, Callback callback) {
    getSignUpUserListBaseBySignUpId(signUpId, kReadyRoute, std::move(callback));
}
void SignUpLogic::getSignUpUserListConfirmBySignUpId(const QString& signUpId, Callback callback) {
    getSignUpUserListBaseBySignUpId(signUpId, kConfirmedRoute, std::move(callback));
}
void SignUpLogic::getSignUpUserListRefuseBySignUpId(const QString& signUpId, Callback callback) {
    getSignUpUserListBaseBySignUpId(signUpId, kRefusedRoute, std::move(callback));
}

void SignUpLogic::exportSignUpUserListBySignUpId(const QString& signUpId, const QString& title, Callback callback,
                                                 Progress progress) {
    // Only the id is checked; an empty title is sent as it is.
    if (signUpId.isEmpty()) {
        pollrequest::refuseQuietly(callback);
        return;
    }
    // No "token" here: the HTTP layer's header carries it.
    const QVariantMap p = signUpRequest({{QStringLiteral("signup_id"), signUpId}, {QStringLiteral("signup_title"), title}});
    pollrequest::exportFile(kExportRoute, p, QStringLiteral("signup_users_excel"), callback, progress);
}

namespace {

// Shared by the reconfirmation and the receipt notice, which send the same keys and differ only in
// the route. The ids of the sign-up and the organisation are required; "uids" and "text_content"
// go out as given, even when empty.
void sendNotice(const QString& route, const QString& signUpId, const QStringList& uids, const QString& orgId,
                const QString& content, const SignUpLogic::Callback& callback) {
    if (signUpId.isEmpty() || orgId.isEmpty()) {
        pollrequest::refuseQuietly(callback);
        return;
    }
    QVariantMap p = signUpRequest({{QStringLiteral("signup_id"), signUpId},
                                   {QStringLiteral("org_id"), orgId},
                                   {QStringLiteral("uids"), uidList(uids)},
                                   {QStringLiteral("text_content"), content}});
    addOrgKeys(p, orgId);
    // For a sign-up that is not stored here the key is left out, not sent empty.
    if (const auto signUp = CD_SignUpManager::getSignUpBySignUpId(signUpId))
        p.insert(QStringLiteral("signup_title"), signUp->signup_title());
    handOn(route, p, callback);
}

}  // namespace

void SignUpLogic::sendReconfirmMsgByBySignUpId(const QString& signUpId, const QStringList& uids, const QString& orgId,
                                               const QString& content, Callback callback) {
    sendNotice(kReconfirmMsgRoute, signUpId, uids, orgId, content, callback);
}

void SignUpLogic::sendReceiptMsgByBySignUpId(const QString& signUpId, const QStringList& uids, const QString& orgId,
                                             const QString& content, Callback callback) {
    sendNotice(kReceiptMsgRoute, signUpId, uids, orgId, content, callback);
}

void SignUpLogic::signUpReconfirmByMsgId(const QString& msgId, bool isConfirm, Callback callback) {
    if (msgId.isEmpty()) {
        pollrequest::refuseQuietly(callback);
        return;
    }
    // The message id alone tells which sign-up is answered, and the answer travels as 1 or 0, not
    // as a boolean. The stored sign-up is not touched.
    handOn(kReconfirmRoute,
           signUpRequest({{QStringLiteral("msg_id"), msgId}, {QStringLiteral("is_confirm"), isConfirm ? 1 : 0}}),
           callback);
}

void SignUpLogic::getSendSMSMsgDeductBySignUpId(const QString& signUpId, const QString& orgId, const QStringList& uids,
                                                const QString& content, bool isNotifyAll, Callback callback) {
    if (signUpId.isEmpty() || orgId.isEmpty()) {
        pollrequest::refuseQuietly(callback);
        return;
    }
    // Has the keys of sendNotice() without "signup_title", plus the flag for notifying everyone as
    // 1 or 0. The reply is handed on as it came, so the caller has to take the order id from it.
    QVariantMap p = signUpRequest({{QStringLiteral("signup_id"), signUpId},
                                   {QStringLiteral("org_id"), orgId},
                                   {QStringLiteral("uids"), uidList(uids)},
                                   {QStringLiteral("text_content"), content},
                                   {QStringLiteral("is_notify_all_users"), isNotifyAll ? 1 : 0}});
    addOrgKeys(p, orgId);
    handOn(kSmsDeductRoute, p, callback);
}

void SignUpLogic::sendReconfirmSMSByByOrderId(const QString& orderId, Callback callback) {
    if (orderId.isEmpty()) {
        pollrequest::refuseQuietly(callback);
        return;
    }
    // Neither recipients nor text are sent again, so both must be final when
    // getSendSMSMsgDeductBySignUpId() is called for the order.
    handOn(kSmsSendRoute, signUpRequest({{QStringLiteral("order_id"), orderId}}), callback);
}

void SignUpLogic::modifySignUpUsersStatusBySignUpId(const QString& signUpId, const QString& orgId,
                                                    const QStringList& uids, int status, Callback callback) {
    // States run from 0 to 3 inclusive; -1 or 4 is refused just like an empty id, before anything
    // is sent.
    if (signUpId.isEmpty() || orgId.isEmpty() || status < 0 || status > 3) {
        pollrequest::refuseQuietly(callback);
        return;
    }
    // Nothing stored or already loaded changes here, so the lists have to be loaded again to show
    // the people under their new state.
    handOn(kModifyStatusRoute,
           signUpRequest({{QStringLiteral("signup_id"), signUpId},
                          {QStringLiteral("org_id"), orgId},
                          {QStringLiteral("uids"), uidList(uids)},
                          {QStringLiteral("reconfirm_status"), status}}),
           callback);
}
