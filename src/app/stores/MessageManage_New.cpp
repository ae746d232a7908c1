#include "MessageManage_New.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QStringList>

#include <algorithm>
#include <iterator>
#include <vector>

#include "ConversationChanges.h"
#include "DBConnection.h"
#include "DBDataAccess_New.h"

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

namespace {

QVariant conversationText(const QString& text) {
    return text.isNull() ? QVariant() : QVariant(text);
}

// The table's columns in the one order that INSERT, UPDATE and SELECT all follow; a reader
// takes column i of a selected row as the field named at i.
enum ConversationColumn {
    kConvMid, kConvOptId, kConvImage, kConvTitle, kConvContent, kConvTime, kConvType,
    kConvCategory, kConvIsRead, kConvDeleted, kConvUnread, kConvReserved, kConvColumnCount,
};
constexpr const char* kConversationColumnNames[] = {
    "mid", "opt_id", "image_url", "title", "content", "time", "type",
    "categoryId", "isread", "deleted", "unreadCount", "reserved",
};
static_assert(std::size(kConversationColumnNames) == kConvColumnCount);

// The written columns (every one but mid), joined by `separator`, each followed by `suffix`.
QString writtenColumns(const char* suffix, const char* separator) {
    QStringList parts;
    for (int c = kConvOptId; c < kConvColumnCount; ++c)
        parts << QLatin1String(kConversationColumnNames[c]) + QLatin1String(suffix);
    return parts.join(QLatin1String(separator));
}

// The record's written fields, in the columns' order.
QVariantList conversationValues(const MessageModel_New& m) {
    QVariantList values(kConvColumnCount - 1);
    values[kConvOptId - 1] = conversationText(m.opt_id);
    values[kConvImage - 1] = conversationText(m.image_url);
    values[kConvTitle - 1] = conversationText(m.title);
    values[kConvContent - 1] = conversationText(m.content);
    values[kConvTime - 1] = m.time;
    values[kConvType - 1] = m.type;
    values[kConvCategory - 1] = m.categoryId;
    values[kConvIsRead - 1] = m.isread;
    values[kConvDeleted - 1] = m.deleted;
    values[kConvUnread - 1] = m.unreadCount;
    values[kConvReserved - 1] = conversationText(m.reserved);
    return values;
}

// "SELECT <every column> FROM Message <tail>".
QString conversationSelect(const char* tail) {
    QStringList names;
    for (const char* name : kConversationColumnNames) names << QLatin1String(name);
    return QStringLiteral("SELECT %1 FROM Message ").arg(names.join(QLatin1String(", "))) +
           QLatin1String(tail);
}

// The listed rows in table order, with whether each time is NULL after the record's columns:
// the list orders them itself (orderNewestFirst). Left to the database, "ORDER BY time DESC"
// ran every row through its sorter, whose cost per row grew with the list (at 20,000 rows
// about a third of the load).
const QString& undeletedConversationsSql() {
    static const QString sql = QStringLiteral("SELECT %1, time IS NULL FROM Message WHERE deleted=0 ORDER BY mid")
                                   .arg(QStringList(std::begin(kConversationColumnNames),
                                                    std::end(kConversationColumnNames))
                                            .join(QLatin1String(", ")));
    return sql;
}

// The columns straight into the record, read in place: a list load reads thousands of rows,
// and a dictionary per row cost several times the query itself.
MessageModel_New conversationModel(const DBRow& row) {
    MessageModel_New m;
    m.mid = int(row.integer(kConvMid));
    m.opt_id = row.text(kConvOptId);
    m.image_url = row.text(kConvImage);
    m.title = row.text(kConvTitle);
    m.content = row.text(kConvContent);
    m.time = row.real(kConvTime);
    m.type = int(row.integer(kConvType));
    m.categoryId = int(row.integer(kConvCategory));
    m.isread = int(row.integer(kConvIsRead));
    m.unreadCount = int(row.integer(kConvUnread));
    m.deleted = int(row.integer(kConvDeleted));
    m.reserved = row.text(kConvReserved);
    return m;
}

QList<MessageModel_New> conversationRows(DBConnection* connection, const QString& sql,
                                         const QVariantList& params) {
    QList<MessageModel_New> out;
    if (!connection) return out;
    const bool ok = connection->executeQueryEach(
        sql, params, [&out](const DBRow& row) { out.append(conversationModel(row)); });
    // A read that fails part-way gives no list rather than one with gaps.
    if (!ok) out.clear();
    return out;
}

QList<MessageModel_New> conversationRows(const QString& sql, const QVariantList& params) {
    return conversationRows(DBDataAccess_New::shareInstance()->database().get(), sql, params);
}

// The listed rows newest first, as "ORDER BY time DESC" gives them: a NULL time after every
// other, equal times in table order. The records move once, by a stable sort of their keys.
QList<MessageModel_New> undeletedRowsNewestFirst(DBConnection* connection) {
    QList<MessageModel_New> rows;
    struct Key {
        bool noTime;
        double time;
        qsizetype index;
    };
    std::vector<Key> keys;
    if (!connection) return rows;
    const bool ok = connection->executeQueryEach(undeletedConversationsSql(), {}, [&](const DBRow& row) {
        MessageModel_New m = conversationModel(row);
        keys.push_back({row.integer(kConvColumnCount) != 0, m.time, rows.size()});
        rows.append(std::move(m));
    });
    // A read that fails part-way gives no list rather than one with gaps.
    if (!ok) return {};
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        return a.noTime != b.noTime ? b.noTime : a.time > b.time;
    });
    // Position p takes the row at keys[p].index: each cycle of that permutation moves its rows
    // round in place, so the list is not copied.
    for (qsizetype start = 0; start < qsizetype(keys.size()); ++start) {
        if (keys[start].index < 0 || keys[start].index == start) continue;
        MessageModel_New first = std::move(rows[start]);
        qsizetype at = start;
        while (keys[at].index != start) {
            const qsizetype from = keys[at].index;
            rows[at] = std::move(rows[from]);
            keys[at].index = -1;
            at = from;
        }
        rows[at] = std::move(first);
        keys[at].index = -1;
    }
    return rows;
}

std::optional<MessageModel_New> firstConversationRow(const QString& sql,
                                                     const QVariantList& params) {
    const QList<MessageModel_New> rows = conversationRows(sql, params);
    if (rows.isEmpty()) return std::nullopt;
    return rows.first();
}

// `noted` tells the change journal once the write has landed: a list that read the rows before
// that would otherwise miss it.
void queuedConversationUpdate(const QString& sql, const QVariantList& params, std::function<void()> noted,
                              MessageManage_New::Completion done) {
    DBDataAccess_New::shareInstance()->ExecuteUpdateWithArray(
        sql, params, [sql, noted = std::move(noted), done = std::move(done)](bool ok) {
            noted();
            if (!ok) qCWarning(lcDatabase).noquote() << QStringLiteral("failed(%1)").arg(sql);
            if (done) done(ok);
        });
}

// A write of one conversation's rows on the plain connection, noted to the change journal
// whether or not it landed (a list reading again finds the rows as they are).
bool conversationUpdateNow(const QString& sql, const QVariantList& params, const QString& optId, int categoryId) {
    const bool ok = DBDataAccess_New::shareInstance()->ExecuteUpdateWithArray(sql, params);
    ConversationChanges::noteConversation(optId, categoryId);
    if (!ok) qCWarning(lcDatabase).noquote() << QStringLiteral("failed(%1)").arg(sql);
    return ok;
}

}  // namespace

const QString& MessageManage_New::insertStatement() {
    static const QString sql =
        QStringLiteral("INSERT INTO Message (%1) VALUES (%2)")
            .arg(writtenColumns("", ", "),
                 QStringList(kConvColumnCount - 1, QStringLiteral("?")).join(QLatin1Char(',')));
    return sql;
}

QVariantList MessageManage_New::insertValues(const MessageModel_New& model) {
    return conversationValues(model);
}

bool MessageManage_New::insertModel(MessageModel_New& model) {
    auto access = DBDataAccess_New::shareInstance();
    const bool ok = access->ExecuteUpdateWithArray(insertStatement(), conversationValues(model));
    const auto connection = access->database();
    // A record that keeps a guessed mid after a failed insert would later overwrite another
    // conversation's row; 0 names no row.
    model.mid = ok && connection ? int(connection->lastInsertRowId()) : 0;
    if (model.mid != 0) ConversationChanges::noteRow(model.mid);
    if (!ok) qCWarning(lcDatabase).noquote() << QStringLiteral("failed(%1)").arg(insertStatement());
    return ok && model.mid != 0;
}

bool MessageManage_New::updateModel(const MessageModel_New& model) {
    static const QString sql =
        QStringLiteral("UPDATE Message SET %1 WHERE mid=?").arg(writtenColumns("=?", ", "));
    QVariantList values = conversationValues(model);
    values.append(model.mid);
    const bool ok = DBDataAccess_New::shareInstance()->ExecuteUpdateWithArray(sql, values);
    ConversationChanges::noteRow(model.mid);
    if (!ok) qCWarning(lcDatabase).noquote() << QStringLiteral("failed(%1)").arg(sql);
    return ok;
}

bool MessageManage_New::deleteModel(const MessageModel_New& model) {
    static const QString sql = QStringLiteral("UPDATE Message SET deleted=1 WHERE mid=?");
    const bool ok = DBDataAccess_New::shareInstance()->ExecuteUpdateWithArray(sql, {model.mid});
    ConversationChanges::noteRow(model.mid);
    if (!ok) qCWarning(lcDatabase).noquote() << QStringLiteral("failed(%1)").arg(sql);
    return ok;
}

bool MessageManage_New::deleteModelByMessOptId(const QString& optId, int categoryId) {
    static const QString sql =
        QStringLiteral("UPDATE Message SET deleted=1 WHERE opt_id=? AND categoryId=? AND IFNULL(reserved,'')<>?");
    return conversationUpdateNow(sql, {optId, categoryId, MessageModel_New::kReservedCallLog}, optId, categoryId);
}

void MessageManage_New::deleteAllModel(Completion done) {
    queuedConversationUpdate(QStringLiteral("UPDATE Message SET deleted=1"), {}, [] { ConversationChanges::noteEverything(); },
                             std::move(done));
}

void MessageManage_New::deleteModelReal(const MessageModel_New& model, Completion done) {
    const int mid = model.mid;
    queuedConversationUpdate(QStringLiteral("DELETE FROM Message WHERE mid=?"), {mid},
                             [mid] { ConversationChanges::noteRow(mid); }, std::move(done));
}

bool MessageManage_New::deleteModelRealByOptId(const QString& optId, int categoryId) {
    static const QString sql = QStringLiteral("DELETE FROM Message WHERE opt_id=? AND categoryId=?");
    return conversationUpdateNow(sql, {optId, categoryId}, optId, categoryId);
}

std::optional<MessageModel_New> MessageManage_New::getModelByOptId(const QString& optId,
                                                                   int categoryId) {
    return firstConversationRow(
        conversationSelect("WHERE opt_id=? AND categoryId=?"),
        {optId, categoryId});
}

std::optional<MessageModel_New> MessageManage_New::getModelByOptIdInCategories(
    const QString& optId, int categoryId, int otherCategoryId) {
    return firstConversationRow(
        conversationSelect("WHERE opt_id=? AND (categoryId=? OR categoryId=?)"),
        {optId, categoryId, otherCategoryId});
}

std::optional<MessageModel_New> MessageManage_New::getModelByMid(int mid) {
    return firstConversationRow(conversationSelect("WHERE mid=?"), {mid});
}

std::optional<MessageModel_New> MessageManage_New::getModelByType(int type) {
    return firstConversationRow(conversationSelect("WHERE type=?"), {type});
}

std::optional<MessageModel_New> MessageManage_New::getCallLogModel(int categoryId) {
    return firstConversationRow(
        conversationSelect("WHERE categoryId=? AND reserved=?"),
        {categoryId, MessageModel_New::kReservedCallLog});
}

std::optional<MessageModel_New> MessageManage_New::getModelByOptIdExceptCallLog(
    const QString& optId, int categoryId) {
    // A row whose reserved is NULL is not the call log either.
    return firstConversationRow(
        conversationSelect("WHERE opt_id=? AND categoryId=? AND IFNULL(reserved,'')<>?"),
        {optId, categoryId, MessageModel_New::kReservedCallLog});
}

std::optional<MessageModel_New> MessageManage_New::getUndeletedModelByCategoryId(int categoryId) {
    return firstConversationRow(
        conversationSelect("WHERE categoryId=? AND deleted=0"), {categoryId});
}

QList<MessageModel_New> MessageManage_New::getModelsByCategoryId(int categoryId) {
    return conversationRows(conversationSelect("WHERE categoryId=?"),
                            {categoryId});
}

QList<MessageModel_New> MessageManage_New::getModelsOf(const QSet<int>& mids,
                                                     const QSet<std::pair<QString, int>>& conversations) {
    static const QString byMid = conversationSelect("WHERE mid=?");
    static const QString byConversation = conversationSelect("WHERE opt_id=? AND categoryId=?");
    static const QString byOrganization = conversationSelect("WHERE opt_id=? AND (categoryId=? OR categoryId=?)");
    const int organization = categoryValue(ConversationCategory::Organization);
    const int announcement = categoryValue(ConversationCategory::Announcement);
    QList<MessageModel_New> out;
    QSet<int> seen;
    const auto take = [&out, &seen](const QList<MessageModel_New>& rows) {
        for (const MessageModel_New& r : rows)
            if (!seen.contains(r.mid)) {
                seen.insert(r.mid);
                out.append(r);
            }
    };
    for (const int mid : mids) take(conversationRows(byMid, {mid}));
    for (const auto& [optId, category] : conversations) {
        if (category == organization || category == announcement)
            take(conversationRows(byOrganization, {optId, organization, announcement}));
        else
            take(conversationRows(byConversation, {optId, category}));
    }
    return out;
}

QList<MessageModel_New> MessageManage_New::getAllUndeletedModels() {
    return undeletedRowsNewestFirst(DBDataAccess_New::shareInstance()->database().get());
}

void MessageManage_New::getAllUndeletedModels(std::function<void(QList<MessageModel_New>)> done) {
    auto rows = std::make_shared<QList<MessageModel_New>>();
    DBDataAccess_New::shareInstance()->ExecuteRead(
        [rows](DBConnection* db) { *rows = undeletedRowsNewestFirst(db); },
        [rows, done = std::move(done)] {
            if (done) done(std::move(*rows));
        });
}

namespace {

// The rows of the list's rule as SQL over "Message m", but an organisation's older row (which
// `foldedRows` names); ?1 is the left-out mids and ?2 the hidden ids, each a JSON array. Every
// subquery is independent of the row: the database runs each once per statement, not per row.
// The newest channel row is looked for in a pass over the table: through the conversation
// index each row was a look-up of its own in another place of the file.
QString unfoldedCondition() {
    const int user = categoryValue(ConversationCategory::User);
    const int qun = categoryValue(ConversationCategory::Qun);
    const int channel = categoryValue(ConversationCategory::Channel);
    return QStringLiteral(
               "m.deleted=0 AND m.mid NOT IN (SELECT value FROM json_each(?1)) "
               "AND NOT (((m.categoryId=%1 AND IFNULL(m.reserved,'')<>'%4') OR m.categoryId=%2) "
               "AND m.opt_id IN (SELECT value FROM json_each(?2))) "
               "AND m.mid IS NOT (SELECT c.mid FROM Message c NOT INDEXED WHERE c.categoryId=%3 AND c.deleted=0 "
               "ORDER BY c.time DESC, c.mid LIMIT 1)")
        .arg(user)
        .arg(qun)
        .arg(channel)
        .arg(MessageModel_New::kReservedCallLog);
}

// The organisation rows shown as another row of their organisation: all but the first of each
// organisation's listed rows in the list's order (a row without a time sorts last).
QString foldedRows() {
    return QStringLiteral(
               "SELECT f.mid FROM (SELECT o.mid, ROW_NUMBER() OVER (PARTITION BY o.opt_id ORDER BY o.time DESC, o.mid) "
               "AS n FROM Message o WHERE o.categoryId IN (%1,%2) AND o.deleted=0 "
               "AND o.mid NOT IN (SELECT value FROM json_each(?1))) f WHERE f.n>1")
        .arg(categoryValue(ConversationCategory::Organization))
        .arg(categoryValue(ConversationCategory::Announcement));
}

QString listedCondition() {
    return unfoldedCondition() + QStringLiteral(" AND m.mid NOT IN (%1)").arg(foldedRows());
}

// The same rule as listedCondition for the rows of a few conversations: whether a row is an
// organisation's older row is looked up for that row alone (a listed row of its organisation
// before it in the list's order), not by ranking every organisation's rows.
QString listedOneByOneCondition() {
    return unfoldedCondition() +
           QStringLiteral(
               " AND NOT (m.categoryId IN (%1,%2) AND EXISTS (SELECT 1 FROM Message o WHERE o.opt_id=m.opt_id "
               "AND o.categoryId IN (%1,%2) AND o.mid<>m.mid AND o.deleted=0 "
               "AND o.mid NOT IN (SELECT value FROM json_each(?1)) "
               "AND (o.time>m.time OR (o.time IS NOT NULL AND m.time IS NULL) OR (o.time IS m.time AND o.mid<m.mid))))")
               .arg(categoryValue(ConversationCategory::Organization))
               .arg(categoryValue(ConversationCategory::Announcement));
}

// The count a listed row "m" shows: an organisation's both rows', none for the tag map.
QString shownCount() {
    const int organization = categoryValue(ConversationCategory::Organization);
    const int announcement = categoryValue(ConversationCategory::Announcement);
    return QStringLiteral(
               "CASE WHEN m.categoryId=%1 THEN 0 WHEN m.categoryId IN (%2,%3) THEN "
               "(SELECT CAST(TOTAL(o.unreadCount) AS INTEGER) FROM Message o WHERE o.opt_id=m.opt_id "
               "AND o.categoryId IN (%2,%3) AND o.deleted=0 AND o.mid NOT IN (SELECT value FROM json_each(?1))) "
               "ELSE IFNULL(m.unreadCount,0) END")
        .arg(categoryValue(ConversationCategory::TagMap))
        .arg(organization)
        .arg(announcement);
}

// A list of ids or mids as a JSON array, for json_each.
template <typename T>
QString jsonArray(const QList<T>& items) {
    QJsonArray array;
    for (const T& item : items) array.append(item);
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QVariantList listingValues(const MessageManage_New::Listing& listing) {
    return {jsonArray(listing.leftOut), jsonArray(listing.hiddenIds)};
}

// Listed rows of Message m that also meet `extra`, in the list's order, with their shown counts
// in place of the stored ones.
QList<MessageModel_New> listedRowsWhere(const MessageManage_New::Listing& listing, const QString& extra,
                                        QVariantList params, const char* limit = "") {
    QStringList columns;
    for (const char* name : kConversationColumnNames) columns << QLatin1String("m.") + QLatin1String(name);
    const QString sql = QStringLiteral("SELECT %1, %2 FROM Message m WHERE %3 ORDER BY m.time DESC, m.mid %4")
                            .arg(columns.join(QLatin1String(", ")), shownCount(), extra, QLatin1String(limit));
    QList<MessageModel_New> out;
    const auto connection = DBDataAccess_New::shareInstance()->database();
    if (!connection) return out;
    QVariantList values = listingValues(listing);
    values.append(params);
    const bool ok = connection->executeQueryEach(sql, values, [&out](const DBRow& row) {
        MessageModel_New m = conversationModel(row);
        m.unreadCount = int(row.integer(kConvColumnCount));
        out.append(std::move(m));
    });
    if (!ok) {
        qCWarning(lcDatabase).noquote() << QStringLiteral("failed(%1)").arg(sql);
        out.clear();
    }
    return out;
}

}  // namespace

std::optional<MessageManage_New::ListedTotals> MessageManage_New::listedTotals(const Listing& listing) {
    // An organisation's rows are one row of the list, and every one of them counts on it: one
    // pass over the rows, no sort.
    static const QString sql =
        QStringLiteral("SELECT COUNT(*) - COUNT(CASE WHEN m.categoryId IN (%1,%2) THEN 1 END) "
                       "+ COUNT(DISTINCT CASE WHEN m.categoryId IN (%1,%2) THEN m.opt_id END), "
                       "TOTAL(CASE WHEN m.categoryId=%3 THEN 0 ELSE IFNULL(m.unreadCount,0) END) FROM Message m WHERE %4")
            .arg(categoryValue(ConversationCategory::Organization))
            .arg(categoryValue(ConversationCategory::Announcement))
            .arg(categoryValue(ConversationCategory::TagMap))
            .arg(unfoldedCondition());
    const auto connection = DBDataAccess_New::shareInstance()->database();
    if (!connection) return std::nullopt;
    std::optional<ListedTotals> totals;
    const bool ok = connection->executeQueryEach(sql, listingValues(listing), [&totals](const DBRow& row) {
        totals = ListedTotals{int(row.integer(0)), qint64(row.real(1))};
    });
    if (!ok || !totals) {
        qCWarning(lcDatabase).noquote() << QStringLiteral("failed(%1)").arg(sql);
        return std::nullopt;
    }
    return totals;
}

QList<MessageModel_New> MessageManage_New::listedRows(const Listing& listing, int offset, int limit) {
    // The page's mids first: the sorter then holds two numbers a row, not the rows' texts.
    static const QString page = QStringLiteral(
                                    "m.mid IN (SELECT m.mid FROM Message m WHERE %1 ORDER BY m.time DESC, m.mid "
                                    "LIMIT ?3 OFFSET ?4)")
                                    .arg(listedCondition());
    if (limit <= 0 || offset < 0) return {};
    return listedRowsWhere(listing, page, {limit, offset});
}

QList<MessageModel_New> MessageManage_New::listedRowsOf(const Listing& listing, const QStringList& optIds) {
    static const QString of =
        listedOneByOneCondition() + QStringLiteral(" AND m.opt_id IN (SELECT value FROM json_each(?3))");
    if (optIds.isEmpty()) return {};
    return listedRowsWhere(listing, of, {jsonArray(optIds)});
}

std::optional<MessageModel_New> MessageManage_New::firstListedOfCategory(const Listing& listing, int categoryId) {
    // Rows of other categories are never shown as an organisation's: the organisations' order
    // is not worked out for them.
    const bool organization = categoryId == categoryValue(ConversationCategory::Organization) ||
                              categoryId == categoryValue(ConversationCategory::Announcement);
    static const QString firstFolded = QStringLiteral("m.categoryId=?3 AND %1").arg(listedCondition());
    static const QString firstUnfolded = QStringLiteral("m.categoryId=?3 AND %1").arg(unfoldedCondition());
    const QString& first = organization ? firstFolded : firstUnfolded;
    const QList<MessageModel_New> rows = listedRowsWhere(listing, first, {categoryId}, "LIMIT 1");
    if (rows.isEmpty()) return std::nullopt;
    return rows.first();
}

bool MessageManage_New::updateUnreadCount(int unreadCount, const QString& optId,
                                          int categoryId) {
    static const QString sql =
        QStringLiteral("UPDATE Message SET unreadCount=? WHERE opt_id=? AND categoryId=?");
    const bool ok = DBDataAccess_New::shareInstance()->ExecuteUpdateWithArray(
        sql, {unreadCount, optId, categoryId});
    ConversationChanges::noteConversation(optId, categoryId);
    if (!ok) qCWarning(lcDatabase).noquote() << QStringLiteral("failed(%1)").arg(sql);
    return ok;
}

bool MessageManage_New::addUnreadCounts(const QList<UnreadIncrement>& increments) {
    if (increments.isEmpty()) return true;
    static const QString byMid = QStringLiteral("UPDATE Message SET unreadCount=unreadCount+? WHERE mid=?");
    static const QString byConversation =
        QStringLiteral("UPDATE Message SET unreadCount=unreadCount+? WHERE opt_id=? AND categoryId=?");
    const auto connection = DBDataAccess_New::shareInstance()->database();
    if (!connection) {
        qCWarning(lcDatabase).noquote() << QStringLiteral("failed(%1)").arg(byMid);
        return false;
    }
    for (const UnreadIncrement& inc : increments) {
        if (inc.mid > 0) ConversationChanges::noteRow(inc.mid);
        else ConversationChanges::noteConversation(inc.optId, inc.categoryId);
    }
    // The counts grow together or not at all: the first failed statement rolls back the ones
    // before it, so that no conversation is counted twice when the batch is tried again.
    return connection->transaction([&](DBConnection& db) {
        for (const UnreadIncrement& inc : increments) {
            const bool done = inc.mid > 0
                                  ? db.executeUpdate(byMid, {inc.count, inc.mid})
                                  : db.executeUpdate(byConversation, {inc.count, inc.optId, inc.categoryId});
            if (!done) {
                qCWarning(lcDatabase).noquote()
                    << QStringLiteral("failed(%1)").arg(inc.mid > 0 ? byMid : byConversation);
                return false;
            }
        }
        return true;
    });
}

bool MessageManage_New::updateUnreadCountByMid(int unreadCount, int mid) {
    static const QString sql = QStringLiteral("UPDATE Message SET unreadCount=? WHERE mid=?");
    const bool ok =
        DBDataAccess_New::shareInstance()->ExecuteUpdateWithArray(sql, {unreadCount, mid});
    ConversationChanges::noteRow(mid);
    if (!ok) qCWarning(lcDatabase).noquote() << QStringLiteral("failed(%1)").arg(sql);
    return ok;
}

qint64 MessageManage_New::getCountScaler() {
    return DBDataAccess_New::shareInstance()->getCountBySql(
        QStringLiteral("SELECT count(*) FROM Message"));
}

bool MessageManage_New::checkHasData() {
    return !DBDataAccess_New::shareInstance()
                ->ExecuteQueryWithParam(QStringLiteral("SELECT mid FROM Message LIMIT 1"), {})
                .isEmpty();
}
