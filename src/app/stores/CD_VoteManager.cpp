/*
 * Runs vote creation, saving, look-up and deletion on the store thread and hands the result back
 * to the caller. Saving goes from the vote to its options: the support code finds or makes the
 * vote, then the callback stores and links each listed option.
 */
#include "CD_VoteManager.h"

#include "foundation/ShareMethodsCore.h"
#include "CD_Vote.h"
#include "CD_Vote_Item.h"
#include "CD_Vote_ItemManager.h"
#include "RecordManagerSupport.h"
#include "foundation/Clock.h"

namespace store = platform::store;
namespace support = RecordManagerSupport;

std::shared_ptr<CD_Vote> CD_VoteManager::createVoteModel() {
    return platform::store::ObjectStore::onStoreThread([&]() -> std::shared_ptr<CD_Vote> {
        auto vote = store::create<CD_Vote>();
        if (vote) vote->setVote_id(ShareMethodsCore::getStringTimeIntervalFromDate(platform::now()));
        return vote;
    });
}

std::shared_ptr<CD_Vote> CD_VoteManager::saveWithDictionary(const QVariantMap& dic) {
    // The lambda captures dic by reference, which holds because the call waits for its result.
    return platform::store::ObjectStore::onStoreThread([&]() -> std::shared_ptr<CD_Vote> {
        return support::saveKeyed<CD_Vote>(dic, QStringLiteral("vote_id"), [&](const auto& vote) {
            // Each option is saved by its own manager, which enters onStoreThread again from
            // within this call. An entry that yields no option is skipped and the rest are still
            // added.
            for (const QVariantMap& entry : support::dictionaryEntries(dic.value(QStringLiteral("vote_item_list"))))
                if (auto item = CD_Vote_ItemManager::saveWithDictionary(entry)) vote->addVoteItemsObject(item);
        });
    });
}

std::shared_ptr<CD_Vote> CD_VoteManager::getVoteByVoteId(const QString& voteId) {
    return platform::store::ObjectStore::onStoreThread([&]() -> std::shared_ptr<CD_Vote> {
        return store::findFirstByAttribute<CD_Vote>(QStringLiteral("vote_id"), voteId);
    });
}

bool CD_VoteManager::deleteAllModel() {
    return platform::store::ObjectStore::onStoreThread([&] {
        // "vote" is the name of the option's link back to its vote.
        return support::deleteFamily<CD_Vote, CD_Vote_Item>(QStringLiteral("vote"));
    });
}
