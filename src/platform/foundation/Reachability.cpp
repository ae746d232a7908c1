#include "Reachability.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>

#include "net/NetModule.h"

namespace platform {

Reachability& Reachability::shared() {
    static Reachability* r = new Reachability;  // lives for the whole run
    return *r;
}

Reachability::Reachability() = default;

void Reachability::startWatching() {
    if (watching_) return;
    watching_ = true;
    if (const NetModule* module = netModule()) {
        module->watchNetwork(this, [this] {
            const NetworkStatus s = readStatus();
            if (s != last_ && !forced_) {
                last_ = s;
                Q_EMIT statusChanged(s);
            }
        });
    }
    last_ = readStatus();
}

Reachability::NetworkStatus Reachability::readStatus() const {
    // The backend's object lives on the thread that loads it: only the main thread does. A read
    // elsewhere before then answers as without a backend.
    if (!watching_ && QCoreApplication::instance() &&
        QThread::currentThread() == QCoreApplication::instance()->thread())
        const_cast<Reachability*>(this)->startWatching();
    // Only a backend that was loaded is asked: a read before then answers as without one.
    const NetModule* module = netModuleLoaded() ? netModule() : nullptr;
    switch (module ? module->networkState() : -1) {
        case 0:
            return NotReachable;
        case 2:
            return ReachableViaWWAN;
        default:
            return ReachableViaWiFi;
    }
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
