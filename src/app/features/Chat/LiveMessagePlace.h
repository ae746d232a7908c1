#pragma once
// Where a message that arrives live goes in a chat that shows a page of its history. One rule
// for every chat kind, in the chat's own time unit.
#include <optional>

namespace LiveMessagePlace {

// The time to show the message at, or nothing when it is left out:
// - older than everything shown while older pages are still to come, it is a late notice of a
//   stored message that one of those pages holds; the pull brings it in its place, whereas put
//   at the bottom now it would stay there, out of order;
// - otherwise it sorts after everything shown (a late message moves; the record keeps its time).
inline std::optional<double> shownTime(double time, std::optional<double> oldestShown,
                                       std::optional<double> newestShown, bool allLoaded) {
    if (!allLoaded && oldestShown && time < *oldestShown) return std::nullopt;
    if (newestShown && *newestShown > time) return *newestShown + 1;
    return time;
}

}  // namespace LiveMessagePlace
