/*
 * Lists the entity's own three fields and appends the shared CD_TagInfo_COMMON_FIELDS, so a change
 * to that shared list reaches the problem tags as well.
 */
#pragma once
// An answer (expert) tag of the question-and-answer service.
#include "store/Entity.h"
#include "CD_TagInfoFields.h"

#define CD_ZeltaVoiceAnswer_TagInfo_FIELDS(F)                    \
    F(Text, x_id, X_id)                                          \
    F(Text, tag_zvoc_answer_name, Tag_zvoc_answer_name)          \
    F(Text, tag_zvoc_answer_introduction, Tag_zvoc_answer_introduction) \
    CD_TagInfo_COMMON_FIELDS(F)

class CD_ZeltaVoiceAnswer_TagInfo : public platform::store::ManagedObject {
    PN_ENTITY(CD_ZeltaVoiceAnswer_TagInfo, CD_ZeltaVoiceAnswer_TagInfo_FIELDS)
};
