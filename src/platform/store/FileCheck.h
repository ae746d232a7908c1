#pragma once
// The check of a SQLite file before a store uses it. A damaged file (not a database, cut
// short, pages that do not add up) would open "successfully" and then fail every statement
// until the user signs out; it is renamed aside instead ("<name>.damaged-<time>", kept for
// inspection) so that the store makes a new one from its schema. What the server holds of
// the user's data comes back with the next sync.
#include <QtCore/QString>

namespace platform::store {

// False for a missing file or a sound one; true when the file was damaged and has been
// moved aside with its journal (a warning is logged). A file that is only locked by
// another connection is not damaged.
bool setAsideIfDamaged(const QString& path);

}  // namespace platform::store
