#pragma once
// The app's folders under its data root: QStandardPaths::AppDataLocation, or PELLION_HOME
// when that is set. Each folder is created on first use.
#include <QtCore/QString>

namespace platform::Paths {

QString root();
QString documents();           // <root>/Documents
QString library();             // <root>/Library
QString caches();              // <root>/Library/Caches
QString applicationSupport();  // <root>/Library/Application Support
QString preferences();         // <root>/Library/Preferences
QString temporary();           // <root>/tmp

// The source tree the program was built from, and its resources folder ($PELLION_RESOURCES_DIR
// when that is set). The program runs from its build folder and reads its resources in place.
// Only one small source file knows the tree's path, so that the path reaches no other object
// file and a second clone's build can reuse the compiler cache of the first.
QString sourceTree();
QString resources();

// Reduces a name that came from outside (server, peer) to a safe base name: no
// separators, no "..", no leading dot, no control characters. Empty when nothing is left.
QString safeFileName(const QString& name);

// The name a cache folder stores a file under: safeFileName of it, or the MD5 of the whole name
// when nothing safe is left or the result is too long for a file name (addresses can be).
QString cacheFileName(const QString& name);

// Whether path, after resolving links and "..", lies inside dir (itself excluded). A path that
// does not exist yet is judged by its folder.
bool isInside(const QString& dir, const QString& path);

// Whether an id from outside may become part of a file name or a settings key: letters, digits,
// '_' and '-' only, nothing else (no trailing newline either).
bool isSafeId(const QString& id);

}  // namespace platform::Paths
