#pragma once
// What every person row answers: a person record itself, or a member row of a friend group,
// organisation, qun or activity that points at the person.
#include <QtCore/QString>

#include <memory>

class CD_User;

// What a people list shows of a row's person besides names, read without building the
// person's record: online as the row answers it, and whether the person ever connected.
struct UserPresence {
    bool online = false;
    bool connected = false;
};

// What an avatar and a row's marks show of the row's person: the small picture's address
// (empty without a person) and whether the person is an organisation user.
struct PersonLook {
    QString thumbnailAvatarUrl;
    bool isOrg = false;
};

class CD_User_Protocol {
public:
    // userType of the rows: 0 a person, 1 friend, 2 organisation member, 3 qun member,
    // 4 activity member.
    enum UserType { kUserTypeUser = 0, kUserTypeFriend = 1, kUserTypeOrganization = 2,
                    kUserTypeQun = 3, kUserTypeActivity = 4 };

    virtual ~CD_User_Protocol() = default;
    virtual int userType() const = 0;
    virtual QString uid() const = 0;
    virtual std::shared_ptr<CD_User> user() const = 0;
    virtual QString displayName() const = 0;
    // The container's id (gid, org_id, qid, activity_id); empty for a person.
    virtual QString belongId() const = 0;
    virtual bool online() const = 0;
    // online() with the row's person already in hand (nullptr when it has none), so that a
    // long list looks each person up once.
    virtual bool onlineWith(const CD_User* person) const;
    // online() and whether the person ever connected, for ordering long lists: member rows
    // read them from the store's flags of the people, without building the person's record.
    virtual UserPresence presence() const;
    // What an avatar shows of the person; read from the person's record unless the row holds it.
    virtual PersonLook personLook() const;
    virtual QString pinyin() const = 0;
    // The pinyin case-folded, as the display order compares it.
    virtual QString foldedPinyin() const { return pinyin().toCaseFolded(); }
    // A name a screen may set on the row and read back; kept in memory only.
    QString customName() const { return customName_; }
    void setCustomName(const QString& name) { customName_ = name; }
    // The stored record a row stands for: the row itself, or for a row read as plain values for
    // a long list (CD_OrganizationUserRow) its stored record, built now (nullptr when it is no
    // longer stored). Whatever keeps, opens or sends a chosen row takes this.
    static std::shared_ptr<CD_User_Protocol> wholeRecord(const std::shared_ptr<CD_User_Protocol>& row) {
        return row ? row->wholeRecordOf(row) : nullptr;
    }

protected:
    virtual std::shared_ptr<CD_User_Protocol> wholeRecordOf(const std::shared_ptr<CD_User_Protocol>& self) const {
        return self;
    }
    // The presence of the person of that stored key (0: none), from the store's flags of the
    // people when they can be read, else from the person's record.
    UserPresence personPresence(qint64 personKey) const;

private:
    QString customName_;
};
