/*
 * Keeps decoded images in a memory cache limited by cost and their encoded bytes on disk, and
 * downloads images on behalf of views. A look-up tries memory first, then disk, and a disk hit
 * refills memory. The downloader runs at most one request per view, checks the result and stores
 * it under the address string before it calls the completion.
 */
#include "Widgets/PNImageCache.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtCore/QSaveFile>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtWidgets/QWidget>

#include "foundation/Digest.h"
#include "foundation/Paths.h"
#include "ui/Images.h"
#include "foundation/WebAddress.h"

Q_LOGGING_CATEGORY(lcImageCache, "pellion.widgets.imagecache")

namespace {
// Memory cost is counted in kilobytes of decoded pixels.
constexpr int kMemoryCostKb = 64 * 1024;
// At least 1, so that images under a kilobyte still count towards the limit. An image of 1000 by
// 1000 pixels at 4 bytes each costs 4000000 / 1024 = 3906.
int costOf(const QImage& image) { return std::max<int>(1, int(image.sizeInBytes() / 1024)); }
// Marks a reply cut off for its size.
constexpr char kTooLarge[] = "pellionTooLarge";
}  // namespace

PNImageCache& PNImageCache::shared() {
    static PNImageCache cache;
    return cache;
}

PNImageCache::PNImageCache() { memory_.setMaxCost(kMemoryCostKb); }

QString PNImageCache::diskPathForKey(const QString& key) const {
    const QString dir = platform::Paths::caches() + QStringLiteral("/PNImageCache");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + platform::Digest::md5Hex(key);
}

QImage PNImageCache::imageFromMemory(const QString& key) const {
    const QImage* image = memory_.object(key);
    // Returns a copy because the cache owns the object and may delete it at a later insert; QImage
    // copies share their pixels, so this is cheap.
    return image ? *image : QImage();
}

QImage PNImageCache::imageFromDisk(const QString& key) {
    QFile f(diskPathForKey(key));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QImage image = platform::Images::fromData(f.readAll());
    // The cache takes ownership of the new image. One that costs more than the whole limit is
    // deleted at once and is then served from disk each time.
    if (!image.isNull()) memory_.insert(key, new QImage(image), costOf(image));
    return image;
}

QImage PNImageCache::imageFromCache(const QString& key) {
    const QImage inMemory = imageFromMemory(key);
    return inMemory.isNull() ? imageFromDisk(key) : inMemory;
}

// data must be the encoded bytes that image was decoded from, since the disk read decodes them
// again. The memory entry stays even when the write fails.
void PNImageCache::storeImage(const QString& key, const QImage& image, const QByteArray& data) {
    if (image.isNull()) return;
    memory_.insert(key, new QImage(image), costOf(image));
    // QSaveFile replaces the target only at commit, so an interrupted write leaves no half-written
    // image under the key.
    QSaveFile f(diskPathForKey(key));
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit())
        qCWarning(lcImageCache) << "could not write" << f.fileName();
}

// Works from the disk file: a source held only in memory returns false. The bytes are copied as
// they are, without decoding.
bool PNImageCache::copyImage(const QString& from, const QString& to) {
    if (to.isEmpty() || from == to) return false;
    QFile source(diskPathForKey(from));
    if (!source.open(QIODevice::ReadOnly)) return false;
    const QByteArray data = source.readAll();
    if (data.isEmpty()) return false;
    QSaveFile f(diskPathForKey(to));
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) {
        qCWarning(lcImageCache) << "could not write" << f.fileName();
        return false;
    }
    // Memory for the target must follow its new file. Without a decoded source the old entry is
    // removed, so the next look-up reads the copy from disk.
    if (const QImage* image = memory_.object(from)) memory_.insert(to, new QImage(*image), costOf(*image));
    else memory_.remove(to);
    return true;
}

void PNImageCache::removeImageForKey(const QString& key) {
    if (key.isEmpty()) return;
    memory_.remove(key);
    QFile::remove(diskPathForKey(key));
}

void PNImageCache::clearMemory() { memory_.clear(); }

void PNImageCache::clearDisk() {
    // The folder comes back with the next diskPathForKey call. Images in memory stay available
    // until clearMemory.
    QDir(platform::Paths::caches() + QStringLiteral("/PNImageCache")).removeRecursively();
}

// --- PNImageDownloader ---

PNImageDownloader& PNImageDownloader::shared() {
    // Never deleted, so its network manager is not torn down among the static objects at program
    // exit.
    static PNImageDownloader* downloader = new PNImageDownloader();
    return *downloader;
}

PNImageDownloader::PNImageDownloader(QObject* parent)
    : QObject(parent), network_(new QNetworkAccessManager(this)) {}

void PNImageDownloader::cancelForView(QWidget* view) {
    // The entry leaves the map and the reply is disconnected before abort, because abort emits
    // finished at once. In the reverse order the cancelled download would still run its
    // completion.
    QPointer<QNetworkReply> reply = running_.take(view);
    if (reply) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void PNImageDownloader::downloadImageForView(QWidget* view, const QUrl& url, Completion completion) {
    cancelForView(view);
    // The view's earlier download is already cancelled at this point, and the completion runs
    // before this method returns.
    if (!platform::isWebAddress(url)) {
        if (completion) completion(QImage(), QStringLiteral("unsupported address"));
        return;
    }
    QNetworkRequest request(url);
    QNetworkReply* reply = network_->get(request);
    running_.insert(view, reply);
    QPointer<QWidget> viewRef = view;
    // Once the view is gone viewRef turns null, so the plain pointer serves as the map key; it is
    // compared but not dereferenced.
    const QWidget* key = view;
    connect(reply, &QNetworkReply::finished, this, [this, reply, url, completion, viewRef, key] {
        if (running_.value(key) == reply) running_.remove(key);
        finished(reply, url, viewRef ? completion : Completion());
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64 total) {
        // total is -1 while the length is unknown, which passes this test; the count of received
        // bytes then enforces the limit.
        if (received <= kMaxImageBytes && total <= kMaxImageBytes) return;
        // Set before abort, which triggers finished straight away; the mark must be there for it
        // to report the size rather than a cancelled request.
        reply->setProperty(kTooLarge, true);
        reply->abort();
    });
    // A view that goes away takes its download with it.
    connect(view, &QObject::destroyed, reply, [this, key] { cancelForView(const_cast<QWidget*>(key)); });
}

void PNImageDownloader::finished(QNetworkReply* reply, const QUrl& url, const Completion& completion) {
    // Deferred, because this runs inside the reply's own signal and the reply is still read below.
    reply->deleteLater();
    if (reply->property(kTooLarge).toBool()) {
        if (completion) completion(QImage(), QStringLiteral("image too large"));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        if (completion) completion(QImage(), reply->errorString());
        return;
    }
    const QByteArray data = reply->readAll();
    const QImage image = platform::Images::fromData(data);
    if (image.isNull()) {
        if (completion) completion(QImage(), QStringLiteral("not an image"));
        return;
    }
    // The key is url.toString(), so a look-up must use the same string to find the image.
    PNImageCache::shared().storeImage(url.toString(), image, data);
    if (completion) completion(image, QString());
}
