/*
 * Answers the signed-in uid from a replaceable provider, or from the user defaults when none is
 * set.
 */
#include "StorageSession.h"

#include <mutex>

#include "foundation/Paths.h"
#include "foundation/UserDefaults.h"

namespace StorageSession {
namespace {
std::mutex gMutex;
std::function<QString()> gProvider;
}  // namespace

QString myUid() {
    std::function<QString()> provider;
    {
        // Copies the provider under the lock and calls it after release, so a provider that itself
        // uses this namespace cannot deadlock on gMutex.
        std::lock_guard lock(gMutex);
        provider = gProvider;
    }
    if (provider) return provider();
    return platform::UserDefaults::standard()
        .stringForKey(QStringLiteral("k_my_uid"))
        .value_or(QString());
}

bool isUsableUid(const QString& uid) { return platform::Paths::isSafeId(uid); }

void setMyUidProvider(std::function<QString()> provider) {
    std::lock_guard lock(gMutex);
    gProvider = std::move(provider);
}

}  // namespace StorageSession
