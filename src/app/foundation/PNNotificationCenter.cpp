/*
 * Reduces the posting overloads to two calls on a notification centre: postOnMain for an immediate
 * post and postAfter for a delayed one. The forms without a centre argument pick the default
 * centre and pass on to the forms that take one, so a change to how posts are made belongs in
 * those two.
 */
#include "foundation/PNNotificationCenter.h"

#include <cmath>

#include "foundation/NotificationCenter.h"

namespace PNNotificationCenter {
namespace {
platform::NotificationCenter& center() { return platform::NotificationCenter::defaultCenter(); }
}  // namespace

void postNotificationInMainName(platform::NotificationCenter& c, const QString& name,
                                const QVariant& object, const QVariantMap& userInfo) {
    c.postOnMain(name, object, userInfo);
}

void postNotificationInMainName(platform::NotificationCenter& c, const QString& name,
                                const QVariant& object, double afterSeconds) {
    // The wait is counted in whole seconds; fractions are dropped.
    const double whole = std::isfinite(afterSeconds) ? std::trunc(afterSeconds) : 0.0;
    // 2.7 seconds becomes 2000 ms; 0.5, a negative delay, NaN and infinity all become 0 ms, which
    // still goes through postAfter.
    const qint64 ms = whole > 0 ? qint64(whole) * 1000 : 0;
    // The delayed form has no parameter for user info, so just the name and object are handed
    // over.
    c.postAfter(ms, name, object);
}

void postNotificationInMainName(const QString& name, const QVariant& object) {
    postNotificationInMainName(center(), name, object, QVariantMap());
}

void postNotificationInMainName(const QString& name, const QVariant& object,
                                const QVariantMap& userInfo) {
    postNotificationInMainName(center(), name, object, userInfo);
}

void postNotificationInMain(const platform::Notification& n) {
    postNotificationInMainName(center(), n.name, n.object, n.userInfo);
}

void postNotificationInMainName(const QString& name, const QVariant& object,
                                double afterSeconds) {
    postNotificationInMainName(center(), name, object, afterSeconds);
}

}  // namespace PNNotificationCenter
