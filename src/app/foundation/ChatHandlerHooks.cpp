/*
 * Keeps one process-wide set of chat functions behind a mutex and hands out copies whose empty
 * members are replaced by fallbacks. The stored set keeps its gaps, since only the copy is filled,
 * and a copy taken earlier does not follow later changes.
 */
#include "foundation/ChatHandlerHooks.h"

#include <QtCore/QLoggingCategory>

#include <mutex>

Q_LOGGING_CATEGORY(lcChatHandlerHooks, "pellion.chathandler")

namespace {

std::mutex gChatHandlerMutex;
ChatHandlerHooks gChatHandlerInstalled;

template <typename F>
void chatHandlerFill(F& member, F fallback) {
    if (!member) member = std::move(fallback);
}

// The lambda keeps the bare pointer, so the target text must outlive the function; the string
// literals passed below do.
std::function<void(const QString&)> chatHandlerNothingWithId(const char* target) {
    return [target](const QString& id) {
        qCInfo(lcChatHandlerHooks) << "no chat screens yet:" << target << id;
    };
}

}  // namespace

void ChatHandlerHooks::install(const ChatHandlerHooks& hooks) {
    std::lock_guard lock(gChatHandlerMutex);
    gChatHandlerInstalled = hooks;
}

// The change runs with the mutex held, so it must not call install, update, current or reset,
// which lock the same non-recursive mutex.
void ChatHandlerHooks::update(const std::function<void(ChatHandlerHooks&)>& change) {
    std::lock_guard lock(gChatHandlerMutex);
    change(gChatHandlerInstalled);
}

ChatHandlerHooks ChatHandlerHooks::current() {
    ChatHandlerHooks h;
    {
        // The lock covers the copy alone: hooks are called later without it, so one may itself
        // install or update hooks.
        std::lock_guard lock(gChatHandlerMutex);
        h = gChatHandlerInstalled;
    }
    chatHandlerFill(h.gotoNoticeListVC, std::function<void()>([] {
                        qCInfo(lcChatHandlerHooks) << "no chat screens yet: notice list";
                    }));
    chatHandlerFill(h.gotoCallRecordListVC, std::function<void()>([] {
                        qCInfo(lcChatHandlerHooks) << "no chat screens yet: call log";
                    }));
    chatHandlerFill(h.gotoOrgChatVC, chatHandlerNothingWithId("organisation chat"));
    chatHandlerFill(h.gotoAnnChatVC, chatHandlerNothingWithId("announcements"));
    chatHandlerFill(h.gotoQunChatVC, chatHandlerNothingWithId("qun chat"));
    chatHandlerFill(h.gotoActivityChatVC, chatHandlerNothingWithId("activity chat"));
    using UserChat = decltype(h.GoUserChatWithUser);
    chatHandlerFill(h.GoUserChatWithUser,
                    UserChat([](const std::shared_ptr<CD_User_Protocol>&, int, const QString&) {
                        qCInfo(lcChatHandlerHooks) << "no chat screens yet: one-to-one chat";
                    }));
    chatHandlerFill(h.takeFromBackground, std::function<bool()>([] { return false; }));
    return h;
}

void ChatHandlerHooks::reset() {
    std::lock_guard lock(gChatHandlerMutex);
    gChatHandlerInstalled = ChatHandlerHooks();
}
