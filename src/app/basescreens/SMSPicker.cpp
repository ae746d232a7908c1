#include "basescreens/SMSPicker.h"

#include "foundation/ExtensionLog.h"
#include "uikit/AlertView_Alert.h"
#include "telephony/Dialer.h"

namespace {

constexpr const char* kSmsAlertTitle = "温馨提示";

std::function<bool()>& smsCanSendTextSource() {
    static std::function<bool()> source;
    return source;
}

}  // namespace

SMSPicker& SMSPicker::shared() {
    static SMSPicker picker;
    return picker;
}

bool SMSPicker::canSendText() {
    const auto& source = smsCanSendTextSource();
    return source ? source() : true;
}

void SMSPicker::setCanSendTextSource(std::function<bool()> source) { smsCanSendTextSource() = std::move(source); }

void SMSPicker::sendWithRecipients(const QStringList& recipients, const QString& body) {
    sendWithRecipients(recipients, body, {});
}

void SMSPicker::sendWithRecipients(const QStringList& recipients, const QString& body, Callback callback) {
    callback_ = std::move(callback);
    if (!canSendText()) {
        AlertView_Alert::alertWithTitle(QString::fromUtf8(kSmsAlertTitle), QStringLiteral("设备没有短信功能"));
        return;
    }
    if (recipients.isEmpty() || body.isNull()) {
        ExtensionLog::shared().appendError(QStringLiteral("recipients is empty or body is nil"));
        return;
    }
    // The desktop reports only how the text left us, never whether the user then sent it:
    // a text handed to the desktop's SMS program has an unknown outcome, the panel sends
    // nothing (the user copies from it), and numbers that hold no dial characters fail.
    switch (platform::Dialer::composeSms(recipients, body)) {
    case platform::Dialer::Outcome::Handed:
        messageComposeViewControllerDidFinishWithResult(-1);
        break;
    case platform::Dialer::Outcome::Shown:
        messageComposeViewControllerDidFinishWithResult(MessageComposeResultCancelled);
        break;
    case platform::Dialer::Outcome::Refused:
        messageComposeViewControllerDidFinishWithResult(MessageComposeResultFailed);
        break;
    }
}

RtData SMSPicker::resultData(int result) {
    switch (result) {
    case MessageComposeResultSent:
        return RtData::data(QVariant(), RtData::kSuccessCode, QStringLiteral("消息已发出"));
    case MessageComposeResultFailed:
        return RtData::data(QVariant(), -1, QStringLiteral("消息发送失败"));
    case MessageComposeResultCancelled:
        return RtData::data(QVariant(), -1, QStringLiteral("取消消息发送"));
    default:
        return RtData::data(QVariant(), -1, QStringLiteral("未知"));
    }
}

void SMSPicker::messageComposeViewControllerDidFinishWithResult(int result) {
    const RtData data = resultData(result);
    if (callback_) {
        // The callback stays stored until the next opening replaces it.
        const Callback callback = callback_;
        callback(data);
        return;
    }
    if (result == MessageComposeResultSent || result == MessageComposeResultFailed)
        AlertView_Alert::alertWithTitle(QString::fromUtf8(kSmsAlertTitle), data.msg());
}
