#pragma once
// The result alert of a charge or a transfer: a panel with the result glyph (a check in green
// on success, a cross in red on failure), the title ("充值成功" / "转账成功" or "充值失败" /
// "转账失败") and, when the trade has one, its preferential description; below it one button,
// "查看余额" on success or "确定" on failure. Every event reaches the callback
// ("alert__event_hide" when it closes).
#include <memory>

#include "uikit/AlertView_Base.h"

class CD_WalletTrade;
class QLabel;

class AlertView_TradeResult : public AlertView_Base {
    Q_OBJECT
public:
    static inline const QString kChargeSuccessTitle = QStringLiteral("充值成功");
    static inline const QString kChargeFailTitle = QStringLiteral("充值失败");
    static inline const QString kTransferSuccessTitle = QStringLiteral("转账成功");
    static inline const QString kTransferFailTitle = QStringLiteral("转账失败");
    static inline const QString kSeeBalance = QStringLiteral("查看余额");
    static inline const QString kOk = QStringLiteral("确定");
    // The title's colour, on success and failure alike.
    static inline const QString kDescriptionHexColor = QStringLiteral("333333");
    static constexpr double kIconSize = 80;
    static constexpr double kTitleFontSize = 20;
    static constexpr double kDescriptionFontSize = 14;

    // Built, shown and returned; the caller may set a callback.
    static AlertView_TradeResult* alertChargeWithTrade(const std::shared_ptr<CD_WalletTrade>& trade, bool success);
    static AlertView_TradeResult* alertTransferWithTrade(const std::shared_ptr<CD_WalletTrade>& trade, bool success);

    AlertView_TradeResult(const QString& title, const QString& description, bool success, QWidget* parent = nullptr);

    QString title() const { return title_; }
    QString description() const { return description_; }
    bool success() const { return success_; }
    QLabel* iconView() const { return iconView_; }
    QLabel* titleLabel() const { return titleLabel_; }
    // Null when the trade had no description.
    QLabel* descriptionLabel() const { return descriptionLabel_; }

private:
    static AlertView_TradeResult* alertWithTitles(const QString& successTitle, const QString& failTitle,
                                                  const std::shared_ptr<CD_WalletTrade>& trade, bool success);

    QString title_;
    QString description_;
    bool success_ = false;
    QLabel* iconView_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QLabel* descriptionLabel_ = nullptr;
};
