#pragma once
// Saves problem tags of the question-and-answer service from server records.
#include <QtCore/QVariant>

#include <memory>

#include "CoreDataModelManagerBase.h"

class CD_ZeltaVoiceProblem_TagInfo;

class CD_ZeltaVoiceProblem_TagInfoManager : public CoreDataModelManagerBase {
public:
    // The tag of the record's "_id" (kept as x_id; a new one when missing), filled and
    // saved. nullptr for an empty record or when no store is open.
    static std::shared_ptr<CD_ZeltaVoiceProblem_TagInfo> saveWithDictionary(const QVariantMap& dic);
};
