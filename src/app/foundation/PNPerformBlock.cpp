/*
 * Wraps platform::runOnMainAfter so that a delayed block can be called off through the timer it
 * returns as a handle.
 */
#include "foundation/PNPerformBlock.h"

#include <cmath>

#include "foundation/Dispatch.h"

namespace PNObject {
namespace {
qint64 delayMs(double seconds) {
    // Infinity and NaN count as no delay, because llround has no defined result for them. 1.25 s
    // becomes 1250 ms, and 0.0004 s rounds to 0.
    if (!std::isfinite(seconds) || seconds <= 0) return 0;
    return qint64(std::llround(seconds * 1000.0));
}
}  // namespace

PNBlockHandle performBlock(std::function<void()> block, double delaySeconds) {
    if (!block) return nullptr;
    return platform::runOnMainAfter(delayMs(delaySeconds), std::move(block));
}

PNBlockHandle performBlock(std::function<void(const QVariant&)> block, const QVariant& object,
                           double delaySeconds) {
    if (!block) return nullptr;
    return platform::runOnMainAfter(delayMs(delaySeconds),
                                    [block = std::move(block), object] { block(object); });
}

void cancelBlock(const PNBlockHandle& handle) {
    if (handle) handle->invalidate();
}

void cancelPreviousPerformBlock(const PNBlockHandle& handle) { cancelBlock(handle); }

}  // namespace PNObject
