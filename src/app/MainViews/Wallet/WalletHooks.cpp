/*
 * Gives other screens their ways into the wallets and the top-up page without their knowing the
 * wallet classes. install() registers the top-up images and fills the openers for the user's, an
 * organisation's and a group's wallet, which share one helper. The top-up opener goes through
 * WalletHander instead.
 */
#include "WalletHooks.h"

#include "AppCore/BaseViewController.h"
#include "AppCore/GroupChatSeams.h"
#include "ChargeAvdert_VC.h"
#include "Logic/WalletLogic.h"
#include "MainViews/Home/Gengduo_VC.h"
#include "MainViews/Organization/OrgDetailSeams.h"
#include "Tools/GetData/GetData.h"
#include "Tools/GetData/ShareMethodsSeams.h"
#include "WalletHander.h"
#include "Wallet_VC.h"

namespace {

// operationId names the wallet's owner, and walletType says which kind of id it is: user,
// organisation or group. Both are set before the screen is pushed.
void hooksOpenWallet(quint64 walletType, const QString& operationId, const QString& title) {
    auto* wallet = new Wallet_VC;
    wallet->setWalletType(walletType);
    wallet->setOperationId(operationId);
    BaseViewController::pushViewController(wallet, title);
}

}  // namespace

namespace WalletHooks {

void install() {
    ChargeAvdert_VC::registerImages();
    Gengduo_VC::setWalletAction([] {
        // The user id is read at the tap, so it is that of the account then logged in.
        hooksOpenWallet(WalletLogic::kUserWallet, GetData::data().myUid(), QStringLiteral("我的钱包"));
    });
    OrgDetailSeams::shared().openWallet = [](const QString& orgId) {
        hooksOpenWallet(WalletLogic::kOrgWallet, orgId, QStringLiteral("组织钱包"));
    };
    GroupChatSeams::update([](GroupChatSeams& s) {
        s.openQunWallet = [](const QString& qid) { hooksOpenWallet(WalletLogic::kQunWallet, qid, QStringLiteral("群钱包")); };
    });
    ShareMethodsSeams::update([](ShareMethodsSeams& s) {
        s.openCharge = [](const QString& operId, int walletType) {
            WalletHander::shared().pushChargeViewController(quint64(walletType), operId);
        };
    });
}

}  // namespace WalletHooks
