/*
 * Reads and writes the conversations of the Message table through the shared access object,
 * turning rows into records column by column. A conversation can be found by its row id mid or by
 * opt_id with categoryId; a call-log row is told by its reserved value. The plain deletes only set
 * deleted to 1, while those named Real remove the row. Methods that take a completion pass the
 * outcome to it; the others return once their statement has run. A write statement that fails is
 * logged with its SQL.
 */
#include "MessageManage_New.h"

#include <QtCore/QLoggingCategory>

#include "DBConnection.h"
#include "DBDataAccess_New.h"

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

namespace {

// Eleven columns in the order insertModel binds its values; mid is left out because SQLite assigns
// it.
const QString kConversationColumns = QStringLiteral(
    "opt_id, image_url, title, content, time, type, categoryId, isread, deleted, unreadCount, "
    "reserved");

// A null QString goes out as an invalid QVariant and an empty one as text, so absent and empty
// stay distinct in the parameters.
QVariant conversationText(const QString& text) {
    return text.isNull() ? QVariant() : QVariant(text);
}

// Shared by both forms of getAllUndeletedModels, so they ask for the same rows, newest first.
const QString kUndeletedConversationsSql =
    QStringLiteral("SELECT * FROM Message WHERE deleted=0 ORDER BY time DESC");

// The columns straight into the record: a list load reads thousands of rows, and the
// by-name walk of the record's properties costs as much as the query itself.
MessageModel_New conversationModel(const QVariantMap& row) {
    // Built once, as this function runs for each row. A column the row lacks reads as 0 or an
    // empty text.
    static const QString kMid = QStringLiteral("mid"), kOptId = QStringLiteral("opt_id"),
                         kImage = QStringLiteral("image_url"), kTitle = QStringLiteral("title"),
                         kContent = QStringLiteral("content"), kTime = QStringLiteral("time"),
                         kType = QStringLiteral("type"), kCategory = QStringLiteral("categoryId"),
                         kIsRead = QStringLiteral("isread"), kUnread = QStringLiteral("unreadCount"),
                         kDeleted = QStringLiteral("deleted"), kReserved = QStringLiteral("reserved");
    MessageModel_New m;
    m.mid = row.value(kMid).toInt();
    m.opt_id = row.value(kOptId).toString();
    m.image_url = row.value(kImage).toString();
    m.title = row.value(kTitle).toString();
    m.content = row.value(kContent).toString();
    m.time = row.value(kTime).toDouble();
    m.type = row.value(kType).toInt();
    m.categoryId = row.value(kCategory).toInt();
    m.isread = row.value(kIsRead).toInt();
    m.unreadCount = row.value(kUnread).toInt();
    m.deleted = row.value(kDeleted).toInt();
    m.reserved = row.value(kReserved).toString();
    return m;
}

QList<MessageModel_New> conversationModels(const QVariantList& rows) {
    QList<MessageModel_New> out;
    out.reserve(rows.size());
    for (const QVariant& row : rows) out.append(conversationModel(row.toMap()));
    return out;
}

QList<MessageModel_New> conversationRows(const QString& sql, const QVariantList& params) {
    return conversationModels(DBDataAccess_New::shareInstance()->ExecuteQueryWithParam(sql, params));
}

std::optional<MessageModel_New> firstConversationRow(const QString& sql,
                                                     const QVariantList& params) {
    const QVariantList rows = DBDataAccess_New::shareInstance()->ExecuteQueryWithParam(sql, params);
    // The queries passed in have neither LIMIT nor ORDER BY: if several rows match, which one
    // counts is up to SQLite.
    if (rows.isEmpty()) return std::nullopt;
    return conversationModel(rows.first().toMap());
}

void queuedConversationUpdate(const QString& sql, const QVariantList& params,
                              MessageManage_New::Completion done) {
    // The callback keeps its own copy of sql, so it does not depend on the caller's temporary text
    // still being there.
    DBDataAccess_New::shareInstance()->ExecuteUpdateWithArray(
        sql, params, [sql, done = std::move(done)](bool ok) {
            if (!ok) qCWarning(lcDatabase).noquote() << QStringLiteral("failed(%1)").arg(sql);
            if (done) done(ok);
        });
}

}  // namespace

void MessageManage_New::insertModel(MessageModel_New& model) {
    static const QString sql = QStringLiteral("INSERT INTO Message (%1) VALUES (?,?,?,?,?,?,?,?,?,?,?)")
                                   .arg(kConversationColumns);
    auto access = DBDataAccess_New::shareInstance();
    const bool ok = access->ExecuteUpdateWithArray(
        sql, {conversationText(model.opt_id), conversationText(model.image_url),
              conversationText(model.title), conversationText(model.content), model.time,
              model.type, model.categoryId, model.isread, model.deleted, model.unreadCount,
              conversationText(model.reserved)});
    // SQLite keeps the last row id per connection, so it is asked of the connection behind this
    // access object, and before another insert there can change it.
    const auto connection = access->database();
    // A record that keeps a guessed mid after a failed insert would later overwrite another
    // conversation's row; 0 names no row.
    model.mid = ok && connection ? int(connection->lastInsertRowId()) : 0;
    if (!ok) qCWarning(lcDatabase).noquote() << QStringLiteral("failed(%1)").arg(sql);
}

// Writes the whole row, unreadCount included, so a record read earlier puts its old count back
// over what addUnreadCounts has added since. Here reserved comes before unreadCount, the reverse
// of insertModel, and the value list follows that.
void MessageManage_New::updateModel(const MessageModel_New& model) {
    static const QString sql = QStringLiteral(
        "UPDATE Message SET opt_id=?, image_url=?, title=?, content=?, time=?, type=?, "
        "categoryId=?, isread=?, deleted=?, reserved=?, unreadCount=? WHERE mid=?");
    if (!DBDataAccess_New::shareInstance()->ExecuteUpdateWithArray(
            sql, {conversationText(model.opt_id), conversationText(model.image_url),
                  conversationText(model.title), conversationText(model.content), model.time,
                  model.type, model.categoryId, model.isread, model.deleted,
                  conversationText(model.reserved), model.unreadCount, model.mid})) {
        qCWarning(lcDatabase).noquote() << QStringLiteral("failed(%1)").arg(sql);
    }
}

// The row stays in the table: look-ups such as getModelByOptId still return it, and only the
// queries with deleted=0 leave it out.
void MessageManage_New::deleteModel(const MessageModel_New& model) {
    static const QString sql = QStringLiteral("UPDATE Message SET deleted=1 WHERE mid=?");
    if (!DBDataAccess_New::shareInstance()->ExecuteUpdateWithArray(sql, {model.mid})) {
        qCWarning(lcDatabase).noquote() << QStringLiteral("failed(%1)").arg(sql);
    }
}

void MessageManage_New::deleteModelByMessOptId(const QString& optId, int categoryId,
                                               Completion done) {
    // Leaves the call log alone. IFNULL is needed because NULL<>? gives NULL in SQL, not true, so
    // without it a row with no reserved value would not be marked.
    queuedConversationUpdate(
        QStringLiteral("UPDATE Message SET deleted=1 WHERE opt_id=? AND categoryId=? AND "
                       "IFNULL(reserved,'')<>?"),
        {optId, categoryId, MessageModel_New::kReservedCallLog}, std::move(done));
}

// Marks call-log rows as well, unlike deleteModelByMessOptId.
void MessageManage_New::deleteAllModel(Completion done) {
    queuedConversationUpdate(QStringLiteral("UPDATE Message SET deleted=1"), {}, std::move(done));
}

void MessageManage_New::deleteModelReal(const MessageModel_New& model, Completion done) {
    queuedConversationUpdate(QStringLiteral("DELETE FROM Message WHERE mid=?"), {model.mid},
                             std::move(done));
}

// Has no test of reserved, so a call-log row with this opt_id and category is removed too.
void MessageManage_New::deleteModelRealByOptId(const QString& optId, int categoryId,
                                               Completion done) {
    queuedConversationUpdate(QStringLiteral("DELETE FROM Message WHERE opt_id=? AND categoryId=?"),
                             {optId, categoryId}, std::move(done));
}

// Also returns rows marked deleted; a caller that cares has to look at the record's deleted field.
std::optional<MessageModel_New> MessageManage_New::getModelByOptId(const QString& optId,
                                                                   int categoryId) {
    return firstConversationRow(
        QStringLiteral("SELECT * FROM Message WHERE opt_id=? AND categoryId=?"),
        {optId, categoryId});
}

// Gives one row for either category; if both hold the id, the query does not say which is
// preferred.
std::optional<MessageModel_New> MessageManage_New::getModelByOptIdInCategories(
    const QString& optId, int categoryId, int otherCategoryId) {
    return firstConversationRow(
        QStringLiteral("SELECT * FROM Message WHERE opt_id=? AND (categoryId=? OR categoryId=?)"),
        {optId, categoryId, otherCategoryId});
}

std::optional<MessageModel_New> MessageManage_New::getModelByMid(int mid) {
    return firstConversationRow(QStringLiteral("SELECT * FROM Message WHERE mid=?"), {mid});
}

std::optional<MessageModel_New> MessageManage_New::getModelByType(int type) {
    return firstConversationRow(QStringLiteral("SELECT * FROM Message WHERE type=?"), {type});
}

// Finds the call log by category and reserved value alone, whatever its opt_id.
std::optional<MessageModel_New> MessageManage_New::getCallLogModel(int categoryId) {
    return firstConversationRow(
        QStringLiteral("SELECT * FROM Message WHERE categoryId=? AND reserved=?"),
        {categoryId, MessageModel_New::kReservedCallLog});
}

std::optional<MessageModel_New> MessageManage_New::getModelByOptIdExceptCallLog(
    const QString& optId, int categoryId) {
    // A row whose reserved is NULL is not the call log either.
    return firstConversationRow(
        QStringLiteral("SELECT * FROM Message WHERE opt_id=? AND categoryId=? AND "
                       "IFNULL(reserved,'')<>?"),
        {optId, categoryId, MessageModel_New::kReservedCallLog});
}

std::optional<MessageModel_New> MessageManage_New::getUndeletedModelByCategoryId(int categoryId) {
    return firstConversationRow(
        QStringLiteral("SELECT * FROM Message WHERE categoryId=? AND deleted=0"), {categoryId});
}

QList<MessageModel_New> MessageManage_New::getModelsByCategoryId(int categoryId) {
    return conversationRows(QStringLiteral("SELECT * FROM Message WHERE categoryId=?"),
                            {categoryId});
}

QList<MessageModel_New> MessageManage_New::getAllUndeletedModels() {
    return conversationRows(kUndeletedConversationsSql, {});
}

// The rows become records inside the callback, not in the caller; with an empty done they are
// dropped unconverted.
void MessageManage_New::getAllUndeletedModels(std::function<void(QList<MessageModel_New>)> done) {
    DBDataAccess_New::shareInstance()->ExecuteQueryWithParam(
        kUndeletedConversationsSql, {}, [done = std::move(done)](const QVariantList& rows) {
            if (done) done(conversationModels(rows));
        });
}

// Replaces the count; addUnreadCounts adds to it instead.
bool MessageManage_New::updateUnreadCount(int unreadCount, const QString& optId,
                                          int categoryId) {
    static const QString sql =
        QStringLiteral("UPDATE Message SET unreadCount=? WHERE opt_id=? AND categoryId=?");
    const bool ok = DBDataAccess_New::shareInstance()->ExecuteUpdateWithArray(
        sql, {unreadCount, optId, categoryId});
    if (!ok) qCWarning(lcDatabase).noquote() << QStringLiteral("failed(%1)").arg(sql);
    return ok;
}

// Adds a batch of counts in one transaction. The sum is made in SQL, so no earlier read is needed:
// a stored 3 with a count of 2 becomes 5. A statement that fails is logged while the rest still
// run and are committed, so false does not mean that nothing was stored, and repeating the whole
// list could count some twice.
bool MessageManage_New::addUnreadCounts(const QList<UnreadIncrement>& increments) {
    if (increments.isEmpty()) return true;
    static const QString byMid = QStringLiteral("UPDATE Message SET unreadCount=unreadCount+? WHERE mid=?");
    static const QString byConversation =
        QStringLiteral("UPDATE Message SET unreadCount=unreadCount+? WHERE opt_id=? AND categoryId=?");
    const auto connection = DBDataAccess_New::shareInstance()->database();
    if (!connection || !connection->beginTransaction()) {
        qCWarning(lcDatabase).noquote() << QStringLiteral("failed(%1)").arg(byMid);
        return false;
    }
    bool ok = true;
    for (const UnreadIncrement& inc : increments) {
        // A mid of 0, which insertModel leaves after a failed insert, names no row, so opt_id and
        // categoryId are used instead.
        const bool done = inc.mid > 0 ? connection->executeUpdate(byMid, {inc.count, inc.mid})
                                      : connection->executeUpdate(byConversation, {inc.count, inc.optId, inc.categoryId});
        if (!done) {
            ok = false;
            qCWarning(lcDatabase).noquote() << QStringLiteral("failed(%1)").arg(inc.mid > 0 ? byMid : byConversation);
        }
    }
    // Without the rollback a failed commit could leave the connection inside the transaction.
    if (!connection->commit()) {
        connection->rollback();
        return false;
    }
    return ok;
}

bool MessageManage_New::updateUnreadCountByMid(int unreadCount, int mid) {
    static const QString sql = QStringLiteral("UPDATE Message SET unreadCount=? WHERE mid=?");
    const bool ok =
        DBDataAccess_New::shareInstance()->ExecuteUpdateWithArray(sql, {unreadCount, mid});
    if (!ok) qCWarning(lcDatabase).noquote() << QStringLiteral("failed(%1)").arg(sql);
    return ok;
}

// Counts rows marked deleted too.
qint64 MessageManage_New::getCountScaler() {
    return DBDataAccess_New::shareInstance()->getCountBySql(
        QStringLiteral("SELECT count(*) FROM Message"));
}

bool MessageManage_New::checkHasData() {
    // One row answers the question, so LIMIT 1 spares a full count. Rows marked deleted count as
    // data here too.
    return !DBDataAccess_New::shareInstance()
                ->ExecuteQueryWithParam(QStringLiteral("SELECT mid FROM Message LIMIT 1"), {})
                .isEmpty();
}
