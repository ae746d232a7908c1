/*
 * Creates chat message records and writes their download state to the chat tables. A pushed notice
 * is first matched by its route, which fixes the kind of conversation and of content; its fields
 * are then read accordingly and passed to the longer factory, which builds on the shorter one.
 * Both factories leave communicateType unset, and it must be set before setMsgFileIsDownload,
 * which picks the table by it. Provisional ids draw on a counter shared by the whole process;
 * otherwise no state is kept here.
 */
#include "Message.h"

#include <atomic>

#include "foundation/PNDictionaryExtension.h"
#include "foundation/PNUserDefaults.h"
#include "CD_OrganizationManager.h"
#include "CD_QunManager.h"
#include "ChatTables.h"
#include "foundation/Clock.h"
#include "foundation/Reachability.h"

namespace {

// The three families of pushed chat routes, by content kind.
struct ChatNoticeRoute {
    const char* route;
    int communicateType;
    quint64 contentType;
};

// The route alone decides both kinds; the notice body is not asked for them. A new route needs an
// entry here, and also a branch in initWithChatNotice if its content sits under another key.
constexpr ChatNoticeRoute kChatNoticeRoutes[] = {
    {"notify_text_msg", Message::kCommunicateUser, Message::kContentText},
    {"notify_org_text_msg", Message::kCommunicateOrganization, Message::kContentText},
    {"notify_qun_text_msg", Message::kCommunicateQun, Message::kContentText},
    {"notify_pic_msg", Message::kCommunicateUser, Message::kContentPicture},
    {"notify_org_pic_msg", Message::kCommunicateOrganization, Message::kContentPicture},
    {"notify_qun_pic_msg", Message::kCommunicateQun, Message::kContentPicture},
    {"notify_sound_msg", Message::kCommunicateUser, Message::kContentVoice},
    {"notify_org_sound_msg", Message::kCommunicateOrganization, Message::kContentVoice},
    {"notify_qun_sound_msg", Message::kCommunicateQun, Message::kContentVoice},
    {"notify_file_msg", Message::kCommunicateUser, Message::kContentFile},
    {"notify_org_file_msg", Message::kCommunicateOrganization, Message::kContentFile},
    {"notify_qun_file_msg", Message::kCommunicateQun, Message::kContentFile},
    {"notify_video_msg", Message::kCommunicateUser, Message::kContentVideo},
    {"notify_org_video_msg", Message::kCommunicateOrganization, Message::kContentVideo},
    {"notify_qun_video_msg", Message::kCommunicateQun, Message::kContentVideo},
};

// Atomic, so sends from different threads get different numbers. It starts at 0 in each run and
// wraps after 2^32 ids; the time in the id separates those cases.
std::atomic<quint32> gProvisionalCounter{0};

}  // namespace

MessagePtr Message::initWithMessageId(
    const QString& messageId, int messageSeq, const QString& u_org_qun_Id, bool isMyMessage,
    quint64 contentType, const QString& textContent, const QString& image_url,
    const QString& thumbnail_image_url, const QString& sound_url, const QString& file_url,
    const QString& audioText, const QString& description_color, double msgTimestamp,
    bool isRead, bool isSend, bool isFailed, double audio_length) {
    auto m = std::make_shared<Message>();
    m->messageId = messageId;
    m->messageSeq = messageSeq;
    m->u_org_qun_Id = u_org_qun_Id;
    m->isMyMessage = isMyMessage;
    m->contentType = contentType;
    m->textContent = textContent;
    m->image_url = image_url;
    m->thumbnail_image_url = thumbnail_image_url;
    m->sound_url = sound_url;
    m->file_url = file_url;
    // Callers may pass a null text when there is no caption, as initWithChatNotice does for text
    // messages; readers of the record then find an empty text instead.
    m->audioText = audioText.isNull() ? QStringLiteral("") : audioText;
    m->description_color = description_color;
    m->msgTimestamp = msgTimestamp;
    m->isRead = isRead;
    m->isSend = isSend;
    m->isFailed = isFailed;
    m->audio_length = audio_length;
    m->needRefreshToUI = true;
    m->autoDownload = true;
    m->is_share_msg = false;
    m->from_msg_description = QStringLiteral("");
    return m;
}

MessagePtr Message::initWithMessageId(
    const QString& messageId, int messageSeq, const QString& u_org_qun_Id, bool isMyMessage,
    quint64 contentType, const QString& textContent, const QString& image_url,
    const QString& thumbnail_image_url, const QString& sound_url, const QString& file_url,
    const QString& audioText, const QString& description_color, double msgTimestamp,
    bool isRead, bool isSend, bool isFailed, bool isShareMsg, const QString& fromDesc,
    double audio_length) {
    // audio_length stands last in both overloads, after the two sharing arguments in this one, so
    // the number of arguments decides which is called.
    MessagePtr m = initWithMessageId(messageId, messageSeq, u_org_qun_Id, isMyMessage,
                                     contentType, textContent, image_url, thumbnail_image_url,
                                     sound_url, file_url, audioText, description_color,
                                     msgTimestamp, isRead, isSend, isFailed, audio_length);
    // Set after the call because the shorter factory has just reset both fields to their unshared
    // values.
    m->is_share_msg = isShareMsg;
    m->from_msg_description = fromDesc.isEmpty() ? QStringLiteral("") : fromDesc;
    return m;
}

// Works in three steps: find the route, settle the conversation the message belongs to, then read
// the content by kind. The group check comes before the record is built, so a notice for an
// unknown organisation or qun ends early with null. Nothing is written to a chat table here;
// storing the record is left to the caller.
MessagePtr Message::initWithChatNotice(
    const QString& route, const QVariantMap& content, const QString& myUid,
    const std::function<bool(int communicateType, const QString& id)>& groupStored) {
    const ChatNoticeRoute* kind = nullptr;
    for (const ChatNoticeRoute& r : kChatNoticeRoutes) {
        // The whole route must match, case included. When no entry does, kind stays null and the
        // notice is refused below.
        if (route == QLatin1String(r.route)) {
            kind = &r;
            break;
        }
    }
    if (!kind) return nullptr;

    using namespace PNDictionary;
    const QString sender = stringForKey(content, QStringLiteral("my_uid"));
    // In a one-to-one chat the conversation bears the sender's id; for the group kinds it is
    // replaced by the group's own id.
    QString conversationId = sender;
    if (kind->communicateType == kCommunicateOrganization) {
        conversationId = stringForKey(content, QStringLiteral("org_id"));
        // A given groupStored replaces the store lookup entirely: if it answers false, the stores
        // are not asked as a second opinion.
        if (groupStored ? !groupStored(kCommunicateOrganization, conversationId)
                        : !CD_OrganizationManager::getOrganizationByOrgId(conversationId))
            return nullptr;
    } else if (kind->communicateType == kCommunicateQun) {
        conversationId = stringForKey(content, QStringLiteral("qid"));
        if (groupStored ? !groupStored(kCommunicateQun, conversationId) : !CD_QunManager::getQunByQid(conversationId))
            return nullptr;
    }

    const bool isText = kind->contentType == kContentText;
    const bool isVideo = kind->contentType == kContentVideo;
    // Files and videos never arrive as shares.
    const bool mayBeShared = kind->contentType != kContentFile && !isVideo;
    // The field's meaning depends on the kind: the words of a text message, the address of a
    // video, and the name for pictures, voice and files.
    QString textContent;
    if (isText) {
        textContent = stringForKey(content, QStringLiteral("content"));
    } else if (isVideo) {
        textContent = stringForKey(content, QStringLiteral("video_url"));
    } else {
        textContent = stringForKey(content, QStringLiteral("name"));
    }
    // The caption travels in the audioText argument for all kinds but text, not just for voice.
    const QString caption = isText ? QString() : stringForKey(content, QStringLiteral("text"));
    const QString colour = isText ? QString() : stringForKey(content, QStringLiteral("color"));

    // A received message starts as unread, sent and not failed, which is what false, true, false
    // stand for. The null test on the sender matters because two null QStrings compare equal:
    // without it, a notice lacking my_uid would count as one's own whenever myUid is null too. The
    // time is passed on unscaled.
    MessagePtr m = initWithMessageId(
        stringForKey(content, QStringLiteral("msg_id")),
        intForKey(content, QStringLiteral("msg_seq")), conversationId,
        !sender.isNull() && sender == myUid, kind->contentType, textContent,
        stringForKey(content, QStringLiteral("image_url")),
        stringForKey(content, QStringLiteral("thumbnail_image_url")),
        stringForKey(content, QStringLiteral("sound_url")),
        stringForKey(content, QStringLiteral("file_url")), caption, colour,
        doubleForKey(content, QStringLiteral("time")), false, true, false,
        mayBeShared && boolForKey(content, QStringLiteral("is_share_msg")),
        mayBeShared ? stringForKey(content, QStringLiteral("from_msg_description")) : QString(),
        doubleForKey(content, QStringLiteral("audio_length")));
    // For a video both textContent and image_url hold video_url, so an image_url in the notice is
    // overwritten.
    if (isVideo) m->image_url = textContent;
    m->communicateType = kind->communicateType;
    // The conversation id names the group here, so the sender has to be kept separately.
    if (kind->communicateType != kCommunicateUser) m->memberUid = sender;
    // The factory has already allowed automatic download; it is withdrawn on a cellular connection
    // unless the setting permits it, and an unset setting counts as no. The choice is made once,
    // on arrival, and a later change of network doesn't alter this record.
    if (platform::Reachability::shared().isReachableViaWWAN() &&
        !PNUserDefaults::boolForKey(QStringLiteral("allowAutoDownloadPictureAndAudioIn2G3G"),
                                    false)) {
        m->autoDownload = false;
    }
    return m;
}

QString Message::provisionalMessageId(int communicateType, const QString& conversationId) {
    // Milliseconds and a per-process counter: whole seconds alone let two sends in one
    // second share an id, and the second overwrote the first in the chat table.
    const quint32 n = gProvisionalCounter.fetch_add(1, std::memory_order_relaxed);
    // For example, kind 1, conversation u7, time 1700000000123 and counter 4 give
    // 1_u7_1700000000123_4.
    return QStringLiteral("%1_%2_%3_%4")
        .arg(communicateType)
        .arg(conversationId)
        .arg(platform::nowMs())
        .arg(n);
}

// The record changes first and keeps the new value even if the table write fails, so false doesn't
// mean that the flag is unchanged. The row is looked up by messageId, which must therefore be the
// id the message is stored under.
bool Message::setMsgFileIsDownload(bool downloaded) {
    fileIsDownloaded = downloaded;
    switch (communicateType) {
    case kCommunicateUser:
        return UserChat::setMsgFileIsDownload(downloaded, messageId);
    case kCommunicateOrganization:
        return OrgMemberChat::setMsgFileIsDownload(downloaded, messageId);
    case kCommunicateQun:
        return QunMemberChat::setMsgFileIsDownload(downloaded, messageId);
    // Reached by announcements, activities and discussion groups, and by a record whose
    // communicateType is still 0.
    default:
        return false;
    }
}
