#pragma once
// An ordered queue for the push link's frame coding: jobs run on the global pool, a few at a
// time, and what each job hands back runs on the main thread in the order the jobs were
// queued. Coding a frame (JSON, gzip) thus never occupies the main thread or a sender's
// lock, large frames are coded side by side, and frames still reach the socket, and replies
// the link, in order. Results that are ready together go back to the main thread as one
// batch. A slow job (an inflate bomb up to the cap) holds back only the results queued after
// it, never the main thread. A frame that needs no gzip work (a short one going out, a text one
// coming in) is coded on the main thread instead and handed in ready: it takes its turn in the
// same order without the round trip through the pool.
#include <QtCore/QtGlobal>
#include <deque>
#include <functional>
#include <map>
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
    // Main thread only: a result that needs no pool work. It runs at once when nothing queued
    // before it is still on its way, else right after those, in its turn.
    void enqueueReady(platform::Task task);
    // Jobs queued whose main-thread part has not run yet. When 0 on the main thread, nothing
    // queued before this moment is still on its way.
    int pending() const;

private:
    VelaroCodecQueue();
    void work();
    void flush();

    const int maxWorkers_;
    mutable std::mutex mutex_;
    std::deque<std::pair<quint64, Job>> jobs_;
    std::map<quint64, platform::Task> ready_;  // results waiting for their turn
    quint64 nextSeq_ = 0;
    quint64 nextToDeliver_ = 0;
    int workers_ = 0;
    bool flushQueued_ = false;
    int pending_ = 0;
};
