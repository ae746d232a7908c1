#include "ConversationSeams.h"

#include <QtCore/QLoggingCategory>

#include <mutex>

Q_LOGGING_CATEGORY(lcConversationSeams, "pellion.conversation.seams")

namespace {

std::mutex gConversationSeamsMutex;
ConversationSeams gConversationSeams;

template <typename F>
void conversationSeamFill(F& member, F fallback) {
    if (!member) member = std::move(fallback);
}

}  // namespace

void ConversationSeams::install(const ConversationSeams& seams) {
    std::lock_guard lock(gConversationSeamsMutex);
    gConversationSeams = seams;
}

void ConversationSeams::update(const std::function<void(ConversationSeams&)>& change) {
    std::lock_guard lock(gConversationSeamsMutex);
    change(gConversationSeams);
}

ConversationSeams ConversationSeams::installed() {
    std::lock_guard lock(gConversationSeamsMutex);
    return gConversationSeams;
}

ConversationSeams ConversationSeams::current() {
    ConversationSeams s = installed();
    conversationSeamFill(s.discussionGroupExists,
                         std::function<bool(const QString&)>([](const QString&) { return true; }));
    conversationSeamFill(s.openDiscussionChat, std::function<void(const QString&)>([](const QString& id) {
                             qCInfo(lcConversationSeams) << "no discussion chat yet:" << id;
                         }));
    conversationSeamFill(s.openPapers, std::function<void(const QString&)>([](const QString&) {
                             qCInfo(lcConversationSeams) << "no newspaper channel yet";
                         }));
    conversationSeamFill(s.openTagMap, std::function<void()>([] {
                             qCInfo(lcConversationSeams) << "no tag map yet";
                         }));
    conversationSeamFill(s.openActivityList, std::function<void()>([] {
                             qCInfo(lcConversationSeams) << "no activity list yet";
                         }));
    // Without the discover part no activity is known: the banner keeps its placeholder.
    conversationSeamFill(s.askConversationActivity,
                         std::function<void(int, ActivityAnswer)>([](int, const ActivityAnswer&) {}));
    return s;
}

void ConversationSeams::reset() { install(ConversationSeams()); }
