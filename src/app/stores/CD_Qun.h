#pragma once
// A qun: a group that users make themselves, with its member rows.
#include "store/Entity.h"

class CD_QunUser;
class CD_WalletAccount;

#define CD_Qun_FIELDS(F)                          \
    F(Text, qid, Qid)                             \
    F(Text, qun_name, Qun_name)                   \
    F(Text, avatar, Avatar)                       \
    F(Text, sign, Sign)                           \
    F(Text, uid, Uid)                             \
    F(Int, count, Count)                          \
    F(Bool, is_admin, Is_admin)                   \
    F(Bool, is_create, Is_create)                 \
    F(Bool, has_wallet, Has_wallet)               \
    F(Double, time, Time)                         \
    F(Text, pinyin, Pinyin)                       \
    F(ToMany, users, Users, CD_QunUser, qun)

class CD_Qun : public platform::store::ManagedObject {
    PN_ENTITY(CD_Qun, CD_Qun_FIELDS)
public:
    // The qun wallet (account type 3); held once found, looked up again until then.
    std::shared_ptr<CD_WalletAccount> wallet() const;
    QString avatar_local_url() const { return QStringLiteral("qun_pic.png"); }

    bool tempSelected() const { return tempSelected_; }
    void setTempSelected(bool selected) { tempSelected_ = selected; }

private:
    bool tempSelected_ = false;
    mutable std::shared_ptr<CD_WalletAccount> wallet_;
};

// The qun travels as the data of a creation outcome.
Q_DECLARE_METATYPE(std::shared_ptr<CD_Qun>)
