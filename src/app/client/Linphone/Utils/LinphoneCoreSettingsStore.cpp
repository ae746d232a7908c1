/*
 * Keeps the SIP settings as a dictionary of preference keys between the Linphone core and the code
 * that edits them. Construction fills the dictionary from the running core and its configuration,
 * setters then change entries and record their keys in changed_, and synchronize() carries the
 * entries back. The account is rebuilt when one of its own keys was recorded as changed, while
 * settings such as codecs, media encryption and port ranges are written each time. Both directions
 * share keys and encodings, so a change to how one side stores a setting needs the same change on
 * the other. A core has to be running throughout.
 */
#include "client/Linphone/Utils/LinphoneCoreSettingsStore.h"

#include <linphone/core.h>

#include <QtCore/QCryptographicHash>
#include <QtCore/QRegularExpression>

#include "client/Linphone/LinphoneManager.h"
#include "client/Linphone/Utils/FastAddressBook.h"
#include "client/Linphone/Utils/LinphoneLogger.h"
#include "uikit/AlertView_Alert.h"
#include "foundation/NotificationCenter.h"

namespace {

// While a handler is set, it receives account errors in place of the alert.
std::function<void(const QString&)> g_accountErrorHandler;

QString sipText(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

// Copies the pointers without taking references, so the result is usable only until
// freePayloadTypes() is called on the same list.
QList<LinphonePayloadType*> payloadTypes(bctbx_list_t* list) {
    QList<LinphonePayloadType*> out;
    for (bctbx_list_t* it = list; it; it = bctbx_list_next(it))
        out << static_cast<LinphonePayloadType*>(bctbx_list_get_data(it));
    return out;
}

// Releases the list nodes and the reference each node holds on its payload type.
void freePayloadTypes(bctbx_list_t* list) {
    bctbx_list_free_with_data(list, (bctbx_list_free_func)linphone_payload_type_unref);
}

// Takes over the caller's reference to the range, which is why both ends are read before the
// unref. A range of 7076 to 7076 gives "7076" and one of 7076 to 7080 gives "7076-7080", the two
// forms parsePortRange() reads back.
QString portRangeText(LinphoneRange* range) {
    const int min = linphone_range_get_min(range);
    const int max = linphone_range_get_max(range);
    linphone_range_unref(range);
    return min == max ? QString::number(min) : QStringLiteral("%1-%2").arg(min).arg(max);
}

// Keys whose change rebuilds the account.
const char* const kAccountKeys[] = {
    "username_preference", "password_preference", "domain_preference", "expire_preference",
    "proxy_preference", "outbound_proxy_preference", "transport_preference", "port_preference",
    "random_port_preference", "prefix_preference", "substitute_+_by_00_preference", "use_ipv6",
    "avpf_preference", "pushnotification_preference"};

// Counted in UTF-8 bytes, not characters: a name of 200 two-byte letters is 400 bytes long and is
// cut.
constexpr int kMaxUsernameBytes = 256;

}  // namespace

// Reads the core at once, so a store must not be created before the core exists. The read ends by
// emptying changed_, so that just the edits made afterwards count as changes.
LinphoneCoreSettingsStore::LinphoneCoreSettingsStore() { transformLinphoneCoreToKeys(); }

// An invalid QVariant removes the entry. The key is recorded as changed in both cases, and also
// when the new value equals the old one, since nothing is compared here.
void LinphoneCoreSettingsStore::setObject(const QVariant& value, const QString& key) {
    if (value.isValid()) {
        dict_.insert(key, value);
    } else {
        dict_.remove(key);
    }
    changed_.insert(key);
}

// A null pointer removes the key, whereas an empty string is stored as a value.
void LinphoneCoreSettingsStore::setString(const char* value, const QString& key) {
    setObject(value ? QVariant(QString::fromUtf8(value)) : QVariant(), key);
}

// Both schemes are tested because "sips:" does not begin with "sip:"; the fourth character
// differs.
bool LinphoneCoreSettingsStore::hasSipPrefix(const QString& t) {
    return t.startsWith(QLatin1String("sip:")) || t.startsWith(QLatin1String("sips:"));
}

// Clamps instead of refusing: -5 becomes 0 and 70000 becomes 65535.
int LinphoneCoreSettingsStore::validPort(int port) { return qBound(0, port, 65535); }

// Accepts one number, or two numbers with any run of non-digits between them: "7076" gives 7076
// and 7076, "7076-7080" gives 7076 and 7080. Any other text, the empty one included, returns false
// and leaves both outputs at -1.
bool LinphoneCoreSettingsStore::parsePortRange(const QString& t, int& minPort, int& maxPort) {
    minPort = -1;
    maxPort = -1;
    static const QRegularExpression re(QStringLiteral("^([0-9]+)(([^0-9]+)([0-9]+))?$"));
    const QRegularExpressionMatch m = re.match(t);
    if (!m.hasMatch()) return false;
    // Numbers longer than an int clamp like any port above 65535.
    auto port = [](const QString& digits) {
        bool ok = false;
        // Twelve digits always fit a qlonglong, so the conversion cannot overflow. A text of
        // twenty nines is cut to 999999999999, is above 65535, goes on as 65536 and is clamped to
        // 65535.
        const qlonglong v = digits.left(12).toLongLong(&ok);
        return validPort(ok && v <= 65535 ? int(v) : 65536);
    };
    minPort = port(m.captured(1));
    if (!m.captured(2).isEmpty()) {
        maxPort = port(m.captured(4));
        // A reversed range shrinks to its second number: "7080-7076" gives 7076 for both ends.
        if (minPort > maxPort) minPort = maxPort;
    } else {
        maxPort = minPort;
    }
    return true;
}

// The index matches the one transformLinphoneCoreToKeys() derives from the core's video
// definition. Besides 2, any unknown value gets the smallest size. The third number is the
// bandwidth synchronize() uses for upload and download alike.
LinphoneCoreSettingsStore::VideoSize LinphoneCoreSettingsStore::videoSizeForPreference(int value) {
    switch (value) {
    case 0: return {1280, 720, 1152};
    case 1: return {640, 480, 512};
    default: return {320, 240, 380};
    }
}

// Builds the HA1 of SIP digest authentication: the MD5 of "user:realm:password" in UTF-8, as 32
// lowercase hex digits. The result is bound to all three parts, so the same password under another
// user or realm gives another value.
QString LinphoneCoreSettingsStore::ha1(const QString& user, const QString& realm, const QString& password) {
    return QString::fromLatin1(
        QCryptographicHash::hash((user + QLatin1Char(':') + realm + QLatin1Char(':') + password).toUtf8(),
                                 QCryptographicHash::Md5)
            .toHex());
}

// With a handler set, no alert is created at all.
void LinphoneCoreSettingsStore::alertAccountError(const QString& message) {
    if (g_accountErrorHandler) {
        g_accountErrorHandler(message);
        return;
    }
    if (AlertView_Alert* a = AlertView_Alert::alertWithTitle(QStringLiteral("Error"), message, QStringList{QStringLiteral("OK")}))
        a->show();
}

// Passing an empty function brings the alert back.
void LinphoneCoreSettingsStore::setAccountErrorHandlerForTesting(std::function<void(const QString&)> handler) {
    g_accountErrorHandler = std::move(handler);
}

// Changes the dictionary only; the core sees the account when synchronize() runs. The host serves
// twice: alone as the domain, and with the port as the proxy. Host sip.example.org and port 5060
// give the proxy "sip.example.org:5060", which synchronizeAccount() turns into a sip: address with
// TCP transport.
void LinphoneCoreSettingsStore::setSessionAccount(const QString& uid, const QString& host, int port,
                                                  const QString& loginHash) {
    setObject(uid, QStringLiteral("username_preference"));
    setObject(host, QStringLiteral("domain_preference"));
    setObject(QStringLiteral("%1:%2").arg(host).arg(port), QStringLiteral("proxy_preference"));
    setObject(QStringLiteral("tcp"), QStringLiteral("transport_preference"));
    // With this flag on, synchronizeAccount() also uses the proxy address as the account's route.
    setObject(1, QStringLiteral("outbound_proxy_preference"));
    // The login hash takes the place of the password: synchronizeAccount() hashes it once more,
    // with user and realm, into the HA1. It is not an HA1 itself.
    setObject(loginHash, QStringLiteral("password_preference"));
    setObject(1, QStringLiteral("gsm_preference"));
}

// --- reading the core ---

void LinphoneCoreSettingsStore::transformCodecsToKeys(const QList<LinphonePayloadType*>& types) {
    for (LinphonePayloadType* pt : types) {
        // The MIME type and the clock rate together choose the preference key, and synchronize()
        // must derive it in the same way to find the entry again.
        const QString key = LinphoneManager::getPreferenceForCodec(sipText(linphone_payload_type_get_mime_type(pt)),
                                                                   linphone_payload_type_get_clock_rate(pt));
        if (!key.isEmpty()) {
            // Written straight to dict_ rather than through setObject(), because a value read from
            // the core is not an edit.
            dict_.insert(key, linphone_payload_type_enabled(pt) ? 1 : 0);
        } else {
            LinphoneLogger::logc(LinphoneLogger::Warning, "Codec %s/%i supported by core is not shown in iOS app config view.",
                                 linphone_payload_type_get_mime_type(pt), linphone_payload_type_get_clock_rate(pt));
        }
    }
}

// Fills dict_ from three sources: the core's getters, the configuration file and the default
// account. What the getters return is owned differently from case to case, so keep each release
// where it is.
void LinphoneCoreSettingsStore::transformLinphoneCoreToKeys() {
    LinphoneManager& m = LinphoneManager::instance();
    LinphoneCore* lc = LinphoneManager::getLc();
    LinphoneConfig* cfg = m.configDb();
    // Reads a number from the "app" section, with def as the value when the entry is absent.
    auto app = [&](const char* key, int def) { return linphone_config_get_int(cfg, "app", key, def); };

    LinphoneAccount* account = linphone_core_get_default_account(lc);
    if (account) {
        const LinphoneAccountParams* p = linphone_account_get_params(account);
        const LinphoneAddress* identity = linphone_account_params_get_identity_address(p);
        // An account without an identity adds none of the account keys below.
        if (identity) {
            dict_.insert(QStringLiteral("username_preference"), sipText(linphone_address_get_username(identity)));
            dict_.insert(QStringLiteral("domain_preference"), sipText(linphone_address_get_domain(identity)));
            dict_.insert(QStringLiteral("expire_preference"), linphone_account_params_get_expires(p));
            dict_.insert(QStringLiteral("prefix_preference"), sipText(linphone_account_params_get_international_prefix(p)));
            if (const LinphoneAddress* server = linphone_account_params_get_server_address(p)) {
                const int port = linphone_address_get_port(server);
                const QString domain = sipText(linphone_address_get_domain(server));
                // The proxy is stored only when it says more than the domain does. For the domain
                // a.org, a server a.org without a port adds no key, a.org with port 5061 gives
                // "a.org:5061", and b.org without a port gives "b.org". synchronizeAccount() falls
                // back to the domain when the proxy is empty.
                if (port > 0 || domain != sipText(linphone_address_get_domain(identity)))
                    dict_.insert(QStringLiteral("proxy_preference"),
                                 port > 0 ? QStringLiteral("%1:%2").arg(domain).arg(port) : domain);
                const LinphoneTransportType t = linphone_address_get_transport(server);
                // A transport other than TCP and TLS is shown as udp, the same fallback
                // synchronizeAccount() uses when it writes.
                dict_.insert(QStringLiteral("transport_preference"),
                             t == LinphoneTransportTcp   ? QStringLiteral("tcp")
                             : t == LinphoneTransportTls ? QStringLiteral("tls")
                                                         : QStringLiteral("udp"));
            }
            // Reduces the list of routes to a flag. On the way back the route is built from the
            // proxy address, not from the addresses found here.
            dict_.insert(QStringLiteral("outbound_proxy_preference"),
                         linphone_account_params_get_routes_addresses(p) != nullptr ? 1 : 0);
            dict_.insert(QStringLiteral("substitute_+_by_00_preference"),
                         linphone_account_params_get_dial_escape_plus_enabled(p) ? 1 : 0);
            dict_.insert(QStringLiteral("avpf_preference"), linphone_account_is_avpf_enabled(account) ? 1 : 0);
            const bctbx_list_t* infos = linphone_core_get_auth_info_list(lc);
            if (infos) {
                // Looks at the first credential alone; synchronizeAccount() leaves the core with
                // one.
                auto* ai = static_cast<const LinphoneAuthInfo*>(bctbx_list_get_data(infos));
                dict_.insert(QStringLiteral("password_preference"), sipText(linphone_auth_info_get_password(ai)));
                // An account written by synchronizeAccount() has an HA1 and no password in the
                // core. Keeping the HA1 here lets a later rebuild restore the credential when no
                // new password was entered.
                dict_.insert(QStringLiteral("ha1_preference"), sipText(linphone_auth_info_get_ha1(ai)));
                dict_.insert(QStringLiteral("userid_preference"), sipText(linphone_auth_info_get_userid(ai)));
            }
        }
    } else {
        // Without an account, the form starts from empty names, UDP and no outbound proxy. The
        // expiry comes from the configuration's default_values section, or is 600 when nothing is
        // set there.
        dict_.insert(QStringLiteral("username_preference"), QString());
        dict_.insert(QStringLiteral("domain_preference"), QString());
        dict_.insert(QStringLiteral("expire_preference"),
                     linphone_config_get_int(cfg, "default_values", "reg_expires", 600));
        dict_.insert(QStringLiteral("proxy_preference"), QString());
        dict_.insert(QStringLiteral("transport_preference"), QStringLiteral("udp"));
        dict_.insert(QStringLiteral("outbound_proxy_preference"), 0);
        dict_.insert(QStringLiteral("avpf_preference"), 0);
        dict_.insert(QStringLiteral("password_preference"), QString());
    }

    dict_.insert(QStringLiteral("pushnotification_preference"), app("pushnotification_preference", 0));
    dict_.insert(QStringLiteral("port_preference"), app("port_preference", 5060));
    // Random ports are the default, so the 5060 above takes effect only after this flag is turned
    // off.
    dict_.insert(QStringLiteral("random_port_preference"), app("random_port_preference", 1));
    dict_.insert(QStringLiteral("use_ipv6"), linphone_config_get_int(cfg, "sip", "use_ipv6", 0));

    if (const char* contact = linphone_core_get_primary_contact(lc)) {
        // The contact text is parsed into a new address that has to be released here; if it cannot
        // be parsed, the two primary keys stay unset.
        if (LinphoneAddress* a = linphone_factory_create_address(linphone_factory_get(), contact)) {
            dict_.insert(QStringLiteral("primary_displayname_preference"), sipText(linphone_address_get_display_name(a)));
            dict_.insert(QStringLiteral("primary_username_preference"), sipText(linphone_address_get_username(a)));
            linphone_address_unref(a);
        }
    }
    // portRangeText() releases the range that the getter hands over.
    dict_.insert(QStringLiteral("audio_port_preference"), portRangeText(linphone_core_get_audio_ports_range(lc)));
    dict_.insert(QStringLiteral("video_port_preference"), portRangeText(linphone_core_get_video_ports_range(lc)));
    dict_.insert(QStringLiteral("upload_bandwidth_preference"), linphone_core_get_upload_bandwidth(lc));
    dict_.insert(QStringLiteral("download_bandwidth_preference"), linphone_core_get_download_bandwidth(lc));
    dict_.insert(QStringLiteral("playback_gain_preference"), double(linphone_core_get_playback_gain_db(lc)));
    dict_.insert(QStringLiteral("microphone_gain_preference"), double(linphone_core_get_mic_gain_db(lc)));
    LinphoneNatPolicy* nat = linphone_core_get_nat_policy(lc);
    // A core without a NAT policy reads as no STUN server and ICE off.
    dict_.insert(QStringLiteral("stun_preference"), nat ? sipText(linphone_nat_policy_get_stun_server(nat)) : QString());
    dict_.insert(QStringLiteral("ice_preference"), nat && linphone_nat_policy_ice_enabled(nat) ? 1 : 0);

    bctbx_list_t* audio = linphone_core_get_audio_payload_types(lc);
    transformCodecsToKeys(payloadTypes(audio));
    // Must stay after transformCodecsToKeys(), which still uses the payload types this list keeps
    // alive.
    freePayloadTypes(audio);
    bctbx_list_t* video = linphone_core_get_video_payload_types(lc);
    transformCodecsToKeys(payloadTypes(video));
    freePayloadTypes(video);

    dict_.insert(QStringLiteral("adaptive_rate_control_preference"), linphone_core_adaptive_rate_control_enabled(lc) ? 1 : 0);
    const QString algorithm = sipText(linphone_core_get_adaptive_rate_algorithm(lc));
    // Gives the form a value to show when the core names no algorithm.
    dict_.insert(QStringLiteral("adaptive_rate_algorithm_preference"), algorithm.isEmpty() ? QStringLiteral("Simple") : algorithm);
    dict_.insert(QStringLiteral("audio_codec_bitrate_limit_preference"),
                 linphone_config_get_int(cfg, "audio", "codec_bitrate_limit", LinphoneManager::kDefaultCodecBitrateLimit));
    dict_.insert(QStringLiteral("voiceproc_preference"), app("voiceproc_preference", 1));
    dict_.insert(QStringLiteral("eq_active"), linphone_config_get_int(cfg, "sound", "eq_active", 0));
    dict_.insert(QStringLiteral("advanced_account_preference"), app("advanced_account_preference", 0));
    const LinphoneMediaEncryption enc = linphone_core_get_media_encryption(lc);
    dict_.insert(QStringLiteral("media_encryption_preference"),
                 enc == LinphoneMediaEncryptionSRTP   ? QStringLiteral("SRTP")
                 : enc == LinphoneMediaEncryptionZRTP ? QStringLiteral("ZRTP")
                                                      : QStringLiteral("None"));
    // The number beside each key is the value used while the configuration has no entry. A flag
    // added here also has to be written in synchronize(), or an edit of it never reaches the
    // configuration.
    for (const auto& [key, def] : std::initializer_list<std::pair<const char*, int>>{
             {"edge_opt_preference", 0}, {"enable_first_login_view_preference", 0},
             {"debugenable_preference", 0}, {"animations_preference", 1}, {"wifi_only_preference", 0},
             {"start_at_boot_preference", 1}, {"backgroundmode_preference", 1},
             {"autoanswer_notif_preference", 1}, {"preview_preference", 1}})
        dict_.insert(QString::fromLatin1(key), app(key, def));
    dict_.insert(QStringLiteral("sharing_server_preference"), m.lpConfigStringForKey(QStringLiteral("sharing_server_preference")));

    // One setting stands for both directions of video and is on when either is. Capture on with
    // display off reads as 1, and synchronize() then turns both on.
    dict_.insert(QStringLiteral("enable_video_preference"),
                 linphone_core_video_capture_enabled(lc) || linphone_core_video_display_enabled(lc) ? 1 : 0);
    if (LinphoneVideoActivationPolicy* policy = linphone_core_get_video_activation_policy(lc)) {
        dict_.insert(QStringLiteral("start_video_preference"),
                     linphone_video_activation_policy_get_automatically_initiate(policy) ? 1 : 0);
        dict_.insert(QStringLiteral("accept_video_preference"),
                     linphone_video_activation_policy_get_automatically_accept(policy) ? 1 : 0);
        // This getter hands over a reference, unlike the NAT policy getter above, whose result is
        // not released.
        linphone_video_activation_policy_unref(policy);
    }
    dict_.insert(QStringLiteral("self_video_preference"), linphone_core_self_view_enabled(lc) ? 1 : 0);
    // Inverse of videoSizeForPreference(): 1280x720 gives 0 and 640x480 gives 1. Any other size,
    // such as 352x288, gives 2, as does a missing definition, and 2 is applied as 320x240.
    int sizeKey = 2;
    if (const LinphoneVideoDefinition* def = linphone_core_get_preferred_video_definition(lc)) {
        const unsigned w = linphone_video_definition_get_width(def);
        const unsigned h = linphone_video_definition_get_height(def);
        sizeKey = (w == 1280 && h == 720) ? 0 : (w == 640 && h == 480) ? 1 : 2;
    }
    dict_.insert(QStringLiteral("video_preferred_size_preference"), sizeKey);
    dict_.insert(QStringLiteral("sipinfo_dtmf_preference"), linphone_core_get_use_info_for_dtmf(lc) ? 1 : 0);
    dict_.insert(QStringLiteral("rfc_dtmf_preference"), linphone_core_get_use_rfc2833_for_dtmf(lc) ? 1 : 0);
    dict_.insert(QStringLiteral("incoming_call_timeout_preference"), linphone_core_get_inc_timeout(lc));
    dict_.insert(QStringLiteral("in_call_timeout_preference"), linphone_core_get_in_call_timeout(lc));

    // The dictionary now mirrors the core, so nothing counts as edited. This comes before the
    // notification, so that edits made by an observer are not wiped.
    changed_.clear();
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("LinphoneLogsUpdate"), QVariant::fromValue(quintptr(this)));
}

// --- applying ---

bool LinphoneCoreSettingsStore::synchronize() {
    // Needs a running core. The steps below read dict_ and some also update it, so their order
    // matters.
    LinphoneManager& m = LinphoneManager::instance();
    LinphoneCore* lc = LinphoneManager::getLc();
    LinphoneConfig* cfg = m.configDb();

    // The keys are gathered into one flag first, so the account is rebuilt once however many of
    // them changed.
    bool accountChanged = false;
    for (const char* key : kAccountKeys)
        if (valueChangedForKey(QString::fromLatin1(key))) accountChanged = true;
    if (accountChanged) synchronizeAccount();

    // Both getters return lists the caller owns, and each is freed at the end of its turn.
    for (bctbx_list_t* list : {linphone_core_get_audio_payload_types(lc), linphone_core_get_video_payload_types(lc)}) {
        for (LinphonePayloadType* pt : payloadTypes(list)) {
            const QString key = LinphoneManager::getPreferenceForCodec(sipText(linphone_payload_type_get_mime_type(pt)),
                                                                       linphone_payload_type_get_clock_rate(pt));
            // A codec without a preference key is switched off here, whereas reading the core
            // merely logs it.
            linphone_payload_type_enable(pt, !key.isEmpty() && boolForKey(key));
        }
        freePayloadTypes(list);
    }

    // A missing key keeps the limit already in the configuration.
    if (dict_.contains(QStringLiteral("audio_codec_bitrate_limit_preference")))
        linphone_config_set_int(cfg, "audio", "codec_bitrate_limit", integerForKey(QStringLiteral("audio_codec_bitrate_limit_preference")));
    m.configureVbrCodecs();
    linphone_core_enable_adaptive_rate_control(lc, boolForKey(QStringLiteral("adaptive_rate_control_preference")));
    const QString algorithm = stringForKey(QStringLiteral("adaptive_rate_algorithm_preference"));
    // An empty name keeps the algorithm the core already uses.
    if (!algorithm.isEmpty()) linphone_core_set_adaptive_rate_algorithm(lc, algorithm.toUtf8().constData());
    m.lpConfigSetBool(boolForKey(QStringLiteral("voiceproc_preference")), QStringLiteral("voiceproc_preference"));
    linphone_config_set_int(cfg, "sound", "eq_active", boolForKey(QStringLiteral("eq_active")) ? 1 : 0);
    linphone_core_set_use_info_for_dtmf(lc, boolForKey(QStringLiteral("sipinfo_dtmf_preference")));
    linphone_core_set_use_rfc2833_for_dtmf(lc, boolForKey(QStringLiteral("rfc_dtmf_preference")));
    // For both timeouts, a missing key leaves the core's value alone.
    if (dict_.contains(QStringLiteral("incoming_call_timeout_preference")))
        linphone_core_set_inc_timeout(lc, integerForKey(QStringLiteral("incoming_call_timeout_preference")));
    if (dict_.contains(QStringLiteral("in_call_timeout_preference")))
        linphone_core_set_in_call_timeout(lc, integerForKey(QStringLiteral("in_call_timeout_preference")));
    m.lpConfigSetString(stringForKey(QStringLiteral("voice_mail_uri_preference")), QStringLiteral("voice_mail_uri"));

    const bool video = boolForKey(QStringLiteral("enable_video_preference"));
    linphone_core_enable_video_capture(lc, video);
    linphone_core_enable_video_display(lc, video);
    const QString enc = stringForKey(QStringLiteral("media_encryption_preference"));
    linphone_core_set_media_encryption(lc, enc == QLatin1String("SRTP")   ? LinphoneMediaEncryptionSRTP
                                           : enc == QLatin1String("ZRTP") ? LinphoneMediaEncryptionZRTP
                                                                          : LinphoneMediaEncryptionNone);

    // STUN and ICE live in the core's NAT policy.
    LinphoneNatPolicy* nat = linphone_core_get_nat_policy(lc);
    // The changes go into a copy that is handed to the core as a whole further down. Cloning and
    // creating both give a reference of our own, so the single unref below fits either case.
    nat = nat ? linphone_nat_policy_clone(nat) : linphone_core_create_nat_policy(lc);
    const QString stun = stringForKey(QStringLiteral("stun_preference"));
    // ICE and STUN exclude each other here. With a server set, ice_preference 1 gives ICE on and
    // STUN off, and 0 gives the reverse. Without a server both are off, whatever ice_preference
    // says.
    if (!stun.isEmpty()) {
        linphone_nat_policy_set_stun_server(nat, stun.toUtf8().constData());
        const bool ice = boolForKey(QStringLiteral("ice_preference"));
        linphone_nat_policy_enable_ice(nat, ice);
        linphone_nat_policy_enable_stun(nat, !ice);
    } else {
        linphone_nat_policy_set_stun_server(nat, nullptr);
        linphone_nat_policy_enable_ice(nat, false);
        linphone_nat_policy_enable_stun(nat, false);
    }
    linphone_core_set_nat_policy(lc, nat);
    linphone_nat_policy_unref(nat);

    // A fresh policy replaces the core's, so both of its flags have to be set before it is handed
    // over.
    LinphoneVideoActivationPolicy* policy = linphone_factory_create_video_activation_policy(linphone_factory_get());
    linphone_video_activation_policy_set_automatically_initiate(policy, boolForKey(QStringLiteral("start_video_preference")));
    linphone_video_activation_policy_set_automatically_accept(policy, boolForKey(QStringLiteral("accept_video_preference")));
    linphone_core_set_video_activation_policy(lc, policy);
    linphone_video_activation_policy_unref(policy);
    linphone_core_enable_self_view(lc, boolForKey(QStringLiteral("self_video_preference")));
    m.lpConfigSetBool(boolForKey(QStringLiteral("preview_preference")), QStringLiteral("preview_preference"));

    // The video size decides both bandwidth limits.
    const VideoSize size = videoSizeForPreference(integerForKey(QStringLiteral("video_preferred_size_preference")));
    LinphoneVideoDefinition* def =
        linphone_factory_create_video_definition(linphone_factory_get(), unsigned(size.width), unsigned(size.height));
    linphone_core_set_preferred_video_definition(lc, def);
    linphone_video_definition_unref(def);
    // Overwrites whatever was stored under the two bandwidth keys: size 1 gives 512 for both. This
    // has to precede the two bandwidth setters further down, which read these entries.
    dict_.insert(QStringLiteral("upload_bandwidth_preference"), size.bandwidth);
    dict_.insert(QStringLiteral("download_bandwidth_preference"), size.bandwidth);

    if (const char* contact = linphone_core_get_primary_contact(lc)) {
        // The present contact is parsed and edited rather than built anew, so its other parts are
        // kept.
        if (LinphoneAddress* a = linphone_factory_create_address(linphone_factory_get(), contact)) {
            const QString display = stringForKey(QStringLiteral("primary_displayname_preference"));
            const QString user = stringForKey(QStringLiteral("primary_username_preference"));
            // An empty display name removes the name, while an empty user name leaves the present
            // one. The temporary UTF-8 buffer lives until the call has returned.
            linphone_address_set_display_name(a, display.isEmpty() ? nullptr : display.toUtf8().constData());
            if (!user.isEmpty()) linphone_address_set_username(a, user.toUtf8().constData());
            char* s = linphone_address_as_string(a);
            linphone_core_set_primary_contact(lc, s);
            // The string belongs to the caller and comes from the core's allocator, hence
            // bctbx_free().
            bctbx_free(s);
            linphone_address_unref(a);
        }
    }

    int minPort = -1, maxPort = -1;
    parsePortRange(stringForKey(QStringLiteral("audio_port_preference")), minPort, maxPort);
    linphone_core_set_audio_port_range(lc, minPort, maxPort);
    // parsePortRange() resets both numbers to -1 first, so an unreadable video range does not
    // inherit the audio one.
    parsePortRange(stringForKey(QStringLiteral("video_port_preference")), minPort, maxPort);
    linphone_core_set_video_port_range(lc, minPort, maxPort);
    linphone_core_set_upload_bandwidth(lc, integerForKey(QStringLiteral("upload_bandwidth_preference")));
    linphone_core_set_download_bandwidth(lc, integerForKey(QStringLiteral("download_bandwidth_preference")));
    linphone_core_set_playback_gain_db(lc, float(floatForKey(QStringLiteral("playback_gain_preference"))));
    linphone_core_set_mic_gain_db(lc, float(floatForKey(QStringLiteral("microphone_gain_preference"))));

    // These flags are only stored in the configuration here; logging and Wi-Fi only also get a
    // call of their own below.
    for (const char* key : {"backgroundmode_preference", "start_at_boot_preference", "autoanswer_notif_preference",
                            "advanced_account_preference", "enable_first_login_view_preference",
                            "edge_opt_preference", "debugenable_preference", "animations_preference",
                            "wifi_only_preference"})
        m.lpConfigSetBool(boolForKey(QString::fromLatin1(key)), QString::fromLatin1(key));
    m.setLogsEnabled(boolForKey(QStringLiteral("debugenable_preference")));
    // Must run before changed_ is cleared, or the change could no longer be seen.
    if (valueChangedForKey(QStringLiteral("wifi_only_preference"))) m.setupNetworkReachabilityCallback();
    m.lpConfigSetString(stringForKey(QStringLiteral("sharing_server_preference")), QStringLiteral("sharing_server_preference"));

    // From here on the dictionary counts as applied, and a second synchronize() without new edits
    // leaves the account alone.
    changed_.clear();
    // The file is written before observers hear of the update.
    linphone_config_sync(cfg);
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("LinphoneSettingsUpdate"), QVariant::fromValue(quintptr(this)));
    // The result is true even when the account was refused; that error is reported through
    // alertAccountError().
    return true;
}

// Applies ports, IPv6 and then the account. The account's parameters are prepared on the side and
// reach the core only when identity, server address and route were all accepted, so a refused edit
// leaves the working account and its credential as they were.
void LinphoneCoreSettingsStore::synchronizeAccount() {
    LinphoneManager& m = LinphoneManager::instance();
    LinphoneCore* lc = LinphoneManager::getLc();
    LinphoneFactory* factory = linphone_factory_get();

    // 1. SIP ports: UDP and TCP on the same (or a random) port, no TLS.
    int port = integerForKey(QStringLiteral("port_preference"));
    const bool random = boolForKey(QStringLiteral("random_port_preference"));
    m.lpConfigSetBool(random, QStringLiteral("random_port_preference"));
    // In the core's transport settings, -1 asks for a random port and 0 turns a transport off. A
    // stored port of 5060 is therefore ignored while the random flag is on.
    if (random) port = -1;
    LinphoneTransports* transports = linphone_factory_create_transports(factory);
    linphone_transports_set_udp_port(transports, port);
    linphone_transports_set_tcp_port(transports, port);
    linphone_transports_set_tls_port(transports, 0);
    linphone_transports_set_dtls_port(transports, 0);
    // A failure is logged and the account is still set up.
    if (linphone_core_set_transports(lc, transports) != 0)
        LinphoneLogger::log(LinphoneLogger::Error, QStringLiteral("cannot set transport"));
    linphone_transports_unref(transports);
    if (LinphoneTransports* used = linphone_core_get_transports_used(lc)) {
        // Takes the port really in use, from UDP first, then TCP, then TLS. If the core picked
        // 41234 at random, port_preference reads 41234 afterwards.
        const int p = linphone_transports_get_udp_port(used) > 0   ? linphone_transports_get_udp_port(used)
                      : linphone_transports_get_tcp_port(used) > 0 ? linphone_transports_get_tcp_port(used)
                                                                   : linphone_transports_get_tls_port(used);
        dict_.insert(QStringLiteral("port_preference"), p);
        linphone_transports_unref(used);
    }

    // 2. IPv6.
    const bool ipv6 = boolForKey(QStringLiteral("use_ipv6"));
    linphone_config_set_int(m.configDb(), "sip", "use_ipv6", ipv6 ? 1 : 0);
    // The core's own boolean type is converted before the comparison, and the core is switched
    // only when the setting really differs.
    if (bool(linphone_core_ipv6_enabled(lc)) != ipv6) {
        LinphoneLogger::log(LinphoneLogger::Debug, QStringLiteral("%1 IPV6").arg(ipv6 ? "ENABLING" : "DISABLING"));
        linphone_core_enable_ipv6(lc, ipv6);
    }

    // 3. The account's keys.
    QString username = stringForKey(QStringLiteral("username_preference"));
    const QString userid = stringForKey(QStringLiteral("userid_preference"));
    const QString domain = stringForKey(QStringLiteral("domain_preference"));
    // Lowercased so that "TCP" and "tcp" choose the same transport below.
    const QString transport = stringForKey(QStringLiteral("transport_preference")).toLower();
    const QString storedHa1 = stringForKey(QStringLiteral("ha1_preference"));
    const QString password = stringForKey(QStringLiteral("password_preference"));
    const bool outbound = boolForKey(QStringLiteral("outbound_proxy_preference"));
    const bool avpf = boolForKey(QStringLiteral("avpf_preference"));

    // With either one empty the account steps are skipped and an existing account stays as it is;
    // ports and IPv6 have been applied by then.
    if (!username.isEmpty() && !domain.isEmpty()) {
        // 4. Expiry: none on mobile data when the user wants Wi-Fi only.
        int expire = integerForKey(QStringLiteral("expire_preference"));
        // An expiry of 0 asks a SIP registrar to drop the registration. A stored 600 thus becomes
        // 0 on mobile data, while expire_preference itself keeps its value.
        if (boolForKey(QStringLiteral("wifi_only_preference")) && m.connectivity() == LinphoneManager::WWAN) expire = 0;

        // 5. The server address, with the transport asked for.
        QString proxy = stringForKey(QStringLiteral("proxy_preference"));
        if (proxy.isEmpty()) proxy = domain;
        // "sip.example.org:5060" becomes "sip:sip.example.org:5060"; a proxy that already has a
        // scheme keeps it.
        if (!hasSipPrefix(proxy)) proxy = QStringLiteral("sip:") + proxy;
        // If the text does not parse, it stays as it is and is judged in step 9, when the server
        // address is set.
        if (LinphoneAddress* a = linphone_factory_create_address(factory, proxy.toUtf8().constData())) {
            linphone_address_set_transport(a, transport == QLatin1String("tcp")   ? LinphoneTransportTcp
                                              : transport == QLatin1String("tls") ? LinphoneTransportTls
                                                                                  : LinphoneTransportUdp);
            char* s = linphone_address_as_string(a);
            proxy = QString::fromUtf8(s);
            bctbx_free(s);
            linphone_address_unref(a);
        }
        // 6. Route.
        const QString route = outbound ? proxy : QString();

        // 7. The default account, or a new one.
        LinphoneAccount* account = linphone_core_get_default_account(lc);
        // Works on a clone, so the live account is untouched until linphone_account_set_params()
        // in step 10.
        LinphoneAccountParams* params = account ? linphone_account_params_clone(linphone_account_get_params(account))
                                                : linphone_account_params_new(lc);

        // 8. Identity.
        if (account)
            if (char* normalized = linphone_account_normalize_phone_number(account, username.toUtf8().constData())) {
                // Normalising needs an account, so a new one keeps the name as entered. A null
                // answer also keeps it.
                username = QString::fromUtf8(normalized);
                bctbx_free(normalized);
            }
        QByteArray user = username.toUtf8();
        if (user.size() > kMaxUsernameBytes) user.truncate(kMaxUsernameBytes);
        QString error;
        QString identity;
        // The placeholder's user and domain are replaced through setters instead of joining
        // strings, so a character such as @ in the name is not read as address syntax. If either
        // setter fails, identity stays empty and step 9 reports it.
        if (LinphoneAddress* a = linphone_factory_create_address(factory, "sip:user@localhost")) {
            if (linphone_address_set_username(a, user.constData()) == 0 &&
                linphone_address_set_domain(a, domain.toUtf8().constData()) == 0) {
                char* s = linphone_address_as_string(a);
                identity = QString::fromUtf8(s);
                bctbx_free(s);
            }
            linphone_address_unref(a);
        }

        // 9. Identity, server address and route, in that order.
        LinphoneAddress* identityAddress =
            identity.isEmpty() ? nullptr : linphone_factory_create_address(factory, identity.toUtf8().constData());
        // The first part that fails decides the message, and the parts after it are not tried.
        if (!identityAddress || linphone_account_params_set_identity_address(params, identityAddress) != 0) {
            error = QStringLiteral("Invalid username or domain");
        } else if (linphone_account_params_set_server_addr(params, proxy.toUtf8().constData()) != 0) {
            error = QStringLiteral("Invalid proxy address");
        } else {
            // The list stays null when no route is wanted; setting it then removes routes the
            // clone brought along.
            bctbx_list_t* routes = nullptr;
            LinphoneAddress* routeAddress = nullptr;
            if (!route.isEmpty()) {
                routeAddress = linphone_factory_create_address(factory, route.toUtf8().constData());
                if (!routeAddress) error = QStringLiteral("Invalid route");
                else routes = bctbx_list_append(routes, routeAddress);
            }
            // Skipped when the route could not be parsed, so that an empty list is not set in its
            // place.
            if (error.isEmpty() && linphone_account_params_set_routes_addresses(params, routes) != 0)
                error = QStringLiteral("Invalid route");
            // Frees the nodes only, which is why the address is released separately.
            bctbx_list_free(routes);
            if (routeAddress) linphone_address_unref(routeAddress);
        }

        if (error.isEmpty()) {
            // 10. The rest of the account, then its one credential.
            const QString prefix = stringForKey(QStringLiteral("prefix_preference"));
            // An empty prefix keeps the one the cloned parameters hold.
            if (!prefix.isEmpty()) linphone_account_params_set_international_prefix(params, prefix.toUtf8().constData());
            if (dict_.contains(QStringLiteral("substitute_+_by_00_preference")))
                linphone_account_params_set_dial_escape_plus_enabled(params, boolForKey(QStringLiteral("substitute_+_by_00_preference")));
            m.lpConfigSetBool(boolForKey(QStringLiteral("pushnotification_preference")), QStringLiteral("pushnotification_preference"));
            // Clears contact parameters carried over from the old account, before the push token
            // is configured below.
            linphone_account_params_set_contact_uri_parameters(params, nullptr);
            linphone_account_params_set_contact_parameters(params, nullptr);
            // Registration stays enabled even when the expiry above was set to 0.
            linphone_account_params_set_register_enabled(params, true);
            linphone_account_params_set_avpf_mode(params, avpf ? LinphoneAVPFEnabled : LinphoneAVPFDisabled);
            linphone_account_params_set_expires(params, expire);

            // Old credentials go only now, after the checks have passed. Clearing them first
            // leaves the core with exactly the one added below.
            linphone_core_clear_all_auth_info(lc);
            // The registrar's realm is the account's domain. Only the HA1 for it reaches the
            // core: its configuration file never holds the password.
            const QString idUser = QString::fromUtf8(linphone_address_get_username(identityAddress));
            const QString realm = domain;
            // A password in the dictionary wins over the stored HA1. For user 100, no userid,
            // domain a.org and password pw, the hash covers "100:a.org:pw"; a userid, when
            // present, takes the place of 100.
            const QString secret = !password.isEmpty() ? ha1(userid.isEmpty() ? idUser : userid, realm, password) : storedHa1;
            LinphoneAuthInfo* info = linphone_factory_create_auth_info(
                factory, idUser.toUtf8().constData(), userid.isEmpty() ? nullptr : userid.toUtf8().constData(), nullptr,
                secret.isEmpty() ? nullptr : secret.toUtf8().constData(), realm.toUtf8().constData(),
                domain.toUtf8().constData());
            // The credential is in place before the account is set or added, so the registration
            // that follows can use it.
            linphone_core_add_auth_info(lc, info);
            linphone_auth_info_unref(info);

            if (account) {
                linphone_account_set_params(account, params);
            } else {
                // A new account must be added before it can serve as the default. The core then
                // holds its own reference, so the pointer stays usable after the unref.
                account = linphone_core_create_account(lc, params);
                linphone_core_add_account(lc, account);
                linphone_core_set_default_account(lc, account);
                linphone_account_unref(account);
            }
            m.configurePushTokenForProxyConfig(account);
            linphone_config_sync(m.configDb());
        } else {
            // 11. A new account is dropped; an existing one keeps what it had.
            alertAccountError(error);
        }
        // Both releases serve the accepted and the refused case alike.
        if (identityAddress) linphone_address_unref(identityAddress);
        linphone_account_params_unref(params);
    }

    // 12. Names of callers may come from the address book.
    if (FastAddressBook* book = m.fastAddressBook()) book->reload();
}
