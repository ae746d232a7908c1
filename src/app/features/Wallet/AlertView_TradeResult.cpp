#include "AlertView_TradeResult.h"

#include "stores/CD_WalletTrade.h"

AlertView_Alert* AlertView_TradeResult::alertWithTitles(const QString& successTitle, const QString& failTitle,
                                                        const std::shared_ptr<CD_WalletTrade>& trade, bool success) {
    const QString preferential = trade ? trade->current_preferential_des() : QString();
    auto* alert = new AlertView_Alert(success ? successTitle : failTitle, preferential,
                                      QStringList{success ? kSeeBalance : kOk});
    alert->setIsCallbackAllEvent(true);
    alert->show();
    return alert;
}

AlertView_Alert* AlertView_TradeResult::alertChargeWithTrade(const std::shared_ptr<CD_WalletTrade>& trade,
                                                             bool success) {
    return alertWithTitles(kChargeSuccessTitle, kChargeFailTitle, trade, success);
}

AlertView_Alert* AlertView_TradeResult::alertTransferWithTrade(const std::shared_ptr<CD_WalletTrade>& trade,
                                                               bool success) {
    return alertWithTitles(kTransferSuccessTitle, kTransferFailTitle, trade, success);
}
