/*
 * Builds discussion-group messages from plain arguments, from a pushed notice, or from a stored
 * table row. The notice builders share one path: discussBase fills the common fields,
 * setDiscussMedia sets the type with its text and URLs, and finishDiscussFromNotice adds the
 * caption and the sender. The text builder leaves out that last step and takes its sender from the
 * person it saves. Nothing here writes the message itself to a table; the caller has to do that.
 */
#include "NewMessage.h"

#include "foundation/PNDictionaryExtension.h"
#include "CD_User.h"
#include "CD_UserManager.h"
#include "StorageSession.h"

namespace {

using PNDictionary::doubleForKey;
using PNDictionary::integerForKey;
using PNDictionary::stringForKey;

// The caption, or the empty text when the notice has none.
QString discussCaption(const QVariantMap& content) {
    // QString tells a null text from an empty one, though the two compare equal; code that later
    // asks isNull gets false for a message without a caption.
    const QString caption = stringForKey(content, QStringLiteral("description_content"));
    return caption.isNull() ? QStringLiteral("") : caption;
}

// The fields every constructor from a notice shares; a bare record, not a Message initialiser.
NewMessagePtr discussBase(const QVariantMap& content, bool isRead, bool isSend, bool isFailed) {
    auto m = std::make_shared<NewMessage>();
    m->messageId = stringForKey(content, QStringLiteral("_id"));
    m->messageSeq = 0;
    m->u_org_qun_Id = stringForKey(content, QStringLiteral("tag_group_id"));
    m->memberUid = stringForKey(content, QStringLiteral("my_uid"));
    // A null QString equals an empty one, and myUid() can give an empty text when no uid is
    // stored; without the null test, a notice lacking my_uid would then pass as the user's own.
    m->isMyMessage = !m->memberUid.isNull() && m->memberUid == StorageSession::myUid();
    m->msgTimestamp = doubleForKey(content, QStringLiteral("modify_time"));
    m->isRead = isRead;
    m->isSend = isSend;
    m->isFailed = isFailed;
    m->needRefreshToUI = true;
    m->autoDownload = true;
    m->communicateType = Message::kCommunicateDiscussionGroup;
    return m;
}

// Copies the sender as the notice gives it, without touching the person store. When my_user_info
// is missing, the look-ups run on an empty map; memberUid is unaffected, since it comes from
// my_uid.
void discussSenderFromNotice(NewMessage& m, const QVariantMap& content) {
    const QVariantMap info = content.value(QStringLiteral("my_user_info")).toMap();
    m.strUid = stringForKey(info, QStringLiteral("uid"));
    m.strName = stringForKey(info, QStringLiteral("nickname"));
    m.strAvatarUrl = stringForKey(info, QStringLiteral("avatar_url"));
    m.strThumbnailAvatarUrl = stringForKey(info, QStringLiteral("thumbnail_avatar_url"));
    m.iStatus = integerForKey(info, QStringLiteral("status"));
}

// The caption, its colour and the sender, as the media notices and the general form carry them.
void finishDiscussFromNotice(NewMessage& m, const QVariantMap& content) {
    m.audioText = discussCaption(content);
    m.description_color = stringForKey(content, QStringLiteral("description_color"));
    discussSenderFromNotice(m, content);
}

// Writes the type together with all four content fields, so a builder passes an empty text for
// each one its type does not use. The last three arguments are all strings, in the order picture,
// thumbnail, sound; a swap would compile unnoticed.
void setDiscussMedia(NewMessage& m, quint64 contentType, const QString& text,
                     const QString& image, const QString& thumbnail, const QString& sound) {
    m.contentType = contentType;
    m.textContent = text;
    m.image_url = image;
    m.thumbnail_image_url = thumbnail;
    m.sound_url = sound;
}

}  // namespace

NewMessagePtr NewMessage::initWithMessageId(
    const QString& messageId, int messageSeq, const QString& u_org_qun_Id, bool isMyMessage,
    quint64 contentType, const QString& textContent, const QString& image_url,
    const QString& thumbnail_image_url, const QString& sound_url, const QString& file_url,
    const QString& audioText, const QString& description_color, double msgTimestamp,
    bool isRead, bool isSend, bool isFailed, const QString& uid, const QString& nickname,
    int status, const QString& avatar, const QString& thumbnailAvatar, double audio_length) {
    const MessagePtr base = Message::initWithMessageId(
        messageId, messageSeq, u_org_qun_Id, isMyMessage, contentType, textContent, image_url,
        thumbnail_image_url, sound_url, file_url, audioText, description_color, msgTimestamp,
        isRead, isSend, isFailed, audio_length);
    auto m = std::make_shared<NewMessage>();
    // Assigning through a Message reference copies only the Message part and leaves the sender
    // fields alone. It has to come before the lines below: it overwrites communicateType too, so a
    // discussion-group value set earlier would be lost.
    static_cast<Message&>(*m) = *base;
    m->strUid = uid;
    m->strName = nickname;
    m->iStatus = status;
    m->strAvatarUrl = avatar;
    m->strThumbnailAvatarUrl = thumbnailAvatar;
    m->communicateType = kCommunicateDiscussionGroup;
    return m;
}

// Unlike the media builders, takes neither caption nor colour from the notice and leaves both
// empty.
NewMessagePtr NewMessage::initWithDictionaryFromNetByDiscussText(const QVariantMap& content,
                                                                 bool isRead, bool isSend,
                                                                 bool isFailed) {
    NewMessagePtr m = discussBase(content, isRead, isSend, isFailed);
    setDiscussMedia(*m, kContentText, stringForKey(content, QStringLiteral("text_content")),
                    QStringLiteral(""), QStringLiteral(""), QStringLiteral(""));
    m->audioText = QStringLiteral("");
    m->description_color = QStringLiteral("");
    const QVariantMap info = content.value(QStringLiteral("my_user_info")).toMap();
    // An empty my_user_info is not handed to the person store. In that case, or when the save
    // gives no person, the sender fields keep their defaults: null texts and status 0.
    if (const auto person = info.isEmpty() ? nullptr : CD_UserManager::saveWithDictionary(info)) {
        m->strUid = person->uid();
        m->strName = person->nickname();
        m->strAvatarUrl = person->avatar_url();
        m->strThumbnailAvatarUrl = person->thumbnail_avatar_url();
        // Any non-zero status folds to 1: a stored 3 gives 1, whereas the media builders would
        // keep the 3.
        m->iStatus = person->status() != 0 ? 1 : 0;
    }
    return m;
}

NewMessagePtr NewMessage::initWithDictionaryFromNetByDiscussPic(const QVariantMap& content,
                                                                bool isRead, bool isSend,
                                                                bool isFailed) {
    NewMessagePtr m = discussBase(content, isRead, isSend, isFailed);
    // The text stays empty; words sent with the picture arrive as the caption in audioText.
    setDiscussMedia(*m, kContentPicture, QStringLiteral(""),
                    stringForKey(content, QStringLiteral("original_img_url")),
                    stringForKey(content, QStringLiteral("breviary_img_url")), QStringLiteral(""));
    finishDiscussFromNotice(*m, content);
    return m;
}

NewMessagePtr NewMessage::initWithDictionaryFromNetByDiscussVoice(const QVariantMap& content,
                                                                  bool isRead, bool isSend,
                                                                  bool isFailed) {
    NewMessagePtr m = discussBase(content, isRead, isSend, isFailed);
    setDiscussMedia(*m, kContentVoice, QStringLiteral(""), QStringLiteral(""), QStringLiteral(""),
                    stringForKey(content, QStringLiteral("voice_url")));
    // The length is stored as the notice gives it, with no change of unit.
    m->audio_length = doubleForKey(content, QStringLiteral("audio_length"));
    finishDiscussFromNotice(*m, content);
    return m;
}

NewMessagePtr NewMessage::initWithDictionaryFromNetByDiscussVideo(const QVariantMap& content,
                                                                  bool isRead, bool isSend,
                                                                  bool isFailed) {
    NewMessagePtr m = discussBase(content, isRead, isSend, isFailed);
    // What a video notice carries in text_content goes to textContent unchanged, and the three URL
    // fields stay empty.
    setDiscussMedia(*m, kContentVideo, stringForKey(content, QStringLiteral("text_content")),
                    QStringLiteral(""), QStringLiteral(""), QStringLiteral(""));
    finishDiscussFromNotice(*m, content);
    return m;
}

// Takes the sender straight from the notice for text as well, so unlike the text builder it saves
// no person.
NewMessagePtr NewMessage::initWithDictionaryFromNetByDiscuss(const QVariantMap& content,
                                                             bool isRead, bool isSend,
                                                             bool isFailed) {
    NewMessagePtr m = discussBase(content, isRead, isSend, isFailed);
    // Reads every content field whatever the type. The type passed here is provisional, since each
    // branch of the switch below sets it again.
    setDiscussMedia(*m, kContentText, stringForKey(content, QStringLiteral("text_content")),
                    stringForKey(content, QStringLiteral("original_img_url")),
                    stringForKey(content, QStringLiteral("breviary_img_url")),
                    stringForKey(content, QStringLiteral("voice_url")));
    finishDiscussFromNotice(*m, content);
    // Translates the wire number to the app's own content type: 78, for instance, becomes
    // kContentPicture.
    switch (integerForKey(content, QStringLiteral("msg_type"))) {
    case kWireText:
        m->contentType = kContentText;
        break;
    case kWirePicture:
        m->contentType = kContentPicture;
        break;
    case kWireVoice:
        m->contentType = kContentVoice;
        m->audio_length = doubleForKey(content, QStringLiteral("audio_length"));
        break;
    case kWireVideo:
        m->contentType = kContentVideo;
        break;
    default:
        m->contentType = kContentText;
        // Replaces the received text; a msg_type of 81, say, ends here. Caption, URLs and sender
        // stay as read.
        m->textContent = kUnsupportedText;
        break;
    }
    return m;
}

NewMessagePtr NewMessage::initWithDictionaryFromDBByDiscuss(const QVariantMap& row) {
    // A column the row lacks gives an invalid QVariant, which turns into a null text, false or 0,
    // so an incomplete row still builds a message.
    auto text = [&row](const char* column) { return row.value(QLatin1String(column)).toString(); };
    auto flag = [&row](const char* column) { return row.value(QLatin1String(column)).toBool(); };
    auto m = std::make_shared<NewMessage>();
    m->messageId = text("messageId");
    m->u_org_qun_Id = text("optUid");
    m->memberUid = text("memberUid");
    // The row holds one uid for the author, which serves as both member and sender.
    m->strUid = m->memberUid;
    m->isMyMessage = flag("isMyMessage");
    m->contentType = row.value(QStringLiteral("contentType")).toULongLong();
    m->textContent = text("textContent");
    m->image_url = text("imageUrl");
    m->thumbnail_image_url = text("thumbnailImageUrl");
    m->sound_url = text("soundUrl");
    m->audioText = text("audioText");
    m->description_color = text("description_color");
    m->audio_length = row.value(QStringLiteral("audio_length")).toDouble();
    m->msgTimestamp = row.value(QStringLiteral("msgTimestamp")).toDouble();
    m->isRead = flag("isRead");
    m->isSend = flag("isSend");
    m->isFailed = flag("isFailed");
    m->strName = text("UserName");
    m->strAvatarUrl = text("UserAvatar");
    m->strThumbnailAvatarUrl = text("UserThAvatar");
    m->iStatus = row.value(QStringLiteral("UserStatus")).toLongLong();
    m->messageSeq = 0;
    // As every record read from a dictionary: a stored picture or voice downloads by itself.
    m->needRefreshToUI = true;
    m->autoDownload = true;
    m->communicateType = kCommunicateDiscussionGroup;
    return m;
}
