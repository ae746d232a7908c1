#include "client/Linphone/Utils/SoundServerWatch.h"

#include <pulse/context.h>
#include <pulse/thread-mainloop.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "foundation/Dispatch.h"

// Written on the loop's thread (its callbacks hold the loop's lock) and read on the main thread
// under that lock.
struct SoundServerWatch::State {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    bool answers = false;
    int generation = 0;
    // Until the constructor's first answer: it waits on these rather than on the loop, so that a
    // server that never answers cannot hold it.
    bool settled = false;
    std::mutex settledMutex;
    std::condition_variable settledChanged;
    // Set once the constructor returns; only then do changes reach `changed`.
    bool reporting = false;
    std::function<void()> changed;  // main thread
    std::weak_ptr<State> self;

    // Under the loop's lock.
    void connect() {
        context = pa_context_new(pa_threaded_mainloop_get_api(loop), "Pellion sound watch");
        if (!context) return;
        pa_context_set_state_callback(context, &State::onContextState, this);
        // Never starts a server of its own: the watch only listens for one.
        pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
    }
    void dropContext() {
        if (!context) return;
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
        context = nullptr;
    }

    static void onContextState(pa_context* c, void* userdata) {
        auto* s = static_cast<State*>(userdata);
        const pa_context_state_t state = pa_context_get_state(c);
        bool now = false;
        if (state == PA_CONTEXT_READY) now = true;
        else if (PA_CONTEXT_IS_GOOD(state)) return;  // still connecting
        {
            std::lock_guard<std::mutex> lock(s->settledMutex);
            s->settled = true;
        }
        s->settledChanged.notify_all();
        if (now == s->answers) return;
        s->answers = now;
        ++s->generation;
        if (!s->reporting) return;
        platform::runOnMain([weak = s->self] {
            if (auto alive = weak.lock())
                if (alive->changed) alive->changed();
        });
    }
};

SoundServerWatch::SoundServerWatch(std::function<void()> changed) : state_(std::make_shared<State>()) {
    State& s = *state_;
    s.self = state_;
    s.changed = std::move(changed);
    s.loop = pa_threaded_mainloop_new();
    if (!s.loop) return;
    pa_threaded_mainloop_start(s.loop);
    pa_threaded_mainloop_lock(s.loop);
    s.connect();
    pa_threaded_mainloop_unlock(s.loop);
    {
        std::unique_lock<std::mutex> lock(s.settledMutex);
        s.settledChanged.wait_for(lock, std::chrono::seconds(1), [&s] { return s.settled; });
    }
    pa_threaded_mainloop_lock(s.loop);
    s.reporting = true;
    pa_threaded_mainloop_unlock(s.loop);
    retryTimer_ = platform::Timer::schedule(kRetryMs, true, [this] { retry(); });
}

SoundServerWatch::~SoundServerWatch() {
    if (retryTimer_) retryTimer_->invalidate();
    State& s = *state_;
    if (!s.loop) return;
    pa_threaded_mainloop_lock(s.loop);
    s.dropContext();
    pa_threaded_mainloop_unlock(s.loop);
    pa_threaded_mainloop_stop(s.loop);
    pa_threaded_mainloop_free(s.loop);
    s.loop = nullptr;
}

bool SoundServerWatch::answers() const {
    if (!state_->loop) return false;
    pa_threaded_mainloop_lock(state_->loop);
    const bool now = state_->answers;
    pa_threaded_mainloop_unlock(state_->loop);
    return now;
}

int SoundServerWatch::generation() const {
    if (!state_->loop) return 0;
    pa_threaded_mainloop_lock(state_->loop);
    const int now = state_->generation;
    pa_threaded_mainloop_unlock(state_->loop);
    return now;
}

void SoundServerWatch::retry() {
    State& s = *state_;
    if (!s.loop) return;
    pa_threaded_mainloop_lock(s.loop);
    // A connection that ended (or never came about) is replaced; one still connecting is left.
    if (!s.answers && (!s.context || !PA_CONTEXT_IS_GOOD(pa_context_get_state(s.context)))) {
        s.dropContext();
        s.connect();
    }
    pa_threaded_mainloop_unlock(s.loop);
}
