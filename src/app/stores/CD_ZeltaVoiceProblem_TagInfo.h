#pragma once
// A problem tag of the question-and-answer service, with a user's entry under it.
#include "store/Entity.h"
#include "CD_TagInfoFields.h"

class CD_ZeltaVoiceProblem_Relation;

#define CD_ZeltaVoiceProblem_TagInfo_FIELDS(F)                   \
    F(Text, x_id, X_id)                                          \
    F(Text, tag_zvoc_problem_name, Tag_zvoc_problem_name)        \
    F(Text, tag_zvoc_problem_introduction, Tag_zvoc_problem_introduction) \
    CD_TagInfo_COMMON_FIELDS(F) \
    F(ToOne, relation, Relation, CD_ZeltaVoiceProblem_Relation, tagInfo)

class CD_ZeltaVoiceProblem_TagInfo : public platform::store::ManagedObject {
    PN_ENTITY(CD_ZeltaVoiceProblem_TagInfo, CD_ZeltaVoiceProblem_TagInfo_FIELDS)
};
