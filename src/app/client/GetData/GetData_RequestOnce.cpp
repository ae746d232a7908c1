// A push-link request whose caller hears exactly once: the reply, or an empty reply after the
// link's own time-out (plus a margin, so that a reply racing the time-out still wins).
#include "GetData.h"
#include "foundation/Dispatch.h"

namespace {
constexpr qint64 kAnswerMarginMs = 500;
}

void GetData::requestAnsweredOnce(const QString& route, const QVariantMap& params, bool withLoadingView,
                                  std::function<void(const QVariantMap&)> done) {
    auto answered = std::make_shared<bool>(false);
    auto finish = [answered, done = std::move(done)](const QVariantMap& reply) {
        if (*answered) return;
        *answered = true;
        if (done) done(reply);
    };
    platform::runOnMainAfter(Velaro::kRequestTimeoutSeconds * 1000 + kAnswerMarginMs, [finish] { finish({}); });
    const auto deliver = [finish](const QVariant& reply) {
        const QVariantMap r = reply.toMap();
        platform::runOnMainOrNow([finish, r] { finish(r); });
    };
    if (withLoadingView) {
        accessApiNetBase(route, params, deliver);
        return;
    }
    if (const auto link = velaroInstance()) link->requestWithRoute(route, params, deliver);
    else platform::runOnMain([finish] { finish({}); });  // no link: a failure now, not after the wait
}
