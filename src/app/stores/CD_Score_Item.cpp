/*
 * Turns an item's counts into shares of the matching counts of its score, and picks its text by
 * the score's type. Everything goes through score(), so an item not linked to a score has shares
 * of 0 and answers t_text.
 */
#include "CD_Score_Item.h"

#include "CD_Score.h"
#include "RecordManagerSupport.h"

PN_ENTITY_IMPL(CD_Score_Item, CD_Score_Item_FIELDS, "id", "score")

using RecordManagerSupport::share;

float CD_Score_Item::scoreCountPercent() const {
    const auto owner = score();
    return owner ? share(totalscoreusercount(), owner->totalscoreusercount()) : 0.0f;
}

// Both counts are of the same kind, so 3 against the score's 4 gives 0.75 even when its
// totalscoreusercount is 10.
float CD_Score_Item::nanoScoreCountPercent() const {
    const auto owner = score();
    return owner ? share(nanoscoreusercount(), owner->nanoscoreusercount()) : 0.0f;
}

float CD_Score_Item::anoScoreCountPercent() const {
    const auto owner = score();
    return owner ? share(anoscoreusercount(), owner->anoscoreusercount()) : 0.0f;
}

QString CD_Score_Item::text() const {
    const auto owner = score();
    return owner && owner->score_type() == CD_Score::kScoreTypePicture ? p_text() : t_text();
}
