/*
 * Reads, writes and marks the tag entries of users, one table per tag kind, with the industry
 * table filtered by industry as well. Each store builds its SQL once from its table name; the
 * connection is fetched anew for every call. Writes of several rows go through a TagRowWriter
 * inside one transaction, which decides row by row between update and insert. The IsSearched marks
 * are handled apart from the row data, and a ticket compared with markEpoch_ keeps an outdated
 * search from changing them.
 */
#include "HobbyAndInterestManagerBase.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <algorithm>
#include <array>
#include <memory>

#include "DBConnection.h"
#include "DBDataAccess_New.h"
#include "foundation/TagKind.h"
#include "StorageSession.h"

namespace {

// Rows of this kind carry an industry_id, so the same OwnerTagId can be stored once per industry
// and most lookups need both values.
constexpr qint64 kIndustryTableType = tagTypeValue(TagType::Industry);

// Statements bind "" for an absent text: the columns expect every text present.
QString tagOrEmpty(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }

// Gives null when there is no data access object; the callers here answer that with false or an
// empty list.
std::shared_ptr<DBConnection> tagConnection() {
    const auto access = DBDataAccess_New::shareInstance();
    return access ? access->database() : nullptr;
}

// TagName and IsSearched are not in the SET list, so an update keeps the stored name and the
// search mark. The placeholders are bound by position: 1 to 7 in bindCommon, then uid,
// IsReviewAble and the owner id in update().
const char* const kTagUpdate =
    "UPDATE %1 SET TagId = ?, MyEvaluate = ?, CreateTime = ?, ModifyTime = ?, BeGood = ?, BeBad = ?, "
    "ReviewCount = ?, uid = ?, IsReviewAble = ? WHERE OwnerTagId = ?";
// IsSearched is not named, so a new row starts with the default of that column.
const char* const kTagInsert =
    "INSERT INTO %1 (TagId, MyEvaluate, CreateTime, ModifyTime, TagName, BeGood, BeBad, ReviewCount, "
    "OwnerTagId, uid, IsReviewAble) values (?,?,?,?,?,?,?,?,?,?,?)";
const char* const kTagDelete = "DELETE FROM %1 WHERE OwnerTagId = ?";
// Only whether a row exists matters, so the search can end at the first match.
const char* const kTagStored = "SELECT 1 FROM %1 WHERE OwnerTagId = ? LIMIT 1";
// The added industry_id takes position 10 and moves the owner id of the WHERE from 10 to 11.
const char* const kIndustryUpdate =
    "UPDATE %1 SET TagId = ?, MyEvaluate = ?, CreateTime = ?, ModifyTime = ?, BeGood = ?, BeBad = ?, "
    "ReviewCount = ?, uid = ?, IsReviewAble = ?, industry_id = ? WHERE OwnerTagId = ?";
const char* const kIndustryInsert =
    "INSERT INTO %1 (TagId, MyEvaluate, CreateTime, ModifyTime, TagName, BeGood, BeBad, ReviewCount, "
    "OwnerTagId, uid, IsReviewAble, industry_id) values (?,?,?,?,?,?,?,?,?,?,?,?)";
// Rows with the same OwnerTagId in other industries stay.
const char* const kIndustryDelete = "DELETE FROM %1 WHERE OwnerTagId = ? AND industry_id = ?";
const char* const kIndustryStored = "SELECT 1 FROM %1 WHERE OwnerTagId = ? AND industry_id = ? LIMIT 1";

// The row statements of one table on one connection, each prepared when first needed and run
// for every record after it: the merges write hundreds of rows. The industry table's carry
// industry_id.
class TagRowWriter {
public:
    // Holds references to the connection and to the store's SQL texts, so a writer must not
    // outlive either; the callers here use it as a local or a temporary.
    TagRowWriter(DBConnection& c, const HobbyAndInterestManagerBase::Statements& sql, bool industry)
        : c_(c), sql_(sql), industry_(industry) {}

    bool update(const HobbyAndInterestModelBase& r) {
        DBPreparedStatement& s = statement(update_, sql_.update);
        bindCommon(s, r);
        s.bindText(8, r.strUid).bindInteger(9, int(r.bIsReviewAble));
        if (industry_) s.bindText(10, r.industry_id);
        // The owner id is the last placeholder in both forms, after industry_id where the table
        // has one.
        return s.bindText(industry_ ? 11 : 10, r.strOwnerTagId).run();
    }
    bool insert(const HobbyAndInterestModelBase& r) {
        DBPreparedStatement& s = statement(insert_, sql_.insert);
        s.bindText(1, r.strTagId).bindText(2, r.strMyEvaluate).bindReal(3, r.fCreateTime).bindReal(4, r.fModifyTime);
        s.bindText(5, r.strTagName).bindInteger(6, r.iBeGood).bindInteger(7, r.iBeBad).bindInteger(8, r.iReviewCount);
        s.bindText(9, r.strOwnerTagId).bindText(10, r.strUid).bindInteger(11, int(r.bIsReviewAble));
        if (industry_) s.bindText(12, r.industry_id);
        return s.run();
    }
    // The rows of the id (kind 8: in the industry).
    bool remove(const QString& ownerTagId, const QString& industryId) {
        DBPreparedStatement& s = statement(delete_, sql_.remove);
        s.bindText(1, ownerTagId);
        // The tag statement has a single placeholder, so the industry is bound for the industry
        // table only.
        if (industry_) s.bindText(2, industryId);
        return s.run();
    }
    // Each record updates the rows of its OwnerTagId when one is stored (kind 8: in the
    // industry), else is inserted; `present` holds ids known to be stored and takes the ids
    // written, so that a repeated id updates the row its first entry made.
    bool write(const QList<HobbyAndInterestModelBase>& records, QSet<QString>& present, const QString& industryId) {
        for (const HobbyAndInterestModelBase& r : records) {
            // An id already known to be stored saves the lookup. For records A, A with nothing
            // stored, the first A is looked up and inserted, and the second goes straight to the
            // update.
            bool stored = present.contains(r.strOwnerTagId);
            if (!stored) {
                DBPreparedStatement& s = statement(stored_, sql_.stored);
                s.bindText(1, r.strOwnerTagId);
                if (industry_) s.bindText(2, industryId);
                const std::optional<bool> found = s.hasRow();
                // No value means the lookup itself failed. Taking that for an absent row could
                // insert a second one beside a row already stored.
                if (!found) return false;
                stored = *found;
            }
            // The first failed row ends the loop, and the false is handed on as the result of the
            // caller's transaction work.
            if (!(stored ? update(r) : insert(r))) return false;
            present.insert(r.strOwnerTagId);
        }
        return true;
    }

private:
    // The text counts only on the first call for a slot; later calls get the statement already
    // prepared. Each slot must therefore go with one text.
    DBPreparedStatement& statement(std::optional<DBPreparedStatement>& slot, const QString& text) {
        if (!slot) slot.emplace(c_, text);
        return *slot;
    }
    // Both update statements share these first seven positions; a change to the order of their SET
    // lists has to be made here too.
    static void bindCommon(DBPreparedStatement& s, const HobbyAndInterestModelBase& r) {
        s.bindText(1, r.strTagId).bindText(2, r.strMyEvaluate).bindReal(3, r.fCreateTime).bindReal(4, r.fModifyTime);
        s.bindInteger(5, r.iBeGood).bindInteger(6, r.iBeBad).bindInteger(7, r.iReviewCount);
    }

    DBConnection& c_;
    const HobbyAndInterestManagerBase::Statements& sql_;
    bool industry_;
    std::optional<DBPreparedStatement> update_, insert_, delete_, stored_;
};

}  // namespace

// A kind that TagKind does not know leaves the table name empty. The statements below are built
// from table_ and tagType_, so both must be set in the initializer list, before the body runs.
HobbyAndInterestManagerBase::HobbyAndInterestManagerBase(qint64 tagType)
    : tagType_(tagType), table_(TagKind::of(tagType) ? TagKind::of(tagType)->tableName() : QString()) {
    const bool industry = isIndustry();
    statements_.update = sql(industry ? kIndustryUpdate : kTagUpdate);
    statements_.insert = sql(industry ? kIndustryInsert : kTagInsert);
    statements_.remove = sql(industry ? kIndustryDelete : kTagDelete);
    statements_.stored = sql(industry ? kIndustryStored : kTagStored);
    // These two select by the owner's uid rather than by OwnerTagId: one drops all of an owner's
    // rows, the other lists their ids for a merge.
    statements_.removeOwner =
        sql(industry ? "DELETE FROM %1 WHERE uid = ? AND industry_id = ?" : "DELETE FROM %1 WHERE uid = ?");
    statements_.ownerIds = sql(industry ? "SELECT OwnerTagId FROM %1 WHERE uid = ? AND industry_id = ?"
                                        : "SELECT OwnerTagId FROM %1 WHERE uid = ?");
}

// Null for an invalid kind. Kind 8 has its own class and instance; the others share this class,
// one object per kind, made together on the first such call and kept for the run.
HobbyAndInterestManagerBase* HobbyAndInterestManagerBase::storeFor(qint64 tagType) {
    if (!TagKind::isValid(tagType)) return nullptr;
    if (tagType == kIndustryTableType) return &IndustryTagManager::shareInstance();
    static std::array<std::unique_ptr<HobbyAndInterestManagerBase>, 7> stores = [] {
        std::array<std::unique_ptr<HobbyAndInterestManagerBase>, 7> made;
        // Index 0 holds kind 1, so a lookup subtracts one: kind 3 is found at index 2. The valid
        // kinds besides 8 must stay within 1 to 7 for that index to hold.
        for (int i = 0; i < 7; ++i) made[size_t(i)].reset(new HobbyAndInterestManagerBase(i + 1));
        return made;
    }();
    return stores[size_t(tagType - 1)].get();
}

bool HobbyAndInterestManagerBase::isIndustry() const { return tagType_ == kIndustryTableType; }

// Only the table name is put into the text; the question marks stay for the values bound later.
QString HobbyAndInterestManagerBase::sql(const char* pattern) const { return QString::fromLatin1(pattern).arg(table_); }

// False without a connection, in which case the work is not run at all.
bool HobbyAndInterestManagerBase::inTransaction(const std::function<bool(DBConnection&)>& work) {
    const auto c = tagConnection();
    return c && c->transaction(work);
}

bool HobbyAndInterestManagerBase::run(const QString& statement, const QVariantList& params) {
    const auto c = tagConnection();
    return c && c->executeUpdate(statement, params);
}

// An empty list can mean that no row matched or that there was no connection; the result does not
// tell them apart.
QList<HobbyAndInterestManagerBase::Record> HobbyAndInterestManagerBase::readRecords(const QString& statement,
                                                                                    const QVariantList& params) {
    QList<Record> out;
    const auto c = tagConnection();
    if (!c) return out;
    for (const QVariant& row : c->executeQuery(statement, params))
        out << Record::initWithDictionaryFromDb(row.toMap(), tagType_);
    return out;
}

bool HobbyAndInterestManagerBase::updateModel(const Record& r) {
    const auto c = tagConnection();
    return c && TagRowWriter(*c, statements_, isIndustry()).update(r);
}

// Replaces rather than adds: rows with the same OwnerTagId (for kind 8, in the same industry) are
// deleted first, so the id ends up with one row. Both steps share a transaction, since a delete
// without its insert would lose the entry.
bool HobbyAndInterestManagerBase::insertModel(const Record& r) {
    return inTransaction([this, &r](DBConnection& c) {
        TagRowWriter w(c, statements_, isIndustry());
        return w.remove(r.strOwnerTagId, r.industry_id) && w.insert(r);
    });
}

bool HobbyAndInterestManagerBase::deleteModel(const Record& r) {
    const auto c = tagConnection();
    return c && TagRowWriter(*c, statements_, isIndustry()).remove(r.strOwnerTagId, r.industry_id);
}

bool HobbyAndInterestManagerBase::deleteAll() { return run(sql("DELETE FROM %1"), {}); }

// The column name is spliced into the SQL and so has to be a fixed name from the code, while the
// values are bound. Without an industryId there is no industry filter; an empty one still filters,
// for rows whose industry_id is empty.
QList<HobbyAndInterestManagerBase::Record> HobbyAndInterestManagerBase::rowsWhere(
    const char* column, const QString& value, const std::optional<QString>& industryId) {
    QString statement = sql("SELECT * FROM %1 WHERE ") + QLatin1String(column) + QLatin1String(" = ?");
    // A comparison with NULL never holds in SQL, so a null text is looked up as the empty text
    // that the rows hold.
    QVariantList values{tagOrEmpty(value)};
    if (industryId) {
        statement += QLatin1String(" AND industry_id = ?");
        values << tagOrEmpty(*industryId);
    }
    return readRecords(statement, values);
}

// There is no ORDER BY, so when several rows match, which of them comes first is up to the
// database.
std::optional<HobbyAndInterestManagerBase::Record> HobbyAndInterestManagerBase::firstRowWhere(
    const char* column, const QString& value, const std::optional<QString>& industryId) {
    const QList<Record> rows = rowsWhere(column, value, industryId);
    if (rows.isEmpty()) return std::nullopt;
    return rows.first();
}

QString HobbyAndInterestManagerBase::clearMarksStatement(bool ofIndustry) const {
    return sql(ofIndustry ? "UPDATE %1 SET IsSearched = 0 WHERE industry_id = ?" : "UPDATE %1 SET IsSearched = 0");
}

// The uid condition limits the mark to the signed-in user's own entries. The order of the
// placeholders is status, key, uid, then industry, and markMineValues must list its values in the
// same order.
QString HobbyAndInterestManagerBase::markMineStatement(const char* column, bool ofIndustry) const {
    QString statement = sql("UPDATE %1 SET IsSearched = ? WHERE ") + QLatin1String(column) + QLatin1String(" = ? AND uid = ?");
    if (ofIndustry) statement += QLatin1String(" AND industry_id = ?");
    return statement;
}

QVariantList HobbyAndInterestManagerBase::markMineValues(bool status, const QString& key,
                                                         const std::optional<QString>& industryId) {
    // The uid is read at each call, so the statement follows a change of user.
    QVariantList values{int(status), tagOrEmpty(key), tagOrEmpty(StorageSession::myUid())};
    if (industryId) values << tagOrEmpty(*industryId);
    return values;
}

bool HobbyAndInterestManagerBase::markMine(const char* column, const QString& key, bool status,
                                           const std::optional<QString>& industryId) {
    // Comes before the write, as in the other setters that change marks one call at a time;
    // markSearched does not call it.
    marksChanged();
    return run(markMineStatement(column, industryId.has_value()), markMineValues(status, key, industryId));
}

std::optional<HobbyAndInterestManagerBase::Record> HobbyAndInterestManagerBase::getModelByOwnerTagId(
    const QString& ownerTagId) {
    return firstRowWhere("OwnerTagId", ownerTagId, std::nullopt);
}

// For kind 8 this returns the user's rows of all industries; IndustryTagManager has a form that
// takes one industry.
QList<HobbyAndInterestManagerBase::Record> HobbyAndInterestManagerBase::getModelsByUid(const QString& uid) {
    return rowsWhere("uid", uid, std::nullopt);
}

bool HobbyAndInterestManagerBase::setModelAllUnselected() {
    marksChanged();
    return run(clearMarksStatement(false), {});
}

bool HobbyAndInterestManagerBase::setModelSelectedByTagId(const QString& tagId, bool status) {
    return markMine("TagId", tagId, status, std::nullopt);
}

bool HobbyAndInterestManagerBase::setModelSelectedByName(const QString& tagName, bool status) {
    return markMine("TagName", tagName, status, std::nullopt);
}

// Compares the OwnerTagId alone, without the record's industry.
bool HobbyAndInterestManagerBase::checkModelExsit(const Record& r) {
    return getModelByOwnerTagId(r.strOwnerTagId).has_value();
}

// Stops at the first delete that fails. Rows are matched by OwnerTagId and, for kind 8, by each
// record's own industry; the record's uid plays no part.
bool HobbyAndInterestManagerBase::removeAll(const QList<Record>& records) {
    return inTransaction([&](DBConnection& c) {
        TagRowWriter w(c, statements_, isIndustry());
        return std::all_of(records.cbegin(), records.cend(),
                           [&w](const Record& r) { return w.remove(r.strOwnerTagId, r.industry_id); });
    });
}

bool HobbyAndInterestManagerBase::removeModelsByUid(const QString& uid) { return removeAll(getModelsByUid(uid)); }

// Makes the owner's stored rows match the list. With A, B and C stored and B, C and D given, A is
// deleted, B and C are updated without a lookup, and D is looked up, then updated or inserted. An
// empty list deletes all the owner's rows, for kind 8 those of the given industry.
bool HobbyAndInterestManagerBase::mergeModelsOfOwner(const QString& uid, const QList<Record>& records,
                                                     const QString& industryId) {
    const bool industry = isIndustry();
    return inTransaction([&](DBConnection& c) {
        // The owner's stored ids (kind 8: of the industry), read once.
        QSet<QString> stored;
        QVariantList owner{tagOrEmpty(uid)};
        if (industry) owner << tagOrEmpty(industryId);
        // A failed read has to end the merge: a set left empty or partial would let rows survive
        // that the list no longer has.
        if (!c.executeQueryEach(statements_.ownerIds, owner, [&stored](const DBRow& row) { stored.insert(row.text(0)); }))
            return false;
        QSet<QString> incoming;
        incoming.reserve(records.size());
        for (const Record& r : records) incoming.insert(r.strOwnerTagId);
        TagRowWriter w(c, statements_, industry);
        // Rows the list lacks go; those it has are known to be stored. A row of another
        // incoming id may still lie under another owner (kind 8: this id in the industry): the
        // writer finds it and updates it there.
        QSet<QString> present;
        for (const QString& id : std::as_const(stored)) {
            if (incoming.contains(id)) {
                present.insert(id);
            } else if (!w.remove(id, industryId)) {
                return false;
            }
        }
        return w.write(records, present, industryId);
    });
}

// Stores the entries of several owners in one transaction. With replaceOwners each named owner's
// old rows go first, so entries missing from the new list disappear; without it they stay, and the
// given ones are updated or added.
bool HobbyAndInterestManagerBase::storeFoundEntries(const OwnerEntries& owners, const QString& industryId,
                                                    bool replaceOwners) {
    const bool industry = isIndustry();
    return inTransaction([&](DBConnection& c) {
        TagRowWriter w(c, statements_, industry);
        if (replaceOwners) {
            DBPreparedStatement drop(c, statements_.removeOwner);
            for (const auto& owner : owners) {
                // An empty uid would match every row stored without an owner, so nothing is
                // deleted for it; its entries are still written below.
                if (owner.first.isEmpty()) continue;
                drop.bindText(1, owner.first);
                if (industry) drop.bindText(2, industryId);
                if (!drop.run()) return false;
            }
        }
        // Ids still stored (under another owner, or not replaced) are updated there.
        QSet<QString> present;
        // One set serves all owners: an id listed under two of them is written by the first and
        // updated by the second, whose uid and values remain.
        for (const auto& owner : owners)
            if (!w.write(owner.second, present, industryId)) return false;
        return true;
    });
}

bool HobbyAndInterestManagerBase::markSearched(const QStringList& keys, bool byName, const QString& industryId,
                                               quint64 ticket) {
    // A ticket that no longer equals the epoch belongs to an outdated search. Skipping it counts
    // as success: ticket 4 against epoch 5 returns true and writes nothing.
    if (ticket != markEpoch_.load()) return true;
    const bool industry = isIndustry();
    // Left without a value for the other kinds, so that markMineValues adds no fourth value to a
    // statement with three placeholders.
    const std::optional<QString> ofIndustry = industry ? std::optional<QString>(industryId) : std::nullopt;
    const QString clear = clearMarksStatement(industry);
    const QString mark = markMineStatement(byName ? "TagName" : "TagId", industry);
    return inTransaction([&](DBConnection& c) {
        // Old marks are cleared in the same transaction that sets the new ones, so the result
        // holds this search's keys only. For kind 8 other industries keep their marks, and an
        // empty key list just clears.
        if (!c.executeUpdate(clear, industry ? QVariantList{tagOrEmpty(industryId)} : QVariantList{})) return false;
        for (const QString& key : keys)
            if (!c.executeUpdate(mark, markMineValues(true, key, ofIndustry))) return false;
        return true;
    });
}

// --- The industry table ---

IndustryTagManager::IndustryTagManager() : HobbyAndInterestManagerBase(kIndustryTableType) {}

IndustryTagManager& IndustryTagManager::shareInstance() {
    static IndustryTagManager store;
    return store;
}

// The id alone could find the row of another industry, so both are part of the condition.
std::optional<IndustryTagManager::Record> IndustryTagManager::getModelByOwnerTagId(const QString& ownerTagId,
                                                                                   const QString& industryId) {
    return firstRowWhere("OwnerTagId", ownerTagId, industryId);
}

QList<IndustryTagManager::Record> IndustryTagManager::getModelsByUid(const QString& uid, const QString& industryId) {
    return rowsWhere("uid", uid, industryId);
}

bool IndustryTagManager::deleteAllByIndustryId(const QString& industryId) {
    return run(sql("DELETE FROM %1 WHERE industry_id = ?"), {tagOrEmpty(industryId)});
}

// Clears the marks of every owner's rows in this industry, not only the user's own.
bool IndustryTagManager::setModelAllUnselectedByIndustryId(const QString& industryId) {
    marksChanged();
    return run(clearMarksStatement(true), {tagOrEmpty(industryId)});
}

bool IndustryTagManager::setModelSelectedByTagId(const QString& tagId, const QString& industryId, bool status) {
    return markMine("TagId", tagId, status, industryId);
}

bool IndustryTagManager::setModelSelectedByName(const QString& tagName, const QString& industryId, bool status) {
    return markMine("TagName", tagName, status, industryId);
}

bool IndustryTagManager::checkModelExsit(const Record& r) {
    return getModelByOwnerTagId(r.strOwnerTagId, r.industry_id).has_value();
}

// The rows are read with the industry filter, and each is then deleted within its own industry, so
// the user's entries in other industries stay.
bool IndustryTagManager::removeModelsByUid(const QString& uid, const QString& industryId) {
    return removeAll(getModelsByUid(uid, industryId));
}
