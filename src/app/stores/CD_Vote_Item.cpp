/*
 * Computes an option's shares from its own counts and its vote's totals, and picks its display
 * text by the kind of vote.
 */
#include "CD_Vote_Item.h"

#include "CD_Vote.h"
#include "RecordManagerSupport.h"

PN_ENTITY_IMPL(CD_Vote_Item, CD_Vote_Item_FIELDS, "id", "vote")

using RecordManagerSupport::share;

float CD_Vote_Item::voteCountPercent() const {
    const auto owner = vote();
    // An option with 3 votes out of 12 gives 0.25; one not linked to a vote gives 0.
    return owner ? share(voteCount(), owner->voteCount()) : 0.0f;
}

float CD_Vote_Item::nanoVotCountPercent() const {
    const auto owner = vote();
    return owner ? share(nanovotcount(), owner->nanoVotCount()) : 0.0f;
}

float CD_Vote_Item::anoVotCountPercent() const {
    const auto owner = vote();
    return owner ? share(anovotcount(), owner->anoVotCount()) : 0.0f;
}

QString CD_Vote_Item::text() const {
    const auto owner = vote();
    // An option without a vote falls to t_text.
    return owner && owner->vote_type() == CD_Vote::kVoteTypePicture ? p_text() : t_text();
}
