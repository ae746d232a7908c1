/*
 * Keeps one app-wide set of hooks behind a mutex and gives callers copies of it, with working
 * defaults from the unread centre in place of empty members.
 */
#include "HomeRedDot.h"

#include <QtWidgets/QWidget>

#include <mutex>

#include "NoticeManager/UnreadCenter.h"
#include "NoticeManager/UnreadCode.h"
#include "NoticeManager/UnreadView.h"

namespace {

std::mutex gHomeRedDotMutex;
HomeRedDot gHomeRedDotInstalled;

}  // namespace

void HomeRedDot::install(const HomeRedDot& hooks) {
    std::lock_guard lock(gHomeRedDotMutex);
    gHomeRedDotInstalled = hooks;
}

HomeRedDot HomeRedDot::current() {
    HomeRedDot h;
    {
        // The lock covers just the copy, so a hook runs without it and may itself call install or
        // current.
        std::lock_guard lock(gHomeRedDotMutex);
        h = gHomeRedDotInstalled;
    }
    if (!h.loadWithUid) h.loadWithUid = [](const QString& uid) { UnreadCenter::shared().loadWithUid(uid); };
    if (!h.moreTabDot) {
        h.moreTabDot = []() -> QWidget* {
            return UnreadView::unreadViewWithObj(UnreadCode::shared().pn_mainpage_gengduo());
        };
    }
    return h;
}
