#pragma once
// One organisation member as a people list shows it: the few values of the member and of its
// person that a row, its avatar and the list's order read, taken from the members' query
// without building the member or its person. A page of thousands of members holds these and
// builds the stored member only for the row that is chosen or opened (wholeRecord).
#include <QtCore/QString>

#include <memory>

#include "CD_User_Protocol.h"

class CD_OrganizationUser;

class CD_OrganizationUserRow : public CD_User_Protocol {
public:
    struct Values {
        QString uid;
        QString orgId;
        QString remark;    // org_remark
        QString pinyin;    // the member's sort key
        QString nickname;  // the person's, null without a person
        QString thumbnailAvatarUrl;
        qint64 level = 0;
        bool stealth = false;  // org_user_visible
        bool noDisturb = false;
        bool hasPerson = false;
        bool personOnline = false;  // the person's status
        bool connected = false;
        bool isOrg = false;
    };
    explicit CD_OrganizationUserRow(Values values);

    int userType() const override { return kUserTypeOrganization; }
    QString uid() const override { return v_.uid; }
    // The member's person, read from the store on each call (nullptr when it has none): rows
    // show what they hold without it.
    std::shared_ptr<CD_User> user() const override;
    // The remark in the organisation when it is not empty, else the person's nickname.
    QString displayName() const override;
    QString belongId() const override { return v_.orgId; }
    // NO while the member is in stealth towards the organisation, else the person's flag.
    bool online() const override { return v_.personOnline && !v_.stealth; }
    bool onlineWith(const CD_User*) const override { return online(); }
    UserPresence presence() const override { return {online(), v_.connected}; }
    PersonLook personLook() const override { return {v_.thumbnailAvatarUrl, v_.isOrg}; }
    QString pinyin() const override { return v_.pinyin; }
    QString foldedPinyin() const override { return folded_; }

    const Values& values() const { return v_; }
    // The stored member of this uid and organisation, or nullptr when it is no longer stored.
    std::shared_ptr<CD_OrganizationUser> record() const;

protected:
    std::shared_ptr<CD_User_Protocol> wholeRecordOf(const std::shared_ptr<CD_User_Protocol>& self) const override;

private:
    Values v_;
    QString folded_;
};
