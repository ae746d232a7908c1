#pragma once
// What the unread rule needs to know of the screens: which kind of screen is on top of the
// root navigation, which conversation it shows, and whether an organisation chat screen
// lies in the stack and which of its pages it shows. Screens are matched by class name, so
// this code needs none of the screen classes.
#include <QtCore/QString>

namespace platform {
class NavigationController;
}

// Implemented by the chat screens (ChatViewController, OrganizationChat_VC, UserChat_VC)
// next to their QObject base, so the rule can ask them without knowing their classes.
class NoticeConversationScreen {
public:
    virtual ~NoticeConversationScreen() = default;
    // The conversation shown: ChatViewController its current object id, OrganizationChat_VC
    // its organisation's org_id, UserChat_VC its user's uid (its own uid when that is empty).
    virtual QString noticeConversationId() const = 0;
    // OrganizationChat_VC: true while its chat page shows, false on its announcement page.
    virtual bool noticeShowsChatPage() const { return true; }
};

struct NoticeScreenFacts {
    static inline const QString kChatViewController = QStringLiteral("ChatViewController");
    static inline const QString kOrganizationChat = QStringLiteral("OrganizationChat_VC");
    static inline const QString kUserChat = QStringLiteral("UserChat_VC");
    static inline const QString kNotificationList = QStringLiteral("NotificationList_VC");
    static inline const QString kDiscussionChat = QStringLiteral("DiscussionChat_ViewController");
    static inline const QString kChargeScreen = QStringLiteral("Charge_VC");

    bool topIsChat = false;              // a ChatViewController
    bool topIsUserChat = false;          // a UserChat_VC
    bool topIsNotificationList = false;  // the notification list
    bool topIsDiscussionChat = false;    // any discussion-group chat
    bool topIsCharge = false;            // the wallet's charge screen
    // The top screen's conversation; empty when it shows none.
    QString currentId;
    // The first organisation chat from the bottom of the stack, and its page.
    bool orgChatInStack = false;
    bool orgChatShowsChatPage = false;

    // The facts of the stack now; all false and empty without a navigation controller.
    static NoticeScreenFacts read(platform::NavigationController* nav);
    // The same for the app's root navigation controller.
    static NoticeScreenFacts readRoot();
};
