/*
 * Stores tag records in one SQL table per tag type: types 1 to 7 share the base class, and type 8
 * has a subclass whose rows also carry an industry id. The constructor fills the table name into
 * the statements, and two value builders supply their parameters in the same order. Operations on
 * a table ask for the shared connection anew and answer false or an empty result without one.
 * Inserts and batch changes go through inTransaction, which stores all of their statements or
 * none. The batch operations look up which ids are stored, then update those and insert the rest.
 */
#include "HobbyAndInterestManagerBase.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <array>
#include <memory>

#include "DBConnection.h"
#include "DBDataAccess_New.h"
#include "Foundation/TagKind.h"
#include "StorageSession.h"

namespace {

constexpr qint64 kIndustryTableType = 8;
// Ids looked up in one statement during a merge (well below SQLite's limit of bound values).
constexpr qsizetype kTagIdsPerQuery = 400;

// Statements bind "" for an absent text: the columns expect every text present.
QString tagOrEmpty(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }

std::shared_ptr<DBConnection> tagConnection() {
    const auto access = DBDataAccess_New::shareInstance();
    return access ? access->database() : nullptr;
}

// TagName and IsSearched are not in the SET list, so an update keeps what the row has. The order
// of the marks must follow tagUpdateValues, with OwnerTagId last.
const char* const kTagUpdate =
    "UPDATE %1 SET TagId = ?, MyEvaluate = ?, CreateTime = ?, ModifyTime = ?, BeGood = ?, BeBad = ?, "
    "ReviewCount = ?, uid = ?, IsReviewAble = ? WHERE OwnerTagId = ?";
// IsSearched is not listed, so a new row gets that column's default; the listed columns follow the
// order of tagInsertValues.
const char* const kTagInsert =
    "INSERT INTO %1 (TagId, MyEvaluate, CreateTime, ModifyTime, TagName, BeGood, BeBad, ReviewCount, "
    "OwnerTagId, uid, IsReviewAble) values (?,?,?,?,?,?,?,?,?,?,?)";
const char* const kTagDelete = "DELETE FROM %1 WHERE OwnerTagId = ?";
const char* const kIndustryUpdate =
    "UPDATE %1 SET TagId = ?, MyEvaluate = ?, CreateTime = ?, ModifyTime = ?, BeGood = ?, BeBad = ?, "
    "ReviewCount = ?, uid = ?, IsReviewAble = ?, industry_id = ? WHERE OwnerTagId = ?";
const char* const kIndustryInsert =
    "INSERT INTO %1 (TagId, MyEvaluate, CreateTime, ModifyTime, TagName, BeGood, BeBad, ReviewCount, "
    "OwnerTagId, uid, IsReviewAble, industry_id) values (?,?,?,?,?,?,?,?,?,?,?,?)";
const char* const kIndustryDelete = "DELETE FROM %1 WHERE OwnerTagId = ? AND industry_id = ?";

QVariantList tagUpdateValues(const HobbyAndInterestModelBase& r) {
    return {tagOrEmpty(r.strTagId), tagOrEmpty(r.strMyEvaluate), r.fCreateTime, r.fModifyTime, r.iBeGood, r.iBeBad,
            r.iReviewCount, tagOrEmpty(r.strUid), int(r.bIsReviewAble)};
}

QVariantList tagInsertValues(const HobbyAndInterestModelBase& r) {
    return {tagOrEmpty(r.strTagId), tagOrEmpty(r.strMyEvaluate), r.fCreateTime, r.fModifyTime, tagOrEmpty(r.strTagName),
            r.iBeGood, r.iBeBad, r.iReviewCount, tagOrEmpty(r.strOwnerTagId), tagOrEmpty(r.strUid),
            int(r.bIsReviewAble)};
}

}  // namespace

HobbyAndInterestManagerBase::HobbyAndInterestManagerBase(qint64 tagType)
    : tagType_(tagType), table_(TagKind::of(tagType) ? TagKind::of(tagType)->tableName() : QString()) {
    // table_ must be set by now, as sql() writes it into the three statements.
    const bool industry = tagType == kIndustryTableType;
    updateSql_ = sql(industry ? kIndustryUpdate : kTagUpdate);
    insertSql_ = sql(industry ? kIndustryInsert : kTagInsert);
    deleteSql_ = sql(industry ? kIndustryDelete : kTagDelete);
}

HobbyAndInterestManagerBase* HobbyAndInterestManagerBase::storeFor(qint64 tagType) {
    if (!TagKind::isValid(tagType)) return nullptr;
    if (tagType == kIndustryTableType) return &IndustryTagManager::shareInstance();
    // Built once, on first use, and kept until the process ends, so callers must not delete the
    // result.
    static std::array<std::unique_ptr<HobbyAndInterestManagerBase>, 7> stores = [] {
        std::array<std::unique_ptr<HobbyAndInterestManagerBase>, 7> made;
        for (int i = 0; i < 7; ++i) made[size_t(i)].reset(new HobbyAndInterestManagerBase(i + 1));
        return made;
    }();
    // Types 1 to 7 sit in slots 0 to 6: type 3 is stores[2]. This relies on isValid refusing
    // whatever lies outside 1 to 8.
    return stores[size_t(tagType - 1)].get();
}

// SQL cannot bind a table name as a parameter, so it is put into the text; the question marks stay
// for the bound values.
QString HobbyAndInterestManagerBase::sql(const char* pattern) const { return QString::fromLatin1(pattern).arg(table_); }

// The work gets the connection that began the transaction and reports failure by returning false;
// that and a failed commit both end in a rollback. The row helpers take the connection and open no
// transaction of their own, so they can be combined inside one.
bool HobbyAndInterestManagerBase::inTransaction(const std::function<bool(DBConnection&)>& work) {
    const auto c = tagConnection();
    if (!c || !c->beginTransaction()) return false;
    if (work(*c) && c->commit()) return true;
    c->rollback();
    return false;
}

bool HobbyAndInterestManagerBase::run(const QString& statement, const QVariantList& params) {
    const auto c = tagConnection();
    return c && c->executeUpdate(statement, params);
}

// No connection gives an empty list, just like no matching row, so a caller cannot tell the two
// apart here.
QList<HobbyAndInterestManagerBase::Record> HobbyAndInterestManagerBase::readRecords(const QString& statement,
                                                                                    const QVariantList& params) {
    QList<Record> out;
    const auto c = tagConnection();
    if (!c) return out;
    for (const QVariant& row : c->executeQuery(statement, params))
        out << Record::initWithDictionaryFromDb(row.toMap(), tagType_);
    return out;
}

bool HobbyAndInterestManagerBase::updateRow(DBConnection& c, const Record& r) {
    QVariantList values = tagUpdateValues(r);
    values << tagOrEmpty(r.strOwnerTagId);
    return c.executeUpdate(updateSql_, values);
}

// Replaces a row of the same OwnerTagId by deleting it first. These are two statements, so run it
// in a transaction, as insertModel does; otherwise a failed insert would lose the old row.
bool HobbyAndInterestManagerBase::insertRow(DBConnection& c, const Record& r) {
    return deleteRow(c, r) && insertOnly(c, r);
}

// For callers that already know the id is not stored, such as the batch operations; it saves them
// the delete.
bool HobbyAndInterestManagerBase::insertOnly(DBConnection& c, const Record& r) {
    return c.executeUpdate(insertSql_, tagInsertValues(r));
}

bool HobbyAndInterestManagerBase::deleteRow(DBConnection& c, const Record& r) {
    return c.executeUpdate(deleteSql_, {tagOrEmpty(r.strOwnerTagId)});
}

bool HobbyAndInterestManagerBase::updateModel(const Record& r) {
    const auto c = tagConnection();
    return c && updateRow(*c, r);
}

bool HobbyAndInterestManagerBase::insertModel(const Record& r) {
    return inTransaction([this, &r](DBConnection& c) { return insertRow(c, r); });
}

bool HobbyAndInterestManagerBase::deleteModel(const Record& r) {
    const auto c = tagConnection();
    return c && deleteRow(*c, r);
}

bool HobbyAndInterestManagerBase::deleteAll() { return run(sql("DELETE FROM %1"), {}); }

std::optional<HobbyAndInterestManagerBase::Record> HobbyAndInterestManagerBase::getModelByOwnerTagId(
    const QString& ownerTagId) {
    const QList<Record> rows = readRecords(sql("SELECT * FROM %1 WHERE OwnerTagId = ?"), {tagOrEmpty(ownerTagId)});
    // The query has no ORDER BY, so if several rows share the id, which one is returned is up to
    // SQLite.
    if (rows.isEmpty()) return std::nullopt;
    return rows.first();
}

QList<HobbyAndInterestManagerBase::Record> HobbyAndInterestManagerBase::getModelsByUid(const QString& uid) {
    return readRecords(sql("SELECT * FROM %1 WHERE uid = ?"), {tagOrEmpty(uid)});
}

bool HobbyAndInterestManagerBase::setModelAllUnselected() { return run(sql("UPDATE %1 SET IsSearched = ?"), {0}); }

bool HobbyAndInterestManagerBase::setModelSelectedByTagId(const QString& tagId, bool status) {
    return run(sql("UPDATE %1 SET IsSearched = ? WHERE TagId = ? AND uid = ?"),
               {int(status), tagOrEmpty(tagId), tagOrEmpty(StorageSession::myUid())});
}

bool HobbyAndInterestManagerBase::setModelSelectedByName(const QString& tagName, bool status) {
    return run(sql("UPDATE %1 SET IsSearched = ? WHERE TagName = ? AND uid = ?"),
               {int(status), tagOrEmpty(tagName), tagOrEmpty(StorageSession::myUid())});
}

bool HobbyAndInterestManagerBase::checkModelExsit(const Record& r) {
    return getModelByOwnerTagId(r.strOwnerTagId).has_value();
}

void HobbyAndInterestManagerBase::removeModelsByUid(const QString& uid) {
    // The rows are read in full before the first delete, so the table does not change under the
    // loop.
    for (const Record& r : getModelsByUid(uid)) deleteModel(r);
}

// Makes the stored rows of the owner match the given list. With A and B stored and B, C, C
// incoming, A is deleted, B is updated, the first C is inserted and the second C updates it. An
// empty list deletes all rows found for the owner.
bool HobbyAndInterestManagerBase::mergeModelsOfOwner(const QString& uid, const QList<Record>& records,
                                                     const QString& industryId) {
    const bool industry = tagType_ == kIndustryTableType;
    // For the industry table the stored rows are limited to the given industry: with uid alone,
    // the owner's rows of other industries would count as missing from the list and be deleted.
    // The cast relies on type 8 being built only as IndustryTagManager, as storeFor does.
    const QList<Record> stored = industry ? static_cast<IndustryTagManager*>(this)->getModelsByUid(uid, industryId)
                                          : getModelsByUid(uid);
    return inTransaction([&](DBConnection& c) {
        QSet<QString> incoming;
        for (const Record& r : records) incoming.insert(r.strOwnerTagId);
        QSet<QString> kept;
        for (const Record& r : stored) {
            if (incoming.contains(r.strOwnerTagId)) {
                kept.insert(r.strOwnerTagId);
            } else if (!deleteRow(c, r)) {
                return false;
            }
        }
        // A row of an incoming id may also lie under another owner (or, for the industry
        // table, this id under the industry): then it is updated there, as a look-up by id
        // would find it. One query per slice of ids, not one per entry.
        QSet<QString> present = kept;
        QStringList unknown;
        for (const Record& r : records) {
            if (!kept.contains(r.strOwnerTagId)) unknown << r.strOwnerTagId;
        }
        // 900 unknown ids make three queries, of 400, 400 and 100. With none the loop does not
        // run, so an empty IN list is never sent.
        for (qsizetype from = 0; from < unknown.size(); from += kTagIdsPerQuery) {
            const QStringList slice = unknown.mid(from, kTagIdsPerQuery);
            QStringList marks;
            QVariantList values;
            for (const QString& id : slice) {
                marks << QStringLiteral("?");
                values << tagOrEmpty(id);
            }
            QString query = sql("SELECT OwnerTagId FROM %1 WHERE OwnerTagId IN (") + marks.join(QLatin1Char(',')) +
                            QLatin1Char(')');
            if (industry) {
                query += QStringLiteral(" AND industry_id = ?");
                values << tagOrEmpty(industryId);
            }
            // A failed query must not pass for one without rows: ids already stored would then be
            // inserted again.
            bool ok = false;
            const QVariantList rows = c.executeQuery(query, values, &ok);
            if (!ok) return false;
            for (const QVariant& row : rows) present.insert(row.toMap().value(QStringLiteral("OwnerTagId")).toString());
        }
        for (const Record& r : records) {
            const bool exists = present.contains(r.strOwnerTagId);
            if (!(exists ? updateRow(c, r) : insertOnly(c, r))) return false;
            present.insert(r.strOwnerTagId);  // a repeated id in the list updates its row
        }
        return true;
    });
}

// Writes the entries of several owners in one transaction. With replaceOwners each owner's stored
// rows are removed first. The uid key only chooses those rows; the uid column is filled from each
// record's strUid.
bool HobbyAndInterestManagerBase::storeFoundEntries(const OwnerEntries& owners, const QString& industryId,
                                                    bool replaceOwners) {
    const bool industry = tagType_ == kIndustryTableType;
    const QString deleteOwner =
        sql(industry ? "DELETE FROM %1 WHERE uid = ? AND industry_id = ?" : "DELETE FROM %1 WHERE uid = ?");
    return inTransaction([&](DBConnection& c) {
        QStringList ids;
        for (const auto& [uid, records] : owners) {
            // An empty uid clears nothing; otherwise the rows stored without an owner would all
            // go.
            if (replaceOwners && !uid.isEmpty()) {
                QVariantList values{tagOrEmpty(uid)};
                if (industry) values << tagOrEmpty(industryId);
                if (!c.executeUpdate(deleteOwner, values)) return false;
            }
            for (const Record& r : records) ids << r.strOwnerTagId;
        }
        // Which ids are stored still (under another owner, or not replaced): one query per
        // slice of ids rather than one per entry.
        QSet<QString> present;
        // The look-up has to come after the deletes. Before them, a row about to be deleted would
        // count as present, and its entry would go to updateRow, match nothing and be lost.
        for (qsizetype from = 0; from < ids.size(); from += kTagIdsPerQuery) {
            const QStringList slice = ids.mid(from, kTagIdsPerQuery);
            QStringList marks;
            QVariantList values;
            for (const QString& id : slice) {
                marks << QStringLiteral("?");
                values << tagOrEmpty(id);
            }
            QString query = sql("SELECT OwnerTagId FROM %1 WHERE OwnerTagId IN (") + marks.join(QLatin1Char(',')) +
                            QLatin1Char(')');
            if (industry) {
                query += QStringLiteral(" AND industry_id = ?");
                values << tagOrEmpty(industryId);
            }
            bool ok = false;
            const QVariantList rows = c.executeQuery(query, values, &ok);
            if (!ok) return false;
            for (const QVariant& row : rows) present.insert(row.toMap().value(QStringLiteral("OwnerTagId")).toString());
        }
        for (const auto& owner : owners) {
            for (const Record& r : owner.second) {
                // If two owners list the same new id, the first entry inserts the row and the
                // later one updates it, so the id is not inserted twice.
                if (!(present.contains(r.strOwnerTagId) ? updateRow(c, r) : insertOnly(c, r))) return false;
                present.insert(r.strOwnerTagId);
            }
        }
        return true;
    });
}

// Makes the given keys the only marked tags: first the clear, then one update per key. The clear
// covers rows of every uid (in the industry table, those of the given industry), while marking
// covers only rows of the current uid. An empty list just clears, and a failure brings the old
// marks back.
bool HobbyAndInterestManagerBase::markSearched(const QStringList& keys, bool byName, const QString& industryId) {
    const bool industry = tagType_ == kIndustryTableType;
    const QString me = tagOrEmpty(StorageSession::myUid());
    const QString clear = sql(industry ? "UPDATE %1 SET IsSearched = 0 WHERE industry_id = ?" : "UPDATE %1 SET IsSearched = 0");
    QString mark = byName ? sql("UPDATE %1 SET IsSearched = 1 WHERE TagName = ? AND uid = ?")
                          : sql("UPDATE %1 SET IsSearched = 1 WHERE TagId = ? AND uid = ?");
    if (industry) mark += QStringLiteral(" AND industry_id = ?");
    return inTransaction([&](DBConnection& c) {
        if (!c.executeUpdate(clear, industry ? QVariantList{tagOrEmpty(industryId)} : QVariantList{})) return false;
        for (const QString& key : keys) {
            QVariantList values{tagOrEmpty(key), me};
            if (industry) values << tagOrEmpty(industryId);
            if (!c.executeUpdate(mark, values)) return false;
        }
        return true;
    });
}

// --- The industry table ---

IndustryTagManager::IndustryTagManager() : HobbyAndInterestManagerBase(kIndustryTableType) {}

IndustryTagManager& IndustryTagManager::shareInstance() {
    static IndustryTagManager store;
    return store;
}

bool IndustryTagManager::updateRow(DBConnection& c, const Record& r) {
    QVariantList values = tagUpdateValues(r);
    // Nine shared values, then industry_id and OwnerTagId, the order in which kIndustryUpdate
    // names them.
    values << tagOrEmpty(r.industry_id) << tagOrEmpty(r.strOwnerTagId);
    return c.executeUpdate(updateSql_, values);
}

// Calls this class's deleteRow, so the same OwnerTagId under another industry stays.
bool IndustryTagManager::insertRow(DBConnection& c, const Record& r) {
    return deleteRow(c, r) && insertOnly(c, r);
}

bool IndustryTagManager::insertOnly(DBConnection& c, const Record& r) {
    QVariantList values = tagInsertValues(r);
    values << tagOrEmpty(r.industry_id);
    return c.executeUpdate(insertSql_, values);
}

bool IndustryTagManager::deleteRow(DBConnection& c, const Record& r) {
    return c.executeUpdate(deleteSql_, {tagOrEmpty(r.strOwnerTagId), tagOrEmpty(r.industry_id)});
}

// Forwarded so that the connection check and the transaction stay in one place, the base class.
bool IndustryTagManager::updateModel(const Record& r) { return HobbyAndInterestManagerBase::updateModel(r); }
bool IndustryTagManager::insertModel(const Record& r) { return HobbyAndInterestManagerBase::insertModel(r); }
bool IndustryTagManager::deleteModel(const Record& r) { return HobbyAndInterestManagerBase::deleteModel(r); }

// In this table OwnerTagId alone can match rows of several industries, so both ids are needed to
// find one.
std::optional<IndustryTagManager::Record> IndustryTagManager::getModelByOwnerTagId(const QString& ownerTagId,
                                                                                   const QString& industryId) {
    const QList<Record> rows = readRecords(sql("SELECT * FROM %1 WHERE OwnerTagId = ? AND industry_id = ?"),
                                           {tagOrEmpty(ownerTagId), tagOrEmpty(industryId)});
    if (rows.isEmpty()) return std::nullopt;
    return rows.first();
}

QList<IndustryTagManager::Record> IndustryTagManager::getModelsByUid(const QString& uid, const QString& industryId) {
    return readRecords(sql("SELECT * FROM %1 WHERE uid = ? AND industry_id = ?"), {tagOrEmpty(uid), tagOrEmpty(industryId)});
}

bool IndustryTagManager::deleteAllByIndustryId(const QString& industryId) {
    return run(sql("DELETE FROM %1 WHERE industry_id = ?"), {tagOrEmpty(industryId)});
}

// Marks in other industries stay as they are, unlike setModelAllUnselected, which clears the whole
// table.
bool IndustryTagManager::setModelAllUnselectedByIndustryId(const QString& industryId) {
    return run(sql("UPDATE %1 SET IsSearched = ? WHERE industry_id = ?"), {0, tagOrEmpty(industryId)});
}

bool IndustryTagManager::setModelSelectedByTagId(const QString& tagId, const QString& industryId, bool status) {
    return run(sql("UPDATE %1 SET IsSearched = ? WHERE TagId = ? AND uid = ? AND industry_id = ?"),
               {int(status), tagOrEmpty(tagId), tagOrEmpty(StorageSession::myUid()), tagOrEmpty(industryId)});
}

bool IndustryTagManager::setModelSelectedByName(const QString& tagName, const QString& industryId, bool status) {
    return run(sql("UPDATE %1 SET IsSearched = ? WHERE TagName = ? AND uid = ? AND industry_id = ?"),
               {int(status), tagOrEmpty(tagName), tagOrEmpty(StorageSession::myUid()), tagOrEmpty(industryId)});
}

// Tests the pair of ids, so a tag stored only under another industry counts as absent.
bool IndustryTagManager::checkModelExsit(const Record& r) {
    return getModelByOwnerTagId(r.strOwnerTagId, r.industry_id).has_value();
}

// Only rows of the given industry are read, so the owner's tags in other industries stay.
void IndustryTagManager::removeModelsByUid(const QString& uid, const QString& industryId) {
    for (const Record& r : getModelsByUid(uid, industryId)) deleteModel(r);
}
