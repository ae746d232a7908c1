/*
 * Reads and writes the location points of one table, whose statements are built once from the
 * table name in the constructor. The two singletons at the end share all of this code and differ
 * only in that name. Each operation that touches the database asks for the current connection
 * instead of keeping one; without it, reads come back empty, the count is 0 and single writes
 * answer false. Batches go through one helper that runs a statement for each record inside a
 * transaction. Column order is an agreement between the column list, the insert values and the row
 * reader.
 */
#include "MapAttentionLocationInfoManager.h"

#include <algorithm>

#include "DBConnection.h"
#include "DBDataAccess_New.h"

namespace {

// Not cached, so each call works on the database that is open at that moment; the shared pointer
// keeps the connection alive while the caller uses it.
std::shared_ptr<DBConnection> pointConnection() {
    const auto access = DBDataAccess_New::shareInstance();
    return access ? access->database() : nullptr;
}

// Null and empty owners must count as the same owner. In SQL a comparison with NULL matches no
// row, so inserts and lookups both pass the owner through here.
QString ownerOrEmpty(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }

// Same order as kColumns, longitude before latitude, one value for each of the six placeholders.
QVariantList insertValues(const MapAttentionLocationInfoModel& r) {
    return {ownerOrEmpty(r.ownerUid), r.gpsTime, r.longitude, r.latitude, r.locationType, r.pointRange};
}

// Fields are read by position, so the statement must select exactly kColumns in that order. The
// list keeps the order of the query.
QList<MapAttentionLocationInfoModel> readPoints(const QString& sql, const QVariantList& params) {
    QList<MapAttentionLocationInfoModel> out;
    const auto c = pointConnection();
    if (!c) return out;
    c->executeQueryEach(sql, params, [&out](const DBRow& row) {
        MapAttentionLocationInfoModel m;
        m.ownerUid = row.text(0);
        m.gpsTime = row.real(1);
        m.longitude = row.real(2);
        m.latitude = row.real(3);
        m.locationType = row.integer(4);
        m.pointRange = qint32(row.integer(5));
        out << m;
    });
    return out;
}

// The statement and the function that supplies its values belong together: insertSql_ with
// insertValues, deleteSql_ with keyValues.
bool inOneTransaction(const QString& sql, const QList<MapAttentionLocationInfoModel>& records,
                      QVariantList (*values)(const MapAttentionLocationInfoModel&)) {
    // Nothing to do counts as success, even while no database is open.
    if (records.isEmpty()) return true;
    const auto c = pointConnection();
    return c && c->transaction([&](DBConnection& db) {
        // The first failure ends the loop and fails the transaction: if the third of five records
        // fails, the first two are not kept either.
        for (const auto& r : records)
            if (!db.executeUpdate(sql, values(r))) return false;
        return true;
    });
}

// The time is matched as an exact double, so a record must carry gpsTime just as it was stored,
// fraction included.
QVariantList keyValues(const MapAttentionLocationInfoModel& r) { return {ownerOrEmpty(r.ownerUid), r.gpsTime}; }

// A change of order here needs the same change in insertValues and in the indexes of readPoints.
const char* const kColumns = "ownerUid, gpsTime, longitude, latitude, locationType, pointRange";

}  // namespace

MapAttentionPointTable::MapAttentionPointTable(QString table) : table_(std::move(table)) {
    const QString cols = QString::fromLatin1(kColumns);
    updateSql_ = QStringLiteral("UPDATE %1 SET longitude = ?, latitude = ?, locationType = ?, pointRange = ? "
                                "WHERE ownerUid = ? AND gpsTime = ?").arg(table_);
    // The table keeps one row per owner and time: a point taken or downloaded again is kept once.
    insertSql_ = QStringLiteral("INSERT OR IGNORE INTO %1 (%2) values (?, ?, ?, ?, ?, ?)").arg(table_, cols);
    deleteSql_ = QStringLiteral("DELETE FROM %1 WHERE ownerUid = ? AND gpsTime = ?").arg(table_);
    // The numbers name the arguments, not their place in the text: %1 is the table and %2 the
    // columns, although %2 comes first.
    byOwnerSql_ = QStringLiteral("SELECT %2 FROM %1 WHERE ownerUid = ? ORDER BY rowid").arg(table_, cols);
    // Can simply be appended because ORDER BY is the last clause; the limit becomes the second
    // bound value.
    firstByOwnerSql_ = byOwnerSql_ + QStringLiteral(" LIMIT ?");
    rangeSql_ = QStringLiteral("SELECT %2 FROM %1 WHERE ownerUid = ? AND gpsTime >= ? AND gpsTime <= ? "
                               "ORDER BY gpsTime DESC").arg(table_, cols);
    deleteOwnerSql_ = QStringLiteral("DELETE FROM %1 WHERE ownerUid = ?").arg(table_);
    countSql_ = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ownerUid = ?").arg(table_);
}

// The four new values are bound first, then the key, as the placeholders stand in updateSql_.
// Owner and time select the row and cannot be changed here.
bool MapAttentionPointTable::updateModel(const Record& r) {
    const auto c = pointConnection();
    return c && c->executeUpdate(updateSql_, {r.longitude, r.latitude, r.locationType, r.pointRange,
                                              ownerOrEmpty(r.ownerUid), r.gpsTime});
}

// A stored point with the same owner and time keeps its old position, so changed coordinates have
// to go through updateModel.
bool MapAttentionPointTable::insertModel(const Record& r) {
    const auto c = pointConnection();
    return c && c->executeUpdate(insertSql_, insertValues(r));
}

bool MapAttentionPointTable::deleteModel(const Record& r) {
    const auto c = pointConnection();
    return c && c->executeUpdate(deleteSql_, keyValues(r));
}

QList<MapAttentionPointTable::Record> MapAttentionPointTable::getModelByOwner(const QString& uid) {
    return readPoints(byOwnerSql_, {ownerOrEmpty(uid)});
}

QList<MapAttentionPointTable::Record> MapAttentionPointTable::getFirstModelsByOwner(const QString& uid,
                                                                                    qint64 limit) {
    // SQLite takes a negative LIMIT as no limit at all; raising -1 to 0 returns no points instead
    // of the owner's whole table.
    return readPoints(firstByOwnerSql_, {ownerOrEmpty(uid), std::max<qint64>(limit, 0)});
}

// When begin is later than end no row can match and the list is empty.
QList<MapAttentionPointTable::Record> MapAttentionPointTable::getModelByOwner(const QString& uid, double begin,
                                                                              double end) {
    return readPoints(rangeSql_, {ownerOrEmpty(uid), begin, end});
}

bool MapAttentionPointTable::insertModels(const QList<Record>& records) {
    return inOneTransaction(insertSql_, records, &insertValues);
}

bool MapAttentionPointTable::deleteModels(const QList<Record>& records) {
    return inOneTransaction(deleteSql_, records, &keyValues);
}

bool MapAttentionPointTable::deleteModelsByUid(const QString& uid) {
    const auto c = pointConnection();
    return c && c->executeUpdate(deleteOwnerSql_, {ownerOrEmpty(uid)});
}

qint64 MapAttentionPointTable::countByOwner(const QString& uid) {
    const auto c = pointConnection();
    // 0 can mean that the owner has no points or that no database is open.
    return c ? c->executeScalar(countSql_, {ownerOrEmpty(uid)}).toLongLong() : 0;
}

// Both tables share the connection, so ask right after the failed call, before another failure
// replaces the code. The 0 given without a connection equals SQLITE_OK and does not show that a
// write succeeded.
int MapAttentionPointTable::lastFailure() const {
    const auto c = pointConnection();
    return c ? c->lastFailure() : 0;
}

QString MapAttentionPointTable::lastErrorMessage() const {
    const auto c = pointConnection();
    return c ? c->lastErrorMessage() : QString();
}

MapAttentionLocationInfoManager::MapAttentionLocationInfoManager()
    : MapAttentionPointTable(QStringLiteral("attentionLocationInfo")) {}

MapAttentionLocationInfoManager& MapAttentionLocationInfoManager::shareInstance() {
    static MapAttentionLocationInfoManager instance;
    return instance;
}

MapAttentionLocationInfoManagerUnupload::MapAttentionLocationInfoManagerUnupload()
    : MapAttentionPointTable(QStringLiteral("attentionLocationInfoUnupload")) {}

MapAttentionLocationInfoManagerUnupload& MapAttentionLocationInfoManagerUnupload::shareInstance() {
    static MapAttentionLocationInfoManagerUnupload instance;
    return instance;
}
