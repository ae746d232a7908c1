#pragma once
// One push-link request of the announcement service whose answer comes exactly once, on the
// main thread: the reply, or an empty reply once the link's time-out has passed without one
// (the link itself never answers a request it timed out or could not send).
#include <QtCore/QVariantMap>
#include <functional>
#include <memory>

#include "Tools/Data/Velaro/Velaro.h"
#include "Tools/GetData/GetData.h"
#include "foundation/Dispatch.h"

namespace annrequest {

// `withLoadingView`: through the session's request base, which shows the loading view until
// the reply; else straight on the link, showing nothing.
inline void askOnce(const QString& route, const QVariantMap& params, bool withLoadingView,
                    std::function<void(const QVariantMap&)> done) {
    auto answered = std::make_shared<bool>(false);
    auto finish = [answered, done](const QVariantMap& reply) {
        if (*answered) return;
        *answered = true;
        if (done) done(reply);
    };
    platform::runOnMainAfter(Velaro::kRequestTimeoutSeconds * 1000 + 500, [finish] { finish({}); });
    const auto deliver = [finish](const QVariant& reply) {
        const QVariantMap r = reply.toMap();
        platform::runOnMainOrNow([finish, r] { finish(r); });
    };
    if (withLoadingView) {
        GetData::data().accessApiNetBase(route, params, deliver);
        return;
    }
    if (const auto link = GetData::data().velaroInstance()) link->requestWithRoute(route, params, deliver);
}

}  // namespace annrequest
