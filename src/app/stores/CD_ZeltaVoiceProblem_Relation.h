#pragma once
// A user's entry under a problem tag: his self-assessment and the reviews it received.
#include "store/Entity.h"
#include "CD_TagInfoFields.h"

class CD_ZeltaVoiceProblem_TagInfo;

#define CD_ZeltaVoiceProblem_Relation_FIELDS(F)                  \
    F(Text, x_id, X_id)                                          \
    F(Text, uid, Uid)                                            \
    F(Text, tag_zvoc_problem_id, Tag_zvoc_problem_id)            \
    CD_TagRelation_COMMON_FIELDS(F) \
    F(ToOne, tagInfo, TagInfo, CD_ZeltaVoiceProblem_TagInfo, relation)

class CD_ZeltaVoiceProblem_Relation : public platform::store::ManagedObject {
    PN_ENTITY(CD_ZeltaVoiceProblem_Relation, CD_ZeltaVoiceProblem_Relation_FIELDS)
};
