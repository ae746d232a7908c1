/*
 * Keeps one process-wide set of hooks behind a mutex and stores it as given; gaps are filled only
 * in the copy a reader takes, so the hooks are called outside the lock.
 */
#include "VelaroHooks.h"

#include <QtCore/QLoggingCategory>
#include <mutex>

Q_DECLARE_LOGGING_CATEGORY(lcPushLink)

namespace {

std::mutex gHooksMutex;
VelaroHooks gHooks;

VelaroHooks withDefaults(VelaroHooks h) {
    if (!h.myUid) h.myUid = [] { return QString(); };
    if (!h.httpToken) h.httpToken = [] { return QString(); };
    if (!h.ensureSocketStatus) h.ensureSocketStatus = [] {};
    if (!h.setIsLogoutFailed) h.setIsLogoutFailed = [](bool) {};
    if (!h.notifyCenterWithText) {
        h.notifyCenterWithText = [](const QString& text) {
            qCInfo(lcPushLink) << "toast:" << text;
        };
    }
    return h;
}

}  // namespace

void VelaroHooks::install(const VelaroHooks& hooks) {
    std::lock_guard lock(gHooksMutex);
    gHooks = hooks;
}

void VelaroHooks::update(const std::function<void(VelaroHooks&)>& change) {
    std::lock_guard lock(gHooksMutex);
    // The mutex is held while this runs and is not recursive, so a change must not call install,
    // update, current or reset.
    change(gHooks);
}

VelaroHooks VelaroHooks::current() {
    std::lock_guard lock(gHooksMutex);
    return withDefaults(gHooks);
}

void VelaroHooks::reset() { install(VelaroHooks{}); }
