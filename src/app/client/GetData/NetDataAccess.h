#pragma once
// The request object of feature managers: sends a route over the push-link client that the
// session holds at the time of the call, without the request panel.
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <memory>

#include "client/Data/Velaro/Velaro.h"

class NetDataAccess {
public:
    // The one instance; a new one is made (and initialised) whenever none exists.
    static std::shared_ptr<NetDataAccess> shareInstance();
    // Drops the instance so that the next shareInstance makes a new one.
    static void releaseInstance();

    // Takes the session's push-link client when it holds none yet.
    void InitNetDataAccess();
    // Does nothing; kept for the release sequence.
    void releaseVelaro() {}

    // Sends through the session's current client (not this object's own field). The callback
    // runs exactly once, on the main thread: the reply, or nothing when there is no link or no
    // reply came in the link's time-out. Without a callback the request goes as a notify.
    void onRoute(const QString& route, const QVariantMap& params, VelaroCallback callback);
    void onRoute(const QString& route, VelaroCallback callback);

    std::shared_ptr<Velaro> velaroInstance() const { return velaroInstance_; }
    void setVelaroInstance(std::shared_ptr<Velaro> velaro) { velaroInstance_ = std::move(velaro); }

private:
    std::shared_ptr<Velaro> velaroInstance_;
};
