#pragma once
// The image downloader and its two-level cache: images by web address, kept in memory and as
// files in the caches folder named by the MD5 of the address (never by anything the server
// chose), and downloads bound to a view: a new download for the same view cancels the one
// still running, so a reused cell never shows an older picture over a newer one.
//
// Only http and https addresses are fetched, each redirect checked again; a download may carry
// the outside-address rule (WebAddress.h) that refuses local-network addresses. Completions run
// on the main thread.
#include <QtCore/QCache>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtGui/QImage>

#include <functional>

#include "foundation/WebAddress.h"

namespace platform {
class NetAccess;
class NetReply;
}  // namespace platform

class PNImageCache {
public:
    static PNImageCache& shared();

    // The memory copy, else the disk file (which is then kept in memory); null when neither.
    QImage imageFromCache(const QString& key);
    QImage imageFromMemory(const QString& key) const;
    QImage imageFromDisk(const QString& key);
    // Keeps the image in memory and its encoded bytes on disk.
    void storeImage(const QString& key, const QImage& image, const QByteArray& data);
    // Keeps the image of `from` under `to` too, its file copied byte for byte; false when `from`
    // has no file to copy (the caller then stores the image itself).
    bool copyImage(const QString& from, const QString& to);
    // Forgets the key's image in memory and on disk (nothing for an empty key).
    void removeImageForKey(const QString& key);
    // The file that holds (or would hold) the key's image.
    QString diskPathForKey(const QString& key) const;
    void clearMemory();
    void clearDisk();

private:
    PNImageCache();
    QCache<QString, QImage> memory_;
};

class PNImageDownloader : public QObject {
    Q_OBJECT
public:
    // An image, or a null image and an error text.
    using Completion = std::function<void(const QImage& image, const QString& error)>;

    // No picture the app shows comes near this; a larger answer is cut off, not kept in memory.
    static constexpr qint64 kMaxImageBytes = 64LL * 1024 * 1024;

    static PNImageDownloader& shared();

    // Fetches the address for the view, cancelling the view's earlier download. The image goes
    // into the cache; the completion decides what the view shows. Answers over kMaxImageBytes
    // fail with "image too large".
    // An address the rule refuses fails with "address refused", nothing fetched.
    void downloadImageForView(QWidget* view, const QUrl& url, Completion completion,
                              const platform::OutsideAddressRule& rule = {});
    void cancelForView(QWidget* view);
    // Downloads still running (for tests and diagnostics).
    int runningCount() const { return int(running_.size()); }

private:
    explicit PNImageDownloader(QObject* parent = nullptr);
    // One hop of a view's download; `job` stands for the download (gone once cancelled).
    void hop(QObject* job, const QWidget* key, const QUrl& asked, const QUrl& url, int redirects,
             const platform::OutsideAddressRule& rule, const Completion& completion);
    void finished(platform::NetReply* reply, const QUrl& url, const Completion& completion);
    void end(const QWidget* key, QObject* job);
    platform::NetAccess* network();

    platform::NetAccess* network_ = nullptr;
    // Per view, the object that stands for its running download; the reply of the hop under
    // way is its child.
    QHash<const QWidget*, QPointer<QObject>> running_;
};
