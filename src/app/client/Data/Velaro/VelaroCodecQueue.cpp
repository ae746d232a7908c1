#include "VelaroCodecQueue.h"

#include <QtCore/QThread>
#include <algorithm>
#include <vector>

namespace {

// Leave most of the pool to the rest of the app: coding one link's frames uses at most half
// of it, and never more than four threads.
int codecWorkers() { return std::clamp(QThread::idealThreadCount() / 2, 1, 4); }

}  // namespace

VelaroCodecQueue::VelaroCodecQueue() : maxWorkers_(codecWorkers()) {}

std::shared_ptr<VelaroCodecQueue> VelaroCodecQueue::create() {
    return std::shared_ptr<VelaroCodecQueue>(new VelaroCodecQueue);
}

void VelaroCodecQueue::enqueue(Job job) {
    bool startWorker = false;
    {
        std::lock_guard lock(mutex_);
        jobs_.emplace_back(nextSeq_++, std::move(job));
        ++pending_;
        if (workers_ < maxWorkers_) {
            ++workers_;
            startWorker = true;
        }
    }
    if (startWorker) platform::runInPool([self = shared_from_this()] { self->work(); });
}

void VelaroCodecQueue::enqueueReady(platform::Task task) {
    bool queueFlush = false;
    {
        std::lock_guard lock(mutex_);
        if (pending_ > 0) {
            const quint64 seq = nextSeq_++;
            ++pending_;
            // The jobs ahead may all be in a batch that flush() is running now: then this one is
            // next in turn and needs a flush of its own.
            if (seq == nextToDeliver_ && !flushQueued_) queueFlush = flushQueued_ = true;
            ready_.emplace(seq, std::move(task));
            task = nullptr;
        }
    }
    if (queueFlush) platform::runOnMain([self = shared_from_this()] { self->flush(); });
    if (task) task();
}

int VelaroCodecQueue::pending() const {
    std::lock_guard lock(mutex_);
    return pending_;
}

// A worker takes jobs until none is left, so that a burst costs one pool task per worker
// rather than one per frame.
void VelaroCodecQueue::work() {
    while (true) {
        std::pair<quint64, Job> next;
        {
            std::lock_guard lock(mutex_);
            if (jobs_.empty()) {
                --workers_;
                return;
            }
            next = std::move(jobs_.front());
            jobs_.pop_front();
        }
        platform::Task result = next.second();
        bool queueFlush = false;
        {
            std::lock_guard lock(mutex_);
            ready_.emplace(next.first, std::move(result));
            // Only the result that is next in turn makes a delivery possible.
            if (next.first == nextToDeliver_ && !flushQueued_) queueFlush = flushQueued_ = true;
        }
        if (queueFlush) platform::runOnMain([self = shared_from_this()] { self->flush(); });
    }
}

// On the main thread: runs every result that is next in turn, in order.
void VelaroCodecQueue::flush() {
    std::vector<platform::Task> batch;
    {
        std::lock_guard lock(mutex_);
        flushQueued_ = false;
        for (auto it = ready_.begin(); it != ready_.end() && it->first == nextToDeliver_;
             it = ready_.erase(it)) {
            batch.push_back(std::move(it->second));
            ++nextToDeliver_;
        }
    }
    for (platform::Task& task : batch) {
        {
            std::lock_guard lock(mutex_);
            --pending_;
        }
        if (task) task();
    }
}
