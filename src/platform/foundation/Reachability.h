#pragma once
// Network reachability, from the system's network state (Qt's network information, through the
// network library, net/NetModule.h) when a backend is available. Without a backend the network
// is taken as reachable (other than mobile), as a desktop normally is. The backend (plugins that
// ask the system bus) and the library load on the first status read on the main thread or on
// startWatching(), not when the object is made: the app's first screen needs neither.
#include <QtCore/QObject>

#include <atomic>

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

    // Loads the backend now and reports its changes from then on (statusChanged); the status it
    // finds first is the starting point, not a change.
    void startWatching();

    // Tests drive the status by hand; a forced status stays until cleared.
    void setStatusForTesting(NetworkStatus status);
    void clearStatusForTesting();

Q_SIGNALS:
    void statusChanged(platform::Reachability::NetworkStatus status);

private:
    Reachability();
    NetworkStatus readStatus() const;
    std::atomic<bool> watching_ = false;
    bool forced_ = false;
    NetworkStatus forcedStatus_ = ReachableViaWiFi;
    NetworkStatus last_ = ReachableViaWiFi;
};

}  // namespace platform
