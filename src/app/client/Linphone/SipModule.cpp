// The SIP module's entry: the SIP manager behind the call engine interface. Built into
// libpellion_sip (loaded by CallEngine::preload() after the sign-in, or CallEngine::current() on
// first use) and linked directly by the programs that drive the SIP manager themselves.
#include <linphone/core.h>

#include "client/Linphone/CallEngine.h"
#include "client/Linphone/LinphoneManager.h"
#include "client/Linphone/Utils/LinphoneCoreSettingsStore.h"
#include "foundation/NotificationCenter.h"

namespace {

LinphoneCall* callOf(const QVariantMap& update) {
    return reinterpret_cast<LinphoneCall*>(update.value(QStringLiteral("call")).value<quintptr>());
}

// The current call, else the first call the core holds (a call that only rings is not yet
// the core's current one).
LinphoneCall* anyCall() {
    if (!LinphoneManager::isLcReady()) return nullptr;
    LinphoneCore* lc = LinphoneManager::getLc();
    if (LinphoneCall* call = linphone_core_get_current_call(lc)) return call;
    const bctbx_list_t* calls = linphone_core_get_calls(lc);
    return calls ? static_cast<LinphoneCall*>(bctbx_list_get_data(calls)) : nullptr;
}

// The SIP manager behind the interface. The account goes to the core once the core exists:
// at once when it already runs, else when the manager reports the new core.
class ManagerEngine final : public CallEngine {
public:
    ManagerEngine() {
        platform::NotificationCenter::defaultCenter().addObserver(
            this, QStringLiteral("LinphoneCoreUpdate"), [this](const platform::Notification& n) {
                if (n.userInfo.value(QStringLiteral("core")).value<quintptr>() == 0) {
                    applied_.clear();  // a new core starts from its files: apply again
                    return;
                }
                if (!pending_.isEmpty()) apply();
            });
    }
    ~ManagerEngine() override { platform::NotificationCenter::defaultCenter().removeObserver(this); }

    bool isReady() const override { return LinphoneManager::isLcReady(); }
    bool isRegistered() const override {
        if (!LinphoneManager::isLcReady()) return false;
        LinphoneAccount* account = linphone_core_get_default_account(LinphoneManager::getLc());
        return account && linphone_account_get_state(account) == LinphoneRegistrationOk;
    }
    void start(const QString& uid, const QString& host, int port, const QString& hash) override {
        pending_ = {uid, host, QString::number(port), hash};
        LinphoneManager::instance().startLibLinphone();
        if (LinphoneManager::isLcReady()) apply();
    }
    void syncAccount(const QString& uid, const QString& host, int port, const QString& hash) override {
        pending_ = {uid, host, QString::number(port), hash};
        if (!LinphoneManager::isLcReady()) return;
        apply();
        // A registration that failed (the registrar was away) is tried again now rather than
        // at the core's next retry: a call waits for it.
        LinphoneAccount* account = linphone_core_get_default_account(LinphoneManager::getLc());
        if (account && linphone_account_get_state(account) == LinphoneRegistrationFailed)
            LinphoneManager::instance().refreshRegisters();
    }
    void clearAccount() override {
        pending_.clear();
        applied_.clear();
        if (LinphoneManager::isLcReady()) {
            LinphoneCore* lc = LinphoneManager::getLc();
            linphone_core_clear_accounts(lc);
            linphone_core_clear_all_auth_info(lc);
        }
        // The file keeps the account and its HA1 whether or not a core runs now.
        LinphoneManager::instance().clearAccountsFromConfig();
    }
    void destroy() override {
        LinphoneManager::instance().destroyLibLinphone();
        applied_.clear();
    }
    void call(const QString& uid) override { LinphoneManager::instance().call(uid, QString(), false); }
    QString remoteUserOf(const QVariantMap& update) const override {
        LinphoneCall* call = callOf(update);
        const LinphoneAddress* remote = call ? linphone_call_get_remote_address(call) : nullptr;
        const char* user = remote ? linphone_address_get_username(remote) : nullptr;
        return user ? QString::fromUtf8(user) : QString();
    }
    void declineBusy(const QVariantMap& update) override {
        if (LinphoneCall* call = callOf(update)) linphone_call_decline(call, LinphoneReasonBusy);
    }
    bool hasCurrentCall() const override { return anyCall() != nullptr; }
    void terminateCurrentCall() override {
        if (LinphoneCall* call = anyCall()) linphone_call_terminate(call);
    }
    void acceptIncomingCall() override {
        if (!LinphoneManager::isLcReady()) return;
        for (const bctbx_list_t* it = linphone_core_get_calls(LinphoneManager::getLc()); it; it = it->next) {
            auto* call = static_cast<LinphoneCall*>(bctbx_list_get_data(it));
            if (linphone_call_get_state(call) == LinphoneCallStateIncomingReceived) {
                LinphoneManager::instance().acceptCall(call);
                return;
            }
        }
    }
    void setMicrophoneMuted(bool muted) override { LinphoneManager::setMicrophoneMuted(muted); }
    void setSpeakerEnabled(bool enabled) override { LinphoneManager::instance().setSpeakerEnabled(enabled); }

private:
    void apply() {
        if (pending_ == applied_ || pending_.size() != 4) return;
        LinphoneCoreSettingsStore store;
        store.setSessionAccount(pending_[0], pending_[1], pending_[2].toInt(), pending_[3]);
        store.synchronize();
        applied_ = pending_;
    }

    QStringList pending_;  // uid, host, port, hash
    QStringList applied_;
};

}  // namespace

extern "C" Q_DECL_EXPORT CallEngine* pellion_make_call_engine() {
    static ManagerEngine engine;
    return &engine;
}

namespace {
// A program that links this code uses it rather than loading a second copy from the module.
// In the module itself this registers the same factory the loader resolves by name.
[[maybe_unused]] const bool g_sipModuleRegistered = [] {
    CallEngine::setLinkedFactory(&pellion_make_call_engine);
    return true;
}();
}  // namespace
