/*
 * Keeps chat messages in one table per kind of conversation, with the same template code
 * instantiated for each Kind. The statements are built once per Kind from its table and column
 * names; after that a call only binds values, whose order must match the statement's places. Every
 * statement carries the signed-in user's uid. The upserts look a message up by its id and then
 * either insert or update it. The functions of ChatTables choose the table by a message's
 * communicateType. Writes that may alter a read mark first raise a counter shared by all the
 * tables.
 */
#include "ChatTables.h"

#include <QtCore/QLoggingCategory>

#include <algorithm>
#include <atomic>

#include "DBConnection.h"
#include "DBDataAccess.h"
#include "StorageSession.h"

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

namespace {

// The statements of one table, built once from its column names.
struct ChatTableStatements {
    // The insert names no fileIsDownloaded column; that mark is written by setDownloaded alone.
    QString insert;
    QString insertIfNew;
    QString update;
    QString setDownloaded;
    QString setRead;
    QString deleteOne;
    QString deleteConversation;
    QString getOne;
    // Goes by messageSeq, whereas the page and last-message statements go by msgTimestamp.
    QString newestSeq;
    QString newestPage;
    QString pageBefore;
    // Selects every column of the table, since its row is handed out as a map by column name and
    // not read through ChatRecordColumn.
    QString last;
    QString lastFromOthers;
};

// The columns a record is read from, in the order messageFromRow reads them; the sender column
// comes last in the tables that have one.
enum ChatRecordColumn {
    // The values count from 0 and are used as column positions in the row, so a column added in
    // the middle of the select list needs its entry at the same spot here.
    kChatColMessageId,
    kChatColMessageSeq,
    kChatColConversation,
    kChatColIsMyMessage,
    kChatColContentType,
    kChatColTextContent,
    kChatColImageUrl,
    kChatColThumbnailUrl,
    kChatColSoundUrl,
    kChatColFileUrl,
    kChatColAudioText,
    kChatColDescriptionColor,
    kChatColMsgTimestamp,
    kChatColIsRead,
    kChatColIsSend,
    kChatColIsFailed,
    kChatColIsShareMsg,
    kChatColFromDescription,
    kChatColAudioLength,
    kChatColFileIsDownloaded,
    // Position 20, right after the twenty columns common to all tables; it may be read only where
    // the select list names memberUid.
    kChatColMemberUid,
};

template <class Kind>
const ChatTableStatements& chatTableStatements() {
    // A static of a template function exists once per Kind, and the language runs its initialiser
    // once even when several threads arrive together. Later calls share the finished strings
    // without building them again.
    static const ChatTableStatements s = [] {
        const QString t = QString::fromLatin1(Kind::table);
        const QString conv = QString::fromLatin1(Kind::conversationColumn);
        // The name carries its own comma and space, so that the insert stays well formed whether
        // the column is there or left out.
        const QString member = Kind::hasMemberColumn ? QStringLiteral("memberUid, ") : QString();
        // Must be present exactly when the column name is: the insert has 20 places without the
        // member column and 21 with it.
        const QString memberPlace = Kind::hasMemberColumn ? QStringLiteral("?,") : QString();
        // Named in ChatRecordColumn order.
        const QString record =
            QStringLiteral("messageId, messageSeq, %1, isMyMessage, contentType, textContent, "
                           "image_url, thumbnail_image_url, sound_url, file_url, audioText, "
                           "description_color, msgTimestamp, isRead, isSend, isFailed, "
                           "is_share_msg, from_msg_description, audio_length, fileIsDownloaded%2")
                .arg(conv, Kind::hasMemberColumn ? QStringLiteral(", memberUid") : QString());
        ChatTableStatements st;
        st.insert = QStringLiteral(
                        "INSERT INTO %1 (messageId, messageSeq, %2, %3isMyMessage, contentType, "
                        "textContent, image_url, thumbnail_image_url, sound_url, audioText, "
                        "description_color, msgTimestamp, isRead, isSend, isFailed, myUid, "
                        "file_url, is_share_msg, from_msg_description, audio_length) VALUES "
                        "(?,?,?,%4?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
                        .arg(t, conv, member, memberPlace);
        // The table's key is the message's id and its user's.
        st.insertIfNew = st.insert + QStringLiteral(" ON CONFLICT (messageId, myUid) DO NOTHING");
        // A row that already holds every value is left alone: the same message written again
        // (the screens' refresh a second after a push, a page that brings it once more) costs
        // a look-up, not a commit of unchanged pages. The values are numbered places, bound
        // once and compared as the table stores them.
        {
            // This order is the order in which updateRow binds its values. audio_length and
            // fileIsDownloaded are not in the list, so an update keeps what the row holds of them.
            QStringList set{QStringLiteral("messageSeq"), conv};
            if (Kind::hasMemberColumn) set << QStringLiteral("memberUid");
            set << QStringLiteral("isMyMessage") << QStringLiteral("contentType") << QStringLiteral("textContent")
                << QStringLiteral("image_url") << QStringLiteral("thumbnail_image_url") << QStringLiteral("sound_url")
                << QStringLiteral("audioText") << QStringLiteral("description_color") << QStringLiteral("msgTimestamp")
                << QStringLiteral("isRead") << QStringLiteral("isSend") << QStringLiteral("isFailed")
                << QStringLiteral("file_url") << QStringLiteral("is_share_msg")
                << QStringLiteral("from_msg_description");
            QStringList assignments, places;
            for (qsizetype i = 0; i < set.size(); ++i) {
                // Counting starts at 1, as SQLite numbers its places: the first column gives
                // "messageSeq=?1". The same number appears again in the comparison, so one bound
                // value serves both.
                assignments << QStringLiteral("%1=?%2").arg(set[i]).arg(i + 1);
                places << QStringLiteral("?%1").arg(i + 1);
            }
            // 17 columns without the member column and 18 with it. The message id and the user's
            // uid take the next two places: ?18 and ?19, or ?19 and ?20.
            const qsizetype n = set.size();
            // IS NOT treats two nulls as equal and a null as different from a value. With <> a
            // null on either side could make the comparison null, and a row that needs the change
            // would then be passed over.
            st.update = QStringLiteral("UPDATE %1 SET %2 WHERE messageId=?%3 AND myUid=?%4 AND (%5) IS NOT (%6)")
                            .arg(t, assignments.join(QStringLiteral(", ")))
                            .arg(n + 1)
                            .arg(n + 2)
                            .arg(set.join(QStringLiteral(", ")), places.join(QStringLiteral(", ")));
        }
        // The mark is bound once as ?1 and used both to set and to compare, so a row that already
        // has it is not written again.
        st.setDownloaded = QStringLiteral(
                               "UPDATE %1 SET fileIsDownloaded=?1 WHERE messageId=?2 AND myUid=?3 AND "
                               "fileIsDownloaded IS NOT ?1")
                               .arg(t);
        // Only ever sets the mark; a message goes back to unread only through an update that
        // carries isRead as 0.
        st.setRead = QStringLiteral("UPDATE %1 SET isRead=1 WHERE messageId=? AND myUid=?").arg(t);
        st.deleteOne = QStringLiteral("DELETE FROM %1 WHERE messageId=? AND myUid=?").arg(t);
        st.deleteConversation = QStringLiteral("DELETE FROM %1 WHERE %2=? AND myUid=?").arg(t, conv);
        st.getOne =
            QStringLiteral("SELECT %1 FROM %2 WHERE messageId=? AND myUid=?").arg(record, t);
        st.newestSeq = QStringLiteral(
                           "SELECT messageSeq FROM %1 WHERE %2=? AND myUid=? ORDER BY messageSeq "
                           "DESC LIMIT 1")
                           .arg(t, conv);
        // The first condition bounds the walk of the (myUid, conversation, msgTimestamp) index;
        // the second only settles the rows of the key's own millisecond.
        st.newestPage = QStringLiteral(
                            "SELECT %1 FROM %2 WHERE %3=? AND myUid=? ORDER BY msgTimestamp DESC, "
                            "messageId DESC LIMIT ?")
                            .arg(record, t, conv);
        // With the key (1000, "m5"), a row of time 999 qualifies by time, and at time 1000 "m3"
        // qualifies by its id, while "m5" itself and "m7" are left out. The order by time and then
        // id must match this test, or pages would repeat or skip messages.
        st.pageBefore = QStringLiteral(
                            "SELECT %1 FROM %2 WHERE %3=? AND myUid=? AND msgTimestamp<=? AND "
                            "(msgTimestamp<? OR messageId<?) ORDER BY msgTimestamp DESC, "
                            "messageId DESC LIMIT ?")
                            .arg(record, t, conv);
        st.last = QStringLiteral(
                      "SELECT * FROM %1 WHERE %2=? AND myUid=? ORDER BY msgTimestamp DESC LIMIT 1")
                      .arg(t, conv);
        st.lastFromOthers = QStringLiteral(
                                "SELECT * FROM %1 WHERE %2=? AND myUid=? AND isMyMessage=0 ORDER "
                                "BY msgTimestamp DESC LIMIT 1")
                                .arg(t, conv);
        return st;
    }();
    return s;
}

// Enough for the largest page a screen asks for; a larger page grows the list as rows come.
constexpr qint64 kChatPageReserveCap = 64;

// A null string is stored as SQL NULL and an empty one as empty text, so the difference between
// them survives in the table.
QVariant chatText(const QString& text) { return text.isNull() ? QVariant() : QVariant(text); }

// Grows before every write that may change a stored read mark (see ChatTables::readMarkWrites).
std::atomic<quint64> gReadMarkWrites{0};

}  // namespace

template <class Kind>
bool ChatTableStore<Kind>::insertMessage(const Message& m) {
    // Raised for an unread message too, and before the outcome is known, so the counter can grow
    // without any mark having changed.
    ++gReadMarkWrites;
    return insertRow(m);
}

// The plain insert, without touching the counter. upsertMessage and upsertReceivedMessage decide
// on the counter themselves before they get here through writeOver.
template <class Kind>
bool ChatTableStore<Kind>::insertRow(const Message& m) {
    return DBDataAccess::shareInstance()->ExecuteUpdateWithArray(chatTableStatements<Kind>().insert,
                                                                 insertValues(m));
}

template <class Kind>
bool ChatTableStore<Kind>::insertReceivedMessageIfNew(const Message& m) {
    // The insert statement cannot carry the download mark, so a copy that has it is turned down
    // instead of losing it. False here therefore does not tell whether the message is already
    // stored.
    if (m.fileIsDownloaded) return false;
    // As upsertReceivedMessage counts a copy that comes read and finds no row.
    if (m.isRead) ++gReadMarkWrites;
    int inserted = 0;
    // When the key is already there the statement does nothing and still succeeds, so the count of
    // rows tells a new message from a known one. The && makes sure the count is read after the
    // statement has run.
    return DBDataAccess::shareInstance()->ExecuteUpdateWithArray(chatTableStatements<Kind>().insertIfNew,
                                                                 insertValues(m), &inserted) &&
           inserted == 1;
}

// Shared by both insert statements. The values follow the column list of the insert, in which
// myUid stands before file_url; this is not the order of the select list or of the update.
template <class Kind>
QVariantList ChatTableStore<Kind>::insertValues(const Message& m) {
    QVariantList params{m.messageId, m.messageSeq, chatText(m.u_org_qun_Id)};
    if (Kind::hasMemberColumn) params.append(chatText(m.memberUid));
    // Of contentType the low 32 bits are stored, as a signed number: 7 stays 7, and 4294967295 is
    // stored as -1. description_color is the one text whose null becomes empty text instead of SQL
    // NULL.
    params << int(m.isMyMessage) << qint64(qint32(m.contentType)) << chatText(m.textContent)
           << chatText(m.image_url) << chatText(m.thumbnail_image_url) << chatText(m.sound_url)
           << chatText(m.audioText)
           << (m.description_color.isNull() ? QStringLiteral("") : m.description_color)
           << m.msgTimestamp << int(m.isRead) << int(m.isSend) << int(m.isFailed)
           << StorageSession::myUid() << chatText(m.file_url) << int(m.is_share_msg)
           << chatText(m.from_msg_description) << m.audio_length;
    return params;
}

// Writes isRead as the message has it, so it can also turn a read message back to unread. It does
// not write the download mark or the audio length.
template <class Kind>
bool ChatTableStore<Kind>::updateMessage(const Message& m) {
    ++gReadMarkWrites;
    return updateRow(m);
}

template <class Kind>
bool ChatTableStore<Kind>::updateRow(const Message& m) {
    // The values follow the numbered places of the update: the columns to set first, then the
    // message id and the user's uid for the condition. A column added to the list there needs its
    // value at the same position here.
    QVariantList params{m.messageSeq, chatText(m.u_org_qun_Id)};
    if (Kind::hasMemberColumn) params.append(chatText(m.memberUid));
    params << int(m.isMyMessage) << qint64(qint32(m.contentType)) << chatText(m.textContent)
           << chatText(m.image_url) << chatText(m.thumbnail_image_url) << chatText(m.sound_url)
           << chatText(m.audioText)
           << (m.description_color.isNull() ? QStringLiteral("") : m.description_color) << m.msgTimestamp
           << int(m.isRead) << int(m.isSend) << int(m.isFailed) << chatText(m.file_url)
           << int(m.is_share_msg) << chatText(m.from_msg_description) << m.messageId
           << StorageSession::myUid();
    return DBDataAccess::shareInstance()->ExecuteUpdateWithArray(
        chatTableStatements<Kind>().update, params);
}

// Takes the message as it is, its read mark included, whatever the stored row says.
// upsertReceivedMessage is the variant that keeps a stored mark.
template <class Kind>
bool ChatTableStore<Kind>::upsertMessage(const Message& m) {
    ++gReadMarkWrites;
    return writeOver(m, getMessageByMessageId(m.messageId) != nullptr);
}

// Changes the caller's message: after the call m.isRead holds the mark that was chosen for the
// row. A stored read message that arrives again unread becomes read in m as well.
template <class Kind>
bool ChatTableStore<Kind>::upsertReceivedMessage(Message& m) {
    const MessagePtr stored = getMessageByMessageId(m.messageId);
    // The row keeps the mark it had; only a copy that comes read (pushed ones never do) marks it.
    if (stored && !m.isRead) m.isRead = stored->isRead;
    // Counts only a real step to read: a read copy with no row, or over an unread row. Unread over
    // unread and anything over an already read row leave the mark as it was, and the counter with
    // it.
    if (m.isRead && !(stored && stored->isRead)) ++gReadMarkWrites;
    return writeOver(m, stored != nullptr);
}

template <class Kind>
bool ChatTableStore<Kind>::writeOver(const Message& m, bool stored) {
    const bool ok = stored ? updateRow(m) : insertRow(m);
    // Neither the insert nor the update writes the download mark, so it takes a second statement,
    // after the row exists. A message without the mark does not clear a stored one. False can also
    // mean that the row was written and only the mark was not.
    if (ok && m.fileIsDownloaded) return setMsgFileIsDownload(true, m.messageId);
    return ok;
}

template <class Kind>
bool ChatTableStore<Kind>::setMsgFileIsDownload(bool downloaded, const QString& messageId) {
    return DBDataAccess::shareInstance()->ExecuteUpdateWithArray(
        chatTableStatements<Kind>().setDownloaded,
        {int(downloaded), messageId, StorageSession::myUid()});
}

template <class Kind>
bool ChatTableStore<Kind>::setMessageIsReadByMsgId(const QString& messageId) {
    // The counter goes up even when the message is already read or not in the table, since the
    // statement does not tell the two apart beforehand.
    ++gReadMarkWrites;
    return DBDataAccess::shareInstance()->ExecuteUpdateWithArray(
        chatTableStatements<Kind>().setRead, {messageId, StorageSession::myUid()});
}

// Deletes leave the read-mark counter alone, so an unchanged counter does not mean that all rows
// are still there.
template <class Kind>
bool ChatTableStore<Kind>::deleteMessageByMessageId(const QString& messageId) {
    return DBDataAccess::shareInstance()->ExecuteUpdateWithArray(
        chatTableStatements<Kind>().deleteOne, {messageId, StorageSession::myUid()});
}

template <class Kind>
bool ChatTableStore<Kind>::deleteAllMessagesOf(const QString& conversationId) {
    return DBDataAccess::shareInstance()->ExecuteUpdateWithArray(
        chatTableStatements<Kind>().deleteConversation,
        {conversationId, StorageSession::myUid()});
}

// Gives null when the user has no message of that id. The id and the uid together are the table's
// key, so there is one row at most.
template <class Kind>
MessagePtr ChatTableStore<Kind>::getMessageByMessageId(const QString& messageId) {
    MessagePtr found;
    DBDataAccess::shareInstance()->ExecuteQueryEach(
        chatTableStatements<Kind>().getOne, {messageId, StorageSession::myUid()},
        [&found](const DBRow& row) {
            if (!found) found = messageFromRow(row);
        });
    return found;
}

template <class Kind>
int ChatTableStore<Kind>::getNewestMessageSeq(const QString& conversationId) {
    const QVariantList rows = DBDataAccess::shareInstance()->ExecuteQueryWithParam(
        chatTableStatements<Kind>().newestSeq, {conversationId, StorageSession::myUid()});
    // 0 stands for a conversation without messages; a stored null also reads as 0.
    if (rows.isEmpty()) return 0;
    return rows.first().toMap().value(QStringLiteral("messageSeq")).toInt();
}

// Gives the page newest first. A null key starts from the newest message; to go on, the caller
// passes the time and id of the last message it was given.
template <class Kind>
QList<MessagePtr> ChatTableStore<Kind>::getMessages(const QString& conversationId,
                                                    const ChatPageKey& before, qint64 pageSize) {
    QList<MessagePtr> out;
    // SQLite reads a negative LIMIT as "no limit"; a bad size must not return the whole chat.
    if (pageSize < 1) return out;
    // A page of 20 reserves 20 places and one of 500 reserves 64, so a huge page size costs no
    // memory before rows arrive.
    out.reserve(qsizetype(std::min<qint64>(pageSize, kChatPageReserveCap)));
    const ChatTableStatements& st = chatTableStatements<Kind>();
    // The two statements differ in their places: three values for the first page, six for a later
    // one. The key's time is bound twice, once for the index range and once for the tie. This
    // choice and the choice of statement below must test the same condition.
    const QVariantList params =
        before.isNull()
            ? QVariantList{conversationId, StorageSession::myUid(), pageSize}
            : QVariantList{conversationId, StorageSession::myUid(), before.msgTimestamp,
                           before.msgTimestamp, before.messageId, pageSize};
    const bool ok = DBDataAccess::shareInstance()->ExecuteQueryEach(
        before.isNull() ? st.newestPage : st.pageBefore, params,
        [&out](const DBRow& row) { out.append(messageFromRow(row)); });
    // A read that fails part-way gives nothing rather than a page with a gap.
    if (!ok) out.clear();
    return out;
}

// The map has the table's own column names as keys, the conversation column included, so its keys
// differ between the kinds. An empty map means that there is no message.
template <class Kind>
QVariantMap ChatTableStore<Kind>::getLastMessage(const QString& conversationId) {
    const QVariantList rows = DBDataAccess::shareInstance()->ExecuteQueryWithParam(
        chatTableStatements<Kind>().last, {conversationId, StorageSession::myUid()});
    if (rows.isEmpty()) {
        qCInfo(lcDatabase).noquote() << QString::fromUtf8(Kind::noLastMessageLog);
        return {};
    }
    return rows.first().toMap();
}

template <class Kind>
QVariantMap ChatTableStore<Kind>::getLastMessageFromOthers(const QString& conversationId) {
    // Only messages with isMyMessage 0 count, so a conversation in which only the user has written
    // gives an empty map although it has messages.
    const QVariantList rows = DBDataAccess::shareInstance()->ExecuteQueryWithParam(
        chatTableStatements<Kind>().lastFromOthers, {conversationId, StorageSession::myUid()});
    if (rows.isEmpty()) {
        qCInfo(lcDatabase).noquote() << QString::fromUtf8(Kind::noLastMessageLog);
        return {};
    }
    return rows.first().toMap();
}

template <class Kind>
MessagePtr ChatTableStore<Kind>::messageFromRow(const DBRow& r) {
    // Read as a real number, so any stored value other than zero counts as set.
    auto flag = [&r](int column) { return r.real(column) != 0; };
    MessagePtr m = Message::initWithMessageId(
        r.text(kChatColMessageId), int(r.integer(kChatColMessageSeq)),
        r.text(kChatColConversation), flag(kChatColIsMyMessage),
        quint64(r.integer(kChatColContentType)), r.text(kChatColTextContent),
        r.text(kChatColImageUrl), r.text(kChatColThumbnailUrl), r.text(kChatColSoundUrl),
        r.text(kChatColFileUrl), r.text(kChatColAudioText), r.text(kChatColDescriptionColor),
        r.real(kChatColMsgTimestamp), flag(kChatColIsRead), flag(kChatColIsSend),
        flag(kChatColIsFailed), flag(kChatColIsShareMsg), r.text(kChatColFromDescription),
        r.real(kChatColAudioLength));
    // Without the member column the row ends at position 19, so position 20 must not be read
    // there.
    if (Kind::hasMemberColumn) m->memberUid = r.text(kChatColMemberUid);
    // The kind is not stored in the row; it follows from the table. Setting it lets the functions
    // of ChatTables send the message back to the table it came from.
    m->communicateType = Kind::communicateType;
    m->fileIsDownloaded = flag(kChatColFileIsDownloaded);
    return m;
}

// The method bodies are in this source file, so other files can link only to the kinds
// instantiated here. A new kind of conversation needs a line of its own.
template class ChatTableStore<UserChatKind>;
template class ChatTableStore<OrgMemberChatKind>;
template class ChatTableStore<QunMemberChatKind>;

namespace {

// Builds the message for the three long-argument inserts. It does not set communicateType, which
// is not needed there: each caller is already a class of one table.
MessagePtr chatMessageFromArguments(const QString& messageId, int messageSeq,
                                    const QString& conversationId, const QString& memberUid,
                                    bool isMyMessage, quint64 contentType,
                                    const QString& textContent, const QString& image_url,
                                    const QString& thumbnail_image_url,
                                    const QString& sound_url, const QString& file_url,
                                    const QString& audioText, const QString& description_color,
                                    double msgTimestamp, bool isRead, bool isSend,
                                    bool isFailed, bool isShareMsg, const QString& fromDesc,
                                    double audio_length) {
    MessagePtr m = Message::initWithMessageId(
        messageId, messageSeq, conversationId, isMyMessage, contentType, textContent,
        image_url, thumbnail_image_url, sound_url, file_url, audioText, description_color,
        msgTimestamp, isRead, isSend, isFailed, isShareMsg, fromDesc, audio_length);
    // The insert writes the caption as given: only the record's initialiser turns a null one
    // into the empty text.
    m->audioText = audioText;
    // Put back for the same reason as the caption: insertValues stores a null description as SQL
    // NULL and an empty one as empty text.
    m->from_msg_description = fromDesc;
    // The initialiser has no argument for the sender, so it is set afterwards.
    m->memberUid = memberUid;
    return m;
}

}  // namespace

bool UserChat::insertUserMessageIntoDBWithMessageId(
    const QString& messageId, int messageSeq, const QString& friendUid, bool isMyMessage,
    quint64 contentType, const QString& textContent, const QString& image_url,
    const QString& thumbnail_image_url, const QString& sound_url, const QString& file_url,
    const QString& audioText, const QString& description_color, double msgTimestamp,
    bool isRead, bool isSend, bool isFailed, bool isShareMsg, const QString& fromDesc,
    double audio_length) {
    // The friend's uid is the conversation id, and no member uid is passed, as the conversation
    // itself names the other side.
    return insertMessage(*chatMessageFromArguments(
        messageId, messageSeq, friendUid, QString(), isMyMessage, contentType, textContent,
        image_url, thumbnail_image_url, sound_url, file_url, audioText, description_color,
        msgTimestamp, isRead, isSend, isFailed, isShareMsg, fromDesc, audio_length));
}

bool OrgMemberChat::insertOrgMemberMessageIntoDBWithMessageId(
    const QString& messageId, int messageSeq, const QString& organizationId,
    const QString& memberUid, bool isMyMessage, quint64 contentType, const QString& textContent,
    const QString& image_url, const QString& thumbnail_image_url, const QString& sound_url,
    const QString& file_url, const QString& audioText, const QString& description_color,
    double msgTimestamp, bool isRead, bool isSend, bool isFailed, bool isShareMsg,
    const QString& fromDesc, double audio_length) {
    // The organization is the conversation and memberUid is kept beside it, since the conversation
    // id does not tell who wrote the message.
    return insertMessage(*chatMessageFromArguments(
        messageId, messageSeq, organizationId, memberUid, isMyMessage, contentType, textContent,
        image_url, thumbnail_image_url, sound_url, file_url, audioText, description_color,
        msgTimestamp, isRead, isSend, isFailed, isShareMsg, fromDesc, audio_length));
}

bool QunMemberChat::insertQunMemberMessageIntoDBWithMessageId(
    const QString& messageId, int messageSeq, const QString& qid, const QString& memberUid,
    bool isMyMessage, quint64 contentType, const QString& textContent, const QString& image_url,
    const QString& thumbnail_image_url, const QString& sound_url, const QString& file_url,
    const QString& audioText, const QString& description_color, double msgTimestamp,
    bool isRead, bool isSend, bool isFailed, bool isShareMsg, const QString& fromDesc,
    double audio_length) {
    // As for organizations, with qid as the conversation id. A message id the user already has
    // breaks the table's key, because this path uses the plain insert.
    return insertMessage(*chatMessageFromArguments(
        messageId, messageSeq, qid, memberUid, isMyMessage, contentType, textContent, image_url,
        thumbnail_image_url, sound_url, file_url, audioText, description_color, msgTimestamp,
        isRead, isSend, isFailed, isShareMsg, fromDesc, audio_length));
}

namespace ChatTables {

// Meant to be compared with an earlier reading: an equal number says that no write which may
// change a read mark has begun through this code in between. The number by itself says nothing
// about how many marks changed.
quint64 readMarkWrites() { return gReadMarkWrites.load(); }

namespace {

// `write` with the table of the communicateType (1, 2 or 3) as its argument; NO for other kinds.
template <class Write>
bool inTableOf(int communicateType, Write write) {
    // The empty object passed on only carries its type: the callers take decltype of it and call
    // that class's static method.
    switch (communicateType) {
    case Message::kCommunicateUser:
        return write(UserChat{});
    case Message::kCommunicateOrganization:
        return write(OrgMemberChat{});
    case Message::kCommunicateQun:
        return write(QunMemberChat{});
    default:
        // False for an unknown kind looks the same as a failed write; nothing has been written and
        // the counter has not moved.
        return false;
    }
}

}  // namespace

// Depends on communicateType being set. Messages read from a table have it, while ones built
// elsewhere must be given it first.
bool upsertMessage(const Message& m) {
    return inTableOf(m.communicateType, [&m](auto table) { return decltype(table)::upsertMessage(m); });
}

// The message is passed on by reference, so the read mark chosen by the table's method reaches the
// caller.
bool upsertReceivedMessage(Message& m) {
    return inTableOf(m.communicateType, [&m](auto table) { return decltype(table)::upsertReceivedMessage(m); });
}

// True only when a row was added. False covers a known message, one with the download mark, an
// unknown kind and a failed write.
bool insertReceivedMessageIfNew(const Message& m) {
    return inTableOf(m.communicateType,
                     [&m](auto table) { return decltype(table)::insertReceivedMessageIfNew(m); });
}

}  // namespace ChatTables
