#pragma once
// A file written whole or not at all. The bytes go to a temporary file beside the target;
// commit() flushes them, syncs them to the disk and checks that every step took before the
// temporary file replaces the target. A write that did not reach the disk (a full disk among
// them: a small write sits in a buffer until the flush, and its failure there would otherwise
// pass unseen) leaves the old file as it was and answers false. A store that keeps its content
// to write it again later (Options::kept) has a full or failing disk told to the user with the
// stores' one notice, once until such a write gets through again; other callers tell their own
// failure (a picture not saved, a cache that stays cold).
#include <QtCore/QFileDevice>
#include <QtCore/QSaveFile>
#include <QtCore/QString>

#include <functional>

namespace platform {

// Posted on the main thread when a save first meets a full or failing disk (the object
// store, the databases and whole files all tell it); told again only after a save got
// through. user-info "error": what failed.
inline const QString kDiskFullNotification = QStringLiteral("ObjectStoreDiskFull");

struct WholeFileOptions {
    QFileDevice::Permissions permissions = {};  // the new file's, when given
    bool kept = false;                          // the caller keeps the content for a later write
};

class WholeFile {
public:
    using Options = WholeFileOptions;

    explicit WholeFile(const QString& path, Options options = {});
    ~WholeFile();
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // Opens the temporary file.
    bool open();
    // Where the content goes (a stream may write to it); its failures are seen by commit().
    QIODevice& device() { return file_; }
    bool write(const QByteArray& data);
    // Puts the file in place when every write, the flush and the sync took; otherwise drops
    // the temporary file, keeps the old one and answers false.
    bool commit();
    // Drops what was written; the old file stays.
    void cancel();
    // What failed, for a log line.
    QString errorString() const { return error_; }

    // The whole content in one call.
    static bool write(const QString& path, const QByteArray& data, Options options = {}, QString* error = nullptr);
    // The content made by `fill` on the file's device; fill answers false for a failure of its own.
    static bool write(const QString& path, const std::function<bool(QIODevice&)>& fill, Options options = {},
                      QString* error = nullptr);

private:
    bool fail(int error, const QString& what);

    QSaveFile file_;
    Options options_;
    QString error_;
    bool failed_ = false;
};

}  // namespace platform
