/*
 * Lets a user record act as its own user and finds its wallet on demand. The wallet is kept once
 * found, and a null result is searched for again on the next call.
 */
#include "CD_User.h"

#include "CD_User_AuthrizeManageInfo.h"
#include "CD_User_ConfigInfo.h"
#include "CD_User_ManageAuthority.h"
#include "CD_User_MapInfo.h"
#include "CD_User_OrgManageInfo.h"
#include "CD_User_UserCreateInfo.h"
#include "CD_WalletAccount.h"
#include "CD_WalletAccountManager.h"

PN_ENTITY_IMPL(CD_User, CD_User_FIELDS, "uid", "mobile_no")

bool CD_User_Protocol::onlineWith(const CD_User* person) const { return person && person->online(); }

std::shared_ptr<CD_User> CD_User::user() const {
    // The object must already be owned by a shared_ptr, as shared_from_this requires; the result
    // shares that ownership and drops the const.
    return std::static_pointer_cast<CD_User>(std::const_pointer_cast<ManagedObject>(shared_from_this()));
}

std::shared_ptr<CD_WalletAccount> CD_User::wallet() const {
    if (!wallet_) wallet_ = CD_WalletAccountManager::getWalletAccountByOptId(uid(), 1);
    return wallet_;
}
