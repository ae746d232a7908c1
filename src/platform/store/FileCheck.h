#pragma once
// The check of a SQLite file before a store uses it. A damaged file (not a database, cut
// short, pages that do not add up) would open "successfully" and then fail every statement
// until the user signs out; it is renamed aside instead ("<name>.damaged-<time>", kept for
// inspection) so that the store makes a new one from its schema. What the server holds of
// the user's data comes back with the next sync. The header and the schema are read at every
// open; every page only when the file's last use ended while it was open (a journal left
// beside it), so that a start does not grow with the file.
#include <QtCore/QString>

struct sqlite3;

namespace platform::store {

// False for a missing file or a sound one; true when the file was damaged and has been
// moved aside with its journal (a warning is logged). A file that is only locked by
// another connection is not damaged.
bool setAsideIfDamaged(const QString& path);

// The same check on the connection a store has just opened on `path`, before anything else
// ran on it: the check reads the file's schema once for both (a connection of its own read
// it a second time, on the path to the first screen). When the file is damaged the
// connection is closed (`*db` is then null), the file is moved aside as above and true is
// answered: the caller opens the path again (a new file, unless it could not be moved).
bool setAsideIfDamaged(const QString& path, sqlite3** db);

}  // namespace platform::store
