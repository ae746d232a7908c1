#pragma once
// One push-link request of the announcement service whose answer comes exactly once, on the
// main thread: the reply, or an empty reply once the link's time-out has passed without one
// (the session's requestAnsweredOnce).
#include <QtCore/QVariantMap>
#include <functional>

#include "client/GetData/GetData.h"

namespace annrequest {

// `withLoadingView`: through the session's request base, which shows the loading view until
// the reply; else straight on the link, showing nothing.
inline void askOnce(const QString& route, const QVariantMap& params, bool withLoadingView,
                    std::function<void(const QVariantMap&)> done) {
    GetData::data().requestAnsweredOnce(route, params, withLoadingView, std::move(done));
}

}  // namespace annrequest
