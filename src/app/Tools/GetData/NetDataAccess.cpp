/*
 * Keeps one shared instance, made on first use under a mutex, that passes routed requests on to
 * the link held by GetData. Each onRoute call asks GetData for the link anew instead of using the
 * pointer stored at creation.
 */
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
    // Reset drops only this reference: holders of the shared pointer keep the old object, while
    // the next shareInstance makes a fresh one.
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
    // Without a link the request is dropped and callback does not run.
    if (const std::shared_ptr<Velaro> velaro = GetData::data().velaroInstance())
        velaro->requestWithRoute(route, params, std::move(callback));
}

void NetDataAccess::onRoute(const QString& route, VelaroCallback callback) {
    onRoute(route, QVariantMap(), std::move(callback));
}
