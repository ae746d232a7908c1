/*
 * Keeps one set of functions for the whole process behind a mutex.
 */
#include "DiscoverSeams.h"

#include <mutex>

namespace {
std::mutex gDiscoverSeamsMutex;
DiscoverSeams gDiscoverSeams;
}  // namespace

void DiscoverSeams::update(const std::function<void(DiscoverSeams&)>& change) {
    std::lock_guard lock(gDiscoverSeamsMutex);
    // Runs under the lock, so the change must not call update() or current().
    change(gDiscoverSeams);
}

DiscoverSeams DiscoverSeams::current() {
    DiscoverSeams s;
    {
        std::lock_guard lock(gDiscoverSeamsMutex);
        s = gDiscoverSeams;
    }
    // Only the copy gets the empty default.
    if (!s.openVideoLiveList) s.openVideoLiveList = [](const std::shared_ptr<CD_Application>&) {};
    return s;
}
