#include "WholeFile.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <sys/statvfs.h>
#include <unistd.h>

#include "NotificationCenter.h"

Q_LOGGING_CATEGORY(lcWholeFile, "pellion.files")

namespace platform {
namespace {

// The user has heard of a full disk from a file write; told again after one got through.
std::atomic<bool> gDiskTroubleTold = false;

bool isDiskTrouble(int error) { return error == ENOSPC || error == EDQUOT || error == EIO; }

// The error a buffered write met may be long overwritten when its failure comes to light: the
// file system of the folder then says whether it has room left.
bool folderHasNoRoom(const QString& path) {
    struct statvfs disk {};
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    return ::statvfs(folder.constData(), &disk) == 0 && disk.f_bavail == 0;
}

}  // namespace

WholeFile::WholeFile(const QString& path, Options options) : file_(path), options_(options) {}

WholeFile::~WholeFile() {
    if (file_.isOpen()) file_.cancelWriting();
}

bool WholeFile::open() {
    errno = 0;
    if (!file_.open(QIODevice::WriteOnly)) return fail(errno, file_.errorString());
    if (options_.permissions) file_.setPermissions(options_.permissions);
    return true;
}

bool WholeFile::write(const QByteArray& data) {
    errno = 0;
    if (file_.write(data) != data.size()) return fail(errno, file_.errorString());
    return true;
}

bool WholeFile::fail(int error, const QString& what) {
    if (!failed_) {
        failed_ = true;
        error_ = what.isEmpty() ? QString::fromLocal8Bit(std::strerror(error)) : what;
        const bool diskTrouble = isDiskTrouble(error) || folderHasNoRoom(file_.fileName());
        if (options_.kept && diskTrouble && !gDiskTroubleTold.exchange(true)) {
            NotificationCenter::defaultCenter().postOnMain(kDiskFullNotification, QVariant(),
                                                           {{QStringLiteral("error"), error_}});
        }
    }
    return false;
}

bool WholeFile::commit() {
    if (!file_.isOpen()) return fail(0, error_.isEmpty() ? QStringLiteral("not open") : error_);
    // QSaveFile's own commit flushes inside its close and does not look at the result: a write
    // that fit its buffer and failed at the flush would put an empty file in place.
    errno = 0;
    if (!failed_ && !file_.flush()) fail(errno, file_.errorString());
    // A write the buffer passed on earlier may have failed unanswered.
    if (!failed_ && (file_.error() == QFileDevice::WriteError || file_.error() == QFileDevice::ResourceError))
        fail(0, file_.errorString());
    if (!failed_ && ::fdatasync(file_.handle()) != 0) {
        const int error = errno;
        fail(error, QString::fromLocal8Bit(std::strerror(error)));
    }
    if (failed_) {
        file_.cancelWriting();
        file_.commit();  // drops the temporary file
        qCWarning(lcWholeFile).noquote() << "not written, the old file is kept:" << file_.fileName() << error_;
        return false;
    }
    errno = 0;
    if (!file_.commit()) return fail(errno, file_.errorString());
    if (options_.kept) gDiskTroubleTold = false;
    return true;
}

void WholeFile::cancel() {
    if (!file_.isOpen()) return;
    file_.cancelWriting();
    file_.commit();
}

bool WholeFile::write(const QString& path, const QByteArray& data, Options options, QString* error) {
    return write(path, [&data](QIODevice& device) { return device.write(data) == data.size(); }, options, error);
}

bool WholeFile::write(const QString& path, const std::function<bool(QIODevice&)>& fill, Options options,
                      QString* error) {
    WholeFile file(path, options);
    bool ok = file.open();
    if (ok && !fill(file.device())) {
        // A write the buffer refused is the file's failure; anything else is the caller's.
        ok = file.fail(file.file_.error() != QFileDevice::NoError ? errno : 0,
                       file.file_.error() != QFileDevice::NoError ? file.file_.errorString()
                                                                   : QStringLiteral("the content could not be made"));
        file.cancel();
    }
    ok = ok && file.commit();
    if (!ok && error) *error = file.errorString();
    return ok;
}

}  // namespace platform
