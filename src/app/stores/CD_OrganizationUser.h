#pragma once
// One member of an organisation: points at the member's CD_User and carries what belongs to
// the membership (level, remark, stealth, muting). Keyed by (uid, org_id).
#include "store/Entity.h"
#include "CD_User_Protocol.h"

class CD_Organization;
class CD_User;

#define CD_OrganizationUser_FIELDS(F)                            \
    F(Text, uid, Uid)                                            \
    F(Text, org_id, Org_id)                                      \
    F(Int, org_user_level, Org_user_level)                       \
    F(Text, org_remark, Org_remark)                              \
    F(Bool, org_user_visible, Org_user_visible)                  \
    F(Bool, org_black_msg, Org_black_msg)                        \
    F(Bool, org_no_disturb, Org_no_disturb)                      \
    F(Bool, whether_the_bell, Whether_the_bell)                  \
    F(Bool, whether_vibration, Whether_vibration)                \
    F(Int, join_time, Join_time)                                 \
    F(Text, pinyin, Pinyin)                                      \
    F(ToOne, organization, Organization, CD_Organization, users) \
    F(ToOne, user, User, CD_User, )                             

class CD_OrganizationUser : public platform::store::ManagedObject, public CD_User_Protocol {
    PN_ENTITY(CD_OrganizationUser, CD_OrganizationUser_FIELDS)
public:
    int userType() const override { return kUserTypeOrganization; }
    std::shared_ptr<CD_User> user() const override;
    // The remark in the organisation when it is not empty, else the person's nickname.
    QString displayName() const override;
    QString belongId() const override { return org_id(); }
    // NO while the member is in stealth towards the organisation, else the person's flag.
    bool online() const override;
    bool onlineWith(const CD_User* person) const override;
    UserPresence presence() const override;
    QString foldedPinyin() const override { return orderFacts().foldedPinyin; }

    // What the display order reads of the row itself, read again only after the row changed:
    // long lists order thousands of rows.
    struct OrderFacts {
        QString foldedPinyin;
        qint64 level = 0;
        bool stealth = false;  // org_user_visible
        qint64 personKey = 0;
    };
    const OrderFacts& orderFacts() const;

private:
    mutable OrderFacts facts_;
    mutable quint32 factsRevision_ = 0;
    mutable bool factsRead_ = false;
};
