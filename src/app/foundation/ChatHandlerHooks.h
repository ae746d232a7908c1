#pragma once
// The chat screens that a tapped notification opens, as the chat part of the app provides
// them (its ChatHandler installs these functions). Until it does, each target only logs that
// nothing opened. Called on the main thread.
#include <QtCore/QString>

#include <functional>
#include <memory>

class CD_User_Protocol;

struct ChatHandlerHooks {
    std::function<void()> gotoNoticeListVC;
    std::function<void()> gotoCallRecordListVC;
    // Each takes the organisation id, qid or activity id; nothing opens for one not stored.
    std::function<void(const QString& orgId)> gotoOrgChatVC;
    std::function<void(const QString& orgId)> gotoAnnChatVC;
    std::function<void(const QString& qid)> gotoQunChatVC;
    std::function<void(const QString& activityId)> gotoActivityChatVC;
    // The one-to-one chat with a person row, in the entry context (type and id).
    std::function<void(const std::shared_ptr<CD_User_Protocol>& user, int enterType,
                       const QString& enterId)>
        GoUserChatWithUser;
    // Whether the app has just come back from the background, clearing the mark: the open chat
    // then reloads instead of taking one live message. The app delegate installs it; until
    // then it answers false.
    std::function<bool()> takeFromBackground;

    static void install(const ChatHandlerHooks& hooks);
    // Changes some members, keeping the others.
    static void update(const std::function<void(ChatHandlerHooks&)>& change);
    // A copy of the installed hooks with every member callable.
    static ChatHandlerHooks current();
    static void reset();
};
