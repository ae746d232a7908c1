/*
 * Declares a flat stored record: a single field list, passed to the entity macros, yields the
 * accessors and the stored fields. It holds numbers, switches and texts and has no link rows, so
 * it can be read or deleted without regard to another entity.
 */
#pragma once
// Review counts and do-not-disturb switches per tag kind. An entity of the store with no
// link to CD_User; nothing creates or reads it yet.
#include "store/Entity.h"

// A row gives the value type, the getter name and the same name with a capital first letter, from
// which the setter is formed: modify_time goes with setModify_time. Both entity macros take this
// list, so a field is added or removed here alone. Rows before the last need their closing
// backslash, or the macro ends early.
#define CD_User_TagInfo_FIELDS(F) \
    F(Int, my_hobby_comments_count, My_hobby_comments_count)                           \
    F(Int, my_interest_comments_count, My_interest_comments_count)                     \
    F(Int, my_need_comments_count, My_need_comments_count)                             \
    F(Int, my_tag_tutor_demand_comments_count, My_tag_tutor_demand_comments_count)     \
    F(Int, my_tag_tutor_supply_comments_count, My_tag_tutor_supply_comments_count)     \
    F(Int, my_tag_zvoc_problem_comments_count, My_tag_zvoc_problem_comments_count)     \
    F(Int, my_tag_zvoc_answer_comments_count, My_tag_zvoc_answer_comments_count)       \
    F(Bool, user_tag_donot_disturb, User_tag_donot_disturb)                            \
    F(Bool, user_hobby_donot_disturb, User_hobby_donot_disturb)                        \
    F(Bool, user_interest_donot_disturb, User_interest_donot_disturb)                  \
    F(Bool, user_need_donot_disturb, User_need_donot_disturb)                          \
    F(Bool, user_tag_tutor_demand_donot_disturb, User_tag_tutor_demand_donot_disturb)  \
    F(Bool, user_tag_tutor_supply_donot_disturb, User_tag_tutor_supply_donot_disturb)  \
    F(Bool, user_tag_zvoc_problem_donot_disturb, User_tag_zvoc_problem_donot_disturb)  \
    F(Bool, user_tag_zvoc_answer_donot_disturb, User_tag_zvoc_answer_donot_disturb)    \
    F(Bool, is_only_show_volunteer, Is_only_show_volunteer)                            \
    F(Int, create_time, Create_time)                                                   \
    F(Int, modify_time, Modify_time)                                                   \
    F(Text, modelName, ModelName)

class CD_User_TagInfo : public platform::store::ManagedObject {
    PN_ENTITY(CD_User_TagInfo, CD_User_TagInfo_FIELDS)
};
