// The account calls made before anybody is signed in: registration, SMS verification codes and
// the password reset by code. They go to the gate host of the bootstrap configuration; user
// names and phone numbers travel scrambled with the credentials key.

#include "foundation/PNDictionaryExtension.h"
#include "foundation/ShareMethodsCore.h"
#include "GetData.h"
#include "GetDataHooks.h"
#include "GetDataPanel.h"
#include "foundation/RtData.h"
#include "client/Data/Velaro/Velaro.h"
#include "foundation/Dispatch.h"


namespace {

// The gate host and port, or nothing: then the bootstrap download starts again so that a
// later try finds them.
bool accountGateKnown(GetData& session) {
    // The host alone decides. storeBootstrapDocument sets the port right after it from the same
    // document, so the port is not tested here.
    if (!session.strBeforeLoginHttpHost().isEmpty()) return true;
    // The empty callback means nobody is told when the download succeeds. The current call still
    // fails and is not queued, so the user has to try again. A run that fails or meets maintenance
    // shows its own text through bootstrapReport.
    session.downloadBBConfigure({});
    return false;
}

// Registration passes the password through here as well; the nickname and the verification codes
// go out as given.
QString scrambledCredential(const QString& text) {
    return ShareMethodsCore::rc4Key1(ShareMethodsCore::credentialKey(), text);
}

// A reply that is not the server's JSON object counts as a failed connection: a missing error
// text must never read as success.
bool isServerEnvelope(const QVariant& reply) {
    // Only the presence of the code is checked, not its value: a map holding code 611 passes and
    // is judged by the caller, while an empty or invalid QVariant, or a map without a code, fails.
    return reply.typeId() == QMetaType::QVariantMap &&
           reply.toMap().contains(QStringLiteral("code"));
}

}  // namespace

// The callback runs only on success, on the main thread, with the user name and password as they
// were typed. Every other outcome ends in an alert shown here and leaves the callback uncalled, so
// a caller must not rely on it to undo a waiting state.
void GetData::registerWithUsername(const QString& userName, const QString& password,
                                   const QString& nickname, const QString& code,
                                   GetDataCallback callback) {
    if (!accountGateKnown(*this)) {
        platform::runOnMainOrNow([] { GetDataHooks::current().showAlertBy(kNetFailText); });
        return;
    }
    platform::runOnMainOrNow([] {
        const GetDataPanelPtr panel = GetData::data().loadingView();
        panel->setHidden(false);
        panel->setText(kRegisteringText);
        panel->addToWindow();
    });
    const QVariantMap body{
        {QStringLiteral("username"), scrambledCredential(userName)},
        {QStringLiteral("password"), scrambledCredential(password)},
        {QStringLiteral("nickname"), nickname},
        {QStringLiteral("code"), code},
        {QStringLiteral("type"), QStringLiteral("rc4ios")},
    };
    // The plain user name and password are captured because the body holds only their scrambled
    // forms and the callback needs the originals. The raw this is used again when the reply comes,
    // so the session must outlive the request.
    Velaro::requestWithHttp(
        strBeforeLoginHttpHost(), int(iBeforeLoginHttpPort()), kRegisterRoute, body,
        [this, userName, password, callback](const QVariant& reply) {
            platform::runOnMain([this, userName, password, callback, reply] {
                // Hidden before the reply is judged, so that no outcome leaves the panel on
                // screen.
                loadingView()->setHidden(true);
                if (!isServerEnvelope(reply)) {
                    GetDataHooks::current().showAlertBy(kNetFailText);
                    return;
                }
                const QVariantMap body = reply.toMap();
                const RtData result = RtData::dataWithServerData(body);
                if (result.code() == RtData::kSuccessCode) {
                    if (callback) {
                        callback(QVariantMap{{QStringLiteral("username"), userName},
                                             {QStringLiteral("password"), password}});
                    }
                    return;
                }
                // Codes 610 and 611 get fixed texts whatever the server wrote; for any other
                // refusal its error_string is shown.
                QString text;
                if (result.code() == 610) {
                    text = QStringLiteral("验证码错误，请重新输入!");
                } else if (result.code() == 611) {
                    text = QStringLiteral("用户名已存在!");
                } else {
                    text = PNDictionary::stringForKey(body, QStringLiteral("error_string"));
                }
                GetDataHooks::current().showAlertBy(text);
            });
        });
}

// The callback gets an empty text for success and a message to show otherwise, on the main thread.
// No alert is raised here, so showing the message is up to the caller; without a callback nothing
// is sent.
void GetData::sendVerifyCodeToPhoneBy(const QString& phone, const QString& type,
                                      std::function<void(const QString&)> callback) {
    if (!callback) return;
    if (!accountGateKnown(*this)) {
        platform::runOnMainOrNow([callback] { callback(kNetFailText); });
        return;
    }
    const QVariantMap body{{QStringLiteral("mobile"), scrambledCredential(phone)},
                           {QStringLiteral("type"), type}};
    Velaro::requestWithHttpAndTimeout(
        strBeforeLoginHttpHost(), int(iBeforeLoginHttpPort()), kSendSmsRoute, body,
        kSmsTimeoutSeconds, [callback](const QVariant& reply) {
            platform::runOnMain([callback, reply] {
                if (!isServerEnvelope(reply)) {
                    callback(kNetFailText);
                    return;
                }
                const QVariantMap body = reply.toMap();
                if (RtData::isSuccessReply(body)) {
                    callback(QString());
                    return;
                }
                QString text = PNDictionary::stringForKey(body, QStringLiteral("error_string"));
                // The screens read an empty text as success; a refusal must stay one.
                if (text.isEmpty()) text = kNetFailText;
                callback(text);
            });
        });
}

// Unlike the code request, this one goes out even without a callback, and the answer is then
// dropped. No new password is passed in or sent, only the phone and the code.
void GetData::resetPasswordWithPhoneAndCode(const QString& phone, const QString& code,
                                            std::function<void(const RtData&)> callback) {
    // Gives an unknown gate and an unusable reply the same result: code -1 with the network text.
    // It captures nothing, so it can be copied into the later callbacks.
    const auto failed = [] { return RtData::data(QVariant(), -1, kNetFailText); };
    if (!accountGateKnown(*this)) {
        if (callback) platform::runOnMainOrNow([callback, failed] { callback(failed()); });
        return;
    }
    const QVariantMap body{{QStringLiteral("mobile"), scrambledCredential(phone)},
                           {QStringLiteral("code"), code}};
    Velaro::requestWithHttpAndTimeout(
        strBeforeLoginHttpHost(), int(iBeforeLoginHttpPort()), kResetPasswordRoute, body,
        kSmsTimeoutSeconds, [callback, failed](const QVariant& reply) {
            platform::runOnMain([callback, failed, reply] {
                if (!callback) return;
                // A refusal by the server arrives with its own code and message, so the caller
                // must check the result's code before treating the reset as done.
                callback(isServerEnvelope(reply) ? RtData::dataWithServerData(reply.toMap())
                                                 : failed());
            });
        });
}
