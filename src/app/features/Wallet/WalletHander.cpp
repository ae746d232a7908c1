/*
 * Decides which wallet screens may open and hands each its wallet, and fetches wallet accounts for
 * whoever shows a balance. A wallet is named throughout by a pair, its kind and the id of its
 * owner (user, organisation or qun), and the kind picks the store, the server call and the screen.
 * Opening a charge goes through the qun creator check first; opening a transfer goes through a
 * target chooser, whose callback builds the transfer screen. Account requests answer from the
 * store where they can and go on to the server when asked to or when nothing is stored.
 */
#include "WalletHander.h"

#include "basescreens/BaseViewController.h"
#include "Charge_VC.h"
#include "GetTransferWallet_VC.h"
#include "Logic/WalletLogic.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_Qun.h"
#include "stores/CD_QunManager.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "stores/CD_WalletAccount.h"
#include "stores/CD_WalletTrade.h"
#include "client/GetData/GetData.h"
#include "Transfer_VC.h"
#include "uikit/AlertView_Alert.h"

WalletHander& WalletHander::shared() {
    static WalletHander hub;
    return hub;
}

// A charge always counts as income. For a transfer the parity of its type decides: type 1 gives
// true, type 2 gives false. A null trade or another order type gives false.
bool WalletHander::isPositiveWithTrade(const std::shared_ptr<CD_WalletTrade>& trade) const {
    if (!trade) return false;
    if (trade->order_type() == WalletLogic::kOrderTypeCharge) return true;
    if (trade->order_type() == WalletLogic::kOrderTypeTransfer) return trade->transfer_type() % 2 != 0;
    return false;
}

// The last title serves the personal wallet and also any kind that is neither qun nor
// organisation, 0 included.
QString WalletHander::myCouponTitleWithType(quint64 walletType) const {
    if (walletType == WalletLogic::kQunWallet) return QStringLiteral("群组优惠");
    if (walletType == WalletLogic::kOrgWallet) return QStringLiteral("组织优惠");
    return QStringLiteral("我的优惠");
}

bool WalletHander::isNormalQunMemberWithType(quint64 walletType, const QString& operationId, const QString&) const {
    if (walletType != WalletLogic::kQunWallet) return false;
    // Always the signed-in user; a qun that is not stored counts as not his.
    const auto qun = CD_QunManager::getQunByQid(operationId);
    return !qun || qun->uid() != GetData::data().myUid();
}

bool WalletHander::pushChargeViewController(quint64 walletType, const QString& operationId) {
    if (isNormalQunMemberWithType(walletType, operationId, GetData::data().myUid())) {
        AlertView_Alert::alertWithTitle(QStringLiteral("温馨提示"), kQunCreatorOnlyText);
        return false;
    }
    // Id and kind are set before the push, so the charge screen knows its wallet by the time it is
    // shown.
    auto* charge = new Charge_VC;
    charge->setOperationId(operationId);
    charge->setWalletType(walletType);
    BaseViewController::pushViewController(charge, true);
    return true;
}

bool WalletHander::pushTransferViewController(quint64 walletType, const QString& operationId) {
    if (walletType == 0 || walletType == WalletLogic::kQunWallet) return false;  // qun wallets do not transfer
    GetTransferWallet_VC* chooser = nullptr;
    quint64 paying = walletType;
    // Each kind has its own chooser class with its own owner to load; past the guard above,
    // whatever is not the personal kind takes the organisation branch.
    if (walletType == WalletLogic::kUserWallet) {
        auto* user = new GetTransferWalletUser_VC;
        user->setUser(CD_UserManager::getUserByUid(operationId));
        chooser = user;
    } else {
        auto* org = new GetTransferWalletORG_VC;
        org->setOrganization(CD_OrganizationManager::getOrganizationByOrgId(operationId));
        chooser = org;
    }
    // Runs after this method has returned, so the paying wallet is captured by value. The chooser
    // comes in as the argument and supplies the target.
    chooser->chosenCallback = [paying, operationId](GetTransferWallet_VC* picked) {
        auto* transfer = new Transfer_VC;
        transfer->setWalletType(paying);
        transfer->setOperationId(operationId);
        transfer->setTransferObj(picked->targetObj());
        // Two kinds meet here: the wallet kind set above is the payer's, while this one is the
        // target's, translated from the chooser's numbering. A target type of 2, for instance,
        // becomes kOrgWallet.
        transfer->setTransferType(communicateType2WalletAccountType(picked->targetType()));
        BaseViewController::pushViewController(transfer, true);
    };
    BaseViewController::pushViewController(chooser, GetTransferWallet_VC::kTitle);
    return true;
}

// The division comes before the rounding, so the second decimal stands for 100 yuan: 12,345
// becomes 1.2345 and shows as 1.23. The unit is left to the caller.
QString WalletHander::tenThousandsText(double yuan) { return QString::asprintf("%.2f", yuan / 10000.0); }

// Any number outside 1 to 3 gives 0, the value pushTransferViewController treats as no kind.
quint64 WalletHander::communicateType2WalletAccountType(qint64 communicateType) {
    switch (communicateType) {
    case 1: return WalletLogic::kUserWallet;
    case 2: return WalletLogic::kOrgWallet;
    case 3: return WalletLogic::kQunWallet;
    default: return 0;
    }
}

// With `must` and a stored account the callback can run twice, first with the stored account and
// again for the server's answer, so it has to bear repetition. A kind that matches none of the
// three returns without calling it at all.
void WalletHander::askWalletAccountWithType(quint64 walletType, const QString& operationId, bool must,
                                            std::function<void(const std::shared_ptr<CD_WalletAccount>&)> callback) {
    std::shared_ptr<CD_WalletAccount> stored;
    if (walletType == WalletLogic::kUserWallet) {
        if (const auto user = CD_UserManager::getUserByUid(operationId)) stored = user->wallet();
    } else if (walletType == WalletLogic::kQunWallet) {
        if (const auto qun = CD_QunManager::getQunByQid(operationId)) stored = qun->wallet();
    } else if (walletType == WalletLogic::kOrgWallet) {
        if (const auto org = CD_OrganizationManager::getOrganizationByOrgId(operationId)) stored = org->wallet();
    } else {
        return;
    }
    // This call happens before the method returns, so the caller must have everything the callback
    // uses ready beforehand.
    if (stored && callback) callback(stored);
    if (stored && !must) return;
    // Reached only when a request really goes out, so an answer from the store alone brings up no
    // loading view.
    GetData::data().setShowLoadingViewForNetAsk(true);
    if (walletType == WalletLogic::kUserWallet) WalletLogic::getUserWalletAccountInfoFromServer(operationId, callback);
    if (walletType == WalletLogic::kQunWallet) WalletLogic::getQunWalletAccountInfoFromServer(operationId, callback);
    if (walletType == WalletLogic::kOrgWallet) WalletLogic::getOrgWalletAccountInfoFromServer(operationId, callback);
}
