// Organisation notices: the hierarchy of superior and subordinate organisations, members who
// join, leave or are added in bulk, a member's status, a disbanded organisation, changed
// organisation data and a wallet shared with all lower organisations.
#include <QtCore/QLoggingCategory>

#include "foundation/PNDictionaryExtension.h"
#include "stores/ConversationCategory.h"
#include "foundation/PNNotificationCenter.h"
#include "foundation/ShareMethodsCore.h"
#include "NoticeCategoryManage_Notice.h"
#include "PlayNoticeSound.h"
#include "stores/CD_Activity.h"
#include "stores/CD_ActivityManager.h"
#include "stores/CD_ActivityUser.h"
#include "stores/CD_Notice.h"
#include "stores/CD_NoticeManager.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "stores/ChatTables.h"
#include "stores/ConversationChanges.h"
#include "stores/MessageManage_New.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetDataHooks.h"
#include "client/GetData/ShareMethodsClient.h"
#include "foundation/Clock.h"
#include "foundation/Dispatch.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "store/ObjectStore.h"

// Applies organisation notices to the stored organisations, members, activities and conversations,
// then tells the contact and conversation lists and, for most kinds, writes a notice-list line.
// The hierarchy handlers save the organisations and people named in the body, and an answer also
// removes the pending application. Membership notices go through the excute methods, which change
// the stores without writing a line; the leave and disband handlers add theirs afterwards from the
// body, since the stored organisation may be gone by then. Deletions come before the posts that
// make lists read again. A changed organisation is stored after a delay.
Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

namespace {

// Also a key: handleApplyBecomeSubordinate looks up an earlier application by this type, and
// storeAnswer deletes the settled one by it.
constexpr int kOrgApplyType = 45;
constexpr int kOrgAgreeType = 46;
constexpr int kOrgRefuseType = 47;
constexpr int kOrgDismissType = 48;
constexpr int kOrgLeaveType = 32;
constexpr int kOrgDisbandType = 33;
constexpr int kOrgWalletShareType = 103;
constexpr int kOrgConversationCategory = categoryValue(ConversationCategory::Organization);
constexpr int kOrgAnnouncementCategory = categoryValue(ConversationCategory::Announcement);
// Equal in value to kOrgMemberRow but unrelated to it: this one goes to the call that closes a
// chat, the other to the call that fetches a member. Do not merge them.
constexpr int kOrgChatType = 2;
constexpr int kOrgMemberRow = 2;
const QString kRefreshActivityAll = QStringLiteral("kPostContactRefreshActivityAll");
const QString kConversationReload = QStringLiteral("kNotificationConversationReload");
const QString kOrgUserStatusChanged = QStringLiteral("postOrganizationUserStatusChanged");

using Notice = NoticeCategoryManage_Notice;

// A missing key, or a value that is no map, gives an empty map, so the reads that follow yield
// empty strings and the handlers need no check for a missing section.
QVariantMap sub(const QVariantMap& content, const char* key) {
    return content.value(QString::fromLatin1(key)).toMap();
}

QString str(const QVariantMap& d, const char* key) { return Notice::text(d, QString::fromLatin1(key)); }

// A person's name in these texts: the name card, else the nickname.
QString personName(const QVariantMap& person) {
    const QString remark = str(person, "org_remark");
    return remark.isEmpty() ? str(person, "nickname") : remark;
}

// Level 0 stands for someone who is not stored as a member, so the callers can pass the result
// straight to orgLevelManages.
int myLevelIn(const QString& orgId) {
    const auto mine = CD_OrganizationUserManager::getOrganizationUserByUid(GetData::data().myUid(), orgId);
    return mine ? int(mine->org_user_level()) : 0;
}

// The own-action skip: an online notice of the user's own act goes on only for a manager of
// the organisation applied to.
bool skipOwnAction(const QString& actingUid, const QString& orgId, const NoticeCategory_New& category) {
    // Notices of any other type, and those of other people's acts, are never skipped. For the
    // user's own online act the stored level decides, so this reads the member table as it is
    // before the handler saves anything.
    if (category.noticeType != NoticeCategory_New::Online || !Notice::isMe(actingUid)) return false;
    return !ShareMethodsCore::orgLevelManages(myLevelIn(orgId));
}

void setMyIsOrg(bool isOrg) {
    // Without a stored record of the user nothing is changed and no record is created.
    if (const auto me = CD_UserManager::getUserByUid(GetData::data().myUid())) {
        me->setIs_org(isOrg);
        me->save();
    }
}

void storeOnlineFlag(const QVariantMap& person) {
    const QString uid = str(person, "uid");
    // The flag is kept per uid in the defaults, so without a uid there is no one to keep it for.
    if (uid.isEmpty()) return;
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    defaults.setBool(PNDictionary::boolForKey(person, QStringLiteral("status")), GetData::onlineFlagKey(uid));
    defaults.synchronize();
}

// For callers that may run off the main thread, such as the pool task in mergeMembers.
void postOnMain(const QString& name, const QVariant& object = {}) {
    PNNotificationCenter::postNotificationInMainName(name, object);
}

void post(const QString& name, const QVariant& object = {}) {
    platform::NotificationCenter::defaultCenter().post(name, object);
}

// Removes an organisation the user no longer belongs to, with everything kept for it.
void dropOrganization(const QString& orgId) {
    if (const auto org = CD_OrganizationManager::getOrganizationByOrgId(orgId)) {
        // The members go first, while the organisation they belong to is still stored.
        for (const auto& member : CD_OrganizationUserManager::getOrganizationUsersByOrgId(orgId)) member->deleteObject();
        org->deleteObject();
    }
    // Stands outside the check above, so the flag is put right even when the organisation was
    // already gone. With two organisations stored, dropping one leaves the flag set; dropping the
    // second clears it.
    if (CD_OrganizationManager::getAllOrganizations().isEmpty()) setMyIsOrg(false);
}

// The organisation's chat and announcement conversation rows go for good, each tried even
// when the other failed.
void dropOrganizationConversations(const QString& orgId) {
    // Both results are taken into variables first. Calling the two deletions inside the condition
    // would skip the second one whenever the first failed.
    const bool chat = MessageManage_New::deleteModelRealByOptId(orgId, kOrgConversationCategory);
    const bool announcements = MessageManage_New::deleteModelRealByOptId(orgId, kOrgAnnouncementCategory);
    if (!chat || !announcements)
        qCWarning(lcDatabase) << "the conversations of an organisation left behind stay stored";
}

// Used when the user himself leaves. The disband path runs the same deletions separately, because
// it posts between them and names the removed rows in its reload.
void dropOrganizationTraces(const QString& orgId) {
    dropOrganizationConversations(orgId);
    if (!CD_ActivityManager::deleteActivityByOrgId(orgId))
        qCWarning(lcDatabase) << "the activities of an organisation left behind were not deleted";
}

void closeChatAndMessages(const QString& orgId) {
    // The open chat is closed before its messages are deleted, so that it does not go on showing
    // an organisation the user has left.
    ShareMethodsClient::kickUserFromChatVC(kOrgChatType, orgId);
    // A newest sequence of 0 means there are no stored messages, and the deletion is not tried.
    if (OrgMemberChat::getTheOrganizationNewestMessageSeqByOrgId(orgId) > 0) {
        if (!OrgMemberChat::deleteTheOrganizationAllMessagesByOrganizationId(orgId))
            qCWarning(lcDatabase) << "the chat messages of an organisation left behind were not deleted";
    }
}

void mergeMembers(const QString& orgId, const QVariantList& members) {
    // The id and the list are captured by value because the task may run after the calling handler
    // has returned. The refresh is posted from inside the task, after the save; posted by the
    // caller, it could make the lists read the old members.
    platform::runInPool([orgId, members] {
        // One batch on the store's thread; a member's phone becomes his mobile number.
        CD_OrganizationUserManager::saveWithDictionaries(members, orgId, [](CD_OrganizationUser& member) {
            // An empty phone is passed over, so it does not wipe a mobile number already stored.
            if (const auto user = member.user(); user && !user->phone().isEmpty()) user->setMobile_no(user->phone());
        });
        postOnMain(GetData::kPostContactRefreshOrganizationAll);
    });
}

}  // namespace

// --- Hierarchy ---

void NoticeCategoryManage_Notice::handleApplyBecomeSubordinate(const QVariantMap& content,
                                                               const NoticeCategory_New& category) {
    // Here "my" and "opt" are seen from the applicant: a is the organisation that applies, b the
    // one applied to. The signed-in user may belong to either.
    const QVariantMap applicant = sub(content, "apply_user_info");
    const QVariantMap a = sub(content, "my_org_info");
    const QVariantMap b = sub(content, "opt_org_info");
    // Comes before the saves, so a skipped notice leaves the stores untouched.
    if (skipOwnAction(str(applicant, "uid"), str(b, "org_id"), category)) return;
    const auto user = CD_UserManager::saveWithDictionary(applicant);
    CD_OrganizationManager::saveWithDictionary(a);
    const auto orgB = CD_OrganizationManager::saveWithDictionary(b);
    const QString applicantUid = user ? user->uid() : str(applicant, "uid");
    const QString name = personName(applicant);
    NoticeListEntry e;
    e.myUid = applicantUid;
    e.belongId = str(a, "org_id");
    e.optId = str(b, "org_id");
    e.title = QStringLiteral("[%1]%2").arg(str(a, "org_name"), name);
    e.content = QStringLiteral("[%1]%2申请成为[%3]直属下级组织").arg(str(a, "org_name"), name, str(b, "org_name"));
    e.icon = str(a, "org_avatar_breviary_img_url");
    // The user may answer when organisation b was stored and his level in it manages. An ordinary
    // member of b, or someone from a, gets the same line without the right to answer.
    e.isVerify = orgB && ShareMethodsCore::orgLevelManages(myLevelIn(e.optId));
    e.reason = str(content, "reason_for_application");
    e.msgType = kOrgApplyType;
    e.time = PNDictionary::doubleForKey(content, QStringLiteral("apply_time"));
    // These applications carry no message id, so the earlier one is found by both organisations,
    // the applicant and the type. The lookup must precede writeNoticeListEntry, which stores the
    // new line under the same values.
    const auto earlier = CD_NoticeManager::getNoticeByOptId(e.optId, e.belongId, applicantUid, kOrgApplyType);
    e.rowReserved = !earlier ? kMarkerNone : (earlier->is_read() ? kMarkerRead : kMarkerUnread);
    e.orgSoundId = e.optId;
    // Only those who may answer it are counted for it.
    e.own = !e.isVerify;
    writeNoticeListEntry(e, category);
}

namespace {
struct OrgAnswer {
    QVariantMap applicant, disposer, a, b;
};
// The part shared by agreement and refusal: it saves both people and both organisations, then
// removes the pending application. It has effects beyond returning the parts, so a handler that
// may skip a notice must decide before calling it.
OrgAnswer storeAnswer(const QVariantMap& content) {
    // Filled in the order of the struct's members; reordering the fields of OrgAnswer would
    // silently swap people or organisations, as they all have the same type.
    OrgAnswer r{sub(content, "apply_user_info"), sub(content, "dispose_user_info"), sub(content, "my_org_info"),
                sub(content, "opt_org_info")};
    // Each person is saved under the org_id in his own record, so the applicant and the disposer
    // can land in different organisations.
    CD_OrganizationUserManager::saveWithDictionary(r.applicant, str(r.applicant, "org_id"));
    CD_OrganizationUserManager::saveWithDictionary(r.disposer, str(r.disposer, "org_id"));
    CD_OrganizationManager::saveWithDictionary(r.a);
    CD_OrganizationManager::saveWithDictionary(r.b);
    // The pair has to match what handleApplyBecomeSubordinate stored: a as belongId and b as
    // optId. When the deletion fails, the answer is still shown.
    if (!CD_NoticeManager::deleteModelByBelongId(str(r.a, "org_id"), str(r.b, "org_id"), kOrgApplyType))
        qCWarning(lcDatabase) << "the notice of a settled application was not removed";
    return r;
}
}  // namespace

void NoticeCategoryManage_Notice::handleAgreeApplyBecomeSubordinate(const QVariantMap& content,
                                                                    const NoticeCategory_New& category) {
    // There is no own-action skip here, unlike in the refusal, so the user's own agreement also
    // settles the application and gets a line.
    const OrgAnswer r = storeAnswer(content);
    const QString disposerUid = str(r.disposer, "uid");
    // Looked up after storeAnswer has saved the disposer. If no user is found, the title is the
    // organisation's name in brackets with nothing after it.
    const auto disposerUser = CD_UserManager::getUserByUid(disposerUid);
    NoticeListEntry e;
    e.myUid = str(r.applicant, "uid");
    e.belongId = str(r.a, "org_id");
    e.optId = str(r.b, "org_id");
    e.title = QStringLiteral("[%1]%2").arg(str(r.b, "org_name"), disposerUser ? disposerUser->nickname() : QString());
    e.content = QStringLiteral("[%1]%2已同意添加[%3]组织成为直属下级组织")
                    .arg(str(r.b, "org_name"), personName(r.disposer), str(r.a, "org_name"));
    e.icon = str(r.b, "org_avatar_original_img_url");
    e.msgType = kOrgAgreeType;
    e.time = PNDictionary::doubleForKey(content, QStringLiteral("dispose_time"));
    e.orgSoundId = e.belongId;
    e.own = isMe(disposerUid);
    writeNoticeListEntry(e, category);
}

void NoticeCategoryManage_Notice::handleRefuseApplyBecomeSubordinate(const QVariantMap& content,
                                                                     const NoticeCategory_New& category) {
    const QVariantMap disposer = sub(content, "dispose_user_info");
    // Reads the body directly, because storeAnswer below already saves records and removes the
    // application. A skipped notice must do neither.
    if (skipOwnAction(str(disposer, "uid"), str(sub(content, "opt_org_info"), "org_id"), category)) return;
    const OrgAnswer r = storeAnswer(content);
    const QString disposerUid = str(r.disposer, "uid");
    // The title takes the stored member's display name, while the content takes the name from the
    // body, so the two can differ.
    const auto stored = CD_OrganizationUserManager::getOrganizationUserByUid(disposerUid, str(r.disposer, "org_id"));
    NoticeListEntry e;
    e.myUid = str(r.applicant, "uid");
    e.belongId = str(r.a, "org_id");
    e.optId = str(r.b, "org_id");
    e.title = QStringLiteral("[%1]%2").arg(str(r.b, "org_name"), stored ? stored->displayName() : QString());
    e.content = QStringLiteral("[%1]%2已拒绝[%3]组织成为直属下级组织")
                    .arg(str(r.b, "org_name"), personName(r.disposer), str(r.a, "org_name"));
    const QString cause = str(content, "refuse_cause");
    // Appended when a cause was given; an empty one leaves the sentence without the trailing
    // clause.
    if (!cause.isEmpty()) e.content += QStringLiteral(",拒绝理由:%1").arg(cause);
    e.icon = str(r.b, "org_avatar_original_img_url");
    e.msgType = kOrgRefuseType;
    e.time = PNDictionary::doubleForKey(content, QStringLiteral("dispose_time"));
    e.orgSoundId = e.optId;
    e.own = isMe(disposerUid);
    writeNoticeListEntry(e, category);
}

void NoticeCategoryManage_Notice::handleDismissSubordinate(const QVariantMap& content,
                                                           const NoticeCategory_New& category) {
    // The roles are turned round here: a is the superior that ends the relation and b the
    // subordinate that is let go. The line therefore belongs to b and has a as its other side.
    const QVariantMap actor = sub(content, "my_user_info");
    const QVariantMap a = sub(content, "my_org_info");
    const QVariantMap b = sub(content, "opt_org_info");
    if (skipOwnAction(str(actor, "uid"), str(b, "org_id"), category)) return;
    CD_OrganizationManager::saveWithDictionary(b);
    CD_OrganizationManager::saveWithDictionary(a);
    NoticeListEntry e;
    // The signed-in user and not the actor, which is why own further down is worked out from the
    // actor's uid instead of this field.
    e.myUid = GetData::data().myUid();
    e.belongId = str(b, "org_id");
    e.optId = str(a, "org_id");
    e.title = str(a, "org_name");
    e.content = QStringLiteral("[%1]%2已解除[%3]组织直属下级组织关系")
                    .arg(str(a, "org_name"), personName(actor), str(b, "org_name"));
    e.icon = str(a, "org_avatar_original_img_url");
    e.msgType = kOrgDismissType;
    e.time = PNDictionary::doubleForKey(content, QStringLiteral("remove_time"));
    e.orgSoundId = str(b, "org_id");
    e.own = isMe(str(actor, "uid"));
    writeNoticeListEntry(e, category);
}

// --- Members ---

void NoticeCategoryManage_Notice::handleOrganizationUserStatusChanged(const QVariantMap& content,
                                                                      const NoticeCategory_New&) {
    // A member of an organisation the user does not keep is no one to him.
    const QString orgId = str(content, "org_id");
    if (!CD_OrganizationManager::getOrganizationByOrgId(orgId)) return;
    // The body itself is the member's record here, not a nested section. If nothing could be
    // stored, no status change is announced.
    const auto member = CD_OrganizationUserManager::saveWithDictionary(content, orgId);
    if (member) post(kOrgUserStatusChanged, QVariant::fromValue(member));
}

void NoticeCategoryManage_Notice::handleAddUserToOrg(const QVariantMap& content, const NoticeCategory_New&) {
    excuteAddUserToOrgLogic(content);
}

void NoticeCategoryManage_Notice::excuteAddUserToOrgLogic(const QVariantMap& content) {
    const QVariantMap orgInfo = sub(content, "org_info");
    const QVariantMap member = sub(content, "org_user_info");
    const QString orgId = str(orgInfo, "org_id");
    if (orgId.isEmpty()) return;
    setMyIsOrg(true);
    storeOnlineFlag(member);
    // Must be worked out before the organisation is saved below, or it would always be found. It
    // is also true when the organisation is stored but the user's own member row is missing, since
    // the member list is then incomplete.
    const bool isNew = !CD_OrganizationManager::getOrganizationByOrgId(orgId) ||
                       !CD_OrganizationUserManager::getOrganizationUserByUid(GetData::data().myUid(), orgId);
    CD_OrganizationManager::saveWithDictionary(orgInfo);
    GetData& data = GetData::data();
    // A new organisation needs its whole member list; in a known one it is enough to fetch the one
    // member who joined and to refresh that organisation.
    if (isNew) {
        data.getLeagueMembersListBy(orgId);
        post(GetData::kPostContactRefreshOrganizationAll);
    } else {
        data.getUserObjectFromUid(str(member, "uid"), orgId, member, true, kOrgMemberRow);
        postOnMain(GetData::kPostContactRefreshOrganization, orgId);
    }
    CD_OrganizationManager::saveWithDictionary(orgInfo);
    GetDataHooks::current().getOrgManageInfo(orgId);
}

void NoticeCategoryManage_Notice::handleOrgAddUsers(const QVariantMap& content, const NoticeCategory_New&) {
    excuteAddUsersToOrgLogic(content, false);
}

void NoticeCategoryManage_Notice::handleOrgResetUsers(const QVariantMap& content, const NoticeCategory_New&) {
    excuteAddUsersToOrgLogic(content, true);
}

void NoticeCategoryManage_Notice::excuteAddUsersToOrgLogic(const QVariantMap& content, bool isReset) {
    const QVariantMap orgInfo = sub(content, "org_info");
    const QString orgId = str(orgInfo, "org_id");
    if (orgId.isEmpty()) return;
    setMyIsOrg(true);
    storeOnlineFlag(sub(content, "my_user_info"));
    const QVariantList members = content.value(QStringLiteral("org_users")).toList();
    // Read before the save on the next line, which would make the organisation look stored in
    // every case.
    const bool stored = CD_OrganizationManager::getOrganizationByOrgId(orgId) != nullptr;
    CD_OrganizationManager::saveWithDictionary(orgInfo);
    const bool mine = stored && CD_OrganizationUserManager::getOrganizationUserByUid(GetData::data().myUid(), orgId);
    // A reset merges even for an organisation not stored before, and then just the listed members
    // are saved. Without a reset, a user who is not yet a stored member gets the whole list
    // fetched instead.
    if (mine || isReset) {
        // Merges; members not listed stay stored.
        mergeMembers(orgId, members);
    } else {
        GetData::data().getLeagueMembersListBy(orgId);
    }
    GetDataHooks::current().getOrgManageInfo(orgId);
}

void NoticeCategoryManage_Notice::handleUserLeaveOrg(const QVariantMap& content, const NoticeCategory_New& category) {
    // The stores change first, so a list that reads again when the line is written finds the
    // member gone. From here on the names come from the body, because the user's own leaving has
    // deleted the stored organisation.
    excuteUserLeaveFromOrgLogic(content);
    const QVariantMap orgInfo = sub(content, "org_info");
    const QVariantMap member = sub(content, "org_user_info");
    const QString orgId = str(orgInfo, "org_id");
    NoticeListEntry e;
    e.content = isMe(str(content, "opt_uid"))
                    ? QStringLiteral("您已被移出[%1]组织").arg(str(orgInfo, "org_name"))
                    : QStringLiteral("%1已被移出[%2]组织").arg(personName(member), str(orgInfo, "org_name"));
    e.myUid = str(content, "my_uid");
    e.belongId = orgId;
    e.optId = str(content, "opt_uid");
    e.title = str(orgInfo, "org_name");
    e.icon = str(orgInfo, "org_avatar_original_img_url");
    e.msgType = kOrgLeaveType;
    // The line bears the local clock's time at handling, not one from the body, so a notice
    // handled late sorts by when it was handled.
    e.time = double(platform::nowMs());
    e.orgSoundId = orgId;
    e.own = isMe(e.myUid);
    writeNoticeListEntry(e, category);
}

void NoticeCategoryManage_Notice::excuteUserLeaveFromOrgLogic(const QVariantMap& content) {
    const QVariantMap orgInfo = sub(content, "org_info");
    const QString orgId = str(orgInfo, "org_id");
    const QString leaver = str(sub(content, "org_user_info"), "uid");
    // Both uids are needed: without a leaver, the code below could not tell the user's own leaving
    // from another member's.
    if (orgId.isEmpty() || leaver.isEmpty()) return;
    // The user's own leaving removes everything kept for the organisation, and the posts follow
    // the deletions so that the lists read a store without it.
    if (isMe(leaver)) {
        dropOrganization(orgId);
        dropOrganizationTraces(orgId);
        post(kRefreshActivityAll);
        post(kConversationReload);
        post(GetData::kPostContactRefreshOrganizationAll);
        closeChatAndMessages(orgId);
        // Going on would save orgInfo further down and bring back the organisation that was just
        // removed.
        return;
    }
    const auto org = CD_OrganizationManager::getOrganizationByOrgId(orgId);
    // Another member leaving an organisation the user does not keep changes nothing here.
    if (!org) return;
    if (const auto member = CD_OrganizationUserManager::getOrganizationUserByUid(leaver, orgId)) {
        // The member is taken out of the organisation and that change is saved before the member
        // is deleted, so the organisation does not keep a reference to a deleted object.
        org->removeUsersObject(member);
        org->save();
        member->deleteObject();
    }
    for (const auto& activity : CD_ActivityManager::getActivityByOrgId(orgId)) {
        for (const auto& au : activity->users()) {
            // An activity's list may hold empty entries, hence the check before the uid is read.
            if (au && au->uid() == leaver) {
                activity->removeUsersObject(au);
                activity->save();
                // Ends the walk right after the removal, because it goes over the very users that
                // were just changed. One entry is removed per activity.
                break;
            }
        }
    }
    postOnMain(kRefreshActivityAll);
    // Saved after the member has been detached, so the body's organisation data is the last word
    // before the refresh posts.
    CD_OrganizationManager::saveWithDictionary(orgInfo);
    GetDataHooks::current().getOrgManageInfo(orgId);
    postOnMain(GetData::kPostContactRefreshOrganization, orgId);
    post(GetData::kPostContactRefreshOrganizationAll);
}

void NoticeCategoryManage_Notice::handleOrgDisband(const QVariantMap& content, const NoticeCategory_New& category) {
    // Runs before the line is built, which takes its texts from org_info in the body and does not
    // need the deleted record.
    excuteOrgDisbandLogic(content);
    const QVariantMap orgInfo = sub(content, "org_info");
    NoticeListEntry e;
    e.content = QStringLiteral("组织[%1]已被解散").arg(str(orgInfo, "org_name"));
    e.myUid = str(content, "my_uid");
    e.belongId = str(orgInfo, "org_id");
    e.optId = GetData::data().myUid();
    e.title = str(orgInfo, "org_name");
    e.icon = str(orgInfo, "org_avatar_original_img_url");
    e.msgType = kOrgDisbandType;
    e.time = PNDictionary::doubleForKey(content, QStringLiteral("time"));
    e.own = isMe(e.myUid);
    writeNoticeListEntry(e, category);
}

void NoticeCategoryManage_Notice::excuteOrgDisbandLogic(const QVariantMap& content) {
    // This id comes from the top level of the body, while the handler's line takes its id from
    // org_info. When it is empty nothing is removed, yet the line is still written.
    const QString orgId = str(content, "org_id");
    if (orgId.isEmpty()) return;
    dropOrganization(orgId);
    if (!CD_ActivityManager::deleteActivityByOrgId(orgId))
        qCWarning(lcDatabase) << "the activities of a disbanded organisation were not deleted";
    // Posted after both the organisation and its activities are deleted, so the activity lists do
    // not read them again.
    post(kRefreshActivityAll);
    dropOrganizationConversations(orgId);
    // Both rows are gone now; the list reads again what the journal holds of them.
    post(kConversationReload, conversationReloadNaming(orgId, kOrgAnnouncementCategory));
    closeChatAndMessages(orgId);
    post(GetData::kPostContactRefreshOrganizationAll);
}

void NoticeCategoryManage_Notice::handleShareWalletToAllLower(const QVariantMap& content,
                                                              const NoticeCategory_New& category) {
    const QString orgId = str(content, "org_id");
    NoticeListEntry e;
    e.own = isMe(str(content, "my_uid"));
    // The line names the organisation as its starting party, not a person. That is why own is
    // worked out from the body's my_uid and not from this field.
    e.myUid = orgId;
    e.title = QStringLiteral("组织钱包分享");
    e.content = str(content, "text");
    e.icon = str(sub(content, "org_info"), "org_avatar_original_img_url");
    e.msgType = kOrgWalletShareType;
    e.time = PNDictionary::doubleForKey(content, QStringLiteral("notify_time"));
    e.rowOptId = orgId;
    writeNoticeListEntry(e, category);
    if (category.noticeType == NoticeCategory_New::Online && !e.own) PlayNoticeSound::playNoticeAudioForOrg(orgId);
}

void NoticeCategoryManage_Notice::handleUpdateOrgInfo(const QVariantMap& content, const NoticeCategory_New&) {
    // Waits on the platform clock so that the organisation's own reply lands first.
    platform::runOnMainAfter(kOrgInfoDelayMs, [content] {
        // Checked when the delay ends and not on arrival: an organisation dropped during the wait,
        // by a leave or disband notice, is not brought back by the save. The refresh below is
        // posted in both cases.
        if (CD_OrganizationManager::getOrganizationByOrgId(str(content, "org_id"))) {
            CD_OrganizationManager::saveWithDictionary(content);
        }
        post(GetData::kPostContactRefreshOrganizationAll);
    });
}
