// The one push-link request of the session: its caller hears exactly once, on the main thread,
// whatever happens: the reply, or a failure with its reason (no link, no reply in time, a
// refusal, a malformed reply).
#include <QtCore/QLoggingCategory>

#include "GetData.h"
#include "foundation/Dispatch.h"

Q_LOGGING_CATEGORY(lcRequest, "pellion.request")

namespace {
// The link gives up on a request at its wait and drops a reply that comes later; the answer's
// own timer runs a little longer, so that a reply racing the link's time-out still wins.
constexpr qint64 kAnswerMarginMs = 500;
}  // namespace

void GetData::request(const QString& route, const QVariantMap& params, RequestOptions options,
                      RequestAnswerCallback done) {
    platform::runOnMainOrNow([this, route, params, options, done = std::move(done)] {
        auto answered = std::make_shared<bool>(false);
        auto finish = [this, route, answered, options, done](const RequestAnswer& answer) {
            if (*answered) return;
            *answered = true;
            if (!answer.ok()) qCInfo(lcRequest) << route << answer.reasonName() << answer.serverText();
            if (done) done(answer);
            if (options.withPanel) _handleHideLoadingView();
        };
        const std::shared_ptr<Velaro> link = velaroInstance();
        if (!link) {
            // Nothing can answer: the panel never comes up, and the failure is told at once
            // (after this call returns, as any answer).
            if (options.withPanel) _handleHideLoadingView();
            platform::runOnMain([finish] { finish(RequestAnswer::failed(RequestAnswer::Outcome::NoLink)); });
            return;
        }
        if (options.withPanel) _handleShowLoadingView();
        platform::runOnMainAfter(options.waitSeconds * 1000 + kAnswerMarginMs,
                                 [finish] { finish(RequestAnswer::failed(RequestAnswer::Outcome::TimedOut)); });
        link->requestWithRoute(
            route, params,
            [finish](const QVariant& body) {
                const RequestAnswer answer = RequestAnswer::fromBody(body);
                platform::runOnMainOrNow([finish, answer] { finish(answer); });
            },
            options.waitSeconds);
    });
}

void GetData::request(const QString& route, const QVariantMap& params, RequestOptions options,
                      std::function<void(const QVariantMap& reply)> onSuccess, FailurePolicy onFailure) {
    request(route, params, options,
            [onSuccess = std::move(onSuccess), onFailure = std::move(onFailure)](const RequestAnswer& answer) {
                if (!answer.ok()) return onFailure.fail(answer);
                if (onSuccess) onSuccess(answer.reply());
            });
}
