/*
 * Finds a qun's wallet by its qid and account type 3, and keeps it in the object after the first
 * successful look-up.
 */
#include "CD_Qun.h"

#include "CD_QunUser.h"
#include "CD_WalletAccount.h"
#include "CD_WalletAccountManager.h"

PN_ENTITY_IMPL(CD_Qun, CD_Qun_FIELDS, "qid")

namespace {
constexpr qint64 kQunWalletType = 3;
}

std::shared_ptr<CD_WalletAccount> CD_Qun::wallet() const {
    if (!wallet_) wallet_ = CD_WalletAccountManager::getWalletAccountByOptId(qid(), kQunWalletType);
    return wallet_;
}
