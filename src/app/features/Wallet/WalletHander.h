#pragma once
// The wallet's hub: opens the charge flow with its check, obtains a wallet's account (stored
// first, the server's on demand) and holds the small wallet rules. No state of its own.
#include <QtCore/QString>

#include <functional>
#include <memory>

class CD_WalletAccount;
class CD_WalletTrade;

class WalletHander {
public:
    static WalletHander& shared();

    // Whether the trade adds money to the wallet it is listed under.
    bool isPositiveWithTrade(const std::shared_ptr<CD_WalletTrade>& trade) const;
    QString myCouponTitleWithType(quint64 walletType) const;
    // Whether the wallet is a qun wallet whose qun the signed-in user did not create.
    bool isNormalQunMemberWithType(quint64 walletType, const QString& operationId, const QString& uid) const;
    // Opens the charge screen; false (with the alert) for an ordinary qun member.
    bool pushChargeViewController(quint64 walletType, const QString& operationId);
    // Opens the target chooser of the personal or an organisation wallet, and the transfer
    // screen once a target is chosen; false (nothing opens) for a qun wallet or no kind.
    bool pushTransferViewController(quint64 walletType, const QString& operationId);
    static quint64 communicateType2WalletAccountType(qint64 communicateType);
    // A sum of yuan in ten thousands, rounded to two decimals as the wallet screens show it
    // (1,234,567.80 is 123.46; 99,999,999.00 is 10000.00).
    static QString tenThousandsText(double yuan);
    // The stored account at once when there is one; then, when there is none or `must`, the
    // server's after its reply (with the loading view).
    void askWalletAccountWithType(quint64 walletType, const QString& operationId, bool must,
                                  std::function<void(const std::shared_ptr<CD_WalletAccount>&)> callback);

    static inline const QString kQunCreatorOnlyText = QStringLiteral("只有群创建者才能给钱包充值");

private:
    WalletHander() = default;
};
