// The pages of a one-to-one, organisation or qun conversation: the local page at once, the
// server's page when the local one may be incomplete, each handed to the chat screens. And
// the pages of an organisation's announcement board, filed with the announcement store.
#include <QtCore/QLoggingCategory>

#include "foundation/PNDictionaryExtension.h"
#include "foundation/PNNotificationCenter.h"
#include "foundation/PNUserDefaults.h"
#include "GetData.h"
#include "GetDataHooks.h"
#include "GetDataPushCalls.h"
#include "stores/CD_Message.h"
#include "stores/CD_MessageManager.h"
#include "stores/ChatTables.h"
#include "client/Media/RecordBase.h"
#include "foundation/Json.h"
#include "foundation/Reachability.h"

// Serves paged history in two flows that both end in postPageNotification. A chat page is read
// from the local tables and posted, then usually requested from the server; the reply handler
// builds a Message per entry, stores it, saves the page's summary and posts a second time. That
// saved summary is what lets a later first-page call stop after the local read. An announcement
// page has no local step: rows are saved through the hooks as the reply is read, and bubbles are
// built from those same rows. Screens must therefore accept two posts for one chat request.
Q_DECLARE_LOGGING_CATEGORY(lcGetData)

namespace {

const QString kPageFailText = QStringLiteral("请求失败，请重试！");

// What differs between the conversation kinds when a page is fetched. A kind needs a row in the
// table below, or getMessagesListBy_u_org_qun_Id returns without doing anything.
struct ChatPageKind {
    int communicateType;
    // The request parameter that carries the conversation id.
    const char* idKey;
    const char* route;
    // Used three ways: the limit of the local read, the page_size sent to the server, and the
    // entry count below which a reply counts as the last page.
    int pageSize;
    // The key, together with the conversation id, under which the page summary is saved and looked
    // up.
    int category;
};

constexpr ChatPageKind kChatPageKinds[] = {
    {Message::kCommunicateUser, "opt_uid", "api.msgHandler.get_o2o_msg_list_by_page", 10, 2},
    {Message::kCommunicateOrganization, "org_id", "api.msgHandler.get_org_msg_list_by_page", 20,
     4},
    {Message::kCommunicateQun, "qid", "api.msgHandler.get_qun_msg_list_by_page", 20, 8},
};

// Returns a pointer into the constant table, so it stays valid for good; null means the kind has
// no pages and has to be checked by the caller.
const ChatPageKind* chatPageKind(int communicateType) {
    for (const ChatPageKind& kind : kChatPageKinds)
        if (kind.communicateType == communicateType) return &kind;
    return nullptr;
}

QList<MessagePtr> localChatPage(int communicateType, const QString& id, const ChatPageKey& before,
                                qint64 pageSize) {
    switch (communicateType) {
    case Message::kCommunicateUser:
        return UserChat::getUserMessagesByFriendUid(id, before, pageSize);
    case Message::kCommunicateOrganization:
        return OrgMemberChat::getOrganizationMessagesByOrgId(id, before, pageSize);
    // Everything else is read as a qun, so the caller must first have turned away unknown kinds
    // with chatPageKind.
    default:
        return QunMemberChat::getQunMessagesByQid(id, before, pageSize);
    }
}

// The content kind of a server message type, and whether this version knows it.
quint64 pageContentType(qint64 type, bool* known) {
    *known = true;
    // Several server types share one content kind: 10, 21 and 26 all give a picture, for example.
    switch (type) {
    case 2: case 19: case 24: return Message::kContentText;
    case 10: case 21: case 26: return Message::kContentPicture;
    case 6: case 20: case 25: return Message::kContentVoice;
    case 49: case 50: case 51: return Message::kContentVideo;
    case 8: case 22: case 27: return Message::kContentFile;
    // An unknown type is still given a usable kind, so the message can be stored and shown; the
    // cleared flag makes the caller replace its text with kUnsupportedMessageText.
    default: *known = false; return Message::kContentText;
    }
}

// Off mobile data the answer is yes without looking at the setting; on mobile data the user's
// setting decides, with false as the fallback.
bool pageAutoDownload() {
    if (!platform::Reachability::shared().isReachableViaWWAN()) return true;
    return PNUserDefaults::boolForKey(QStringLiteral("allowAutoDownloadPictureAndAudioIn2G3G"),
                                      false);
}

constexpr int kAnnouncementPageSize = 5;
const QString kAnnouncementPageRoute =
    QStringLiteral("api.noticeBoardHandler.get_org_notice_board_list");

// Announcements have their own type numbers, so pageContentType cannot be used here. An unlisted
// type becomes text, with no flag to tell the caller.
quint64 announcementContentType(qint64 type) {
    switch (type) {
    case 37: return Message::kContentVoice;
    case 38: return Message::kContentPicture;
    case 89: return Message::kContentFile;
    default: return Message::kContentText;
    }
}

// The bubble of a stored announcement row; the texts and addresses come from its JSON.
MessagePtr announcementBubble(const QVariantMap& row, const QString& fileUrl,
                              double audioLength, bool autoDownload, const QString& me) {
    using namespace PNDictionary;
    // Text that does not parse gives an empty map, so a damaged row yields a bubble with empty
    // texts instead of stopping the page.
    const QVariantMap info =
        platform::Json::parseObject(stringForKey(row, QStringLiteral("announcementInfo")).toUtf8())
            .value_or(QVariantMap());
    // An empty putUid is never taken as the user's own, even if the user's uid is empty too.
    const QString putUid = stringForKey(row, QStringLiteral("putUid"));
    MessagePtr m = Message::initWithMessageId(
        stringForKey(row, QStringLiteral("notice_board_id")), 0,
        stringForKey(row, QStringLiteral("belongId")), !putUid.isEmpty() && putUid == me,
        quint64(integerForKey(row, QStringLiteral("contentType"))),
        stringForKey(info, QStringLiteral("org_notice_board_content")),
        stringForKey(info, QStringLiteral("original_img_url")),
        stringForKey(info, QStringLiteral("breviary_img_url")),
        stringForKey(info, QStringLiteral("voice_url")), fileUrl,
        stringForKey(info, QStringLiteral("description_content")),
        stringForKey(info, QStringLiteral("description_color")),
        doubleForKey(row, QStringLiteral("announcementTimestamp")), true,
        boolForKey(row, QStringLiteral("isSend")), boolForKey(row, QStringLiteral("isFailed")),
        audioLength);
    m->communicateType = Message::kCommunicateOrganization;
    // The conversation id of the bubble is the organisation, so the author has to be kept
    // separately.
    m->memberUid = putUid;
    m->autoDownload = autoDownload;
    m->isAnnouncement = true;
    return m;
}

// The playing time of an unsent announcement's recording, named by its "voice_url".
double unsentAnnouncementAudioLength(const QVariantMap& row) {
    const QVariantMap info = platform::Json::parseObject(
        PNDictionary::stringForKey(row, QStringLiteral("announcementInfo")).toUtf8())
                                 .value_or(QVariantMap());
    const QString voice = PNDictionary::stringForKey(info, QStringLiteral("voice_url"));
    // Announcements without a recording have no playing time, and no file is looked up for them.
    if (voice.isEmpty()) return 0;
    // The value may be a path inside the cache or only a file name; a name is turned into a path
    // before the file is measured.
    return GetData::voiceFileDuration(RecordBase::isInsideCache(voice)
                                          ? voice
                                          : RecordBase::getPathByFileName(voice));
}

// Tests the type the value arrived with, not whether it could be converted: a missing value or a
// number sent as text, such as "1700", is refused.
bool isPageNumber(const QVariant& v) {
    const int t = v.typeId();
    return t == QMetaType::Double || t == QMetaType::Int || t == QMetaType::LongLong ||
           t == QMetaType::UInt || t == QMetaType::ULongLong;
}

// A page for the screens: {"1" (nothing older) or "0": the messages}, with the conversation
// in the user info so that a screen can drop a late page of a chat it has left.
void postPageNotification(const QString& name, const QList<MessagePtr>& messages,
                          bool loadOver, int communicateType, const QString& conversationId) {
    QVariantList page;
    page.reserve(messages.size());
    // Null messages are skipped and the order is kept. An empty page is still posted, because its
    // key alone tells the screen whether older messages remain.
    for (const MessagePtr& m : messages)
        if (m) page.append(QVariant::fromValue(m));
    const QVariantMap object{{loadOver ? QStringLiteral("1") : QStringLiteral("0"), page}};
    const QVariantMap userInfo{{GetData::kPageCommunicateTypeKey, communicateType},
                               {GetData::kPageConversationIdKey, conversationId}};
    PNNotificationCenter::postNotificationInMainName(name, object, userInfo);
}

}  // namespace

void GetData::postMessagePage(const QList<MessagePtr>& messages, bool loadOver,
                              int communicateType, const QString& conversationId) {
    postPageNotification(kPostChatMessagesListToUI, messages, loadOver, communicateType,
                         conversationId);
}

// The local read is positioned by `before`, the server request by pageIndex; neither is derived
// from the other, so the caller has to keep them in step.
void GetData::getMessagesListBy_u_org_qun_Id(const QString& id, qint64 pageIndex,
                                             int communicateType, const ChatPageKey& before) {
    const ChatPageKind* kind = chatPageKind(communicateType);
    // Nothing is posted in this case, so a screen gets no answer to wait for.
    if (!kind || id.isEmpty()) return;

    const QList<MessagePtr> local = localChatPage(communicateType, id, before, kind->pageSize);
    // An empty local page is not posted; the first thing the screen then hears is the server's
    // page or the failure alert.
    if (!local.isEmpty()) {
        // Even a short local page is posted as not the last, since only the server's reply can
        // tell that nothing older exists.
        postMessagePage(local, false, communicateType, id);
        // Only the first page can be answered from the table alone; later pages go to the server
        // each time.
        if (pageIndex == 0) {
            // Skip the server only when its last page is exactly what the table holds.
            const auto info = CD_MessagePageInfoManager::getMsgPageInfoByCategory(kind->category, id);
            // begin_time is matched with the last local message and end_time with the first, which
            // expects the local page newest first. If a saved one-to-one page had 10 messages and
            // the table gives the same 10, the request is skipped; one newer message moves the
            // first timestamp, the check fails and the server is asked. Without a saved summary
            // the server is asked as well.
            if (info && info->begin_time() == local.last()->msgTimestamp &&
                info->end_time() == local.first()->msgTimestamp &&
                info->msg_count() == local.size())
                return;
        }
    }

    const QVariantMap params{{QStringLiteral("my_uid"), myUid()},
                             {QLatin1String(kind->idKey), id},
                             {QStringLiteral("page_index"), pageIndex},
                             {QStringLiteral("page_size"), kind->pageSize}};
    const int category = kind->category;
    const int pageSize = kind->pageSize;
    // A page that does not come (refused, no reply in time, no link) is told in the alert.
    request(
        QLatin1String(kind->route), params, RequestOptions{},
        [this, id, communicateType, category, pageSize](const QVariantMap& reply) {
            using namespace PNDictionary;
            // A reply lacking data or msg_list reads as an empty list, which is posted below as an
            // empty last page.
            const QVariantMap data = reply.value(QStringLiteral("data")).toMap();
            const QVariantList list = data.value(QStringLiteral("msg_list")).toList();
            // Read once per reply, so that all messages of the page get the same download choice.
            const bool autoDownload = pageAutoDownload();
            const QString me = myUid();
            QList<MessagePtr> messages;
            for (const QVariant& entry : list) {
                const QVariantMap e = entry.toMap();
                const QString msgId = stringForKey(e, QStringLiteral("msg_id"));
                // An entry that cannot be stored under an id and a time is left out, so it
                // overwrites nothing stored.
                if (msgId.isEmpty() || !isPageNumber(e.value(QStringLiteral("time")))) continue;
                bool known = true;
                const quint64 contentType =
                    pageContentType(integerForKey(e, QStringLiteral("type")), &known);
                QString text;
                // The text slot depends on the kind: a notice for an unknown type, the file's name
                // for a file, the content for the rest.
                if (!known) text = kUnsupportedMessageText;
                else if (contentType == Message::kContentFile) text = stringForKey(e, QStringLiteral("name"));
                else text = stringForKey(e, QStringLiteral("content"));
                bool isRead = false;
                // The read mark of a voice message is taken from the stored copy, so that fetching
                // the page again does not turn a voice already heard back to unheard. One not
                // stored yet starts as unread.
                if (known && contentType == Message::kContentVoice) {
                    if (const MessagePtr stored = getMessageFromDB(communicateType, msgId))
                        isRead = stored->isRead;
                }
                const QString sender = stringForKey(e, QStringLiteral("my_uid"));
                // The picture address slot carries the video's address for a video. The fixed true
                // and false after the read mark say that a message from the server was sent and
                // did not fail.
                MessagePtr m = Message::initWithMessageId(
                    msgId, intForKey(e, QStringLiteral("msg_seq")), id,
                    !sender.isEmpty() && sender == me, contentType, text,
                    contentType == Message::kContentVideo && known
                        ? stringForKey(e, QStringLiteral("video_url"))
                        : stringForKey(e, QStringLiteral("image_url")),
                    stringForKey(e, QStringLiteral("thumbnail_image_url")),
                    stringForKey(e, QStringLiteral("sound_url")),
                    stringForKey(e, QStringLiteral("file_url")),
                    stringForKey(e, QStringLiteral("text")),
                    stringForKey(e, QStringLiteral("color")),
                    doubleForKey(e, QStringLiteral("time")), isRead, true, false,
                    boolForKey(e, QStringLiteral("is_share_msg")),
                    stringForKey(e, QStringLiteral("from_msg_description")),
                    doubleForKey(e, QStringLiteral("audio_length")));
                m->communicateType = communicateType;
                // Set before the message is stored below: the messages reach the screens together,
                // as one page, and not one at a time.
                m->needRefreshToUI = false;
                m->autoDownload = autoDownload;
                // In an organisation or qun the conversation id does not tell who wrote the
                // message, so the sender is kept beside it.
                if (communicateType != Message::kCommunicateUser) m->memberUid = sender;
                refreshMessageDBOrNotToUI(m);
                messages.append(m);
            }
            // Saves the summary that the first-page check above compares with the table on a later
            // call.
            if (const auto info = CD_MessagePageInfoManager::saveWithCategory(category, id, data))
                info->save();
            // Counts the server's entries, not the messages built from them, so that a skipped
            // entry does not end the history early: 20 organisation entries with one skipped give
            // 19 messages, yet 20 < 20 is false and the page is posted as "0". With 7 entries it
            // is posted as "1".
            postMessagePage(messages, list.size() < pageSize, communicateType, id);
        },
        GetDataPush::alertFailure(kPageFailText));
}

// Posts once, after the reply; a different conversation kind or an empty organisation id ends the
// call without a request.
void GetData::getAnnouncementsListByBelongId(const QString& orgId, qint64 pageIndex,
                                             int communicateType) {
    if (communicateType != Message::kCommunicateOrganization || orgId.isEmpty()) return;
    // This route takes its paging values as decimal text.
    const QVariantMap params{{QStringLiteral("my_uid"), myUid()},
                             {QStringLiteral("org_id"), orgId},
                             {QStringLiteral("page_index"), QString::number(pageIndex)},
                             {QStringLiteral("page_size"), QString::number(kAnnouncementPageSize)}};
    // A page that does not come leaves the list as it is.
    request(kAnnouncementPageRoute, params, RequestOptions{}, [this, orgId, pageIndex](const QVariantMap& reply) {
        using namespace PNDictionary;
        const QVariantList list = reply
                                      .value(QStringLiteral("data"))
                                      .toMap()
                                      .value(QStringLiteral("org_notice_board_list"))
                                      .toList();
        // Taken when the reply arrives, and the same set serves both the saving and the look-up of
        // failed rows.
        const GetDataHooks hooks = GetDataHooks::current();
        const bool autoDownload = pageAutoDownload();
        const QString me = myUid();
        QList<MessagePtr> bubbles;
        for (const QVariant& entry : list) {
            const QVariantMap e = entry.toMap();
            const QString id = stringForKey(e, QStringLiteral("org_notice_board_id"));
            // Without its id an entry could only overwrite or duplicate: it is left out.
            if (id.isEmpty()) continue;
            // The whole entry is kept as JSON in announcementInfo, because announcementBubble
            // reads the texts and addresses from there. Fresh and stored announcements thus become
            // bubbles the same way.
            const QVariantMap row{
                {QStringLiteral("notice_board_id"), id},
                {QStringLiteral("putUid"), stringForKey(e, QStringLiteral("my_uid"))},
                {QStringLiteral("belongId"), stringForKey(e, QStringLiteral("org_id"))},
                {QStringLiteral("contentType"),
                 announcementContentType(integerForKey(e, QStringLiteral("type")))},
                {QStringLiteral("announcementInfo"), platform::Json::toText(e)},
                {QStringLiteral("announcementTimestamp"),
                 doubleForKey(e, QStringLiteral("org_notice_board_create_time"))},
                {QStringLiteral("communicateType"), Message::kCommunicateOrganization},
                {QStringLiteral("isRead"), true},
                {QStringLiteral("isSend"), true},
                {QStringLiteral("isFailed"), false}};
            hooks.saveAnnouncementRow(row);
            // The file address and audio length have no column of their own in the row, so they
            // are handed over directly from the entry.
            bubbles.append(announcementBubble(row, stringForKey(e, QStringLiteral("file_url")),
                                              doubleForKey(e, QStringLiteral("audio_length")),
                                              autoDownload, me));
        }
        // The user's announcements that failed to send are added to the first page only, after the
        // server's; adding them to each page would repeat them.
        if (pageIndex == 0) {
            for (const QVariant& failed :
                 hooks.getFailedAnnouncementRows(orgId, Message::kCommunicateOrganization)) {
                const QVariantMap row = failed.toMap();
                // A failed row is given no file address, and its playing time is measured from the
                // local recording instead of taken from a server entry.
                bubbles.append(announcementBubble(row, QString(), unsentAnnouncementAudioLength(row),
                                                  autoDownload, me));
            }
        }
        postPageNotification(kPostAnnouncementsListToUI, bubbles,
                             bubbles.size() < kAnnouncementPageSize,
                             Message::kCommunicateOrganization, orgId);
    }, FailurePolicy::silent());
}
