#pragma once
// Saves votes with their options from server records, finds them, and makes empty ones for
// the composer.
#include <QtCore/QVariant>

#include <memory>

#include "CoreDataModelManagerBase.h"

class CD_Vote;

class CD_VoteManager : public CoreDataModelManagerBase {
public:
    // An empty, unsaved vote whose id is the current time in seconds ("%f"), the
    // provisional id of a vote not yet published; nullptr when no store is open.
    static std::shared_ptr<CD_Vote> createVoteModel();
    // The vote of the record's "vote_id" (or a new one), filled; each entry of
    // "vote_item_list" saved as an option and added to it (options no longer listed stay);
    // saved. nullptr for an empty record or when no store is open. Any thread.
    static std::shared_ptr<CD_Vote> saveWithDictionary(const QVariantMap& dic);
    static std::shared_ptr<CD_Vote> getVoteByVoteId(const QString& voteId);
    // Deletes every vote with its options and saves.
    [[nodiscard]] static bool deleteAllModel();
};
