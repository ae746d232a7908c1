// Friend requests and answers, friend deletion, the phone-call notice, the user's own record,
// rights and online status, and the forced logout.
#include <QtCore/QLoggingCategory>

#include "foundation/PNDictionaryExtension.h"
#include "stores/ConversationCategory.h"
#include "foundation/PNNotificationCenter.h"
#include "NoticeCategoryManage_Notice.h"
#include "NoticeChatRows.h"
#include "stores/CD_FriendGroup.h"
#include "stores/CD_FriendGroupManager.h"
#include "stores/CD_FriendGroupUser.h"
#include "stores/CD_FriendGroupUserManager.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "stores/DB.h"
#include "stores/DBDataAccess.h"
#include "stores/DBDataAccess_New.h"
#include "stores/MessageManage_New.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetDataHooks.h"
#include "client/GetData/PNEnterInfo.h"
#include "uikit/AlertView_Alert.h"
#include "foundation/Clock.h"
#include "foundation/Dispatch.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"

namespace {

// Notices about people and about the session itself are applied here. Friend notices update friend
// groups and write notice-list lines, a phone call goes to the call log, the call conversation row
// and an alert, and record, rights and status notices save first and then tell the screens through
// notifications. The rights handlers all pass through handleUserAuthorityChanged before they show
// their text. The forced logout works in two steps, disconnecting at once and closing the stores
// after a delay, before the login screen returns.
const QString kNoticeSetManagerAuthority = QStringLiteral("setManagerAuthority");
const QString kNoticeLocationStatus = QStringLiteral("postChangeUpdateLocationStatus");
const QString kNoticeGrabLoginByOther = QStringLiteral("grabLoginByOther");
const QString kNoticePhoneAlertTitle = QStringLiteral("手机电话来电提醒");
constexpr int kNoticeCallCategory = categoryValue(ConversationCategory::User);
constexpr int kNoticeCallLogIncoming = 2;
constexpr int kNoticeCallTypePhone = 2;
constexpr int kNoticeFriendRequest = 3;
constexpr int kNoticeFriendAgreed = 4;
constexpr int kNoticeFriendRefused = 5;

QVariantMap noticeUserinfoOf(const QVariantMap& content) {
    return content.value(QStringLiteral("userinfo")).toMap();
}

QString noticeIconOr(const QString& url) {
    return url.isEmpty() ? NoticeCategoryManage_Notice::kDefaultIcon : url;
}

// Used for a new friend and for a status change. The key is made from the uid, so an empty one is
// turned away rather than stored under a key that belongs to nobody.
void noticeStoreOnlineFlag(const QString& uid, bool online) {
    if (uid.isEmpty()) return;
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    defaults.setBool(online, GetData::onlineFlagKey(uid));
    defaults.synchronize();
}

void noticeSaveOwnRecord(const QVariantMap& content) { CD_UserManager::saveWithDictionary(content); }

}  // namespace

// --- Friends ---

void NoticeCategoryManage_Notice::handleAddFriendNotice(const QVariantMap& content,
                                                        const NoticeCategory_New& category) {
    const QString requester = text(content, QStringLiteral("my_uid"));
    if (category.noticeType == NoticeCategory_New::Online && isMe(requester)) return;
    const QVariantMap userinfo = noticeUserinfoOf(content);
    const QString nickname = text(userinfo, QStringLiteral("nickname"));
    QString line = text(content, QStringLiteral("text"));
    // The requester's own message is shown if he sent one. Otherwise a sentence is built from his
    // nickname: "Ann" gives "Ann 请求添加您为好友".
    if (line.isEmpty()) line = QStringLiteral("%1 请求添加您为好友").arg(nickname);
    const QString msgId = text(content, QStringLiteral("msg_id"));
    NoticeListEntry entry;
    entry.myUid = requester;
    entry.optId = GetData::data().myUid();
    entry.title = nickname;
    entry.content = line;
    entry.icon = noticeIconOr(text(userinfo, QStringLiteral("avatar_url")));
    entry.isVerify = true;
    entry.msgType = kNoticeFriendRequest;
    entry.time = PNDictionary::doubleForKey(content, QStringLiteral("time"));
    entry.msgId = msgId;
    // The row is keyed by the requester, while optId above is the current user, so requests from
    // different people have different row ids.
    entry.rowOptId = requester;
    entry.rowReserved = readMarkerForMsgId(msgId);
    entry.own = isMe(requester);
    writeNoticeListEntry(entry, category);
}

void NoticeCategoryManage_Notice::handleAgreeAddFriendNotice(const QVariantMap& content,
                                                             const NoticeCategory_New& category) {
    // Runs before either return below, so the friend is stored even when no line is written, such
    // as for an Online notice of the user's own acceptance.
    excuteAgreeFriendLogic(content);
    const QString other = text(content, QStringLiteral("opt_uid"));
    if (category.noticeType == NoticeCategory_New::Online && isMe(other)) return;
    // With this flag set the friend has been stored above, but no line is written and his
    // "userinfo" is not saved as a user record by the next step.
    if (PNDictionary::boolForKey(content, QStringLiteral("is_no_pn_user"))) return;
    // The saved record supplies the name and avatar. If the save gives no record, the line goes
    // out with an empty name and the default icon.
    const auto saved = CD_UserManager::saveWithDictionary(noticeUserinfoOf(content));
    const QString name = saved ? saved->nickname() : QString();
    QString line;
    // "You accepted" is used for a Replayed notice and for an Offline one where "opt_uid" is the
    // user; an Offline one about somebody else says that he accepted. The Online case with the
    // user himself has already returned.
    if (category.noticeType == NoticeCategory_New::Replayed ||
        (category.noticeType == NoticeCategory_New::Offline && isMe(other))) {
        line = QStringLiteral("您已同意%1的好友申请").arg(name);
    } else {
        line = QStringLiteral("用户%1同意加您为好友").arg(name);
    }
    NoticeListEntry entry;
    entry.myUid = GetData::data().myUid();
    entry.optId = other;
    entry.title = name;
    entry.content = line;
    entry.icon = noticeIconOr(saved ? saved->avatar_url() : QString());
    entry.msgType = kNoticeFriendAgreed;
    entry.time = PNDictionary::doubleForKey(content, QStringLiteral("time"));
    entry.rowOptId = other;
    entry.own = isMe(other);
    writeNoticeListEntry(entry, category);
}

// Writes a line and nothing else: no friend, group or user record changes. The name and avatar
// therefore come from the notice's "userinfo", not from a store.
void NoticeCategoryManage_Notice::handleRefuseAddFriendNotice(const QVariantMap& content,
                                                              const NoticeCategory_New& category) {
    const QString other = text(content, QStringLiteral("opt_uid"));
    if (category.noticeType == NoticeCategory_New::Online && isMe(other)) return;
    const QVariantMap userinfo = noticeUserinfoOf(content);
    const QString name = text(userinfo, QStringLiteral("nickname"));
    NoticeListEntry entry;
    entry.myUid = other;
    entry.title = name;
    // With the name "Ann", a Replayed notice reads "您已拒绝Ann的好友申请" and the others read
    // "用户Ann拒绝加您为好友".
    entry.content = category.noticeType == NoticeCategory_New::Replayed
                        ? QStringLiteral("您已拒绝%1的好友申请").arg(name)
                        : QStringLiteral("用户%1拒绝加您为好友").arg(name);
    entry.icon = noticeIconOr(text(userinfo, QStringLiteral("avatar_url")));
    entry.msgType = kNoticeFriendRefused;
    entry.time = PNDictionary::doubleForKey(content, QStringLiteral("time"));
    entry.rowOptId = other;
    entry.own = isMe(other);
    writeNoticeListEntry(entry, category);
}

void NoticeCategoryManage_Notice::handleDeleteFriendNotice(const QVariantMap& content,
                                                           const NoticeCategory_New&) {
    excuteDeleteFriendLogic(content);
}

void NoticeCategoryManage_Notice::excuteAgreeFriendLogic(const QVariantMap& content) {
    const QVariantMap groupInfo = content.value(QStringLiteral("group_info")).toMap();
    const QVariantMap userinfo = noticeUserinfoOf(content);
    // Without the group it names (its "gid") there is nothing to file the friend under: no
    // group is made up, as for a qun notice without its qun.
    const auto group = text(groupInfo, QStringLiteral("gid")).isEmpty()
                           ? nullptr
                           : CD_FriendGroupManager::saveWithDictionary(groupInfo);
    if (group) {
        // The friend's row is filed under the gid of the saved group and then added to that group.
        // If no row comes back, the group is neither changed nor saved.
        if (const auto row = CD_FriendGroupUserManager::saveWithDictionary(userinfo, group->gid())) {
            group->addUsersObject(row);
            group->save();
        }
    }
    // The online flag and both notifications follow even when there was no group to file the
    // friend under; the gid posted is then empty.
    noticeStoreOnlineFlag(text(userinfo, QStringLiteral("uid")),
                    PNDictionary::boolForKey(userinfo, QStringLiteral("status")));
    PNNotificationCenter::postNotificationInMainName(GetData::kPostContactRefreshFriend,
                                                     text(groupInfo, QStringLiteral("gid")));
    platform::NotificationCenter::defaultCenter().post(GetData::kNoticeListViewRefresh);
}

void NoticeCategoryManage_Notice::excuteDeleteFriendLogic(const QVariantMap& content) {
    // The friend to delete is "my_uid", the one named as acting in the notice. Without a row for
    // him nothing changes and no refresh is posted.
    const auto row =
        CD_FriendGroupUserManager::getFriendGroupUserByUid(text(content, QStringLiteral("my_uid")));
    if (!row) return;
    // Taken before the row is deleted, because the refresh at the end still needs it.
    const QString gid = row->gid();
    // The row is detached from its group, and the group saved, before it is deleted. A group that
    // is not stored does not keep the row from being deleted.
    if (const auto group = CD_FriendGroupManager::getFriendGroupByGid(gid)) {
        group->removeUsersObject(row);
        group->save();
    }
    row->deleteObject();
    PNNotificationCenter::postNotificationInMainName(GetData::kPostContactRefreshFriend, gid);
}

// --- Phone call ---

QString NoticeCategoryManage_Notice::phoneCallAlertText(const QString& text) {
    // Breaks a text of the form A:"B",C into three lines, with B in quotes in the middle. For
    // 来电:"Ann",10:05 the first split gives 来电 and Ann",10:05, the second gives Ann and 10:05, and
    // the result is 来电, "Ann" and 10:05, each on its own line. A text without :" is returned as it
    // came.
    const QString first = QStringLiteral(":\"");
    const QString second = QStringLiteral("\",");
    const QStringList pieces = text.split(first);
    if (pieces.size() < 2) return text;
    // Further :" marks are dropped and their pieces joined, so a:"b:"c",d leaves bc",d to be split
    // at the next step, which gives a, "bc" and d.
    const QString rest = pieces.size() == 2 ? pieces[1] : pieces.mid(1).join(QString());
    const QStringList parts = rest.split(second);
    if (parts.size() != 2) return pieces.size() == 2 ? text : rest;
    return QStringLiteral("%1\n\"%2\"\n%3").arg(pieces[0], parts[0], parts[1]);
}

void NoticeCategoryManage_Notice::handleNotifyMobilePhone(const QVariantMap& content,
                                                          const NoticeCategory_New& category) {
    const QString caller = text(content, QStringLiteral("my_uid"));
    // One clock reading serves both the call log and the conversation row, so the two carry the
    // same time.
    const double nowMs = double(platform::nowMs());
    GetData::data().saveCallLogIntoDBByUid(caller, kNoticeCallLogIncoming, kNoticeCallTypePhone, 0, nowMs,
                                           false, QString(), PNEnterInfo(content));
    // Calls share one conversation row for this category: the stored one is filled again and
    // marked as an update, and a fresh one is made when there is none yet.
    const auto stored = MessageManage_New::getCallLogModel(kNoticeCallCategory);
    const bool isUpdate = stored.has_value();
    MessageModel_New row = stored.value_or(MessageModel_New());
    const auto person = CD_UserManager::getUserByUid(caller);
    noticechat::fillCallRow(row, kNoticeCallCategory, caller, person ? person->nickname() : QString(), nowMs);
    // The row is passed on when its time is later than the last offline query; one that is not
    // later leaves the conversation as it was. The call log entry above is written in both cases.
    if (row.time > getLastQueryOfflineMessageTime()) notificationConversation(isUpdate, row, category);
    // An alert makes sense while the call is live, so Offline and Replayed notices end here with
    // just the log and the row.
    if (category.noticeType != NoticeCategory_New::Online) return;
    const QString message = phoneCallAlertText(text(content, QStringLiteral("text")));
    // An alert already registered for the same message is reused, so a repeated notice does not
    // create a second one. Either way it gets the phone-call tag when there is an alert to mark.
    AlertView_Alert* alert = AlertView_Alert::registeredAlertForMessage(message);
    if (!alert) alert = AlertView_Alert::alertWithTitle(kNoticePhoneAlertTitle, message);
    if (alert) alert->setUnique(kPhoneCallAlertTag);
}

// --- The user's own record ---

void NoticeCategoryManage_Notice::handleUpdateUserInfo(const QVariantMap& content,
                                                       const NoticeCategory_New&) {
    // A person's new name or avatar: wherever he is shown follows.
    GetData::takeInPersonRecord(content);
    // Posted without a uid, unlike in handleUserStatusChanged, so listeners are not told whose
    // record changed.
    PNNotificationCenter::postNotificationInMainName(GetData::kPostContactUserStatus);
}

void NoticeCategoryManage_Notice::handleUpdateUserCreateTypes(const QVariantMap& content,
                                                              const NoticeCategory_New&) {
    noticeSaveOwnRecord(content);
}

void NoticeCategoryManage_Notice::handleNeedGetUserDetail(const QVariantMap&,
                                                          const NoticeCategory_New&) {
    // The notice is a bare signal: its content is ignored and the details are fetched from the
    // session object instead.
    GetData::data().getUserDetail({});
}

void NoticeCategoryManage_Notice::handleUserAuthorityChanged(const QVariantMap& content,
                                                             const NoticeCategory_New&) {
    // The record is saved before the notification goes out, so listeners that read the rights
    // again find the new ones. Granting, changing and removing a right all rely on this order by
    // calling this method.
    noticeSaveOwnRecord(content);
    PNNotificationCenter::postNotificationInMainName(kNoticeSetManagerAuthority);
}

void NoticeCategoryManage_Notice::handleLisenceUser(const QVariantMap& content,
                                                    const NoticeCategory_New& category) {
    excuteLicenseInfo(content, category);
}

void NoticeCategoryManage_Notice::handleModifyUserManager(const QVariantMap& content,
                                                          const NoticeCategory_New& category) {
    excuteLicenseInfo(content, category);
}

void NoticeCategoryManage_Notice::handleRemoveUserManager(const QVariantMap& content,
                                                          const NoticeCategory_New& category) {
    // The changed record is stored and announced first, so the app already reflects the removed
    // right when the text appears.
    handleUserAuthorityChanged(content, category);
    GetDataHooks::current().showAlertBy(kCreatorRightRemovedText);
}

void NoticeCategoryManage_Notice::excuteLicenseInfo(const QVariantMap& content,
                                                    const NoticeCategory_New& category) {
    handleUserAuthorityChanged(content, category);
    // The person authorised (or whose right changed) is told, wherever he is in the app.
    GetDataHooks::current().showAlertBy(kCreatorRightSetText);
}

void NoticeCategoryManage_Notice::handleUserStatusChanged(const QVariantMap& content,
                                                          const NoticeCategory_New&) {
    const QString uid = text(content, QStringLiteral("my_uid"));
    // A non-zero status counts as online: 2 is stored as 1, and a missing one is expected to read
    // as 0, meaning offline.
    const bool online = PNDictionary::integerForKey(content, QStringLiteral("status")) != 0;
    // The flag in the user defaults and the fields on the user's row hold the same state and are
    // set together. Someone without a stored row still gets the flag, and no row is made for him.
    noticeStoreOnlineFlag(uid, online);
    if (const auto user = uid.isEmpty() ? nullptr : CD_UserManager::getUserByUid(uid)) {
        user->setIs_online(online ? 1 : 0);
        user->setStatus(online ? 1 : 0);
        user->save();
    }
    PNNotificationCenter::postNotificationInMainName(GetData::kPostContactUserStatus, uid);
}

// --- Forced logout ---

void NoticeCategoryManage_Notice::handleSelfIsKicked(const QVariantMap&, const NoticeCategory_New&) {
    GetData& session = GetData::data();
    // After a failed logout the kick is ignored altogether: the link stays up and no flag is set.
    if (session.isLogoutFailed()) return;
    // A kick that reaches a link this soon after its connect names the connect it replaced.
    if (platform::nowSeconds() - session.wsLastConnnectTime() < kKickGraceSeconds) return;
    // The flag is 1 from here until the timer below sets it to 2, just before the stores are
    // closed. It is set before the disconnect, so it already holds when the link goes down.
    session.setDownContactListFlag(1);
    session.disconnectVelaro();
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    // Written and synchronised before the delay, so the record that another login took over is
    // kept even if the app ends before the timer fires.
    defaults.setBool(true, kNoticeGrabLoginByOther);
    defaults.synchronize();
    platform::NotificationCenter::defaultCenter().post(kNoticeLocationStatus, 0);
    // Copied now and captured by value, so the timer's step works with the user who was kicked,
    // whatever the session holds by then.
    const QString uid = session.myUid();
    // The settling second runs on a timer rather than holding the main thread; the stores
    // close before the login screen comes back, as they would after a blocking wait.
    platform::runOnMainAfter(kKickSettleMs, [uid] {
        GetData& s = GetData::data();
        s.setDownContactListFlag(2);
        platform::UserDefaults& d = platform::UserDefaults::standard();
        // Marked per user, so one account's flag does not affect another's: uid "42" gives the key
        // "NeedGetAllContact42". It is synchronised before the stores close.
        d.setBool(true, QStringLiteral("NeedGetAllContact") + uid);
        d.synchronize();
        DBDataAccess::releaseInstance();
        DBDataAccess_New::shareInstance()->close();
        DB::close();
        // The navigation controller is fetched when the timer fires, not when the kick arrives, so
        // the return to the login screen uses the one current at that moment.
        GetDataNavigation::popToViewControllerAscendingByClass(
            GetDataHooks::currentOne(&GetDataHooks::rootNavController)(), GetDataNavigation::kLoginScreenClass, true);
    });
}
