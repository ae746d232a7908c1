#pragma once
// The push-link requests of the announcement service, answered exactly once on the main
// thread (the session's request).
#include <QtCore/QVariantMap>
#include <functional>

#include "client/GetData/GetData.h"
#include "foundation/RtData.h"

namespace annrequest {

// The success handler with the reply of code 200; a failure does what `onFailure` says.
inline void ask(const QString& route, const QVariantMap& params, RequestOptions options,
                std::function<void(const QVariantMap&)> onSuccess, FailurePolicy onFailure) {
    GetData::data().request(route, params, options, std::move(onSuccess), std::move(onFailure));
}

// A failure handed to the caller as a result: the refusal's code and server text, code 0 and no
// text when no reply came; nothing is shown here.
inline FailurePolicy resultTo(std::function<void(const RtData&)> callback) {
    return FailurePolicy::caller([callback = std::move(callback)](const RequestAnswer& answer) {
        if (callback) callback(RtData::dataWithServerData(answer.reply()));
    });
}

}  // namespace annrequest
