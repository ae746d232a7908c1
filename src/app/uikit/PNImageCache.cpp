/*
 * Keeps images in memory and on disk by key, and downloads them for views. A download runs as one
 * job object per view, held in running_; hop sends a request, follows redirects by calling itself,
 * and finished decodes the data and stores it in the shared cache before reporting. A new download
 * for a view, a cancel or the view's end drops the running job without calling its completion. The
 * downloader does not look into the cache first; that is left to the caller.
 */
#include "uikit/PNImageCache.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtWidgets/QWidget>

#include "foundation/Digest.h"
#include "foundation/Paths.h"
#include "ui/Images.h"
#include "foundation/WebAddress.h"
#include "net/Net.h"
#include "foundation/WholeFile.h"

Q_LOGGING_CATEGORY(lcImageCache, "pellion.widgets.imagecache")

namespace {
// Memory cost is counted in kilobytes of decoded pixels.
constexpr int kMemoryCostKb = 64 * 1024;
// A 100 by 100 image at 4 bytes a pixel costs 39. The minimum of 1 keeps tiny images from counting
// as free.
int costOf(const QImage& image) { return std::max<int>(1, int(image.sizeInBytes() / 1024)); }
// Marks a reply cut off for its size.
constexpr char kTooLarge[] = "pellionTooLarge";
}  // namespace

PNImageCache& PNImageCache::shared() {
    static PNImageCache cache;
    return cache;
}

PNImageCache::PNImageCache() { memory_.setMaxCost(kMemoryCostKb); }

// The folder is made on each call because clearDisk removes it whole. The digest turns any key,
// slashes included, into a file name of fixed length.
QString PNImageCache::diskPathForKey(const QString& key) const {
    const QString dir = platform::Paths::caches() + QStringLiteral("/PNImageCache");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + platform::Digest::md5Hex(key);
}

// Returns a copy that shares the pixels, because the cache owns the object and may delete it at
// the next insert.
QImage PNImageCache::imageFromMemory(const QString& key) const {
    const QImage* image = memory_.object(key);
    return image ? *image : QImage();
}

QImage PNImageCache::imageFromDisk(const QString& key) {
    QFile f(diskPathForKey(key));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QImage image = platform::Images::fromData(f.readAll());
    // The cache takes ownership and deletes an object at once when it costs more than the whole
    // limit, so the local image is what gets returned.
    if (!image.isNull()) memory_.insert(key, new QImage(image), costOf(image));
    return image;
}

QImage PNImageCache::imageFromCache(const QString& key) {
    const QImage inMemory = imageFromMemory(key);
    return inMemory.isNull() ? imageFromDisk(key) : inMemory;
}

// The disk gets the bytes as received, not a new encoding. A failed write is just logged, and the
// image stays usable from memory.
void PNImageCache::storeImage(const QString& key, const QImage& image, const QByteArray& data) {
    if (image.isNull()) return;
    memory_.insert(key, new QImage(image), costOf(image));
    QString error;
    if (!platform::WholeFile::write(diskPathForKey(key), data, {}, &error))
        qCWarning(lcImageCache) << "could not write" << diskPathForKey(key) << error;
}

// Copies the file's bytes, so the source must be on disk; an image held in memory alone gives
// false.
bool PNImageCache::copyImage(const QString& from, const QString& to) {
    if (to.isEmpty() || from == to) return false;
    QFile source(diskPathForKey(from));
    if (!source.open(QIODevice::ReadOnly)) return false;
    const QByteArray data = source.readAll();
    if (data.isEmpty()) return false;
    QString error;
    if (!platform::WholeFile::write(diskPathForKey(to), data, {}, &error)) {
        qCWarning(lcImageCache) << "could not write" << diskPathForKey(to) << error;
        return false;
    }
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

// Images in memory stay, and imageFromCache still finds them until clearMemory is called.
void PNImageCache::clearDisk() {
    QDir(platform::Paths::caches() + QStringLiteral("/PNImageCache")).removeRecursively();
}

// --- PNImageDownloader ---

PNImageDownloader& PNImageDownloader::shared() {
    static PNImageDownloader* downloader = new PNImageDownloader();
    return *downloader;
}

PNImageDownloader::PNImageDownloader(QObject* parent) : QObject(parent) {}

platform::NetAccess* PNImageDownloader::network() {
    // Made at the first download: every avatar view cancels its download as it is destroyed,
    // asked for or not, and a manager made only for that cost the app's end about 0.3 ms.
    if (!network_) network_ = new platform::NetAccess(this);
    return network_;
}

void PNImageDownloader::cancelForView(QWidget* view) {
    QPointer<QObject> job = running_.take(view);
    if (!job) return;
    for (platform::NetReply* reply : job->findChildren<platform::NetReply*>()) {
        // Disconnected before the abort, so that the finished signal it causes reaches neither
        // hop's handler nor the completion.
        reply->disconnect(this);
        reply->abort();
    }
    job->deleteLater();
}

void PNImageDownloader::end(const QWidget* key, QObject* job) {
    // The view may already have a newer job under the same key, which must stay registered.
    if (running_.value(key) == job) running_.remove(key);
    job->deleteLater();
}

// An unsupported address calls the completion before this returns, after the view's earlier
// download has been cancelled. Otherwise the completion is dropped if the view is gone by then.
void PNImageDownloader::downloadImageForView(QWidget* view, const QUrl& url, Completion completion,
                                             const platform::OutsideAddressRule& rule) {
    cancelForView(view);
    if (!platform::isWebAddress(url)) {
        if (completion) completion(QImage(), QStringLiteral("unsupported address"));
        return;
    }
    auto* job = new QObject(this);
    running_.insert(view, job);
    // Serves just as a key into running_ and is never dereferenced, so it can still be used while
    // the view is being destroyed.
    const QWidget* key = view;
    QPointer<QWidget> viewRef = view;
    // A view that goes away takes its download with it, and hears nothing more.
    connect(view, &QObject::destroyed, job, [this, key] { cancelForView(const_cast<QWidget*>(key)); });
    Completion guarded = [viewRef, completion](const QImage& image, const QString& error) {
        if (viewRef && completion) completion(image, error);
    };
    hop(job, key, url, url, 0, rule, guarded);
}

// Each redirect target passes through prepareOutsideRequest with the same rule, not just the first
// address. asked stays the same through all hops, while url is the address of this one.
void PNImageDownloader::hop(QObject* job, const QWidget* key, const QUrl& asked, const QUrl& url,
                            int redirects, const platform::OutsideAddressRule& rule,
                            const Completion& completion) {
    platform::prepareOutsideRequest(
        url, rule, job,
        [this, job, key, asked, url, redirects, rule, completion](const platform::NetRequest& request,
                                                                 const QString& refusal) {
            if (!refusal.isEmpty()) {
                end(key, job);
                if (completion) completion(QImage(), refusal);
                return;
            }
            platform::NetReply* reply = network()->get(request);
            // As a child of the job the reply can be found by cancelForView and is deleted along
            // with the job.
            reply->setParent(job);
            connect(reply, &platform::NetReply::finished, this,
                    [this, job, key, reply, asked, url, redirects, rule, completion] {
                        const QUrl next = platform::redirectTarget(reply, url);
                        if (next.isValid() && !reply->property(kTooLarge).toBool()) {
                            reply->deleteLater();
                            // The count starts at 0, so exactly kMaxOutsideRedirects redirects are
                            // followed and the next one ends the download.
                            if (redirects >= platform::kMaxOutsideRedirects) {
                                end(key, job);
                                if (completion) completion(QImage(), QStringLiteral("too many redirects"));
                                return;
                            }
                            hop(job, key, asked, next, redirects + 1, rule, completion);
                            return;
                        }
                        // Detached because end schedules the job's deletion, which would take the
                        // reply with it; finished still reads the reply and disposes of it itself.
                        reply->setParent(nullptr);
                        end(key, job);
                        // The image is kept under the address asked for, wherever it came from.
                        finished(reply, asked, completion);
                    });
            connect(reply, &platform::NetReply::downloadProgress, this, [reply](qint64 received, qint64 total) {
                // The announced total stops a large download early, but it is -1 when unknown, so
                // the bytes received are compared as well.
                if (received <= kMaxImageBytes && total <= kMaxImageBytes) return;
                // Set before the abort, because the finished handler may run within it and has to
                // see the mark.
                reply->setProperty(kTooLarge, true);
                reply->abort();
            });
        });
}

void PNImageDownloader::finished(platform::NetReply* reply, const QUrl& url, const Completion& completion) {
    reply->deleteLater();
    // Tested before the error, since an aborted reply also carries one and would be reported as a
    // cancelled request.
    if (reply->property(kTooLarge).toBool()) {
        if (completion) completion(QImage(), QStringLiteral("image too large"));
        return;
    }
    if (reply->error() != platform::NetReply::NoError) {
        if (completion) completion(QImage(), reply->errorString());
        return;
    }
    const QByteArray data = reply->readAll();
    const QImage image = platform::Images::fromData(data);
    if (image.isNull()) {
        if (completion) completion(QImage(), QStringLiteral("not an image"));
        return;
    }
    PNImageCache::shared().storeImage(url.toString(), image, data);
    if (completion) completion(image, QString());
}
