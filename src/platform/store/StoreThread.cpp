// The hop of other threads onto the store's (main) thread, and its end at quit.
//
// A blocking queued call would dead-lock at quit: the application's destructor waits for the
// global pool, and a pool thread waits for a main thread that no longer runs its event loop.
// Each hop is therefore a ticket the main thread either serves or, from the application's
// post routines (run before the pool is waited for), cancels.
#include <QtCore/QCoreApplication>
#include <QtCore/QLoggingCategory>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "ObjectStore.h"
#include "StorePrivate.h"
#include "foundation/Dispatch.h"

namespace platform::store {
namespace {

struct Hop {
    enum class State { Waiting, Running, Done, Cancelled };
    std::function<void()> work;
    std::mutex mutex;
    std::condition_variable changed;
    State state = State::Waiting;
};

struct HopBook {
    std::mutex mutex;
    std::vector<std::shared_ptr<Hop>> waiting;
    QCoreApplication* servedApp = nullptr;  // the application whose quit cancels the hops
    bool quitting = false;
    // A pool loop may keep calling through the quit: its refusals are logged once per quit.
    bool refusalLogged = false;
};

HopBook& hopBook() {
    static HopBook book;
    return book;
}

void cancelWaitingHops() {
    HopBook& book = hopBook();
    std::vector<std::shared_ptr<Hop>> hops;
    {
        std::lock_guard lock(book.mutex);
        book.quitting = true;
        hops.swap(book.waiting);
    }
    for (const auto& hop : hops) {
        std::lock_guard lock(hop->mutex);
        if (hop->state == Hop::State::Waiting) hop->state = Hop::State::Cancelled;
        hop->changed.notify_all();
    }
    if (!hops.empty()) qCWarning(lcStore) << hops.size() << "store calls of other threads cancelled at quit";
}

// With the book's lock held.
void serve(HopBook& book, QCoreApplication* app) {
    if (!app || app == book.servedApp) return;
    book.servedApp = app;
    book.quitting = false;
    book.refusalLogged = false;
    qAddPostRoutine(cancelWaitingHops);
}

void forget(const std::shared_ptr<Hop>& hop) {
    HopBook& book = hopBook();
    std::lock_guard lock(book.mutex);
    std::erase(book.waiting, hop);
}

}  // namespace

void cancelHopsAtQuit() {
    HopBook& book = hopBook();
    std::lock_guard lock(book.mutex);
    serve(book, QCoreApplication::instance());
}

bool ObjectStore::performAndWait(const std::function<void()>& work) {
    HopBook& book = hopBook();
    QCoreApplication* app = QCoreApplication::instance();
    if (isMainThread()) {
        work();
        return true;
    }
    auto hop = std::make_shared<Hop>();
    hop->work = work;
    {
        std::lock_guard lock(book.mutex);
        serve(book, app);
        // The application ended with the store still open (a pool thread that started its
        // first call only then): as quitting, since running the work here would reach the
        // store off its thread.
        const bool appGone = !app && ObjectStore::isOpen();
        if (book.quitting || appGone || !app) {
            // No application (a tool without one, and so no store) runs the work here; a
            // quitting one runs nothing more.
            if (book.quitting || appGone) {
                if (!book.refusalLogged) {
                    book.refusalLogged = true;
                    qCWarning(lcStore)
                        << "store calls of other threads refused from now on: the app is quitting";
                }
                return false;
            }
        } else {
            book.waiting.push_back(hop);
        }
    }
    if (!app) {
        work();
        return true;
    }
    runOnMain([hop] {
        {
            std::lock_guard lock(hop->mutex);
            if (hop->state != Hop::State::Waiting) return;
            hop->state = Hop::State::Running;
        }
        hop->work();
        forget(hop);
        std::lock_guard lock(hop->mutex);
        hop->state = Hop::State::Done;
        hop->changed.notify_all();
    });
    std::unique_lock lock(hop->mutex);
    hop->changed.wait(lock, [&] {
        return hop->state == Hop::State::Done || hop->state == Hop::State::Cancelled;
    });
    return hop->state == Hop::State::Done;
}

}  // namespace platform::store
