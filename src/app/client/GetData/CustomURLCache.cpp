/*
 * Answers GET requests from files on disk while they are young enough, and otherwise fetches the
 * resource while the calling thread waits in an event loop. Each address has two files, the body
 * and a property list with its time and types, both named by MD5 hashes made from the encoded URL.
 * dataFromRequest tries the files, removes them when they cannot serve, then enters the address in
 * a set under the mutex, so that a second caller gets nothing rather than a second download. A 2xx
 * answer is written to both files.
 */
#include "CustomURLCache.h"

#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QFileInfo>
#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtCore/QStandardPaths>

#include "foundation/ConfigureManager.h"
#include "foundation/PlistFile.h"
#include "foundation/Util.h"
#include "foundation/Clock.h"
#include "foundation/Dispatch.h"
#include "foundation/WebAddress.h"
#include "foundation/WholeFile.h"

Q_LOGGING_CATEGORY(lcUrlCache, "pellion.getdata.urlcache")

namespace {

bool urlCacheWrite(const QString& path, const QByteArray& bytes) {
    return platform::WholeFile::write(path, bytes);
}

}  // namespace

CustomURLCache::CustomURLCache(quint64, quint64, const QString& diskPath, qint64 cacheTime)
    : cacheTime_(cacheTime),
      diskPath_(diskPath.isNull() ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation) : diskPath) {}

CustomURLCache::~CustomURLCache() = default;

QString CustomURLCache::cacheRequestFileName(const QString& url) { return Util::md5Hash(url); }

QString CustomURLCache::cacheRequestOtherInfoFileName(const QString& url) {
    return Util::md5Hash(QStringLiteral("%1-otherInfo").arg(url));
}

QString CustomURLCache::cacheFilePath(const QString& fileName) {
    const QString folder = QStringLiteral("%1/%2").arg(diskPath_, cacheFolder());
    if (!QFileInfo(folder).isDir()) QDir().mkpath(folder);
    return QStringLiteral("%1/%2").arg(folder, fileName);
}

// Only the cache's own subfolder goes, not diskPath_ itself; cacheFilePath makes it again at the
// next use.
void CustomURLCache::deleteCacheFolder() {
    QDir(QStringLiteral("%1/%2").arg(diskPath_, cacheFolder())).removeRecursively();
}

bool CustomURLCache::isFetching(const QString& url) const {
    std::lock_guard lock(mutex_);
    return responseDictionary_.contains(url);
}

std::optional<CustomCachedResponse> CustomURLCache::cachedResponseForRequest(const platform::NetRequest& request,
                                                                             const QByteArray& method) {
    if (method == "GET") return dataFromRequest(request);
    return std::nullopt;
}

std::optional<CustomCachedResponse> CustomURLCache::dataFromRequest(const platform::NetRequest& request) {
    const QString url = request.url().toString(QUrl::FullyEncoded);
    const double now = platform::nowSeconds();
    const QString dataPath = cacheFilePath(cacheRequestFileName(url));
    const QString infoPath = cacheFilePath(cacheRequestOtherInfoFileName(url));
    if (QFileInfo::exists(dataPath)) {
        QVariantMap info;
        ConfigureManager::readConfigureFile(infoPath, info);
        const bool hasTime = info.contains(QStringLiteral("time"));
        const qint64 fetched = qint64(info.value(QStringLiteral("time")).toString().toDouble());
        // The stored time is cut to whole seconds: with cacheTime_ 60 and a stored "1000.75" the
        // file serves until now is 1060. A cacheTime_ below 1 means no expiry; with a larger one a
        // missing time counts as expired.
        if (cacheTime_ < 1 || (hasTime && double(fetched + cacheTime_) >= now)) {
            QFile file(dataPath);
            if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxBodyBytes) {
                qCDebug(lcUrlCache) << "data from cache" << url;
                CustomCachedResponse out;
                out.url = request.url();
                out.data = file.readAll();
                out.mimeType = info.value(QStringLiteral("MIMEType")).toString();
                out.textEncodingName = info.value(QStringLiteral("textEncodingName")).toString();
                out.expectedContentLength = out.data.size();
                return out;
            }
        }
        qCDebug(lcUrlCache) << "cache expire" << url;
        // Reached also when the body cannot be opened or exceeds kMaxBodyBytes; both files go
        // together, so that no details outlive their body.
        QFile::remove(dataPath);
        QFile::remove(infoPath);
    }
    {
        std::lock_guard lock(mutex_);
        if (responseDictionary_.contains(url)) return std::nullopt;
        // Waiting for the network on the main thread would freeze the screens: the loader
        // fetches it normally instead.
        if (platform::isMainThread() || !platform::isWebAddress(request.url())) return std::nullopt;
        responseDictionary_.insert(url);
    }
    // The lock is not held here, so other addresses and isFetching need not wait for the network;
    // the entry in responseDictionary_ holds back a second fetch of this one.
    std::optional<CustomCachedResponse> out = fetch(request, url, now);
    std::lock_guard lock(mutex_);
    responseDictionary_.remove(url);
    return out;
}

std::optional<CustomCachedResponse> CustomURLCache::fetch(const platform::NetRequest& request, const QString& url, double now) {
    platform::NetAccess manager;
    platform::NetRequest ask(request);
    ask.setTransferTimeout(kFetchTimeoutMs);
    ask.setBypassCache();
    platform::NetReply* reply = manager.get(ask);
    bool tooLarge = false;
    // Nothing is read before the end, so bytesAvailable covers the whole body received so far.
    // tooLarge is captured by reference, which holds because this function waits in the loop and
    // deletes the reply before returning.
    QObject::connect(reply, &platform::NetReply::readyRead, reply, [reply, &tooLarge] {
        if (reply->bytesAvailable() > kMaxBodyBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    QEventLoop loop;
    QObject::connect(reply, &platform::NetReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished would not emit finished again, and the loop would never
    // quit.
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    const int status = reply->httpStatus().toInt();
    const QByteArray body = tooLarge ? QByteArray() : reply->readAll();
    // "text/html; charset=utf-8" gives the type "text/html" and the encoding "utf-8"; without
    // "charset=" the encoding is empty.
    const QString mime = reply->contentType().section(QLatin1Char(';'), 0, 0).trimmed();
    QString encoding = reply->contentType().section(QStringLiteral("charset="), 1).trimmed();
    const int error = reply->error();
    const QString errorText = reply->errorString();
    delete reply;
    // An answer with a status (a 404 page) is an answer; only a failed exchange is an error.
    if ((error != platform::NetReply::NoError && status == 0) || tooLarge) {
        qCDebug(lcUrlCache) << "error :" << (tooLarge ? QStringLiteral("body over the bound") : errorText);
        qCDebug(lcUrlCache) << "not cached:" << url;
        return std::nullopt;
    }
    CustomCachedResponse out;
    out.url = request.url();
    out.data = body;
    out.mimeType = mime;
    out.textEncodingName = encoding;
    out.expectedContentLength = body.size();
    // A page of an error (a 404 answer) is the server's word for now, not the resource.
    if (status < 200 || status > 299) {
        qCDebug(lcUrlCache) << "not cached:" << url << "status" << status;
        return out;
    }
    qCDebug(lcUrlCache) << "get request" << url;
    // now was taken before the request went out, so the age counts from the asking, not from the
    // arrival.
    QVariantMap info{{QStringLiteral("time"), QString::asprintf("%f", now)}};
    if (!mime.isEmpty()) info.insert(QStringLiteral("MIMEType"), mime);
    if (!encoding.isEmpty()) info.insert(QStringLiteral("textEncodingName"), encoding);
    // dataFromRequest goes by the body file, so writing that one last keeps a reader from finding
    // a new body before its time and types are written.
    PlistFile::write(cacheFilePath(cacheRequestOtherInfoFileName(url)), info);
    urlCacheWrite(cacheFilePath(cacheRequestFileName(url)), body);
    return out;
}

void CustomURLCache::removeCachedResponseForRequest(const platform::NetRequest& request) {
    // This must be the same encoded form that dataFromRequest uses, or the hashes would name other
    // files.
    const QString url = request.url().toString(QUrl::FullyEncoded);
    QFile::remove(cacheFilePath(cacheRequestFileName(url)));
    QFile::remove(cacheFilePath(cacheRequestOtherInfoFileName(url)));
}

void CustomURLCache::removeAllCachedResponses() {
    deleteCacheFolder();
}
