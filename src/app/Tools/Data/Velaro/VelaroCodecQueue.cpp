#include "VelaroCodecQueue.h"

#include <vector>

std::shared_ptr<VelaroCodecQueue> VelaroCodecQueue::create() {
    return std::shared_ptr<VelaroCodecQueue>(new VelaroCodecQueue);
}

void VelaroCodecQueue::enqueue(Job job) {
    bool start = false;
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        ++pending_;
        if (!draining_) start = draining_ = true;
    }
    if (start) platform::runInPool([self = shared_from_this()] { self->drain(); });
}

int VelaroCodecQueue::pending() const {
    std::lock_guard lock(mutex_);
    return pending_;
}

void VelaroCodecQueue::drain() {
    // Only one drain runs at a time, and each hands its batch to the main queue before it
    // takes the next, so the main thread sees the results in queue order.
    while (true) {
        std::deque<Job> batch;
        {
            std::lock_guard lock(mutex_);
            if (jobs_.empty()) {
                draining_ = false;
                return;
            }
            batch.swap(jobs_);
        }
        auto results = std::make_shared<std::vector<platform::Task>>();
        results->reserve(batch.size());
        for (Job& job : batch) results->push_back(job());
        platform::runOnMain([self = shared_from_this(), results] {
            for (platform::Task& task : *results) {
                {
                    std::lock_guard lock(self->mutex_);
                    --self->pending_;
                }
                if (task) task();
            }
        });
    }
}
