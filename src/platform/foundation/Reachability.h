#pragma once
// Network reachability, from QNetworkInformation when a backend is available. Without a
// backend the network is taken as reachable (other than mobile), as a desktop normally is.
#include <QtCore/QObject>

namespace platform {

class Reachability : public QObject {
    Q_OBJECT
public:
    enum NetworkStatus { NotReachable = 0, ReachableViaWiFi = 1, ReachableViaWWAN = 2 };
    Q_ENUM(NetworkStatus)

    static Reachability& shared();

    NetworkStatus currentReachabilityStatus() const;
    bool isReachable() const { return currentReachabilityStatus() != NotReachable; }
    bool isReachableViaWWAN() const { return currentReachabilityStatus() == ReachableViaWWAN; }

    // Tests drive the status by hand; a forced status stays until cleared.
    void setStatusForTesting(NetworkStatus status);
    void clearStatusForTesting();

Q_SIGNALS:
    void statusChanged(platform::Reachability::NetworkStatus status);

private:
    Reachability();
    NetworkStatus readStatus() const;
    bool forced_ = false;
    NetworkStatus forcedStatus_ = ReachableViaWiFi;
    NetworkStatus last_ = ReachableViaWiFi;
};

}  // namespace platform
