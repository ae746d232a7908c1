#pragma once
// One temporary-resource upload: a JSON POST to the resource host that reports how much of its
// body has gone out. The object holds no state; the session keeps the newest one.
#include <QtCore/QVariant>
#include <functional>

class PNRequestWithProgress {
public:
    using Result = std::function<void(const QVariant& reply)>;
    using Progress = std::function<void(double fraction)>;

    // POST of `prams` to http://host:port/route (gzip with "content-encoding" from 250
    // characters). Progress (main thread) follows the body sent and gets 1 when the request
    // ends, failed or not; then the result gets the parsed reply, or nothing.
    void requestUploadResourceWithHttp(const QString& host, int port, const QString& route,
                                       const QVariantMap& prams, Result callback, Progress progress);
};
