#pragma once
// The home screen of one wallet (a person's, an organisation's or a qun's): its balance, and
// the rows that lead to charging and, where offered, transferring, the trade records, the
// coupons and the promotions. The balance is asked for on every appearance: the stored one at
// once, the server's after its reply; a charge confirmed meanwhile shows at once.
#include <QtCore/QPointer>

#include <functional>
#include <memory>

#include "basescreens/BaseStaticTable_VC.h"

class CD_WalletAccount;
class QLabel;
class RtData;

// The wallet screens built elsewhere; a row whose opener is not installed is not offered.
struct WalletSeams {
    std::function<void(quint64 walletType, const QString& operationId)> openTradeRecords;
    std::function<void(quint64 walletType, const QString& operationId, const QString& title)> openCoupons;
    std::function<void(quint64 walletType, const QString& operationId)> openCouponEvents;
    std::function<bool(quint64 walletType, const QString& operationId)> openTransfer;
    static WalletSeams& shared();
};

class Wallet_VC : public BaseStaticTable_VC {
    Q_OBJECT
public:
    // The device-wide mark that the promotion page was seen (not per user).
    static inline const QString kChargeNotFirstTimeKey = QStringLiteral("kAppOpenWalletChargeNotFristTime");
    static constexpr double kBalanceRowHeight = 88;
    static constexpr double kRowHeight = 56;
    // Above this many yuan the balance shows in ten thousands ("万元").
    static constexpr double kTenThousandsFrom = 1000000;

    explicit Wallet_VC(QObject* parent = nullptr);
    ~Wallet_VC() override;

    quint64 walletType() const { return walletType_; }
    void setWalletType(quint64 type) { walletType_ = type; }
    QString operationId() const { return operationId_; }
    void setOperationId(const QString& id) { operationId_ = id; }
    std::shared_ptr<CD_WalletAccount> walletAccount() const { return walletAccount_; }
    QLabel* balanceLbl() const { return balanceLbl_; }
    QLabel* yuanLbl() const { return yuanLbl_; }
    // The navigation row titles, in order.
    QStringList rowTitles() const { return rowTitles_; }

    bool isCanTransfer() const;
    // The balance text and its unit for a balance in yuan.
    static std::pair<QString, QString> balanceTexts(double balance);
    // After a charge's "查看余额": back to the nearest wallet home in the root navigation (a
    // charge screen still on top goes without animation), else a new one for the wallet.
    static void returnToWallet(quint64 walletType, const QString& operationId);

    void _loadViewWithWalletAccount(const std::shared_ptr<CD_WalletAccount>& account);
    void _handleAccountChanged(const std::shared_ptr<CD_WalletAccount>& account);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    platform::TableViewCell* _buildCommonCellWithText(const QString& text);
    void _openCharge();
    void _placeBalanceLabels();

    quint64 walletType_ = 0;
    QString operationId_;
    std::shared_ptr<CD_WalletAccount> walletAccount_;
    QLabel* balanceLbl_ = nullptr;
    QLabel* yuanLbl_ = nullptr;
    QStringList rowTitles_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
