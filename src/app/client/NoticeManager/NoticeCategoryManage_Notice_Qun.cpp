// Qun notices: an invitation, its acceptance or refusal, a member removed, a member who quit,
// a qun disbanded or renamed, a member's changed record. They keep the stored quns, members, the qun's
// conversation row and its chat messages in step with the server, and write notice-list lines.
#include <QtCore/QLoggingCategory>

#include "foundation/PNDictionaryExtension.h"
#include "foundation/PNNotificationCenter.h"
#include "NoticeCategoryManage_Notice.h"
#include "stores/ChatTables.h"
#include "stores/CD_Qun.h"
#include "stores/CD_QunManager.h"
#include "stores/CD_QunUser.h"
#include "stores/CD_QunUserManager.h"
#include "stores/CD_User.h"
#include "stores/ConversationChanges.h"
#include "stores/MessageManage_New.h"
#include "client/GetData/GetData.h"
#include "client/GetData/ShareMethodsClient.h"
#include "foundation/Clock.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"

// Each handler turns one server notice about a qun into store changes, a notice-list line, or
// both. Lines are built as a NoticeListEntry and passed to writeNoticeListEntry, while the
// excute... methods change the stores through CD_QunManager, CD_QunUserManager and two local
// helpers that drop a member or a whole qun. Order matters wherever a line needs a name from a
// stored row: it is read before a removal deletes that row, and after an acceptance has saved it.
// An Online notice about the user's own action mostly returns without a line, whereas Offline and
// Replayed ones go on with entry.own set.
Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

namespace {

const QString kQunConversationReload = QStringLiteral("kNotificationConversationReload");
constexpr int kQunChatCommunicateType = 3;
constexpr int kQunInvited = 12;
constexpr int kQunAgreed = 13;
constexpr int kQunRefused = 14;
constexpr int kQunKicked = 28;
constexpr int kQunQuit = 29;
constexpr int kQunDisbanded = 30;

using Notice = NoticeCategoryManage_Notice;

QVariantMap qunInfoOf(const QVariantMap& content) {
    return content.value(QStringLiteral("qun_info")).toMap();
}

// The qun a notice is about: its "qid", else the one of its "qun_info".
QString qunIdOf(const QVariantMap& content) {
    const QString qid = Notice::text(content, QStringLiteral("qid"));
    // An empty "qid" counts as a missing one: {qid: "", qun_info: {qid: "7"}} gives "7". With
    // neither present the result is empty, which storedQunFace accepts.
    return qid.isEmpty() ? Notice::text(qunInfoOf(content), QStringLiteral("qid")) : qid;
}

QString qunIconOr(const QString& url) { return url.isEmpty() ? Notice::kQunDefaultIcon : url; }

// Holds copies of the three values a notice line needs, so they stay usable after the qun's row is
// deleted. handleDisbandQun depends on this, since it drops the qun before it builds its line.
struct StoredQunFace {
    QString qid;
    QString name;
    QString avatar;
};

StoredQunFace storedQunFace(const QString& qid) {
    // An empty id is not looked up, and a qun that is not stored gives three empty strings.
    // Callers still write their line then, with an empty title and, through qunIconOr, the default
    // icon.
    const auto qun = qid.isEmpty() ? nullptr : CD_QunManager::getQunByQid(qid);
    if (!qun) return {};
    return {qun->qid(), qun->qun_name(), qun->avatar()};
}

// Gives an empty string when the member has no row in this qun. It has to run before
// dropQunMember, which deletes the row the name comes from.
QString memberName(const QString& uid, const QString& qid) {
    const auto member = CD_QunUserManager::getQunUserByUid(uid, qid);
    return member ? member->displayName() : QString();
}

double qunNoticeTime(const QVariantMap& content) {
    return PNDictionary::doubleForKey(content, QStringLiteral("time"));
}

// The user is no longer in the qun: it goes with its conversation row, its messages and its
// open chat.
void dropQunHere(const QString& qid, bool closeChat) {
    // The deletions below are all keyed by this id, so an empty one stops here before anything is
    // closed, deleted or posted.
    if (qid.isEmpty()) return;
    // The open chat is closed before its data goes. closeChat is false in just one case: the user
    // disbanded the qun himself, see excuteDisbandQunLogic.
    if (closeChat) ShareMethodsClient::kickUserFromChatVC(kQunChatCommunicateType, qid);
    for (const auto& member : CD_QunUserManager::getQunUsersByQid(qid)) member->deleteObject();
    // A qun without a stored row does not end the clean-up: its conversation row and messages are
    // still looked for below, so leftovers go even when the notice comes a second time.
    if (const auto qun = CD_QunManager::getQunByQid(qid)) {
        qun->deleteObject();
        qun->save();
    }
    // A failed delete is logged and no more; the reload is posted either way, and it names the row
    // by the same id and category used for the delete.
    if (!MessageManage_New::deleteModelRealByOptId(qid, GetData::kQunRowCategory))
        qCWarning(lcDatabase) << "the conversation of a qun left behind stays stored";
    platform::NotificationCenter::defaultCenter().postOnMain(kQunConversationReload,
                                                             conversationReloadNaming(qid, GetData::kQunRowCategory));
    // The newest sequence number serves as the test for stored messages. At 0 or less there is
    // nothing to delete, and skipping the call also avoids a warning for a qun that had no chat.
    if (QunMemberChat::getTheQunNewestMessageSeqByQid(qid) > 0) {
        if (!QunMemberChat::deleteTheQunAllMessagesByQid(qid))
            qCWarning(lcDatabase) << "the chat messages of a qun left behind were not deleted";
    }
    platform::NotificationCenter::defaultCenter().post(GetData::kPostContactRefreshQunAll);
}

// Shared by removal and quitting, as both end with one member gone. If that member is the user,
// the whole qun is dropped here; for somebody else just his row goes and the qun stays.
void dropQunMember(const QString& uid, const QString& qid) {
    if (Notice::isMe(uid)) {
        dropQunHere(qid, true);
        return;
    }
    if (const auto member = CD_QunUserManager::getQunUserByUid(uid, qid)) {
        // The member is taken out of the qun's users, and the qun saved, before his row is
        // deleted, so the qun does not keep a reference to a deleted row. Without a stored qun the
        // row is still deleted.
        if (const auto qun = CD_QunManager::getQunByQid(qid)) {
            qun->removeUsersObject(member);
            qun->save();
        }
        member->deleteObject();
    }
    // Posted even when no member row was found, and it carries the qid so that listeners can tell
    // which qun changed.
    PNNotificationCenter::postNotificationInMainName(GetData::kPostContactRefreshQun, qid);
}

}  // namespace

// Writes a line that awaits an answer (isVerify) and leaves the qun stores alone; the qun is saved
// when an acceptance arrives. All the qun's details therefore come from "qun_info", not from a
// stored row.
void NoticeCategoryManage_Notice::handleInviteUserToQun(const QVariantMap& content,
                                                        const NoticeCategory_New& category) {
    const QString inviter = text(content, QStringLiteral("my_uid"));
    if (category.noticeType == NoticeCategory_New::Online && isMe(inviter)) return;
    const QVariantMap qun = qunInfoOf(content);
    const QString qid = text(qun, QStringLiteral("qid"));
    const QString name = text(qun, QStringLiteral("qun_name"));
    const QString msgId = text(content, QStringLiteral("msg_id"));
    NoticeListEntry entry;
    entry.myUid = inviter;
    // The invited side is taken from the session, not from the notice, so the line names the
    // current user as the one invited.
    entry.optId = GetData::data().myUid();
    entry.belongId = qid;
    entry.title = name;
    entry.content = QStringLiteral("用户%1邀请您加入%2").arg(text(content, QStringLiteral("nickname")), GetData::qunCalled(name));
    entry.icon = qunIconOr(text(qun, QStringLiteral("avatar")));
    entry.isVerify = true;
    entry.msgType = kQunInvited;
    entry.time = qunNoticeTime(content);
    entry.msgId = msgId;
    entry.rowOptId = qid;
    // The same msg_id is kept in the entry and turned into the row's read marker, so both must
    // come from this one value.
    entry.rowReserved = readMarkerForMsgId(msgId);
    entry.own = isMe(inviter);
    writeNoticeListEntry(entry, category);
}

void NoticeCategoryManage_Notice::handleAgreeInviteUserToQun(const QVariantMap& content,
                                                             const NoticeCategory_New& category) {
    const QString joiner = text(content, QStringLiteral("opt_uid"));
    // Returning here also skips the store changes below, so an Online notice of the user's own
    // acceptance leaves no trace through this handler.
    if (category.noticeType == NoticeCategory_New::Online && isMe(joiner)) return;
    excuteUserAgreeInviteToQunLogic(content);
    // Read after the acceptance has been stored, because the qun may get its first row there. Read
    // earlier, a newly joined qun would give an empty name and id.
    const StoredQunFace qun = storedQunFace(qunIdOf(content));
    const bool replayed = category.noticeType == NoticeCategory_New::Replayed;
    QString line;
    // A Replayed notice is worded as the user's own acceptance ("您已同意加入…"); Online and Offline
    // ones name the person who joined.
    if (replayed) {
        line = QStringLiteral("您已同意加入%1").arg(GetData::qunCalled(qun.name));
    } else {
        const QString uid = text(content.value(QStringLiteral("qun_user_info")).toMap(), QStringLiteral("uid"));
        // The joiner's name is reached through the member row saved a moment ago and then its
        // user. If either is missing the name stays empty and the line is still written. The qun
        // id here comes from "qun_info" alone, without the fallback of qunIdOf.
        const auto member = CD_QunUserManager::getQunUserByUid(uid, text(qunInfoOf(content), QStringLiteral("qid")));
        const auto person = member ? member->user() : nullptr;
        line = QStringLiteral("用户%1同意加入%2").arg(person ? person->nickname() : QString(), GetData::qunCalled(qun.name));
    }
    NoticeListEntry entry;
    entry.myUid = text(content, QStringLiteral("my_uid"));
    entry.optId = joiner;
    entry.belongId = qun.qid;
    entry.title = qun.name;
    entry.content = line;
    entry.icon = qunIconOr(qun.avatar);
    entry.msgType = kQunAgreed;
    // A replayed acceptance is stamped with the local clock in milliseconds; the others keep the
    // time the notice carries.
    entry.time = replayed ? double(platform::nowMs()) : qunNoticeTime(content);
    entry.rowOptId = qun.qid;
    entry.own = isMe(joiner);
    writeNoticeListEntry(entry, category);
}

void NoticeCategoryManage_Notice::handleRefuseInviteUserToQun(const QVariantMap& content,
                                                              const NoticeCategory_New& category) {
    const QString refuser = text(content, QStringLiteral("opt_uid"));
    if (category.noticeType == NoticeCategory_New::Online && isMe(refuser)) return;
    const QString qid = qunIdOf(content);
    QString name;
    QString avatar;
    // The presence of "qun_info" decides, not its contents: if it is there but has no name, the
    // title stays empty and the stored qun is not consulted. The stored row is the source just for
    // notices without that key.
    if (content.contains(QStringLiteral("qun_info"))) {
        name = text(qunInfoOf(content), QStringLiteral("qun_name"));
        avatar = text(qunInfoOf(content), QStringLiteral("avatar"));
    } else {
        const StoredQunFace qun = storedQunFace(qid);
        name = qun.name;
        avatar = qun.avatar;
    }
    // A refusal changes no qun or member row, so the wording is the main difference between cases.
    // With refuser "Ann" an Online notice reads "用户Ann拒绝加入…", taken from "userinfo", while a
    // Replayed one reads "您已拒绝加入…" and needs no name.
    const QString line =
        category.noticeType == NoticeCategory_New::Replayed
            ? QStringLiteral("您已拒绝加入%1").arg(GetData::qunCalled(name))
            : QStringLiteral("用户%1拒绝加入%2")
                  .arg(text(content.value(QStringLiteral("userinfo")).toMap(), QStringLiteral("nickname")), GetData::qunCalled(name));
    NoticeListEntry entry;
    entry.myUid = text(content, QStringLiteral("my_uid"));
    entry.optId = refuser;
    entry.belongId = qid;
    entry.title = name;
    entry.content = line;
    entry.icon = qunIconOr(avatar);
    entry.msgType = kQunRefused;
    entry.time = qunNoticeTime(content);
    entry.rowOptId = qid;
    entry.own = isMe(refuser);
    writeNoticeListEntry(entry, category);
}

void NoticeCategoryManage_Notice::handleKickUserFromQun(const QVariantMap& content,
                                                        const NoticeCategory_New& category) {
    const QString remover = text(content, QStringLiteral("my_uid"));
    // This return comes before the removal at the end, so an Online notice of a removal made by
    // the user himself neither writes a line nor touches the stores here.
    if (category.noticeType == NoticeCategory_New::Online && isMe(remover)) return;
    const QString removed = text(content, QStringLiteral("opt_uid"));
    const QString qid = text(content, QStringLiteral("qid"));
    const StoredQunFace qun = storedQunFace(qid);
    NoticeListEntry entry;
    entry.myUid = remover;
    entry.optId = removed;
    entry.belongId = qid;
    entry.title = qun.name;
    // The removed member's name is read while his row is still there.
    entry.content = isMe(removed) ? QStringLiteral("您已被移出%1").arg(GetData::qunCalled(qun.name))
                                  : QStringLiteral("用户%1被移出%2").arg(memberName(removed, qid), GetData::qunCalled(qun.name));
    entry.icon = qunIconOr(qun.avatar);
    entry.msgType = kQunKicked;
    entry.time = qunNoticeTime(content);
    entry.rowOptId = qid;
    entry.own = isMe(remover);
    writeNoticeListEntry(entry, category);
    // Must stay last. When the user is the one removed, this deletes the qun with all its member
    // rows, and the name and icon used above could no longer be read.
    excuteUserBeKickedFromQunLogic(content);
}

void NoticeCategoryManage_Notice::handleUserQuitFromQun(const QVariantMap& content,
                                                        const NoticeCategory_New& category) {
    // Never skipped: the user's own quit from any device removes the qun here too.
    const QString quitter = text(content, QStringLiteral("my_uid"));
    // This id and the quitter's are read again from the same keys in excuteUserQuitQunLogic, so
    // the line and the removal concern the same member and qun.
    const QString qid = text(content, QStringLiteral("qid"));
    const StoredQunFace qun = storedQunFace(qid);
    NoticeListEntry entry;
    entry.myUid = quitter;
    entry.optId = GetData::data().myUid();
    entry.belongId = qid;
    entry.title = qun.name;
    // The quitter's name comes from his member row, which the call at the end deletes. Moving that
    // call up would leave the name empty.
    entry.content = QStringLiteral("用户%1退出%2").arg(memberName(quitter, qid), GetData::qunCalled(qun.name));
    entry.icon = qunIconOr(qun.avatar);
    entry.msgType = kQunQuit;
    entry.time = qunNoticeTime(content);
    entry.rowOptId = qid;
    entry.own = isMe(quitter);
    writeNoticeListEntry(entry, category);
    excuteUserQuitQunLogic(content);
}

void NoticeCategoryManage_Notice::handleDisbandQun(const QVariantMap& content,
                                                   const NoticeCategory_New& category) {
    const QString qid = text(content, QStringLiteral("qid"));
    // Copied before the next call deletes the qun; the title, text and icon below depend on it.
    const StoredQunFace qun = storedQunFace(qid);
    excuteDisbandQunLogic(content);
    const QString disbander = text(content, QStringLiteral("my_uid"));
    // Unlike a removal, the skip comes after the store change: a qun the user disbanded himself is
    // still dropped here on an Online notice, and just the line is left out.
    if (category.noticeType == NoticeCategory_New::Online && isMe(disbander)) return;
    NoticeListEntry entry;
    entry.myUid = disbander;
    entry.optId = GetData::data().myUid();
    entry.belongId = qid;
    entry.title = qun.name;
    entry.content = QStringLiteral("%1解散").arg(GetData::qunCalled(qun.name));
    entry.icon = qunIconOr(qun.avatar);
    entry.msgType = kQunDisbanded;
    entry.time = qunNoticeTime(content);
    entry.rowOptId = qid;
    entry.own = isMe(disbander);
    writeNoticeListEntry(entry, category);
}

void NoticeCategoryManage_Notice::handleRenameQun(const QVariantMap& content, const NoticeCategory_New&) {
    // Accepts both shapes of the notice. With no "qun_info", a content of {qid: "7", qun_name:
    // "A"} becomes the record {qid: "7", qun_name: "A"}. Values already in "qun_info" win, even
    // empty ones, since the test is whether the key exists.
    QVariantMap info = qunInfoOf(content);
    if (!info.contains(QStringLiteral("qid"))) info.insert(QStringLiteral("qid"), qunIdOf(content));
    if (!info.contains(QStringLiteral("qun_name"))) info.insert(QStringLiteral("qun_name"), text(content, QStringLiteral("qun_name")));
    GetData::takeInQunName(info);
}

void NoticeCategoryManage_Notice::handleQunUserStatusChanged(const QVariantMap& content,
                                                             const NoticeCategory_New&) {
    const QString qid = text(content, QStringLiteral("qid"));
    // A member of a qun not kept here makes no row.
    if (qid.isEmpty() || !CD_QunManager::getQunByQid(qid)) return;
    // The whole notice content is handed over as the member's record, filed under its qid, and the
    // refresh follows once it has been saved.
    CD_QunUserManager::saveWithDictionary(content, qid);
    PNNotificationCenter::postNotificationInMainName(GetData::kPostContactRefreshQun, qid);
}

void NoticeCategoryManage_Notice::excuteUserAgreeInviteToQunLogic(const QVariantMap& content) {
    // The qun is saved first because members are attached to it. If it cannot be saved, no member,
    // online flag or refresh follows.
    const auto qun = CD_QunManager::saveWithDictionary(qunInfoOf(content));
    if (!qun) return;
    const QString qid = qun->qid();
    const QVariantMap one = content.value(QStringLiteral("qun_user_info")).toMap();
    // The notice brings either one joiner or a full member list. A non-empty "qun_user_info" wins,
    // and the list is then not read at all.
    if (!one.isEmpty()) {
        if (const auto member = CD_QunUserManager::saveWithDictionary(one, qid)) {
            qun->addUsersObject(member);
        }
        qun->save();
        const QString uid = text(one, QStringLiteral("uid"));
        // The joiner's online state is kept in the user defaults under a key made from his uid, so
        // an entry without a uid stores no flag. The refresh below is posted regardless.
        if (!uid.isEmpty()) {
            platform::UserDefaults& defaults = platform::UserDefaults::standard();
            defaults.setBool(PNDictionary::boolForKey(one, QStringLiteral("status")), GetData::onlineFlagKey(uid));
            defaults.synchronize();
        }
        PNNotificationCenter::postNotificationInMainName(GetData::kPostContactRefreshQun,
                                                         text(qunInfoOf(content), QStringLiteral("qid")));
        return;
    }
    // One store save for the whole list; a list this client has just written stands as it is.
    const QVariantList list = content.value(QStringLiteral("qun_user_list")).toList();
    // When the list counts as just written, the rows are not created again and the qun alone is
    // saved. Otherwise members already attached to this qun are passed over, so each is added to
    // it once.
    if (!CD_QunUserManager::isListJustWritten(qid, list)) {
        QList<QVariantMap> entries;
        entries.reserve(list.size());
        for (const QVariant& entry : list) entries << entry.toMap();
        for (const auto& member : CD_QunUserManager::createWithDictionaries(entries, qid))
            if (member->qun() != qun) qun->addUsersObject(member);
    }
    qun->save();
}

void NoticeCategoryManage_Notice::excuteUserBeKickedFromQunLogic(const QVariantMap& content) {
    // The person leaving is "opt_uid" here, since "my_uid" is the one who removed him. For a quit
    // it is the other way round: "my_uid" himself leaves.
    dropQunMember(text(content, QStringLiteral("opt_uid")), text(content, QStringLiteral("qid")));
}

void NoticeCategoryManage_Notice::excuteUserQuitQunLogic(const QVariantMap& content) {
    dropQunMember(text(content, QStringLiteral("my_uid")), text(content, QStringLiteral("qid")));
}

void NoticeCategoryManage_Notice::excuteDisbandQunLogic(const QVariantMap& content) {
    // The second argument is false when the user is the disbander, so his open chat is not closed
    // from here. For everyone else it is true.
    dropQunHere(text(content, QStringLiteral("qid")), !isMe(text(content, QStringLiteral("my_uid"))));
}
