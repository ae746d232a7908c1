/*
 * Derives what the score screens show from the score's own counts and from the items reached
 * through scoreItems(). The seq order is the starting point of the result order, and
 * hasScoredAllItems() settles one of the visibility rules. None of it changes the score's fields
 * or saves.
 */
#include "CD_Score.h"

#include "CD_Score_Item.h"
#include "RecordManagerSupport.h"

PN_ENTITY_IMPL(CD_Score, CD_Score_FIELDS, "score_id")

qint64 CD_Score::myScoreCount() const {
    const auto items = scoreItems();
    return std::count_if(items.begin(), items.end(), [](const ItemPtr& i) { return i->is_doscore(); });
}

qint64 CD_Score::myAnoScoreCount() const {
    const auto items = scoreItems();
    return std::count_if(items.begin(), items.end(), [](const ItemPtr& i) { return i->is_anonymous(); });
}

bool CD_Score::hasScoredAllItems() const {
    const auto items = scoreItems();
    // std::all_of answers true for an empty range, so without the isEmpty() test a score with no
    // items would open its results under the after-taking-part rule.
    return !items.isEmpty() &&
           std::all_of(items.begin(), items.end(), [](const ItemPtr& i) { return i->is_doscore(); });
}

QList<CD_Score::ItemPtr> CD_Score::sortedScoreItemsBySeq() const {
    return RecordManagerSupport::sortBySeq(scoreItems());
}

QList<CD_Score::ItemPtr> CD_Score::sortedScoreItemsByScoreCountPercent() const {
    const qint64 total = totalscoreusercount();
    // The input is already in seq order, which is what equal shares keep. With a total of 8
    // scorers, an item scored by 2 of them has the share 0.25.
    return RecordManagerSupport::sortByShareAndColour(
        sortedScoreItemsBySeq(), [total](const ItemPtr& item) {
            return RecordManagerSupport::share(item->totalscoreusercount(), total);
        });
}

QString CD_Score::getItemPercentColor(qint64 position) {
    return RecordManagerSupport::itemPercentColor(position);
}

bool CD_Score::resultVisibleForLevel(qint64 orgUserLevel) const {
    switch (score_result_visible_type()) {
    case RecordManagerSupport::kResultVisibleEveryone: return true;
    case RecordManagerSupport::kResultVisibleAfterTakingPart: return hasScoredAllItems();
    case RecordManagerSupport::kResultVisibleHidden: return orgUserLevel >= RecordManagerSupport::kManagerLevel;
    // A visibility type unknown here hides the results, even from managers, so a new type needs
    // its own case.
    default: return false;
    }
}
