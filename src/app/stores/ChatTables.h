#pragma once
// The chat messages of one-to-one, organisation and qun conversations, in the tables
// "UserChat", "OrgMemberChat" and "QunMemberChat" of the main database. One template serves
// the three: they differ only in the conversation column, whether a sender column follows it,
// the communicateType given to records read back, and the text logged when a last-message
// look-up finds nothing.
//
// Every statement is prepared once (the connection caches it by its text), binds every value,
// and is limited to the signed-in uid, so a user never sees rows that an earlier user of the
// device left in the file. The main database's connection serialises the calls of every
// thread.
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include "Message.h"

class DBRow;

struct UserChatKind {
    static constexpr const char* table = "UserChat";
    static constexpr const char* conversationColumn = "friendUid";
    static constexpr bool hasMemberColumn = false;
    static constexpr int communicateType = Message::kCommunicateUser;
    static constexpr const char* noLastMessageLog = "o2o没有最新消息";
};
struct OrgMemberChatKind {
    static constexpr const char* table = "OrgMemberChat";
    static constexpr const char* conversationColumn = "organizationId";
    static constexpr bool hasMemberColumn = true;
    static constexpr int communicateType = Message::kCommunicateOrganization;
    static constexpr const char* noLastMessageLog = "org没有最新消息";
};
struct QunMemberChatKind {
    static constexpr const char* table = "QunMemberChat";
    static constexpr const char* conversationColumn = "qid";
    static constexpr bool hasMemberColumn = true;
    static constexpr int communicateType = Message::kCommunicateQun;
    static constexpr const char* noLastMessageLog = "qun没有最新消息";
};

template <class Kind>
class ChatTableStore {
public:
    // Writes every column but fileIsDownloaded. NO when the user already has a row with the
    // id (the row stays as it was) or the write fails.
    [[nodiscard]] static bool insertMessage(const Message& m);
    // Rewrites the user's row with the record's id; audio_length and fileIsDownloaded stay.
    // YES also when no row matched.
    [[nodiscard]] static bool updateMessage(const Message& m);
    // The stored form of a received or sent message: update when the id is stored, insert
    // otherwise; then the download flag when the record has it (the other two leave it).
    [[nodiscard]] static bool upsertMessage(const Message& m);
    // The same for a received copy of a message, looked up once: a read mark stored (the user
    // read it or heard it) outlives the copy, which takes it on before it is written.
    [[nodiscard]] static bool upsertReceivedMessage(Message& m);
    // The received copy inserted in one statement when the user has no row with its id, which
    // is what a pushed message almost always finds. NO when a row with the id is stored (left as
    // it was), when the copy has its download mark (a second write), or when the write fails:
    // upsertReceivedMessage then settles it.
    [[nodiscard]] static bool insertReceivedMessageIfNew(const Message& m);
    [[nodiscard]] static bool setMsgFileIsDownload(bool downloaded, const QString& messageId);
    [[nodiscard]] static bool setMessageIsReadByMsgId(const QString& messageId);
    [[nodiscard]] static bool deleteMessageByMessageId(const QString& messageId);
    [[nodiscard]] static bool deleteAllMessagesOf(const QString& conversationId);
    static MessagePtr getMessageByMessageId(const QString& messageId);
    // The largest messageSeq of the conversation; 0 when it has no row.
    static int getNewestMessageSeq(const QString& conversationId);
    // The page of up to pageSize messages older than `before` (the newest page for the null
    // key), newest first (ChatPageKey's order). A size below 1 gives nothing.
    static QList<MessagePtr> getMessages(const QString& conversationId, const ChatPageKey& before,
                                         qint64 pageSize);
    // The newest row as a dictionary from column name to value; empty (and logged) when none.
    static QVariantMap getLastMessage(const QString& conversationId);
    // The newest row the partner sent.
    static QVariantMap getLastMessageFromOthers(const QString& conversationId);

private:
    // One record from a row of the record columns, read in place (opening a chat reads a page
    // of these every time, so no dictionary is built per row).
    static MessagePtr messageFromRow(const DBRow& row);
    // Update when `stored`, insert otherwise; then the download flag when the record has it.
    [[nodiscard]] static bool writeOver(const Message& m, bool stored);
    // insertMessage and updateMessage without the count of ChatTables::readMarkWrites.
    [[nodiscard]] static bool insertRow(const Message& m);
    // The values of the insert statements, in their places' order.
    static QVariantList insertValues(const Message& m);
    [[nodiscard]] static bool updateRow(const Message& m);
};

extern template class ChatTableStore<UserChatKind>;
extern template class ChatTableStore<OrgMemberChatKind>;
extern template class ChatTableStore<QunMemberChatKind>;

class UserChat : public ChatTableStore<UserChatKind> {
public:
    [[nodiscard]] static bool insertUserMessageIntoDBWithMessageId(
        const QString& messageId, int messageSeq, const QString& friendUid, bool isMyMessage,
        quint64 contentType, const QString& textContent, const QString& image_url,
        const QString& thumbnail_image_url, const QString& sound_url, const QString& file_url,
        const QString& audioText, const QString& description_color, double msgTimestamp,
        bool isRead, bool isSend, bool isFailed, bool isShareMsg, const QString& fromDesc,
        double audio_length);
    [[nodiscard]] static bool insertUserMessageIntoDB(const Message& m) { return insertMessage(m); }
    [[nodiscard]] static bool updateUserMessageBy(const Message& m) { return updateMessage(m); }
    [[nodiscard]] static bool deleteUserMessageByMessageId(const QString& id) {
        return deleteMessageByMessageId(id);
    }
    [[nodiscard]] static bool deleteUserAllMessageByFriendUid(const QString& uid) {
        return deleteAllMessagesOf(uid);
    }
    static MessagePtr getUserMessageByMessageId(const QString& id) {
        return getMessageByMessageId(id);
    }
    static int getTheUserNewestMessageSeqByUid(const QString& uid) {
        return getNewestMessageSeq(uid);
    }
    static QList<MessagePtr> getUserMessagesByFriendUid(const QString& uid,
                                                        const ChatPageKey& before,
                                                        qint64 pageSize) {
        return getMessages(uid, before, pageSize);
    }
    static QVariantMap getTheUserLastMessage(const QString& uid) { return getLastMessage(uid); }
    static QVariantMap getTheOtherUserLastMessage(const QString& uid) {
        return getLastMessageFromOthers(uid);
    }
};

class OrgMemberChat : public ChatTableStore<OrgMemberChatKind> {
public:
    [[nodiscard]] static bool insertOrgMemberMessageIntoDBWithMessageId(
        const QString& messageId, int messageSeq, const QString& organizationId,
        const QString& memberUid, bool isMyMessage, quint64 contentType,
        const QString& textContent, const QString& image_url,
        const QString& thumbnail_image_url, const QString& sound_url, const QString& file_url,
        const QString& audioText, const QString& description_color, double msgTimestamp,
        bool isRead, bool isSend, bool isFailed, bool isShareMsg, const QString& fromDesc,
        double audio_length);
    [[nodiscard]] static bool insertOrgMemberMessageIntoDB(const Message& m) { return insertMessage(m); }
    [[nodiscard]] static bool updateOrgMemberMessageBy(const Message& m) { return updateMessage(m); }
    [[nodiscard]] static bool deleteOrgMemberMessageByMessageId(const QString& id) {
        return deleteMessageByMessageId(id);
    }
    [[nodiscard]] static bool deleteTheOrganizationAllMessagesByOrganizationId(const QString& orgId) {
        return deleteAllMessagesOf(orgId);
    }
    static MessagePtr getOrgMessageByMessageId(const QString& id) {
        return getMessageByMessageId(id);
    }
    static int getTheOrganizationNewestMessageSeqByOrgId(const QString& orgId) {
        return getNewestMessageSeq(orgId);
    }
    static QList<MessagePtr> getOrganizationMessagesByOrgId(const QString& orgId,
                                                            const ChatPageKey& before,
                                                            qint64 pageSize) {
        return getMessages(orgId, before, pageSize);
    }
    static QVariantMap getTheOrganizationLastMessage(const QString& orgId) {
        return getLastMessage(orgId);
    }
};

class QunMemberChat : public ChatTableStore<QunMemberChatKind> {
public:
    [[nodiscard]] static bool insertQunMemberMessageIntoDBWithMessageId(
        const QString& messageId, int messageSeq, const QString& qid, const QString& memberUid,
        bool isMyMessage, quint64 contentType, const QString& textContent,
        const QString& image_url, const QString& thumbnail_image_url, const QString& sound_url,
        const QString& file_url, const QString& audioText, const QString& description_color,
        double msgTimestamp, bool isRead, bool isSend, bool isFailed, bool isShareMsg,
        const QString& fromDesc, double audio_length);
    [[nodiscard]] static bool insertQunMemberMessageIntoDB(const Message& m) { return insertMessage(m); }
    [[nodiscard]] static bool updateQunMemberMessageBy(const Message& m) { return updateMessage(m); }
    [[nodiscard]] static bool deleteQunMemberMessageByMessageId(const QString& id) {
        return deleteMessageByMessageId(id);
    }
    [[nodiscard]] static bool deleteTheQunAllMessagesByQid(const QString& qid) {
        return deleteAllMessagesOf(qid);
    }
    static MessagePtr getQunMessageByMessageId(const QString& id) {
        return getMessageByMessageId(id);
    }
    static int getTheQunNewestMessageSeqByQid(const QString& qid) {
        return getNewestMessageSeq(qid);
    }
    static QList<MessagePtr> getQunMessagesByQid(const QString& qid, const ChatPageKey& before,
                                                 qint64 pageSize) {
        return getMessages(qid, before, pageSize);
    }
    static QVariantMap getTheQunLastMessage(const QString& qid) { return getLastMessage(qid); }
};

namespace ChatTables {
// The upsert in the table of the message's communicateType (1, 2 or 3); NO for other kinds.
[[nodiscard]] bool upsertMessage(const Message& m);
// The received copy's upsert (ChatTableStore::upsertReceivedMessage) in its table; NO for
// other kinds.
[[nodiscard]] bool upsertReceivedMessage(Message& m);
// ChatTableStore::insertReceivedMessageIfNew in the message's table; NO for other kinds.
[[nodiscard]] bool insertReceivedMessageIfNew(const Message& m);
// A count that grows before every write of the three tables that may change a stored read mark
// (every write of a message or of its mark but a received copy's that comes unread, which keeps
// the mark it finds): a reader that took it after storing a message and finds it unchanged knows
// the stored mark is still the one it wrote, without reading the row again.
quint64 readMarkWrites();
}  // namespace ChatTables
