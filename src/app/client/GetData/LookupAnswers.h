#pragma once
// The failures the look-ups of people, organisations and quns tell besides the request's own.
#include <QtCore/QVariantMap>

#include "RequestAnswer.h"
#include "foundation/Dispatch.h"

namespace lookupanswer {

// A look-up that cannot be asked (no key, nobody signed in, no link): nothing is sent, and the
// failure is told after the call returns, as any answer.
inline void failUnasked(FailurePolicy onFailure) {
    platform::runOnMain([onFailure = std::move(onFailure)] {
        onFailure.fail(RequestAnswer::failed(RequestAnswer::Outcome::NoLink));
    });
}

// A reply the server accepted that does not hold what was asked for (no record that could be
// stored, or not the qun asked about).
inline RequestAnswer withoutRecord(const QVariantMap& reply) {
    RequestAnswer answer = RequestAnswer::failed(RequestAnswer::Outcome::Malformed);
    answer.body = reply;
    return answer;
}

}  // namespace lookupanswer
