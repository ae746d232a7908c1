#pragma once
// One trade in the trade records: its name, the signed amount (green in, red out), the balance
// after it ("/余…万元" above ten thousand), its time and its status.
#include <memory>

#include "uikit/UITableViewCellEx.h"

class CD_WalletTrade;
class QLabel;

class TradingRecord_Cell : public UITableViewCellEx {
    Q_OBJECT
public:
    static constexpr double kHeight = 66;
    // Above this balance the row counts in ten thousands.
    static constexpr double kTenThousandsFrom = 10000;

    explicit TradingRecord_Cell(const QString& reuseIdentifier = QStringLiteral("cell"), QWidget* parent = nullptr);

    std::shared_ptr<CD_WalletTrade> trade() const { return trade_; }
    void setTrade(const std::shared_ptr<CD_WalletTrade>& trade);
    QLabel* titleLbl() const { return titleLbl_; }
    QLabel* moneyLbl() const { return moneyLbl_; }
    QLabel* balanceLbl() const { return balanceLbl_; }
    QLabel* timeLbl() const { return timeLbl_; }
    QLabel* statusLbl() const { return statusLbl_; }

    static QString tradeStatusStr(qint64 orderStatus);
    // "+12.50元" or "-12.50元" by the trade's sign.
    static QString signedMoneyText(const std::shared_ptr<CD_WalletTrade>& trade);
    static QString balanceText(double balance);
    static QString timeText(qint64 modifyTimeMs);

private:
    std::shared_ptr<CD_WalletTrade> trade_;
    QLabel* titleLbl_ = nullptr;
    QLabel* moneyLbl_ = nullptr;
    QLabel* balanceLbl_ = nullptr;
    QLabel* timeLbl_ = nullptr;
    QLabel* statusLbl_ = nullptr;
};
