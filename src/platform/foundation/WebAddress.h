#pragma once
// The one rule for addresses that come from outside (messages, notices, the server, settings)
// before anything opens, fetches or links them: a web page with a host, nothing else.
#include <QtCore/QUrl>

namespace platform {

inline bool isWebAddress(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

}  // namespace platform
