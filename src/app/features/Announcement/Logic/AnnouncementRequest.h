#pragma once
// The push-link requests of the announcement service, answered exactly once on the main
// thread (the session's request).
#include <QtCore/QVariantMap>
#include <functional>

#include "client/GetData/GetData.h"

namespace annrequest {

// The success handler with the reply of code 200; a failure does what `onFailure` says.
inline void ask(const QString& route, const QVariantMap& params, RequestOptions options,
                std::function<void(const QVariantMap&)> onSuccess, FailurePolicy onFailure) {
    GetData::data().request(route, params, options, std::move(onSuccess), std::move(onFailure));
}

// For a handler that reads the reply's code itself: a failure hands it the refusal's body, or an
// empty map when no reply came; nothing is shown here.
inline FailurePolicy replyTo(std::function<void(const QVariantMap&)> done) {
    return FailurePolicy::caller([done = std::move(done)](const RequestAnswer& answer) {
        if (done) done(answer.reply());
    });
}

// Sends with `done` hearing every answer: the reply, or as replyTo says for a failure.
inline void askReading(const QString& route, const QVariantMap& params, RequestOptions options,
                       const std::function<void(const QVariantMap&)>& done) {
    ask(route, params, options, done, replyTo(done));
}

}  // namespace annrequest
