#pragma once
// The charge screen: names the wallet, takes the amount, starts the charge through the payment
// service, waits for the payment and the server's confirmation and shows the result.
//
// editing (button enabled by the amount) -> charging ("正在充值...") -> paid, waiting for the
// confirmation ("付款成功，系统确认中...") -> result alert; a failed charge goes straight to
// the result. A payment in process (its outcome not known yet) waits for the confirmation too
// ("订单处理中..."); when none comes the user is told the order is in process, and the
// confirmation, whenever it comes, shows the result. The waiting view goes after at most 15 s
// of its own life.
#include <QtCore/QPointer>

#include <memory>

#include "basescreens/BaseStaticTable_VC.h"
#include "WalletPaymentRows.h"
#include "uikit/SDProgressView.h"
#include "foundation/Dispatch.h"

class Charge_Cell;
class QLineEdit;
class RtData;
namespace platform {
class Button;
}

class Charge_VC : public BaseStaticTable_VC {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("钱包充值");
    static inline const QString kChargingText = QStringLiteral("正在充值...");
    static inline const QString kConfirmingText = QStringLiteral("付款成功，系统确认中...");
    static inline const QString kProcessingText = QStringLiteral("订单处理中...");
    static inline const QString kProcessingResultText =
        QStringLiteral("订单处理中，充值结果将在到账后通知您，也可在交易记录中查看");
    static inline const QString kNoRightText = QStringLiteral("您没有权限充值");
    static inline const QString kBadAmountText = QStringLiteral("请输入有效的金额");
    static inline const QString kChargeButtonTitle = QStringLiteral("立即充值");
    static constexpr qint64 kWaitingTimeoutMs = 15000;
    static constexpr double kRowHeight = 56;

    explicit Charge_VC(QObject* parent = nullptr);
    ~Charge_VC() override;

    quint64 walletType() const { return walletType_; }
    void setWalletType(quint64 type) { walletType_ = type; }
    QString operationId() const { return operationId_; }
    void setOperationId(const QString& id) { operationId_ = id; }

    QLineEdit* textField() const { return textField_; }
    platform::Button* chargeBtn() const { return chargeBtn_; }
    quint64 selectedType() const { return selectedType_; }
    const QList<Charge_Cell*>& chargeItems() const { return chargeItems_; }
    SDProgressView* loadingAlertView() const { return waiting_.view(); }
    // The detail of the target row ("我的钱包", the organisation's or qun's name, "未知").
    QString targetText() const;

    // The amount rule of the field: whether `text` may stand after an edit (digits and one
    // point, at most two decimals).
    static bool acceptsAmountText(const QString& text);
    // The field after an edit: "." gets a leading "0", one leading zero before a digit goes.
    static QString amountAfterEdit(const QString& text);
    // The amount as sent: a trailing point dropped ("5." -> "5").
    static QString normalisedAmount(const QString& text);

    void buildChargeCell(quint64 platformType, const QString& text, const QString& detail);
    void setSelectedChargeCell(Charge_Cell* cell);
    void _handleChargeBtnClick();
    void _handleChargeResult(const RtData& result);
    void _handleChargeSuccess(const RtData& result);
    void _showLoadingViewWithText(const QString& text);
    void _handleTimeoutHidden();
    void _showResultViewWithRtData(const RtData& result);

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    void _handleTextValueChanged();
    void _startCharge(const QString& money);

    quint64 walletType_ = 0;
    QString operationId_;
    quint64 selectedType_ = 0;
    QList<Charge_Cell*> chargeItems_;
    QLineEdit* textField_ = nullptr;
    platform::Button* chargeBtn_ = nullptr;
    // The server's confirmation of the charge under way has come (it may beat the payment's
    // own answer): the payment's success then waits for nothing more.
    bool confirmed_ = false;
    // The payment's outcome is not known yet: only the confirmation gives a result.
    bool processing_ = false;
    WalletWaitingView waiting_{kWaitingTimeoutMs};
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
