#pragma once
// Secrets (password hashes, access tokens, order strings) live here and never in the user
// defaults, a log or an uploaded file. With a keyring on the session bus the secrets go to
// it; without one they go to a file only the user can read (0600) under the data root.
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <memory>
#include <mutex>
#include <optional>

namespace platform {

class Timer;

class Keychain {
public:
    // The keychain of the current data root.
    static Keychain& shared();
    // Starts opening the shared keychain on a worker thread. Opening asks the session bus for
    // a keyring and reads it: several round trips on a desktop, seconds when the keyring must
    // be unlocked. A launch that will need a secret starts it beside its own work; shared()
    // then waits only for what is left of it.
    static void openSharedInBackground();
    // Forgets the loaded secrets so that the next use reads the current data root again.
    static void reloadShared();

    std::optional<QString> value(const QString& key) const;
    QString valueOr(const QString& key, const QString& fallback = QString()) const {
        return value(key).value_or(fallback);
    }
    // False when the secrets could not be written (a full disk): the change holds in memory,
    // the file keeps what it held, and the write is tried again with the next change, after
    // kRetryMs, and at the quit (synchronizeShared).
    bool setValue(const QString& key, const QString& value);
    bool remove(const QString& key);
    bool synchronize();
    // Writes what the shared keychain could not write yet; nothing when none is open.
    static void synchronizeShared();
    static constexpr qint64 kRetryMs = 30000;
    ~Keychain();
    bool usesKeyring() const { return keyring_; }
    QString filePath() const { return path_; }

private:
    Keychain();
    bool persistLocked();

    mutable std::mutex mutex_;
    QVariantMap values_;
    QString path_;
    bool keyring_ = false;
    bool dirty_ = false;  // values_ differs from what the file holds
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::shared_ptr<Timer> retry_;
};

}  // namespace platform
