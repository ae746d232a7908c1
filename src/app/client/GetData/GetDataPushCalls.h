#pragma once
// The small steps every push-link call of the contact features takes: the alert a failure is told
// in, a callback answered once on the main thread, and the screen that asked, so that a success
// closes that screen only, never one the user opened meanwhile.
#include <QtCore/QPointer>
#include <QtCore/QVariant>

#include <functional>

#include "foundation/RtData.h"
#include "GetData.h"
#include "GetDataHooks.h"
#include "foundation/Dispatch.h"
#include "ui/NavigationController.h"
#include "ui/ViewController.h"

namespace GetDataPush {

inline QVariantMap dataOf(const QVariant& reply) {
    return reply.toMap().value(QStringLiteral("data")).toMap();
}

inline QString errorStringOf(const QVariant& reply) {
    return reply.toMap().value(QStringLiteral("error_string")).toString();
}

inline void showAlert(const QString& text) { GetDataHooks::current().showAlertBy(text); }

// A failure told in the session's one-button alert with `text` (whatever the server said), then
// `after` (a screen that undoes or stops waiting).
inline FailurePolicy alertFailure(const QString& text, RequestAnswerCallback after = {}) {
    return FailurePolicy::caller([text, after = std::move(after)](const RequestAnswer& answer) {
        showAlert(text);
        if (after) after(answer);
    });
}

// Calls back once on the main thread.
inline void finish(const std::function<void(const RtData&)>& callback, const RtData& outcome) {
    if (!callback) return;
    platform::runOnMainOrNow([callback, outcome] { callback(outcome); });
}

// A failure told in the alert in the server's words (no reply at all: the network failure),
// then `after`.
inline FailurePolicy alertServerText(RequestAnswerCallback after = {}) {
    return FailurePolicy::caller([after = std::move(after)](const RequestAnswer& answer) {
        const QString said = answer.serverText();
        showAlert(said.isEmpty() && !answer.body.isValid() ? GetData::kNetFailText : said);
        if (after) after(answer);
    });
}

inline RtData outcomeOf(const QVariant& reply) { return RtData::dataWithServerData(reply.toMap()); }

inline QPointer<platform::ViewController> askingScreen() {
    auto* nav = GetDataHooks::currentOne(&GetDataHooks::rootNavController)();
    return nav ? nav->topViewController() : nullptr;
}

inline void popAskingScreen(const QPointer<platform::ViewController>& screen) {
    auto* nav = GetDataHooks::currentOne(&GetDataHooks::rootNavController)();
    if (!nav || !screen || nav->topViewController() != screen) return;
    if (nav->viewControllers().size() > 1) nav->popViewController(true);
}

}  // namespace GetDataPush
