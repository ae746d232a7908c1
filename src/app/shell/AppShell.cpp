#include "features/AnnouncementCompose/Annment_Sel_VC.h"
#include "features/Score/Annment_NewScore_VC.h"
#include "features/SignUp/Annment_NewBaoming_VC.h"
#include "features/Vote/Annment_NewVote_VC.h"
#include "features/Vote/PollBlockHooks.h"
#include "shell/AppShell.h"

#include "features/Account/AccountHooks.h"
#include "features/Announcement/AnnouncementDetail_VC.h"
#include "features/Announcement/Logic/AnnouncementCommentLogic.h"
#include "features/Video/VideoScreens.h"
#include "features/Announcement/AnnouncementListScreens.h"
#include "features/Announcement/Logic/AnnouncementManager.h"
#include "features/Chat/Bubbles/AudioShowView.h"
#include "features/Chat/ChatHandler.h"
#include "features/Chat/Group/ChatViewController.h"
#include "features/Organization/OrganizationChatHooks.h"
#include "features/Contacts/ContactsHooks.h"
#include "features/Organization/OrganizationHooks.h"
#include "features/Organization/OrganizationCreateHooks.h"
#include "features/Conversation/NotificationList_VC.h"
#include "features/Qun/QunHooks.h"
#include "features/Discover/DiscoverHooks.h"
#include "features/Discover/Logic/IndustryHooks.h"
#include "features/Tag/Logic/TagHooks.h"
#include "features/MapAttention/Logic/MapAttentionHooks.h"
#include "features/Wallet/WalletHooks.h"
#include "client/GetData/StorageHooks.h"
#include "client/GetData/UIKitHooks.h"
#include "features/InputBar/UIChatToolbar.h"
#include "shell/PictureHooks.h"
#include "features/Voice/RecordAndSendViewController.h"
#include "features/Call/CallHooks.h"
#include "features/Activity/ActivityHooks.h"
#include "features/Discussion/DiscussionHooks.h"
#include "features/Setting/SettingHooks.h"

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
