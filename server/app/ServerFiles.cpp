#include "ServerFiles.h"

#include <QtCore/QSaveFile>

#include <cerrno>
#include <cstring>

#include <sys/time.h>
#include <unistd.h>

namespace pserver {

bool writeWhole(const QString& path, const QByteArray& content, const WholeFileWrite& how, QString* error) {
    QSaveFile f(path);
    const auto fail = [&](const QString& what) {
        if (error) *error = what;
        f.cancelWriting();
        return false;
    };
    if (!f.open(QIODevice::WriteOnly)) return fail(f.errorString());
    if (how.permissions) f.setPermissions(how.permissions);
    if (f.write(content) != content.size() || !f.flush()) return fail(f.errorString());
    if (::fdatasync(f.handle()) != 0) return fail(QString::fromLocal8Bit(strerror(errno)));
    // The time goes on the temporary file, so a reader never sees the new content with an old
    // time.
    if (how.mtimeSecs > 0) {
        const struct timeval times[2] = {{time_t(how.mtimeSecs), 0}, {time_t(how.mtimeSecs), 0}};
        ::futimes(f.handle(), times);
    }
    if (!f.commit()) {
        if (error) *error = f.errorString();
        return false;
    }
    return true;
}

}  // namespace pserver
