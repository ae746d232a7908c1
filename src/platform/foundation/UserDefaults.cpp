/*
 * Keeps a map of typed values in memory and writes it whole to one file. The getters copy a value
 * out under the store's mutex and convert it afterwards; the setters end in setObject(), which
 * marks the map dirty and queues one write on the main loop. Holds put queued writes off, and a
 * failed write leaves the map dirty and starts a retry timer. Queued tasks carry a weak reference
 * to alive_, so they do nothing once the store is gone. A second mutex guards the shared store's
 * pointer and is taken before the store's own.
 */
#include "UserDefaults.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDataStream>
#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>

#include "Dispatch.h"
#include "Paths.h"
#include "TextValue.h"
#include "WholeFile.h"

Q_LOGGING_CATEGORY(lcDefaults, "pellion.defaults")

namespace platform {
namespace {
std::mutex gStandardMutex;
std::unique_ptr<UserDefaults> gStandard;
constexpr quint32 kFileMagic = 0x504e5544;  // "PNUD"
constexpr quint32 kFileVersion = 1;
}  // namespace

UserDefaults& UserDefaults::standard() {
    std::lock_guard lock(gStandardMutex);
    if (!gStandard) {
        gStandard = std::make_unique<UserDefaults>(Paths::preferences() +
                                                   QStringLiteral("/UserDefaults.dat"));
        if (auto* app = QCoreApplication::instance()) {
            // The handler captures no store but looks up gStandard when it runs, so after
            // reloadStandard() it writes the store that is current at the quit.
            QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] {
                std::lock_guard lock(gStandardMutex);
                if (gStandard) gStandard->synchronize();
            });
        }
    }
    return *gStandard;
}

// References obtained from standard() before this call dangle afterwards. The next standard() call
// builds a store from the preferences path as it is then.
void UserDefaults::reloadStandard() {
    std::lock_guard lock(gStandardMutex);
    if (gStandard) gStandard->synchronize();
    gStandard.reset();
}

UserDefaults::UserDefaults(QString filePath) : path_(std::move(filePath)), alive_(std::make_shared<bool>(true)) {
    load();
}

UserDefaults::~UserDefaults() {
    // Writes even while a hold lives. The timer is stopped after this, not before, because a
    // failed write here may have just started one.
    synchronize();
    if (retry_) retry_->invalidate();
}

void UserDefaults::load() {
    QFile f(path_);
    // A file that cannot be opened, as on a first run, leaves the store empty.
    if (!f.open(QIODevice::ReadOnly)) return;
    QDataStream in(&f);
    // Must match the version set in saveLocked(), since it fixes how the values are encoded.
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0, version = 0;
    in >> magic >> version;
    if (magic != kFileMagic || version != kFileVersion) {
        qCWarning(lcDefaults) << "ignoring unreadable defaults file" << path_;
        return;
    }
    // Read into a local map first, so a file that breaks off halfway leaves values_ empty instead
    // of partly filled.
    QVariantMap values;
    in >> values;
    if (in.status() != QDataStream::Ok) {
        qCWarning(lcDefaults) << "defaults file is damaged" << path_;
        return;
    }
    values_ = std::move(values);
}

// The caller holds mutex_. Holds are not looked at here: the queued tasks test holds_ themselves,
// which lets synchronize() write in spite of one.
bool UserDefaults::saveLocked() {
    if (!dirty_) return true;
    QString error;
    const bool written = WholeFile::write(
        path_,
        [this](QIODevice& device) {
            QDataStream out(&device);
            out.setVersion(QDataStream::Qt_6_4);
            out << kFileMagic << kFileVersion << values_;
            // Hands an encoding or device error on to the writer, so that a partly streamed map
            // counts as a failed write.
            return out.status() == QDataStream::Ok;
        },
        {.permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner, .kept = true}, &error);
    if (!written) {
        // The values stay changed in memory and the old file stays whole: the next change, the
        // quit or the retry below writes them all.
        qCWarning(lcDefaults) << "could not write defaults file" << path_ << error;
        scheduleRetry();
        return false;
    }
    // Cleared only after a successful write, so a failure leaves the work for a later attempt.
    dirty_ = false;
    return true;
}

// Runs with mutex_ held, from saveLocked(). One valid timer is enough, as its write covers
// whatever has changed by then.
void UserDefaults::scheduleRetry() {
    if (retry_ && retry_->isValid()) return;
    std::weak_ptr<bool> alive = alive_;
    retry_ = runOnMainAfter(kRetryMs, [this, alive] {
        // Tested before the lock because the mutex is a member of the store and goes with it.
        if (alive.expired()) return;
        std::lock_guard lock(mutex_);
        if (dirty_ && holds_ == 0) saveLocked();
    });
}

bool UserDefaults::synchronize() {
    std::lock_guard lock(mutex_);
    return saveLocked();
}

void UserDefaults::scheduleSave() {
    // Called with the mutex held: many writes in a row cost one file write on the main loop.
    dirty_ = true;
    // dirty_ is set before this return, which is how the end of the last hold knows that there is
    // something to write.
    if (savePending_ || holds_ > 0) return;
    savePending_ = true;
    std::weak_ptr<bool> alive = alive_;
    // The task must run after this call returns, not inside it: the mutex is held here and the
    // task takes it again.
    runOnMain([this, alive] {
        if (alive.expired()) return;
        std::lock_guard lock(mutex_);
        // Cleared before the write and whatever the holds say, so a later change can queue a new
        // task.
        savePending_ = false;
        // Asked for before a hold began: the hold's end asks again.
        if (holds_ == 0) saveLocked();
    });
}

// holds_ counts calls, not copies of the pointer: copies share one SaveHold, which gives its count
// back once, when the last copy goes.
std::shared_ptr<UserDefaults::SaveHold> UserDefaults::holdSaves() {
    std::lock_guard lock(mutex_);
    ++holds_;
    return std::make_shared<SaveHold>(this, alive_);
}

UserDefaults::SaveHold::~SaveHold() {
    // The store may have been dropped meanwhile (its end wrote what was pending).
    if (alive_.expired()) return;
    std::lock_guard lock(defaults_->mutex_);
    // Queues the write rather than doing it here, so ending a hold does not wait for the disk.
    if (--defaults_->holds_ == 0 && defaults_->dirty_) defaults_->scheduleSave();
}

QVariant UserDefaults::objectForKey(const QString& key) const {
    std::lock_guard lock(mutex_);
    return values_.value(key);
}

bool UserDefaults::contains(const QString& key) const {
    std::lock_guard lock(mutex_);
    return values_.contains(key);
}

std::optional<QString> UserDefaults::stringForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    if (TextValue::isText(v)) return v.toString();
    if (TextValue::isNumber(v)) return TextValue::numberText(v);
    return std::nullopt;
}

std::optional<QVariantList> UserDefaults::arrayForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    if (v.typeId() == QMetaType::QVariantList) return v.toList();
    // A value set as a QStringList keeps that type in the map, so it is accepted beside the
    // general list.
    if (v.typeId() == QMetaType::QStringList) return v.toList();
    return std::nullopt;
}

std::optional<QStringList> UserDefaults::stringArrayForKey(const QString& key) const {
    const auto list = arrayForKey(key);
    if (!list) return std::nullopt;
    QStringList out;
    for (const QVariant& v : *list) {
        // One element that is not text rejects the whole list; numbers in it are not converted.
        if (!TextValue::isText(v)) return std::nullopt;
        out << v.toString();
    }
    return out;
}

std::optional<QVariantMap> UserDefaults::dictionaryForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    if (v.typeId() == QMetaType::QVariantMap) return v.toMap();
    return std::nullopt;
}

QByteArray UserDefaults::dataForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

qint64 UserDefaults::integerForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    if (TextValue::isNumber(v)) {
        // The cast cuts toward zero, so 2.7 reads as 2; QVariant's own conversion would round it
        // to 3.
        return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float ? qint64(v.toDouble())
                                                                                 : v.toLongLong();
    }
    if (TextValue::isText(v)) return TextValue::integerValue(v.toString());
    return 0;
}

double UserDefaults::doubleForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    if (TextValue::isNumber(v)) return v.toDouble();
    if (TextValue::isText(v)) return TextValue::doubleValue(v.toString());
    return 0.0;
}

float UserDefaults::floatForKey(const QString& key) const { return float(doubleForKey(key)); }

bool UserDefaults::boolForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    // Compared as a double so that fractions count: a stored 0.5 is true, though integerForKey()
    // reads it as 0.
    if (TextValue::isNumber(v)) return v.typeId() == QMetaType::Bool ? v.toBool() : v.toDouble() != 0.0;
    if (TextValue::isText(v)) return TextValue::boolValue(v.toString());
    return false;
}

void UserDefaults::setObject(const QVariant& value, const QString& key) {
    std::lock_guard lock(mutex_);
    if (!value.isValid() || value.typeId() == QMetaType::Nullptr) {
        // Removing a key that is not there changes nothing, so no write is queued.
        if (values_.remove(key) == 0) return;
    } else {
        // The same value again (every launch writes its keys and restores others) changes
        // nothing on disk: no file write, no sync to wait for.
        const auto it = values_.constFind(key);
        // The type is compared as well because QVariant can find numbers of different types equal:
        // a qint64 5 over a stored double 5.0 is a change and gets saved.
        if (it != values_.constEnd() && it->typeId() == value.typeId() && *it == value) return;
        values_.insert(key, value);
    }
    scheduleSave();
}

void UserDefaults::setInteger(qint64 value, const QString& key) { setObject(QVariant::fromValue(value), key); }
void UserDefaults::setDouble(double value, const QString& key) { setObject(value, key); }
// Stored as a double, so a float reads back with the type that setDouble() leaves.
void UserDefaults::setFloat(float value, const QString& key) { setObject(double(value), key); }
void UserDefaults::setBool(bool value, const QString& key) { setObject(value, key); }
void UserDefaults::removeObjectForKey(const QString& key) { setObject(QVariant(), key); }

QVariantMap UserDefaults::dictionaryRepresentation() const {
    std::lock_guard lock(mutex_);
    // The copy is a snapshot: later changes to the store do not show in it.
    return values_;
}

}  // namespace platform
