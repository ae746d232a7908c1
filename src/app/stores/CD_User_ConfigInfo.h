#pragma once
// A person's privacy settings, numbers read as booleans (a part of CD_User).
#include "store/Entity.h"

class CD_User;

#define CD_User_ConfigInfo_FIELDS(F) \
    F(Bool, refuse_call_status, Refuse_call_status)    \
    F(Bool, refuse_searched, Refuse_searched)          \
    F(Bool, refuse_stranger_msg, Refuse_stranger_msg)  \
    F(Bool, validate_add_friend, Validate_add_friend)  \
    F(ToOne, user, User, CD_User, userConfigInfo)

class CD_User_ConfigInfo : public platform::store::ManagedObject {
    PN_ENTITY(CD_User_ConfigInfo, CD_User_ConfigInfo_FIELDS)
};
