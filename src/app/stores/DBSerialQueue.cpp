/*
 * Tasks collect in a list under a mutex, and one pool job at a time empties it, so no thread is
 * tied up while the queue is idle.
 */
#include "DBSerialQueue.h"

#include "foundation/Dispatch.h"

std::shared_ptr<DBSerialQueue> DBSerialQueue::create(QString label) {
    return std::shared_ptr<DBSerialQueue>(new DBSerialQueue(std::move(label)));
}

void DBSerialQueue::async(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        if (draining_) return;
        draining_ = true;
    }
    // The captured pointer keeps the queue alive until its drain ends.
    platform::runInPool([self = shared_from_this()] { self->drain(); });
}

void DBSerialQueue::drain() {
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(mutex_);
            if (tasks_.empty()) {
                draining_ = false;
                return;
            }
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}
