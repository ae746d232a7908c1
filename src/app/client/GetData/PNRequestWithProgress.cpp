#include "PNRequestWithProgress.h"

#include "client/Data/Velaro/Velaro.h"

void PNRequestWithProgress::requestUploadResourceWithHttp(const QString& host, int port, const QString& route,
                                                          const QVariantMap& prams, Result callback,
                                                          Progress progress) {
    Velaro::requestResourceWithHttp(host, port, route, prams, std::move(callback), std::move(progress));
}
