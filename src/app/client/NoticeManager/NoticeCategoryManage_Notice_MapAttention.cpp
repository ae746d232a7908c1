// The notices that end in the notice list for an announcement's sign-up (the second
// confirmation, its result and the receipt) and for map attention (a request, an agreement, a
// refusal and an ended relation), which also keep the relation table in step.
#include <QtCore/QLoggingCategory>

#include "foundation/PNDictionaryExtension.h"
#include "NoticeCategoryManage_Notice.h"
#include "stores/CD_NoticeManager.h"
#include "stores/CD_User.h"
#include "stores/CD_User_Protocol.h"
#include "stores/MapAttentionUserListManager.h"
#include "client/GetData/GetData.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"

// Turns sign-up and map-attention notices into notice-list lines and keeps the stored map
// relations in step with them. The handlers build an entry through signUpEntry or relationEntry,
// adjust the fields that differ and pass it to writeNoticeListEntry as their last step. A map
// notice must name the signed-in user, and all of these handlers but the refusal also drop the
// echo of his own action while online. Agreement and disband change the relation table and post to
// the attention lists before the line is written. A failed store write is logged and does not stop
// the rest.
Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

namespace {

// Besides marking the line, this type is part of the key by which handleSignUpReconfirmResult
// finds the pending request and deletes it.
constexpr int kSignUpReconfirm = 121;
constexpr int kSignUpReconfirmResult = 122;
constexpr int kSignUpReceipt = 123;
const QString kSignUpIcon = QStringLiteral("notice_pic.png");

const QString kPostAddOneAttention = QStringLiteral("postAddOneAttention");
const QString kPostDeleteOneAttention = QStringLiteral("postDeleteOneAttention");
const QString kPostAddOneAttentioned = QStringLiteral("postAddOneAttentioned");
const QString kPostDeleteOneAttentioned = QStringLiteral("postDeleteOneAttentioned");
const QString kPostAddOneDisband = QStringLiteral("postAddOneDisband");
const QString kPostDeleteOneDisband = QStringLiteral("postDeleteOneDisband");

using Entry = NoticeCategoryManage_Notice::NoticeListEntry;

QString value(const QVariantMap& content, const char* key) {
    return PNDictionary::stringForKey(content, QString::fromLatin1(key));
}

double timeOf(const QVariantMap& content, const char* key) {
    return PNDictionary::doubleForKey(content, QString::fromLatin1(key));
}

// The fields common to the three sign-up notices. The org_id and signup_id stored here as belongId
// and optId are the pair the result handler later deletes by, so the two places must stay in
// agreement.
Entry signUpEntry(const QVariantMap& content, const QString& title, int type) {
    Entry e;
    e.myUid = value(content, "my_uid");
    e.belongId = value(content, "org_id");
    e.optId = value(content, "signup_id");
    e.title = title;
    e.content = value(content, "text_content");
    e.icon = kSignUpIcon;
    e.msgType = type;
    e.time = timeOf(content, "ct");
    e.rowOptId = e.optId;
    e.own = NoticeCategoryManage_Notice::isMe(e.myUid);
    return e;
}

// The other party of a relation notice, his name and icon. One not stored as any person is
// named by his uid, so that the line still says who it was.
struct Party {
    QString uid, name, icon;
};
// Starts from the fallbacks and replaces each one separately, so a stored person with an empty
// display name still gets his own avatar. For an unknown uid "u7" the result is the name "u7" with
// the default icon.
Party partyOf(const QString& uid) {
    Party p{uid, uid, NoticeCategoryManage_Notice::kDefaultIcon};
    if (const auto person = GetData::getUserInfoFromDBBy(uid)) {
        if (!person->displayName().isEmpty()) p.name = person->displayName();
        if (const auto user = person->user(); user && !user->avatar_url().isEmpty()) p.icon = user->avatar_url();
    }
    return p;
}

// A relation notice names the signed-in user as the calling or the called one; any other is
// not the user's matter and changes nothing.
bool namesMe(const QVariantMap& content) {
    return NoticeCategoryManage_Notice::isMe(value(content, "calling_uid")) ||
           NoticeCategoryManage_Notice::isMe(value(content, "called_uid"));
}

// The user's own action echoed back while connected: the local replay has applied it.
bool isOwnEcho(const QVariantMap& content, const NoticeCategory_New& category) {
    return category.noticeType == NoticeCategory_New::Online && NoticeCategoryManage_Notice::isMe(value(content, "my_uid"));
}

// Relies on namesMe having passed. With calling "a" and called "b", user "a" gets "b" and user "b"
// gets "a"; for a user who is neither, it would return the calling one.
Party otherPartyOf(const QVariantMap& content) {
    const QString calling = value(content, "calling_uid");
    return partyOf(NoticeCategoryManage_Notice::isMe(calling) ? value(content, "called_uid") : calling);
}

// Leaves belongId, optId and msgId empty for the handler to fill where it needs them. The row's
// opt_id is the other party's uid, whichever side of the relation he is on.
Entry relationEntry(const QVariantMap& content, const Party& other, int type, const QString& text) {
    Entry e;
    e.myUid = value(content, "my_uid");
    e.title = other.name;
    e.content = text;
    e.icon = other.icon;
    e.msgType = type;
    e.time = timeOf(content, "notify_time");
    // The row points at the other party, while myUid above keeps whoever the notice names as
    // having acted.
    e.rowOptId = other.uid;
    e.own = NoticeCategoryManage_Notice::isMe(e.myUid);
    return e;
}


}  // namespace

// --- Sign-up ---

void NoticeCategoryManage_Notice::handleSignUpReconfirm(const QVariantMap& content, const NoticeCategory_New& category) {
    Entry e = signUpEntry(content, QStringLiteral("报名确认"), kSignUpReconfirm);
    e.isVerify = true;
    e.msgId = value(content, "msg_id");
    // signUpEntry may have set this from my_uid. It is cleared because the request awaits the
    // user's answer, so the row update must not take it for his own matter.
    e.own = false;
    writeNoticeListEntry(e, category);
}

void NoticeCategoryManage_Notice::handleSignUpReconfirmResult(const QVariantMap& content,
                                                              const NoticeCategory_New& category) {
    const qint64 status = PNDictionary::integerForKey(content, QStringLiteral("reconfirm_status"));
    // Any other status leaves before the deletion below, so the pending request stays in the list
    // and can still be answered.
    if (status != 2 && status != 3) return;
    // The request goes before its result is written, so the list does not show both. When the
    // deletion fails, the result line is written all the same.
    if (!CD_NoticeManager::deleteModelByBelongId(value(content, "org_id"), value(content, "signup_id"), kSignUpReconfirm))
        qCWarning(lcDatabase) << "the sign-up reconfirmation notice was not removed";
    writeNoticeListEntry(signUpEntry(content, QStringLiteral("报名确认结果"), kSignUpReconfirmResult), category);
}

void NoticeCategoryManage_Notice::handleSignUpReceipt(const QVariantMap& content, const NoticeCategory_New& category) {
    Entry e = signUpEntry(content, QStringLiteral("报名通知"), kSignUpReceipt);
    // Unlike the confirmation request, the receipt leaves isVerify false and keeps the own flag
    // from signUpEntry; the message id is what it adds.
    e.msgId = value(content, "msg_id");
    writeNoticeListEntry(e, category);
}

// --- Map attention ---

void NoticeCategoryManage_Notice::handMapAttentionApply(const QVariantMap& content, const NoticeCategory_New& category) {
    if (!namesMe(content) || isOwnEcho(content, category)) return;
    const Party other = partyOf(value(content, "calling_uid"));
    const QString msgId = value(content, "msg_id");
    Entry e = relationEntry(content, other, MapAttentionUserListModel::kMsgLaunch,
                            QStringLiteral("%1申请关注你在地图上的位置信息").arg(other.name));
    // relationEntry leaves optId empty; a request is addressed to the signed-in user, so he is
    // filled in here.
    e.optId = GetData::data().myUid();
    e.isVerify = true;
    e.msgId = msgId;
    // Must be read before writeNoticeListEntry stores a line with this msgId. Asked afterwards,
    // the lookup could return the new line instead of the earlier request.
    e.rowReserved = readMarkerForMsgId(msgId);
    e.own = false;
    writeNoticeListEntry(e, category);
}

void NoticeCategoryManage_Notice::handMapAttentionDisband(const QVariantMap& content,
                                                          const NoticeCategory_New& category) {
    if (!namesMe(content) || isOwnEcho(content, category)) return;
    const Party other = otherPartyOf(content);
    const bool iStarted = isMe(value(content, "calling_uid"));
    // A replayed notice is worded as the user's own act, and every other type as the act of the
    // other party. Combined with iStarted this gives four texts: a called user on replay, for
    // instance, reads that he ended the other's attention to him.
    const bool replayed = category.noticeType == NoticeCategory_New::Replayed;
    const QString text = iStarted ? (replayed ? QStringLiteral("您已解除对%1的地图关注")
                                              : QStringLiteral("用户%1解除了您对TA的地图关注"))
                                  : (replayed ? QStringLiteral("您已解除%1对您的地图关注")
                                              : QStringLiteral("用户%1解除了对您的地图关注"));
    Entry e = relationEntry(content, other, MapAttentionUserListModel::kMsgDisband, text.arg(other.name));
    e.msgId = value(content, "msg_id");

    // The entry is written with the relation already ended, so that a list page reading the
    // table on the refresh sees it ended.
    auto& relations = MapAttentionUserListManager::shareInstance();
    // Stays an invalid QVariant when the table holds no such relation. The disband post below
    // still goes out then, so its observers must cope with an empty object.
    QVariant ended;
    if (auto stored = relations.getModelBy(value(content, "calling_uid"), value(content, "called_uid"))) {
        // These posts come before the fields change, so observers receive the relation as it was
        // while active. Whoever is the calling one decides whether it leaves the user's attentions
        // or the list of those attending to him.
        if (isMe(stored->callingUid))
            platform::NotificationCenter::defaultCenter().post(kPostDeleteOneAttention, stored->toVariantMap());
        else if (stored->callingUid == other.uid)
            platform::NotificationCenter::defaultCenter().post(kPostDeleteOneAttentioned, stored->toVariantMap());
        // The relation keeps seconds while the notice carries milliseconds: a notify_time of 5500
        // is stored as 5.5. The entry's own time is not divided.
        stored->disbandTime = timeOf(content, "notify_time") / 1000.0;
        stored->attentionStatus = MapAttentionUserListModel::kStatusEnded;
        if (!relations.updateModel(*stored)) qCWarning(lcDatabase) << "the ended foot relation was not stored";
        // Taken after the two changes above, so the disband list gets the end time and the ended
        // status.
        ended = stored->toVariantMap();
    }
    platform::NotificationCenter::defaultCenter().post(kPostAddOneDisband, ended);
    GetData::data().checkMapAttentioned();
    writeNoticeListEntry(e, category);
}

void NoticeCategoryManage_Notice::handMapAttentionAgree(const QVariantMap& content, const NoticeCategory_New& category) {
    if (!namesMe(content) || isOwnEcho(content, category)) return;
    const Party other = otherPartyOf(content);
    const bool replayed = category.noticeType == NoticeCategory_New::Replayed;
    const QString text = replayed ? QStringLiteral("您已同意%1的地图关注申请") : QStringLiteral("用户%1同意了您的地图关注申请");
    const Entry e = relationEntry(content, other, MapAttentionUserListModel::kMsgAgree, text.arg(other.name));

    // An agreement makes the relation active whatever type its body names.
    QVariantMap body = content;
    // Written into a copy, since content is const, and before initWithDictionary reads it.
    body.insert(QStringLiteral("msg_type"), MapAttentionUserListModel::kMsgAgree);
    const MapAttentionUserListModel relation = MapAttentionUserListModel::initWithDictionary(body);
    // A failed insert is logged and the flow goes on: the lists are still told and the line is
    // still written.
    if (!MapAttentionUserListManager::shareInstance().insertModel(relation))
        qCWarning(lcDatabase) << "the agreed foot relation was not stored";
    // The same split as in the disband handler, in the other direction: the relation joins the
    // user's attentions when he is the calling one, else the list of those attending to him. The
    // post after it takes the pair out of the ended ones.
    if (isMe(relation.callingUid))
        platform::NotificationCenter::defaultCenter().post(kPostAddOneAttention, relation.toVariantMap());
    else if (relation.callingUid == other.uid)
        platform::NotificationCenter::defaultCenter().post(kPostAddOneAttentioned, relation.toVariantMap());
    platform::NotificationCenter::defaultCenter().post(kPostDeleteOneDisband, relation.toVariantMap());
    if (replayed) GetData::data().checkMapAttentioned();
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    // One uid is held under the signed-in user's key, so a later agreement replaces the one noted
    // before.
    defaults.setObject(other.uid, GetData::mapAttentionedUidKey(GetData::data().myUid()));
    defaults.synchronize();
    writeNoticeListEntry(e, category);
}

void NoticeCategoryManage_Notice::handMapAttentionRefuse(const QVariantMap& content,
                                                         const NoticeCategory_New& category) {
    // There is no echo check here, so the user's own refusal also gets its line while he is
    // online.
    if (!namesMe(content)) return;
    const Party other = otherPartyOf(content);
    // The wording follows who acted, by my_uid, and not the notice type as in the agree and
    // disband handlers, because an online notice of the user's own refusal gets this far.
    const QString text = isMe(value(content, "my_uid")) ? QStringLiteral("您已拒绝%1的地图关注申请")
                                                        : QStringLiteral("用户%1拒绝了您的地图关注申请");
    // A refusal writes the line and leaves the relation table alone, since no relation came into
    // being.
    writeNoticeListEntry(relationEntry(content, other, MapAttentionUserListModel::kMsgRefuse, text.arg(other.name)),
                         category);
}
