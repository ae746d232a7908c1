// The friend and friend-group calls: groups added, renamed and deleted, a group's friend list,
// the user search, the three ways of asking people to be friends, remarks, deletion, moving a
// friend between groups, the blacklist, and the two answers to a friend request. Each stores
// what a code-200 reply says, then tells the contact screens.
#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>

#include "foundation/PNDictionaryExtension.h"
#include "foundation/PNNotificationCenter.h"
#include "GetData.h"
#include "GetDataHooks.h"
#include "GetDataPushCalls.h"
#include "client/NoticeManager/DistributeNotice.h"
#include "foundation/RtData.h"
#include "stores/CD_FriendGroup.h"
#include "stores/CD_FriendGroupManager.h"
#include "stores/CD_FriendGroupUser.h"
#include "stores/CD_FriendGroupUserManager.h"
#include "stores/CD_NoticeManager.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Input.h"
#include "foundation/Dispatch.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "ui/NavigationController.h"
#include "ui/ViewController.h"
#include "FieldLimits.h"

// Sends friend and friend-group requests to the server and brings the stored groups, friend rows
// and users in line with the replies. Every call goes through friendAsk; those with a waiting
// caller go through friendChange or friendRequest, which add the request panel and report the
// outcome to the callback. Stored data is changed only inside success handlers, so a failed
// request leaves groups and rows as they were. Handlers save first and post their refresh
// notifications afterwards. A group and its friend rows refer to each other, by the row's gid and
// by the group's users, so code that moves or removes a friend has to keep both sides in step.
Q_DECLARE_LOGGING_CATEGORY(lcGetData)

using namespace GetDataPush;

namespace {

// The order is fixed by handleType, which picks the route at handleType - 1: 1 adds, 2 renames, 3
// deletes.
const QString kGroupRoutes[] = {QStringLiteral("api.groupHandler.add_group"),
                                QStringLiteral("api.groupHandler.rename_group"),
                                QStringLiteral("api.groupHandler.del_group")};
const QString kFriendsListRoute = QStringLiteral("api.friendsHandler.get_friends_list");
const QString kSearchUserRoute = QStringLiteral("api.userHandler.search_user");
const QString kValidateRoute = QStringLiteral("api.friendsHandler.get_validate_add_friend");
const QString kAddFriendRoute = QStringLiteral("api.friendsHandler.add_friend");
const QString kAddFriendsRoute = QStringLiteral("api.friendsHandler.add_friends");
const QString kAddByPhonesRoute = QStringLiteral("api.friendsHandler.add_friends_by_phones");
const QString kRemarkRoute = QStringLiteral("api.userHandler.add_or_update_remark");
const QString kDeleteFriendRoute = QStringLiteral("api.friendsHandler.del_friend");
const QString kMoveFriendRoute = QStringLiteral("api.friendsHandler.move_friend_to_group");
const QString kBlackRoute = QStringLiteral("api.friendsHandler.add_black");
const QString kAgreeRoute = QStringLiteral("api.friendsHandler.agree_add_by_friend_by_safe");
const QString kRefuseRoute = QStringLiteral("api.friendsHandler.refuse_add_by_friend_by_safe");
const QString kAgreeNotice = QStringLiteral("notify_agree_add_friend");
const QString kRefuseNotice = QStringLiteral("notify_refuse_add_friend");
// Both answers to a friend request delete the stored notice by this type, so it has to match the
// type the request was stored under.
constexpr int kFriendRequestNoticeType = 3;
constexpr int kFriendRowType = 1;

const QString kSentText = QStringLiteral("请求已发出");
const QString kSentOneText = QStringLiteral("请求已发出!");
const QString kEmptySearchText = QStringLiteral("查询为空！");
const QString kRemarkFailText = QStringLiteral("添加好友备注失败");
const QString kDeleteFailText = QStringLiteral("删除好友失败");
const QString kDeleteDoneText = QStringLiteral("删除好友成功");
const QString kMoveFailText = QStringLiteral("变更好友分组失败");
const QString kBlackFailText = QStringLiteral("操作失败，请稍后再试");
const QString kNoticeTitle = QStringLiteral("温馨提示");
const QString kVerifyTitle = QStringLiteral("验证申请");
const QString kVerifyPlaceholder = QStringLiteral("请输入验证的信息");
const QString kVerifyEmptyText = QStringLiteral("验证信息不能为空");

// A friend request's outcome: a refusal as the server words it (oneself, a friend already, a
// malformed number), else the general failure text; nothing to say on success.
RtData friendRequestOutcome(const QVariant& reply) {
    // The message is overwritten in every case: empty on success, the server's error_string when
    // there is one, the general text otherwise. A failure whose body is not a map converts to an
    // empty map, so it has no reason and gets the general text.
    RtData outcome = outcomeOf(reply);
    const QString reason = reply.toMap().value(QStringLiteral("error_string")).toString();
    outcome.setMsg(outcome.status() ? QStringLiteral("") : reason.isEmpty() ? GetData::kAddFriendFailText : reason);
    return outcome;
}

// Carries the gid of the one group whose friends changed. A change to the set of groups posts
// kPostContactRefreshFriendAll instead.
void postFriendGroupChanged(const QString& gid) {
    PNNotificationCenter::postNotificationInMainName(GetData::kPostContactRefreshFriend, gid);
}

// Every request of this file: the success handler with the reply of code 200, and what a
// failure does, said at each call.
void friendAsk(const QString& route, const QVariantMap& body, RequestOptions options,
               std::function<void(const QVariantMap&)> onSuccess, FailurePolicy onFailure) {
    // Both handlers are moved on to the request, which answers later, so what they capture must
    // still be valid then. That is why the callers capture uids and callbacks by value.
    GetData::data().request(route, body, options, std::move(onSuccess), std::move(onFailure));
}

// A change a screen waits on, through the request panel: `changed` with the reply of code 200,
// else `failText` in the alert; then the caller hears the outcome, once either way.
void friendChange(const QString& route, const QVariantMap& body, const QString& failText,
                  std::function<void(const QVariantMap&)> changed, GetData::FriendCallback callback) {
    // Set before the request is made and paired with RequestOptions{true}. Calls that go straight
    // to friendAsk pass default options and leave this flag alone.
    GetData::data().setShowLoadingViewForNetAsk(true);
    friendAsk(
        route, body, RequestOptions{true},
        [changed = std::move(changed), callback](const QVariantMap& reply) {
            // An empty handler is allowed, as the blacklist call passes one, and calling an empty
            // std::function would throw. The local change runs before finish, so the caller hears
            // the outcome with the stores already updated.
            if (changed) changed(reply);
            finish(callback, outcomeOf(reply));
        },
        alertFailure(failText, [callback](const RequestAnswer& answer) { finish(callback, outcomeOf(answer.body)); }));
}

// A friend request the caller hears the outcome of (friendRequestOutcome), once, through the
// request panel; `accepted` runs first for the reply of code 200.
void friendRequest(const QString& route, const QVariantMap& body, std::function<void(const QVariantMap&)> accepted,
                   GetData::FriendCallback callback) {
    // Differs from friendChange in how a failure is told: no alert is raised here, and the reason
    // travels to the caller in the outcome's message.
    GetData::data().setShowLoadingViewForNetAsk(true);
    friendAsk(
        route, body, RequestOptions{true},
        [accepted = std::move(accepted), callback](const QVariantMap& reply) {
            if (accepted) accepted(reply);
            finish(callback, friendRequestOutcome(reply));
        },
        FailurePolicy::caller([callback](const RequestAnswer& answer) { finish(callback, friendRequestOutcome(answer.body)); }));
}

}  // namespace

// Adds, renames or deletes a friend group, by handleType 1, 2 or 3. The dictionary is taken by
// value, so the two uids written into it replace any the caller set without touching the caller's
// copy. For add and rename the reply's data is the group itself; for a deletion it holds two
// parts, the deleted group and the group that takes over its friends.
void GetData::addOrRenameOrDeleteFriendGroupByDic(QVariantMap dic, int handleType) {
    // Also guards the route array: 0 would index -1 and 4 would index 3, both outside its three
    // entries.
    if (handleType < 1 || handleType > 3) return;
    const QString uid = myUid();
    dic.insert(QStringLiteral("my_uid"), uid);
    dic.insert(QStringLiteral("opt_uid"), uid);
    friendAsk(kGroupRoutes[handleType - 1], dic, RequestOptions{}, [handleType](const QVariantMap& reply) {
        const QVariantMap data = dataOf(reply);
        if (handleType != 3) {
            CD_FriendGroupManager::saveWithDictionary(data);
        } else {
            const QString deletedGid =
                data.value(QStringLiteral("del_group_info")).toMap().value(QStringLiteral("gid")).toString();
            // The receiving group is stored before any friend is touched, because the rows take
            // their new gid from it.
            const auto fallback = CD_FriendGroupManager::saveWithDictionary(
                data.value(QStringLiteral("my_friend_group_info")).toMap());
            // Without the group that takes the friends in, nothing moves and nothing is lost.
            if (fallback && !deletedGid.isEmpty() && deletedGid != fallback->gid()) {
                // Each friend is given the new gid, saved, and then added to the receiving group.
                // The gid comparison above matters because with equal gids the deletion below
                // would remove the very group just stored.
                for (const auto& row : CD_FriendGroupUserManager::getFriendGroupUsersByGid(deletedGid)) {
                    row->setGid(fallback->gid());
                    row->save();
                    fallback->addUsersObject(row);
                }
                fallback->save();
                // Comes last, once the friends belong to the receiving group. A group that is not
                // stored here is simply passed over.
                if (const auto deleted = CD_FriendGroupManager::getFriendGroupByGid(deletedGid)) {
                    deleted->deleteObject();
                }
            }
        }
        // Posted for all three kinds, also when a deletion found no receiving group and moved
        // nothing.
        PNNotificationCenter::postNotificationInMainName(kPostContactRefreshFriendAll);
    }, alertServerText());
}

// Fetches the friends of one group and stores a row for each under that gid. Rows absent from the
// reply are not removed, no notification is posted, and a failure is silent.
void GetData::getMyFriendsListBy(const QString& gid) {
    const QVariantMap body{{QStringLiteral("my_uid"), myUid()},
                           {QStringLiteral("opt_uid"), myUid()},
                           {QStringLiteral("gid"), gid}};
    friendAsk(kFriendsListRoute, body, RequestOptions{}, [gid](const QVariantMap& reply) {
        const auto group = CD_FriendGroupManager::getFriendGroupByGid(gid);
        for (const QVariant& entry : dataOf(reply).value(QStringLiteral("friends_list")).toList()) {
            const auto row = CD_FriendGroupUserManager::saveWithDictionary(entry.toMap(), gid);
            // With no stored group the rows are still saved under the gid, only not linked to a
            // group object. An entry that gave no row is skipped.
            if (!row || !group) continue;
            group->addUsersObject(row);
            group->save();
        }
    }, FailurePolicy::silent());
}

// Searches users on the server and posts those found as kPostSearchUsersList. An empty result
// raises an alert and posts nothing, while a failed request does neither.
void GetData::searchUserFromServerBy(const QString& keyword) {
    const QVariantMap body{{QStringLiteral("my_uid"), myUid()},
                           {QStringLiteral("keyword"), keyword},
                           {QStringLiteral("type"), QStringLiteral("1")}};
    friendAsk(kSearchUserRoute, body, RequestOptions{}, [](const QVariantMap& reply) {
        const QVariantList found = dataOf(reply).value(QStringLiteral("friends_list")).toList();
        if (found.isEmpty()) {
            showAlert(kEmptySearchText);
            return;
        }
        QVariantList users;
        for (const QVariant& entry : found) {
            // Found users are stored before they are handed over. An entry that cannot be stored
            // is dropped, so the posted list can be shorter than the reply's.
            if (auto user = CD_UserManager::saveWithDictionary(entry.toMap())) {
                users.append(QVariant::fromValue(user));
            }
        }
        platform::NotificationCenter::defaultCenter().post(kPostSearchUsersList, users);
    }, FailurePolicy::silent());
}

// Asks one person to be a friend, in two requests. The first learns whether that person wants a
// verification text. If not, the given text is sent at once; if so, a dialog asks for one, and
// what is typed there replaces the given text. The callback goes with the second request, the one
// that really asks.
void GetData::addFriendByUid(const QString& uid, const QString& text, const QString& remark,
                             FriendCallback callback) {
    const QString me = myUid();
    // Shared by both paths. The own uid is captured at the start, so both requests carry the same
    // one however long the dialog stays open.
    auto sendAdd = [uid, remark, callback, me](const QString& verification) {
        const QVariantMap body{{QStringLiteral("my_uid"), me},
                               {QStringLiteral("opt_uid"), uid},
                               {QStringLiteral("remark"), remark},
                               {QStringLiteral("text"), verification}};
        // Taken when the request is sent and closed only on success, so after a failure the user
        // is still on the screen and can try again.
        const auto screen = askingScreen();
        friendChange(kAddFriendRoute, body, kAddFriendFailText, [screen](const QVariantMap&) {
            showAlert(kSentOneText);
            popAskingScreen(screen);
        }, callback);
    };
    friendAsk(kValidateRoute, {{QStringLiteral("my_uid"), me}, {QStringLiteral("opt_uid"), uid}}, RequestOptions{},
                  [me, text, sendAdd](const QVariantMap& reply) {
                      if (!PNDictionary::boolForKey(dataOf(reply),
                                                    QStringLiteral("validate_add_friend"))) {
                          sendAdd(text);
                          return;
                      }
                      const auto self = CD_UserManager::getUserByUid(me);
                      auto* input = AlertView_Input::alertYNWithTitle(kVerifyTitle, kVerifyPlaceholder);
                      // The dialog must not close by itself on confirm, or an empty text could not
                      // be corrected. The confirm handler hides it once there is something to
                      // send.
                      input->setAutoHide(false);
                      input->limitInputLenght(FieldLimits::kFriendRequestText, false);
                      // Prefills an editable greeting: for the nickname Li it reads
                      // 你好，我是Li，想成为您的好友. If the own user is not stored, the name part stays empty.
                      if (auto* field = input->firstTextField()) {
                          field->setText(QStringLiteral("你好，我是%1，想成为您的好友")
                                             .arg(self ? self->nickname() : QString()));
                      }
                      input->setConfirmHandler([sendAdd, box = input] {
                          const QString typed = box->firstText();
                          if (typed.isEmpty()) {
                              AlertView_Alert::alertWithTitle(kNoticeTitle, kVerifyEmptyText);
                              return;
                          }
                          // Hidden before sending, so the dialog is dismissed by the time sendAdd
                          // asks for the current screen.
                          box->hide();
                          sendAdd(typed);
                      });
                  }, alertServerText());
}

// Asks several people at once, with the uids joined by commas: 7 and 9 are sent as "7,9". There is
// no verification step here.
void GetData::addFriendByUids(const QStringList& uids, FriendCallback callback) {
    const QVariantMap body{{QStringLiteral("my_uid"), myUid()},
                           {QStringLiteral("uids"), uids.join(QLatin1Char(','))}};
    // Said once the server has taken the requests, never for a refusal.
    friendRequest(kAddFriendsRoute, body, [](const QVariantMap&) { GetDataHooks::current().notifyBottomWithText(kSentText); },
                  std::move(callback));
}

void GetData::addFriendByPhones(const QVariantList& users, FriendCallback callback) {
    const QVariantMap body{{QStringLiteral("my_uid"), myUid()}, {QStringLiteral("user_list"), users}};
    friendRequest(kAddByPhonesRoute, body, [](const QVariantMap& reply) {
        // The hook gets the whole reply and says whether it offered SMS invitations. The plain
        // "sent" text appears only when it did not, so the user sees one or the other.
        if (!GetDataHooks::current().offerFriendSmsInvitations(reply)) GetDataHooks::current().notifyBottomWithText(kSentText);
    }, std::move(callback));
}

void GetData::setRemarkForMyFriendByUid(const QString& uid, const QString& remark,
                                        FriendCallback callback) {
    const QVariantMap body{{QStringLiteral("my_uid"), myUid()},
                           {QStringLiteral("opt_uid"), uid},
                           {QStringLiteral("text"), remark}};
    friendChange(kRemarkRoute, body, kRemarkFailText, [uid](const QVariantMap& reply) {
            // A remark for someone who is no longer a friend here changes nothing locally.
            if (const auto row = CD_FriendGroupUserManager::getFriendGroupUserByUid(uid)) {
                // The remark comes from the reply rather than from the argument, so the stored
                // text is the one the server returned.
                row->setRemark(dataOf(reply).value(QStringLiteral("remark")).toString());
                row->save();
                postFriendGroupChanged(row->gid());
                PNNotificationCenter::postNotificationInMainName(kPostContactUserStatus);
            }
    }, std::move(callback));
}

// Deletes a friend on the server, then here. The local row is found by the uid in the reply, not
// by the argument. The success alert is shown even when no such row is stored, since the server
// has done its part.
void GetData::deleteMyFriendByUid(const QString& uid, FriendCallback callback) {
    const QVariantMap body{{QStringLiteral("my_uid"), myUid()}, {QStringLiteral("opt_uid"), uid}};
    friendChange(kDeleteFriendRoute, body, kDeleteFailText, [](const QVariantMap& reply) {
            const QString gone = dataOf(reply).value(QStringLiteral("uid")).toString();
            if (const auto row = CD_FriendGroupUserManager::getFriendGroupUserByUid(gone)) {
                // Copied before the row is deleted, because the refresh below still needs to name
                // the group.
                const QString gid = row->gid();
                if (const auto group = CD_FriendGroupManager::getFriendGroupByGid(gid)) {
                    // The count is a field of its own, so it is lowered along with the removal. It
                    // stops at zero: 5 becomes 4, while 0 stays 0 instead of becoming -1.
                    group->setCount(qMax<qint64>(0, group->count() - 1));
                    group->removeUsersObject(row);
                    group->save();
                }
                row->deleteObject();
                postFriendGroupChanged(gid);
            }
            AlertView_Alert::alertWithTitle(kNoticeTitle, kDeleteDoneText);
    }, std::move(callback));
}

// Moves a friend between groups. The reply brings both groups and the friend's uid, and the local
// move follows those rather than the arguments.
void GetData::changeGroupForMyFriendByUid(const QString& uid, const QString& fromGid,
                                          const QString& toGid, FriendCallback callback) {
    const QVariantMap body{{QStringLiteral("my_uid"), myUid()},
                           {QStringLiteral("opt_uid"), uid},
                           {QStringLiteral("from_gid"), fromGid},
                           {QStringLiteral("to_gid"), toGid}};
    // Remembered before the request goes out, so the reply closes the screen that asked and not
    // whichever is in front by then.
    const auto screen = askingScreen();
    friendChange(kMoveFriendRoute, body, kMoveFailText, [screen](const QVariantMap& reply) {
            const QVariantMap data = dataOf(reply);
            const auto from = CD_FriendGroupManager::saveWithDictionary(
                data.value(QStringLiteral("from_group_info")).toMap());
            const auto to = CD_FriendGroupManager::saveWithDictionary(
                data.value(QStringLiteral("to_group_info")).toMap());
            const auto row = CD_FriendGroupUserManager::getFriendGroupUserByUid(
                data.value(QStringLiteral("uid")).toString());
            // The move needs both groups and the row. If one is missing the row keeps its old gid
            // and group, which avoids taking it out of one group without putting it into the
            // other.
            if (from && to && row) {
                from->removeUsersObject(row);
                from->save();
                row->setGid(to->gid());
                row->save();
                to->addUsersObject(row);
                to->save();
            }
            // Each group is refreshed on its own, also when the friend's row was missing, because
            // its own data was just saved from the reply.
            if (from) postFriendGroupChanged(from->gid());
            if (to) postFriendGroupChanged(to->gid());
            popAskingScreen(screen);
    }, std::move(callback));
}

// Stores nothing and posts nothing: the empty handler leaves only the outcome for the caller, plus
// the alert on failure.
void GetData::setBlackForMyFriendByUid(const QString& uid, FriendCallback callback) {
    const QVariantMap body{{QStringLiteral("my_uid"), myUid()}, {QStringLiteral("opt_uid"), uid}};
    friendChange(kBlackRoute, body, kBlackFailText, {}, std::move(callback));
}

// Accepts a friend request. The reply supplies the new friend's data and the group they go into;
// from these the group and then the friend's row are stored, the screens are told, and the user is
// offered a move to another group. The request's notice is removed last, and only on success, so
// after a failure it can still be answered.
void GetData::agreeAddFriendByUid(const QString& uid, const QString& msgId) {
    const QString me = myUid();
    const QVariantMap body{{QStringLiteral("my_uid"), me},
                           {QStringLiteral("opt_uid"), uid},
                           {QStringLiteral("msg_id"), msgId}};
    friendAsk(kAgreeRoute, body, RequestOptions{}, [this, uid, me](const QVariantMap& reply) {
        const QVariantMap data = dataOf(reply);
        DistributeNotice::distributeHandleNotice(data, kAgreeNotice);
        const QVariantMap userinfo = data.value(QStringLiteral("userinfo")).toMap();
        const QVariantMap group = data.value(QStringLiteral("group_info")).toMap();
        const QString friendUid = userinfo.value(QStringLiteral("uid")).toString();
        // Without a uid the flag could not be tied to a friend, so nothing is written.
        if (!friendUid.isEmpty()) {
            platform::UserDefaults& defaults = platform::UserDefaults::standard();
            defaults.setBool(PNDictionary::boolForKey(userinfo, QStringLiteral("status")),
                             onlineFlagKey(friendUid));
            defaults.synchronize();
        }
        // Saved before the friend's row is made, since the row is created with this group's gid.
        CD_FriendGroupManager::saveWithDictionary(group);
        const QString gid = group.value(QStringLiteral("gid")).toString();
        const auto row = friendUid.isEmpty()
                             ? nullptr
                             : getUserObjectFromUid(friendUid, gid, userinfo, true, kFriendRowType);
        postFriendGroupChanged(gid);
        // Offered only when a row exists, because that row is what would be moved.
        if (row) GetDataHooks::current().showMoveFriendToGroup(row);
        if (!CD_NoticeManager::deleteModelByMyUid(uid, me, kFriendRequestNoticeType))
            qCWarning(lcGetData) << "the answered friend request stays in the notices";
        // Posted even when the notice could not be deleted, so the list is refreshed in both
        // cases.
        platform::NotificationCenter::defaultCenter().post(kNoticeListViewRefresh);
    }, FailurePolicy::silent());
}

// Declines a friend request. It passes the reply to the notice handling and removes the request's
// notice as agreeing does, but stores no friend or group. On failure the notice stays, and nothing
// is shown.
void GetData::refuseAddFriendByUid(const QString& uid, const QString& msgId) {
    const QString me = myUid();
    const QVariantMap body{{QStringLiteral("my_uid"), me},
                           {QStringLiteral("opt_uid"), uid},
                           {QStringLiteral("msg_id"), msgId}};
    friendAsk(kRefuseRoute, body, RequestOptions{}, [uid, me](const QVariantMap& reply) {
        DistributeNotice::distributeHandleNotice(dataOf(reply), kRefuseNotice);
        if (!CD_NoticeManager::deleteModelByMyUid(uid, me, kFriendRequestNoticeType))
            qCWarning(lcGetData) << "the answered friend request stays in the notices";
        platform::NotificationCenter::defaultCenter().post(kNoticeListViewRefresh);
    }, FailurePolicy::silent());
}
