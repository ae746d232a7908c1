/*
 * Delivers named notifications to registered callbacks, in the order they were added. Each
 * registration is a shared Entry in entries_, guarded by mutex_. post copies the matching entries
 * under the lock and calls them after releasing it, so a callback may add, remove or post itself.
 * postOnMain and postAfter end in post, by way of the main thread.
 */
#include "NotificationCenter.h"

#include <QtCore/QObject>

#include "Dispatch.h"

namespace platform {

NotificationCenter& NotificationCenter::defaultCenter() {
    // Never destroyed: objects with static lifetime deregister in their destructors at exit,
    // and they must still find the centre then.
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

void NotificationCenter::addObserver(const void* observer, const QString& name,
                                     NotificationObserver callback, const QVariant& sender) {
    // An empty callback registers nothing, so post can call each entry without checking.
    if (!callback) return;
    auto e = std::make_shared<Entry>();
    e->observer = observer;
    e->name = name;
    e->sender = sender;
    e->callback = std::move(callback);
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(e));
}

void NotificationCenter::addObserver(QObject* observer, const QString& name,
                                     NotificationObserver callback, const QVariant& sender) {
    if (!observer) return;
    bool first;
    {
        std::lock_guard lock(mutex_);
        // Asked before the entry is added, because afterwards the observer would always be found.
        // It keeps an observer with several registrations from getting a destroyed connection for
        // each.
        first = std::none_of(entries_.begin(), entries_.end(),
                             [&](const auto& e) { return e->observer == observer; });
    }
    // The cast selects the overload for plain pointers; without it this function would call
    // itself.
    addObserver(static_cast<const void*>(observer), name, std::move(callback), sender);
    if (first) {
        QObject::connect(observer, &QObject::destroyed, [this, observer] {
            removeObserver(static_cast<const void*>(observer));
        });
    }
}

void NotificationCenter::removeObserver(const void* observer) {
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](const std::shared_ptr<Entry>& e) {
        if (e->observer != observer) return false;
        // Erasing does not reach a post that has already copied the entry; the flag does.
        e->active = false;
        return true;
    });
}

// An empty name here removes only the registrations made with an empty name, not all those of the
// observer.
void NotificationCenter::removeObserver(const void* observer, const QString& name) {
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](const std::shared_ptr<Entry>& e) {
        if (e->observer != observer || e->name != name) return false;
        e->active = false;
        return true;
    });
}

void NotificationCenter::post(const QString& name, const QVariant& object, const QVariantMap& userInfo) {
    std::vector<std::shared_ptr<Entry>> matching;
    {
        std::lock_guard lock(mutex_);
        for (const auto& e : entries_) {
            // An entry with an empty name hears every notification, and one with an invalid sender
            // hears every object. One registered for "A" with sender 1 is skipped when "A" is
            // posted with object 2.
            if (!e->name.isEmpty() && e->name != name) continue;
            if (e->sender.isValid() && e->sender != object) continue;
            matching.push_back(e);
        }
    }
    if (matching.empty()) return;
    const Notification n{name, object, userInfo};
    // Observers added by a callback during this loop are not in the copy and first hear the next
    // post.
    for (const auto& e : matching) {
        // An observer removed by an earlier observer of this post is not called.
        if (e->active) e->callback(n);
    }
}

void NotificationCenter::postOnMain(const QString& name, const QVariant& object,
                                    const QVariantMap& userInfo) {
    // On the main thread the observers have run by the time this returns; a caller on another
    // thread must not count on that.
    if (isMainThread()) {
        post(name, object, userInfo);
        return;
    }
    // The lambda holds its own copies, since the caller's arguments may be gone when it runs.
    runOnMain([this, name, object, userInfo] { post(name, object, userInfo); });
}

void NotificationCenter::postAfter(qint64 ms, const QString& name, const QVariant& object,
                                   const QVariantMap& userInfo) {
    runOnMainAfter(ms, [this, name, object, userInfo] { post(name, object, userInfo); });
}

// Counts registrations, not distinct observers: one observer registered for "A" and "B" gives 2
// for an empty name and 1 for "A". Entries that hear every name are not counted under "A".
int NotificationCenter::observerCount(const QString& name) const {
    std::lock_guard lock(mutex_);
    if (name.isEmpty()) return int(entries_.size());
    return int(std::count_if(entries_.begin(), entries_.end(),
                             [&](const auto& e) { return e->name == name; }));
}

}  // namespace platform
