#pragma once
// One transaction for the many saves of one piece of work (a page of records from the server,
// a batch of trades): while a group is open on the store's thread, each save writes its changes
// into the open transaction (fetches see them, a failure is told at once) and the group's end
// commits them together. Each commit writes every page it touched once, and a page of records
// each saved on its own wrote the same table and index pages again for every record.
//
// What the group's end tells: true when everything saved inside is in the file. A change set
// that meets a full disk or another writer's lock stays kept for a later save, as a save's does
// (ManagedObject::saveOrKeep); one that fails for good is dropped whole, so that no group is
// ever kept half: its records go back to what the file holds. Groups nest: only the outermost
// commits.
//
// A group covers work done on the store's thread without returning to the event loop; work
// from another thread runs inside one through inOneSave.
#include <memory>
#include <type_traits>
#include <utility>

#include "ObjectStore.h"

namespace platform::store {

struct ContextHandle;

class SaveGroup {
public:
    // Opens a group on the store's (main) thread; does nothing when no store is open or the
    // caller is on another thread (refused as any store call from there is).
    SaveGroup();
    // Ends the group when end() was not called.
    ~SaveGroup();
    SaveGroup(const SaveGroup&) = delete;
    SaveGroup& operator=(const SaveGroup&) = delete;

    // Ends the group: the outermost commits. See above for what it answers; false when no
    // group was opened or the store closed meanwhile.
    bool end();

private:
    std::weak_ptr<ContextHandle> handle_;
    bool open_ = false;
};

// Runs the work on the store's thread inside one group, and answers its result.
template <class F>
auto inOneSave(F&& work) -> decltype(work()) {
    return ObjectStore::onStoreThread([&]() -> decltype(work()) {
        SaveGroup group;
        if constexpr (std::is_void_v<decltype(work())>) {
            work();
            group.end();
        } else {
            auto result = work();
            group.end();
            return result;
        }
    });
}

}  // namespace platform::store
