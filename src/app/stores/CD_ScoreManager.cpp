/*
 * Runs each score operation on the store thread and hands its result back to the caller. A server
 * record is matched by its score_id and filled, then its item entries are saved through
 * CD_Score_ItemManager and linked to the score. A score for the composer starts from a time-based
 * id instead and is not saved here.
 */
#include "CD_ScoreManager.h"

#include "foundation/ShareMethodsCore.h"
#include "CD_Score.h"
#include "CD_Score_Item.h"
#include "CD_Score_ItemManager.h"
#include "RecordManagerSupport.h"
#include "foundation/Clock.h"

namespace store = platform::store;
namespace support = RecordManagerSupport;

std::shared_ptr<CD_Score> CD_ScoreManager::createScoreModel() {
    return platform::store::ObjectStore::onStoreThread([&]() -> std::shared_ptr<CD_Score> {
        auto score = store::create<CD_Score>();
        if (score) score->setScore_id(ShareMethodsCore::getStringTimeIntervalFromDate(platform::now()));
        return score;
    });
}

std::shared_ptr<CD_Score> CD_ScoreManager::saveWithDictionary(const QVariantMap& dic) {
    return platform::store::ObjectStore::onStoreThread([&]() -> std::shared_ptr<CD_Score> {
        // The callback gets the score that was found or made for the record. An entry that yields
        // no item, such as an empty one, is skipped and the rest are still added.
        return support::saveKeyed<CD_Score>(dic, QStringLiteral("score_id"), [&](const auto& score) {
            for (const QVariantMap& entry : support::dictionaryEntries(dic.value(QStringLiteral("score_item_list"))))
                if (auto item = CD_Score_ItemManager::saveWithDictionary(entry)) score->addScoreItemsObject(item);
        });
    });
}

std::shared_ptr<CD_Score> CD_ScoreManager::getScoreByScoreId(const QString& scoreId) {
    return platform::store::ObjectStore::onStoreThread([&]() -> std::shared_ptr<CD_Score> {
        return store::findFirstByAttribute<CD_Score>(QStringLiteral("score_id"), scoreId);
    });
}

bool CD_ScoreManager::deleteAllModel() {
    // The text names the items' to-one link back to their score, as declared in
    // CD_Score_Item_FIELDS, and must change with that field.
    return platform::store::ObjectStore::onStoreThread([&] {
        return support::deleteFamily<CD_Score, CD_Score_Item>(QStringLiteral("score"));
    });
}
