#pragma once
// What the conversation list, its banner and the notification list need from screens and
// logic that are built elsewhere: the discussion-group store and chat, the newspaper channel,
// the tag map, the promoted activities of the discover part, and the answers to the requests
// of the notification list. Each neighbour installs its functions at start-up; until then the
// defaults do what a missing neighbour allows: nothing opens, no activity is known, and a request whose answer is missing is not offered.
// Tests install recording functions.
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <memory>

class CD_PellionActivity;

struct ConversationSeams {
    using Activities = QList<std::shared_ptr<CD_PellionActivity>>;
    // One answer of the promoted-activity look-up: status true and the activities, oldest
    // published first. The look-up may answer twice (stored, then refreshed).
    using ActivityAnswer = std::function<void(bool status, const Activities& activities)>;

    // --- Discussion groups ---
    // Whether the discussion store holds the group. Without the store every group counts
    // as stored, so that no row is marked deleted for want of it.
    std::function<bool(const QString& groupId)> discussionGroupExists;
    std::function<void(const QString& groupId)> openDiscussionChat;

    // --- Other screens a row opens ---
    std::function<void(const QString& title)> openPapers;
    std::function<void()> openTagMap;
    std::function<void()> openActivityList;
    // The code scanner, offered in the list's function menu only once it is installed.
    std::function<void()> openScanner;

    // --- Promoted activities ---
    std::function<void(int limit, ActivityAnswer answer)> askConversationActivity;

    // --- Answers of the notification list (each: requester or group, message id) ---
    std::function<void(const QString& uid, const QString& msgId)> agreeAddFriend;
    std::function<void(const QString& uid, const QString& msgId)> refuseAddFriend;
    std::function<void(const QString& qid, const QString& msgId)> agreeInviteAddToQun;
    std::function<void(const QString& qid, const QString& msgId)> refuseInviteAddToQun;
    std::function<void(const QString& uid, const QString& msgId)> agreeMapAttention;
    std::function<void(const QString& uid, const QString& msgId)> refuseMapAttention;
    // Own uid, applicant, own organisation, applying organisation, apply time (ms).
    std::function<void(const QString& myUid, const QString& applyUid, const QString& orgId,
                       const QString& optOrgId, double applyTime)>
        agreeApplySubordinate;
    std::function<void(const QString& myUid, const QString& applyUid, const QString& orgId,
                       const QString& optOrgId, double applyTime, const QString& reason)>
        refuseApplySubordinate;
    std::function<void(const QString& msgId, bool confirm)> signUpReconfirm;

    // Replaces the installed seams (any thread); empty members fall back to the defaults.
    static void install(const ConversationSeams& seams);
    // Changes some members, keeping the others.
    static void update(const std::function<void(ConversationSeams&)>& change);
    // The installed seams as they are (answer members may be empty: not offered).
    static ConversationSeams installed();
    // A copy with every screen, store and activity member callable (answers stay as
    // installed).
    static ConversationSeams current();
    static void reset();
};
