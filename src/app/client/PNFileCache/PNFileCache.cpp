/*
 * Maps names to paths in the signed-in user's folder and stores, finds, lists and deletes files
 * there. Paths are built on getCacheDirectory, which asks for the uid on each call, so nothing
 * here has to be reset when the account changes. Writing, deleting and looking up a message's file
 * all pass isInsideCache first. The photo library scan is separate: it runs in a pool and hands
 * its records to the main thread in batches.
 */
#include "client/PNFileCache/PNFileCache.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>

#include <mutex>

#include "stores/Message.h"
#include "client/GetData/GetData.h"
#include "foundation/Clock.h"
#include "foundation/Digest.h"
#include "foundation/Dispatch.h"
#include "foundation/Paths.h"
#include "foundation/WholeFile.h"

Q_LOGGING_CATEGORY(lcFileCache, "pellion.filecache")

namespace {

// Guards gPhotoDirForTesting, which is held just long enough to copy or assign the string.
std::mutex gPhotoDirMutex;
QString gPhotoDirForTesting;

QDateTime creationTime(const QFileInfo& info) {
    // Some file systems record no birth time; Qt then returns an invalid date, and the last change
    // stands in for it.
    const QDateTime born = info.birthTime();
    return born.isValid() ? born : info.lastModified();
}

}  // namespace

// ---- PNFileData ----

PNFileData PNFileData::fileDataWithFilePath(const QString& path) {
    PNFileData d;
    d.filePath = path;
    d.fileName = QFileInfo(path).fileName();
    d.fileUrl = QUrl::fromLocalFile(path);
    const QFileInfo info(path);
    // A missing file still gives a record with its path, name and URL, but with size 0 and an
    // invalid time.
    if (info.exists()) {
        d.fileSize = info.size();
        d.fileTime = creationTime(info);
    }
    return d;
}

PNFileData PNFileData::fileDataWithAsset(const QString& assetPath) {
    PNFileData d;
    const QFileInfo info(assetPath);
    d.fileName = info.fileName();
    // Only assetUrl is set for a library picture; filePath and fileUrl stay empty, unlike in a
    // record from fileDataWithFilePath.
    d.assetUrl = QUrl::fromLocalFile(assetPath);
    if (info.exists()) {
        d.fileSize = info.size();
        d.fileTime = creationTime(info);
    }
    return d;
}

QString PNFileData::fileSizeStr() const {
    const double s = double(fileSize);
    constexpr double kKB = 1024.0, kMB = kKB * 1024, kGB = kMB * 1024;
    // The comparisons are strict, so exactly one unit falls through to the smaller one: 1024 bytes
    // prints as "1024 btye", 1536 as "1.5 KB", and 1048576 as "1024.0 KB".
    if (s / kGB > 1) return QString::asprintf("%.1f GB", s / kGB);
    if (s / kMB > 1) return QString::asprintf("%.1f MB", s / kMB);
    if (s / kKB > 1) return QString::asprintf("%.1f KB", s / kKB);
    return QString::asprintf("%lld btye", static_cast<long long>(fileSize));
}

double PNFileData::fileSizeToMB() const { return double(fileSize) / 1048576.0; }

// ---- PNFileCache ----

QString PNFileCache::getCurrentTimeString() {
    return platform::now().toString(QStringLiteral("yyyyMMddHHmmss"));
}

QString PNFileCache::getCacheDirectory() {
    const QString uid = GetData::data().myUid();
    // The uid becomes a path component, so it is checked before it is joined; the empty result is
    // what callers test for.
    if (!platform::Paths::isSafeId(uid)) return {};
    const QString dir = platform::Paths::caches() + QStringLiteral("/FileCache/") + uid;
    // Creates missing parents too and does nothing when the folder exists, so it can run on every
    // call.
    QDir().mkpath(dir);
    return dir;
}

bool PNFileCache::fileExistsAtPath(const QString& path) { return QFileInfo::exists(path); }

QString PNFileCache::getFilePath(const QString& name) {
    const QString dir = getCacheDirectory();
    if (dir.isEmpty()) return {};
    return dir + u'/' + platform::Paths::cacheFileName(name);
}

QString PNFileCache::getMessageFilePath(const QString& messageId, const QString& fileName) {
    // An MD5 in hex has only digits and the letters a to f, so any id gives a usable prefix, and
    // the same id gives the same one each time.
    const QString id = platform::Paths::isSafeId(messageId) ? messageId : platform::Digest::md5Hex(messageId);
    return getFilePath(id + u'_' + fileName);
}

QString PNFileCache::existingMessageFile(const Message& message) {
    // Order matters: the per-message file is tried first, so a cached file that merely shares the
    // name is used only when the message has none of its own.
    QStringList candidates{getMessageFilePath(message.messageId, message.textContent)};
    // What the user sent himself went out from the cache under its own name.
    if (message.isMyMessage) candidates << getFilePath(message.textContent);
    for (const QString& path : candidates) {
        // isFile rules out a folder of that name, and isInsideCache a link that leads out of the
        // cache.
        if (!path.isEmpty() && QFileInfo(path).isFile() && isInsideCache(path)) return path;
    }
    return {};
}

bool PNFileCache::isInsideCache(const QString& path) {
    const QString dir = getCacheDirectory();
    return !dir.isEmpty() && platform::Paths::isInside(dir, path);
}

bool PNFileCache::createFileByName(const QString& name, const QByteArray& data) {
    const QString path = getFilePath(name);
    if (path.isEmpty() || !isInsideCache(path)) return false;
    // Written aside and renamed, so a reader never sees half a file.
    return platform::WholeFile::write(path, data);
}

bool PNFileCache::deleteFileByName(const QString& name) {
    const QString path = getFilePath(name);
    if (path.isEmpty() || !isInsideCache(path)) return false;
    QFile file(path);
    // Removing a file that does not exist also lands here: it is logged and reported as false.
    if (!file.remove()) {
        qCWarning(lcFileCache, "file:%s,line:%d,error:%s", __FILE__, __LINE__,
                  qPrintable(file.errorString()));
        return false;
    }
    return true;
}

bool PNFileCache::isPicturePath(const QString& path) {
    // The extension has to end the path: "a.PNG" matches, "a.png.txt" does not.
    static const QRegularExpression picture(QStringLiteral("^.*[.](png|jpg|jpeg|bmp|tiff|gif)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    // Compared without regard to diacritics as well: fold them away first.
    QString folded = path.normalized(QString::NormalizationForm_KD);
    // The KD form splits an accented letter into its base and a combining mark of class Mn;
    // dropping the marks makes "a.pńg" match as "a.png".
    folded.remove(QRegularExpression(QStringLiteral("\\p{Mn}")));
    return picture.match(folded).hasMatch();
}

QVariantMap PNFileCache::getLocalDocuments() {
    QVariantList all, pic, file;
    const QString dir = getCacheDirectory();
    if (!dir.isEmpty()) {
        const QStringList names =
            QDir(dir).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
        for (const QString& name : names) {
            const QString path = dir + u'/' + name;
            all.append(path);
            (isPicturePath(path) ? pic : file).append(path);
        }
    }
    // The three keys are present even when no user is signed in; their lists are then empty.
    return {{QStringLiteral("all"), all}, {QStringLiteral("pic"), pic}, {QStringLiteral("file"), file}};
}

QList<PNFileData> PNFileCache::getLocalFiles() {
    QList<PNFileData> out;
    for (const QVariant& p : getLocalDocuments().value(QStringLiteral("file")).toList())
        out.append(PNFileData::fileDataWithFilePath(p.toString()));
    return out;
}

QList<PNFileData> PNFileCache::getLocalPictures() {
    QList<PNFileData> out;
    for (const QVariant& p : getLocalDocuments().value(QStringLiteral("pic")).toList())
        out.append(PNFileData::fileDataWithFilePath(p.toString()));
    return out;
}

QString PNFileCache::photoLibraryDirectory() {
    {
        // The inner block releases the lock before the system folder is looked up.
        std::lock_guard lock(gPhotoDirMutex);
        if (!gPhotoDirForTesting.isEmpty()) return gPhotoDirForTesting;
    }
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
}

void PNFileCache::setPhotoLibraryDirectoryForTesting(const QString& dir) {
    std::lock_guard lock(gPhotoDirMutex);
    gPhotoDirForTesting = dir;
}

void PNFileCache::getPhotoLibPictures(std::function<void(const PNFileData&)> callback) {
    // Read on the calling thread and captured by value, so a later change of the test folder does
    // not affect a scan already queued.
    const QString dir = photoLibraryDirectory();
    platform::runInPool([dir, callback] {
        if (dir.isEmpty() || !QFileInfo(dir).isDir()) {
            qCWarning(lcFileCache) << "There is an error :" << "no photo library folder" << dir;
            return;
        }
        QDirIterator it(dir, QDir::Files | QDir::Readable, QDirIterator::Subdirectories);
        QList<PNFileData> batch;
        // Counts pictures, not files visited: other files in the tree use up none of the limit.
        int count = 0;
        auto flush = [&] {
            if (batch.isEmpty()) return;
            // The batch is moved into the main-thread task, so the two threads share no list;
            // clear() below then puts the moved-from list back into a known empty state. With 450
            // pictures the tasks carry 200, 200 and 50.
            platform::runOnMain([items = std::move(batch), callback] {
                for (const PNFileData& d : items) callback(d);
            });
            batch.clear();
        };
        while (it.hasNext() && count < kPhotoLibraryMax) {
            const QString path = it.next();
            if (!isPicturePath(path)) continue;
            batch.append(PNFileData::fileDataWithAsset(path));
            ++count;
            if (batch.size() >= kPhotoLibraryBatch) flush();
        }
        // Sends the last, partly filled batch; without it, a library of fewer than 200 pictures
        // would report none.
        flush();
    });
}
