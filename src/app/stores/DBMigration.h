#pragma once
// Schema versions of the SQL databases (the main database and the per-user database): the
// version lives in `PRAGMA user_version`, and a file is brought up one version at a time,
// each step together with its new version number in one transaction.
#include <QtCore/QString>
#include <QtCore/QtGlobal>

#include <functional>

class DBConnection;

namespace DBMigration {

// The file's `user_version`; -1 when it cannot be read.
int userVersion(DBConnection& db);

// Runs step(db, v) for every version v above the file's, up to `latest`, each in its own
// transaction that also sets user_version to v. False (logged, naming `what`) when a step
// failed: the file stays at the last version reached, and the next open tries again. A
// file of a newer version than `latest` (a newer app's) is left as it is.
bool upgrade(DBConnection& db, int latest, const std::function<bool(DBConnection&, int)>& step,
             const QString& what);

// Makes the file hold every table, index and column of the schema written as SQL (run
// against an empty in-memory database to read it): missing tables and indexes are created,
// missing columns added with their type and default. Nothing is removed or retyped. A column
// that cannot be added to a table that has rows (part of the key, NOT NULL without a
// default) is logged and left out.
bool addMissingSchema(DBConnection& db, const QString& schemaSql);

// When a file whose schema step failed (a full disk, mostly) is tried again. Not at every use:
// a step can build an index over every row of a table (a quarter of a second for a long call
// log), on the thread of the use, mostly the main one. The next use tries again once the file
// system holding the file has room it did not have at the failed try, or kRetryMs after it.
// Not thread-safe: its owner's lock guards it.
class SchemaRetry {
public:
    static constexpr qint64 kRetryMs = 30000;
    // Room freed on the file system since the failed try that makes the next use try again
    // (a few pages more than a full disk's jitter).
    static constexpr qint64 kRoomBackBytes = 256 * 1024;

    // A try at the file of `path` failed.
    void failed(const QString& path);
    // The file is current, or a new one is opened: its next use tries at once.
    void reset() { failed_ = false; }
    // Whether a use of the file at `path` tries again now.
    bool due(const QString& path) const;

private:
    bool failed_ = false;
    qint64 failedAtMs_ = 0;
    qint64 roomAtFailure_ = -1;  // -1 when the file system could not be asked
};

}  // namespace DBMigration
