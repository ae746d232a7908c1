/*
 * Reads and writes the table attentionUserInfo, whose rows are addressed by ownerUid and day
 * together. Each operation asks DBDataAccess_New for the database anew, so no connection is kept
 * from one call to the next. Without a database the writes answer false and the lookup answers
 * empty. Key texts pass through the same null replacement when written and when searched, so a
 * pair stored by one method is found by the others.
 */
#include "MapAttentionUserInfoManager.h"

#include "DBConnection.h"
#include "DBDataAccess_New.h"

namespace {

// The shared_ptr handed back keeps the connection alive until the caller's statement has finished.
std::shared_ptr<DBConnection> fetchedRangeConnection() {
    const auto access = DBDataAccess_New::shareInstance();
    return access ? access->database() : nullptr;
}

// In SQL, = never matches NULL, so a key stored as NULL could not be found again; an empty text
// compares normally.
QString fetchedRangeText(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }

const QString kFetchedRangeDelete = QStringLiteral("DELETE FROM attentionUserInfo WHERE ownerUid = ? AND day = ?");

}  // namespace

MapAttentionUserInfoManager& MapAttentionUserInfoManager::shareInstance() {
    static MapAttentionUserInfoManager instance;
    return instance;
}

bool MapAttentionUserInfoManager::updateModel(const Record& r) {
    const auto c = fetchedRangeConnection();
    return c && c->executeUpdate(QStringLiteral("UPDATE attentionUserInfo SET beginValidTime = ?, endValidTime = ?, "
                                                "finished = ? WHERE ownerUid = ? AND day = ?"),
                                 {r.beginValidTime, r.endValidTime, r.finished, fetchedRangeText(r.ownerUid),
                                  fetchedRangeText(r.day)});
}

bool MapAttentionUserInfoManager::insertModel(const Record& r) {
    const auto c = fetchedRangeConnection();
    // Clearing the pair first leaves one row after the insert. If the delete fails, && skips the
    // insert and the lambda reports false.
    return c && c->transaction([&](DBConnection& db) {
        return db.executeUpdate(kFetchedRangeDelete, {fetchedRangeText(r.ownerUid), fetchedRangeText(r.day)}) &&
               db.executeUpdate(QStringLiteral("INSERT INTO attentionUserInfo (ownerUid, day, beginValidTime, "
                                               "endValidTime, finished) values (?, ?, ?, ?, ?)"),
                                {fetchedRangeText(r.ownerUid), fetchedRangeText(r.day), r.beginValidTime,
                                 r.endValidTime, r.finished});
    });
}

bool MapAttentionUserInfoManager::deleteModel(const Record& r) {
    const auto c = fetchedRangeConnection();
    return c && c->executeUpdate(kFetchedRangeDelete, {fetchedRangeText(r.ownerUid), fetchedRangeText(r.day)});
}

std::optional<MapAttentionUserInfoModel> MapAttentionUserInfoManager::getModelByOwnerUid(const QString& uid,
                                                                                       const QString& day) {
    const auto c = fetchedRangeConnection();
    if (!c) return std::nullopt;
    std::optional<Record> last;
    c->executeQueryEach(QStringLiteral("SELECT ownerUid, day, beginValidTime, endValidTime, finished FROM "
                                       "attentionUserInfo WHERE ownerUid = ? AND day = ?"),
                        {fetchedRangeText(uid), fetchedRangeText(day)}, [&last](const DBRow& row) {
                            // Columns are read by position, so these indexes and the SELECT list
                            // must change together.
                            last = Record(row.text(0), row.text(1), row.real(2), row.real(3), row.integer(4));
                        });
    // Empty both for a pair without a row and for a missing database.
    return last;
}
