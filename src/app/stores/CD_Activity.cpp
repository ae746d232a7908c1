/*
 * Defines the activity entity and decides whether its lifetime has run out.
 */
#include "CD_Activity.h"

#include "CD_ActivityUser.h"

PN_ENTITY_IMPL(CD_Activity, CD_Activity_FIELDS, "activity_id", "create_org_id")

namespace {
constexpr qint64 kMinuteMs = 60 * 1000;
constexpr qint64 kDaySeconds = 86400;
}  // namespace

bool CD_Activity::isRunningAt(qint64 nowMs) const {
    // With a lifecycle of 1, 1440 elapsed minutes give 86400 seconds and still count as running;
    // 1441 give 86460 and do not.
    const qint64 elapsedSeconds = (nowMs / kMinuteMs - create_time() / kMinuteMs) * 60;
    return elapsedSeconds <= lifecycle() * kDaySeconds;
}
