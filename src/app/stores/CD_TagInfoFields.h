#pragma once
// The attributes that every tag record, and every user entry under a tag, of the tag services
// carries after its own; used in the entities' field tables.

#define CD_TagInfo_COMMON_FIELDS(F)                              \
    F(Bool, is_invalide, Is_invalide)                            \
    F(Bool, is_auth, Is_auth)                                    \
    F(Text, create_type, Create_type)                            \
    F(Text, create_uid, Create_uid)                              \
    F(Text, modify_uid, Modify_uid)                              \
    F(Int, create_time, Create_time)                             \
    F(Int, modify_time, Modify_time)                             \
    F(Int, is_delete, Is_delete)                                 \
    F(Text, modelName, ModelName)

#define CD_TagRelation_COMMON_FIELDS(F)                          \
    F(Text, self_assessment, Self_assessment)                    \
    F(Int, eulogize_count, Eulogize_count)                       \
    F(Int, trample_count, Trample_count)                         \
    F(Int, comments_count, Comments_count)                       \
    F(Bool, is_forbid_comment, Is_forbid_comment)                \
    F(Int, is_delete, Is_delete)                                 \
    F(Int, create_time, Create_time)                             \
    F(Int, modify_time, Modify_time)                             \
    F(Text, modelName, ModelName)
