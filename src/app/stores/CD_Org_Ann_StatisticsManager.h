#pragma once
// Saves and finds the read figures of announcements per organisation.
#include <QtCore/QVariant>

#include <memory>

#include "CoreDataModelManagerBase.h"

class CD_Org_Ann_Statistics;

class CD_Org_Ann_StatisticsManager : public CoreDataModelManagerBase {
public:
    using StatisticsPtr = std::shared_ptr<CD_Org_Ann_Statistics>;

    // Saves one organisation's figures (the record of its "user_org_notice_id" and
    // "org_id", or a new one) and, depth first, those of every entry of
    // "directly_under_level_orgs"; the record keeps the org_ids of those entries, replacing
    // the list it had. An entry without an announcement id takes its parent's. nullptr for
    // an empty record or when no store is open.
    static StatisticsPtr saveWithDictionary(const QVariantMap& dic);
    static StatisticsPtr getModelByAnnounceId(const QString& announceId, const QString& orgId);
};
