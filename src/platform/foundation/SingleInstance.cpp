#include "SingleInstance.h"

#include <QtCore/QLockFile>

#include <memory>
#include <mutex>

#include "Paths.h"

namespace platform::SingleInstance {
namespace {
std::mutex gLockMutex;
std::unique_ptr<QLockFile> gLock;
}  // namespace

QString lockFilePath() { return Paths::root() + QStringLiteral("/pellion.lock"); }

bool acquire(QString* message) {
    std::lock_guard guard(gLockMutex);
    if (gLock) return true;
    auto lock = std::make_unique<QLockFile>(lockFilePath());
    // Never taken over by age: a lock whose process is gone is found stale by its process id.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        gLock = std::move(lock);
        return true;
    }
    if (message) {
        qint64 pid = 0;
        QString host, app;
        lock->getLockInfo(&pid, &host, &app);
        *message = lock->error() == QLockFile::LockFailedError
                       ? QStringLiteral("Pellion is already running with the data folder %1 "
                                        "(process %2).")
                             .arg(Paths::root())
                             .arg(pid)
                       : QStringLiteral("Cannot lock the data folder %1.").arg(Paths::root());
    }
    return false;
}

void release() {
    std::lock_guard guard(gLockMutex);
    gLock.reset();
}

}  // namespace platform::SingleInstance
