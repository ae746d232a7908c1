#pragma once
// One chat message in memory, for every kind of conversation: one-to-one, organisation, qun,
// announcements shown in a chat, activity and discussion-group chats. A plain record shared
// by pointer: the chat screen's bubble and the server client's send see the same object, so
// a confirmation or failure shows in the bubble that holds it.
#include <QtCore/QMetaType>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>
#include <memory>

class AnnouncementModel;
class Message;
using MessagePtr = std::shared_ptr<Message>;

class Message {
public:
    // communicateType: the kind of conversation. 1, 2 and 3 have a chat table of their own.
    enum CommunicateType {
        kCommunicateUser = 1,
        kCommunicateOrganization = 2,
        kCommunicateQun = 3,
        kCommunicateAnnouncement = 7,
        kCommunicateActivity = 9,
        kCommunicateDiscussionGroup = 12,
    };
    // contentType of chat messages (announcement entries carry their own kinds 1 to 9).
    enum ContentType : quint64 {
        kContentText = 1,
        kContentPicture = 2,
        kContentVoice = 3,
        kContentVideo = 4,
        kContentFile = 6,
    };

    Message() = default;
    virtual ~Message() = default;

    // Sets the named fields; a null audioText becomes the empty text; needRefreshToUI and
    // autoDownload true; not shared. communicateType stays 0: every creator sets it.
    static MessagePtr initWithMessageId(
        const QString& messageId, int messageSeq, const QString& u_org_qun_Id, bool isMyMessage,
        quint64 contentType, const QString& textContent, const QString& image_url,
        const QString& thumbnail_image_url, const QString& sound_url, const QString& file_url,
        const QString& audioText, const QString& description_color, double msgTimestamp,
        bool isRead, bool isSend, bool isFailed, double audio_length);
    // The same, with the shared flag and the description of where a shared message came
    // from (empty text when none or empty).
    static MessagePtr initWithMessageId(
        const QString& messageId, int messageSeq, const QString& u_org_qun_Id, bool isMyMessage,
        quint64 contentType, const QString& textContent, const QString& image_url,
        const QString& thumbnail_image_url, const QString& sound_url, const QString& file_url,
        const QString& audioText, const QString& description_color, double msgTimestamp,
        bool isRead, bool isSend, bool isFailed, bool isShareMsg, const QString& fromDesc,
        double audio_length);

    // The record of a pushed chat notice of the one-to-one, organisation or qun families,
    // received by the signed-in user myUid; null for another route, and for an organisation
    // or qun that is not stored locally. autoDownload follows the mobile-data setting.
    // `groupStored` says whether an organisation (communicateType 2) or qun (3) of that id is
    // stored; without it the stores are asked.
    static MessagePtr initWithChatNotice(
        const QString& route, const QVariantMap& content, const QString& myUid,
        const std::function<bool(int communicateType, const QString& id)>& groupStored = {});

    // A provisional id for a message being sent, until the server gives its own. Unique in
    // the process: two sends in one millisecond differ by a counter.
    static QString provisionalMessageId(int communicateType, const QString& conversationId);

    // Sets fileIsDownloaded and writes it to the stored row of a chat-table kind, answering
    // the table's result; other kinds change only the record and answer false.
    [[nodiscard]] bool setMsgFileIsDownload(bool downloaded);

    QString messageId;
    int messageSeq = 0;
    QString u_org_qun_Id;
    double msgTimestamp = 0;
    bool isMyMessage = false;
    quint64 contentType = 0;
    QString textContent;
    QString image_url;
    QString thumbnail_image_url;
    QString sound_url;
    QString file_url;
    bool isRead = false;
    bool isSend = false;
    bool isFailed = false;
    QString audioText;
    QString description_color;
    QString memberUid;
    QString announcementDisplayName;
    QString orgId;
    int announcementType = 0;
    QString user_avator_url;
    bool is_directly_status = false;
    bool is_contain_this_org = false;
    int announceTypeStatus = 0;
    bool is_share_msg = false;
    QString from_msg_description;
    double audio_length = 0;
    bool needRefreshToUI = false;
    int communicateType = 0;
    bool autoDownload = false;
    QString succeedMessageId;
    bool isAnnouncement = false;
    int msgType = 0;
    bool fileIsDownloaded = false;
    std::shared_ptr<AnnouncementModel> announcementModel;
};

Q_DECLARE_METATYPE(MessagePtr)

// Where an older page of a chat starts: the oldest message a screen shows. Pages run newest
// first by time, and by message id within one millisecond, so a page read "before" a key is
// found through the conversation's time index however far back it lies. The null key reads
// the newest page.
struct ChatPageKey {
    double msgTimestamp = 0;
    QString messageId;

    bool isNull() const { return messageId.isNull() && msgTimestamp == 0; }
    // Becomes the message's key when the message is older (a null key takes any message).
    void keepOlder(const Message& m) {
        if (isNull() || m.msgTimestamp < msgTimestamp ||
            (m.msgTimestamp == msgTimestamp && m.messageId < messageId))
            *this = {m.msgTimestamp, m.messageId};
    }
};
