// The qun calls: a qun's member list, the two answers to an invitation, creating a qun with
// its first invitations, inviting by uid or phone number, removing a member, leaving, renaming
// and disbanding, and a member's card name. Each stores what a code-200 reply says, then tells
// the contact screens.
#include "foundation/PNDictionaryExtension.h"

#include <QtCore/QLoggingCategory>

#include "foundation/PNNotificationCenter.h"
#include "GetData.h"
#include "GetDataHooks.h"
#include "GetDataPushCalls.h"
#include "client/NoticeManager/DistributeNotice.h"
#include "stores/CD_NoticeManager.h"
#include "stores/CD_Qun.h"
#include "stores/CD_QunManager.h"
#include "stores/CD_QunUser.h"
#include "stores/CD_QunUserManager.h"
#include "stores/MessageManage_New.h"
#include "stores/CD_User_Protocol.h"
#include "uikit/AlertView_Alert.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"

Q_DECLARE_LOGGING_CATEGORY(lcGetData)

namespace {

const QString kQunMembersRoute = QStringLiteral("api.qunHandler.get_user_list_by_qid");
const QString kQunAgreeRoute = QStringLiteral("api.qunHandler.agree_invite_user_to_qun_by_safe");
const QString kQunRefuseRoute = QStringLiteral("api.qunHandler.refuse_invite_user_to_qun_by_safe");
const QString kQunCreateRoute = QStringLiteral("api.qunHandler.create_qun");
const QString kQunInviteRoute = QStringLiteral("api.qunHandler.invite_users_to_qun");
const QString kQunByPhonesRoute = QStringLiteral("api.qunHandler.add_users_to_qun_by_phones");
const QString kQunKickRoute = QStringLiteral("api.qunHandler.kick_user");
// This table and kQunHandleDoneTexts are both indexed with handleType - 1, so their order must
// stay quit, rename, disband and match the handle type values. A handleType of 2, for example,
// picks rename_qun here and 重命名成功 there.
const QString kQunHandleRoutes[] = {QStringLiteral("api.qunHandler.quit_qun"),
                                    QStringLiteral("api.qunHandler.rename_qun"),
                                    QStringLiteral("api.qunHandler.del_qun")};
const QString kQunHandleDoneTexts[] = {QStringLiteral("退出群成功！"), QStringLiteral("重命名成功"),
                                       QStringLiteral("解散群成功！")};
const QString kQunAgreeNotice = QStringLiteral("notify_agree_invite_add_to_qun");
const QString kQunRefuseNotice = QStringLiteral("notify_refuse_invite_add_to_qun");
const QString kQunHomeScreenClass = QStringLiteral("HomeViewController");
// Both member fetches, the plain one and the one after a creation, pass this same value to
// getUserObjectFromUid, so members are stored alike on either path.
constexpr int kQunMemberRowType = 3;

const QString kQunJoinedText = QStringLiteral("恭喜您，加入%1成功");
const QString kQunConversationReload = QStringLiteral("kNotificationConversationReload");
const QString kQunRefusedText = QStringLiteral("拒绝加入群成功!");
const QString kQunSentText = QStringLiteral("请求已发出");
const QString kQunInviteDoneText = QStringLiteral("邀请成员成功！");
const QString kQunInviteFailText = QStringLiteral("邀请成员失败！");
const QString kQunKickDoneText = QStringLiteral("移出成功！");
const QString kQunRemarkFailText = QStringLiteral("设置昵称失败，请重试！");
const QString kQunAlertTitle = QStringLiteral("温馨提示");

// Starts every body with my_uid and then inserts the extra pairs in order. A repeated key keeps
// its last value, so an extra pair named my_uid would replace the one set here.
QVariantMap qunBody(const QString& me, std::initializer_list<std::pair<QString, QVariant>> extra) {
    QVariantMap body{{QStringLiteral("my_uid"), me}};
    for (const auto& [key, value] : extra) body.insert(key, value);
    return body;
}

void storeOnlineFlag(const QString& uid, bool online) {
    // An entry without a uid is skipped, because its flag would be stored under a key that belongs
    // to no user.
    if (uid.isEmpty()) return;
    // Only sets the value. The caller synchronizes once after its loop rather than once for each
    // member.
    platform::UserDefaults::standard().setBool(online, GetData::onlineFlagKey(uid));
}

// The answered invitation goes from the notice list, with every other one of that qun.
void dropQunInvitations(const QString& qid, const QString& me) {
    // The deletion goes by qun, user and notice type, not by message id, which is why several
    // invitations to one qun disappear together.
    if (!CD_NoticeManager::deleteModelByBelongId(qid, me, GetData::kQunInviteNoticeType))
        qCWarning(lcGetData) << "the answered qun invitations stay in the notices";
    // Posted even if the deletion failed, so the list is always redrawn from what is really
    // stored.
    platform::NotificationCenter::defaultCenter().post(GetData::kNoticeListViewRefresh);
}

// Every request of this file, sent without the request panel: the success handler with the reply
// of code 200, and what a failure does, said at each call.
void qunAsk(const QString& route, const QVariantMap& body, std::function<void(const QVariantMap&)> onSuccess,
            FailurePolicy onFailure) {
    GetData::data().request(route, body, RequestOptions{}, std::move(onSuccess), std::move(onFailure));
}

// The caller hears `outcome` of every answer, the reply's or the failure's body, once.
FailurePolicy qunOutcomeTo(const GetData::FriendCallback& callback,
                           const std::function<RtData(const QVariant&)>& outcome) {
    return FailurePolicy::caller(
        [callback, outcome](const RequestAnswer& answer) { GetDataPush::finish(callback, outcome(answer.body)); });
}

void backToHome() {
    GetDataNavigation::popToViewControllerAscendingByClass(GetDataHooks::currentOne(&GetDataHooks::rootNavController)(),
                                                           kQunHomeScreenClass, true);
}

}  // namespace

// Asks for the members as the current user and stores them one at a time, unlike
// takeInQunAcceptance, which writes its list in one go. A failure is silent: nothing is stored and
// no refresh is posted, so the screens keep showing the earlier members. The reply handler uses
// this object, which therefore has to outlive the request.
void GetData::getQunMembersListBy(const QString& qid) {
    const QString me = myUid();
    qunAsk(
        kQunMembersRoute,
        qunBody(me, {{QStringLiteral("opt_uid"), me}, {QStringLiteral("qid"), qid}}),
        [this, qid](const QVariantMap& reply) {
            const QVariantMap data = GetDataPush::dataOf(reply);
            for (const QVariant& entry : data.value(QStringLiteral("qun_user_list")).toList()) {
                const QVariantMap member = entry.toMap();
                // The qid goes along with the uid because the entry describes a user as a member
                // of this qun.
                getUserObjectFromUid(PNDictionary::stringForKey(member, QStringLiteral("uid")), qid,
                                     member, true, kQunMemberRowType);
            }
            PNNotificationCenter::postNotificationInMainName(kPostContactRefreshQun, qid);
            // A reply without the qun's own id names no qun to keep.
            if (!PNDictionary::stringForKey(data, QStringLiteral("qid")).isEmpty()) {
                CD_QunManager::saveWithDictionary(data);
            }
        },
        FailurePolicy::silent());
}

// Nothing changes locally until the server confirms. On a failure the invitation stays in the
// notices, since only takeInQunAcceptance drops it. The msgId serves the server alone; the local
// clean-up works by qid.
void GetData::agreeInviteAddToQunByQid(const QString& qid, const QString& msgId) {
    const QString me = myUid();
    qunAsk(
        kQunAgreeRoute,
        qunBody(me, {{QStringLiteral("opt_uid"), me},
                     {QStringLiteral("qid"), qid},
                     {QStringLiteral("msg_id"), msgId}}),
        [this, qid](const QVariantMap& reply) { takeInQunAcceptance(qid, GetDataPush::dataOf(reply)); },
        FailurePolicy::silent());
}

// Expects two parts in data: qun_info for the qun itself and qun_user_list for its members. The
// order is store, then notify, then drop the invitations, then replay the answer as a notice, so
// whoever hears the notifications already finds the new qun and its members.
void GetData::takeInQunAcceptance(const QString& qid, const QVariantMap& data) {
    const QVariantMap qun = data.value(QStringLiteral("qun_info")).toMap();
    // The name passes through qunCalled first. A qun named 足球 gives 恭喜您，加入足球群成功, and one already
    // named 足球群 gives the same text without a doubled 群.
    GetDataPush::showAlert(kQunJoinedText.arg(qunCalled(PNDictionary::stringForKey(qun, QStringLiteral("qun_name")))));
    // The qun first, so that its members land in its member set; the members are written
    // together, one store save for the whole list.
    const auto stored = CD_QunManager::saveWithDictionary(qun);
    // The list is kept in its original form beside the converted entries, because the written-list
    // scope below takes it as it came in the reply.
    const QVariantList members = data.value(QStringLiteral("qun_user_list")).toList();
    QList<QVariantMap> entries;
    entries.reserve(members.size());
    for (const QVariant& entry : members) entries << entry.toMap();
    // The stored members, their people and the qun are read once for the whole list.
    CD_QunUserManager::createWithDictionaries(entries, qid);
    for (const QVariantMap& member : std::as_const(entries))
        storeOnlineFlag(PNDictionary::stringForKey(member, QStringLiteral("uid")),
                        PNDictionary::boolForKey(member, QStringLiteral("status")));
    // The save comes after the members are created, so it covers the qun with its member set. The
    // pointer is null when qun_info could not be stored.
    if (stored) stored->save();
    platform::UserDefaults::standard().synchronize();
    PNNotificationCenter::postNotificationInMainName(kPostContactRefreshQunAll);
    dropQunInvitations(qid, myUid());
    // The replayed answer carries the list just written: it need not be written twice.
    const CD_QunUserManager::WrittenListScope written(stored ? qid : QString(), members);
    DistributeNotice::distributeHandleNotice(data, kQunAgreeNotice);
}

// The counterpart of agreeInviteAddToQunByQid. No qun or member is stored, so the reply only leads
// to the alert, the removal of the invitations and the notice. The uid is captured when asking, so
// the notices dropped are those of the user who refused. A failure leaves the invitation in place.
void GetData::refuseInviteAddToQunByQid(const QString& qid, const QString& msgId) {
    const QString me = myUid();
    qunAsk(
        kQunRefuseRoute,
        qunBody(me, {{QStringLiteral("opt_uid"), me},
                     {QStringLiteral("qid"), qid},
                     {QStringLiteral("msg_id"), msgId}}),
        [qid, me](const QVariantMap& reply) {
            GetDataPush::showAlert(kQunRefusedText);
            dropQunInvitations(qid, me);
            DistributeNotice::distributeHandleNotice(GetDataPush::dataOf(reply), kQunRefuseNotice);
        },
        FailurePolicy::silent());
}

// Works in up to three requests. The creation reply yields the qid, which both the member fetch
// and the invitations need, so neither can start earlier. Those two then run independently. The
// callback is answered by the member fetch, or by the creation if that fails or brings no qid; the
// result of the invitations reaches the user only through an alert.
void GetData::createQunAndInviteUsersToQunByName(const QString& name, const QStringList& uids,
                                                 FriendCallback callback) {
    const QString me = myUid();
    // Taken before the request goes out, because another screen may be in front by the time the
    // answers arrive.
    const auto screen = GetDataPush::askingScreen();
    qunAsk(
        kQunCreateRoute, qunBody(me, {{QStringLiteral("opt_uid"), me}, {QStringLiteral("qun_name"), name}}),
        [this, me, uids, callback, screen](const QVariantMap& reply) {
            const auto qun = CD_QunManager::saveWithDictionary(GetDataPush::dataOf(reply));
            const QString qid = qun ? qun->qid() : QString();
            if (qid.isEmpty()) {
                // A creation reply without a qun id names nothing to fetch or invite into.
                RtData outcome = GetDataPush::outcomeOf(reply);
                // The reply came with code 200, so the status is set to false explicitly to let
                // the caller see that no qun was made.
                outcome.setStatus(false);
                GetDataPush::finish(callback, outcome);
                return;
            }
            // The new qun with the member fetch's code and text.
            const auto createdOutcome = [qun](const QVariant& members) {
                const QVariantMap answer = members.toMap();
                return RtData::data(QVariant::fromValue(qun), answer.value(QStringLiteral("code")).toLongLong(),
                                    answer.value(QStringLiteral("error_string")).toString());
            };
            qunAsk(
                kQunMembersRoute,
                qunBody(me, {{QStringLiteral("opt_uid"), me}, {QStringLiteral("qid"), qid}}),
                [this, qid, callback, createdOutcome](const QVariantMap& members) {
                    for (const QVariant& entry :
                         GetDataPush::dataOf(members).value(QStringLiteral("qun_user_list")).toList()) {
                        const QVariantMap member = entry.toMap();
                        getUserObjectFromUid(PNDictionary::stringForKey(member, QStringLiteral("uid")),
                                             qid, member, true, kQunMemberRowType);
                    }
                    PNNotificationCenter::postNotificationInMainName(kPostContactRefreshQunAll);
                    GetDataPush::finish(callback, createdOutcome(members));
                },
                qunOutcomeTo(callback, createdOutcome));
            // With nobody to invite the work ends here, and the callback is still answered by the
            // fetch already sent. In that case this method neither shows the invitation alert nor
            // closes the asking screen.
            if (uids.isEmpty()) return;
            inviteUsersToQunByUids(qid, uids, [screen](const RtData& invited) {
                AlertView_Alert::alertWithTitle(kQunAlertTitle, invited.msg());
                // A failed invitation leaves the asking screen open, so the user sees the alert
                // without losing the place. The qun exists by then either way.
                if (invited.status()) GetDataPush::popAskingScreen(screen);
            });
        },
        qunOutcomeTo(callback, GetDataPush::outcomeOf));
}

// Sends the uids as one comma-separated string: the uids 12 and 34 travel as 12,34. It is also the
// last step of createQunAndInviteUsersToQunByName.
void GetData::inviteUsersToQunByUids(const QString& qid, const QStringList& uids,
                                     FriendCallback callback) {
    const auto invited = [](const QVariant& reply) {
        RtData outcome = GetDataPush::outcomeOf(reply);
        // Replaces the server's text with one of two fixed texts, chosen by status. The creation
        // path shows this message directly in its alert, so it must be set on success as well as
        // on failure.
        outcome.setMsg(outcome.status() ? kQunInviteDoneText : kQunInviteFailText);
        return outcome;
    };
    qunAsk(
        kQunInviteRoute,
        qunBody(myUid(), {{QStringLiteral("qid"), qid}, {QStringLiteral("uids"), uids.join(QLatin1Char(','))}}),
        [callback, invited](const QVariantMap& reply) { GetDataPush::finish(callback, invited(reply)); },
        qunOutcomeTo(callback, invited));
    // Tells the user that the request went out. It stands outside both handlers and so does not
    // depend on the answer.
    GetDataHooks::current().notifyBottomWithText(kQunSentText);
}

// Here the users travel as a list under user_list, not as a joined string as in
// inviteUsersToQunByUids.
void GetData::inviteUsersToQunByPhones(const QString& qid, const QVariantList& users,
                                       FriendCallback callback) {
    qunAsk(
        kQunByPhonesRoute, qunBody(myUid(), {{QStringLiteral("qid"), qid}, {QStringLiteral("user_list"), users}}),
        [callback](const QVariantMap& reply) {
            RtData outcome = GetDataPush::outcomeOf(reply);
            // The hook gets the whole reply and reports whether it made an SMS offer. Only when it
            // made none does the plain sent text appear.
            if (!GetDataHooks::current().offerQunSmsInvitations(reply)) {
                GetDataHooks::current().notifyBottomWithText(kQunSentText);
            }
            outcome.setMsg(QStringLiteral(""));
            GetDataPush::finish(callback, outcome);
        },
        qunOutcomeTo(callback, [](const QVariant& reply) {
            RtData outcome = GetDataPush::outcomeOf(reply);
            outcome.setMsg(kQunInviteFailText);
            return outcome;
        }));
    GetDataHooks::current().notifyBottomWithText(kQunSentText);
}

// In this request opt_uid is the member to be removed and my_uid the one who asks; in the joining
// and creating calls both are the current user. The callback hears the outcome on success and on
// failure, whether or not the qun is kept here.
void GetData::kickUserFromQunBy(const QString& qid, const QString& uid, FriendCallback callback) {
    qunAsk(
        kQunKickRoute, qunBody(myUid(), {{QStringLiteral("opt_uid"), uid}, {QStringLiteral("qid"), qid}}),
        [qid, uid, callback](const QVariantMap& reply) {
            const RtData outcome = GetDataPush::outcomeOf(reply);
            GetDataPush::showAlert(kQunKickDoneText);
            // A qun no longer kept here is not brought back by the reply.
            if (const auto qun = CD_QunManager::getQunByQid(qid)) {
                if (const auto member = CD_QunUserManager::getQunUserByUid(uid, qid)) {
                    // The member leaves the qun's set and the qun is saved before the member
                    // object is deleted, so the stored qun never refers to a deleted member.
                    qun->removeUsersObject(member);
                    qun->save();
                    member->deleteObject();
                }
                const QVariantMap data = GetDataPush::dataOf(reply);
                // The reply's data is stored only if it names this same qun, so data with another
                // or no qid changes nothing.
                if (PNDictionary::stringForKey(data, QStringLiteral("qid")) == qid) {
                    CD_QunManager::saveWithDictionary(data);
                }
                // Posted for any qun kept here, even if the member was not stored, since the reply
                // may have updated the qun itself.
                PNNotificationCenter::postNotificationInMainName(kPostContactRefreshQun, qid);
            }
            GetDataPush::finish(callback, outcome);
        },
        GetDataPush::alertServerText([callback](const RequestAnswer& answer) {
            // Runs along with the alert of the server's text, so the caller learns of the failure
            // too.
            GetDataPush::finish(callback, GetDataPush::outcomeOf(answer.body));
        }));
}

void GetData::quitOrRenamOrDeleteQunByPostDic(QVariantMap postDic, int handleType) {
    // Guards the two table lookups below: a type outside the range returns before anything is
    // sent, shown or read past the end of a table.
    if (handleType < QunQuit || handleType > QunDisband) return;
    const QString me = myUid();
    // Both ids are overwritten with the current user, whatever the caller put there. The other
    // fields of postDic go to the server unchanged.
    postDic.insert(QStringLiteral("my_uid"), me);
    postDic.insert(QStringLiteral("opt_uid"), me);
    const auto screen = GetDataPush::askingScreen();
    qunAsk(kQunHandleRoutes[handleType - 1], postDic, [handleType, screen](const QVariantMap& reply) {
        // A rename is the one case that updates the store from the reply and closes just the
        // asking screen. Quitting and disbanding go back to the home screen instead, leaving the
        // screens opened for that qun.
        if (handleType == QunRename) {
            takeInQunName(GetDataPush::dataOf(reply));
            GetDataPush::showAlert(kQunHandleDoneTexts[handleType - 1]);
            GetDataPush::popAskingScreen(screen);
            return;
        }
        // The qun stays here until the server's quit or disband notice removes it.
        GetDataPush::showAlert(kQunHandleDoneTexts[handleType - 1]);
        backToHome();
    }, FailurePolicy::caller([](const RequestAnswer& answer) {
        // A qun whose wallet is not empty is refused with a text of our own.
        if (answer.code() == kQunWalletNotEmptyCode) GetDataPush::showAlert(kQunWalletNotEmptyText);
        else GetDataPush::alertServerText().fail(answer);
    }));
}

// Takes a new name from a rename reply or a notice and brings the two places that hold it into
// line: the stored qun and the title of its conversation row.
void GetData::takeInQunName(const QVariantMap& qunInfo) {
    const QString qid = PNDictionary::stringForKey(qunInfo, QStringLiteral("qid"));
    const QString name = PNDictionary::stringForKey(qunInfo, QStringLiteral("qun_name"));
    // Only a qun kept here: a notice for one the user has left names nothing to rename.
    if (qid.isEmpty() || name.isEmpty() || !CD_QunManager::getQunByQid(qid)) return;
    if (const auto stored = CD_QunManager::saveWithDictionary(qunInfo)) stored->save();
    // The title is compared first, so a repeated notice with the same name writes no row and
    // causes no conversation reload. A qun without a conversation row is passed over.
    if (auto row = MessageManage_New::getModelByOptId(qid, kQunRowCategory); row && row->title != name) {
        row->title = name;
        // The reload carries the updated row and is posted only if the write succeeded, so the
        // list never shows a title that is not stored.
        if (MessageManage_New::updateModel(*row))
            PNNotificationCenter::postNotificationInMainName(kQunConversationReload, QVariant::fromValue(*row));
    }
    PNNotificationCenter::postNotificationInMainName(kPostContactRefreshQunAll);
}

// Adds 群 only where the name does not already end in it: 足球 becomes 足球群, 足球群 stays as it is, and
// an empty name gives just 群.
QString GetData::qunCalled(const QString& name) {
    return name.endsWith(QStringLiteral("群")) ? name : name + QStringLiteral("群");
}

// The caller chooses the route and supplies qid, opt_uid and the card name fields. my_uid is
// inserted before the handler copies postDic, so the copy is exactly what was sent.
void GetData::modifyQunNickname(const QString& route, QVariantMap postDic) {
    postDic.insert(QStringLiteral("my_uid"), myUid());
    qunAsk(route, postDic, [postDic](const QVariantMap&) {
        const QString qid = PNDictionary::stringForKey(postDic, QStringLiteral("qid"));
        // Stores the values that were sent, not the reply, which is ignored beyond its success. On
        // a failure nothing is stored, so the old card name stays.
        CD_QunUserManager::saveWithDictionary(postDic, qid);
        // The notification carries the uid whose card name changed, so listeners can tell which
        // user to refresh.
        PNNotificationCenter::postNotificationInMainName(
            kPostContactUserStatus, PNDictionary::stringForKey(postDic, QStringLiteral("opt_uid")));
    }, GetDataPush::alertFailure(kQunRemarkFailText));
}
