/*
 * Keeps the table attentionUserList, in which a relation is addressed by called_uid and
 * calling_uid together. The reading methods differ only in the WHERE and ORDER BY text they hand
 * to readRelations, which runs the query and turns rows into records; the single-record lookups
 * then pass the list through first. Writes that need several statements go through transaction,
 * the others run directly on the connection. The connection is fetched again for each operation,
 * and without one the writes answer false and the reads come back empty.
 */
#include "MapAttentionUserListManager.h"

#include <functional>

#include "DBConnection.h"
#include "DBDataAccess_New.h"

namespace {

std::shared_ptr<DBConnection> relationConnection() {
    const auto access = DBDataAccess_New::shareInstance();
    return access ? access->database() : nullptr;
}

// Used for stored values and for search values alike: a NULL in the table would never match a =
// comparison, so the two sides have to agree on the empty text.
QString orEmpty(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }

// The column order is what readRelations counts on when it reads by index. The trailing space
// separates the table name from the clause appended to it.
const QString kSelect = QStringLiteral(
    "SELECT create_time, disband_time, attention_status, called_uid, calling_uid, my_uid FROM attentionUserList ");
const QString kInsert = QStringLiteral(
    "INSERT INTO attentionUserList (create_time, disband_time, attention_status, called_uid, calling_uid, my_uid) "
    "values (?, ?, ?, ?, ?, ?)");
const QString kDeletePair = QStringLiteral("DELETE FROM attentionUserList WHERE called_uid = ? AND calling_uid = ?");

// The order must match the column list of kInsert; the two uids are both texts, so swapping them
// would reverse the relation without an error.
QVariantList insertValues(const MapAttentionUserListModel& r) {
    return {r.createTime, r.disbandTime, r.attentionStatus, orEmpty(r.calledUid), orEmpty(r.callingUid),
            orEmpty(r.myUid)};
}

// The clause is joined into the SQL as it stands, so it should hold fixed text only, with values
// passed through params in the order of the question marks. An empty list means no match or no
// database; the caller can't tell which.
QList<MapAttentionUserListModel> readRelations(const QString& where, const QVariantList& params) {
    QList<MapAttentionUserListModel> out;
    const auto c = relationConnection();
    if (!c) return out;
    c->executeQueryEach(kSelect + where, params, [&out](const DBRow& row) {
        MapAttentionUserListModel m;
        m.createTime = row.real(0);
        m.disbandTime = row.real(1);
        m.attentionStatus = row.integer(2);
        m.calledUid = row.text(3);
        m.callingUid = row.text(4);
        m.myUid = row.text(5);
        out << m;
    });
    return out;
}

std::optional<MapAttentionUserListModel> first(const QList<MapAttentionUserListModel>& list) {
    if (list.isEmpty()) return std::nullopt;
    return list.first();
}

// The work must use the connection it is given, so that its statements belong to this transaction.
// Its result tells whether all of them succeeded.
bool transaction(const std::function<bool(DBConnection&)>& work) {
    const auto c = relationConnection();
    return c && c->transaction(work);
}

}  // namespace

MapAttentionUserListManager& MapAttentionUserListManager::shareInstance() {
    static MapAttentionUserListManager instance;
    return instance;
}

// Because the old row is deleted and a new one added, a replaced relation normally gets a higher
// rowid and moves to the end of the lists ordered by rowid. updateModel leaves it in its place.
bool MapAttentionUserListManager::insertModel(const Record& r) {
    return transaction([&](DBConnection& c) {
        return c.executeUpdate(kDeletePair, {orEmpty(r.calledUid), orEmpty(r.callingUid)}) &&
               c.executeUpdate(kInsert, insertValues(r));
    });
}

// The pair selects the row and is not itself changed, so moving a relation to other uids takes a
// deleteModel of the old record and an insertModel of the new one.
bool MapAttentionUserListManager::updateModel(const Record& r) {
    const auto c = relationConnection();
    return c && c->executeUpdate(QStringLiteral("UPDATE attentionUserList SET create_time = ?, disband_time = ?, "
                                                "attention_status = ?, my_uid = ? WHERE called_uid = ? AND "
                                                "calling_uid = ?"),
                                 {r.createTime, r.disbandTime, r.attentionStatus, orEmpty(r.myUid),
                                  orEmpty(r.calledUid), orEmpty(r.callingUid)});
}

// Only the two uids of the record matter here; its status and times are not compared.
bool MapAttentionUserListManager::deleteModel(const Record& r) {
    const auto c = relationConnection();
    return c && c->executeUpdate(kDeletePair, {orEmpty(r.calledUid), orEmpty(r.callingUid)});
}

bool MapAttentionUserListManager::deleteAll() {
    const auto c = relationConnection();
    return c && c->executeUpdate(QStringLiteral("DELETE FROM attentionUserList"));
}

// An empty list simply leaves the table empty. The first failing statement ends the work with
// false, and the remaining records are not tried.
bool MapAttentionUserListManager::replaceAll(const QList<Record>& records) {
    return transaction([&](DBConnection& c) {
        if (!c.executeUpdate(QStringLiteral("DELETE FROM attentionUserList"))) return false;
        for (const Record& r : records) {
            // The table is already empty, but the list may name a pair twice. Deleting before each
            // insert lets the later record win: given A, B and then A again with another status,
            // the table ends with B and the second A.
            if (!c.executeUpdate(kDeletePair, {orEmpty(r.calledUid), orEmpty(r.callingUid)}) ||
                !c.executeUpdate(kInsert, insertValues(r)))
                return false;
        }
        return true;
    });
}

QList<MapAttentionUserListManager::Record> MapAttentionUserListManager::getModels() {
    return readRelations(QStringLiteral("ORDER BY rowid"), {});
}

// The parameters come calling first, called second, while the SQL asks for called_uid first, hence
// the swapped order of the bound values.
std::optional<MapAttentionUserListManager::Record> MapAttentionUserListManager::getModelBy(const QString& calling,
                                                                                          const QString& called) {
    return first(readRelations(QStringLiteral("WHERE called_uid = ? AND calling_uid = ? LIMIT 1"),
                               {orEmpty(called), orEmpty(calling)}));
}

// A pair stored with a different status counts as not found, unlike in the overload without a
// type.
std::optional<MapAttentionUserListManager::Record> MapAttentionUserListManager::getModelBy(const QString& calling,
                                                                                          const QString& called,
                                                                                          qint64 type) {
    return first(readRelations(QStringLiteral("WHERE called_uid = ? AND calling_uid = ? AND attention_status = ? "
                                              "LIMIT 1"),
                               {orEmpty(called), orEmpty(calling), type}));
}

QList<MapAttentionUserListManager::Record> MapAttentionUserListManager::getModelsByType(qint64 type) {
    return readRelations(QStringLiteral("WHERE attention_status = ? ORDER BY rowid"), {type});
}

QList<MapAttentionUserListManager::Record> MapAttentionUserListManager::getModelsByTypeCalling(qint64 type,
                                                                                              const QString& calling) {
    return readRelations(QStringLiteral("WHERE attention_status = ? AND calling_uid = ? ORDER BY rowid"),
                         {type, orEmpty(calling)});
}

QList<MapAttentionUserListManager::Record> MapAttentionUserListManager::getModelsByTypeCalled(qint64 type,
                                                                                             const QString& called) {
    return readRelations(QStringLiteral("WHERE attention_status = ? AND called_uid = ? ORDER BY rowid"),
                         {type, orEmpty(called)});
}

// The newest relation is chosen by create_time, not by order of insertion. A row whose create_time
// is 0, as in a record built from a disband notice, comes after those with a real time. Between
// equal times the query sets no order.
std::optional<MapAttentionUserListManager::Record> MapAttentionUserListManager::getLastModelByTypeCalling(
    qint64 type, const QString& calling) {
    return first(readRelations(QStringLiteral("WHERE attention_status = ? AND calling_uid = ? "
                                              "ORDER BY create_time DESC LIMIT 1"),
                               {type, orEmpty(calling)}));
}

// Same choice by create_time as getLastModelByTypeCalling, but seen from the followed user's side.
std::optional<MapAttentionUserListManager::Record> MapAttentionUserListManager::getLastModelByTypeCalled(
    qint64 type, const QString& called) {
    return first(readRelations(QStringLiteral("WHERE attention_status = ? AND called_uid = ? "
                                              "ORDER BY create_time DESC LIMIT 1"),
                               {type, orEmpty(called)}));
}
