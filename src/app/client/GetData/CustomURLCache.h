#pragma once
// A URL cache that keeps the answers of GET requests as files of its own for a fixed number
// of seconds and fetches a missing or stale resource itself, waiting on the caller's thread
// (never the main one). Answers of other methods are never kept. Only
// answers with a 2xx status and at most 64 MiB of body are kept, and only http and https
// addresses are fetched. Nothing in the app installs it; a loader may be given one.
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include "net/Net.h"

#include <memory>
#include <mutex>
#include <optional>

struct CustomCachedResponse {
    QUrl url;
    QByteArray data;
    QString mimeType;          // empty when not known
    QString textEncodingName;  // empty when not known
    qint64 expectedContentLength = 0;
};

class CustomURLCache {
public:
    static constexpr qint64 kMaxBodyBytes = 64LL * 1024 * 1024;
    static constexpr int kFetchTimeoutMs = 30000;

    // diskPath null: the user's cache folder.
    CustomURLCache(quint64 memoryCapacity, quint64 diskCapacity, const QString& diskPath, qint64 cacheTime);
    ~CustomURLCache();

    qint64 cacheTime() const { return cacheTime_; }
    void setCacheTime(qint64 seconds) { cacheTime_ = seconds; }
    QString diskPath() const { return diskPath_; }
    // Whether the cache is fetching the address itself now.
    bool isFetching(const QString& url) const;

    // GET: dataFromRequest; other methods: nothing.
    std::optional<CustomCachedResponse> cachedResponseForRequest(const platform::NetRequest& request,
                                                                 const QByteArray& method = "GET");
    std::optional<CustomCachedResponse> dataFromRequest(const platform::NetRequest& request);
    void removeCachedResponseForRequest(const platform::NetRequest& request);
    void removeAllCachedResponses();

    static QString cacheFolder() { return QStringLiteral("URLCACHE"); }
    void deleteCacheFolder();
    // The path of the name inside the folder, made first when it is missing.
    QString cacheFilePath(const QString& fileName);
    static QString cacheRequestFileName(const QString& url);
    static QString cacheRequestOtherInfoFileName(const QString& url);

private:
    std::optional<CustomCachedResponse> fetch(const platform::NetRequest& request, const QString& url, double now);
    qint64 cacheTime_;
    QString diskPath_;
    mutable std::mutex mutex_;
    QSet<QString> responseDictionary_;
};
