#pragma once
// The push-link requests of the announcement service, answered exactly once on the main
// thread (the session's request).
#include <QtCore/QVariantMap>
#include <functional>

#include "client/GetData/GetData.h"

namespace annrequest {

// The reply, or an empty one for any failure. `withLoadingView`: through the request panel,
// shown until the answer; else showing nothing.
inline void askOnce(const QString& route, const QVariantMap& params, bool withLoadingView,
                    std::function<void(const QVariantMap&)> done) {
    GetData::data().requestAnsweredOnce(route, params, withLoadingView, std::move(done));
}

// The success handler with the reply of code 200; a failure does what `onFailure` says.
inline void ask(const QString& route, const QVariantMap& params, RequestOptions options,
                std::function<void(const QVariantMap&)> onSuccess, FailurePolicy onFailure) {
    GetData::data().request(route, params, options, std::move(onSuccess), std::move(onFailure));
}

}  // namespace annrequest
