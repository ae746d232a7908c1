#pragma once
// One member of a qun, pointing at the member's person record. Keyed by (uid, qid).
#include "store/Entity.h"
#include "CD_User_Protocol.h"

class CD_Qun;
class CD_User;

#define CD_QunUser_FIELDS(F)                 \
    F(Text, qid, Qid)                        \
    F(Text, uid, Uid)                        \
    F(Text, qun_remark, Qun_remark)          \
    F(Text, pinyin, Pinyin)                  \
    F(ToOne, qun, Qun, CD_Qun, users)        \
    F(ToOne, user, User, CD_User, )

class CD_QunUser : public platform::store::ManagedObject, public CD_User_Protocol {
    PN_ENTITY(CD_QunUser, CD_QunUser_FIELDS)
public:
    int userType() const override { return kUserTypeQun; }
    std::shared_ptr<CD_User> user() const override;
    // The remark in the qun when it is not empty, else the person's nickname.
    QString displayName() const override;
    // The same for a member whose person is called `nickname`, the person not read.
    QString displayNameWith(const QString& nickname) const;
    QString belongId() const override { return qid(); }
    bool online() const override;
    UserPresence presence() const override { return personPresence(linkKeyAt(f_user)); }
};
