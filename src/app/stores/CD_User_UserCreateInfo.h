#pragma once
// How a person's account was created (a part of CD_User); creation type 12 marks a user
// of the Q&A service.
#include "store/Entity.h"

class CD_User;

#define CD_User_UserCreateInfo_FIELDS(F) \
    F(Text, uid, Uid)                              \
    F(Text, create_org_id, Create_org_id)          \
    F(Int, create_type, Create_type)               \
    F(List, create_types, Create_types)            \
    F(Int, create_time, Create_time)               \
    F(Int, modify_time, Modify_time)               \
    F(Text, modelName, ModelName)                  \
    F(ToOne, user, User, CD_User, userCreateInfo)

class CD_User_UserCreateInfo : public platform::store::ManagedObject {
    PN_ENTITY(CD_User_UserCreateInfo, CD_User_UserCreateInfo_FIELDS)
};
