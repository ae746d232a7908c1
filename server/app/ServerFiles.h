#pragma once
// A file the server writes whole or not at all (uploaded avatars, chat media, crash logs, the
// registrar's tables). The bytes go to a temporary file beside the target; the write, the flush
// and the sync to the disk are each checked before it replaces the target, so that a full disk
// never leaves an empty file behind an answer of success (a small write waits in a buffer until
// the flush, and a failure there would otherwise pass unseen). On a failure the old file stays.
#include <QtCore/QByteArray>
#include <QtCore/QFileDevice>
#include <QtCore/QString>

namespace pserver {

struct WholeFileWrite {
    QFileDevice::Permissions permissions = {};  // the new file's, when given
    qint64 mtimeSecs = 0;                       // its modification time, when given
};

bool writeWhole(const QString& path, const QByteArray& content, const WholeFileWrite& how = {},
                QString* error = nullptr);

}  // namespace pserver
