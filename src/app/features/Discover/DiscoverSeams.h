#pragma once
// What the discover tab opens that is built elsewhere: the live video list. Its screen
// installs the function at start-up; until then the entry opens nothing.
#include <functional>
#include <memory>

class CD_Application;

struct DiscoverSeams {
    std::function<void(const std::shared_ptr<CD_Application>& app)> openVideoLiveList;

    static void update(const std::function<void(DiscoverSeams&)>& change);
    // A copy with every member callable.
    static DiscoverSeams current();
};
