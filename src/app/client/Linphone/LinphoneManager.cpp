/*
 * Runs the SIP core for the app and turns its callbacks into notifications. The constructor
 * prepares the configuration file; startLibLinphone then makes the core, and a repeating timer
 * drives it, so the library's callbacks arrive on the main thread through small functions that
 * find the manager in the core's user data. Once the core reports the state On, the rest of the
 * set-up follows on a later turn and the network watch begins. Calls, registrations and audio
 * wishes share the one core pointer, which is null whenever no core exists. Shutting down stops
 * the timer first and releases the configuration last.
 */
#include "client/Linphone/LinphoneManager.h"

#include <linphone/core.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <csignal>
#include <utility>

#include <sqlite3.h>

#include "foundation/UserDefaults.h"
#include "client/GetData/GetData.h"
#include "client/Linphone/Utils/FastAddressBook.h"
#include "client/Linphone/Utils/LinphoneLogger.h"
#include "client/Linphone/Utils/SoundServerWatch.h"
#include "uikit/AlertView_Alert.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Paths.h"
#include "foundation/Reachability.h"
#include "telephony/SystemCallMonitor.h"
#include "ui/Application.h"

namespace {

// Set before the core starts and cleared before it stops, so a null test tells whether a core may
// be used. The reference it stands for is given up in destroyCore.
LinphoneCore* g_core = nullptr;
std::unique_ptr<LinphoneManager> g_manager;

// Library objects travel in notifications as plain numbers, which a listener casts back. No
// reference goes with them, so the number alone does not keep the object alive.
QVariant pointerValue(const void* p) { return QVariant::fromValue(quintptr(p)); }

QString lpText(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

// Null once destroyCore has cleared the user data, which is why the callbacks below test the
// result before using it.
LinphoneManager* managerOf(LinphoneCore* lc) {
    return static_cast<LinphoneManager*>(linphone_core_get_user_data(lc));
}

// What the user reads goes through the translation table and falls back to the text itself,
// which is in the app's language.
QString localized(const char* text) { return QCoreApplication::translate("LinphoneManager", text); }

// The app's message alert (its one button "确定"; one alert per message).
void alert(const char* title, const char* message) { AlertView_Alert::alertWithTitle(localized(title), localized(message)); }

// --- the core's callbacks, on the main thread inside linphone_core_iterate ---
void cbGlobalState(LinphoneCore* lc, LinphoneGlobalState state, const char* message) {
    if (auto* m = managerOf(lc)) m->onGlobalStateChanged(int(state), lpText(message));
}
void cbRegistration(LinphoneCore* lc, LinphoneAccount* account, LinphoneRegistrationState state,
                    const char* message) {
    if (auto* m = managerOf(lc)) m->onRegistrationStateChanged(account, int(state), lpText(message));
}
// The library numbers a push-notified incoming call 2 and every later state one past the
// numbers the call layer knows; a pushed incoming call is an incoming call here.
int callStateNumber(LinphoneCallState state) {
    // For example 1 stays 1, the pushed call 2 becomes CallIncomingReceived, and the library's 3
    // becomes 2, so the numbers close up over the extra state.
    const int s = int(state);
    if (s <= int(LinphoneCallStateIncomingReceived)) return s;
    if (state == LinphoneCallStatePushIncomingReceived) return LinphoneManager::CallIncomingReceived;
    return s - 1;
}

void cbCallState(LinphoneCore* lc, LinphoneCall* call, LinphoneCallState state, const char* message) {
    if (auto* m = managerOf(lc)) m->onCallStateChanged(call, callStateNumber(state), lpText(message));
}
void cbMessage(LinphoneCore* lc, LinphoneChatRoom* room, LinphoneChatMessage* message) {
    if (auto* m = managerOf(lc)) m->onMessageReceived(room, message);
}
void cbComposing(LinphoneCore* lc, LinphoneChatRoom* room) {
    if (auto* m = managerOf(lc)) m->onComposingReceived(room);
}
void cbNotify(LinphoneCore* lc, LinphoneEvent* event, const char* notified, const LinphoneContent* body) {
    // The cast just fits the handler's plain pointer parameter; onNotifyReceived passes the
    // address on and does not write through it.
    if (auto* m = managerOf(lc))
        m->onNotifyReceived(event, lpText(notified), const_cast<LinphoneContent*>(body));
}
void cbConfiguring(LinphoneCore* lc, LinphoneConfiguringState state, const char* message) {
    if (auto* m = managerOf(lc)) m->onConfiguringStatusChanged(int(state), lpText(message));
}

// Used for the log line alone. The default case keeps a number outside the list from giving a null
// text to the format.
const char* registrationStateName(int state) {
    switch (state) {
    case LinphoneManager::RegNone: return "LinphoneRegistrationNone";
    case LinphoneManager::RegProgress: return "LinphoneRegistrationProgress";
    case LinphoneManager::RegOk: return "LinphoneRegistrationOk";
    case LinphoneManager::RegCleared: return "LinphoneRegistrationCleared";
    case LinphoneManager::RegFailed: return "LinphoneRegistrationFailed";
    default: return "LinphoneRegistrationUnknown";
    }
}

// One row ties a codec, named as the library names it and at one clock rate, to the settings key
// that switches it.
struct CodecKey {
    const char* name;
    int rate;
    const char* key;
};
// The rate is part of the match because a name can occur several times: speex at 8000 and speex at
// 16000 have separate keys, and mpeg4-generic has five.
constexpr CodecKey kCodecKeys[] = {
    {"speex", 8000, "speex_8k_preference"},     {"speex", 16000, "speex_16k_preference"},
    {"silk", 24000, "silk_24k_preference"},     {"silk", 16000, "silk_16k_preference"},
    {"amr", 8000, "amr_preference"},            {"gsm", 8000, "gsm_preference"},
    {"ilbc", 8000, "ilbc_preference"},          {"pcmu", 8000, "pcmu_preference"},
    {"pcma", 8000, "pcma_preference"},          {"g722", 8000, "g722_preference"},
    {"g729", 8000, "g729_preference"},          {"mp4v-es", 90000, "mp4v-es_preference"},
    {"h264", 90000, "h264_preference"},         {"vp8", 90000, "vp8_preference"},
    {"mpeg4-generic", 16000, "aaceld_16k_preference"},
    {"mpeg4-generic", 22050, "aaceld_22k_preference"},
    {"mpeg4-generic", 32000, "aaceld_32k_preference"},
    {"mpeg4-generic", 44100, "aaceld_44k_preference"},
    {"mpeg4-generic", 48000, "aaceld_48k_preference"},
    {"opus", 48000, "opus_preference"},
};

}  // namespace

// --- the one instance and its core ---

LinphoneManager& LinphoneManager::instance() {
    if (!g_manager) {
        g_manager.reset(new LinphoneManager());
        // The core goes (unregistering) while the application still exists, not among the
        // static destructors after it.
        static bool hooked = false;
        // Registered once in the process. After resetInstanceForTesting a second manager passes
        // here too, and the routine already registered resets whatever g_manager holds at exit.
        if (!hooked && QCoreApplication::instance()) {
            hooked = true;
            qAddPostRoutine([] { g_manager.reset(); });
        }
    }
    return *g_manager;
}

void LinphoneManager::resetInstanceForTesting() {
    // Shut down while g_manager still points here: reset() empties the pointer before it runs the
    // destructor, and a listener told of the core's end could then make a new manager through
    // instance(). The destructor's own shutdown afterwards finds no core left.
    if (g_manager) g_manager->destroyLibLinphone();
    g_manager.reset();
}

// True from the moment the core object exists, which is before its start has finished; it says
// nothing about registration.
bool LinphoneManager::isLcReady() { return g_core != nullptr; }

LinphoneCore* LinphoneManager::getLc() {
    // Callers that cannot be sure of a core ask isLcReady first or catch this exception; they do
    // not get a null pointer.
    if (!g_core) throw LinphoneCoreException();
    return g_core;
}

QVariant LinphoneManager::selfValue() const { return pointerValue(this); }

LinphoneManager::LinphoneManager() {
    // The constructor sets up logging and the configuration and makes no core; that waits for
    // startLibLinphone. The configuration object must exist before the lpConfig calls further
    // down, which use it without a test.
    LinphoneLogger::installHandler();
    speakerEnabled_ = false;
    bluetoothEnabled_ = false;

    // The writable configuration lives in the documents folder, over the factory file of the
    // resources; the user's file is seeded once and kept to its owner (it holds the HA1).
    const QString rc = documentFile(QStringLiteral(".linphonerc"));
    copyFile(bundleFile(QStringLiteral("sip/linphonerc")), rc, false);
    if (QFileInfo::exists(rc))
        QFile::setPermissions(rc, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A missing factory file gives an empty path, which is passed on as null so that the core runs
    // on the user's file alone.
    const QString factory = bundleFile(QStringLiteral("sip/linphonerc-factory"));
    configDb_ = linphone_config_new_with_factory(rc.toUtf8().constData(),
                                                 factory.isEmpty() ? nullptr : factory.toUtf8().constData());
    // Files the core makes on its own go to the documents folder too.
    linphone_config_set_string(configDb_, "storage", "uri",
                               documentFile(QStringLiteral("linphone.db")).toUtf8().constData());
    linphone_config_set_string(configDb_, "misc", "zrtp_secrets_file",
                               documentFile(QStringLiteral("zrtp_secrets")).toUtf8().constData());

    if (!lpConfigHasKey(QStringLiteral("debugenable_preference")))
        lpConfigSetInt(0, QStringLiteral("debugenable_preference"));

    // Once: settings an older version kept in the user defaults move into section "app".
    if (lpConfigIntForKey(QStringLiteral("userpref_migration_done")) <= 0) {
        // A missing flag reads as -1, so a new file and one holding 0 both come through here.
        auto& defaults = platform::UserDefaults::standard();
        const std::pair<const char*, bool> prefs[] = {{"backgroundmode_preference", true},
                                                      {"debugenable_preference", false},
                                                      {"start_at_boot_preference", true}};
        for (const auto& [key, value] : prefs) {
            const QString k = QString::fromLatin1(key);
            // A value in the user defaults wins over one in the file and is removed once copied,
            // so a single copy remains. With neither present the default is written:
            // start_at_boot_preference, for instance, becomes 1.
            if (defaults.objectForKey(k).isValid()) {
                lpConfigSetBool(defaults.boolForKey(k), k);
                defaults.removeObjectForKey(k);
                defaults.synchronize();
            } else if (!lpConfigHasKey(k)) {
                lpConfigSetBool(value, k);
            }
        }
        // Written last, so a run that was cut short is repeated. Keys already moved are then found
        // in the file and left alone.
        lpConfigSetInt(1, QStringLiteral("userpref_migration_done"));
    }
}

LinphoneManager::~LinphoneManager() {
    // The core uses the configuration object, so it has to go first. The object is then written
    // out and released below.
    destroyLibLinphone();
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (configDb_) {
        linphone_config_sync(configDb_);
        linphone_config_unref(configDb_);
    }
}

QString LinphoneManager::bundleFile(const QString& file) {
    const QString path = platform::Paths::resources() + QLatin1Char('/') + file;
    // An empty result means the resource is not there, and callers use it to leave a setting out.
    return QFileInfo::exists(path) ? path : QString();
}

QString LinphoneManager::documentFile(const QString& file) {
    // Builds the path and no more: the file may not exist yet, and callers that care test for it.
    return platform::Paths::documents() + QLatin1Char('/') + file;
}

QString LinphoneManager::cacheDirectory() {
    const QString dir = platform::Paths::caches();
    QDir().mkpath(dir);
    return dir;
}

bool LinphoneManager::copyFile(const QString& src, const QString& dst, bool override) {
    // True means that a copy was made. A destination that is already there gives false without
    // override, so false need not be a failure. With override the old file is removed first,
    // because QFile::copy does not write over an existing one.
    if (QFileInfo::exists(dst)) {
        if (!override) {
            LinphoneLogger::log(LinphoneLogger::Debug, QStringLiteral("File already exists"));
            return false;
        }
        if (!QFile::remove(dst)) {
            LinphoneLogger::log(LinphoneLogger::Error, QStringLiteral("Failed to remove %1").arg(dst));
            return false;
        }
    }
    if (src.isEmpty() || !QFileInfo::exists(src)) {
        LinphoneLogger::log(LinphoneLogger::Error, QStringLiteral("Can't find \"%1\"").arg(src));
        return false;
    }
    if (!QFile::copy(src, dst)) {
        LinphoneLogger::log(LinphoneLogger::Error, QStringLiteral("Failed to copy %1").arg(src));
        return false;
    }
    return true;
}

QString LinphoneManager::getPreferenceForCodec(const QString& name, int rate) {
    // Name and rate must both match, the name in upper or lower case. "SPEEX" at 16000 gives
    // speex_16k_preference, while speex at 32000 is not in the table and gives a null string.
    for (const CodecKey& c : kCodecKeys)
        if (rate == c.rate && name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(c.key);
    return QString();
}

// --- configuration access ---

void LinphoneManager::lpConfigSetString(const QString& value, const QString& key, const QString& section) {
    if (key.isEmpty()) return;
    // A null value removes the entry, so that a later read falls back to its default.
    if (value.isNull()) {
        linphone_config_clean_entry(configDb_, section.toUtf8().constData(), key.toUtf8().constData());
        return;
    }
    linphone_config_set_string(configDb_, section.toUtf8().constData(), key.toUtf8().constData(),
                               value.toUtf8().constData());
}

QString LinphoneManager::lpConfigStringForKey(const QString& key, const QString& section,
                                              const QString& defaultValue) const {
    if (key.isEmpty()) return defaultValue;
    // The library is given null as its own default, which tells a missing entry from a stored one;
    // the caller's default is applied afterwards.
    const char* v = linphone_config_get_string(configDb_, section.toUtf8().constData(),
                                               key.toUtf8().constData(), nullptr);
    return v ? QString::fromUtf8(v) : defaultValue;
}

void LinphoneManager::lpConfigSetInt(int value, const QString& key, const QString& section) {
    if (key.isEmpty()) return;
    linphone_config_set_int(configDb_, section.toUtf8().constData(), key.toUtf8().constData(), value);
}

int LinphoneManager::lpConfigIntForKey(const QString& key, const QString& section) const {
    // An empty key reads like a missing one, as -1. Callers therefore test for a value above 0 or
    // equal to 1 and not merely for a non-zero one.
    if (key.isEmpty()) return -1;
    return linphone_config_get_int(configDb_, section.toUtf8().constData(), key.toUtf8().constData(), -1);
}

void LinphoneManager::lpConfigSetBool(bool value, const QString& key, const QString& section) {
    lpConfigSetInt(value ? 1 : 0, key, section);
}

bool LinphoneManager::lpConfigBoolForKey(const QString& key, const QString& section) const {
    // Exactly 1 is true. A missing key (-1), 0 and a stray 2 all read as false.
    return lpConfigIntForKey(key, section) == 1;
}

bool LinphoneManager::lpConfigHasKey(const QString& key, const QString& section) const {
    return !key.isEmpty() &&
           linphone_config_has_entry(configDb_, section.toUtf8().constData(), key.toUtf8().constData());
}

void LinphoneManager::clearAccountsFromConfig() {
    // The names are copied out before a section is cleaned, because the list points at text that
    // belongs to the configuration. The list's cells are freed here and the names are not. A
    // section such as proxy_0 or auth_info_0 goes, while app stays.
    QStringList sections;
    bctbx_list_t* names = linphone_config_get_sections_names_list(configDb_);
    for (bctbx_list_t* it = names; it; it = bctbx_list_next(it))
        sections << lpText(static_cast<const char*>(bctbx_list_get_data(it)));
    bctbx_list_free(names);
    for (const QString& section : sections) {
        if (section.startsWith(QLatin1String("proxy_")) || section.startsWith(QLatin1String("auth_info_")))
            linphone_config_clean_section(configDb_, section.toUtf8().constData());
    }
    // Written to the file at once, so the removed credentials do not wait on disk for the next
    // save.
    linphone_config_sync(configDb_);
}

// --- life cycle ---

void LinphoneManager::startLibLinphone() {
    // Guards against a second core. The flag stays set until destroyLibLinphone or
    // followSoundServer clears it, even if no core came of the attempt.
    if (started_) {
        LinphoneLogger::log(LinphoneLogger::Warning, QStringLiteral("Liblinphone is already initialized!"));
        return;
    }
    started_ = true;
    connectivity_ = NoNetwork;
    // Writing to a connection that the peer has closed raises this signal, whose default action
    // ends the process. Ignored, it leaves the write to fail with an error.
    std::signal(SIGPIPE, SIG_IGN);
    // The watch answers before the core connects to the sound server itself, so that the
    // core's generation is that of the server it finds.
    if (!soundWatch_) soundWatch_ = std::make_unique<SoundServerWatch>([this] { followSoundServer(); });
    coreSoundGeneration_ = soundWatch_->generation();
    createLinphoneCore();
    if (!g_core) return;
    linphone_core_migrate_to_multi_transport(g_core);
    // A machine without a microphone still calls (the core sends a file's sound): the caller is
    // told so when he places a call, not at every sign-in.
}

void LinphoneManager::followSoundServer() {
    // The generation noted at start is compared with the watch's present one. With 3 noted and 4
    // reported the core is remade, and the restart notes 4, so a repeated call returns here. That
    // makes it harmless to call after each released call.
    if (!started_ || !g_core || !soundWatch_ || soundWatch_->generation() == coreSoundGeneration_) return;
    // A call keeps its core; the change is followed once the last call is released.
    if (linphone_core_get_calls_nb(g_core) > 0) return;
    // Reloading the sound devices cannot mend it: the library keeps its dead connection to the
    // server until its last core goes.
    LinphoneLogger::log(LinphoneLogger::Warning,
                        soundWatch_->answers()
                            ? QStringLiteral("A sound server answers: the SIP core starts afresh to use it")
                            : QStringLiteral("The sound server went away: the SIP core starts afresh without it"));
    // The core alone goes, not the watch: this method is also the watch's callback, and
    // destroyLibLinphone would delete the watch while it is calling. The flag has to be cleared by
    // hand, or startLibLinphone would return at once.
    destroyCore();
    started_ = false;
    startLibLinphone();
}

void LinphoneManager::createLinphoneCore() {
    if (g_core) {
        LinphoneLogger::log(LinphoneLogger::Warning, QStringLiteral("linphonecore is already created"));
        return;
    }
    LinphoneLogger::log(LinphoneLogger::Warning, QStringLiteral("Create linphonecore"));
    // Starts from no network, so that the first status reported to networkStatusChanged counts as
    // a change and switches the core's network on.
    connectivity_ = NoNetwork;

    // Logging is settled before the core is made, so that its creation and start are covered as
    // well.
    const bool debug = lpConfigBoolForKey(QStringLiteral("debugenable_preference"));
    if (debug) LinphoneLogger::setLevelMask(31);
    linphone_core_set_log_collection_path(cacheDirectory().toUtf8().constData());
    linphone_core_enable_log_collection(debug ? LinphoneLogCollectionEnabled : LinphoneLogCollectionDisabled);

    LinphoneFactory* factory = linphone_factory_get();
    // The library puts its file names straight after these folders: they end in a separator,
    // or its files would land beside the documents folder as "Documents<name>".
    const QByteArray docs = (platform::Paths::documents() + QLatin1Char('/')).toUtf8();
    linphone_factory_set_data_dir(factory, docs.constData());
    linphone_factory_set_config_dir(factory, docs.constData());
    linphone_factory_set_download_dir(factory, docs.constData());

    LinphoneCoreCbs* cbs = linphone_factory_create_core_cbs(factory);
    linphone_core_cbs_set_global_state_changed(cbs, cbGlobalState);
    linphone_core_cbs_set_account_registration_state_changed(cbs, cbRegistration);
    linphone_core_cbs_set_call_state_changed(cbs, cbCallState);
    linphone_core_cbs_set_message_received(cbs, cbMessage);
    linphone_core_cbs_set_is_composing_received(cbs, cbComposing);
    linphone_core_cbs_set_notify_received(cbs, cbNotify);
    linphone_core_cbs_set_configuring_status(cbs, cbConfiguring);

    // This makes the core without starting it, which leaves room to attach the manager and the
    // callbacks before the first state is reported.
    LinphoneCore* lc = linphone_factory_create_core_with_config_3(factory, configDb_, nullptr);
    // The user data comes before the callbacks, since they find the manager through it and drop
    // the event when it is null.
    linphone_core_set_user_data(lc, this);
    linphone_core_add_callbacks(lc, cbs);
    // The core keeps its own reference to the callback table, so the one from the factory is given
    // back here.
    linphone_core_cbs_unref(cbs);
    // Published before the start, so that code reached from callbacks during the start already
    // finds the core.
    g_core = lc;

    // The global state On finishes the configuration on a later turn of the main thread.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, QStringLiteral("LinphoneGlobalStateUpdate"), [this](const platform::Notification& n) {
            // The other global states are passed over. The core is tested here because
            // finishCoreConfiguration uses it without a test of its own.
            if (n.userInfo.value(QStringLiteral("state")).toInt() == LinphoneGlobalOn && g_core)
                finishCoreConfiguration();
        });

    // A failed start is logged and the method goes on; the core stays in g_core until destroyCore.
    if (linphone_core_start(lc) != 0) {
        LinphoneLogger::log(LinphoneLogger::Error, QStringLiteral("Cannot start linphonecore"));
    }

    // The machine's capture devices; without one the core speaks from and records to files.
    audioInputAvailable_ = false;
    bctbx_list_t* devices = linphone_core_get_extended_audio_devices(lc);
    for (bctbx_list_t* it = devices; it; it = bctbx_list_next(it)) {
        auto* d = static_cast<LinphoneAudioDevice*>(bctbx_list_get_data(it));
        if (linphone_audio_device_has_capability(d, LinphoneAudioDeviceCapabilityRecord))
            audioInputAvailable_ = true;
    }
    // Frees the list and drops the reference held on each device, so no device pointer may be used
    // after this.
    bctbx_list_free_with_data(devices, (bctbx_list_free_func)linphone_audio_device_unref);
    applyAudioFiles();

    // One round right away, so that pending work does not wait for the timer's first tick.
    linphone_core_iterate(lc);
    // The library does its signalling and delivers its callbacks inside iterate. Without this
    // timer, registrations and calls would stand still.
    iterateTimer_ = platform::Timer::schedule(kIterateIntervalMs, true, [this] { iterate(); });
}

void LinphoneManager::setAudioFilesForTesting(const QString& playWav, const QString& recordWav) {
    // With a core the files take effect now, otherwise when createLinphoneCore applies them. Empty
    // paths bring the defaults back.
    playFile_ = playWav;
    recordFile_ = recordWav;
    applyAudioFiles();
}

void LinphoneManager::applyAudioFiles() {
    if (!g_core) return;
    // A play file forces file mode even on a machine with a microphone. A record file alone does
    // not: with a microphone and no play file the method returns below and the record path goes
    // unused.
    const bool useFiles = !playFile_.isEmpty() || !audioInputAvailable_;
    linphone_core_set_use_files(g_core, useFiles);
    if (!useFiles) return;
    const QString play = playFile_.isEmpty() ? bundleFile(QStringLiteral("sounds/notice.wav")) : playFile_;
    const QString record = recordFile_.isEmpty() ? documentFile(QStringLiteral("sip_received.wav")) : recordFile_;
    linphone_core_set_play_file(g_core, play.isEmpty() ? nullptr : play.toUtf8().constData());
    linphone_core_set_record_file(g_core, record.toUtf8().constData());
}

void LinphoneManager::finishCoreConfiguration() {
    // Reached through the observer set in createLinphoneCore, once the core is On. What needs a
    // running core is gathered here, and the network and the announcement to listeners come last.
    LinphoneCore* lc = g_core;
    linphone_core_set_user_agent(lc, "vodorer", "");
    // Kept across a core restart, so the address book is built once per manager.
    if (!fastAddressBook_) fastAddressBook_ = std::make_unique<FastAddressBook>();

    // A missing resource gives an empty path and leaves the core's present setting alone.
    auto setIf = [](const QString& path, void (*setter)(LinphoneCore*, const char*)) {
        if (!path.isEmpty()) setter(g_core, path.toUtf8().constData());
    };
    setIf(bundleFile(QStringLiteral("sip/rootca.pem")), linphone_core_set_root_ca);
    setIf(bundleFile(QStringLiteral("sip/ring.wav")), linphone_core_set_ring);
    setIf(bundleFile(QStringLiteral("sip/ringback.wav")), linphone_core_set_ringback);
    setIf(bundleFile(QStringLiteral("sip/hold.wav")), linphone_core_set_play_file);
    linphone_core_set_zrtp_secrets_file(lc, documentFile(QStringLiteral("zrtp_secrets")).toUtf8().constData());
    migrateChatHistory();
    // A play file of the hold music must not replace the voice of a machine without sound card.
    applyAudioFiles();

    // Placed after the certificate and sound settings because it reports the present network at
    // once, which can switch the core's network on and iterate it.
    setupNetworkReachabilityCallback();

    LinphoneLogger::log(LinphoneLogger::Warning,
                        QStringLiteral("Linphone [%1]  started on [%2]")
                            .arg(QString::fromUtf8(linphone_core_get_version()), QSysInfo::prettyProductName()));
    // Sent when the set-up is complete. destroyCore posts the same name with a zero pointer, and
    // listeners tell the two apart by that value.
    platform::NotificationCenter::defaultCenter().post(
        QStringLiteral("LinphoneCoreUpdate"), selfValue(), {{QStringLiteral("core"), pointerValue(lc)}});
}

bool LinphoneManager::migrateChatHistory() {
    // Older versions kept the chat history in a database of their own; its rows move into
    // the core's chat database once. The queries are fixed text and bound values only.
    const QString current = documentFile(QStringLiteral("linphone_chats.db"));
    const QString old = documentFile(QStringLiteral("chat_database.sqlite"));
    const bool hasOld = QFileInfo::exists(old);
    // Tested before opening, because sqlite3_open would create an empty database where none
    // exists. False also stands for nothing to migrate.
    if (!hasOld && !QFileInfo::exists(current)) return false;
    sqlite3* db = nullptr;
    if (sqlite3_open(current.toUtf8().constData(), &db) != SQLITE_OK) {
        LinphoneLogger::logc(LinphoneLogger::Error, "Can't open \"%s\" sqlite3 database.",
                             current.toUtf8().constData());
        // A failed open can still hand back a handle, which has to be closed.
        sqlite3_close(db);
        return false;
    }
    auto exec = [db](const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; };
    bool hasAssets = false;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT url,message FROM history WHERE url LIKE 'assets-library%' OR "
                           "message LIKE 'assets-library%' LIMIT 1;",
                           -1, &st, nullptr) == SQLITE_OK)
        hasAssets = sqlite3_step(st) == SQLITE_ROW;
    // If the query could not be prepared, for instance because the table is missing, the statement
    // is still null; finalizing null does nothing and hasAssets stays false.
    sqlite3_finalize(st);
    if (!hasAssets && !hasOld) {
        sqlite3_close(db);
        return false;
    }
    LinphoneLogger::log(LinphoneLogger::Warning, QStringLiteral("Starting migration procedure"));
    bool ok = true;
    if (hasOld) {
        sqlite3_stmt* attach = nullptr;
        sqlite3_prepare_v2(db, "ATTACH DATABASE ? AS oldchats", -1, &attach, nullptr);
        // The path is bound as a value, so a quote character in a folder name cannot break the
        // statement.
        const QByteArray oldPath = old.toUtf8();
        sqlite3_bind_text(attach, 1, oldPath.constData(), -1, SQLITE_TRANSIENT);
        ok = sqlite3_step(attach) == SQLITE_DONE;
        sqlite3_finalize(attach);
        if (!ok) {
            LinphoneLogger::logc(LinphoneLogger::Error, "Can't attach old chat table, error[%s] ", sqlite3_errmsg(db));
        } else if (!exec("INSERT INTO history (localContact,remoteContact,direction,message,utc,read,status,time) "
                         "SELECT localContact,remoteContact,direction,message,time,read,state,'-1' FROM oldchats.chat")) {
            LinphoneLogger::logc(LinphoneLogger::Error, "DB migration failed, error[%s] ", sqlite3_errmsg(db));
            ok = false;
        } else if (!exec("UPDATE history SET direction = NOT direction")) {
            LinphoneLogger::logc(LinphoneLogger::Error, "Inverting direction failed, error[%s]", sqlite3_errmsg(db));
            ok = false;
        } else {
            // Rows with an empty contact receive the default account's identity. Without a core,
            // an account or an identity they receive this placeholder.
            QString identity = QStringLiteral("sip:unknown@localhost");
            if (g_core)
                if (LinphoneAccount* acc = linphone_core_get_default_account(g_core))
                    if (const char* id = linphone_account_params_get_identity(linphone_account_get_params(acc)))
                        identity = QString::fromUtf8(id);
            const QByteArray idUtf8 = identity.toUtf8();
            for (const char* sql : {"UPDATE history SET localContact = ? WHERE localContact = ''",
                                    "UPDATE history SET remoteContact = ? WHERE remoteContact = ''"}) {
                sqlite3_stmt* up = nullptr;
                sqlite3_prepare_v2(db, sql, -1, &up, nullptr);
                sqlite3_bind_text(up, 1, idUtf8.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_step(up);
                sqlite3_finalize(up);
            }
        }
    }
    // Both columns of an UPDATE are worked out from the old row, so the reference is copied into
    // the JSON before its column is emptied. A message "assets-library:x" ends as appdata
    // {"localimage":"assets-library:x"} with an empty message.
    if (ok) {
        // Photo-library references become app data of the row.
        if (!exec("UPDATE history SET appdata = json_object('localimage', message), message = '' "
                  "WHERE message LIKE 'assets-library%'") ||
            !exec("UPDATE history SET appdata = json_object('localimage', url), url = '' "
                  "WHERE url LIKE 'assets-library%'"))
            LinphoneLogger::logc(LinphoneLogger::Error, "Photo-library migration failed, error[%s]", sqlite3_errmsg(db));
    }
    // Closing also lets go of the attached old database, so its file is no longer open when it is
    // removed.
    sqlite3_close(db);
    if (hasOld && !QFile::remove(old))
        LinphoneLogger::log(LinphoneLogger::Error, QStringLiteral("Could not remove old chat DB: %1").arg(old));
    return ok;
}

void LinphoneManager::destroyLibLinphone() {
    // The full shutdown: besides the core it drops the sound watch and clears the flag, so
    // startLibLinphone can run again. With no core present there is little to do, and the
    // destructor relies on that after an earlier shutdown.
    destroyCore();
    soundWatch_.reset();
    started_ = false;
}

void LinphoneManager::destroyCore() {
    // The timer stops first, so that no tick reaches a core that is being taken down.
    if (iterateTimer_) iterateTimer_->invalidate();
    iterateTimer_.reset();
    removeCTCallCenterCb();
    // Takes off the observer from createLinphoneCore. Left in place, it would be joined by a
    // second one after a restart, and the configuration would be finished twice.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (g_core) {
        LinphoneLogger::log(LinphoneLogger::Warning, QStringLiteral("Destroy linphonecore"));
        LinphoneCore* lc = g_core;
        // Cleared before the stop, so that code called while the core stops sees no core. The user
        // data is cleared after the stop, so the last state changes still reach the manager.
        g_core = nullptr;
        linphone_core_stop(lc);
        linphone_core_set_user_data(lc, nullptr);
        linphone_core_unref(lc);
        // Saved after the core has gone, which includes what it changed while stopping.
        linphone_config_sync(configDb_);
        platform::NotificationCenter::defaultCenter().post(
            QStringLiteral("LinphoneCoreUpdate"), selfValue(), {{QStringLiteral("core"), pointerValue(nullptr)}});
        QObject::disconnect(networkWatch_);
    }
}

void LinphoneManager::iterate() {
    if (g_core) linphone_core_iterate(g_core);
}

bool LinphoneManager::setMicrophoneMuted(bool muted) {
    // False means that there was no core and the wish was not kept. The library's switch has the
    // opposite sense, hence the negation.
    if (!isLcReady()) return false;
    linphone_core_enable_mic(g_core, !muted);
    return true;
}

bool LinphoneManager::isMicrophoneMuted() {
    // Without a core the answer is not muted.
    return isLcReady() && !linphone_core_mic_enabled(g_core);
}

// --- calls ---

void LinphoneManager::onCallStateChanged(LinphoneCall* call, int state, const QString& message) {
    // The record is made at the first state seen for a call and freed at CallReleased. Between the
    // two it carries the text of the notice shown and whether video was asked for.
    auto* data = static_cast<LinphoneCallAppData*>(linphone_call_get_user_data(call));
    if (!data) {
        data = new LinphoneCallAppData();
        linphone_call_set_user_data(call, data);
    }

    // Who is calling: the name the address book keeps, else the SIP display or user name.
    QString name;
    const LinphoneAddress* remote = linphone_call_get_remote_address(call);
    if (remote && fastAddressBook_) {
        // The library allocates this text, so it is freed below once the QString copy has been
        // made.
        char* uri = linphone_address_as_string_uri_only(remote);
        const QString normalized = fastAddressBook_->normalizeSipURI(lpText(uri));
        bctbx_free(uri);
        name = FastAddressBook::getContactDisplayName(fastAddressBook_->getContact(normalized));
    }
    // Each step runs only while the name is still empty. A caller outside the address book with no
    // display name and the user name 1001 is shown as 1001.
    if (name.isEmpty() && remote) name = lpText(linphone_address_get_display_name(remote));
    if (name.isEmpty() && remote) name = lpText(linphone_address_get_username(remote));
    if (name.isEmpty()) name = localized("未知");

    if (state == CallIncomingReceived) {
        // An ordinary phone call has precedence. Because of the early return, listeners are not
        // told that this call rings; its later states still come through here, and the release
        // frees its record.
        if (systemCallInProgress()) {
            LinphoneLogger::logc(LinphoneLogger::Warning, "Mobile call ongoing... rejecting call from [%s]",
                                 name.toUtf8().constData());
            linphone_call_decline(call, LinphoneReasonBusy);
            return;
        }
        auto& app = platform::Application::shared();
        if (app.state() == platform::ApplicationState::Background) {
            // The stored text also marks that the user was given a notice, which decides below
            // whether a missed call is announced.
            data->notification = QStringLiteral("您有Pellion电话呼入");
            app.presentLocalNotification({data->notification, name, {{QStringLiteral("timer"), 1}}});
        }
    }

    if (state == CallError || state == CallEnd) {
        speakerForVideo_ = false;
        // With another call still open, the speaker, Bluetooth and phone monitor are left as they
        // are; the last call to end resets them.
        if (linphone_core_get_calls_nb(linphone_call_get_core(call)) == 0) {
            setSpeakerEnabled(false);
            removeCTCallCenterCb();
            bluetoothAvailable_ = false;
            bluetoothEnabled_ = false;
        }
        // A missed call is announced only if its ringing was. The text is cleared first, so a
        // further end state of the same call does not announce it again. A call without a log
        // counts as missed.
        if (!data->notification.isEmpty()) {
            data->notification.clear();
            LinphoneCallLog* log = linphone_call_get_call_log(call);
            if (!log || linphone_call_log_get_status(log) == LinphoneCallMissed) {
                platform::Application::shared().presentLocalNotification(
                    {QStringLiteral("您有一通未接Pellion电话 来自%1").arg(name), QString(), {}});
            }
        }
    }

    if (state == CallReleased) {
        // The last state of a call. The pointer is dead from here, so code added below this block
        // must not use data.
        delete data;
        linphone_call_set_user_data(call, nullptr);
        // A sound server change waits for the calls to end; out of the core's iterate.
        platform::runOnMain([] {
            // Looked up again because the manager may have gone before this turn runs.
            if (g_manager) g_manager->followSoundServer();
        });
    }

    if (state == CallIncomingReceived || state == CallOutgoingInit || state == CallConnected ||
        state == CallStreamsRunning) {
        const LinphoneCallParams* params = linphone_call_get_current_params(call);
        // Video turns the speaker on once. The flag keeps a later state, such as
        // CallStreamsRunning after CallConnected, from overriding a user who has switched it off
        // since.
        if (params && linphone_call_params_video_enabled(params) && !speakerForVideo_) {
            setSpeakerEnabled(true);
            speakerForVideo_ = true;
        }
    }

    // The phone monitor is made with the first connected call; a second call shares it.
    if (state == CallConnected && !callCenter_) setupGSMInteraction();

    // Posted at once, inside the core's callback and after the manager's own work, so listeners
    // see the speaker and monitor already settled.
    platform::NotificationCenter::defaultCenter().post(
        QStringLiteral("LinphoneCallUpdate"), selfValue(),
        {{QStringLiteral("call"), pointerValue(call)},
         {QStringLiteral("state"), state},
         {QStringLiteral("message"), message}});
}

void LinphoneManager::call(const QString& address, const QString& displayName, bool transfer) {
    Q_UNUSED(transfer);
    // The checks run from the state of the machine to the address itself, and a refusal makes no
    // call. With no core, or with an empty address, the method returns without an alert.
    if (!g_core) return;
    if (!linphone_core_is_network_reachable(g_core)) {
        alert("网络错误", "当前没有可用的网络连接，请连接网络后再拨打电话");
        return;
    }
    if (systemCallInProgress()) {
        LinphoneLogger::log(LinphoneLogger::Debug, QStringLiteral("GSM call in progress, cancelling outgoing SIP call request"));
        alert("无法拨打电话", "请先结束正在进行的系统电话");
        return;
    }
    if (address.isEmpty()) return;
    // A plain 1001 passes, while a full-width digit such as U+FF11 lies above 0x7f and is refused.
    bool ascii = true;
    for (QChar c : address)
        if (c.unicode() > 0x7f) ascii = false;
    if (!ascii) {
        alert("无效的通话地址", "通话地址只能由英文字母、数字和符号组成");
        return;
    }
    // A bare user name is completed to a full SIP address from the core's settings. The result is
    // null when that cannot be done, and otherwise belongs to this method.
    LinphoneAddress* addr = linphone_core_interpret_url(g_core, address.toUtf8().constData());
    if (!addr) {
        alert("无效的通话地址", "请先设置通话服务器，或使用有效的通话地址（例如 sip:john@example.net）");
        return;
    }
    LinphoneCallParams* params = linphone_core_create_call_params(g_core, nullptr);
    if (lpConfigBoolForKey(QStringLiteral("edge_opt_preference")) && network() == 1)
        linphone_call_params_enable_low_bandwidth(params, true);
    if (!displayName.isEmpty()) linphone_address_set_display_name(addr, displayName.toUtf8().constData());
    if (lpConfigBoolForKey(QStringLiteral("override_domain_with_default_one"))) {
        // Replaces the host alone: user 1001 stays 1001 whatever domain came with the address. An
        // empty stored domain leaves the address as it was.
        const QString domain = lpConfigStringForKey(QStringLiteral("domain"), QStringLiteral("wizard"));
        if (!domain.isEmpty()) linphone_address_set_domain(addr, domain.toUtf8().constData());
    }
    if (LinphoneCall* c = linphone_core_invite_address_with_params(g_core, addr, params)) {
        // The call's record normally exists already, since the first call state is reported while
        // the invitation is being made. The test covers a call that has none.
        if (auto* data = static_cast<LinphoneCallAppData*>(linphone_call_get_user_data(c)))
            data->videoRequested = linphone_call_params_video_enabled(params);
    }
    // Released whether or not a call came of it; the core holds what it needs of both.
    linphone_address_unref(addr);
    linphone_call_params_unref(params);
}

void LinphoneManager::acceptCall(LinphoneCall* call) {
    if (!g_core || !call) return;
    // Made from the incoming call, so that the answer starts from what the caller offers.
    LinphoneCallParams* params = linphone_core_create_call_params(g_core, call);
    if (lpConfigBoolForKey(QStringLiteral("edge_opt_preference")) && network() == 1)
        linphone_call_params_enable_low_bandwidth(params, true);
    linphone_call_accept_with_params(call, params);
    linphone_call_params_unref(params);
}

void LinphoneManager::configureVbrCodecs() {
    if (!g_core) return;
    // Read from section "audio", with the built-in limit when the entry is missing. It goes to
    // codecs of variable bit rate; those with a fixed rate keep theirs.
    const int limit = linphone_config_get_int(configDb_, "audio", "codec_bitrate_limit", kDefaultCodecBitrateLimit);
    bctbx_list_t* types = linphone_core_get_audio_payload_types(g_core);
    for (bctbx_list_t* it = types; it; it = bctbx_list_next(it)) {
        auto* pt = static_cast<LinphonePayloadType*>(bctbx_list_get_data(it));
        if (linphone_payload_type_is_vbr(pt)) linphone_payload_type_set_normal_bitrate(pt, limit);
    }
    // The changes were made on the core's own codec objects, so they outlast this list and its
    // references.
    bctbx_list_free_with_data(types, (bctbx_list_free_func)linphone_payload_type_unref);
}

void LinphoneManager::setLogsEnabled(bool enabled) {
    // Not saved: a core made later goes by debugenable_preference again. The mask is set before
    // collection starts, and in the other branch collection stops before the mask changes.
    if (enabled) {
        LinphoneLogger::setLevelMask(31);
        linphone_core_enable_log_collection(LinphoneLogCollectionEnabled);
    } else {
        linphone_core_enable_log_collection(LinphoneLogCollectionDisabled);
        LinphoneLogger::setLevelMask(24);
    }
}

void LinphoneManager::configurePushTokenForProxyConfig(LinphoneAccount* account) {
    if (!account) return;
    // An account's parameters are not edited in place: a copy is changed, set on the account and
    // released. Here both strings of contact parameters are cleared.
    LinphoneAccountParams* params = linphone_account_params_clone(linphone_account_get_params(account));
    linphone_account_params_set_contact_uri_parameters(params, nullptr);
    linphone_account_params_set_contact_parameters(params, nullptr);
    linphone_account_set_params(account, params);
    linphone_account_params_unref(params);
}

// --- registrations and the other callbacks ---

void LinphoneManager::onRegistrationStateChanged(LinphoneAccount* account, int state, const QString& message) {
    LinphoneLogger::logc(LinphoneLogger::Log, "NEW REGISTRATION STATE: '%s' (message: '%s')",
                         registrationStateName(state), message.toUtf8().constData());
    // Sent directly from the core's callback. The key "cfg" holds the account pointer.
    platform::NotificationCenter::defaultCenter().post(
        QStringLiteral("LinphoneRegistrationUpdate"), selfValue(),
        {{QStringLiteral("state"), state},
         {QStringLiteral("cfg"), pointerValue(account)},
         {QStringLiteral("message"), message}});
}

void LinphoneManager::onGlobalStateChanged(int state, const QString& message) {
    // The state is reported while the core is starting or iterating, and the observer configures
    // the core and may iterate it. Posting on a later turn keeps that from nesting. Only values
    // are captured, so the block does not need the manager to be alive.
    const QVariant self = selfValue();
    platform::runOnMain([self, state, message] {
        platform::NotificationCenter::defaultCenter().post(
            QStringLiteral("LinphoneGlobalStateUpdate"), self,
            {{QStringLiteral("state"), state}, {QStringLiteral("message"), message}});
    });
}

void LinphoneManager::onConfiguringStatusChanged(int state, const QString& message) {
    // Deferred in the same way as the global state, with the sender kept as a number.
    const QVariant self = selfValue();
    platform::runOnMain([self, state, message] {
        platform::NotificationCenter::defaultCenter().post(
            QStringLiteral("LinphoneConfiguringStateUpdate"), self,
            {{QStringLiteral("state"), state}, {QStringLiteral("message"), message}});
    });
}

void LinphoneManager::onMessageReceived(void* room, void* message) {
    auto* msg = static_cast<LinphoneChatMessage*>(message);
    const LinphoneAddress* from = linphone_chat_message_get_from_address(msg);
    const QString callId = lpText(linphone_chat_message_get_custom_header(msg, "Call-ID"));
    // In the background the user gets a system notice as well; the notification to listeners at
    // the end goes out in either case.
    if (platform::Application::shared().state() == platform::ApplicationState::Background) {
        char* uri = from ? linphone_address_as_string_uri_only(from) : nullptr;
        QString name = fastAddressBook_
                           ? FastAddressBook::getContactDisplayName(fastAddressBook_->getContact(lpText(uri)))
                           : QString();
        // Without a contact name the preference decides: the bare user name when it is set, else
        // the whole SIP address. If that is empty too, the unknown text stands in.
        if (name.isEmpty())
            name = lpConfigBoolForKey(QStringLiteral("show_contacts_emails_preference")) && from
                       ? lpText(linphone_address_get_username(from))
                       : lpText(uri);
        if (name.isEmpty()) name = localized("未知");
        // The address text is used up to this point, so it is freed after the name is settled.
        bctbx_free(uri);
        platform::Application::shared().presentLocalNotification(
            {QStringLiteral("IM_MSG %1").arg(name), QString(),
             {{QStringLiteral("from"), name}, {QStringLiteral("call-id"), callId}}});
    }
    platform::NotificationCenter::defaultCenter().post(
        QStringLiteral("LinphoneTextReceived"), selfValue(),
        {{QStringLiteral("room"), pointerValue(room)},
         {QStringLiteral("from_address"), pointerValue(from)},
         {QStringLiteral("message"), pointerValue(message)},
         {QStringLiteral("call-id"), callId}});
}

void LinphoneManager::onComposingReceived(void* room) {
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("LinphoneTextComposeStarted"), selfValue(),
                                                       {{QStringLiteral("room"), pointerValue(room)}});
}

void LinphoneManager::onNotifyReceived(void* event, const QString& notifiedEvent, void* content) {
    QVariantMap info{{QStringLiteral("event"), pointerValue(event)},
                     {QStringLiteral("notified_event"), notifiedEvent}};
    // The key is left out when the event has no body, so a listener tests for the key and not for
    // a zero pointer.
    if (content) info.insert(QStringLiteral("content"), pointerValue(content));
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("LinphoneNotifyReceived"), selfValue(), info);
}

void LinphoneManager::onDisplayStatus(const QString& message) {
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("LinphoneDisplayStatusUpdate"), selfValue(),
                                                       {{QStringLiteral("message"), message}});
}

// --- audio route wishes ---

void LinphoneManager::setSpeakerEnabled(bool enable) {
    // Records the wish and moves no sound itself. Where the speaker is allowed it displaces
    // Bluetooth; where it is not, the Bluetooth wish stays.
    speakerEnabled_ = enable;
    if (enable && allowSpeaker()) bluetoothEnabled_ = false;
}

void LinphoneManager::setBluetoothEnabled(bool enable) {
    // Without a Bluetooth device the wish is dropped, not kept for later.
    if (!bluetoothAvailable_) return;
    bluetoothEnabled_ = enable;
    // Turning Bluetooth on clears the speaker wish, and turning it off applies the wish as it now
    // stands. With the speaker on, switching Bluetooth on and off again therefore ends with both
    // off.
    setSpeakerEnabled(enable ? false : speakerEnabled_);
}

// --- ordinary phone calls ---

bool LinphoneManager::systemCallInProgress() { return GetData::data().isSystemPhoneCalling(); }

void LinphoneManager::setupGSMInteraction() {
    // The old monitor's handler is taken off before a new monitor is made, so that one event is
    // not handled twice.
    removeCTCallCenterCb();
    callCenter_ = std::make_unique<platform::SystemCallMonitor>();
    callCenter_->setCallEventHandler([this](platform::SystemCallMonitor::CallState state) {
        // A phone's handler runs on the telephony thread; the main thread does the work.
        const bool active = state != platform::SystemCallMonitor::CallState::Disconnected;
        // The state is reduced to a flag before the hop. A disconnect does nothing, so a call
        // paused for a phone call is not resumed here.
        platform::runOnMainOrNow([this, active] {
            if (active) handleGSMCallInteration();
        });
    });
}

void LinphoneManager::removeCTCallCenterCb() {
    // The handler is emptied before the monitor goes, so that it does not call into the manager
    // while being torn down.
    if (callCenter_) callCenter_->setCallEventHandler({});
    callCenter_.reset();
}

void LinphoneManager::handleGSMCallInteration() {
    // Asked again because the event may be handled later than it was raised, when the core or the
    // phone call may be gone.
    if (!g_core || !systemCallInProgress()) return;
    // The current call is the one whose sound is active. Without one, the user may still be
    // talking in a conference, which is then left.
    if (LinphoneCall* call = linphone_core_get_current_call(g_core)) {
        linphone_call_pause(call);
    } else if (linphone_core_is_in_conference(g_core)) {
        linphone_core_leave_conference(g_core);
    }
}

// --- the network watch ---

void LinphoneManager::refreshRegisters() {
    if (!g_core) return;
    // With no network noted, the present status is read afresh first; otherwise the refresh would
    // run on a core whose network is still switched off.
    if (connectivity_ == NoNetwork) setupNetworkReachabilityCallback();
    linphone_core_refresh_registers(g_core);
}

void LinphoneManager::setupNetworkReachabilityCallback() {
    auto& reach = platform::Reachability::shared();
    // This runs after each core start and again from refreshRegisters, so the old connection is
    // cut to keep one change from being handled twice.
    if (networkWatch_) {
        LinphoneLogger::log(LinphoneLogger::Debug, QStringLiteral("Cancelling old network reachability"));
        QObject::disconnect(networkWatch_);
    }
    // The handler goes through g_manager and not through a captured pointer, so a signal after the
    // manager's end does nothing.
    networkWatch_ = QObject::connect(&reach, &platform::Reachability::statusChanged, &reach,
                                     [](platform::Reachability::NetworkStatus s) {
                                         if (g_manager) g_manager->networkStatusChanged(int(s));
                                     });
    // The signal reports changes only, so the status that holds now is passed in by hand.
    networkStatusChanged(int(reach.currentReachabilityStatus()));
}

void LinphoneManager::networkStatusChanged(int status) {
    if (!g_core) return;
    // May be null before an account is set. The network switch below still works then, and the
    // expiry steps are skipped.
    LinphoneAccount* account = linphone_core_get_default_account(g_core);
    auto setExpires = [account](int expires) {
        if (!account) return;
        LinphoneAccountParams* p = linphone_account_params_clone(linphone_account_get_params(account));
        linphone_account_params_set_expires(p, expires);
        linphone_account_set_params(account, p);
        linphone_account_params_unref(p);
    };
    if (status == platform::Reachability::NotReachable) {
        linphone_core_set_network_reachable(g_core, false);
        // Noting the loss makes the next reachable status differ from it, which switches the
        // core's network back on even if the same link returns.
        connectivity_ = NoNetwork;
        return;
    }
    // Whatever is reachable and not mobile data counts as Wifi.
    const int next = status == platform::Reachability::ReachableViaWWAN ? WWAN : Wifi;
    const bool wifiOnly = linphone_config_get_int(configDb_, "app", "wifi_only_preference", 0) != 0;
    // An expiry of 0 withdraws the registration. This branch covers mobile data after no network
    // or after mobile data; a change from Wifi is handled further down, while the network is
    // switched off.
    if (wifiOnly && next == WWAN && account && (connectivity_ == next || connectivity_ == NoNetwork)) {
        setExpires(0);
    } else if (account) {
        // A missing entry reads as -1 and leaves the account's expiry alone. A stored value brings
        // back a registration time that an earlier 0 had replaced.
        const int expires = linphone_config_get_int(configDb_, "app", "default_expires", -1);
        if (expires >= 0) setExpires(expires);
    }
    if (connectivity_ != next) {
        // Switching the network off and on makes the core give up connections of the old link and
        // register over the new one. From Wifi to Wifi this is skipped, so a repeated report does
        // not disturb a call.
        linphone_core_set_network_reachable(g_core, false);
        if (wifiOnly && next == WWAN && account) setExpires(0);
        linphone_core_set_network_reachable(g_core, true);
        // Lets the core act on the change now and not at the next timer tick.
        linphone_core_iterate(g_core);
        LinphoneLogger::logc(LinphoneLogger::Log, "Network connectivity changed to type [%s]",
                             next == Wifi ? "wifi" : "wwan");
    }
    // Stored last, because the tests above compare with the previous link.
    connectivity_ = next;
}
