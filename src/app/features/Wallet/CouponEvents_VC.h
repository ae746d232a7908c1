#pragma once
// The coupon screens. CouponEvents_VC: the one running campaign (a single charge of 100 or
// more earns lower prices), opening its rules; CouponDetail_VC: the rules and "立即充值"
// (hidden for a qun member who did not create the qun); MyCoupon_VC: the offers the server
// granted the wallet, oldest first, redrawn from the stored wallet and again from the
// server's. The campaign pictures are our own drawings.
#include <memory>

#include "basescreens/BaseStaticTable_VC.h"
#include "basescreens/BaseTable_ViewController.h"

class CD_WalletAccount;
class CD_WalletAccount_Preferentials;
namespace platform {
class Button;
}

class CouponEvents_VC : public BaseTable_ViewController {
    Q_OBJECT
public:
    static inline const QString kDateText = QStringLiteral("2015-5-23");
    static inline const QString kCampaignText = QStringLiteral("优惠活动：满百享受优惠");
    explicit CouponEvents_VC(QObject* parent = nullptr);
    QString operationId() const { return operationId_; }
    void setOperationId(const QString& id) { operationId_ = id; }
    quint64 walletType() const { return walletType_; }
    void setWalletType(quint64 type) { walletType_ = type; }

    // Our own campaign pictures, registered once at start-up.
    static void registerImages();
    platform::TableViewCell* buildCell();

    int numberOfRows(platform::TableView* tv, int section) override { return 1; }
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForHeader(platform::TableView* tv, int section) override { return 0.1; }
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;

protected:
    void viewDidLoad() override;
    bool hasNoTableItems() const override { return false; }

private:
    QString operationId_;
    quint64 walletType_ = 0;
};

class CouponDetail_VC : public BaseStaticTable_VC {
    Q_OBJECT
public:
    static inline const QString kChargeTitle = QStringLiteral("立即充值");
    explicit CouponDetail_VC(QObject* parent = nullptr);
    QString operationId() const { return operationId_; }
    void setOperationId(const QString& id) { operationId_ = id; }
    quint64 walletType() const { return walletType_; }
    void setWalletType(quint64 type) { walletType_ = type; }
    // The bottom bar with "立即充值"; none for a qun member who did not create the qun.
    QWidget* bottomBar() const { return bottomBar_; }
    platform::Button* chargeButton() const { return chargeButton_; }
    QStringList texts() const { return texts_; }

    void buildCouponFrom100();
    QWidget* _buildTitle(const QString& text);
    QWidget* _buildContent(const QString& text);

protected:
    void viewDidLoad() override;

private:
    QString operationId_;
    quint64 walletType_ = 0;
    QWidget* bottomBar_ = nullptr;
    platform::Button* chargeButton_ = nullptr;
    QStringList texts_;
};

class MyCoupon_VC : public BaseTable_ViewController {
    Q_OBJECT
public:
    static inline const QString kEmptyText = QStringLiteral("当前没有优惠信息");
    explicit MyCoupon_VC(QObject* parent = nullptr);
    ~MyCoupon_VC() override;
    QString operationId() const { return operationId_; }
    void setOperationId(const QString& id) { operationId_ = id; }
    quint64 walletType() const { return walletType_; }
    void setWalletType(quint64 type) { walletType_ = type; }
    std::shared_ptr<CD_WalletAccount> walletAccount() const { return walletAccount_; }
    const QList<std::shared_ptr<CD_WalletAccount_Preferentials>>& offers() const { return offers_; }

    void _loadViewWithWalletAccount(const std::shared_ptr<CD_WalletAccount>& account);

    int numberOfRows(platform::TableView* tv, int section) override { return int(offers_.size()); }
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForHeader(platform::TableView* tv, int section) override { return 0.1; }
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool hasNoTableItems() const override { return offers_.isEmpty(); }

private:
    QString operationId_;
    quint64 walletType_ = 0;
    std::shared_ptr<CD_WalletAccount> walletAccount_;
    QList<std::shared_ptr<CD_WalletAccount_Preferentials>> offers_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
