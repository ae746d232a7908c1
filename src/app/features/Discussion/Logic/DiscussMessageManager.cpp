/*
 * Turns group messages into bound SQL rows and rows back into message objects. Inserts go through
 * a delete-then-insert helper inside a transaction, while updates, deletes and read marks are
 * single statements sent straight to the shared database access object. Reads pass through one row
 * converter, so a row that cannot be built is dropped rather than returned as a null entry. The
 * class holds no state of its own; what callers share is the table, and the message id decides
 * which row a write touches.
 */
#include "DiscussMessageManager.h"

#include "stores/DBDataAccess_New.h"

namespace {

// The twenty columns, the twenty placeholders and the list in discussMsgInsertParams share one
// order. A column added here must be added at the same place there, or later values land in the
// wrong columns.
const QString kDiscussMsgInsertSql = QStringLiteral(
    "INSERT INTO DiscussionGroupChat (optUid, memberUid, isMyMessage, contentType, textContent, imageUrl, "
    "thumbnailImageUrl, soundUrl, audioText, description_color, msgTimestamp, isRead, isSend, isFailed, "
    "messageId, UserName, UserAvatar, UserThAvatar, UserStatus, audio_length) "
    "values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
const QString kDiscussMsgDeleteSql = QStringLiteral("DELETE FROM DiscussionGroupChat WHERE messageId = ?");

// Look-ups use this mapping as well as writes: SQL's = never matches NULL, so a row written with
// empty text is found again only if a null argument also becomes empty text.
QString discussMsgText(const QString& text) { return text.isNull() ? QStringLiteral("") : text; }

QVariantList discussMsgInsertParams(const NewMessage& m) {
    return {discussMsgText(m.u_org_qun_Id), discussMsgText(m.memberUid), m.isMyMessage ? 1 : 0,
            qint64(m.contentType), discussMsgText(m.textContent), discussMsgText(m.image_url),
            discussMsgText(m.thumbnail_image_url), discussMsgText(m.sound_url), discussMsgText(m.audioText),
            discussMsgText(m.description_color), m.msgTimestamp, m.isRead ? 1 : 0, m.isSend ? 1 : 0,
            m.isFailed ? 1 : 0, discussMsgText(m.messageId), discussMsgText(m.strName),
            discussMsgText(m.strAvatarUrl), discussMsgText(m.strThumbnailAvatarUrl), m.iStatus,
            m.audio_length};
}

// The result can be shorter than the rows given, because a row the factory refuses is left out. A
// page with fewer messages than asked for therefore does not prove that the table has no more.
QList<NewMessagePtr> discussMsgRows(const QVariantList& rows) {
    QList<NewMessagePtr> out;
    out.reserve(rows.size());
    for (const QVariant& r : rows) {
        if (auto m = NewMessage::initWithDictionaryFromDBByDiscuss(r.toMap())) out.append(m);
    }
    return out;
}

// Null means either that no row matched or that the matching row could not be turned into a
// message.
NewMessagePtr discussMsgFirst(const QString& sql, const QVariantList& params) {
    const auto rows = discussMsgRows(DBDataAccess_New::shareInstance()->ExecuteQueryWithParam(sql, params));
    return rows.isEmpty() ? nullptr : rows.first();
}

// Runs `work` in one transaction of the plain connection (joining one this thread holds).
bool discussMsgInTransaction(const std::function<bool(DBConnection&)>& work) {
    const auto db = DBDataAccess_New::shareInstance()->database();
    return db && db->transaction(work);
}

// The delete comes first so that the id is free for the new row; deleting an id not yet stored
// removes nothing and the insert still runs. It needs the caller's transaction, since a failed
// insert after the delete would otherwise lose the old row.
bool discussMsgReplace(DBConnection& db, const NewMessage& m) {
    return db.executeUpdate(kDiscussMsgDeleteSql, {discussMsgText(m.messageId)}) &&
           db.executeUpdate(kDiscussMsgInsertSql, discussMsgInsertParams(m));
}

}  // namespace

DiscussMessageManager& DiscussMessageManager::shareInstance() {
    static DiscussMessageManager instance;
    return instance;
}

bool DiscussMessageManager::insertModel(const NewMessage& message) {
    return discussMsgInTransaction([&](DBConnection& db) { return discussMsgReplace(db, message); });
}

bool DiscussMessageManager::insertModels(const QList<NewMessagePtr>& messages) {
    return discussMsgInTransaction([&](DBConnection& db) {
        // Null entries are skipped and do not fail the batch, and an empty list succeeds without
        // writing. If an id occurs twice, the later message replaces the earlier one. The first
        // failed write ends the loop with false, which fails the whole transaction.
        for (const auto& m : messages) {
            if (m && !discussMsgReplace(db, *m)) return false;
        }
        return true;
    });
}

// Rewrites the columns of an existing row and inserts nothing when the id is unknown. The id is
// only in the WHERE clause, so its value is bound last here, unlike in the insert list; this call
// cannot move a message to another id.
bool DiscussMessageManager::updateModel(const NewMessage& m) {
    return DBDataAccess_New::shareInstance()->ExecuteUpdateWithArray(
        QStringLiteral("UPDATE DiscussionGroupChat SET optUid = ?, memberUid = ?, isMyMessage = ?, contentType = ?, "
                       "textContent = ?, imageUrl = ?, thumbnailImageUrl = ?, soundUrl = ?, audioText = ?, "
                       "description_color = ?, msgTimestamp = ?, isRead = ?, isSend = ?, isFailed = ?, "
                       "UserName = ?, UserAvatar = ?, UserThAvatar = ?, UserStatus = ?, audio_length = ? "
                       "WHERE messageId = ?"),
        {discussMsgText(m.u_org_qun_Id), discussMsgText(m.memberUid), m.isMyMessage ? 1 : 0,
         qint64(m.contentType), discussMsgText(m.textContent), discussMsgText(m.image_url),
         discussMsgText(m.thumbnail_image_url), discussMsgText(m.sound_url), discussMsgText(m.audioText),
         discussMsgText(m.description_color), m.msgTimestamp, m.isRead ? 1 : 0, m.isSend ? 1 : 0,
         m.isFailed ? 1 : 0, discussMsgText(m.strName), discussMsgText(m.strAvatarUrl),
         discussMsgText(m.strThumbnailAvatarUrl), m.iStatus, m.audio_length, discussMsgText(m.messageId)});
}

bool DiscussMessageManager::deleteModel(const NewMessage& message) { return deleteModelByMsgId(message.messageId); }

bool DiscussMessageManager::deleteModelByMsgId(const QString& msgId) {
    if (msgId.isNull()) return false;
    return DBDataAccess_New::shareInstance()->ExecuteUpdateWithArray(kDiscussMsgDeleteSql, {msgId});
}

bool DiscussMessageManager::deleteAll() {
    return DBDataAccess_New::shareInstance()->ExecuteUpdate(QStringLiteral("DELETE FROM DiscussionGroupChat"));
}

// The offset counts from the newest message: index 20 with count 20 gives the 21st to 40th newest.
// Messages arriving between two calls shift these positions, which getModelsByDGIdBefore avoids by
// starting from a message instead.
QList<NewMessagePtr> DiscussMessageManager::getModelsByDGId(const QString& groupId, qint64 index, qint64 count) {
    if (index < 0 || count < 1) return {};
    return discussMsgRows(DBDataAccess_New::shareInstance()->ExecuteQueryWithParam(
        QStringLiteral("SELECT * FROM DiscussionGroupChat WHERE optUid = ? ORDER BY msgTimestamp DESC LIMIT ?, ?"),
        {discussMsgText(groupId), index, count}));
}

// Time decides first and the id breaks ties. With beforeTime 100 and beforeId "b", a message at 99
// is taken whatever its id, one at 100 with id "a" is taken, and "b" itself or "c" at 100 is left
// out. The ORDER BY uses the same two keys, so the next page can continue from the last row.
QList<NewMessagePtr> DiscussMessageManager::getModelsByDGIdBefore(const QString& groupId, const QString& beforeId,
                                                                 double beforeTime, qint64 count) {
    if (count < 1) return {};
    return discussMsgRows(DBDataAccess_New::shareInstance()->ExecuteQueryWithParam(
        QStringLiteral("SELECT * FROM DiscussionGroupChat WHERE optUid = ? AND msgTimestamp <= ? AND "
                       "(msgTimestamp < ? OR messageId < ?) ORDER BY msgTimestamp DESC, messageId DESC LIMIT ?"),
        {discussMsgText(groupId), beforeTime, beforeTime, discussMsgText(beforeId), count}));
}

NewMessagePtr DiscussMessageManager::getLastMessage(const QString& groupId) {
    return discussMsgFirst(
        QStringLiteral("SELECT * FROM DiscussionGroupChat WHERE optUid = ? ORDER BY msgTimestamp DESC LIMIT 1"),
        {discussMsgText(groupId)});
}

NewMessagePtr DiscussMessageManager::getMessageByMsgId(const QString& msgId) {
    return discussMsgFirst(QStringLiteral("SELECT * FROM DiscussionGroupChat WHERE messageId = ? LIMIT 1"),
                           {discussMsgText(msgId)});
}

NewMessagePtr DiscussMessageManager::getLastReadedMessage(const QString& groupId) {
    return discussMsgFirst(QStringLiteral("SELECT * FROM DiscussionGroupChat WHERE optUid = ? AND isRead = 1 "
                                          "ORDER BY msgTimestamp DESC LIMIT 1"),
                           {discussMsgText(groupId)});
}

// Marks the messages only. The unread number on the conversation row is kept elsewhere and is
// cleared by DiscussionLogic::setAllDiscussMsgReaded.
bool DiscussMessageManager::setAllMsgReadedByDGId(const QString& groupId) {
    return DBDataAccess_New::shareInstance()->ExecuteUpdateWithArray(
        QStringLiteral("UPDATE DiscussionGroupChat SET isRead = 1 WHERE optUid = ?"), {discussMsgText(groupId)});
}

bool DiscussMessageManager::setMessageIsReadByMsgId(const QString& msgId) {
    return DBDataAccess_New::shareInstance()->ExecuteUpdateWithArray(
        QStringLiteral("UPDATE DiscussionGroupChat SET isRead = 1 WHERE messageId = ?"), {discussMsgText(msgId)});
}

// Counts in SQL without building message objects; the alias n is the key read from the result row.
// A query that gives no row counts as 0, so 0 does not prove that the query succeeded.
qint64 DiscussMessageManager::getUnreadedModelsCount(const QString& groupId) {
    const QVariantList rows = DBDataAccess_New::shareInstance()->ExecuteQueryWithParam(
        QStringLiteral("SELECT COUNT(*) AS n FROM DiscussionGroupChat WHERE optUid = ? AND isRead = 0"),
        {discussMsgText(groupId)});
    return rows.isEmpty() ? 0 : rows.first().toMap().value(QStringLiteral("n")).toLongLong();
}
