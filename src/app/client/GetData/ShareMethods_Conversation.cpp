// Conversation rows and message texts: the rows of discussion groups, replaying a message
// through the notice path, the server's message type numbers, the announcement unread
// count, local notifications for messages and the per-conversation hidden flag.
#include "client/GetData/ShareMethodsClient.h"

#include <QtCore/QLoggingCategory>

#include <ifaddrs.h>
#include <linux/if_link.h>
#include <net/if.h>
#include <netpacket/packet.h>

#include "stores/ConversationCategory.h"
#include "foundation/PNNotificationCenter.h"
#include "foundation/PNUserDefaults.h"
#include "client/NoticeManager/DistributeNotice.h"
#include "client/NoticeManager/PlayNoticeSound.h"
#include "stores/AnnouncementModel.h"
#include "stores/CD_ActivityManager.h"
#include "stores/CD_FriendGroupUserManager.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_Activity.h"
#include "stores/CD_FriendGroupUser.h"
#include "stores/CD_Qun.h"
#include "stores/CD_QunManager.h"
#include "stores/CD_QunUser.h"
#include "stores/CD_QunUserManager.h"
#include "stores/Message.h"
#include "stores/MessageManage_New.h"
#include "stores/MessageModel_New.h"
#include "stores/NewMessage.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetDataHooks.h"
#include "foundation/Clock.h"
#include "foundation/Dispatch.h"
#include "foundation/Paths.h"
#include "foundation/UserDefaults.h"
#include "ui/Application.h"

namespace {

const QString kConversationReload = QStringLiteral("kNotificationConversationReload");
const QString kDiscussionEnterText = QStringLiteral("进入热聊");
constexpr int kDiscussionCategory = categoryValue(ConversationCategory::Discussion);
// An organisation's id can name both an announcement row and a chat row, so a look-up by id needs
// the category as well.
constexpr int kAnnouncementCategory = categoryValue(ConversationCategory::Announcement);
constexpr int kOrgChatCategory = categoryValue(ConversationCategory::Organization);

// One row of a message type table: content types 1 to 6, then the default.
struct MsgTypeRow {
    // Indexed by content type minus one, so the order of the six numbers matters.
    int byContent[6];
    int fallback;
};
constexpr MsgTypeRow kO2OTypes{{2, 10, 6, 2, 2, 8}, 2};
constexpr MsgTypeRow kOrgTypes{{24, 26, 25, 24, 24, 27}, 24};
constexpr MsgTypeRow kQunTypes{{19, 21, 20, 19, 19, 22}, 19};
constexpr MsgTypeRow kAnnouncementTypes{{36, 38, 37, 36, 109, 89}, 36};
// The activity table has no file column: files take its default.
constexpr MsgTypeRow kActivityTypes{{55, 56, 57, 55, 59, 55}, 55};

qint64 msgTypeOf(const MsgTypeRow& row, quint64 contentType) {
    // The range test comes before the subtraction because contentType is unsigned: 0 minus 1 would
    // wrap to a huge index. With kOrgTypes, content type 3 reads byContent[2] and gives 25, while
    // 0 or 7 gives the fallback 24.
    return contentType >= 1 && contentType <= 6 ? row.byContent[contentType - 1] : row.fallback;
}

std::optional<MessageModel_New> discussionRow(const QString& groupId) {
    return MessageManage_New::getModelByOptId(groupId, kDiscussionCategory);
}

// The list reads again the discussion row just written, not the whole table.
void postConversationReload(const MessageModel_New& row) {
    PNNotificationCenter::postNotificationInMainName(kConversationReload, QVariant::fromValue(row));
}

// hiddenConversationIds cuts ids back out of these keys, so the suffix here and the one there must
// stay the same.
QString hiddenConversationKey(const QString& id) {
    return ShareMethodsClient::signedInUserKey(id + QStringLiteral("_blockmessage"));
}

}  // namespace

// --- Message type numbers ---

qint64 ShareMethodsClient::getO2OMsgType(quint64 contentType) { return msgTypeOf(kO2OTypes, contentType); }
qint64 ShareMethodsClient::getOrgMsgType(quint64 contentType) { return msgTypeOf(kOrgTypes, contentType); }
qint64 ShareMethodsClient::getQunMsgType(quint64 contentType) { return msgTypeOf(kQunTypes, contentType); }
qint64 ShareMethodsClient::getAnnouncementMsgType(quint64 contentType) { return msgTypeOf(kAnnouncementTypes, contentType); }
qint64 ShareMethodsClient::getActivityMsgType(quint64 contentType) { return msgTypeOf(kActivityTypes, contentType); }

// Picks the table by the kind of conversation, then the number by content type: kind 3 with
// content type 2 gives 21. An unknown kind gives 2 whatever the content type is.
qint64 ShareMethodsClient::getMsgType(int communicateType, quint64 contentType) {
    switch (communicateType) {
    case 1: return getO2OMsgType(contentType);
    case 2: return getOrgMsgType(contentType);
    case 3: return getQunMsgType(contentType);
    case 7: return getAnnouncementMsgType(contentType);
    case 9: return getActivityMsgType(contentType);
    default: return 2;
    }
}

QString ShareMethodsClient::appendIToMsgContent(const QString& text) { return QStringLiteral("我:") + text; }

// --- Discussion-group rows ---

std::optional<MessageModel_New> ShareMethodsClient::addMsgToConversationByDiscussion(const DiscussionModel& group) {
    // A group that already has a row gets it back instead of a second one: the deleted mark is
    // cleared and the text reset, while its title, picture, time and unread count stay as stored.
    if (auto row = discussionRow(group.strDGId)) {
        row->deleted = 0;
        row->opt_id = group.strDGId;
        row->content = kDiscussionEnterText;
        // The reload is posted only after a successful write. A failed write returns nullopt and
        // the list is not told.
        if (!MessageManage_New::updateModel(*row)) return std::nullopt;
        postConversationReload(*row);
        return row;
    }
    // A new row starts read and empty; copying another row (the notice list's) would show
    // that conversation's counts on the group.
    MessageModel_New row;
    row.content = kDiscussionEnterText;
    // The hook is asked only when the group names an industry. An industry it does not know comes
    // back as an empty map and ends in the same hobby title as a group without one.
    const QVariantMap industry = group.industry_id.isEmpty()
        ? QVariantMap()
        : GetDataHooks::current().getIndustryModelById(group.industry_id, GetData::data().myUid());
    if (!industry.isEmpty()) {
        row.title = QStringLiteral("%1-同城热聊").arg(industry.value(QStringLiteral("name")).toString());
        row.image_url = industry.value(QStringLiteral("logo")).toString();
    } else {
        row.title = QStringLiteral("兴趣爱好-同城热聊");
        row.image_url = QStringLiteral("hobby_insterest_icon.png");
    }
    row.time = group.fModifyTime;
    row.opt_id = group.strDGId;
    row.deleted = 0;
    row.categoryId = kDiscussionCategory;
    row.type = 0;
    row.isread = 1;
    row.unreadCount = 0;
    row.reserved = QStringLiteral("");
    if (!MessageManage_New::insertModel(row)) return std::nullopt;
    postConversationReload(row);
    return row;
}

std::optional<MessageModel_New> ShareMethodsClient::updateMsgToConversationByDiscussion(const NewMessage* message,
                                                                                   const QString& groupId) {
    // This only updates. A group without a row gives nullopt and no row is created, which is the
    // work of addMsgToConversationByDiscussion. Without a message the row comes back as stored,
    // with no write and no reload.
    auto row = discussionRow(groupId);
    if (!row || !message) return row;
    const bool mine = message->strUid == GetData::data().myUid();
    // A new message brings a deleted row back into use.
    row->deleted = 0;
    QString text;
    // Picture, voice and video have no text to show in the row, so a fixed label stands for them.
    // Every other content type shows its textContent.
    switch (message->contentType) {
    case 2: text = QStringLiteral("[图片]"); break;
    case 3: text = QStringLiteral("[语音]"); break;
    case 4: text = QStringLiteral("[视频]"); break;
    default: text = message->textContent; break;
    }
    // A text "hi" becomes "我:hi" for an own message and "Li:hi" for one from Li. Both values go
    // into one arg call, so a "%2" inside a name is not taken for a placeholder.
    row->content = mine ? appendIToMsgContent(text) : QStringLiteral("%1:%2").arg(message->strName, text);
    row->time = message->msgTimestamp;
    if (!MessageManage_New::updateModel(*row)) return std::nullopt;
    postConversationReload(*row);
    return row;
}

void ShareMethodsClient::deleteMsgToConversationByDiscussion(const DiscussionModel& group) {
    // The callback below captures its own copy of the row, because this local is gone once the
    // function returns. The reload is posted whichever result the delete reports.
    const auto row = discussionRow(group.strDGId);
    if (!row) return;
    // The delete is queued: the list is told once it is done (told at once, it read the row
    // still there).
    MessageManage_New::deleteModelReal(*row, [row = *row](bool) { postConversationReload(row); });
}

// --- Replay through the notice path ---

void ShareMethodsClient::postNoticeToConversationByMsg(const Message& message, const QString& theId, int communicateType) {
    // Each list is ordered by content type, 1 text, 2 picture, 3 voice, 4 video, and is indexed
    // with the type minus one. Every list must keep four entries, because the check below admits
    // types 1 to 4 for every route.
    static const QHash<int, QStringList> kRoutes = {
        {1, {"notify_text_msg", "notify_pic_msg", "notify_sound_msg", "notify_video_msg"}},
        {2, {"notify_org_text_msg", "notify_org_pic_msg", "notify_org_sound_msg", "notify_org_video_msg"}},
        {3, {"notify_qun_text_msg", "notify_qun_pic_msg", "notify_qun_sound_msg", "notify_qun_video_msg"}},
    };
    // Anything without a route is dropped silently. This check also keeps the at() call at the end
    // within the list.
    if (!kRoutes.contains(communicateType) || message.contentType < 1 || message.contentType > 4) return;
    // A message without a timestamp is replayed as if it arrived now, in milliseconds.
    const double time = message.msgTimestamp != 0 ? message.msgTimestamp : double(platform::nowMs());
    QVariantMap body{{QStringLiteral("time"), time}};
    switch (communicateType) {
    case 1:
        // An own message names the partner as its receiver, so that the row shows it after "我:";
        // the partner's own message names him as its sender.
        if (message.isMyMessage) {
            body.insert(QStringLiteral("my_uid"), GetData::data().myUid());
            body.insert(QStringLiteral("opt_uid"), theId);
        } else {
            body.insert(QStringLiteral("my_uid"), theId);
        }
        break;
    case 2:
        body.insert(QStringLiteral("org_id"), theId);
        body.insert(QStringLiteral("my_uid"), GetData::data().myUid());
        break;
    // Only kind 3 gets here, since the route check has let through just 1, 2 and 3.
    default:
        body.insert(QStringLiteral("qid"), theId);
        body.insert(QStringLiteral("my_uid"), GetData::data().myUid());
        break;
    }
    // Text travels under "content". The other three types send their audioText under "text"
    // instead.
    if (message.contentType == 1) body.insert(QStringLiteral("content"), message.textContent);
    else body.insert(QStringLiteral("text"), message.audioText);
    // Kind 2 with content type 3 takes entry 2 of its list, "notify_org_sound_msg".
    DistributeNotice::distributeHandleNotice(body, kRoutes.value(communicateType).at(int(message.contentType) - 1));
}

// --- Counts, local notifications, hidden conversations ---

qint64 ShareMethodsClient::getAnnouceUnreadedCountFromConversation(const QString& orgId) {
    // An announcement row decides even when its count is 0. The organisation's chat row is read
    // only when there is no announcement row at all.
    if (const auto row = MessageManage_New::getModelByOptId(orgId, kAnnouncementCategory)) return row->unreadCount;
    if (const auto row = MessageManage_New::getModelByOptId(orgId, kOrgChatCategory)) return row->unreadCount;
    return 0;
}

bool ShareMethodsClient::canSoundForLocalPush(const MessageModel_New* row) {
    if (!PlayNoticeSound::canPlayNormalSound()) return false;
    // Without a row there is no organisation to ask about, so the general sound setting decides
    // alone.
    if (!row) return true;
    switch (row->type) {
    // 24 to 27 are the numbers kOrgTypes yields, and 51 is treated like them. For these the row's
    // opt_id is used as the organisation id, so that one organisation can be muted on its own.
    case 24: case 25: case 26: case 27: case 51:
        return PlayNoticeSound::canPlayOrgSoundByOrgId(row->opt_id);
    default:
        return true;
    }
}

void ShareMethodsClient::sendLocalPush(const QString& text, const MessageModel_New* row) {
    // Leaving here, before the sound is decided, means that a user who refuses notices gets no
    // vibration either.
    if (PNUserDefaults::boolForKey(QStringLiteral("refuse_put_msg"), false)) return;
    // Decided now and not in the delayed call: the row is a borrowed pointer that may be gone 500
    // ms later. The lambda therefore captures only the text and this flag.
    const bool sound = canSoundForLocalPush(row);
    // A silent notice still vibrates when the user chose vibration.
    if (!sound) PlayNoticeSound::playNoticeAudioShake();
    platform::runOnMainAfter(500, [text, sound] {
        platform::LocalNotification n;
        n.body = text;
        n.userInfo = {{QStringLiteral("action"), QStringLiteral("来查看")},
                      {QStringLiteral("sound"), sound}};
        platform::Application::shared().presentLocalNotification(n);
    });
}

// The key depends on who is signed in at the moment of the call, so a value saved before an
// account switch is not found after it. hiddenConversationIds passes an empty key and uses the
// result as a prefix, which needs the account part to stay in front of the key.
QString ShareMethodsClient::signedInUserKey(const QString& key) {
    // Another account on this machine keeps its own choices.
    return GetData::userScopedKey(GetData::data().myUid(), key);
}

void ShareMethodsClient::saveChatPanelExpanded(const QString& prefix, const QString& uid, bool expanded) {
    // An id that may not enter a key is ignored without a write, and getChatPanelExpanded answers
    // true for it.
    if (!platform::Paths::isSafeId(uid)) return;
    auto& defaults = platform::UserDefaults::standard();
    defaults.setBool(expanded, signedInUserKey(prefix + uid));
    defaults.synchronize();
}

bool ShareMethodsClient::getChatPanelExpanded(const QString& prefix, const QString& uid) {
    if (!platform::Paths::isSafeId(uid)) return true;
    // A panel counts as expanded until the user has folded it, so a missing key reads as true.
    return PNUserDefaults::boolForKey(signedInUserKey(prefix + uid), true);
}

void ShareMethodsClient::saveStateForHideConversation(bool hidden, const QString& id) {
    // The id becomes part of a settings key: only plain ids may.
    if (!platform::Paths::isSafeId(id)) return;
    auto& defaults = platform::UserDefaults::standard();
    // Showing a conversation again stores false and does not remove the key. A key being present
    // therefore does not mean that the conversation is hidden.
    defaults.setBool(hidden, hiddenConversationKey(id));
    defaults.synchronize();
}

bool ShareMethodsClient::getStateForHideConversation(const QString& id) {
    if (!platform::Paths::isSafeId(id)) return false;
    // A conversation with no stored choice is visible.
    return PNUserDefaults::boolForKey(hiddenConversationKey(id), false);
}

// Recovers the ids from the key names, as no separate list of hidden conversations is kept here.
// Only the signed-in account's keys match the prefix.
QStringList ShareMethodsClient::hiddenConversationIds() {
    const QString prefix = signedInUserKey(QString());
    const QString suffix = QStringLiteral("_blockmessage");
    QStringList ids;
    const QVariantMap all = platform::UserDefaults::standard().dictionaryRepresentation();
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        const QString& key = it.key();
        // The size test rejects a key with no id and one in which prefix and suffix would overlap,
        // so the length cut below is at least 1. The suffix has 13 characters: with a prefix of 3,
        // a key of 20 yields the 4 characters from position 3, and a key of 16 is skipped.
        if (key.size() <= prefix.size() + suffix.size() || !key.startsWith(prefix) || !key.endsWith(suffix)) continue;
        const QString id = key.sliced(prefix.size(), key.size() - prefix.size() - suffix.size());
        // The stored value is read as well, because a conversation shown again still has its key,
        // with false in it. This also drops ids that isSafeId refuses.
        if (getStateForHideConversation(id)) ids << id;
    }
    return ids;
}

// --- Origin of a forwarded message ---

namespace {

// "[place-member]" when both are known, "[place]" when only the place is, else nothing.
template <typename Place, typename Member>
QString forwardOriginSuffix(const Place& place, const QString& placeName, const Member& member) {
    // The place is tested first, so a member is never shown without one.
    if (!place) return QString();
    if (member) return QStringLiteral("[%1-%2]").arg(placeName, member->displayName());
    return QStringLiteral("[%1]").arg(placeName);
}

}  // namespace

QString ShareMethodsClient::getMsgFromDesc(const Message& message) {
    const QString& id = message.u_org_qun_Id;
    switch (message.communicateType) {
    case Message::kCommunicateUser: {
        const QString uid = message.isMyMessage ? GetData::data().myUid() : id;
        QString name;
        // The stores are tried in turn, friends, then organisation members, then group members,
        // and the first hit supplies the name. Where several organisations or groups know the
        // person, the first entry of the list is taken.
        if (const auto friendUser = CD_FriendGroupUserManager::getFriendGroupUserByUid(uid)) {
            name = friendUser->displayName();
        } else if (const auto members = CD_OrganizationUserManager::getOrganizationUsersByUid(id);
                   !members.isEmpty()) {
            name = members.first()->displayName();
        } else if (const auto quns = CD_QunUserManager::getQunUsersByUid(id); !quns.isEmpty()) {
            name = quns.first()->displayName();
        } else {
            return QStringLiteral("消息转自于 陌生人");
        }
        return QStringLiteral("消息转自于 %1").arg(name);
    }
    case Message::kCommunicateOrganization: {
        const auto org = CD_OrganizationManager::getOrganizationByOrgId(id);
        // The member is looked up only inside an organisation that was found, so a missing
        // organisation leaves both empty and the text has no suffix.
        const auto member = org ? CD_OrganizationUserManager::getOrganizationUserByUid(message.memberUid, id) : nullptr;
        // The name is guarded here because arguments are evaluated before forwardOriginSuffix can
        // test the place. Organisation "A" with member "Li" ends in "[A-Li]", and with an unknown
        // member in "[A]".
        return QStringLiteral("消息转自于组织") + forwardOriginSuffix(org, org ? org->org_name() : QString(), member);
    }
    case Message::kCommunicateQun: {
        const auto qun = CD_QunManager::getQunByQid(id);
        const auto member = qun ? CD_QunUserManager::getQunUserByUid(message.memberUid, id) : nullptr;
        return QStringLiteral("消息转自于群") + forwardOriginSuffix(qun, qun ? qun->qun_name() : QString(), member);
    }
    case Message::kCommunicateAnnouncement: {
        // The organisation is the one the announcement reached; its member is the sender.
        const AnnouncementModel* ann = message.announcementModel.get();
        // The announcement's own target wins, and the message's orgId serves only when no
        // announcement is attached.
        const QString orgId = ann ? ann->to_org_id : message.orgId;
        const auto org = CD_OrganizationManager::getOrganizationByOrgId(orgId);
        const auto member = org ? CD_OrganizationUserManager::getOrganizationUserByUid(message.memberUid, orgId)
                                : nullptr;
        QString suffix;
        // The stored member's name comes before the name written in the announcement.
        // forwardOriginSuffix does not fit, as it knows nothing of that second name.
        if (org && member) {
            suffix = QStringLiteral("[%1-%2]").arg(org->org_name(), member->displayName());
        } else if (ann) {
            // With an announcement attached but no stored member, both names must be present or
            // the suffix stays empty. The organisation alone is shown only for a message without
            // an announcement.
            if (org && !org->org_name().isEmpty() && !ann->user_text.isEmpty())
                suffix = QStringLiteral("[%1-%2]").arg(org->org_name(), ann->user_text);
        } else if (org) {
            suffix = QStringLiteral("[%1]").arg(org->org_name());
        }
        return QStringLiteral("消息转自于公告") + suffix;
    }
    case Message::kCommunicateActivity: {
        // An activity has no member list of its own here: the sender is looked up in the
        // organisation that created it, and the title serves as the place name.
        const auto activity = CD_ActivityManager::getActivityByActivityId(id);
        const auto member = activity ? CD_OrganizationUserManager::getOrganizationUserByUid(
                                           message.memberUid, activity->create_org_id())
                                     : nullptr;
        return QStringLiteral("消息转自于活动") +
               forwardOriginSuffix(activity, activity ? activity->title() : QString(), member);
    }
    default:
        // Other kinds of conversation have no origin text, and callers get a null string.
        return QString();
    }
}

// --- Traffic counters ---

namespace {

Q_LOGGING_CATEGORY(lcShareTraffic, "pellion.sharemethods.traffic")

// Sums the link counters of the interfaces that are up and running and that `take` accepts,
// in 32-bit arithmetic like the counters themselves.
template <typename Take>
float sumInterfaceBytes(Take take) {
    ifaddrs* list = nullptr;
    // A failed query gives 0, the same answer as no traffic, and leaves no list to free.
    if (getifaddrs(&list) != 0) return 0;
    quint32 received = 0;
    quint32 sent = 0;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // getifaddrs lists an interface once for each of its addresses. On Linux the AF_PACKET
        // entry is the one that carries the link counters, so taking only that one avoids counting
        // an interface twice. ifa_addr may be null and has to be tested first.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET || !entry->ifa_data) continue;
        // Both flags must be set. An interface that goes down drops out of the sum, so the total
        // can fall between two calls.
        if ((entry->ifa_flags & (IFF_UP | IFF_RUNNING)) != (IFF_UP | IFF_RUNNING)) continue;
        const QString name = QString::fromLocal8Bit(entry->ifa_name);
        if (!take(name)) continue;
        const auto* stats = static_cast<const rtnl_link_stats*>(entry->ifa_data);
        // Unsigned addition wraps at 2^32: 4294967290 plus 10 gives 4. A caller comparing two
        // readings has to expect a smaller second one.
        received += stats->rx_bytes;
        sent += stats->tx_bytes;
        // These are the running totals up to this interface, not its own counters.
        qCDebug(lcShareTraffic, "%s :iBytes is %u, oBytes is %u", entry->ifa_name, received, sent);
    }
    // stats and ifa_name point into this list, so it may be freed only after the loop.
    freeifaddrs(list);
    // A float holds whole numbers exactly only up to 16777216, so larger totals are rounded:
    // 16777217 becomes 16777216.
    return static_cast<float>(static_cast<quint32>(received + sent));
}

}  // namespace

float ShareMethodsClient::getGprs3GFlowIOBytes() {
    // The name must match exactly. The result is 0 when no such interface is up and running.
    return sumInterfaceBytes([](const QString& name) { return name == QStringLiteral("pdp_ip0"); });
}

float ShareMethodsClient::getInterfaceBytes() {
    // Loopback is left out because each byte on it would count as both sent and received. The test
    // is on the prefix, so any other name starting with "lo" is skipped too. All remaining
    // interfaces are added together, pdp_ip0 included.
    return sumInterfaceBytes([](const QString& name) { return !name.startsWith(QStringLiteral("lo")); });
}
