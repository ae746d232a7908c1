#pragma once
// Watches the sound server (PulseAudio) the SIP core plays and records through, found as the
// core finds it (PULSE_SERVER, else the session's).
//
// The SIP library opens one connection to the sound server per process when a core starts, and
// opens no other while a core lives. Once that server has gone, every sound device the core
// lists is a dead end (starting the ring-back tone on one ends the process), also after a
// server answers again; only a core made afresh connects anew. A core made while no server
// answered has no sound devices (calls then go on without sound) and gains none when one
// starts. The watch keeps a connection of its own: it hears the server go at once, and while
// none answers it tries again every second. Every change (gone, answering again) bumps its
// generation: a core made at another generation than the current one no longer matches the
// sound server.
//
//   SoundServerWatch watch([&] { if (coreGeneration != watch.generation()) restartCore(); });
//
// `changed` runs on the main thread; the watch lives and dies there.
#include <functional>
#include <memory>

namespace platform {
class Timer;
}

class SoundServerWatch {
public:
    // Connects and waits for the answer (a few milliseconds; a server that does not answer
    // within a second counts as none) before it returns.
    explicit SoundServerWatch(std::function<void()> changed);
    ~SoundServerWatch();
    SoundServerWatch(const SoundServerWatch&) = delete;
    SoundServerWatch& operator=(const SoundServerWatch&) = delete;

    // Whether a sound server answers now.
    bool answers() const;
    // Bumped by every change of answers().
    int generation() const;

    static constexpr int kRetryMs = 1000;

private:
    struct State;
    void retry();

    std::shared_ptr<State> state_;
    std::shared_ptr<platform::Timer> retryTimer_;
};
