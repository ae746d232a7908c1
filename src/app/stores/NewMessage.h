#pragma once
// A message of a tag discussion group: a Message whose communicateType is always 12 and
// which carries its sender with it, so the bubble can show a sender the object store does not
// hold. Built from the four pushed discussion-group notices (text, picture, voice, video),
// from a row of "DiscussionGroupChat", and by the group's send operations.
#include "Message.h"

class NewMessage;
using NewMessagePtr = std::shared_ptr<NewMessage>;

class NewMessage : public Message {
public:
    // Wire "msg_type" of discussion-group messages.
    static constexpr int kWireText = 77;
    static constexpr int kWirePicture = 78;
    static constexpr int kWireVoice = 79;
    static constexpr int kWireVideo = 80;
    static inline const QString kUnsupportedText = QStringLiteral("当前版本不支持该消息类型");

    // The Message initialiser with the shared fields, then the sender and communicateType 12.
    static NewMessagePtr initWithMessageId(
        const QString& messageId, int messageSeq, const QString& u_org_qun_Id, bool isMyMessage,
        quint64 contentType, const QString& textContent, const QString& image_url,
        const QString& thumbnail_image_url, const QString& sound_url, const QString& file_url,
        const QString& audioText, const QString& description_color, double msgTimestamp,
        bool isRead, bool isSend, bool isFailed, const QString& uid, const QString& nickname,
        int status, const QString& avatar, const QString& thumbnailAvatar, double audio_length);

    // From a pushed notice's content. The text form first stores the sender as a person and
    // takes the sender fields from the stored person (status as 0 or 1); the others read them
    // from "my_user_info" as they are.
    static NewMessagePtr initWithDictionaryFromNetByDiscussText(const QVariantMap& content,
                                                                bool isRead, bool isSend,
                                                                bool isFailed);
    static NewMessagePtr initWithDictionaryFromNetByDiscussPic(const QVariantMap& content,
                                                               bool isRead, bool isSend,
                                                               bool isFailed);
    static NewMessagePtr initWithDictionaryFromNetByDiscussVoice(const QVariantMap& content,
                                                                 bool isRead, bool isSend,
                                                                 bool isFailed);
    static NewMessagePtr initWithDictionaryFromNetByDiscussVideo(const QVariantMap& content,
                                                                 bool isRead, bool isSend,
                                                                 bool isFailed);
    // Any of the four, chosen by "msg_type"; another type shows as a text saying so.
    static NewMessagePtr initWithDictionaryFromNetByDiscuss(const QVariantMap& content,
                                                            bool isRead, bool isSend,
                                                            bool isFailed);
    // From one row of "DiscussionGroupChat" (column name to value).
    static NewMessagePtr initWithDictionaryFromDBByDiscuss(const QVariantMap& row);

    QString strUid;
    QString strName;
    QString strAvatarUrl;
    QString strThumbnailAvatarUrl;
    qint64 iStatus = 0;
};

Q_DECLARE_METATYPE(NewMessagePtr)
