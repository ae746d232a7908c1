#pragma once
// Records for tests and benches named field by field. The app's initialisers and savers take
// a dozen and more values in a row; a seed says what a test sets and leaves the rest at the
// defaults below (texts null, numbers 0, a received text message that is read and sent), then
// calls the app's own function with them.
//   const MessagePtr m = testsupport::MessageSeed{.messageId = "m1", .conversationId = "42",
//                                                 .textContent = "hi", .msgTimestamp = 1000}.make();
#include <QtCore/QString>

#include "stores/Announcement.h"
#include "stores/CD_NoticeManager.h"
#include "stores/ChatTables.h"
#include "stores/Message.h"
#include "stores/NewMessage.h"

namespace testsupport {

// A chat message (Message::initWithMessageId).
struct MessageSeed {
    QString messageId{};
    int messageSeq = 0;
    QString conversationId{};  // the partner, organisation, qun or group id (u_org_qun_Id)
    bool isMyMessage = false;
    quint64 contentType = Message::kContentText;
    QString textContent{};
    QString imageUrl{};
    QString thumbnailImageUrl{};
    QString soundUrl{};
    QString fileUrl{};
    QString audioText{};
    QString descriptionColor{};
    double msgTimestamp = 0;
    bool isRead = true;
    bool isSend = true;
    bool isFailed = false;
    bool isShareMsg = false;
    QString fromDesc{};  // where a shared message came from
    double audioLength = 0;

    MessagePtr make() const {
        return Message::initWithMessageId(messageId, messageSeq, conversationId, isMyMessage, contentType,
                                          textContent, imageUrl, thumbnailImageUrl, soundUrl, fileUrl, audioText,
                                          descriptionColor, msgTimestamp, isRead, isSend, isFailed, isShareMsg,
                                          fromDesc, audioLength);
    }
    // Stored in the qun table as the message of member `memberUid` of the qun conversationId.
    bool insertAsQunMember(const QString& memberUid) const {
        return QunMemberChat::insertQunMemberMessageIntoDBWithMessageId(
            messageId, messageSeq, conversationId, memberUid, isMyMessage, contentType, textContent, imageUrl,
            thumbnailImageUrl, soundUrl, fileUrl, audioText, descriptionColor, msgTimestamp, isRead, isSend, isFailed,
            isShareMsg, fromDesc, audioLength);
    }
};

// A discussion group's message with its sender (NewMessage::initWithMessageId). Such a message
// is never shared: the message's share fields are not read.
struct NewMessageSeed {
    MessageSeed message{};
    QString uid{};
    QString nickname{};
    int status = 0;
    QString avatar{};
    QString thumbnailAvatar{};

    NewMessagePtr make() const {
        const MessageSeed& m = message;
        return NewMessage::initWithMessageId(m.messageId, m.messageSeq, m.conversationId, m.isMyMessage,
                                             m.contentType, m.textContent, m.imageUrl, m.thumbnailImageUrl,
                                             m.soundUrl, m.fileUrl, m.audioText, m.descriptionColor, m.msgTimestamp,
                                             m.isRead, m.isSend, m.isFailed, uid, nickname, status, avatar,
                                             thumbnailAvatar, m.audioLength);
    }
};

// An entry of the notification list, through the saver a test names.
struct NoticeSeed {
    QString myUid{};
    QString belongId{};
    QString optId{};
    QString title{};
    QString content{};
    QString icon{};
    bool isVerify = false;
    QString reason{};
    int type = 0;
    double time = 0;
    QString urlTitle{};
    QString urlContent{};
    QString msgId{};  // read by the two message-id savers only

    CD_NoticeManager::NoticePtr save() const {
        return CD_NoticeManager::saveWithId(myUid, belongId, optId, title, content, icon, isVerify, reason, type, time,
                                            urlTitle, urlContent);
    }
    CD_NoticeManager::NoticePtr saveWithMsgIdToRet() const {
        return CD_NoticeManager::saveWithIdMsgIdToRet(myUid, belongId, optId, title, content, icon, isVerify, reason,
                                                      type, time, urlTitle, urlContent, msgId);
    }
    CD_NoticeManager::NoticePtr saveWithMsgIdToIndentify() const {
        return CD_NoticeManager::saveWithIdMsgIdToIndentify(myUid, belongId, optId, title, content, icon, isVerify,
                                                            reason, type, time, urlTitle, urlContent, msgId);
    }
};

// An announcement chat record (AnnouncementObject::initWithNotice_board_id).
struct AnnouncementSeed {
    QString noticeBoardId{};
    QString putUid{};
    QString belongId{};
    quint64 contentType = 0;
    QString announcementInfo{};  // the announcement as JSON
    double announcementTimestamp = 0;
    int communicateType = 0;
    bool isRead = false;
    bool isSend = true;
    bool isFailed = false;

    AnnouncementObject make() const {
        return AnnouncementObject::initWithNotice_board_id(noticeBoardId, putUid, belongId, contentType,
                                                           announcementInfo, announcementTimestamp, communicateType,
                                                           isRead, isSend, isFailed);
    }
};

}  // namespace testsupport
