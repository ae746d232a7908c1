#pragma once
// The tag tables of the per-user database, one per kind (HobbyTagInformation ...
// IndustryTagInformation), shipped with the database and never created here. A row is one
// user's entry of one tag; OwnerTagId is its key, uid says whose entry it is, and the
// industry table also tells entries apart by industry_id.
//
// Every statement binds its values (absent texts as ""), runs synchronously on the calling
// thread, and a write that is more than one statement (replace = delete then insert, the
// merge of a server list) runs in one transaction: it happens whole or not at all.
#include <QtCore/QList>
#include <QtCore/QString>

#include <atomic>
#include <functional>
#include <optional>
#include <utility>

#include "HobbyAndInterestModelBase.h"
#include "foundation/TagKind.h"

class DBConnection;

class HobbyAndInterestManagerBase {
public:
    using Record = HobbyAndInterestModelBase;

    virtual ~HobbyAndInterestManagerBase() = default;

    // The store of a kind, made once; nullptr outside 1 to 8. Kind 8's is an IndustryTagManager.
    static HobbyAndInterestManagerBase* storeFor(qint64 tagType);

    qint64 tagType() const { return tagType_; }
    const QString& m_strTableName() const { return table_; }

    // The row of the record's OwnerTagId takes the record's values; TagName and IsSearched stay.
    [[nodiscard]] virtual bool updateModel(const Record& record);
    // Replaces the row of the record's OwnerTagId (a new row: IsSearched 0). Whole or nothing.
    [[nodiscard]] virtual bool insertModel(const Record& record);
    [[nodiscard]] virtual bool deleteModel(const Record& record);
    // Every row of every owner.
    [[nodiscard]] bool deleteAll();
    std::optional<Record> getModelByOwnerTagId(const QString& ownerTagId);
    QList<Record> getModelsByUid(const QString& uid);
    // The search marks: all rows, or the signed-in user's rows of a tag id or name.
    [[nodiscard]] bool setModelAllUnselected();
    [[nodiscard]] bool setModelSelectedByTagId(const QString& tagId, bool status);
    [[nodiscard]] bool setModelSelectedByName(const QString& tagName, bool status);
    virtual bool checkModelExsit(const Record& record);
    // One transaction; false (and nothing changed) when a statement fails.
    [[nodiscard]] bool removeModelsByUid(const QString& uid);

    // The merge of a server list into the owner's rows (kind 8: of the industry): rows the list
    // lacks go, rows it has are updated (keeping TagName and IsSearched), new ones inserted.
    // One transaction; false (and nothing changed) when a statement fails.
    [[nodiscard]] bool mergeModelsOfOwner(const QString& uid, const QList<Record>& records, const QString& industryId = {});

    // The entries of people a search found, in one transaction. With `replaceOwners` each
    // owner's rows (kind 8: of the industry) go first, so tags an owner dropped vanish; then
    // every record updates the row of its OwnerTagId when one is stored (kind 8: in the
    // industry), else is inserted. False (and nothing changed) when a statement fails.
    using OwnerEntries = QList<std::pair<QString, QList<Record>>>;
    [[nodiscard]] bool storeFoundEntries(const OwnerEntries& owners, const QString& industryId, bool replaceOwners);
    // A search's ticket for the marks its answer writes. Answers may come in any order: only
    // the answer of the newest search marks, and only while no mark was set by hand since it
    // was sent (a late answer of an earlier search would otherwise undo a newer choice).
    quint64 beginSearch() { return ++markEpoch_; }
    // The search marks in one transaction: every mark cleared (kind 8: of the industry), then
    // the signed-in user's rows of each key marked, keys being tag names or tag ids. Nothing is
    // written (and true answered) when `ticket` is no longer the newest.
    [[nodiscard]] bool markSearched(const QStringList& keys, bool byName, const QString& industryId, quint64 ticket);

    // The statements on the table, made once (the industry table's carry industry_id).
    struct Statements {
        QString update, insert, remove, stored, removeOwner, ownerIds;
    };

protected:
    explicit HobbyAndInterestManagerBase(qint64 tagType);

    bool isIndustry() const;
    // Runs `work` inside one transaction on the per-user database; false when there is no
    // database or the work or the commit failed (then rolled back).
    static bool inTransaction(const std::function<bool(DBConnection&)>& work);
    QList<Record> readRecords(const QString& sql, const QVariantList& params);
    bool run(const QString& sql, const QVariantList& params);
    bool removeAll(const QList<Record>& records);
    // A statement on this store's table ("%1" the table).
    QString sql(const char* pattern) const;

    // Every hand-set mark makes the tickets of searches already sent stale.
    void marksChanged() { ++markEpoch_; }

    // The lookups and search marks of every kind and of the industry table: with an industry
    // id a statement keeps to that industry's rows, without one it reads or marks every row.
    // `column` is one of this code's column names, never outside input.
    QList<Record> rowsWhere(const char* column, const QString& value, const std::optional<QString>& industryId);
    std::optional<Record> firstRowWhere(const char* column, const QString& value,
                                        const std::optional<QString>& industryId);
    // Clears every mark (of one industry: bound to its id).
    QString clearMarksStatement(bool ofIndustry) const;
    // Marks the signed-in user's rows whose `column` holds a key; bound to markMineValues.
    QString markMineStatement(const char* column, bool ofIndustry) const;
    static QVariantList markMineValues(bool status, const QString& key, const std::optional<QString>& industryId);
    // A hand-set mark of the signed-in user's rows whose `column` holds `key`.
    [[nodiscard]] bool markMine(const char* column, const QString& key, bool status, const std::optional<QString>& industryId);

    qint64 tagType_;
    QString table_;
    Statements statements_;
    std::atomic<quint64> markEpoch_{0};
};

// The industry table: every statement also carries industry_id.
class IndustryTagManager : public HobbyAndInterestManagerBase {
public:
    static IndustryTagManager& shareInstance();

    std::optional<Record> getModelByOwnerTagId(const QString& ownerTagId, const QString& industryId);
    QList<Record> getModelsByUid(const QString& uid, const QString& industryId);
    [[nodiscard]] bool deleteAllByIndustryId(const QString& industryId);
    [[nodiscard]] bool setModelAllUnselectedByIndustryId(const QString& industryId);
    [[nodiscard]] bool setModelSelectedByTagId(const QString& tagId, const QString& industryId, bool status);
    [[nodiscard]] bool setModelSelectedByName(const QString& tagName, const QString& industryId, bool status);
    bool checkModelExsit(const Record& record) override;
    [[nodiscard]] bool removeModelsByUid(const QString& uid, const QString& industryId);

private:
    friend class HobbyAndInterestManagerBase;
    IndustryTagManager();
};

// The stores of kinds 1 to 7 by their names.
template <TagType Kind>
struct TagStoreOfKind {
    static HobbyAndInterestManagerBase& shareInstance() { return *HobbyAndInterestManagerBase::storeFor(tagTypeValue(Kind)); }
};
using HobbyTagManager = TagStoreOfKind<TagType::Hobby>;
using NeedTagManager = TagStoreOfKind<TagType::Need>;
using AdeptTagManager = TagStoreOfKind<TagType::Adept>;
using TutorDemandManager = TagStoreOfKind<TagType::TutorDemand>;
using TutorSupplyManager = TagStoreOfKind<TagType::TutorSupply>;
using ZeltaVoiceProblemTagManager = TagStoreOfKind<TagType::ZeltaProblem>;
using ZeltaVoiceAnswerTagManager = TagStoreOfKind<TagType::ZeltaAnswer>;
