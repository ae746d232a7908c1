/*
 * Works out a vote's totals, orders its options for display and decides who may see the results.
 * Nothing is cached: totals are summed from the linked options at the time of the call, so they
 * follow a newly saved record without an update step. Sorting, shares and colours are left to
 * RecordManagerSupport.
 */
#include "CD_Vote.h"

#include "CD_Vote_Item.h"
#include "RecordManagerSupport.h"

PN_ENTITY_IMPL(CD_Vote, CD_Vote_FIELDS, "vote_id")

namespace {
// Adds up one count over the options; counts of 2, 0 and 5 give 7, and a vote without options
// gives 0. The list must not hold null pointers, since each item is dereferenced.
template <class Count>
qint64 sumOver(const QList<CD_Vote::ItemPtr>& items, Count count) {
    qint64 sum = 0;
    for (const auto& item : items) sum += count(*item);
    return sum;
}
}  // namespace

qint64 CD_Vote::myNanoVotCount() const {
    return sumOver(voteItems(), [](const CD_Vote_Item& i) { return i.my_nanovotcount(); });
}

qint64 CD_Vote::myAnoVotCount() const {
    return sumOver(voteItems(), [](const CD_Vote_Item& i) { return i.my_anovotcount(); });
}

qint64 CD_Vote::nanoVotCount() const {
    return sumOver(voteItems(), [](const CD_Vote_Item& i) { return i.nanovotcount(); });
}

qint64 CD_Vote::anoVotCount() const {
    return sumOver(voteItems(), [](const CD_Vote_Item& i) { return i.anovotcount(); });
}

QList<CD_Vote::ItemPtr> CD_Vote::sortedVoteItemsBySeq() const {
    return RecordManagerSupport::sortBySeq(voteItems());
}

QList<CD_Vote::ItemPtr> CD_Vote::sortedVoteItemsByVoteCountPercent() const {
    // One total for the whole walk instead of one per comparison.
    const qint64 total = voteCount();
    // The options go in by seq so that equal shares can keep that order. With counts of 3 and 1
    // the total is 4, and the shares are 0.75 and 0.25.
    return RecordManagerSupport::sortByShareAndColour(
        sortedVoteItemsBySeq(),
        [total](const ItemPtr& item) { return RecordManagerSupport::share(item->voteCount(), total); });
}

QString CD_Vote::getItemPercentColor(qint64 position) {
    return RecordManagerSupport::itemPercentColor(position);
}

bool CD_Vote::resultVisibleForLevel(qint64 orgUserLevel) const {
    switch (vote_result_visible_type()) {
    case RecordManagerSupport::kResultVisibleEveryone: return true;
    case RecordManagerSupport::kResultVisibleAfterTakingPart: return myVoteCount() >= max_vote_count();
    case RecordManagerSupport::kResultVisibleHidden: return orgUserLevel >= RecordManagerSupport::kManagerLevel;
    // A visibility type not handled above keeps the results hidden.
    default: return false;
    }
}
