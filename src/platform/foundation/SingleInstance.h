#pragma once
// One app process per data folder: two processes writing the same stores would clash on
// every unique key and hold each other's write locks. The lock is a file in the data root
// that the system frees when its process ends, however it ends.
#include <QtCore/QString>

namespace platform::SingleInstance {

// Takes the data folder's lock for the life of the process; false when another running
// process holds it (then `message`, when given, says so for the user). Calling it again
// after a success answers true.
bool acquire(QString* message = nullptr);
// Lets the lock go (tests; the process's end does it too).
void release();
// The lock file's path in the current data root.
QString lockFilePath();

}  // namespace platform::SingleInstance
