/*
 * Connects the wallet screens to the places that open them, by storing lambdas in shared sets of
 * openers. Callers elsewhere invoke an opener with a wallet kind and an owner id; the lambda
 * builds the screen, gives it both values and pushes it, or passes the request on to WalletHander.
 * Installation has to come before the first wallet home loads, since that screen offers a row only
 * for an opener it finds set. The paid-call hooks also translate between the confirm alert, the
 * recall request and the types their callers use.
 */
#include "WalletHooks.h"

#include "basescreens/BaseViewController.h"
#include "basescreens/GroupChatSeams.h"
#include "basescreens/ShareMethods.h"
#include "ChargeAvdert_VC.h"
#include "CouponEvents_VC.h"
#include "GetTransferWallet_VC.h"
#include "features/Call/AlertView_CallRetConfirm.h"
#include "TradingRecord_VC.h"
#include "Logic/WalletLogic.h"
#include "features/Setting/Gengduo_VC.h"
#include "features/Organization/OrgDetailSeams.h"
#include "client/GetData/GetData.h"
#include "client/GetData/PNEnterInfo.h"
#include "client/GetData/ShareMethodsSeams.h"
#include "WalletHander.h"
#include "Wallet_VC.h"

namespace {

// Kind and id must be set before the push: Wallet_VC chooses its rows from the kind when its view
// loads and asks for the balance with both when it appears.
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
    CouponEvents_VC::registerImages();
    GetTransferWallet_VC::registerImages();
    WalletSeams& seams = WalletSeams::shared();
    // Wallet_VC looks at whether this opener is set to decide on its transfer row, but the row
    // itself calls pushTransferViewController directly.
    seams.openTransfer = [](quint64 walletType, const QString& operationId) {
        return WalletHander::shared().pushTransferViewController(walletType, operationId);
    };
    seams.openTradeRecords = [](quint64 walletType, const QString& operationId) {
        auto* records = new TradingRecord_VC;
        records->setWalletType(walletType);
        records->setOperationId(operationId);
        BaseViewController::pushViewController(records, QStringLiteral("交易记录"));
    };
    // Unlike the records and promotions, the title comes from the caller, because it differs with
    // the wallet kind.
    seams.openCoupons = [](quint64 walletType, const QString& operationId, const QString& title) {
        auto* coupons = new MyCoupon_VC;
        coupons->setWalletType(walletType);
        coupons->setOperationId(operationId);
        BaseViewController::pushViewController(coupons, title);
    };
    seams.openCouponEvents = [](quint64 walletType, const QString& operationId) {
        auto* events = new CouponEvents_VC;
        events->setWalletType(walletType);
        events->setOperationId(operationId);
        BaseViewController::pushViewController(events, QStringLiteral("优惠活动"));
    };
    Gengduo_VC::setWalletAction([] {
        // The user id is read at each tap, not at installation, so the wallet opened belongs to
        // whoever is signed in at that moment.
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
            // The result is dropped because a refusal has already been shown to the user by the
            // alert inside pushChargeViewController.
            WalletHander::shared().pushChargeViewController(quint64(walletType), operId);
        };
        s.showCallRetConfirm = [](const QString& uid, const QString& operId, quint64 operType,
                                  std::function<void(const RecallWallet&)> confirmed) {
            auto* alert = AlertView_CallRetConfirm::alertWithOptUid(uid, operId, operType);
            // The handler takes the selected wallet and the cost from the alert when it runs, so
            // what counts is the choice standing at confirmation and not the one at opening.
            // Without a receiver or a selected item nothing is passed on.
            alert->setConfirmHandler([confirmed, confirm = alert] {
                if (!confirmed) return;
                const AlertView_CallRetItemData* item = confirm->selectedItemData();
                if (!item) return;
                // The values are matched by position, so their order has to follow RecallWallet's
                // fields: balance, cost, owner id, account type.
                confirmed(RecallWallet{item->balance, confirm->cost(), item->belongId, int(item->accountType)});
            });
        };
        s.askRecall = [](const QString& uid, const QString& orgId, int deductType, const QString& requestId,
                         const PNEnterInfo& enterInfo, std::function<void(const RtData&)> done) {
            // The callee is told who calls, in the paying wallet's name.
            GetData::data().askRecall(uid, orgId, quint64(deductType), ShareMethods::getPhoneDesc(1, orgId, uid),
                                      requestId, enterInfo, std::move(done));
        };
    });
}

}  // namespace WalletHooks
