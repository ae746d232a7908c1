/*
 * Keeps a map of secrets in memory and writes the whole map out after a change, to the keyring
 * when one answers and otherwise to a private file. The constructor picks the store and loads it
 * once; value reads just the map, while setValue and remove end in persistLocked. Two locks are at
 * work: gSharedMutex for the life of the shared instance, mutex_ for its contents. A failed file
 * write leaves dirty_ set, and the next change, the timer or synchronize tries again.
 */
#include "Keychain.h"

#include <QtCore/QDataStream>
#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtCore/QThreadPool>

#include <memory>

#include "Dispatch.h"
#include "Json.h"
#include "Paths.h"
#include "WholeFile.h"

#ifdef PELLION_HAVE_KEYCHAIN
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>

#include "keyring/KeyringModule.h"
#endif

Q_LOGGING_CATEGORY(lcKeychain, "pellion.keychain")

namespace platform {
namespace {
// Guards gShared and gGeneration. It is held while the constructor runs, so a second caller of
// shared() waits for the opening under way and gets the same instance.
std::mutex gSharedMutex;
std::unique_ptr<Keychain> gShared;
quint64 gGeneration = 0;  // counts the reloads
const QString kService = QStringLiteral("Pellion");
constexpr quint32 kMagic = 0x504e4b43;  // "PNKC"

#ifdef PELLION_HAVE_KEYCHAIN
bool keyringAvailable() {
    // The variable counts as soon as it is set, even to an empty text.
    if (qEnvironmentVariableIsSet("PELLION_NO_KEYRING")) return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Asking whether the name is taken does not start the service, so only one that already runs
    // counts.
    return bus.isConnected() && bus.interface() &&
           bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"));
}
QString entryName() {
    // One entry per data root, so that two homes on one machine do not share secrets.
    return QStringLiteral("secrets:") + Paths::root();
}
#endif
}  // namespace

Keychain& Keychain::shared() {
    std::lock_guard lock(gSharedMutex);
    if (!gShared) gShared.reset(new Keychain);
    return *gShared;
}

void Keychain::openSharedInBackground() {
    quint64 asked = 0;
    {
        std::lock_guard lock(gSharedMutex);
        if (gShared) return;
        asked = gGeneration;
    }
    // The application's end waits for the global pool, so the opening never outlives it. One
    // that starts after a reload (another data root) opens nothing: the next use will.
    QThreadPool::globalInstance()->start([asked] {
        std::lock_guard lock(gSharedMutex);
        if (!gShared && gGeneration == asked) gShared.reset(new Keychain);
    });
}

// A reference taken from shared() before this call must not be used after it, as the instance is
// destroyed here.
void Keychain::reloadShared() {
    std::lock_guard lock(gSharedMutex);
    gShared.reset();
    ++gGeneration;
}

Keychain::Keychain() {
    path_ = Paths::library() + QStringLiteral("/Keychain.dat");
#ifdef PELLION_HAVE_KEYCHAIN
    if (keyringAvailable()) {
        if (const KeyringModule* keyring = keyringModule()) {
            keyring_ = true;
            // Read once, at first use; later reads come from memory.
            QString text;
            // Only a Failed read falls back to the file. After another answer the keyring stays
            // the store, and text that is no JSON object gives an empty map.
            const KeyringRead read = keyring->read(kService, entryName(), 3000, &text);
            if (read == KeyringRead::Found) {
                values_ = Json::parseObject(text.toUtf8()).value_or(QVariantMap());
            } else if (read == KeyringRead::Failed) {
                qCWarning(lcKeychain) << "keyring read failed; using the private file";
                keyring_ = false;
            }
            if (keyring_) return;
        }
    }
#endif
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly)) return;
    QDataStream in(&f);
    quint32 magic = 0;
    // Filled apart from values_, so that a short or foreign file leaves the keychain empty rather
    // than half loaded.
    QVariantMap values;
    in >> magic >> values;
    if (magic == kMagic && in.status() == QDataStream::Ok) values_ = values;
}

// The caller must hold mutex_. dirty_ is raised before the attempt, so that a failed one leaves it
// set.
bool Keychain::persistLocked() {
    dirty_ = true;
#ifdef PELLION_HAVE_KEYCHAIN
    if (keyring_) {
        keyringModule()->write(kService, entryName(), QString::fromUtf8(Json::serialize(values_)));
        dirty_ = false;
        return true;
    }
#endif
    QString error;
    const bool written = WholeFile::write(
        path_,
        [this](QIODevice& device) {
            // The constructor reads these back in the same order, the mark before the map.
            QDataStream out(&device);
            out << kMagic << values_;
            return out.status() == QDataStream::Ok;
        },
        {.permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner, .kept = true}, &error);
    if (written) {
        dirty_ = false;
        return true;
    }
    // The file keeps the secrets it held; the ones in memory are written with the next change,
    // after a while, or at the quit.
    qCWarning(lcKeychain) << "could not write the secrets file:" << error;
    // A retry already pending is left to run, so repeated failures do not pile up timers.
    if (!retry_ || !retry_->isValid()) {
        std::weak_ptr<bool> alive = alive_;
        retry_ = runOnMainAfter(kRetryMs, [this, alive] {
            // alive expires together with the keychain, so it is asked before mutex_ or another
            // member is touched.
            if (alive.expired()) return;
            std::lock_guard lock(mutex_);
            // A later change may have been written in the meantime, and then nothing is owed.
            if (dirty_) persistLocked();
        });
    }
    return false;
}

bool Keychain::synchronize() {
    std::lock_guard lock(mutex_);
    return !dirty_ || persistLocked();
}

void Keychain::synchronizeShared() {
    std::lock_guard lock(gSharedMutex);
    // This takes gSharedMutex first and mutex_ second; code holding mutex_ must not call the
    // static functions, or the two orders could deadlock.
    if (gShared) gShared->synchronize();
}

Keychain::~Keychain() {
    if (retry_) retry_->invalidate();
}

std::optional<QString> Keychain::value(const QString& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.constFind(key);
    if (it == values_.constEnd()) return std::nullopt;
    return it->toString();
}

bool Keychain::setValue(const QString& key, const QString& value) {
    std::lock_guard lock(mutex_);
    // An unchanged value costs no write unless an earlier one is still owed.
    if (values_.value(key) == value && values_.contains(key)) return !dirty_ || persistLocked();
    values_.insert(key, value);
    return persistLocked();
}

bool Keychain::remove(const QString& key) {
    std::lock_guard lock(mutex_);
    // Removing an absent key is no failure: the answer is true unless an owed write fails again.
    if (values_.remove(key) == 0) return !dirty_ || persistLocked();
    return persistLocked();
}

}  // namespace platform
