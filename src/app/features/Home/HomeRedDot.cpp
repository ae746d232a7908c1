#include "HomeRedDot.h"

#include <QtWidgets/QWidget>

#include <mutex>

#include "client/NoticeManager/UnreadCenter.h"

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
        std::lock_guard lock(gHomeRedDotMutex);
        h = gHomeRedDotInstalled;
    }
    if (!h.loadWithUid) h.loadWithUid = [](const QString& uid) { UnreadCenter::shared().loadWithUid(uid); };
    if (!h.moreTabDot) {
        // The "more" tab's marker is the root of the chain that ends at the skin row of the
        // general settings, which the "more" tab does not offer yet: the chain could never be
        // read, and the dot would point at nothing new. No dot until that row is there.
        h.moreTabDot = []() -> QWidget* { return nullptr; };
    }
    return h;
}
