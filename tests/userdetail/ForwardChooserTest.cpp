// The forward-target chooser as a person uses it: which tabs it offers, one target across all
// pages, the header counts under filters and quiet members, the organisation-users-only rule,
// the recent targets resolved from the history, and forwarding through it.
#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include "AlertChecks.h"
#include "MainViews/Contacts/Logic/UserHelper.h"
#include "MainViews/Contacts/RadioContact_VC.h"
#include "MainViews/Contacts/RadioUser_View.h"
#include "MainViews/Home/HomeViewController.h"
#include "Foundation/ChatHandlerHooks.h"
#include "Foundation/PNColor.h"
#include "Storage/CD_Common_TranspondHostory.h"
#include "Storage/CD_Common_TranspondHostoryManager.h"
#include "Storage/CD_Organization.h"
#include "Storage/CD_OrganizationManager.h"
#include "Storage/CD_Qun.h"
#include "Storage/CD_QunManager.h"
#include "Storage/CD_QunUser.h"
#include "Storage/CD_QunUserManager.h"
#include "Storage/CD_OrganizationUser.h"
#include "ui/Button.h"
#include "Storage/CD_UserManager.h"
#include "Storage/Message.h"
#include "Widgets/AlertView_Manager.h"
#include "contacts/ContactsTestSupport.h"
#include "foundation/Clock.h"
#include "ui/NavigationController.h"
#include "ui/TabBarController.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

using namespace contactstest;

namespace {

class ForwardChooserTest : public SignedInTest {
protected:
    std::unique_ptr<platform::Window> window;
    platform::NavigationController* nav = nullptr;

    void SetUp() override {
        SignedInTest::SetUp();
        PNColor::reloadShared();
        AlertView_Manager::shared().removeAllAlertViews();
        window = std::make_unique<platform::Window>();
        window->resize(375, 667);
    }
    void TearDown() override {
        AlertView_Manager::shared().removeAllAlertViews();
        window.reset();
        testsupport::spin(10);
        ChatHandlerHooks::reset();
        BaseViewController::setRootNavControllerSource(nullptr);
        SignedInTest::TearDown();
    }
    RadioContact_VC* show(RadioContact_VC* chooser) {
        window = std::make_unique<platform::Window>();
        window->resize(375, 667);
        nav = new platform::NavigationController(chooser);
        window->setRootViewController(nav);
        window->show();
        QApplication::processEvents();
        chooser->view();
        testsupport::spin(10);
        return chooser;
    }
    // Two organisations of mine (o1 with 2001, quiet 2002 and 2003; o2 with 2003) and my qun
    // q1 (2001, 2004); friend 2005 in "我的好友". 2001 and 2003 are organisation users.
    void seed() {
        CD_OrganizationManager::saveWithDictionary({{"org_id", "o1"}, {"org_name", "佩利恩总部"}});
        CD_OrganizationManager::saveWithDictionary({{"org_id", "o2"}, {"org_name", "华东分部"}});
        member(kMe, "o1", "wo", true, true, 100);
        member(kMe, "o2", "wo", true, true, 100);
        member("2001", "o1", "a", true, true, 100);
        member("2002", "o1", "b", true, true, 100)->setOrg_no_disturb(true);
        member("2003", "o1", "c", true, true, 100);
        member("2003", "o2", "c", true, true, 100);
        for (const char* uid : {"2001", "2003"}) {
            auto u = CD_UserManager::getUserByUid(uid);
            u->setIs_org(true);
            u->save();
        }
        CD_QunManager::saveWithDictionary({{"qid", "q1"}, {"qun_name", "项目讨论群"}});
        CD_QunUserManager::saveWithDictionary({{"uid", kMe}, {"nickname", "我"}}, "q1");
        CD_QunUserManager::saveWithDictionary({{"uid", "2001"}, {"nickname", "用户2001"}}, "q1");
        CD_QunUserManager::saveWithDictionary({{"uid", "2004"}, {"nickname", "用户2004"}}, "q1");
        addFriend(friendGroup("gdef", "我的好友", 1), "2005");
    }
    static QStringList titles(const RadioUser_View* page) {
        QStringList out;
        for (ContactHeaderView* h : page->headerViews())
            out << qobject_cast<ContactHeaderView_Radio*>(h)->nameLbl()->text();
        return out;
    }
    // The row of the person in the section.
    static platform::IndexPath rowOf(const RadioUser_View* page, int section, const QString& uid) {
        const auto& rows = page->headerViews().value(section)->users();
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i]->uid() == uid) return {section, i};
        return {section, -1};
    }
    static ContactHeaderView_Radio* header(const RadioUser_View* page, int i) {
        return qobject_cast<ContactHeaderView_Radio*>(page->headerViews().value(i));
    }
};

TEST_F(ForwardChooserTest, TabsFollowTheHistoryAndTheSettings) {
    seed();
    auto* chooser = show(new RadioContact_VC);
    EXPECT_EQ(chooser->itemTitles(), QStringList({"联系人", "组织", "群组"}));
    EXPECT_EQ(chooser->title(), RadioContact_VC::kDefaultTitle);

    CD_Common_TranspondHostoryManager::saveWithId("q1", 3, nullptr);
    chooser = show(new RadioContact_VC);
    EXPECT_EQ(chooser->itemTitles(), QStringList({"最近", "联系人", "组织", "群组"}));

    auto* hidden = new RadioContact_VC;
    hidden->hiddenHistory = true;
    hidden->setTitle("转账给");
    show(hidden);
    EXPECT_EQ(hidden->itemTitles(), QStringList({"联系人", "组织", "群组"}));
    EXPECT_EQ(hidden->title(), "转账给");
}

TEST_F(ForwardChooserTest, OneTargetAcrossPages) {
    seed();
    auto* chooser = show(new RadioContact_VC);
    ASSERT_TRUE(chooser->selectTab("组织"));
    RadioUserORG_View* orgs = chooser->orgView();
    ASSERT_EQ(orgs->headerViews().size(), 2);
    const int o1 = header(orgs, 0)->headerId() == "o1" ? 0 : 1;
    header(orgs, o1)->_handleCheckBtnClick();
    EXPECT_EQ(chooser->targetType(), 2);
    EXPECT_EQ(chooser->targetId(), "o1");
    EXPECT_EQ(chooser->target().organization->org_name(), "佩利恩总部");

    ASSERT_TRUE(chooser->selectTab("联系人"));
    chooser->friendView()->chooseRow({0, 0});
    EXPECT_EQ(chooser->targetType(), 1);
    EXPECT_EQ(chooser->targetId(), "2005");
    EXPECT_FALSE(header(orgs, o1)->chosen()) << "the organisation's mark is gone";
    EXPECT_EQ(orgs->chosenHeader(), nullptr);

    ASSERT_TRUE(chooser->selectTab("群组"));
    header(chooser->qunView(), 0)->_handleCheckBtnClick();
    EXPECT_EQ(chooser->targetType(), 3);
    EXPECT_EQ(chooser->targetId(), "q1");
    EXPECT_EQ(chooser->target().qun->qun_name(), "项目讨论群");
    EXPECT_EQ(chooser->friendView()->chosenUser(), nullptr);

    // A member of an organisation: a person again, from that member row.
    orgs->chooseRow(rowOf(orgs, o1, "2003"));
    EXPECT_EQ(chooser->targetType(), 1);
    EXPECT_EQ(chooser->targetId(), "2003");
    EXPECT_EQ(chooser->target().person->belongId(), "o1");
    EXPECT_FALSE(header(chooser->qunView(), 0)->chosen());
}

TEST_F(ForwardChooserTest, HeadersCountWithoutFilteredAndQuietMembers) {
    seed();
    auto* chooser = new RadioContact_VC;
    chooser->filterUids = {"2003"};
    chooser->filterOids = {"o2"};
    chooser->hiddenHeaderRadio = true;
    show(chooser);
    chooser->selectTab("组织");
    chooser->selectTab("群组");
    EXPECT_EQ(titles(chooser->orgView()), QStringList({"佩利恩总部 (2)"})) << "2002 is quiet, 2003 filtered";
    EXPECT_EQ(titles(chooser->qunView()), QStringList({"项目讨论群 (3)"}));
    header(chooser->orgView(), 0)->_handleCheckBtnClick();
    EXPECT_EQ(chooser->targetType(), 0) << "no organisation can be the target";
    EXPECT_FALSE(header(chooser->orgView(), 0)->radioBtn()->isVisible());
}

TEST_F(ForwardChooserTest, OnlyOrganisationUsersWhenAsked) {
    seed();
    auto* chooser = new RadioContact_VC;
    chooser->mustOrganizationUsr = true;
    show(chooser);
    chooser->friendView()->chooseRow({0, 0});  // 2005 is no organisation user
    EXPECT_EQ(chooser->targetType(), 0);
    chooser->selectTab("群组");
    RadioUserQun_View* quns = chooser->qunView();
    quns->chooseRow(rowOf(quns, 0, "2004"));
    EXPECT_EQ(chooser->targetType(), 0);
    quns->chooseRow(rowOf(quns, 0, "2001"));
    EXPECT_EQ(chooser->targetId(), "2001");
}

TEST_F(ForwardChooserTest, RecentTargetsResolvedNewestFirst) {
    seed();
    testsupport::VirtualClock clock;
    auto orgRow = CD_OrganizationUserManager::getOrganizationUserByUid("2003", "o2");
    CD_Common_TranspondHostoryManager::saveWithId("2003", 1, orgRow);  // from o2's list
    clock.advance(1000);
    CD_Common_TranspondHostoryManager::saveWithId("o9", 2, nullptr);  // an organisation left
    clock.advance(1000);
    auto qunRow = CD_QunUserManager::getQunUserByUid("2004", "q1");
    CD_Common_TranspondHostoryManager::saveWithId("2004", 1, qunRow);
    clock.advance(1000);
    CD_Common_TranspondHostoryManager::saveWithId("q1", 3, nullptr);
    clock.advance(1000);
    CD_Common_TranspondHostoryManager::saveWithId("q1", 3, nullptr);  // twice: one record
    // 2004's qun row goes; his plain person record stays and stands in.
    qunRow->deleteObject();

    EXPECT_EQ(CD_Common_TranspondHostoryManager::getAllHistory().size(), 4);
    QStringList shown;
    for (const RadioHistoryModel& row : RadioHistory_View::loadHistoryModels())
        shown << QStringLiteral("%1:%2:%3").arg(row.target.targetType).arg(row.target.targetId,
                                                                          row.target.displayName());
    EXPECT_EQ(shown, QStringList({"3:q1:项目讨论群", "1:2004:用户2004", "1:2003:用户2003"}));
    const auto rows = RadioHistory_View::loadHistoryModels();
    EXPECT_EQ(rows.last().target.person->belongId(), "o2") << "the row it was chosen from";

    auto* chooser = show(new RadioContact_VC);
    RadioHistory_View* recent = chooser->historyView();
    ASSERT_TRUE(recent);
    recent->handleChooseHistory(0);
    recent->handleChooseHistory(2);
    EXPECT_FALSE(recent->tableItems()[0].selected);
    EXPECT_EQ(chooser->targetId(), "2003");
    EXPECT_EQ(chooser->targetType(), 1);
}

// A person chosen from an organisation's list is found again by the row's kept key, and
// still after that row is stored anew; choosing him from another organisation moves it.
TEST_F(ForwardChooserTest, RecentMemberTargetFollowsItsRow) {
    seed();
    testsupport::VirtualClock clock;
    auto belongOfRecent = [] {
        const auto rows = RadioHistory_View::loadHistoryModels();
        return rows.size() == 1 && rows[0].target.person ? rows[0].target.person->belongId() : QString("none");
    };
    CD_Common_TranspondHostoryManager::saveWithId("2003", 1, CD_OrganizationUserManager::getOrganizationUserByUid("2003", "o2"));
    EXPECT_EQ(belongOfRecent(), "o2");

    CD_OrganizationUserManager::getOrganizationUserByUid("2003", "o2")->deleteObject();
    const auto again = member("2003", "o2", "c", true, true, 100);
    const auto rows = RadioHistory_View::loadHistoryModels();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].target.person, again) << "the row stored anew";

    clock.advance(1000);
    CD_Common_TranspondHostoryManager::saveWithId("2003", 1, CD_OrganizationUserManager::getOrganizationUserByUid("2003", "o1"));
    EXPECT_EQ(belongOfRecent(), "o1");
    EXPECT_EQ(CD_Common_TranspondHostoryManager::getAllHistory().size(), 1);
}

TEST_F(ForwardChooserTest, ForwardingOpensTheChatOnHomeAndRecordsOnce) {
    seed();
    testsupport::VirtualClock clock;
    QStringList opened;
    ChatHandlerHooks::update([&](ChatHandlerHooks& h) {
        h.gotoQunChatVC = [&](const QString& qid) {
            opened << qid;
            // Any screen of a class of its own stands for the chat.
            BaseViewController::pushViewController(new platform::TabBarController, false);
        };
    });
    auto* home = new HomeViewController;
    nav = new platform::NavigationController(home);
    window->setRootViewController(nav);
    window->show();
    BaseViewController::setRootNavControllerSource([this] { return nav; });
    nav->pushViewController(new platform::ViewController, false);  // the chat the message is in
    nav->finishTransition();
    auto message = std::make_shared<Message>();

    for (int round = 0; round < 2; ++round) {
        RadioContact_VC* chooser = UserHelper::relayMessage(message);
        ASSERT_TRUE(chooser);
        nav->finishTransition();
        testsupport::spin(10);
        chooser->_handleRightDoneClick();
        EXPECT_EQ(testsupport::shownAlertMessages(), QStringList({UserHelper::kRelayNoTarget}));
        EXPECT_EQ(nav->topViewController(), chooser) << "the chooser stays";
        AlertView_Manager::shared().removeAllAlertViews();

        chooser->selectTab("群组");
        header(chooser->qunView(), 0)->_handleCheckBtnClick();
        chooser->_handleRightDoneClick();
        nav->finishTransition();
        ASSERT_EQ(nav->viewControllers().size(), 2);
        EXPECT_EQ(nav->viewControllers().first(), home);
        EXPECT_TRUE(qobject_cast<platform::TabBarController*>(nav->topViewController()));
        EXPECT_EQ(opened.size(), round + 1);
        clock.advance(UserHelper::kRelayDelayMs);
        testsupport::spin(10);
    }
    const auto history = CD_Common_TranspondHostoryManager::getAllHistory();
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history.first()->opt_id(), "q1");
    EXPECT_EQ(history.first()->historyType(), 3);
}

}  // namespace
