#include "NetDataAccess.h"

#include <mutex>

#include "GetData.h"

namespace {
std::mutex gMutex;
std::shared_ptr<NetDataAccess> gInstance;
}  // namespace

std::shared_ptr<NetDataAccess> NetDataAccess::shareInstance() {
    std::lock_guard lock(gMutex);
    if (!gInstance) {
        gInstance = std::make_shared<NetDataAccess>();
        gInstance->InitNetDataAccess();
    }
    return gInstance;
}

void NetDataAccess::releaseInstance() {
    std::lock_guard lock(gMutex);
    if (!gInstance) return;
    gInstance->releaseVelaro();
    gInstance.reset();
}

void NetDataAccess::InitNetDataAccess() {
    if (!velaroInstance_) velaroInstance_ = GetData::data().velaroInstance();
}

void NetDataAccess::onRoute(const QString& route, const QVariantMap& params,
                            VelaroCallback callback) {
    if (!callback) {
        if (const std::shared_ptr<Velaro> velaro = GetData::data().velaroInstance())
            velaro->notifyWithRoute(route, params);
        return;
    }
    // Answered exactly once, on the main thread: an empty reply when there is no link or the
    // link's time-out passes without a reply (the link itself drops such a request).
    GetData::data().requestAnsweredOnce(route, params, false, [callback = std::move(callback)](const QVariantMap& reply) {
        callback(reply.isEmpty() ? QVariant() : QVariant(reply));
    });
}

void NetDataAccess::onRoute(const QString& route, VelaroCallback callback) {
    onRoute(route, QVariantMap(), std::move(callback));
}
