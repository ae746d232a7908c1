#pragma once
// A user's entry under an answer tag: his self-assessment and the reviews it received.
#include "store/Entity.h"
#include "CD_TagInfoFields.h"

#define CD_ZeltaVoiceAnswer_Relation_FIELDS(F)                   \
    F(Text, x_id, X_id)                                          \
    F(Text, uid, Uid)                                            \
    F(Text, tag_zvoc_answer_id, Tag_zvoc_answer_id)              \
    CD_TagRelation_COMMON_FIELDS(F)

class CD_ZeltaVoiceAnswer_Relation : public platform::store::ManagedObject {
    PN_ENTITY(CD_ZeltaVoiceAnswer_Relation, CD_ZeltaVoiceAnswer_Relation_FIELDS)
};
