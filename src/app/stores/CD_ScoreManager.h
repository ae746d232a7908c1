#pragma once
// Saves scores with their items from server records, finds them, and makes empty ones for
// the composer.
#include <QtCore/QVariant>

#include <memory>

#include "CoreDataModelManagerBase.h"

class CD_Score;

class CD_ScoreManager : public CoreDataModelManagerBase {
public:
    // An empty, unsaved score whose id is the current time in seconds ("%f"), the
    // provisional id of a score not yet published; nullptr when no store is open.
    static std::shared_ptr<CD_Score> createScoreModel();
    // The score of the record's "score_id" (or a new one), filled; each entry of
    // "score_item_list" saved as an item and added to it (items no longer listed stay);
    // saved. nullptr for an empty record or when no store is open. Any thread.
    static std::shared_ptr<CD_Score> saveWithDictionary(const QVariantMap& dic);
    static std::shared_ptr<CD_Score> getScoreByScoreId(const QString& scoreId);
    // Deletes every score with its items and saves.
    [[nodiscard]] static bool deleteAllModel();
};
