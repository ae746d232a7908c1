#pragma once
// Schema versions of the SQL databases (the main database and the per-user database): the
// version lives in `PRAGMA user_version`, and a file is brought up one version at a time,
// each step together with its new version number in one transaction.
#include <QtCore/QString>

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

}  // namespace DBMigration
