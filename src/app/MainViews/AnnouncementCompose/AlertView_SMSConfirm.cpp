/*
 * Words a deduction reply into a confirmation and decides whether the user has to answer it.
 * alertWithData() reads "order_detail", has messageFor() fill the text and then branches on
 * "is_charge": a charged alert is shown, an uncharged one calls its callback itself and is
 * deleted. setSms_content() relies on the charge flag and type fixed there.
 */
#include "AlertView_SMSConfirm.h"

#include <QtCore/QPointer>
#include <QtWidgets/QLabel>

#include "foundation/Dispatch.h"

// Both formats take two ints and a double in this order, so a changed format must keep it. 12, 24
// and 1.5 read as 12人, 24条 and 1.50元; a missing key counts as 0.
QString AlertView_SMSConfirm::messageFor(const QVariantMap& detail, int type) {
    const int users = detail.value(QStringLiteral("user_count")).toInt();
    const int count = detail.value(QStringLiteral("consumption_quantity")).toInt();
    const double price = detail.value(QStringLiteral("total_price")).toDouble();
    return QString::asprintf(type == kAnnouncementNotice ? kNoticeFormat : kSmsFormat, users, count, price);
}

AlertView_SMSConfirm::AlertView_SMSConfirm(const QString& message, const QString& orgId, int type)
    : AlertView_Alert(QString::fromUtf8(kTitle), message, QStringLiteral("确定"), QStringLiteral("取消")),
      orgId_(orgId),
      type_(type) {
    addNeverTriggerCallbackWithButtonTitle(QStringLiteral("取消"));
    setTopLevel(true);
}

AlertView_SMSConfirm* AlertView_SMSConfirm::alertWithData(const QVariantMap& data, const QString& orgId, int type) {
    const QVariantMap detail = data.value(QStringLiteral("order_detail")).toMap();
    auto* alert = new AlertView_SMSConfirm(messageFor(detail, type), orgId, type);
    alert->charged_ = detail.value(QStringLiteral("is_charge")).toBool();
    if (alert->charged_) {
        alert->show();
        return alert;
    }
    // Nothing to pay: the answer comes as if "确定" was tapped, once the caller has set its
    // callback.
    QPointer<AlertView_SMSConfirm> self(alert);
    platform::runOnMain([self] {
        if (!self) return;
        if (const auto cb = self->callback()) cb(QStringLiteral("确定"), self);
        // The callback may already have deleted the alert, hence the second look at the weak
        // pointer.
        if (self) self->deleteLater();
    });
    return alert;
}

void AlertView_SMSConfirm::setSms_content(const QString& text) {
    smsContent_ = text;
    if (type_ != kAnnouncementNotice || !charged_) return;
    if (!smsBox_) {
        auto* box = new QLabel;
        // Plain text keeps angle brackets in the SMS from being read as markup.
        box->setTextFormat(Qt::PlainText);
        box->setWordWrap(true);
        box->setObjectName(QStringLiteral("smsContent"));
        box->resize(int(itemSize().width() - 20), 80);
        smsBox_ = box;
        addItemView(box, 5);
    }
    static_cast<QLabel*>(smsBox_)->setText(text);
}
