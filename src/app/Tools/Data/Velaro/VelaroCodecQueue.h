#pragma once
// A serial queue for the push link's frame coding: jobs run one after another on the global
// pool, and what each job hands back runs on the main thread in the order the jobs were
// queued. Coding a frame (JSON, gzip) thus never occupies the main thread or a sender's
// lock, and frames still reach the socket, and replies the link, in order. Jobs that are
// ready together go back to the main thread as one batch.
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "foundation/Dispatch.h"

class VelaroCodecQueue : public std::enable_shared_from_this<VelaroCodecQueue> {
public:
    // Runs on the pool; answers the task to run on the main thread afterwards (may be empty).
    using Job = std::function<platform::Task()>;

    static std::shared_ptr<VelaroCodecQueue> create();

    // Any thread.
    void enqueue(Job job);
    // Jobs queued whose main-thread part has not run yet. When 0 on the main thread, nothing
    // queued before this moment is still on its way.
    int pending() const;

private:
    VelaroCodecQueue() = default;
    void drain();

    mutable std::mutex mutex_;
    std::deque<Job> jobs_;
    bool draining_ = false;
    int pending_ = 0;
};
