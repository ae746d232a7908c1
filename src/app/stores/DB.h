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

    static QString filePath();
    // The twenty tables in the order they are created.
    static const QStringList& tableNames();
    // The tables that maintenance value 2 empties, in order.
    static const QStringList& tablesEmptiedByMaintenance();
    // The schema version (PRAGMA user_version) an opened file is brought up to.
    static int schemaVersion();
};
