#pragma once
// A hobby tag of the tag services, in the object-store form of the server's record.
#include "store/Entity.h"
#include "CD_TagInfoFields.h"

#define CD_HobbyTagInfo_FIELDS(F)                                \
    F(Text, x_id, X_id)                                          \
    F(Text, hobby_name, Hobby_name)                              \
    F(Text, hobby_introduction, Hobby_introduction)              \
    CD_TagInfo_COMMON_FIELDS(F)

class CD_HobbyTagInfo : public platform::store::ManagedObject {
    PN_ENTITY(CD_HobbyTagInfo, CD_HobbyTagInfo_FIELDS)
};
