#pragma once
// The confirmation of an operation that sends SMS paid from an organisation's wallet: the
// number of recipients and messages, the price and the organisation's balance, with "确定" and
// "取消". Shown with the stored balance at once and again with the fetched one. An operation
// the server says is free ("is_charge" false) is confirmed on the next turn of the event loop
// without showing anything; a cost reply that does not say (no "order_detail" or no
// "is_charge") shows the failure alert and confirms nothing, so that nothing is paid unasked.
//
//   auto* confirm = AlertView_SMSConfirm::alertWithData(reply.data().toMap(), orgId, 2);
//   confirm->setConfirmHandler([] { create(); });
#include <QtCore/QPointer>

#include "uikit/AlertView_Alert.h"

class QLabel;
class CD_WalletAccount;

class AlertView_SMSConfirm : public AlertView_Alert {
    Q_OBJECT
public:
    enum Type : quint64 { kAnnouncementNotice = 0, kSmsAnnouncement = 1, kActivity = 2, kSignUpNotice = 3 };
    static constexpr const char* kTitle = "温馨提示";
    static constexpr const char* kNoticeFormat =
        "您将通过Pellion向%d人发送短信公告（共计%d条），将从本组织钱包支付%.2f元。短信内容：";
    static constexpr const char* kActivityFormat =
        "您将通过Pellion向%d人发送短信（共计%d条）。将从本组织钱包支付%.2f元。确定创建此活动?";
    static constexpr const char* kSmsFormat = "您将通过Pellion向%d人发送短信（共计%d条）。将从本组织钱包支付%.2f元。确定此操作?";
    static inline const QString kCostUnknownText = QStringLiteral("获取短信费用失败，请稍后再试");

    // `data`: the cost reply's data, whose "order_detail" says whether and what it costs.
    // Null when the cost is unknown (the failure alert is shown instead).
    static AlertView_SMSConfirm* alertWithData(const QVariantMap& data, const QString& orgId, quint64 type);
    // The text of the SMS, shown in a read-only box by type 0.
    void setSms_content(const QString& text);
    QString sms_content() const { return smsContent_; }
    QString orgId() const { return orgId_; }
    quint64 smsType() const { return smsType_; }
    QVariantMap dict() const { return dict_; }
    bool charged() const { return charged_; }
    // The balance row's text as shown ("%.2f元").
    QString balanceText() const;
    // The confirmation's own text, as worded from the order.
    static QString messageFor(const QVariantMap& orderDetail, quint64 type);
    // The wallet's balance; 0 without a wallet.
    static double _get_wallet_balance(const std::shared_ptr<CD_WalletAccount>& wallet);

    // Fetches the organisation's wallet and builds the content again with its balance.
    void askNetworkDatas();

private:
    AlertView_SMSConfirm(const QString& message, const QString& orgId, quint64 type);
    void _initWithData(const QVariantMap& detail, const QString& orgId);
    QWidget* _buildCellView(double balance);

    QString orgId_;
    quint64 smsType_ = kAnnouncementNotice;
    QVariantMap dict_;
    bool charged_ = false;
    QString smsContent_;
    QPointer<QLabel> textView_;
    QPointer<QLabel> balanceLabel_;
};
