#pragma once
// The main database "Pellion.sqlite" in the caches folder: one file for every user of the
// device, each row carrying its owner's uid. DB owns the one open handle: it opens the file,
// applies a pending maintenance request, creates the twenty tables that are missing, and
// closes or deletes the file.
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

class DBConnection;

class DB {
public:
    // The open handle; opens and prepares the file when none is open.
    static std::shared_ptr<DBConnection> getInstance();
    // Closes the handle and forgets it.
    static void close();
    // close, then deletes the file; always YES.
    static bool deleteDBFile();
    // Empties every table but the call log, which only this device holds (all the rest comes
    // back from the server at the next login): what a logout leaves. All tables or none: false,
    // the file as it was and a full disk told to the user, when it could not.
    [[nodiscard]] static bool emptyAllButTheCallLog();
    // The maintenance value ("ManageDataBase" of the configuration file) that asks the next
    // opening of the file for emptyAllButTheCallLog (a sign-out's emptying the disk refused);
    // it stays until the emptying gets through.
    static constexpr int kMaintenanceEmptyAllButTheCallLog = 4;

    static QString filePath();
    // The twenty tables in the order they are created.
    static const QStringList& tableNames();
    // The tables that maintenance value 2 empties, in order.
    static const QStringList& tablesEmptiedByMaintenance();
    // The schema version (PRAGMA user_version) an opened file is brought up to.
    static int schemaVersion();

    // A write of the app's own tables (this file or the user's) failed with `failure` (an
    // SQLite result code): a full or failing disk is told to the user with the object store's
    // notice, once, until a write gets through again (diskTroubleOver). Other failures are
    // not the user's to mend and are not told.
    static void tellDiskTrouble(int failure, const QString& error);
    static void diskTroubleOver();
};
