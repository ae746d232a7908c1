#include "SingleInstance.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "Paths.h"

namespace platform::SingleInstance {
namespace {
std::mutex gLockMutex;
int gLockFd = -1;

// The holder's process id, as the file says (an older build wrote its id on the first line
// too); 0 when unreadable.
qint64 holderOf(int fd) {
    char text[64] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return 0;
    return QByteArray(text, int(n)).split('\n').value(0).trimmed().toLongLong();
}
}  // namespace

QString lockFilePath() { return Paths::root() + QStringLiteral("/pellion.lock"); }

// An advisory lock on the file (flock), which the system lets go when the process ends however
// it ends, so a lock is never stale. The file keeps the holder's process id for the message and
// stays when the lock goes: removing it could let a second process lock a file no longer in the
// folder. Nothing in it needs to survive a power cut: it is written without a sync.
bool acquire(QString* message) {
    std::lock_guard guard(gLockMutex);
    if (gLockFd >= 0) return true;
    const QByteArray path = QFile::encodeName(lockFilePath());
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (message) *message = QStringLiteral("Cannot lock the data folder %1.").arg(Paths::root());
        return false;
    }
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const bool held = errno == EWOULDBLOCK;
        if (message) {
            *message = held ? QStringLiteral("Pellion is already running with the data folder %1 "
                                             "(process %2).")
                                  .arg(Paths::root())
                                  .arg(holderOf(fd))
                            : QStringLiteral("Cannot lock the data folder %1.").arg(Paths::root());
        }
        ::close(fd);
        return false;
    }
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    // Without the id the lock holds all the same; only a refused process's message lacks it.
    // Written over the last holder's id, and the file cut only when that was longer: emptying
    // the file first frees its block and writes a new one, a journal commit (half a
    // millisecond) on every start.
    struct stat held {};
    [[maybe_unused]] const bool written =
        ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) == pid.size() && ::fstat(fd, &held) == 0 &&
        (held.st_size <= pid.size() || ::ftruncate(fd, pid.size()) == 0);
    gLockFd = fd;
    return true;
}

void release() {
    std::lock_guard guard(gLockMutex);
    if (gLockFd < 0) return;
    ::close(gLockFd);  // closing the last descriptor lets the lock go
    gLockFd = -1;
}

}  // namespace platform::SingleInstance
