#pragma once
// Blocks run on the main thread after a delay, with a handle that cancels the run. A cancel
// from any thread before the run starts prevents it; a cancel after the run does nothing.
#include <QtCore/QVariant>

#include <functional>
#include <memory>

namespace platform {
class Timer;
}

namespace PNObject {

using PNBlockHandle = std::shared_ptr<platform::Timer>;

// Null when the block is empty (nothing is scheduled). A negative delay runs at once (on the
// next turn of the main loop).
PNBlockHandle performBlock(std::function<void()> block, double delaySeconds);
// The object is held until the run.
PNBlockHandle performBlock(std::function<void(const QVariant&)> block, const QVariant& object,
                           double delaySeconds);

// A null handle does nothing.
void cancelBlock(const PNBlockHandle& handle);
void cancelPreviousPerformBlock(const PNBlockHandle& handle);

}  // namespace PNObject
