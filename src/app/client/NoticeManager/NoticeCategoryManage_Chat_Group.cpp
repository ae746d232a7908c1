// Qun and organisation chat notices, and what every chat notice handler shares.
#include "foundation/PNDictionaryExtension.h"
#include "client/GetData/ShareMethodsClient.h"
#include "NoticeCategoryManage_Chat.h"
#include "NoticeChatRows.h"
#include "stores/CD_Message.h"
#include "stores/CD_MessageManager.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_Qun.h"
#include "stores/CD_QunManager.h"
#include "stores/CD_QunUser.h"
#include "stores/CD_QunUserManager.h"
#include "stores/CD_User.h"
#include "stores/MessageManage_New.h"
#include "client/GetData/GetData.h"
#include "client/GetData/PushCommitBatch.h"
#include "client/GetData/PushPassPeople.h"

namespace {

using ChatKind = NoticeCategoryManage_Chat::ChatKind;

// Turns qun and organisation chat notices into conversation rows, and provides the row helpers in
// noticechat that the one-to-one and call handlers use too. The public handlers merely pair a
// group kind with a ChatKind and pass both to handleGroupMessage. That method finds the sender and
// then the group's name and image, on the device or else from the server. setModelAndNotification
// runs once both are at hand, possibly long after the notice came, and therefore reads the stored
// group and row afresh. A row goes on to notificationConversation only if it is newer than the
// last offline query.
constexpr ChatKind kGroupText{"content", "%1", 0};
// The three values are the notice key holding the text, the pattern the text is put in, and the
// row type. A picture notice with the text "cat" gives "[图片]cat". The 0 is replaced through
// withRowType, since quns and organisations use different types for the same medium.
constexpr ChatKind kGroupPicture{"text", "[图片]%1", 0};
constexpr ChatKind kGroupAudio{"text", "[语音]%1", 0};
constexpr ChatKind kGroupVideo{"text", "[视频]%1", 0};
constexpr ChatKind kGroupFile{"text", "[文件]%1", 0};

// Works on a copy, so the shared constants keep their 0 and one constant can serve both group
// kinds: kGroupText becomes type 19 for a qun and 24 for an organisation.
ChatKind withRowType(ChatKind kind, int rowType) {
    kind.rowType = rowType;
    return kind;
}

const QString kQunImage = QStringLiteral("qun_pic.png");
const QString kOrgDefaultImage = QStringLiteral("trv_pic.png");

using PersonPtr = std::shared_ptr<CD_User_Protocol>;
using GroupFacts = std::pair<QString, QString>;  // name, row image

GroupFacts qunFacts(const CD_Qun& qun) { return {qun.qun_name(), kQunImage}; }
GroupFacts orgFacts(const CD_Organization& org) {
    // An organisation without a picture of its own gets the default image; a qun has the same
    // fixed image in all cases.
    const QString avatar = org.org_avatar_breviary_img_url();
    return {org.org_name(), avatar.isEmpty() ? kOrgDefaultImage : avatar};
}

}  // namespace

namespace noticechat {

// The flag in the result is true for a stored row, which is to be updated, and false for a new
// one, which is to be inserted.
std::pair<MessageModel_New, bool> rowNow(const std::optional<MessageModel_New>& stored) {
    if (stored) return {*stored, true};
    MessageModel_New row;
    // A new row needs an id of its own, one past the current counter: 41 gives mid 42.
    row.mid = int(MessageManage_New::getCountScaler() + 1);
    return {row, false};
}

// Finds the row of a conversation and hands back, through key, the name it goes by in the batch of
// pushes. The key is set even when no row is found, because the caller passes it on with the row
// it writes. It must not be null. Category 3 and id "q7" give "a/3/q7", or "n/3/q7" when call-log
// rows are left out; the letter keeps the two kinds of look-up apart, as they may find different
// rows.
std::optional<MessageModel_New> conversationRow(const QString& optId, int categoryId, bool exceptCallLog,
                                                QString* key) {
    *key = QStringLiteral("%1/%2/%3").arg(exceptCallLog ? QLatin1Char('n') : QLatin1Char('a')).arg(categoryId).arg(optId);
    // A row kept by the batch goes before the stored one, so a later message in the same batch
    // builds on what an earlier one wrote.
    if (auto kept = pushbatch::writtenConversationRow(*key)) return kept;
    return exceptCallLog ? MessageManage_New::getModelByOptIdExceptCallLog(optId, categoryId)
                         : MessageManage_New::getModelByOptId(optId, categoryId);
}

// Sets everything a call row shows but leaves mid and unreadCount alone, so a stored row keeps its
// identity and its count. Setting deleted to 0 clears the mark on a row that was deleted earlier.
void fillCallRow(MessageModel_New& row, int categoryId, const QString& optId, const QString& personName,
                 double timeMs) {
    row.title = kCallRowTitle;
    row.reserved = MessageModel_New::kReservedCallLog;
    row.type = kCallRowType;
    row.categoryId = categoryId;
    row.opt_id = optId;
    row.image_url = kCallRowImage;
    row.content = QStringLiteral("最近联系人:%1").arg(personName);
    row.time = timeMs;
    row.deleted = 0;
}

void applyReplayedCount(MessageModel_New& row, const QVariantMap& content,
                        const NoticeCategory_New& category) {
    const QString key = QStringLiteral("msg_unread_count");
    // The server's count replaces the row's count and is not added to it: a row at 2 with a
    // msg_unread_count of 5 ends at 5. An online notice, or a replayed one without the key, leaves
    // the count as it was.
    if (category.noticeType == NoticeCategory_New::Replayed && content.contains(key))
        row.unreadCount = PNDictionary::intForKey(content, key);
}

void savePageInfo(const QVariantMap& content, int categoryId, const QString& conversationId) {
    const QVariantMap info = content.value(QStringLiteral("last_msg_page_info")).toMap();
    // A notice need not carry page info, and a record without a conversation id could not be found
    // again, so either being empty ends the call quietly.
    if (info.isEmpty() || conversationId.isEmpty()) return;
    if (const auto record = CD_MessagePageInfoManager::saveWithCategory(categoryId, conversationId, info))
        record->save();
}

bool isOwn(const QString& senderUid) {
    // The check for empty matters: if myUid() were empty too, a notice without a sender would
    // otherwise count as the user's own.
    return !senderUid.isEmpty() && senderUid == GetData::data().myUid();
}

}  // namespace noticechat

void NoticeCategoryManage_Chat::handleQunTextMessage(const QVariantMap& c,
                                                     const NoticeCategory_New& cat) {
    handleGroupMessage(GroupKind::Qun, withRowType(kGroupText, 19), c, cat);
}
void NoticeCategoryManage_Chat::handleQunPictureMessage(const QVariantMap& c,
                                                        const NoticeCategory_New& cat) {
    handleGroupMessage(GroupKind::Qun, withRowType(kGroupPicture, 21), c, cat);
}
void NoticeCategoryManage_Chat::handleQunAudioMessage(const QVariantMap& c,
                                                      const NoticeCategory_New& cat) {
    handleGroupMessage(GroupKind::Qun, withRowType(kGroupAudio, 20), c, cat);
}
void NoticeCategoryManage_Chat::handleQunVideoMessage(const QVariantMap& c,
                                                      const NoticeCategory_New& cat) {
    // The video type lies outside the run 19 to 22 of the other qun media, as 51 does for
    // organisations, so a row type cannot be worked out from the order of the media.
    handleGroupMessage(GroupKind::Qun, withRowType(kGroupVideo, 50), c, cat);
}
void NoticeCategoryManage_Chat::handleQunFileMessage(const QVariantMap& c,
                                                     const NoticeCategory_New& cat) {
    handleGroupMessage(GroupKind::Qun, withRowType(kGroupFile, 22), c, cat);
}
void NoticeCategoryManage_Chat::handleOrganizationTextMessage(const QVariantMap& c,
                                                              const NoticeCategory_New& cat) {
    handleGroupMessage(GroupKind::Organization, withRowType(kGroupText, 24), c, cat);
}
void NoticeCategoryManage_Chat::handleOrganizationPictureMessage(const QVariantMap& c,
                                                                 const NoticeCategory_New& cat) {
    handleGroupMessage(GroupKind::Organization, withRowType(kGroupPicture, 26), c, cat);
}
void NoticeCategoryManage_Chat::handleOrganizationAudioMessage(const QVariantMap& c,
                                                               const NoticeCategory_New& cat) {
    handleGroupMessage(GroupKind::Organization, withRowType(kGroupAudio, 25), c, cat);
}
void NoticeCategoryManage_Chat::handleOrganizationVideoMessage(const QVariantMap& c,
                                                               const NoticeCategory_New& cat) {
    handleGroupMessage(GroupKind::Organization, withRowType(kGroupVideo, 51), c, cat);
}
void NoticeCategoryManage_Chat::handleOrganizationFileMessage(const QVariantMap& c,
                                                              const NoticeCategory_New& cat) {
    handleGroupMessage(GroupKind::Organization, withRowType(kGroupFile, 27), c, cat);
}

// Gathers the sender first and the group second, each from the device if possible. With both at
// hand the row is dealt with before this returns; otherwise up to two fetches follow one another,
// and the rest runs in their callbacks.
void NoticeCategoryManage_Chat::handleGroupMessage(GroupKind group, const ChatKind& kind,
                                                   const QVariantMap& content,
                                                   const NoticeCategory_New& category) {
    using PNDictionary::stringForKey;
    const bool qun = group == GroupKind::Qun;
    const QString sender = stringForKey(content, QStringLiteral("my_uid"));
    const QString groupId = stringForKey(content, qun ? QStringLiteral("qid") : QStringLiteral("org_id"));
    // Both ids are needed for the look-ups below, and the group id also names the conversation, so
    // a notice lacking either is dropped.
    if (sender.isEmpty() || groupId.isEmpty()) return;

    // Held as the common base type, because the sender may turn out to be a qun member, an
    // organisation member or, after a fetch, a plain user.
    PersonPtr member;
    // Stays empty when the group is not on the device, which is how withGroup knows that it has to
    // fetch it.
    std::optional<GroupFacts> facts;
    if (qun) {
        member = pushpass::qunMemberOf(sender, groupId);
        if (const auto q = pushpass::qunOf(groupId)) facts = qunFacts(*q);
    } else {
        member = pushpass::organizationMemberOf(sender, groupId);
        if (const auto o = pushpass::organizationOf(groupId)) facts = orgFacts(*o);
    }

    // shared_from_this requires the handler to be owned by a shared_ptr; one created on the stack
    // would fail here.
    auto self = std::static_pointer_cast<NoticeCategoryManage_Chat>(shared_from_this());
    // Each pending fetch holds the handler; a fetch that fails never calls back and so lets
    // it go without writing a row.
    auto write = [self, group, kind, content, category](const PersonPtr& person,
                                                        const GroupFacts& f) {
        // Content and category are captured as copies, since the caller's references may be gone
        // by the time a fetch answers.
        self->setModelAndNotification(group, kind, content, category, f.first, f.second, *person);
    };
    auto withGroup = [self, qun, groupId, facts, write](const PersonPtr& person) {
        if (facts) {
            write(person, *facts);
        } else if (qun) {
            GetData::data().getQunInfoFromServerBy(
                groupId, [write, person](std::shared_ptr<CD_Qun> q) { write(person, qunFacts(*q)); },
                FailurePolicy::silent());
        } else {
            GetData::data().getOrgInfoFromServerBy(
                groupId, [write, person](std::shared_ptr<CD_Organization> o) {
                    write(person, orgFacts(*o));
                }, FailurePolicy::silent());
        }
    };
    if (member) {
        withGroup(member);
    } else {
        // A fetched user carries no membership in the group, so the row then shows the person's
        // general name. If the answer has no user, the chain ends without a row.
        GetData::data().getUserFromServerByUid(sender, [withGroup](std::shared_ptr<CD_User> user) {
            if (user) withGroup(user);
        }, FailurePolicy::silent());
    }
}

// Builds the conversation row from the message and passes it on. It may run directly from
// handleGroupMessage or from a fetch callback, so it relies on nothing looked up earlier except
// the name, the image and the sender it is given.
void NoticeCategoryManage_Chat::setModelAndNotification(GroupKind group, const ChatKind& kind,
                                                        const QVariantMap& content,
                                                        const NoticeCategory_New& category,
                                                        const QString& groupName,
                                                        const QString& groupImage,
                                                        const CD_User_Protocol& sender) {
    using PNDictionary::stringForKey;
    const bool qun = group == GroupKind::Qun;
    const QString groupId = stringForKey(content, qun ? QStringLiteral("qid") : QStringLiteral("org_id"));
    // Checked now, not when the notice arrived: the user may have left or been removed from
    // the group while this message waited for a fetch, and a group that is not stored has no
    // conversation row. A fetched group is stored before it gets here.
    const bool stored = qun ? pushpass::qunOf(groupId) != nullptr : pushpass::organizationOf(groupId) != nullptr;
    if (!stored) return;
    // Comes after the check for a stored group, so no page info is left behind for a group the
    // user is no longer in. It is kept even if the message proves too old for the row below.
    noticechat::savePageInfo(content, category.categoryId, groupId);
    // Looked up now, not when the notice arrived: another message of the group may have
    // written the row while this one waited for a fetch.
    QString rowKey;
    // Passing false lets the look-up return call-log rows as well, unlike the one-to-one handler,
    // which leaves them out.
    auto [row, isUpdate] =
        noticechat::rowNow(noticechat::conversationRow(groupId, category.categoryId, false, &rowKey));
    noticechat::applyReplayedCount(row, content, category);
    const QString text =
        QString::fromUtf8(kind.prefix).arg(stringForKey(content, QLatin1String(kind.textKey)));
    const bool own = noticechat::isOwn(stringForKey(content, QStringLiteral("my_uid")));
    row.title = groupName;
    row.type = kind.rowType;
    row.categoryId = category.categoryId;
    row.opt_id = groupId;
    // The user's own message goes through appendIToMsgContent; anyone else's is led by the name,
    // so "hello" from Ann becomes "Ann:hello".
    row.content = own ? ShareMethodsClient::appendIToMsgContent(text)
                      : QStringLiteral("%1:%2").arg(sender.displayName(), text);
    row.image_url = groupImage;
    row.time = PNDictionary::doubleForKey(content, QStringLiteral("time"));
    // Holds sender, group and text together, whoever wrote the message: Ann's "hello" in the group
    // Team gives "Ann(Team):hello".
    row.reserved = QStringLiteral("%1(%2):%3").arg(sender.displayName(), groupName, text);
    // A new message brings a deleted conversation back, because the stored row is reused along
    // with its mark.
    row.deleted = 0;
    // The comparison is strict: with a last query time of 1000, a message at 1000 is passed over
    // and one at 1001 goes on. Nothing set on the row above is kept for a message passed over,
    // since row is a local copy.
    if (row.time > getLastQueryOfflineMessageTime())
        notificationConversation(isUpdate, row, category, own, rowKey);
}
