// Sending a chat message: the provisional message, its request by route and transport, the
// server's answer and the time-out of each attempt; with the pieces resending and forwarding
// share.
#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>

#include "foundation/PNDictionaryExtension.h"
#include "foundation/PNNotificationCenter.h"
#include "client/GetData/ShareMethodsClient.h"
#include "GetData.h"
#include "GetDataHooks.h"
#include "GetData_SendSupport.h"
#include "PNEnterInfo.h"
#include "foundation/RtData.h"
#include "stores/ChatTables.h"
#include "client/Data/Velaro/VelaroHooks.h"
#include "client/PNFileCache/Photo.h"
#include "client/Media/AudioConverter.h"
#include "client/Media/RecordBase.h"
#include "uikit/PNImageCache.h"
#include "foundation/Clock.h"
#include "foundation/Dispatch.h"
#include "foundation/TextValue.h"
#include "foundation/UserDefaults.h"

// A send first creates a provisional message under a local id, then arms its timer, fills the
// request in a pool job and sends it by HTTP or over the link. The answer comes back to the main
// thread, where finishChatAnswer either replaces the provisional row with one under the server's
// id or marks the message failed. The same message object is shared by the caller, the timer and
// the answer, and its isSend and isFailed flags tell the timer whether anything is left to do. The
// chatsend functions do the checks, parameters and media copies for first sends and resends alike,
// so a change there affects both.
Q_DECLARE_LOGGING_CATEGORY(lcGetData)

namespace {

constexpr double kBytesPerMegabyte = 1024.0 * 1024.0;
const QString kThumbSuffix = QStringLiteral("_thumb");

// These kinds carry a whole file as Base64 in their parameters and go by HTTP on a first send.
// Text and video carry only a string and go over the link.
bool isHttpContent(quint64 contentType) {
    return contentType == Message::kContentPicture || contentType == Message::kContentVoice ||
           contentType == Message::kContentFile;
}

// The whole file when it is there and within the send limit; nullopt otherwise.
std::optional<QByteArray> readSendableFile(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || info.size() > chatsend::sendFileMaxBytes())
        return std::nullopt;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    // Read no more than was checked, even if the file grew meanwhile.
    QByteArray bytes = f.read(info.size());
    // A file that shrank after the size check gives a short read, which counts as unreadable so
    // that no cut-off recording or file is sent.
    if (bytes.size() != info.size()) return std::nullopt;
    return bytes;
}

// Whole kilobytes, rounded down: 1536 bytes gives "1" and 1023 bytes gives "0".
QString kilobytesText(qint64 bytes) { return QString::number(bytes / 1024); }

// The picture as the server takes it, and its size in kilobytes. Off the main thread: it never
// touches the image cache, only what the main thread took from it.
bool pictureForSend(const chatsend::PictureSource& source, QString* text, QString* sizeKb) {
    const QFileInfo disk(source.diskPath);
    // The file's size decides even when the picture is also in memory, which matches the check in
    // mediaSendable.
    if (disk.isFile() && disk.size() > chatsend::sendFileMaxBytes()) return false;
    const QImage image = !source.inMemory.isNull() ? source.inMemory
                         : disk.isFile()           ? Photo::readImage(source.diskPath)
                                                   : QImage();
    // The outputs stay untouched up to here. The size is that of the file when there is one;
    // otherwise it is estimated from the text, since four Base64 characters stand for three bytes:
    // 4096 characters give 3072 bytes, so "3".
    if (image.isNull()) return false;
    *text = Photo::image2String(image);
    *sizeKb = kilobytesText(disk.isFile() ? disk.size() : qint64(text->size()) * 3 / 4);
    return !text->isEmpty();
}

// Only the fallback of keepSentMedia needs this, when the cached file could not be copied as it
// is. If the encoder fails, the result is whatever was written, possibly nothing.
QByteArray jpegData(const QImage& image) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 100);
    return data;
}

// Looks at the stored type, not at whether the value could be converted: a time sent as the string
// "1700000000000" is refused, while the same digits sent as a JSON number pass.
bool isJsonNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

}  // namespace

namespace chatsend {

QString conversationKey(int communicateType) {
    switch (communicateType) {
    case Message::kCommunicateUser: return QStringLiteral("opt_uid");
    case Message::kCommunicateOrganization: return QStringLiteral("org_id");
    case Message::kCommunicateQun: return QStringLiteral("qid");
    case Message::kCommunicateDiscussionGroup: return QStringLiteral("tag_group_id");
    default: return QString();
    }
}

bool updateChatRow(const Message& m) {
    switch (m.communicateType) {
    case Message::kCommunicateUser: return UserChat::updateUserMessageBy(m);
    case Message::kCommunicateOrganization: return OrgMemberChat::updateOrgMemberMessageBy(m);
    case Message::kCommunicateQun: return QunMemberChat::updateQunMemberMessageBy(m);
    default: return false;
    }
}

bool deleteChatRow(int communicateType, const QString& messageId) {
    switch (communicateType) {
    case Message::kCommunicateUser: return UserChat::deleteUserMessageByMessageId(messageId);
    case Message::kCommunicateOrganization:
        return OrgMemberChat::deleteOrgMemberMessageByMessageId(messageId);
    case Message::kCommunicateQun: return QunMemberChat::deleteQunMemberMessageByMessageId(messageId);
    default: return false;
    }
}

int newestMessageSeq(int communicateType, const QString& conversationId) {
    switch (communicateType) {
    case Message::kCommunicateUser: return UserChat::getTheUserNewestMessageSeqByUid(conversationId);
    case Message::kCommunicateOrganization:
        return OrgMemberChat::getTheOrganizationNewestMessageSeqByOrgId(conversationId);
    case Message::kCommunicateQun: return QunMemberChat::getTheQunNewestMessageSeqByQid(conversationId);
    default: return 0;
    }
}

double nowMilliseconds() { return double(platform::nowMs()); }

// Plain "%f" keeps every digit of a millisecond time: 1700000000000 becomes
// "1700000000000.000000". QString::number with its default format would shorten it to six
// significant digits with an exponent.
QString timeText(double ms) { return QString::asprintf("%f", ms); }

// The setting is read on each call, so a new value applies to the next check. A setting of "2.5"
// gives 2.5 * 1048576 = 2621440 bytes.
qint64 sendFileMaxBytes() {
    const QVariant v =
        platform::UserDefaults::standard().objectForKey(QStringLiteral("send_file_max_size"));
    double mb = v.isValid() ? platform::TextValue::doubleValue(v.toString()) : GetData::kDefaultSendFileMaxMb;
    // Written as a negated comparison so that NaN falls back to the default too, along with zero
    // and negative values.
    if (!(mb > 0)) mb = GetData::kDefaultSendFileMaxMb;
    return qint64(mb * kBytesPerMegabyte);
}

// Callers treat an empty result as no recording: mediaSendable and readSendableFile fail on it,
// and keepSentMedia copies nothing.
QString recordingPath(const Message& m) {
    if (!m.textContent.isEmpty()) return RecordBase::getPathByFileName(m.textContent);
    return RecordBase::isInsideCache(m.sound_url) ? m.sound_url : QString();
}

// An early check that spares a pool job for media that clearly cannot go out. It is no guarantee,
// since the file can change before the job reads it, so the fill functions check again. It asks
// the image cache about pictures and therefore belongs on the main thread.
bool mediaSendable(const Message& m) {
    auto fileOk = [](const QString& path) {
        const QFileInfo info(path);
        return !path.isEmpty() && info.isFile() && info.size() <= sendFileMaxBytes();
    };
    switch (m.contentType) {
    case Message::kContentVoice: return fileOk(recordingPath(m));
    case Message::kContentFile: return fileOk(m.file_url);
    case Message::kContentPicture: {
        PNImageCache& cache = PNImageCache::shared();
        const QFileInfo disk(cache.diskPathForKey(m.textContent));
        // A file on disk settles the matter alone; the copy in memory counts only when there is no
        // file.
        if (disk.isFile()) return disk.size() <= sendFileMaxBytes();
        return !cache.imageFromMemory(m.textContent).isNull();
    }
    // Text and video have no local file to check.
    default: return true;
    }
}

PictureSource pictureSource(const Message& m) {
    if (m.contentType != Message::kContentPicture) return {};
    PNImageCache& cache = PNImageCache::shared();
    // The path is filled in even when the picture is in memory, because pictureForSend takes the
    // size and the limit check from the file.
    return {cache.imageFromMemory(m.textContent), cache.diskPathForKey(m.textContent)};
}

// On false nothing has been added to the parameters, as each kind reads its media before the first
// put. The caller must then end the attempt through finishChatAnswer instead of sending.
bool fillChatParams(const Message& m, const PictureSource& picture, QVariantMap& params) {
    const auto put = [&params](const char* key, const QVariant& v) {
        params.insert(QLatin1String(key), v);
    };
    switch (m.contentType) {
    case Message::kContentText:
        put("text", m.textContent);
        // Returns before the shared lines at the end, which would overwrite "text" with the
        // caption.
        return true;
    case Message::kContentPicture: {
        QString text, size;
        if (!pictureForSend(picture, &text, &size)) return false;
        put("content", text);
        put("size", size);
        put("name", m.textContent);
        break;
    }
    case Message::kContentVoice: {
        const QString path = recordingPath(m);
        const auto bytes = readSendableFile(path);
        if (!bytes) return false;
        put("content", QString::fromLatin1(bytes->toBase64()));
        put("size", kilobytesText(bytes->size()));
        put("name", m.textContent);
        // The length is counted from the file itself, which is opened a second time for it, and
        // not taken from the message.
        put("audio_length", GetData::voiceFileDuration(path));
        break;
    }
    case Message::kContentVideo:
        put("content", m.textContent);
        put("name", QStringLiteral(""));
        break;
    case Message::kContentFile: {
        const auto bytes = readSendableFile(m.file_url);
        if (!bytes) return false;
        put("content", QString::fromLatin1(bytes->toBase64()));
        put("size", kilobytesText(bytes->size()));
        put("name", m.textContent);
        break;
    }
    default:
        return false;
    }
    // For media kinds "text" holds the caption and "color" its colour, while the media itself is
    // in "content".
    put("text", m.audioText);
    put("color", m.description_color);
    return true;
}

// Here the body of every supported kind goes under "msg_content" and the caption under keys of its
// own, so a text can return early without any clash. A file message has no case and yields false,
// which ends the resend as failed.
bool fillDiscussionParams(const Message& m, const PictureSource& picture, QVariantMap& params) {
    const auto put = [&params](const char* key, const QVariant& v) {
        params.insert(QLatin1String(key), v);
    };
    switch (m.contentType) {
    case Message::kContentText:
        put("msg_content", m.textContent);
        return true;
    case Message::kContentPicture: {
        QString text, size;
        // The size is asked for only because pictureForSend delivers both; this form does not send
        // it.
        if (!pictureForSend(picture, &text, &size)) return false;
        put("msg_content", text);
        put("file_name", m.image_url);
        break;
    }
    case Message::kContentVoice: {
        const QString path = recordingPath(m);
        const auto bytes = readSendableFile(path);
        if (!bytes) return false;
        put("msg_content", QString::fromLatin1(bytes->toBase64()));
        // Only the last part of the address is sent: "voices/ab12.amr" gives "ab12.amr".
        put("file_name", QFileInfo(m.sound_url).fileName());
        put("audio_length", GetData::voiceFileDuration(path));
        break;
    }
    case Message::kContentVideo:
        put("msg_content", m.textContent);
        break;
    default:
        return false;
    }
    put("description_content", m.audioText);
    put("description_color", m.description_color);
    return true;
}

bool acceptedAnswer(const QVariant& reply, bool allowUnderscoreId, QString* serverId,
                    QVariantMap* data) {
    // A reply that is not a map, such as the empty QVariant used for local failures, becomes an
    // empty map and is refused. Once the code is a success, data is overwritten even if a later
    // check fails, so use it only after a true result.
    const QVariantMap r = reply.toMap();
    if (!RtData::isSuccessReply(r)) return false;
    *data = r.value(QStringLiteral("data")).toMap();
    QString id = PNDictionary::stringForKey(*data, QStringLiteral("msg_id"));
    // "msg_id" wins when both are present; "_id" is tried only if the caller allows it, as
    // finishChatAnswer does for a resend.
    if (id.isEmpty() && allowUnderscoreId) id = PNDictionary::stringForKey(*data, QStringLiteral("_id"));
    // A message stored without an id or a time could never be matched or ordered again.
    if (id.isEmpty() || !isJsonNumber(data->value(QStringLiteral("time")))) return false;
    *serverId = id;
    return true;
}

void keepSentMedia(const Message& m, const QVariantMap& data) {
    using PNDictionary::stringForKey;
    if (m.contentType == Message::kContentVoice) {
        const QString from = recordingPath(m);
        const QString url = stringForKey(data, QStringLiteral("sound_url"));
        if (from.isEmpty() || url.isEmpty()) return;
        const QString to = RecordBase::getPathByFileName(url);
        // When both names lead to the same file there is nothing to copy, and the remove below
        // would delete the only recording.
        if (to == from) return;
        // QFile::copy refuses to overwrite, so a file left under the target name has to go first.
        QFile::remove(to);
        if (!QFile::copy(from, to)) qCWarning(lcGetData) << "voice not kept for" << url;
    } else if (m.contentType == Message::kContentPicture) {
        PNImageCache& cache = PNImageCache::shared();
        // The file the composer stored is kept as it is; re-encoding a large photo here would
        // hold up the screen and only grow the file.
        const auto keep = [&cache](const QString& from, const QString& to) {
            // An address missing from the reply is skipped. If the direct copy fails, the picture
            // is taken from the cache and encoded again; if it is not there either, nothing is
            // kept.
            if (to.isEmpty() || cache.copyImage(from, to)) return;
            const QImage image = cache.imageFromCache(from);
            if (!image.isNull()) cache.storeImage(to, image, jpegData(image));
        };
        keep(m.textContent, stringForKey(data, QStringLiteral("image_url")));
        // The thumbnail is looked up under the name the provisional message was given: picture
        // "p1" has thumbnail "p1_thumb".
        keep(m.textContent + kThumbSuffix, stringForKey(data, QStringLiteral("thumbnail_image_url")));
    }
}

void postRefreshToCell(const MessagePtr& m) {
    PNNotificationCenter::postNotificationInMainName(GetData::kPostMyRefreshMessageToCell,
                                                     QVariant::fromValue(m));
}

void showSentInConversationList(const Message& sent) {
    // The kinds from user to group are consecutive, 1 to 3, so a discussion group (12) is left
    // out.
    if (sent.communicateType < Message::kCommunicateUser || sent.communicateType > Message::kCommunicateQun) return;
    ShareMethodsClient::postNoticeToConversationByMsg(sent, sent.u_org_qun_Id, sent.communicateType);
}

}  // namespace chatsend

// Walks the AMR frames and counts them at 20 ms each, so 150 frames give 3.0 seconds. The first
// byte of a frame tells its size. A file that cannot be opened or lacks the AMR header gives 0.
double GetData::voiceFileDuration(const QString& path) {
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) return 0;
    // A recording never holds more frames than the longest one the app makes.
    const QByteArray data = f.read(voicefile::kAmrMagic.size() +
                                   qint64(voicefile::kMaxFrames) * voicefile::kMaxAmrFrameSize);
    if (!data.startsWith(voicefile::kAmrMagic)) return 0;
    qsizetype pos = voicefile::kAmrMagic.size();
    int frames = 0;
    while (pos < data.size() && frames < voicefile::kMaxFrames) {
        const int size = voicefile::amrFrameSize(uint8_t(data.at(pos)));
        // A size of 0 would add frames without moving forward, and a last frame that runs past the
        // data is incomplete, so counting stops at either and keeps the frames found so far.
        if (size == 0 || pos + size > data.size()) break;
        pos += size;
        ++frames;
    }
    return frames * 0.02;
}

void GetData::armMessageTimeout(const MessagePtr& message) {
    // Never cancelled: once the message is sent the time-out finds nothing to do.
    platform::runOnMainAfter(kMessageTimeoutMs, [this, message] { messageTimeout(message); });
}

void GetData::messageTimeout(const MessagePtr& message) {
    // Only a message that is sent and not failed is left alone. One that was already refused goes
    // on from here, and finishChatAnswer relies on that to get the row of a failed resend written.
    if (!message || (message->isSend && !message->isFailed)) return;
    message->isSend = true;
    message->isFailed = true;
    if (message->isAnnouncement) markAnnouncementFailed(*message);
    else if (!chatsend::updateChatRow(*message))
        qCWarning(lcGetData) << "timed-out message not marked failed in its table";
    chatsend::postRefreshToCell(message);
    VelaroHooks::current().ensureSocketStatus();
}

// Returns null, with nothing stored, for a kind or content without a route or for a text that is
// too long. Otherwise the caller gets the provisional message, which may already be marked failed,
// and later changes are made on that same object. Discussion groups are turned away here, even
// though conversationKey knows them.
MessagePtr GetData::sendMessageToServerById(const QString& id, quint64 contentType,
                                            const QString& textOrName, int communicateType) {
    const QString route = getRightApiByCommunicateType(communicateType, contentType);
    const QString key = chatsend::conversationKey(communicateType);
    if (route.isNull() || communicateType < Message::kCommunicateUser ||
        communicateType > Message::kCommunicateQun)
        return nullptr;

    // Only for these two kinds is the argument the content itself; for the others it is a name or
    // a path and has no text limit.
    if ((contentType == Message::kContentText || contentType == Message::kContentVideo) &&
        chatTextTooLong(textOrName)) {
        GetDataHooks::current().showAlertBy(kChatTextTooLongText);
        return nullptr;
    }
    const QString me = myUid();
    QString text = textOrName;
    QString fileUrl;
    if (contentType == Message::kContentFile) {
        // For a file the argument is its full path: "/docs/a.pdf" stays whole as the file address,
        // while "a.pdf" becomes the text.
        fileUrl = textOrName;
        text = QFileInfo(textOrName).fileName();
    }
    const QString soundPath = RecordBase::getPathByFileName(text);
    // The sequence number is a guess that places the message last: with 41 as the newest, it gets
    // 42. The id and the number hold only until the server's answer, when finishChatAnswer builds
    // a new message with the server's own.
    MessagePtr m = Message::initWithMessageId(
        Message::provisionalMessageId(communicateType, id),
        chatsend::newestMessageSeq(communicateType, id) + 1, id, true, contentType, text, text,
        text + kThumbSuffix, soundPath, fileUrl, audioOrPictureText(), audioOrPictureColor(),
        chatsend::nowMilliseconds(), true, false, false,
        contentType == Message::kContentVoice ? voiceFileDuration(soundPath) : 0);
    if (contentType == Message::kContentVideo) m->image_url = textOrName;
    m->communicateType = communicateType;
    m->memberUid = me;
    m->needRefreshToUI = true;
    if (contentType == Message::kContentFile) m->fileIsDownloaded = true;
    // Done before the link is checked, so that a message that cannot go out still appears and can
    // be marked failed by the branches below.
    refreshMessageDBOrNotToUI(m);

    const std::shared_ptr<Velaro> velaro = velaroInstance();
    // Applies to the HTTP kinds as well: without a connected link nothing is tried. The message
    // fails at once and without an alert, and no timer is armed for it.
    if (!velaro || velaro->getSocketStatus() != 1) {
        m->isSend = false;
        m->isFailed = true;
        if (!chatsend::updateChatRow(*m)) qCWarning(lcGetData) << "unsent message not marked failed in its table";
        chatsend::postRefreshToCell(m);
        VelaroHooks::current().ensureSocketStatus();
        return m;
    }
    // Must come before the request: on the link path a missing reply is dropped by
    // replyOrMessageTimeout, and this timer is then all that ends the attempt.
    armMessageTimeout(m);
    if (!chatsend::mediaSendable(*m)) {
        // Missing or over the limit: fail here rather than send an empty or huge request.
        finishChatAnswer(m, QVariant(), ChatAttempt::FirstSend);
        return m;
    }

    // Taken once so that both times in the request are identical.
    const QString now = chatsend::timeText(chatsend::nowMilliseconds());
    QVariantMap params{{QStringLiteral("my_uid"), me},
                       {key, id},
                       {QStringLiteral("create_time"), now},
                       {QStringLiteral("modify_time"), now}};
    if (communicateType == Message::kCommunicateUser) {
        if (const auto enter = PNEnterInfo::getUserChatEnterInfo()) {
            params.insert(QStringLiteral("enter_type"), enter->enterType());
            params.insert(QStringLiteral("enter_id"), enter->enterId());
            params.insert(QStringLiteral("enter_name"), enter->enterName());
        }
    }
    const bool http = isHttpContent(contentType);
    // The pool reads a copy: the main thread may mark the message meanwhile.
    const Message snapshot = *m;
    // Has to be taken before the pool job starts, since the job may not touch the image cache.
    const chatsend::PictureSource picture = chatsend::pictureSource(snapshot);
    // Mutable because the job fills its own captured copy of the parameters.
    platform::runInPool([this, m, snapshot, picture, params, route, http]() mutable {
        // Can still fail after mediaSendable passed, for example when the file was removed in
        // between.
        if (!chatsend::fillChatParams(snapshot, picture, params)) {
            platform::runOnMain(
                [this, m] { finishChatAnswer(m, QVariant(), ChatAttempt::FirstSend); });
            return;
        }
        if (http) {
            // Whatever reply arrives here goes to finishChatAnswer, so an unusable one raises an
            // alert; it hops to the main thread first. The link path needs no hop, as request
            // already answers there.
            accessApiHttpBase(route, params, [this, m](const QVariant& reply) {
                platform::runOnMain(
                    [this, m, reply] { finishChatAnswer(m, reply, ChatAttempt::FirstSend); });
            });
        } else {
            request(route, params, RequestOptions{}, chatsend::replyOrMessageTimeout([this, m](const QVariant& reply) {
                finishChatAnswer(m, reply, ChatAttempt::FirstSend);
            }));
        }
    });
    return m;
}

// Ends one attempt, on the main thread. Local failures pass an empty QVariant and take the same
// path as a refusal. An accepted answer that arrives after the time-out still counts: it clears
// the failed mark.
void GetData::finishChatAnswer(const MessagePtr& m, const QVariant& reply, ChatAttempt attempt) {
    QString serverId;
    QVariantMap data;
    const bool resend = attempt == ChatAttempt::Resend;
    if (chatsend::acceptedAnswer(reply, resend, &serverId, &data)) {
        using PNDictionary::stringForKey;
        // Comes before the new message is handed on, so that its media is already in place under
        // the server's addresses when it is shown.
        chatsend::keepSentMedia(*m, data);
        // Removes the provisional copy before the server's version is stored, or the conversation
        // would hold the message twice. It is found by the local id, which m keeps.
        if (m->communicateType == Message::kCommunicateDiscussionGroup)
            GetDataHooks::current().deleteDiscussionMessageById(m->messageId);
        else if (!chatsend::deleteChatRow(m->communicateType, m->messageId))
            qCWarning(lcGetData) << "the provisional copy of a sent message stays beside the server's";
        const double time = PNDictionary::doubleForKey(data, QStringLiteral("time"));
        // Id, number, time and media addresses come from the server; the text, caption and colour
        // are carried over from the message that was sent.
        MessagePtr stored = Message::initWithMessageId(
            serverId, PNDictionary::intForKey(data, QStringLiteral("msg_seq")), m->u_org_qun_Id,
            true, m->contentType, m->textContent, stringForKey(data, QStringLiteral("image_url")),
            stringForKey(data, QStringLiteral("thumbnail_image_url")),
            stringForKey(data, QStringLiteral("sound_url")),
            stringForKey(data, QStringLiteral("file_url")), m->audioText, m->description_color,
            time, true, true, false, PNDictionary::doubleForKey(data, QStringLiteral("audio_length")));
        stored->communicateType = m->communicateType;
        if (m->communicateType != Message::kCommunicateUser) stored->memberUid = myUid();
        stored->needRefreshToUI = false;
        if (!resend) {
            if (m->contentType == Message::kContentFile) stored->fileIsDownloaded = true;
            if (m->contentType == Message::kContentVideo) stored->image_url = m->textContent;
        }
        refreshMessageDBOrNotToUI(stored);
        chatsend::showSentInConversationList(*stored);
        // The object already on screen is kept and brought up to date. Its own id stays the local
        // one, and succeedMessageId leads to the stored message.
        m->msgTimestamp = time;
        m->isSend = true;
        m->isFailed = false;
        m->succeedMessageId = serverId;
    } else {
        // The server's refusals of this message (an over-long text, a receiver who refuses it)
        // say why in its own words.
        const QVariantMap refusal = reply.toMap();
        const QString why = PNDictionary::stringForKey(refusal, QStringLiteral("error_string"));
        const int code = PNDictionary::intForKey(refusal, QStringLiteral("code"));
        const bool tooLong = code == kChatTextTooLongCode;
        const bool refused = tooLong || code == kChatRefusedCode;
        const QString fallback = tooLong ? kChatTextTooLongText : kSendFailedText;
        // The server's words are shown only for the two known refusal codes. Any other code gives
        // kSendFailedText even if an error string came along, and a too-long refusal without one
        // gives kChatTextTooLongText.
        GetDataHooks::current().showAlertBy(refused && !why.isEmpty() ? why : fallback);
        // A failed first send counts as sent and failed, a failed resend as not sent and failed.
        // Either way isFailed keeps the timer from treating the message as done.
        m->isSend = !resend;
        m->isFailed = true;
        // A failed resend keeps the row as it was; the time-out writes it.
        if (!resend && !chatsend::updateChatRow(*m))
            qCWarning(lcGetData) << "refused message not marked failed in its table";
    }
    chatsend::postRefreshToCell(m);
}
