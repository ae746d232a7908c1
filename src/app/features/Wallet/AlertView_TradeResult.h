#pragma once
// The result alert of a charge or a transfer: "充值成功" / "转账成功" with the one button
// "查看余额", or "充值失败" / "转账失败" with "确定", showing the trade's preferential
// description when it has one. Every event reaches the callback ("alert__event_hide" when it
// closes).
#include <memory>

#include "uikit/AlertView_Alert.h"

class CD_WalletTrade;

class AlertView_TradeResult {
public:
    static inline const QString kChargeSuccessTitle = QStringLiteral("充值成功");
    static inline const QString kChargeFailTitle = QStringLiteral("充值失败");
    static inline const QString kTransferSuccessTitle = QStringLiteral("转账成功");
    static inline const QString kTransferFailTitle = QStringLiteral("转账失败");
    static inline const QString kSeeBalance = QStringLiteral("查看余额");
    static inline const QString kOk = QStringLiteral("确定");

    static AlertView_Alert* alertChargeWithTrade(const std::shared_ptr<CD_WalletTrade>& trade, bool success);
    static AlertView_Alert* alertTransferWithTrade(const std::shared_ptr<CD_WalletTrade>& trade, bool success);

private:
    static AlertView_Alert* alertWithTitles(const QString& successTitle, const QString& failTitle,
                                            const std::shared_ptr<CD_WalletTrade>& trade, bool success);
};
