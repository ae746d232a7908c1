#pragma once
// One member of an organisation activity: the person and his row in the creating
// organisation.
#include "store/Entity.h"
#include "CD_User_Protocol.h"

class CD_Activity;
class CD_OrganizationUser;
class CD_User;

#define CD_ActivityUser_FIELDS(F)                         \
    F(Text, activity_id, Activity_id)                     \
    F(Text, uid, Uid)                                     \
    F(Text, activity_remark, Activity_remark)             \
    F(Text, pinyin, Pinyin)                               \
    F(ToOne, activity, Activity, CD_Activity, users)      \
    F(ToOne, user, User, CD_User, )                       \
    F(ToOne, ouser, Ouser, CD_OrganizationUser, )

class CD_ActivityUser : public platform::store::ManagedObject, public CD_User_Protocol {
    PN_ENTITY(CD_ActivityUser, CD_ActivityUser_FIELDS)
public:
    int userType() const override { return kUserTypeActivity; }
    std::shared_ptr<CD_User> user() const override;
    // The organisation row's display name when one is linked, else the activity remark
    // when not empty, else the person's nickname.
    QString displayName() const override;
    QString belongId() const override { return activity_id(); }
    bool online() const override;
    UserPresence presence() const override { return personPresence(linkKeyAt(f_user)); }
};
