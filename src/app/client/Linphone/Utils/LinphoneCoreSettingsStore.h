#pragma once
// Named SIP settings ("..._preference" keys with plain values) over the live SIP core. Made
// from the core's current state; a caller changes keys and synchronize() writes everything
// back, rebuilding the account when an account key changed. Main thread only, with a core.
//
//   auto store = std::make_shared<LinphoneCoreSettingsStore>();
//   store->setObject(uid, "username_preference");
//   ...
//   store->synchronize();
//
// The account's secret is kept as an HA1 bound to the account's domain as realm: the password
// itself never reaches the core, its configuration file or a log.
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>

typedef struct _LinphonePayloadType LinphonePayloadType;

class LinphoneCoreSettingsStore {
public:
    LinphoneCoreSettingsStore();

    void setObject(const QVariant& value, const QString& key);
    QVariant objectForKey(const QString& key) const { return dict_.value(key); }
    QString stringForKey(const QString& key) const { return dict_.value(key).toString(); }
    void setString(const char* value, const QString& key);
    bool boolForKey(const QString& key) const { return dict_.value(key).toInt() != 0 || dict_.value(key).toBool(); }
    int integerForKey(const QString& key) const { return dict_.value(key).toInt(); }
    double floatForKey(const QString& key) const { return dict_.value(key).toDouble(); }
    void setBool(bool value, const QString& key) { setObject(value ? 1 : 0, key); }
    void setInteger(int value, const QString& key) { setObject(value, key); }

    bool valueChangedForKey(const QString& key) const { return changed_.contains(key); }
    // The keys of a signed-in user's account as the call layer sets them: the uid at the SIP
    // host, the registrar at host:port over TCP as outbound proxy, the login hash as password,
    // and the GSM codec on. synchronize() applies them.
    void setSessionAccount(const QString& uid, const QString& host, int port, const QString& loginHash);
    QVariantMap dictionary() const { return dict_; }

    void transformLinphoneCoreToKeys();
    void transformCodecsToKeys(const QList<LinphonePayloadType*>& types);
    bool synchronize();
    void synchronizeAccount();
    // Shows the account error; tests replace it to see the text.
    static void alertAccountError(const QString& text);
    static void setAccountErrorHandlerForTesting(std::function<void(const QString&)> handler);

    static bool hasSipPrefix(const QString& text);
    static int validPort(int port);
    static bool parsePortRange(const QString& text, int& minPort, int& maxPort);
    // The preferred video size for the key's value: width, height and bandwidth (kbit/s).
    struct VideoSize {
        int width;
        int height;
        int bandwidth;
    };
    static VideoSize videoSizeForPreference(int value);
    // The digest secret the registrar checks: md5("user:realm:password"), lower-case hex.
    static QString ha1(const QString& user, const QString& realm, const QString& password);

private:
    QVariantMap dict_;
    QSet<QString> changed_;
};
