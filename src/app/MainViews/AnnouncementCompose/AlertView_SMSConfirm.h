#pragma once
// The charge confirmation of an SMS notice: what a deduction costs (recipients, messages,
// price) and "确定" / "取消". A deduction that charges nothing answers "确定" on the next turn
// of the event loop without showing anything. The wallet balance row comes with the wallet.
//
//   auto* confirm = AlertView_SMSConfirm::alertWithData(reply.data().toMap(), orgId, 0);
//   confirm->setCallback([](const QString& v, AlertView_Base*) { if (v == "确定") send(); });
#include "Widgets/AlertView_Alert.h"

class AlertView_SMSConfirm : public AlertView_Alert {
    Q_OBJECT
public:
    enum Type { kAnnouncementNotice = 0, kSmsAnnouncement = 1, kSignUpNotice = 3 };
    static constexpr const char* kTitle = "温馨提示";
    static constexpr const char* kNoticeFormat =
        "您将通过Pellion向%d人发送短信公告（共计%d条），将从本组织钱包支付%.2f元。短信内容：";
    static constexpr const char* kSmsFormat = "您将通过Pellion向%d人发送短信（共计%d条）。将从本组织钱包支付%.2f元。确定此操作?";

    // `data`: the deduction reply's data, whose "order_detail" says whether and what it costs.
    static AlertView_SMSConfirm* alertWithData(const QVariantMap& data, const QString& orgId, int type);
    // The text of the SMS, shown for the notice of an announcement.
    void setSms_content(const QString& text);
    QString sms_content() const { return smsContent_; }
    QString orgId() const { return orgId_; }
    bool charged() const { return charged_; }
    // The confirmation's own text, as worded from the order.
    static QString messageFor(const QVariantMap& orderDetail, int type);

private:
    AlertView_SMSConfirm(const QString& message, const QString& orgId, int type);

    QString orgId_;
    int type_ = kAnnouncementNotice;
    bool charged_ = false;
    QString smsContent_;
    QWidget* smsBox_ = nullptr;
};
