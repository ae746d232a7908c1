/*
 * Answers the current uid from an installed provider or else from user defaults, and checks uids
 * character by character.
 */
#include "StorageSession.h"

#include <mutex>

#include "foundation/UserDefaults.h"

namespace StorageSession {
namespace {
std::mutex gMutex;
std::function<QString()> gProvider;
}  // namespace

QString myUid() {
    std::function<QString()> provider;
    {
        std::lock_guard lock(gMutex);
        // Copied so that the provider runs outside the lock; gMutex is not recursive, and a
        // provider that called setMyUidProvider would deadlock.
        provider = gProvider;
    }
    if (provider) return provider();
    return platform::UserDefaults::standard()
        .stringForKey(QStringLiteral("k_my_uid"))
        .value_or(QString());
}

// ASCII letters, digits, _ and - pass: "a_1-B" is usable, "a/b" and the empty text are not.
bool isUsableUid(const QString& uid) {
    if (uid.isEmpty()) return false;
    for (QChar c : uid) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                        (u >= u'0' && u <= u'9') || u == u'_' || u == u'-';
        if (!ok) return false;
    }
    return true;
}

void setMyUidProvider(std::function<QString()> provider) {
    std::lock_guard lock(gMutex);
    gProvider = std::move(provider);
}

}  // namespace StorageSession
