/*
 * Declares a stored friend group whose fields all come from one list macro, so a new field is a
 * new row there.
 */
#pragma once
// One of the signed-in user's friend groups; `users` are the friends in it.
#include "store/Entity.h"

class CD_FriendGroupUser;

// The users row names friendGroup as the other end of the link; count is a stored number, not
// derived here from users.
#define CD_FriendGroup_FIELDS(F) \
    F(Text, gid, Gid)                                         \
    F(Text, group_name, Group_name)                           \
    F(Text, pinyin, Pinyin)                                   \
    F(Int, count, Count)                                      \
    F(Int, create_time, Create_time)                          \
    F(Int, modify_time, Modify_time)                          \
    F(ToMany, users, Users, CD_FriendGroupUser, friendGroup)

class CD_FriendGroup : public platform::store::ManagedObject {
    PN_ENTITY(CD_FriendGroup, CD_FriendGroup_FIELDS)
};
