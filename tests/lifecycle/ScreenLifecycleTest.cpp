// Every kind of screen at once, with the work each leaves pending: pushed over one navigation,
// half of them popped and one presented and dismissed, then the window closed before any of
// them could run their deferred deletion. The screens die with their views; the delayed loads,
// searches, timers and replies they left behind then find no screen, however late they run.
// Built with the sanitizers (scripts/test.sh --sanitize), a timer that reaches a widget that
// is gone stops the run.
#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtWidgets/QApplication>

#include <functional>
#include <vector>
#include <optional>

#include "basescreens/BaseBar_ViewController.h"
#include "basescreens/BaseStaticTable_VC.h"
#include "basescreens/BaseTableBar_ViewController.h"
#include "basescreens/BaseTable_ViewController.h"
#include "basescreens/BaseWebView_VC.h"
#include "features/Account/ChooseProfessionViewController.h"
#include "features/Account/Login_VC.h"
#include "features/Account/NewRgisterUserSettingViewController.h"
#include "features/Account/Register_TVC.h"
#include "features/Announcement/AnnmentCommentExport_VC.h"
#include "features/Announcement/AnnmentDetailManager_VC.h"
#include "features/Announcement/AnnmentOriginal_VC.h"
#include "features/Announcement/AnnmentTeletextLive_VC.h"
#include "features/Announcement/AnnouncementCommentDetail_VC.h"
#include "features/Announcement/AnnouncementComment_VC.h"
#include "features/Announcement/AnnouncementDetail_VC.h"
#include "features/Announcement/AnnouncementList_VC.h"
#include "features/Announcement/AnnouncementReadStatistics_VC.h"
#include "features/Announcement/AnnouncementReadUsers_VC.h"
#include "features/AnnouncementCompose/AnnmentEditAddNote_VC.h"
#include "features/AnnouncementCompose/AnnmentEditReVideo_VC.h"
#include "features/AnnouncementCompose/AnnmentEditText_VC.h"
#include "features/AnnouncementCompose/AnnmentEditTitle_VC.h"
#include "features/AnnouncementCompose/AnnmentEditVideo_VC.h"
#include "features/AnnouncementCompose/AnnmentEdit_VC.h"
#include "features/AnnouncementCompose/Annment_NewAudio_VC.h"
#include "features/AnnouncementCompose/Annment_NewFile_VC.h"
#include "features/AnnouncementCompose/Annment_NewPicture_VC.h"
#include "features/AnnouncementCompose/Annment_NewSms_VC.h"
#include "features/AnnouncementCompose/Annment_NewText_VC.h"
#include "features/AnnouncementCompose/Annment_NewVideo_VC.h"
#include "features/AnnouncementCompose/Annment_New_VC.h"
#include "features/AnnouncementCompose/Annment_Sel_VC.h"
#include "features/AnnouncementCompose/AnnouncementRelay_TVC.h"
#include "features/AnnouncementCompose/AnnouncementRelay_VC.h"
#include "features/Chat/BaseChat_ViewController.h"
#include "features/Chat/Group/ChatViewController.h"
#include "features/Chat/Group/DiscussionChat_ViewController.h"
#include "features/Chat/Group/SendMutiUserMessage_VC.h"
#include "features/Chat/UserChatEx_VC.h"
#include "features/Chat/UserChat_VC.h"
#include "features/Contacts/AddUserViewController.h"
#include "features/Contacts/AddUser_PhoneNumViewController.h"
#include "features/Contacts/ChooseOrganization_TVC.h"
#include "features/Contacts/Contact_VC.h"
#include "features/Contacts/IPhoneContact_VC.h"
#include "features/Contacts/LocalSearchUserViewController.h"
#include "features/Contacts/MoveToOtherGroupViewController.h"
#include "features/Contacts/OrganizationChooseUser_VC.h"
#include "features/Contacts/OrganizationChoose_VC.h"
#include "features/Contacts/PellionUserAdd_VC.h"
#include "features/Contacts/RadioContact_VC.h"
#include "features/Contacts/SearchOrAddFriendViewController.h"
#include "features/Contacts/UserDetail_VC.h"
#include "features/Conversation/NotificationList_VC.h"
#include "features/Home/Conversation_VC.h"
#include "features/FriendMap/ChooseCityViewController.h"
#include "features/FriendMap/FriendMap_UserList_VC.h"
#include "features/FriendMap/FriendMap_ViewController.h"
#include "features/Discover/Discover_VC.h"
#include "features/Setting/Gengduo_VC.h"
#include "features/Home/HomeViewController.h"
#include "features/Organization/ChooseAdministrationMapViewController.h"
#include "features/Organization/LicenseMemberList_VC.h"
#include "features/Organization/LicenseOrganization_VC.h"
#include "features/Organization/OrganizationChat_VC.h"
#include "features/Organization/OrganizationCreate_TVC.h"
#include "features/Organization/OrganizationSetting_ViewController.h"
#include "features/Organization/OrganizationSwitch_VC.h"
#include "features/Organization/Organization_ApplySubordinateViewController.h"
#include "features/Organization/Organization_BaseListViewController.h"
#include "features/Organization/Organization_BaseViewController.h"
#include "features/Organization/Organization_Detail_VC.h"
#include "features/Organization/Organization_LowerList_VC.h"
#include "features/Organization/Organization_MemberList_VC.h"
#include "features/Organization/Organization_ModifyAvatorViewController.h"
#include "features/Organization/Organization_ModifyIntro_VC.h"
#include "features/Organization/Organization_SearchLower_VC.h"
#include "features/Organization/Organization_SearchSuperiorViewController.h"
#include "features/Organization/Organization_SelectMember_VC.h"
#include "features/Organization/Organization_UpperListViewController.h"
#include "features/Organization/Organization_UserRename_VC.h"
#include "features/Qun/CreateQunViewController.h"
#include "features/Qun/QunChoose_VC.h"
#include "features/Qun/QunUsersManager_VC.h"
#include "features/Score/Annment_NewScore_VC.h"
#include "features/SignUp/AnnmentSignupDetail_VC.h"
#include "features/SignUp/Annment_NewBaoming_VC.h"
#include "features/Vote/Annment_NewVote_VC.h"
#include "features/Vote/PollResultScreens.h"
#include "features/Wallet/ChargeAvdert_VC.h"
#include "features/Wallet/Charge_VC.h"
#include "features/Wallet/Wallet_VC.h"
#include "shell/FeatureViewController.h"
#include "features/InputBar/InputTextView_VC.h"
#include "features/InputBar/InputView_VC.h"
#include "features/Picture/DocumentPicker.h"
#include "features/Picture/SendFile_VC.h"
#include "features/Picture/SendPictureViewController.h"
#include "features/Voice/RecordAndSendViewController.h"
#include "basescreens/BaseViewController.h"
#include "features/Announcement/Logic/AnnouncementManager.h"
#include "features/Vote/PollBlockHooks.h"
#include "client/GetData/GetDataHooks.h"
#include "features/InputBar/UIChatToolbar.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/UINotify.h"
#include "contacts/ContactsTestSupport.h"
#include "foundation/Clock.h"
#include "ui/NavigationController.h"
#include "PhoneWindow.h"

namespace {

using Maker = std::function<platform::ViewController*()>;

// Makes a Maker out of a screen class: each instantiation is a plain function that std::function
// can hold. It needs a constructor callable without arguments and a class that converts to
// platform::ViewController. A screen whose constructor wants something gets a lambda in the table
// instead.
template <class Screen>
platform::ViewController* make() {
    // Nothing here keeps or deletes the new screen. The caller has to give it to a navigation or
    // to another screen at once, as the test below does with its push.
    return new Screen;
}

// Every screen class of the app (the poll composers' shared base only through its three
// kinds), made as its openers make it before they hand it its data.
const std::vector<std::pair<const char*, Maker>>& everyScreen() {
    // Built on the first call and kept from then on. It holds makers and not screens, so asking
    // for the table creates no widget, and each call of a maker gives a fresh object. The order
    // matters to the test: screens are pushed in this order, so the later entries are the ones
    // popped and the earlier ones stay until the window closes. The name is there only for failure
    // messages. The lambdas pass the least a constructor accepts, such as an empty model or an
    // empty Config.
    static const std::vector<std::pair<const char*, Maker>> screens{
        {"AddUserViewController", make<AddUserViewController>},
        {"AddUser_PhoneNumViewController", make<AddUser_PhoneNumViewController>},
        {"AnnmentCommentExport_VC", make<AnnmentCommentExport_VC>},
        {"AnnmentDetailManager_VC", make<AnnmentDetailManager_VC>},
        {"AnnmentEditAddNote_VC", make<AnnmentEditAddNote_VC>},
        {"AnnmentEditReVideo_VC", [] { return new AnnmentEditReVideo_VC(AnnouncementModel()); }},
        {"AnnmentEditText_VC", make<AnnmentEditText_VC>},
        {"AnnmentEditTitle_VC", make<AnnmentEditTitle_VC>},
        {"AnnmentEditVideo_VC", [] { return new AnnmentEditVideo_VC(AnnouncementModel()); }},
        {"AnnmentEdit_VC", make<AnnmentEdit_VC>},
        {"AnnmentOriginal_VC", make<AnnmentOriginal_VC>},
        {"AnnmentSignupDetail_VC", make<AnnmentSignupDetail_VC>},
        {"AnnmentTeletextLive_VC", make<AnnmentTeletextLive_VC>},
        {"Annment_NewAudio_VC", make<Annment_NewAudio_VC>},
        {"Annment_NewBaoming_VC", make<Annment_NewBaoming_VC>},
        {"Annment_NewFile_VC", make<Annment_NewFile_VC>},
        {"Annment_NewPicture_VC", make<Annment_NewPicture_VC>},
        {"Annment_NewScore_VC", make<Annment_NewScore_VC>},
        {"Annment_NewSms_VC", make<Annment_NewSms_VC>},
        {"Annment_NewText_VC", make<Annment_NewText_VC>},
        {"Annment_NewVideo_VC", make<Annment_NewVideo_VC>},
        {"Annment_NewVote_VC", make<Annment_NewVote_VC>},
        {"Annment_New_VC", make<Annment_New_VC>},
        {"Annment_Sel_VC", make<Annment_Sel_VC>},
        {"AnnouncementCommentDetail_VC", make<AnnouncementCommentDetail_VC>},
        {"AnnouncementComment_VC", make<AnnouncementComment_VC>},
        {"AnnouncementDetail_VC", make<AnnouncementDetail_VC>},
        {"AnnouncementList_VC", make<AnnouncementList_VC>},
        {"AnnouncementReadStatistics_VC", make<AnnouncementReadStatistics_VC>},
        {"AnnouncementReadUsers_VC", make<AnnouncementReadUsers_VC>},
        {"AnnouncementRelay_TVC", make<AnnouncementRelay_TVC>},
        {"AnnouncementRelay_VC", make<AnnouncementRelay_VC>},
        {"BaseBar_ViewController", make<BaseBar_ViewController>},
        {"BaseChat_ViewController", make<BaseChat_ViewController>},
        {"BaseStaticTable_VC", make<BaseStaticTable_VC>},
        {"BaseTableBar_ViewController", make<BaseTableBar_ViewController>},
        {"BaseTable_ViewController", make<BaseTable_ViewController>},
        {"BaseViewController", make<BaseViewController>},
        {"BaseWebView_VC", make<BaseWebView_VC>},
        {"ChatViewController", make<ChatViewController>},
        {"ChooseAdministrationMapViewController", make<ChooseAdministrationMapViewController>},
        {"ChooseCityViewController", make<ChooseCityViewController>},
        {"ChooseOrganization_TVC", make<ChooseOrganization_TVC>},
        {"ChooseProfessionViewController", make<ChooseProfessionViewController>},
        {"ColorExplainViewController", make<ColorExplainViewController>},
        {"Contact_VC", make<Contact_VC>},
        {"Conversation_VC", make<Conversation_VC>},
        {"CreateQunViewController", make<CreateQunViewController>},
        {"Discover_VC", make<Discover_VC>},
        {"DiscussionChat_ViewController", make<DiscussionChat_ViewController>},
        {"DocumentPicker_VC", make<DocumentPicker_VC>},
        {"FeatureViewController", make<FeatureViewController>},
        {"FriendMap_UserList_VC", make<FriendMap_UserList_VC>},
        {"FriendMap_ViewController", make<FriendMap_ViewController>},
        {"Gengduo_VC", make<Gengduo_VC>},
        {"HomeViewController", make<HomeViewController>},
        {"IPhoneContact_VC", make<IPhoneContact_VC>},
        {"InputTextView_VC", make<InputTextView_VC>},
        {"InputView_VC", make<InputView_VC>},
        {"LicenseMemberList_VC", make<LicenseMemberList_VC>},
        {"LicenseOrganization_VC", make<LicenseOrganization_VC>},
        {"LocalSearchUserViewController", make<LocalSearchUserViewController>},
        {"Login_VC", make<Login_VC>},
        {"MoveToOtherGroupViewController", make<MoveToOtherGroupViewController>},
        {"NewRgisterUserSettingViewController", make<NewRgisterUserSettingViewController>},
        {"NotificationList_VC", make<NotificationList_VC>},
        {"OrganizationChat_VC", make<OrganizationChat_VC>},
        {"OrganizationChooseUser_VC", make<OrganizationChooseUser_VC>},
        {"OrganizationChoose_VC", make<OrganizationChoose_VC>},
        {"OrganizationCreate_TVC", make<OrganizationCreate_TVC>},
        {"OrganizationSetting_ViewController", make<OrganizationSetting_ViewController>},
        {"OrganizationSwitch_VC", [] { return new OrganizationSwitch_VC(OrganizationSwitch_VC::Kind::Ring); }},
        {"Organization_ApplySubordinateViewController", make<Organization_ApplySubordinateViewController>},
        {"Organization_BaseListViewController", make<Organization_BaseListViewController>},
        {"Organization_BaseViewController", make<Organization_BaseViewController>},
        {"Organization_Detail_VC", make<Organization_Detail_VC>},
        {"Organization_LowerList_VC", make<Organization_LowerList_VC>},
        {"Organization_MemberList_VC", make<Organization_MemberList_VC>},
        {"Organization_ModifyAvatorViewController", make<Organization_ModifyAvatorViewController>},
        {"Organization_ModifyIntro_VC", make<Organization_ModifyIntro_VC>},
        {"Organization_SearchLower_VC", make<Organization_SearchLower_VC>},
        {"Organization_SearchSuperiorViewController", make<Organization_SearchSuperiorViewController>},
        {"Organization_SelectMember_VC", make<Organization_SelectMember_VC>},
        {"Organization_UpperListViewController", make<Organization_UpperListViewController>},
        {"Organization_UserRename_VC", make<Organization_UserRename_VC>},
        {"PellionUserAdd_VC", make<PellionUserAdd_VC>},
        {"PollAnswers_VC", [] { return new pollresult::PollAnswers_VC(pollresult::PollAnswers_VC::Config{}); }},
        {"PollSummary_VC", [] { return new pollresult::PollSummary_VC(pollresult::PollSummary_VC::Config{}); }},
        {"QunChoose_VC", make<QunChoose_VC>},
        {"QunUsersManager_VC", make<QunUsersManager_VC>},
        {"RadioContact_VC", make<RadioContact_VC>},
        {"RecordAndSendViewController", make<RecordAndSendViewController>},
        {"Register_TVC", make<Register_TVC>},
        {"SearchOrAddFriendViewController", make<SearchOrAddFriendViewController>},
        {"SendFile_VC", make<SendFile_VC>},
        {"SendMutiUserMessage_VC", make<SendMutiUserMessage_VC>},
        {"SendPictureViewController", make<SendPictureViewController>},
        {"UserChatEx_VC", make<UserChatEx_VC>},
        {"UserChat_VC", make<UserChat_VC>},
        {"UserDetail_VC", make<UserDetail_VC>},
        {"Wallet_VC", make<Wallet_VC>},
        {"Charge_VC", make<Charge_VC>},
        {"ChargeAvdert_VC", make<ChargeAvdert_VC>},
    };
    // A reference is enough, since a function-local static lives until the program ends.
    return screens;
}

// Adds to the signed-in base what the screens reach through global hooks: announcement and poll
// hooks, the chat toolbar's factory and a recorder for notices. These belong to the process and
// not to one screen, so the fixture installs them before any screen is made.
class ScreenLifecycle : public contactstest::SignedInTest {
protected:
    void SetUp() override {
        // The base goes first, so the signed-in state is there before the hooks are installed and
        // before any screen loads.
        SignedInTest::SetUp();
        AnnouncementManager::installHooks();
        PollBlockHooks::install();
        // Has its counterpart in TearDown, where the factory is set back to null.
        UIChatToolbar::installFactory();
        // Takes the notices the screens raise and drops them; no check in the test depends on
        // their text.
        UINotify::setRecorder([](const UINotifyRecord&) {});
    }
    void TearDown() override {
        // Alerts are global and can outlast the screen that raised them. They are cleared first,
        // while the signed-in state of the base still exists.
        AlertView_Manager::shared().removeAllAlertViews();
        // An empty function takes the recorder out again, so later tests do not have their notices
        // swallowed by this one.
        UINotify::setRecorder({});
        UIChatToolbarBase::setFactory(nullptr);
        // SetUp does not set this source, so the reset is for whatever set it while the test ran.
        // A later test would otherwise be led to the navigation of a window that is gone.
        BaseViewController::setRootNavControllerSource(nullptr);
        // Last, in reverse of SetUp: the clearing above still runs with the base's state in place.
        SignedInTest::TearDown();
    }
    // The event loop's queued work, without the deferred deletions a pop leaves.
    static void runQueued() {
        // Several rounds, because handling one event may queue another. Do not replace this with a
        // nested event loop or with an explicit sending of deferred deletes: the popped screens
        // would then be gone before the window closes, and the test would no longer cover that
        // order.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
};

}  // namespace

// Follows the screens through weak pointers and works in four stages: push all, take some away
// with their deletion still pending, destroy the window, then let virtual time pass. The first
// half of the claim is checked by the pointers being null right after the window is gone. The
// second half has no expectation of its own: it holds if the late callbacks run through without
// touching a deleted object.
TEST_F(ScreenLifecycle, EveryScreenDiesWithItsViewAndItsPendingWorkFindsNothing) {
    // Time stands still until advance is called, so delays measured on this clock cannot run out
    // while the screens are being pushed, and they are still pending when the window goes.
    // Declared before the window, the clock also outlives it if the test returns early.
    platform::VirtualClock clock;
    // The optional lets the window be destroyed in the middle of the test with reset instead of at
    // the end of the scope, and in_place builds it there without a move. The root made here lies
    // at the bottom of the stack but is not among the tracked screens.
    std::optional<testsupport::PhoneWindow> phone(std::in_place, testsupport::PhoneWindowSetup{.root = new BaseViewController});
    // A plain pointer into the window's navigation, not to be used once the window has been reset.
    auto* nav = phone->nav();
    // Lets the root finish its queued start before the first screen is pushed on it.
    runQueued();

    // A QPointer turns null when its object is destroyed and owns nothing, so the list can be
    // asked about dead screens without keeping any alive.
    QList<QPointer<platform::ViewController>> screens;
    // Filled in step with screens, one name for each pointer, so index i means the same screen in
    // both lists.
    QStringList names;
    for (const auto& [name, makeScreen] : everyScreen()) {
        platform::ViewController* screen = makeScreen();
        screens << screen;
        names << QString::fromLatin1(name);
        // Earlier screens stay on the stack while the next is pushed, so their pending work piles
        // up side by side instead of being finished screen by screen.
        nav->pushViewController(screen, false);
        // Each loads its view and starts what it does first (delayed loads, requests).
        runQueued();
    }
    // The top half leaves the stack; their deletion waits for the event loop.
    const QList<platform::ViewController*> stack = nav->viewControllers();
    // Everything above the middle entry goes and that entry becomes the top. With five entries,
    // the root and four screens, 5 / 2 = 2: entries 3 and 4 are popped while 0 to 2 stay. Both
    // ways of dying are thus covered in one run. The list was copied before the pop, so it still
    // holds the popped pointers and serves only for this index.
    nav->popToViewController(stack[stack.size() / 2], false);
    // A presented screen dismissed, its deletion waiting too.
    auto* presented = new BaseViewController;
    // This screen is not in the table, so it needs a weak pointer of its own; the raw one is not
    // used again after the dismissal.
    QPointer<platform::ViewController> dismissed(presented);
    // The presenter is the screen left on top by the pop, one that still belongs to the window.
    nav->topViewController()->presentViewController(presented, false);
    presented->dismissViewController(false);
    // Lets the queued part of the pop and the dismissal run while their deletions keep waiting.
    runQueued();
    // Guards the meaning of the later check: if the screen were already deleted here, finding the
    // pointer null after the window has closed would say nothing about the window taking it along.
    // It stops the test because the rest would then prove too little.
    ASSERT_TRUE(dismissed) << "deleted later, not inside the dismissal";

    // The window goes first: the screens still on the stack with their navigation, the popped
    // and dismissed ones with the views the window held.
    phone.reset();
    // No event is processed between closing the window and this loop, so a screen that only waits
    // for its deferred deletion still counts as alive and fails. EXPECT instead of ASSERT lets one
    // run name all the screens that survive.
    for (int i = 0; i < screens.size(); ++i) EXPECT_FALSE(screens[i]) << names[i].toStdString() << " outlived its view";
    // It was alive just before the window closed, so a null pointer here means that closing the
    // window deleted it.
    EXPECT_FALSE(dismissed) << "the dismissed screen outlived its view";

    // Whatever they left pending runs now, to the last timer.
    for (int minute = 0; minute < 10; ++minute) {
        // Ten steps of 60 seconds, 600,000 ms in all, and not one jump, so work started by one
        // timer can set another that falls due in a later step. A delay of 90 seconds, for
        // example, runs out in the second step, between 60 and 120.
        clock.advance(60'000);
        // Gives the event loop a turn after each step, so that what the timers have queued runs
        // before time moves on. A callback that still holds a deleted screen would show up in
        // here.
        testsupport::nextPass();
    }
}
