/*
 * Stores a nested record of read figures as one flat row per organisation, joined by lists of
 * org_ids instead of links. Saving enters through the public method, which moves to the store's
 * thread and starts a recursive helper; the helper uses the public look-up to find the row to
 * refill at each level. Announcement id and organisation id must both match for a row to be
 * reused.
 */
#include "CD_Org_Ann_StatisticsManager.h"

#include "CD_Org_Ann_Statistics.h"
#include "RecordManagerSupport.h"

namespace store = platform::store;
using store::Attr;

namespace {

const QString kNoticeId = QStringLiteral("user_org_notice_id");
const QString kOrgId = QStringLiteral("org_id");

// Fills the row, then handles its subordinates, then saves, so a parent is saved after the entries
// below it. For organisation A with entries B and C the save order is B, C, A, and A's list
// becomes B, C.
CD_Org_Ann_StatisticsManager::StatisticsPtr saveTree(const QVariantMap& dic) {
    const QString noticeId = CoreDataModelManagerBase::textOf(dic.value(kNoticeId));
    const QString orgId = CoreDataModelManagerBase::textOf(dic.value(kOrgId));
    // A record with part of its key missing is new: it must not take over another one.
    auto record = !noticeId.isEmpty() && !orgId.isEmpty()
                      ? CD_Org_Ann_StatisticsManager::getModelByAnnounceId(noticeId, orgId)
                      : nullptr;
    if (!record) record = store::create<CD_Org_Ann_Statistics>();
    if (!record) return nullptr;
    record->setCoreDataValueWithDictionary(dic);

    QVariantList subordinateIds;
    // Taken by value because the announcement id may be added to it; the recursion then passes
    // that id on to deeper levels.
    for (QVariantMap entry :
         RecordManagerSupport::dictionaryEntries(dic.value(QStringLiteral("directly_under_level_orgs")))) {
        // The figures of a subordinate belong to the same announcement.
        if (CoreDataModelManagerBase::textOf(entry.value(kNoticeId)).isEmpty() && !noticeId.isEmpty())
            entry.insert(kNoticeId, noticeId);
        if (auto sub = saveTree(entry)) subordinateIds.append(sub->org_id());
    }
    // Set even when no entry was found, so a record without subordinates clears the ids stored
    // before.
    record->setDirectly_under_level_orgs_id(subordinateIds);
    record->save();
    return record;
}

}  // namespace

CD_Org_Ann_StatisticsManager::StatisticsPtr CD_Org_Ann_StatisticsManager::saveWithDictionary(
    const QVariantMap& dic) {
    return platform::store::ObjectStore::onStoreThread([&]() -> CD_Org_Ann_StatisticsManager::StatisticsPtr {
        if (dic.isEmpty()) return nullptr;
        return RecordManagerSupport::saveOnStoreThread<CD_Org_Ann_Statistics>([&] { return saveTree(dic); });
    });
}

CD_Org_Ann_StatisticsManager::StatisticsPtr CD_Org_Ann_StatisticsManager::getModelByAnnounceId(
    const QString& announceId, const QString& orgId) {
    return platform::store::ObjectStore::onStoreThread([&]() -> CD_Org_Ann_StatisticsManager::StatisticsPtr {
        return store::findFirst<CD_Org_Ann_Statistics>(Attr(kNoticeId) == announceId && Attr(kOrgId) == orgId);
    });
}
