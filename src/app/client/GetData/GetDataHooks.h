#pragma once
// What the session object needs from neighbours that are built elsewhere, behind one seam:
// the alert kit, the toasts, the progress overlay, the app delegate's root navigation, the
// configuration file manager, and the object-store look-ups of organisations, quns,
// activities and industries. The UI kit, the app shell and the store managers install their
// functions at start-up; until then the defaults log the texts, leave panels undrawn, find no
// screen and no record. Tests install recording functions.
//
// The UI members are always called on the main thread.
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <functional>
#include <memory>

class GetDataPanel;
class CD_User_Protocol;
class Message;
class PNEnterInfo;
class QWidget;
class RtData;
namespace platform {
class NavigationController;
class ViewController;
}  // namespace platform

struct GetDataHooks {
    // --- UI kit ---
    // A toast near the bottom of the screen for 3 s.
    std::function<void(const QString&)> notifyBottomWithText;
    // A one-button alert without title carrying the text (the app shell's showAlertBy).
    std::function<void(const QString&)> showAlertBy;
    // The alert of a failed result, titled "温馨提示": the code's own server text when there
    // is one, else the result's message.
    std::function<void(const RtData&)> alertWithRtdata;
    // A panel was added to or removed from the window, hidden or shown; the progress overlay
    // draws it (see GetDataPanel).
    std::function<void(GetDataPanel*)> panelChanged;

    // --- App shell ---
    // The app delegate's root navigation controller (the login screen at its bottom).
    std::function<platform::NavigationController*()> rootNavController;
    // The app version stored in the configuration file; "" when none.
    std::function<QString()> getConfigureVersionValue;
    // Puts the home tabs on the root navigation controller unless they are on top (after a
    // login).
    std::function<void()> gotoMainVC;
    // Whether the home tabs are the top screen of the root navigation controller.
    std::function<bool()> isHomeViewController;
    // The push device token as hex text; "" when there is none (always on the desktop).
    std::function<QString()> deviceToken;
    // Whether the last reachability change found the network usable.
    std::function<bool()> isValidNetwork;

    // --- Object store (each answers the record's server dictionary; empty when missing) ---
    std::function<QVariantMap(const QString& orgId)> getOrganizationByOrgId;
    // The member rows of a person, each with "org_id" and "org_user_level".
    std::function<QVariantList(const QString& uid)> getOrganizationUsersByUid;
    std::function<QVariantMap(const QString& qid)> getQunByQid;
    // The qun member rows of a person, each with "qid" and "uid".
    std::function<QVariantList(const QString& uid)> getQunUsersByUid;
    std::function<QVariantMap(const QString& activityId)> getActivityByActivityId;
    std::function<QVariantMap(const QString& industryId, const QString& uid)>
        getIndustryModelById;
    // Stores a person's industry from its server dictionary ("industry_info") under the uid:
    // the row of that industry and person is updated, or inserted when there is none. The
    // industry store installs it; the default keeps nothing.
    std::function<void(const QVariantMap& industryInfo, const QString& uid)> saveIndustryModel;
    // Hands a person's tag list of one kind ("hobby", "tutor_demand", "tutor_supply",
    // "zvoc_problem", "zvoc_answer", "industry" with its industry id) to the tag logic of that
    // kind. The tag features install it; the default keeps nothing.
    std::function<void(const QString& kind, const QString& industryId, const QVariantList& tags,
                       const QString& uid)>
        saveUserTagList;
    // Whether the organisation is one of the Q&A service's system organisations. The
    // default asks getOrganizationByOrgId: its "org_sys_org_ids" holds the text stored
    // under "zelta_voice_sys_org_id".
    std::function<bool(const QString& orgId)> checkOrgIsZeltaByOrgId;

    // --- Login chain seams ---
    // Pushes the profile set-up screen after a registration login; `done` runs when that
    // screen completes. The default (no account screens) runs `done` at once.
    std::function<void(const QString& phone, std::function<void()> done)> pushRegisterProfile;
    // Forgets the discover tab's cached tags after a login; nothing until that tab exists.
    std::function<void()> clearDiscoverTag;
    // Whether the application runs in the background.
    std::function<bool()> isInBackground;
    // Ends the error stream's redirection, deletes the console log and starts a new one at
    // the same path. The default only deletes the file.
    std::function<void(const QString& path)> deleteLogFile;

    // --- Stores and screens of the chat features ---
    // The stored activity chat message with the id; null when there is none. The default
    // (no activity chat store yet) finds none.
    std::function<std::shared_ptr<Message>(const QString& msgId)> getActivityMsgByMsgId;
    // Files a pushed or fetched announcement (its notice content) with the announcement
    // store; the default keeps nothing.
    std::function<void(const QVariantMap& content)> resolveAnnouncement;
    // Reloads the messages of the chat screen on top after the link came back; the chat
    // screens install it. The default has no chat to reload.
    std::function<void()> reloadOpenChat;
    // A fetched announcement of the latest-message list, with its content type, for the
    // announcement store to insert or update; and the whole list for its office records.
    std::function<void(const QVariantMap& entry, int contentType)> storeFetchedAnnouncement;
    std::function<void(const QVariantList& list)> getAnnouncementOfficeInfo;
    // Asks the server for a page of a one-to-one, organisation or qun conversation and hands
    // it to the chat screens; by default the server client's page request.
    std::function<void(const QString& id, int pageIndex, int communicateType)> loadChatPage;

    // Hears each pushed body as the push entry takes it in, live or replayed, before it is
    // handled (diagnostic tools such as the end-to-end driver); the default ignores it.
    std::function<void(const QVariantMap& body, bool isOffline)> didTakePush;

    // --- Managers of pushed notices that live in other features; each default drops it ---
    // An activity notice: the activity message store files it and, with toUI, shows it. NO when
    // its message could not be stored: the push is then left for the server to send again.
    std::function<bool(const QString& route, const QVariantMap& content, bool toUI)>
        resolveActivityMessage;
    // After a pushed announcement was filed: refresh the organisation's announcements.
    std::function<void(const QString& toOrgId, bool playAudio)> refreshAnnouncementForRecieve;
    // A peer's call status for the call control.
    std::function<void(const QString& status, const QString& optUid, const PNEnterInfo& enter)>
        doSomethingAfterGetCallStatus;
    // Re-reads the phone numbers of an organisation's members from the server.
    std::function<void(const QString& orgId)> syncOrganizationUserPhone;
    // Asks for an organisation's management information (the member's rights over it) and
    // stores it; the organisation features install it, the default asks nothing.
    std::function<void(const QString& orgId)> getOrgManageInfo;

    // --- Contacts ---
    // Opens the screen that files a friend into one of the friend groups (after the user
    // accepted a friend request). The contact screens install it; the default opens nothing.
    std::function<void(const std::shared_ptr<CD_User_Protocol>& friendRow)> showMoveFriendToGroup;
    // Offers an SMS invitation to the numbers of an add-by-phone reply that belong to no user;
    // answers whether there were any. The base screens install it; the default offers none.
    std::function<bool(const QVariantMap& reply)> offerFriendSmsInvitations;
    // The same for a qun's add-by-phone reply (its "data" keyed by phone number).
    std::function<bool(const QVariantMap& reply)> offerQunSmsInvitations;

    // --- Chat traffic seams ---
    // Shows the incoming-call alert for the caller's record (its "thumbnail_avatar_url" and
    // "nickname") and answers the alert's widget, kept as callPopView. The calls screens
    // install it; the default shows nothing.
    std::function<QWidget*(const QVariantMap& caller)> showIncomingCallAlert;
    // Pushes the in-app call screen on the root navigation controller; acceptCall: the screen
    // answers the ringing SIP call when it opens. The calls screens install it.
    std::function<void(bool acceptCall)> openCallScreen;
    // Whether an organisation's do-not-disturb lets the user contact uid; when not, the check
    // has told the user. The base screens install it; the default allows.
    std::function<bool(const QString& uid, const PNEnterInfo& enter)> canContactForOrgNoDisturb;
    // The activity chat store: one message by id, or every message of an activity. The
    // activity screens install it; the default deletes nothing and answers false.
    std::function<bool(const QString& msgId)> deleteActivityMessageById;
    std::function<bool(const QString& activityId)> deleteActivityMessagesByActivityId;
    // The discussion-group message store: drops the row of a resent message's old id.
    std::function<bool(const QString& msgId)> deleteDiscussionMessageById;
    // The discussion groups the user's own detail names ("current_user_tag_group_relation" and
    // "current_user_tag_industry_group_infos" of "user_info"): stored and put into the
    // conversation list by the discussion feature; the default keeps nothing.
    std::function<void(const QVariantMap& userInfo)> storeUserDetailDiscussionGroups;
    // The activities the server lists for the signed-in user, stored (with the members of those
    // his store does not hold yet) before the login takes in the push box, whose activity rows
    // and counts need them; then done(), once, whatever the answer. The default stores nothing.
    std::function<void(std::function<void()> done)> restoreActivities;
    // The older announcement table ("Announcement" of the main database), one row as a
    // dictionary of its columns: "notice_board_id", "putUid", "belongId", "contentType",
    // "announcementInfo" (the announcement as JSON text), "announcementTimestamp",
    // "communicateType", "isRead", "isSend", "isFailed". The announcement store installs
    // them; the defaults find nothing and keep nothing.
    // The signed-in user's row of the id; empty when there is none.
    std::function<QVariantMap(const QString& noticeBoardId)> getAnnouncementRow;
    // Rewrites the row of the row's "notice_board_id", inserting it when there is none.
    std::function<bool(const QVariantMap& row)> saveAnnouncementRow;
    std::function<bool(const QString& noticeBoardId)> deleteAnnouncementRow;
    // The rows of a board and communicate type whose sending failed.
    std::function<QVariantList(const QString& belongId, int communicateType)>
        getFailedAnnouncementRows;

    // --- Map attention ---
    // The user detail's "map_attention" settings: the map feature keeps them and makes its
    // upload scheduler. The default keeps nothing.
    std::function<void(const QVariantMap& mapAttention)> applyMapAttentionSettings;
    // The battery notice of map attention (kind 1: stop or keep uploading; 0: one button),
    // shown once per user. The default shows nothing.
    std::function<void(int kind)> displayMapAttentionPrompts;

    // Replaces the installed hooks (any thread). Empty members fall back to the defaults.
    static void install(const GetDataHooks& hooks);
    // Changes some members under the lock, keeping the others: the way for several
    // neighbours (the UI kit, the app shell, the stores) to each plug in their part.
    static void update(const std::function<void(GetDataHooks&)>& change);
    // A copy of the installed hooks with every member callable.
    static GetDataHooks current();
    // One member of current(), copied alone: for hooks called for every push.
    template <class F>
    static F currentOne(F GetDataHooks::*member);
    // Back to the defaults.
    static void reset();
};

// Screen look-ups by class name, so that the session can find screens whose classes it does
// not link against (the login screen belongs to the start-up screens). A screen is "of" a
// class when that class's name, without namespaces, appears in its meta-object chain.
namespace GetDataNavigation {

inline const QString kLoginScreenClass = QStringLiteral("Login_VC");

bool isKindOfClass(const platform::ViewController* vc, const QString& className);
// Whether the screen's own class (without namespaces) is the named one; a subclass is not.
bool isExactlyClass(const platform::ViewController* vc, const QString& className);
// Pops back to the screen of the class nearest the bottom of the stack; nothing when there
// is none. Answers whether such a screen was found.
bool popToViewControllerAscendingByClass(platform::NavigationController* nav,
                                         const QString& className, bool animated);

}  // namespace GetDataNavigation
