#pragma once
// The SMS composer: hands recipients and a text to the device's SMS program and tells the
// caller how the user left it. On the desktop the text goes through platform::Dialer: to the
// desktop's SMS program when one is registered, else into a panel that shows the numbers and
// the text to copy and says that nothing was sent. Invitations (no callback: the user sees an
// alert) and the quick registration and password reset (with a callback) share it.
//
//   SMSPicker::shared().sendWithRecipients({"10690000"}, code, [](const RtData& r) { ... });
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

#include "foundation/RtData.h"

class SMSPicker {
public:
    // How the composer was left (the platform's message-compose result values).
    enum MessageComposeResult : int {
        MessageComposeResultCancelled = 0,
        MessageComposeResultSent = 1,
        MessageComposeResultFailed = 2,
    };
    using Callback = std::function<void(const RtData& result)>;

    static SMSPicker& shared();

    // Opens the composer; the callback (replacing the previous one; none clears it) hears the
    // result once. No SMS ability: an alert and no callback. No recipients or a null body:
    // only an error line in the extension log.
    void sendWithRecipients(const QStringList& recipients, const QString& body, Callback callback);
    void sendWithRecipients(const QStringList& recipients, const QString& body);
    // The composer's end: the stored callback hears the result, else an alert shows it.
    void messageComposeViewControllerDidFinishWithResult(int result);

    // The result a composer outcome becomes: code 200 only for a sent text.
    static RtData resultData(int result);

    // Whether this device can send texts. The desktop always can (its SMS program or the panel
    // above); tests replace the answer, an empty function restores it.
    static bool canSendText();
    static void setCanSendTextSource(std::function<bool()> source);

private:
    SMSPicker() = default;
    Callback callback_;
};
