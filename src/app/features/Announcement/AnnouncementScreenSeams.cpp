/*
 * Holds one process-wide set of screen openers behind a mutex; current() hands out a copy, so
 * openers run without the lock.
 */
#include "features/Announcement/AnnouncementScreenSeams.h"

#include <mutex>

namespace {

std::mutex gAnnSeamMutex;
AnnouncementScreenSeams& annSeams() {
    static AnnouncementScreenSeams seams;
    return seams;
}

}  // namespace

AnnouncementScreenSeams AnnouncementScreenSeams::current() {
    std::lock_guard lock(gAnnSeamMutex);
    return annSeams();
}

// The change runs under the non-recursive lock, so it must not call current(), update() or
// reset().
void AnnouncementScreenSeams::update(const std::function<void(AnnouncementScreenSeams&)>& change) {
    std::lock_guard lock(gAnnSeamMutex);
    change(annSeams());
}

void AnnouncementScreenSeams::reset() {
    std::lock_guard lock(gAnnSeamMutex);
    annSeams() = AnnouncementScreenSeams{};
}
