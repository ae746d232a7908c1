#pragma once
// The transfer target choosers: GetTransferWalletUser_VC for the personal wallet and
// GetTransferWalletORG_VC for an organisation's. Each offers two pickers (people, the user's
// organisations) and the targets recently chosen with this wallet ("最近", newest first, one
// entry per target), records every choice in the transfer history at once and hands itself to
// its chosenCallback with targetType (1 a person, 2 an organisation) and targetObj set.
#include <functional>
#include <memory>

#include "basescreens/BaseStaticTable_VC.h"
#include "Transfer_VC.h"

class CD_Common_TransferHistory;
class CD_Organization;
class CD_User_Protocol;

class GetTransferWallet_VC : public BaseStaticTable_VC {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 56;
    static inline const QString kTitle = QStringLiteral("转账给");
    static inline const QString kOrgRowTitle = QStringLiteral("我所在组织");
    static inline const QString kRecentTitle = QStringLiteral("最近");

    explicit GetTransferWallet_VC(QObject* parent = nullptr);
    // Our own pictures of the two pickers' rows, registered once at start-up.
    static void registerImages();

    qint32 targetType() const { return targetType_; }
    const WalletTransferTarget& targetObj() const { return targetObj_; }
    std::function<void(GetTransferWallet_VC*)> chosenCallback;

    // The history of this wallet as shown: its people and organisations still stored.
    QList<std::shared_ptr<CD_Common_TransferHistory>> shownHistory() const { return shownHistory_; }
    // The fixed rows' titles then the history rows' names, in order.
    QStringList rowTitles() const { return rowTitles_; }
    // A tap on the row (fixed rows first, then the history).
    void tapRow(int row);

    void saveHistoryWithOptId(const QString& optId);
    platform::TableViewCell* buildCellWithIcon(const QString& image, const QString& name);
    platform::TableViewCell* buildOrganizationCell(const std::shared_ptr<CD_Organization>& org);
    platform::TableViewCell* buildUserCell(const std::shared_ptr<CD_User_Protocol>& person);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // The wallet's history key (1 and the user's uid, or 2 and the organisation id).
    virtual qint64 historyWalletType() const = 0;
    virtual QString historyUsedId() const = 0;
    virtual QString firstRowImage() const = 0;
    virtual QString firstRowTitle() const = 0;
    virtual void pickFirst() = 0;
    // The organisation not offered by "我所在组织" (the wallet's own), or none.
    virtual QString ownOrganizationId() const { return {}; }

    void choose(qint32 type, const WalletTransferTarget& target, const QString& optId);
    void pickOrganization();
    void rebuild();

private:
    qint32 targetType_ = 0;
    WalletTransferTarget targetObj_;
    QList<std::shared_ptr<CD_Common_TransferHistory>> shownHistory_;
    QStringList rowTitles_;
    QList<std::function<void()>> rowActions_;
};

class GetTransferWalletUser_VC : public GetTransferWallet_VC {
    Q_OBJECT
public:
    static inline const QString kFirstTitle = QStringLiteral("通讯录中的朋友");
    using GetTransferWallet_VC::GetTransferWallet_VC;
    std::shared_ptr<CD_User_Protocol> user() const { return user_; }
    void setUser(const std::shared_ptr<CD_User_Protocol>& user) { user_ = user; }

protected:
    qint64 historyWalletType() const override { return 1; }
    QString historyUsedId() const override;
    QString firstRowImage() const override { return QStringLiteral("icon_contact.png"); }
    QString firstRowTitle() const override { return kFirstTitle; }
    void pickFirst() override;

private:
    std::shared_ptr<CD_User_Protocol> user_;
};

class GetTransferWalletORG_VC : public GetTransferWallet_VC {
    Q_OBJECT
public:
    static inline const QString kFirstTitle = QStringLiteral("本组织成员");
    using GetTransferWallet_VC::GetTransferWallet_VC;
    std::shared_ptr<CD_Organization> organization() const { return organization_; }
    void setOrganization(const std::shared_ptr<CD_Organization>& org) { organization_ = org; }

protected:
    qint64 historyWalletType() const override { return 2; }
    QString historyUsedId() const override;
    QString firstRowImage() const override { return QStringLiteral("icon_user.png"); }
    QString firstRowTitle() const override { return kFirstTitle; }
    void pickFirst() override;
    QString ownOrganizationId() const override { return historyUsedId(); }

private:
    std::shared_ptr<CD_Organization> organization_;
};
