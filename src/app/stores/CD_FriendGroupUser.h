#pragma once
// A friend in one of the user's friend groups: points at the friend's CD_User and carries what
// belongs to the friendship. A friend is in one group at a time, so rows are found by uid.
#include "store/Entity.h"
#include "CD_User_Protocol.h"

class CD_FriendGroup;
class CD_User;

#define CD_FriendGroupUser_FIELDS(F) \
    F(Text, uid, Uid)                                          \
    F(Text, gid, Gid)                                          \
    F(Text, remark, Remark)                                    \
    F(Text, pinyin, Pinyin)                                    \
    F(ToOne, friendGroup, FriendGroup, CD_FriendGroup, users)  \
    F(ToOne, user, User, CD_User, )

class CD_FriendGroupUser : public platform::store::ManagedObject, public CD_User_Protocol {
    PN_ENTITY(CD_FriendGroupUser, CD_FriendGroupUser_FIELDS)
public:
    int userType() const override { return kUserTypeFriend; }
    std::shared_ptr<CD_User> user() const override;
    // The remark when it is not empty, else the person's nickname.
    QString displayName() const override;
    QString belongId() const override { return gid(); }
    bool online() const override;
    UserPresence presence() const override { return personPresence(linkKeyAt(f_user)); }
};
