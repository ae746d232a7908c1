#include "MainViews/AnnouncementCompose/Annment_Sel_VC.h"
#include "MainViews/Score/Annment_NewScore_VC.h"
#include "MainViews/SignUp/Annment_NewBaoming_VC.h"
#include "MainViews/Vote/Annment_NewVote_VC.h"
#include "MainViews/Vote/PollBlockHooks.h"
#include "Shell/AppShell.h"

#include "MainViews/Account/AccountHooks.h"
#include "MainViews/Announcement/AnnouncementDetail_VC.h"
#include "MainViews/Announcement/Logic/AnnouncementCommentLogic.h"
#include "MainViews/Video/VideoScreens.h"
#include "MainViews/Announcement/AnnouncementListScreens.h"
#include "MainViews/Announcement/Logic/AnnouncementManager.h"
#include "MainViews/Chat/Bubbles/AudioShowView.h"
#include "MainViews/Chat/ChatHandler.h"
#include "MainViews/Chat/Group/ChatViewController.h"
#include "MainViews/Organization/OrganizationChatHooks.h"
#include "MainViews/Contacts/ContactsHooks.h"
#include "MainViews/Organization/OrganizationHooks.h"
#include "MainViews/Organization/OrganizationCreateHooks.h"
#include "MainViews/Conversation/NotificationList_VC.h"
#include "MainViews/Qun/QunHooks.h"
#include "MainViews/Discover/DiscoverHooks.h"
#include "MainViews/Discover/Logic/IndustryHooks.h"
#include "MainViews/Tag/Logic/TagHooks.h"
#include "MainViews/MapAttention/Logic/MapAttentionHooks.h"
#include "MainViews/Wallet/WalletHooks.h"
#include "Tools/GetData/StorageHooks.h"
#include "Tools/GetData/UIKitHooks.h"
#include "Tools/InputBar/UIChatToolbar.h"
#include "Shell/PictureHooks.h"
#include "Tools/Voice/RecordAndSendViewController.h"
#include "MainViews/Call/CallHooks.h"
#include "MainViews/Activity/ActivityHooks.h"
#include "MainViews/Discussion/DiscussionHooks.h"
#include "MainViews/Setting/SettingHooks.h"

namespace AppShell {

void installHooks() {
    // The profile set-up after a registration login.
    AccountHooks::install();
    // The own user page's settings button opens the personal settings.
    SettingHooks::install();
    // Alerts, toasts and the waiting panel of the session and push link draw in that window.
    UIKitHooks::install();
    StorageHooks::install();
    // The toolbar screens build the chat input bar through its maker.
    UIChatToolbar::installFactory();
    // Qun and activity chats open from notifications and the conversation list.
    ChatViewController::installEntryPoints();
    // Organisation chats and announcements open their two-page screen; "more" offers the
    // member's organisation settings.
    OrganizationChatHooks::install();
    // A tapped system notice opens the notice list.
    NotificationList_VC::installEntryPoint();
    // The bar's voice button opens the recording screen.
    RecordAndSendViewController::installComposer();
    // Voice messages show in their bubbles with the voice view.
    AudioShowView::installAsBubbleContent();
    // The picture and file buttons open the pickers and send screens.
    PictureHooks::install();
    // Chats open through the one entry point, also from a tapped notification.
    ChatHandler::installHooks();
    // The friend requests' answers, the group chooser after one, and the login avatars.
    ContactsHooks::install();
    // Pushed, fetched and offline announcements reach the announcement store.
    AnnouncementManager::installHooks();
    AnnouncementCommentLogic::installReadMarkReporter();
    // The latest-announcement bar over organisation chats.
    AnnouncementListScreens::install();
    AnnouncementDetail_VC::install();
    // The video box of announcements and the video button of every bar.
    VideoScreens::install();
    PollBlockHooks::install();
    // The qun chat's rename, quit and member management, and the answers to qun invitations.
    QunHooks::install();
    // Member phones and management information after organisation notices, and the answers
    // to an application to become a direct subordinate.
    OrganizationHooks::install();
    // Industries are looked up by id and person and stored from detailed profiles.
    IndustryHooks::install();
    // The discover tab's login reset, the conversation list's channel, activity list and
    // banner, and the contacts tab's industry creation.
    DiscoverHooks::install();
    // Tag lists of profiles are stored, and the profile and chat screens show them.
    TagHooks::install();
    // Map attention's settings, scheduler, request answers and the profile's request.
    MapAttentionHooks::install();
    // The contacts tab's organisation creation and creator authorisation entries.
    OrganizationCreateHooks::install();
    // The wallets: "我的钱包", the organisation and qun wallets, the top-up of paid features.
    WalletHooks::install();
    // In-app calls: the call screen, the incoming-call alert and the call offered by the chats.
    CallHooks::install();
    // Meeting activities: their notices, chat store and sends, and the creation screen.
    ActivityHooks::install();
    // Tag discussion groups: their notices, stores, chat traffic and detail screens.
    DiscussionHooks::install();
    // The kind chooser's vote, sign-up and score tiles open the poll composers.
    Annment_Sel_VC::setPollComposerFactory(7, [] { return new Annment_NewVote_VC; });
    Annment_Sel_VC::setPollComposerFactory(8, [] { return new Annment_NewBaoming_VC; });
    Annment_Sel_VC::setPollComposerFactory(9, [] { return new Annment_NewScore_VC; });
}

}  // namespace AppShell
