#pragma once
// One trade as it stood when opened: the signed amount and the balance after it, then its
// name, description, payment platform, time, order number and, for a transfer, its remark.
#include <memory>

#include "basescreens/BaseStaticTable_VC.h"

class CD_WalletTrade;

class TradingDetail_VC : public BaseStaticTable_VC {
    Q_OBJECT
public:
    explicit TradingDetail_VC(QObject* parent = nullptr);

    std::shared_ptr<CD_WalletTrade> trade() const { return trade_; }
    void setTrade(const std::shared_ptr<CD_WalletTrade>& trade) { trade_ = trade; }
    // The lines shown, each a title and its content, in order.
    QList<std::pair<QString, QString>> lines() const { return lines_; }

    static QString platformName(const QString& paymentMode);

    QWidget* buildHeaderView();
    void buildContent();
    QWidget* buildLabelWithTitle(const QString& title, const QString& content);

protected:
    void viewDidLoad() override;

private:
    std::shared_ptr<CD_WalletTrade> trade_;
    QList<std::pair<QString, QString>> lines_;
};
