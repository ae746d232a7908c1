/*
 * Re-runs show through a chain of one-shot delays; the first call comes a minute after follow, so
 * the caller sets the initial text.
 */
#include "uikit/AgeingTime.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <memory>

#include "foundation/Dispatch.h"

namespace AgeingTime {

namespace {

void again(const QPointer<QWidget>& owner, const std::shared_ptr<std::function<void()>>& show) {
    platform::runOnMainAfter(kRefreshMs, [owner, show] {
        if (!owner) return;
        (*show)();
        // If show destroyed the owner, the next round ends the chain.
        again(owner, show);
    });
}

}  // namespace

void follow(QWidget* owner, std::function<void()> show) {
    if (!owner || !show) return;
    again(QPointer<QWidget>(owner), std::make_shared<std::function<void()>>(std::move(show)));
}

}  // namespace AgeingTime
