// SIP calls in the driver, through the app's SIP manager against the registrar the login reply
// names. With no sound card the core speaks from a WAV file and records what it hears into the
// driver's data folder.
//   sip_start [hash]        starts the SIP core afresh (ending the one the sign-in started) and
//                           sets the signed-in user's account (uid, the
//                           session's SIP host and port, the login hash from the keychain, or
//                           `hash` in its place): "sip_core" once configured, then
//                           "sip_registration" (state, message) for every registration change
//   sip_call <uid>          places a call: "sip_call" (state, message, peer, reason) for every
//                           change of any call
//   sip_phone_call on|off   an ordinary phone call begins or ends (what the telephony watch
//                           reports on a phone)
//   sip_stop                destroys the core
#include <linphone/core.h>

#include "client/GetData/GetData.h"
#include "client/Linphone/CallEngine.h"
#include "client/Linphone/LinphoneManager.h"
#include "client/Linphone/Utils/LinphoneCoreSettingsStore.h"
#include "foundation/Keychain.h"
#include "foundation/NotificationCenter.h"

#include "DriverCore.h"

namespace {

using e2e::emitEvent;

QString g_passwordOverride;
bool g_watching = false;
bool g_accountSet = false;

void watch() {
    if (g_watching) return;
    g_watching = true;
    auto& center = platform::NotificationCenter::defaultCenter();
    static int observer;
    center.addObserver(&observer, QStringLiteral("LinphoneRegistrationUpdate"), [](const platform::Notification& n) {
        // Until this command's core has its account, what arrives is the sign-in's core ending:
        // a registration it finishes while going is not this core's, and a call placed on it
        // would reach a connection already closed.
        if (!g_accountSet) return;
        emitEvent(QStringLiteral("sip_registration"),
                  {{QStringLiteral("state"), n.userInfo.value(QStringLiteral("state"))},
                   {QStringLiteral("message"), n.userInfo.value(QStringLiteral("message"))}});
    });
    center.addObserver(&observer, QStringLiteral("LinphoneCallUpdate"), [](const platform::Notification& n) {
        auto* call = reinterpret_cast<LinphoneCall*>(n.userInfo.value(QStringLiteral("call")).value<quintptr>());
        const int state = n.userInfo.value(QStringLiteral("state")).toInt();
        QString peer;
        int reason = 0;
        if (call) {
            if (const LinphoneAddress* remote = linphone_call_get_remote_address(call))
                peer = QString::fromUtf8(linphone_address_get_username(remote));
            if (const LinphoneErrorInfo* info = linphone_call_get_error_info(call))
                reason = linphone_error_info_get_protocol_code(info);
        }
        emitEvent(QStringLiteral("sip_call"), {{QStringLiteral("state"), state},
                                               {QStringLiteral("message"), n.userInfo.value(QStringLiteral("message"))},
                                               {QStringLiteral("peer"), peer},
                                               {QStringLiteral("reason"), reason}});
    });
    center.addObserver(&observer, QStringLiteral("LinphoneCoreUpdate"), [](const platform::Notification& n) {
        if (n.userInfo.value(QStringLiteral("core")).value<quintptr>() == 0 || g_accountSet) return;
        g_accountSet = true;
        GetData& s = e2e::session();
        const QString hash = g_passwordOverride.isEmpty()
                                 ? platform::Keychain::shared().valueOr(GetData::kPasswordSecret)
                                 : g_passwordOverride;
        LinphoneCoreSettingsStore store;
        store.setSessionAccount(s.myUid(), s.sip_host(), int(s.sip_port()), hash);
        store.synchronize();
        emitEvent(QStringLiteral("sip_core"), {{QStringLiteral("host"), s.sip_host()}, {QStringLiteral("port"), s.sip_port()}});
    });
}

const e2e::DriverCommand kStart(QStringLiteral("sip_start"), QStringLiteral("sip_start [hash]"), [](const QString& line) {
    watch();
    g_passwordOverride = e2e::word(line, 1);
    g_accountSet = false;
    // The sign-in started a core with the session's account: it goes, account and all, so that
    // this core is the command's, with its own events and hash.
    if (CallEngine* engine = CallEngine::currentIfLoaded()) engine->clearAccount();
    LinphoneManager::instance().destroyLibLinphone();
    LinphoneManager::instance().startLibLinphone();
});

const e2e::DriverCommand kCall(QStringLiteral("sip_call"), QStringLiteral("sip_call <uid>"), [](const QString& line) {
    LinphoneManager::instance().call(e2e::word(line, 1), QString(), false);
});

const e2e::DriverCommand kPhone(QStringLiteral("sip_phone_call"), QStringLiteral("sip_phone_call on|off"),
                                [](const QString& line) {
                                    e2e::session().setIsSystemPhoneCalling(e2e::word(line, 1) == QLatin1String("on"));
                                    emitEvent(QStringLiteral("sip_phone_call"),
                                              {{QStringLiteral("on"), e2e::session().isSystemPhoneCalling()}});
                                });

const e2e::DriverCommand kStop(QStringLiteral("sip_stop"), QStringLiteral("sip_stop"), [](const QString&) {
    LinphoneManager::instance().destroyLibLinphone();
    emitEvent(QStringLiteral("sip_stopped"));
});

}  // namespace
