#include "Reachability.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <QtNetwork/QNetworkInformation>

namespace platform {

Reachability& Reachability::shared() {
    static Reachability* r = new Reachability;  // lives for the whole run
    return *r;
}

Reachability::Reachability() = default;

void Reachability::startWatching() {
    if (watching_) return;
    watching_ = true;
    if (QNetworkInformation::loadDefaultBackend() && QNetworkInformation::instance()) {
        auto* info = QNetworkInformation::instance();
        auto update = [this] {
            const NetworkStatus s = readStatus();
            if (s != last_ && !forced_) {
                last_ = s;
                Q_EMIT statusChanged(s);
            }
        };
        connect(info, &QNetworkInformation::reachabilityChanged, this, update);
        connect(info, &QNetworkInformation::transportMediumChanged, this, update);
    }
    last_ = readStatus();
}

Reachability::NetworkStatus Reachability::readStatus() const {
    // The backend's object lives on the thread that loads it: only the main thread does. A read
    // elsewhere before then answers as without a backend.
    if (!watching_ && QCoreApplication::instance() &&
        QThread::currentThread() == QCoreApplication::instance()->thread())
        const_cast<Reachability*>(this)->startWatching();
    auto* info = QNetworkInformation::instance();
    if (!info) return ReachableViaWiFi;
    switch (info->reachability()) {
        case QNetworkInformation::Reachability::Disconnected:
            return NotReachable;
        case QNetworkInformation::Reachability::Unknown:
        case QNetworkInformation::Reachability::Local:
        case QNetworkInformation::Reachability::Site:
        case QNetworkInformation::Reachability::Online:
            break;
    }
    return info->transportMedium() == QNetworkInformation::TransportMedium::Cellular ? ReachableViaWWAN
                                                                                   : ReachableViaWiFi;
}

Reachability::NetworkStatus Reachability::currentReachabilityStatus() const {
    return forced_ ? forcedStatus_ : readStatus();
}

void Reachability::setStatusForTesting(NetworkStatus status) {
    const NetworkStatus before = currentReachabilityStatus();
    forced_ = true;
    forcedStatus_ = status;
    if (status != before) Q_EMIT statusChanged(status);
}

void Reachability::clearStatusForTesting() {
    forced_ = false;
    last_ = readStatus();
}

}  // namespace platform
