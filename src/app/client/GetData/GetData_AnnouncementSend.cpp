// Sending a failed announcement of an organisation's board again: its request by content kind,
// the server's answer, and the failure mark its stored row gets from the time-out. The stored
// rows live in the announcement store, reached through the session's hooks.
#include <QtCore/QLoggingCategory>

#include "foundation/PNDictionaryExtension.h"
#include "GetData.h"
#include "GetDataHooks.h"
#include "GetData_SendSupport.h"
#include "foundation/RtData.h"
#include "client/Media/RecordBase.h"
#include "uikit/PNImageCache.h"
#include "foundation/Dispatch.h"
#include "foundation/Json.h"

Q_DECLARE_LOGGING_CATEGORY(lcGetData)

namespace {

const QString kAnnouncementThumbKeySuffix = QStringLiteral("_thumb");

// The board's route for a content kind; empty when the kind cannot be published.
QString announcementResendRoute(int communicateType, quint64 contentType) {
    if (communicateType != Message::kCommunicateOrganization) return {};
    switch (contentType) {
    case Message::kContentText:
        return QStringLiteral("api.noticeBoardHandler.add_org_notice_board_text");
    case Message::kContentPicture:
        return QStringLiteral("api.noticeBoardHandler.add_org_notice_board_pic");
    case Message::kContentVoice:
        return QStringLiteral("api.noticeBoardHandler.add_org_notice_board_voice");
    default: return {};
    }
}

// The announcement form of the request: the same media a chat message carries, under the
// board's names. Reads files: off the main thread.
bool fillAnnouncementParams(const Message& m, const chatsend::PictureSource& picture,
                            QVariantMap& params) {
    QVariantMap chat;
    if (!chatsend::fillChatParams(m, picture, chat)) return false;
    const auto put = [&params](const char* key, const QVariant& v) {
        params.insert(QLatin1String(key), v);
    };
    if (m.contentType == Message::kContentText) {
        put("org_notice_board_content", m.textContent);
        return true;
    }
    put("org_notice_board_content", chat.value(QStringLiteral("content")));
    put("description_content", m.audioText);
    put("description_color", m.description_color);
    put("file_name", m.textContent);
    put("file_size", chat.value(QStringLiteral("size")));
    if (m.contentType == Message::kContentVoice)
        put("audio_length", chat.value(QStringLiteral("audio_length")));
    return true;
}

// The local recording or picture goes once it is kept under the server's address, never
// when there is no such address or it names the same file.
void dropAnnouncementLocalMedia(const Message& m, const QString& voiceUrl,
                                const QString& pictureUrl) {
    if (m.contentType == Message::kContentVoice) {
        const QString from = chatsend::recordingPath(m);
        if (!from.isEmpty() && !voiceUrl.isEmpty() &&
            RecordBase::getPathByFileName(voiceUrl) != from)
            RecordBase::deleteFileAtPath(from);
    } else if (m.contentType == Message::kContentPicture) {
        if (pictureUrl.isEmpty() || pictureUrl == m.textContent) return;
        PNImageCache::shared().removeImageForKey(m.textContent);
        PNImageCache::shared().removeImageForKey(m.textContent + kAnnouncementThumbKeySuffix);
    }
}

}  // namespace

void GetData::resendAnnouncementBy(const MessagePtr& message) {
    const QString route =
        announcementResendRoute(message->communicateType, message->contentType);
    // Nothing to send: the attempt's time-out marks the message failed.
    if (route.isEmpty()) return;
    if (!chatsend::mediaSendable(*message)) {
        finishAnnouncementAnswer(message, QVariant());
        return;
    }
    const QString now = chatsend::timeText(chatsend::nowMilliseconds());
    QVariantMap params{{QStringLiteral("my_uid"), myUid()},
                       {QStringLiteral("org_id"), message->u_org_qun_Id},
                       {QStringLiteral("create_time"), now},
                       {QStringLiteral("modify_time"), now}};
    const Message snapshot = *message;
    const chatsend::PictureSource picture = chatsend::pictureSource(snapshot);
    platform::runInPool([this, message, snapshot, picture, params, route]() mutable {
        if (!fillAnnouncementParams(snapshot, picture, params)) {
            platform::runOnMain([this, message] { finishAnnouncementAnswer(message, QVariant()); });
            return;
        }
        request(route, params, RequestOptions{}, chatsend::replyOrMessageTimeout([this, message](const QVariant& reply) {
            finishAnnouncementAnswer(message, reply);
        }));
    });
}

void GetData::finishAnnouncementAnswer(const MessagePtr& m, const QVariant& reply) {
    using namespace PNDictionary;
    const QVariantMap data = reply.toMap().value(QStringLiteral("data")).toMap();
    const QString boardId = stringForKey(data, QStringLiteral("org_notice_board_id"));
    // Without the server's id the stored row could only be lost: the answer counts as failed.
    if (!RtData::isSuccessReply(reply) || boardId.isEmpty()) {
        GetDataHooks::current().showAlertBy(kSendFailedText);
        m->isSend = true;
        m->isFailed = true;
        chatsend::postRefreshToCell(m);
        return;
    }
    const QString voiceUrl = stringForKey(data, QStringLiteral("voice_url"));
    const QString pictureUrl = stringForKey(data, QStringLiteral("original_img_url"));
    const QString thumbUrl = stringForKey(data, QStringLiteral("breviary_img_url"));
    chatsend::keepSentMedia(*m, {{QStringLiteral("sound_url"), voiceUrl},
                                 {QStringLiteral("image_url"), pictureUrl},
                                 {QStringLiteral("thumbnail_image_url"), thumbUrl}});

    const QVariant createTime = data.value(QStringLiteral("org_notice_board_create_time"));
    QVariantMap record{{QStringLiteral("my_uid"), myUid()}};
    if (m->communicateType == Message::kCommunicateOrganization) {
        record.insert(QStringLiteral("org_id"), m->u_org_qun_Id);
        record.insert(QStringLiteral("org_notice_board_content"), m->textContent);
        record.insert(QStringLiteral("org_notice_board_create_time"), createTime);
    }
    if (m->contentType != Message::kContentText) {
        // The caption and colour the message was made with, not the composer's current ones.
        record.insert(QStringLiteral("description_content"), m->audioText);
        record.insert(QStringLiteral("description_color"), m->description_color);
    }
    if (m->contentType == Message::kContentVoice) {
        record.insert(QStringLiteral("voice_url"), voiceUrl);
    } else if (m->contentType == Message::kContentPicture) {
        record.insert(QStringLiteral("original_img_url"), pictureUrl);
        record.insert(QStringLiteral("breviary_img_url"), thumbUrl);
    }
    const GetDataHooks hooks = GetDataHooks::current();
    hooks.deleteAnnouncementRow(m->messageId);
    const bool stored = hooks.saveAnnouncementRow(
        {{QStringLiteral("notice_board_id"), boardId},
         {QStringLiteral("putUid"), myUid()},
         {QStringLiteral("belongId"), m->u_org_qun_Id},
         {QStringLiteral("contentType"), qint64(m->contentType)},
         {QStringLiteral("announcementInfo"), platform::Json::toText(record)},
         {QStringLiteral("announcementTimestamp"), createTime.toDouble()},
         {QStringLiteral("communicateType"), m->communicateType},
         {QStringLiteral("isRead"), true},
         {QStringLiteral("isSend"), true},
         {QStringLiteral("isFailed"), false}});
    if (!stored) qCWarning(lcGetData) << "resent announcement not stored" << boardId;
    dropAnnouncementLocalMedia(*m, voiceUrl, pictureUrl);
    m->isSend = true;
    m->isFailed = false;
    m->succeedMessageId = boardId;
    chatsend::postRefreshToCell(m);
}

void GetData::markAnnouncementFailed(const Message& message) {
    const GetDataHooks hooks = GetDataHooks::current();
    QVariantMap row = hooks.getAnnouncementRow(message.messageId);
    if (row.isEmpty()) return;
    row.insert(QStringLiteral("isSend"), true);
    row.insert(QStringLiteral("isFailed"), true);
    hooks.saveAnnouncementRow(row);
}
