#pragma once
// The SIP user agent of the app: one manager owns the SIP core while calls need it. It creates
// the core over the configuration files of the user's documents folder, drives it with a 20 ms
// platform timer on the main thread, turns the core's callbacks into notifications, places and
// answers calls, watches the network for the core, and destroys the core when the call layer
// asks. Everything here runs on the main thread, where the core calls back from its iterate.
//
//   auto& m = LinphoneManager::instance();
//   m.startLibLinphone();
//   if (LinphoneManager::isLcReady()) linphone_core_enable_mic(LinphoneManager::getLc(), false);
//
// Notifications (object: the manager as a pointer value): "LinphoneCallUpdate" {call, state,
// message}, "LinphoneRegistrationUpdate" {state, cfg, message}, "LinphoneGlobalStateUpdate",
// "LinphoneConfiguringStateUpdate", "LinphoneCoreUpdate" {core}, "LinphoneTextReceived",
// "LinphoneTextComposeStarted", "LinphoneNotifyReceived", "LinphoneDisplayStatusUpdate",
// "LinphoneBluetoothAvailabilityUpdate".
#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <memory>
#include <stdexcept>

#include "foundation/Dispatch.h"

// The SIP library's handles, kept opaque here so that only the SIP code includes its headers.
typedef struct _LinphoneCore LinphoneCore;
typedef struct _LinphoneCall LinphoneCall;
typedef struct _LinphoneAccount LinphoneAccount;
typedef struct _LpConfig LinphoneConfig;

class FastAddressBook;
class SoundServerWatch;
namespace platform {
class SystemCallMonitor;
}

// Raised by getLc() without a core: a programming error, callers test isLcReady() first.
class LinphoneCoreException : public std::runtime_error {
public:
    LinphoneCoreException() : std::runtime_error("Linphone core not initialized yet") {}
    static constexpr const char* kName = "LinphoneCoreException";
};

// The app data hung on every call as its user pointer, from its first callback to Released.
class LinphoneCallAppData {
public:
    // The desktop notification shown for this ringing call (its title), empty when none.
    QString notification;
    bool videoRequested = false;
};

class LinphoneManager {
public:
    // The call states as the notifications carry them (the library's own numbering since
    // version 5 has one more state after IncomingReceived; the callback maps it).
    enum CallState {
        CallIdle = 0, CallIncomingReceived = 1, CallOutgoingInit = 2, CallOutgoingProgress = 3,
        CallOutgoingRinging = 4, CallOutgoingEarlyMedia = 5, CallConnected = 6,
        CallStreamsRunning = 7, CallPausing = 8, CallPaused = 9, CallResuming = 10,
        CallRefered = 11, CallError = 12, CallEnd = 13, CallPausedByRemote = 14,
        CallUpdatedByRemote = 15, CallIncomingEarlyMedia = 16, CallUpdating = 17,
        CallReleased = 18, CallEarlyUpdatedByRemote = 19, CallEarlyUpdating = 20
    };
    enum RegistrationState { RegNone = 0, RegProgress = 1, RegOk = 2, RegCleared = 3, RegFailed = 4 };
    enum Connectivity { Wifi = 0, WWAN = 1, NoNetwork = 2 };

    static constexpr qint64 kIterateIntervalMs = 20;
    static constexpr int kDefaultCodecBitrateLimit = 36;

    static LinphoneManager& instance();
    // Destroys the core and the manager so that the next instance() opens the configuration of
    // the current data root again (tests that change PELLION_HOME).
    static void resetInstanceForTesting();

    static bool isLcReady();
    // The core; raises LinphoneCoreException without one.
    static LinphoneCore* getLc();

    // Files: the resources folder stands for the app bundle.
    static QString bundleFile(const QString& file);  // empty when the file is not there
    static QString documentFile(const QString& file);
    static QString cacheDirectory();
    static bool copyFile(const QString& src, const QString& dst, bool override);

    // The settings key of a codec by name (any case) and clock rate; empty when none.
    static QString getPreferenceForCodec(const QString& name, int rate);

    // Starts the core; while it runs, a change of the sound server (gone, or answering again)
    // starts it afresh once no call is left (SoundServerWatch says why).
    void startLibLinphone();
    void destroyLibLinphone();
    bool isStarted() const { return started_; }

    // Places a call; soft failures show their alerts and place nothing.
    void call(const QString& address, const QString& displayName, bool transfer);
    void acceptCall(LinphoneCall* call);
    void iterate();
    // Mutes or unmutes the microphone of the calls; without a core nothing happens (false).
    static bool setMicrophoneMuted(bool muted);
    static bool isMicrophoneMuted();
    void configureVbrCodecs();
    void setLogsEnabled(bool enabled);
    void configurePushTokenForProxyConfig(LinphoneAccount* account);

    // Section "app" of the configuration unless given.
    void lpConfigSetString(const QString& value, const QString& key,
                           const QString& section = QStringLiteral("app"));
    QString lpConfigStringForKey(const QString& key, const QString& section = QStringLiteral("app"),
                                 const QString& defaultValue = QString()) const;
    void lpConfigSetInt(int value, const QString& key, const QString& section = QStringLiteral("app"));
    int lpConfigIntForKey(const QString& key, const QString& section = QStringLiteral("app")) const;
    void lpConfigSetBool(bool value, const QString& key, const QString& section = QStringLiteral("app"));
    bool lpConfigBoolForKey(const QString& key, const QString& section = QStringLiteral("app")) const;
    bool lpConfigHasKey(const QString& key, const QString& section = QStringLiteral("app")) const;
    LinphoneConfig* configDb() const { return configDb_; }
    // Removes every SIP account and its credentials (the HA1) from the configuration file,
    // with or without a core.
    void clearAccountsFromConfig();

    int connectivity() const { return connectivity_; }
    FastAddressBook* fastAddressBook() const { return fastAddressBook_.get(); }

    // Audio route wishes. A desktop has no route override: the wishes are kept and reported.
    bool speakerEnabled() const { return speakerEnabled_; }
    void setSpeakerEnabled(bool enable);
    bool allowSpeaker() const { return true; }
    bool bluetoothAvailable() const { return bluetoothAvailable_; }
    void setBluetoothAvailable(bool available) { bluetoothAvailable_ = available; }
    bool bluetoothEnabled() const { return bluetoothEnabled_; }
    void setBluetoothEnabled(bool enable);

    // Ordinary phone calls.
    void setupGSMInteraction();
    void removeCTCallCenterCb();
    void handleGSMCallInteration();
    platform::SystemCallMonitor* callCenter() const { return callCenter_.get(); }
    // Whether the telephony service reports an ordinary phone call now (the session's flag,
    // which the app delegate's call watch keeps).
    static bool systemCallInProgress();

    void refreshRegisters();
    // The network watch over platform::Reachability.
    void setupNetworkReachabilityCallback();
    // Radio type: 1 2G, 3 LTE, 2 anything else (a desktop: 2).
    int network() const { return 2; }

    // Where the core reads the voice it sends and writes the voice it receives when the machine
    // has no sound card (or always, when set). Empty: the core's devices.
    void setAudioFilesForTesting(const QString& playWav, const QString& recordWav);
    // Whether the core found a device that can capture (set at start).
    bool audioInputAvailable() const { return audioInputAvailable_; }

    // Internal: the core's callbacks land here.
    void onCallStateChanged(LinphoneCall* call, int state, const QString& message);
    void onRegistrationStateChanged(LinphoneAccount* account, int state, const QString& message);
    void onGlobalStateChanged(int state, const QString& message);
    void onConfiguringStatusChanged(int state, const QString& message);
    void onMessageReceived(void* room, void* message);
    void onComposingReceived(void* room);
    void onNotifyReceived(void* event, const QString& notifiedEvent, void* content);
    // Posts "LinphoneDisplayStatusUpdate". The library installed here (5.1) has no status, message
    // or warning text callback on the core (none among linphone_core_cbs_set_* nor in the core's
    // table of callbacks), so nothing calls this yet; it stays for a library that reports them.
    void onDisplayStatus(const QString& message);

    ~LinphoneManager();

private:
    LinphoneManager();
    void createLinphoneCore();
    void destroyCore();
    // Starts the core afresh when the sound server changed since it was made and no call runs.
    void followSoundServer();
    void finishCoreConfiguration();
    void applyAudioFiles();
    bool migrateChatHistory();
    void networkStatusChanged(int status);
    QVariant selfValue() const;

    LinphoneConfig* configDb_ = nullptr;
    platform::TimerPtr iterateTimer_;
    bool started_ = false;
    int connectivity_ = NoNetwork;
    bool speakerEnabled_ = false;
    bool bluetoothAvailable_ = false;
    bool bluetoothEnabled_ = false;
    bool speakerForVideo_ = false;
    bool audioInputAvailable_ = false;
    QMetaObject::Connection networkWatch_;
    std::unique_ptr<platform::SystemCallMonitor> callCenter_;
    std::unique_ptr<FastAddressBook> fastAddressBook_;
    QString playFile_;
    QString recordFile_;
    std::unique_ptr<SoundServerWatch> soundWatch_;
    // The watch's generation when the core was made.
    int coreSoundGeneration_ = 0;
};
