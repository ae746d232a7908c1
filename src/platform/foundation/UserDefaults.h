#pragma once
// The user-defaults store: typed values by key with the phone platform's read rules, kept in
// one file under the app's data folder. Thread-safe.
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <memory>
#include <mutex>
#include <optional>

namespace platform {

class Timer;

class UserDefaults {
public:
    // The shared store of the current data root.
    static UserDefaults& standard();
    // Drops the shared store and reads it again from the current data root (tests set a new
    // PELLION_HOME per test).
    static void reloadStandard();

    explicit UserDefaults(QString filePath);
    ~UserDefaults();

    // An invalid QVariant when the key is missing.
    QVariant objectForKey(const QString& key) const;
    // A stored text, or the text of a stored number; nothing for a missing key or another kind.
    std::optional<QString> stringForKey(const QString& key) const;
    std::optional<QVariantList> arrayForKey(const QString& key) const;
    std::optional<QVariantMap> dictionaryForKey(const QString& key) const;
    std::optional<QStringList> stringArrayForKey(const QString& key) const;
    QByteArray dataForKey(const QString& key) const;
    // Missing keys and values of another kind read as 0 / NO; texts convert by their
    // leading number ("5" is 5, "YES" and "true" are YES).
    qint64 integerForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;
    float floatForKey(const QString& key) const;
    bool boolForKey(const QString& key) const;
    bool contains(const QString& key) const;

    // An invalid (nil) value removes the key.
    void setObject(const QVariant& value, const QString& key);
    void setInteger(qint64 value, const QString& key);
    void setDouble(double value, const QString& key);
    void setFloat(float value, const QString& key);
    void setBool(bool value, const QString& key);
    void removeObjectForKey(const QString& key);

    QVariantMap dictionaryRepresentation() const;
    // Writes pending changes to the file now; false when the write failed (a full disk): the
    // changes stay pending, the file keeps what it held, and the write is tried again with the
    // next change, after kRetryMs, and at the quit.
    bool synchronize();
    static constexpr qint64 kRetryMs = 30000;
    QString filePath() const { return path_; }

    // While a hold lives, changes stay in memory and the file is written once the last hold
    // ends (a launch holds the writes until its first screen has painted: a write syncs the
    // disk, which on a busy disk took longer than building the screen). synchronize(), the
    // quit and the store's end still write at once.
    class SaveHold;
    [[nodiscard]] std::shared_ptr<SaveHold> holdSaves();

private:
    void load();
    void scheduleSave();
    bool saveLocked();
    void scheduleRetry();

    QString path_;
    mutable std::mutex mutex_;
    QVariantMap values_;
    bool dirty_ = false;
    bool savePending_ = false;
    int holds_ = 0;
    std::shared_ptr<bool> alive_;
    std::shared_ptr<Timer> retry_;
};

class UserDefaults::SaveHold {
public:
    SaveHold(UserDefaults* defaults, std::weak_ptr<bool> alive) : defaults_(defaults), alive_(std::move(alive)) {}
    ~SaveHold();
    SaveHold(const SaveHold&) = delete;
    SaveHold& operator=(const SaveHold&) = delete;

private:
    UserDefaults* defaults_;
    std::weak_ptr<bool> alive_;
};

}  // namespace platform
