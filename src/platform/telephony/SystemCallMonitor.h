#pragma once
// The ordinary (cellular) phone calls of the device. A desktop has none: the monitor reports
// no current calls and never calls its handler. Tests report events by hand.
#include <functional>

namespace platform {

class SystemCallMonitor {
public:
    enum class CallState { Dialing, Incoming, Connected, Disconnected };
    using EventHandler = std::function<void(CallState)>;

    // Whether calls were in progress when the monitor was made.
    bool hasCurrentCalls() const { return false; }
    // Called for each change of a call (on any thread, on a phone).
    void setCallEventHandler(EventHandler handler) { handler_ = std::move(handler); }

    void reportForTesting(CallState state) {
        if (handler_) handler_(state);
    }

private:
    EventHandler handler_;
};

}  // namespace platform
