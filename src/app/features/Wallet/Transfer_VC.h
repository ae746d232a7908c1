#pragma once
// The transfer screen: the chosen target, the amount and a remark, the paying wallet's
// available balance, the login password asked for in a prompt, and the outcome in the trade
// result alert. Opened by the hub once a target is chosen; it returns to the wallet home.
//
// form -> prompt ("输入登录密码"; a wrong password once keeps it open, twice ends on the
// wallet home; 673 keeps it open) -> loading ("转账中...", gone after its own 30 s or at the
// reply) -> result alert -> empty form.
//
// One transfer at a time: while one is out nothing more is sent. A transfer carries a request
// id the server carries out once; the id is kept until an answer comes (or the amount or remark
// changes), so a transfer sent again after an answer was lost is the same request and moves
// the money once. When the wait ends without an answer the balance is asked for again, and the
// next transfer may go only once it has come.
#include <QtCore/QPointer>

#include <memory>

#include "basescreens/BaseStaticTable_VC.h"
#include "WalletPaymentRows.h"
#include "uikit/AlertView_Input.h"
#include "uikit/SDProgressView.h"
#include "uikit/UITextFieldEx.h"
#include "foundation/Dispatch.h"

class AlertView_Input;
class CD_Organization;
class CD_Qun;
class CD_User_Protocol;
class CD_WalletAccount;
class QLabel;
class RtData;
class SDProgressView;
namespace platform {
class Button;
}

// Whom a transfer goes to: a person, an organisation or (shown only) a qun.
struct WalletTransferTarget {
    std::shared_ptr<CD_User_Protocol> person;
    std::shared_ptr<CD_Organization> organization;
    std::shared_ptr<CD_Qun> qun;
};

class Transfer_VC : public BaseStaticTable_VC, public UITextFieldDelegate {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 56;
    static constexpr int kRemarkMaxLength = 50;
    static constexpr qint64 kLoadingTimeoutMs = 30000;
    static constexpr int kWrongPasswordCode = 602;
    static constexpr int kNotMemberCode = 673;
    static constexpr int kNoRightCode = 556;
    static inline const QString kButtonTitle = QStringLiteral("确认转账");
    static inline const QString kPromptTitle = QStringLiteral("输入登录密码");
    static inline const QString kPromptSure = QStringLiteral("转账");
    static inline const QString kNoAccountText = QStringLiteral("为获取到账户余额，请稍后再试");
    static inline const QString kBadAmountText = QStringLiteral("请输入有效的金额");
    static inline const QString kShortText = QStringLiteral("余额不足");
    static inline const QString kEmptyPasswordText = QStringLiteral("请输入密码");
    static inline const QString kWrongOnceText = QStringLiteral("密码输入错误，请重试");
    static inline const QString kWrongTwiceText = QStringLiteral("密码输入错误!");
    static inline const QString kNotMemberText = QStringLiteral("对方已不再是本组织成员，不能对他转账");
    static inline const QString kNoRightText = QStringLiteral("您没有权限进行此操作");
    static inline const QString kSendingText = QStringLiteral("转账中...");
    static inline const QString kTargetGoneText = QStringLiteral("转账对象已不存在");

    explicit Transfer_VC(QObject* parent = nullptr);
    ~Transfer_VC() override;

    // The target: a person (answers uid and displayName), an organisation or a qun record.
    const WalletTransferTarget& transferObj() const { return transferObj_; }
    void setTransferObj(const WalletTransferTarget& obj) { transferObj_ = obj; }
    quint64 transferType() const { return transferType_; }
    void setTransferType(quint64 type) { transferType_ = type; }
    QString operationId() const { return operationId_; }
    void setOperationId(const QString& id) { operationId_ = id; }
    quint64 walletType() const { return walletType_; }
    void setWalletType(quint64 type) { walletType_ = type; }

    UITextFieldEx* textField() const { return textField_; }
    UITextFieldEx* remarks() const { return remarks_; }
    QLabel* moneyLbl() const { return moneyLbl_; }
    platform::Button* button() const { return button_; }
    std::shared_ptr<CD_WalletAccount> walletAccount() const { return walletAccount_; }
    AlertView_Input* alertInput() const { return alertInput_; }
    SDProgressView* loadingAlertView() const { return waiting_.view(); }
    // A transfer is out (or the balance is being asked for after one that was not answered).
    bool isSending() const { return sending_; }
    QString targetName() const;
    // The balance line's number and unit ("万元" above a million).
    static std::pair<QString, QString> balanceTexts(double balance);

    // The amount rule: whether the change may be made to the field's text.
    static bool acceptsAmountChange(const QString& current, const QString& replacement, const QString& after);
    static QString amountAfterEdit(const QString& text);

    void _loadViewWithWalletAccount(const std::shared_ptr<CD_WalletAccount>& account);
    void _handleSureTransferAction();
    void _handleSureTransferWithPwd(const QString& pwd);
    void _handleTransferResult(const RtData& result);
    void _showResultViewWithRtData(const RtData& result);
    void _showLoadingViewWithText(const QString& text);
    void _handleTimeoutHidden();
    void popToWalletViewController();

    bool textField(UITextFieldEx* field, int location, int length, const QString& replacement) override;
    bool textFieldShouldReturn(UITextFieldEx* field) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

private:
    void _handleTextValueChanged();
    void _placeMoneyLabel();
    void _refreshBalanceAfterLostAnswer();

    WalletTransferTarget transferObj_;
    quint64 transferType_ = 0;
    QString operationId_;
    quint64 walletType_ = 0;
    UITextFieldEx* textField_ = nullptr;
    UITextFieldEx* remarks_ = nullptr;
    QLabel* moneyLbl_ = nullptr;
    QWidget* moneyHeader_ = nullptr;
    platform::Button* button_ = nullptr;
    std::shared_ptr<CD_WalletAccount> walletAccount_;
    QPointer<AlertView_Input> alertInput_;
    WalletWaitingView waiting_{kLoadingTimeoutMs};
    bool sending_ = false;
    QString requestId_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
