// The contacts tab and its screens as a person sees them: which pages the tab offers, the
// friend sections and their counts, open sections across rebuilds, moving a friend, and the
// local search with its history.
#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <optional>

#include "AlertChecks.h"
#include "foundation/ChatHandlerHooks.h"
#include "ContactsTestSupport.h"
#include "features/Contacts/ContactCells.h"
#include "features/Contacts/ContactFriend_View.h"
#include "features/Contacts/Contact_VC.h"
#include "features/Contacts/LocalSearchUserViewController.h"
#include "features/Contacts/Logic/UserHelper.h"
#include "features/Contacts/MoveToOtherGroupViewController.h"
#include "stores/CD_Activity.h"
#include "stores/CD_ActivityManager.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_UserManager.h"
#include "TestServer.h"
#include "client/Data/Velaro/Velaro.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/AlertView_Manager.h"
#include "foundation/PNColor.h"
#include "uikit/SNPageBar.h"
#include "uikit/UITableViewEx.h"
#include "foundation/Clock.h"
#include "ui/UiTestUtil.h"
#include "ui/Controls.h"
#include "ui/NavigationController.h"
#include "ui/TableViewCell.h"
#include "PhoneWindow.h"

using namespace contactstest;
using testsupport::waitUntil;

namespace {

// Checks the contact screens by writing group, friend and organisation rows to the store, showing
// a screen in a phone window and reading back its titles, headers, rows and alerts. Rows written
// before a screen is shown are there when it loads; a later change is followed by posting the
// matching notification, since the tests expect the page to rebuild or re-count from that. The
// window, the store and the shared alert list last for one test. Tests that depend on a delay run
// on a virtual clock made before the screen, and the move test talks to a local test server.
class ContactScreensTest : public SignedInTest {
protected:
    std::optional<testsupport::PhoneWindow> phone;
    platform::NavigationController* nav = nullptr;

    void SetUp() override {
        SignedInTest::SetUp();
        PNColor::reloadShared();
        // The alert manager is one shared object, so alerts left by another test would spoil the
        // checks on the last alert and on the number of alerts.
        AlertView_Manager::shared().removeAllAlertViews();
    }
    // The order matters: the window goes while the store is still open, the short spin lets work
    // already queued finish, and only then does the base close the store and reset the hooks.
    void TearDown() override {
        AlertView_Manager::shared().removeAllAlertViews();
        phone.reset();
        testsupport::spin(10);
        SignedInTest::TearDown();
    }
    // Puts the screen at the root of a new phone window and returns it, so a test can create and
    // show it in one line. A second call destroys the earlier window first, and nav then belongs
    // to the new one.
    template <typename T>
    T* show(T* screen) {
        nav = phone.emplace(testsupport::PhoneWindowSetup{.root = screen}).nav();
        testsupport::spin(10);
        return screen;
    }
    // The header texts of a page: "name count" per section.
    static QStringList sections(const Contact_View* page) {
        QStringList out;
        for (ContactHeaderView* h : page->headerViews()) {
            // The name comes from the tool tip, not from the label's own text. A header with one
            // of three people online reads "我的好友 1/3".
            auto* base = qobject_cast<ContactHView_Base*>(h);
            out << base->nameLbl()->toolTip() + QLatin1Char(' ') + base->countLbl()->text();
        }
        return out;
    }
    // Changes only the stored user, who must already exist, for example through addFriend. It
    // posts nothing, so a page that is already shown has to be told by the test.
    static void goOnline(const QString& uid, bool online) {
        auto user = CD_UserManager::getUserByUid(uid);
        user->setStatus(online ? 1 : 0);
        user->save();
    }
};

TEST_F(ContactScreensTest, TabOffersItsPagesByTheRules) {
    auto* tab = show(new Contact_VC);
    EXPECT_EQ(tab->itemTitles(), QStringList({"联系人", "群组"})) << "no organisation, no activity";
    // With no organisation to show, the tab opens on its first page; the next test covers the
    // other case.
    EXPECT_EQ(tab->pageBar()->selectedIndex(), 0);

    // Taken while the tab does not offer the page, to compare later with the one it does offer.
    ContactORG_View* orgPage = tab->orgView();
    CD_OrganizationManager::saveWithDictionary({{"org_id", "o1"}, {"org_name", "总部"}});
    // The signed-in user gets a member row of his own in the organisation, and both rows are
    // stored before the notification makes the tab read them.
    member({.uid = kMe, .orgId = "o1", .pinyin = "wo", .online = true, .connected = true, .level = 100});
    platform::NotificationCenter::defaultCenter().post("setManagerAuthority");
    EXPECT_EQ(tab->itemTitles(), QStringList({"联系人", "组织", "群组"}));
    platform::NotificationCenter::defaultCenter().post("setManagerAuthority");
    EXPECT_EQ(tab->itemTitles(), QStringList({"联系人", "组织", "群组"})) << "no second item";
    EXPECT_EQ(tab->orgView(), orgPage) << "the same page comes back";

    // The organisation list changing is enough, whatever the notification carries.
    CD_OrganizationUserManager::getOrganizationUserByUid(kMe, "o1")->deleteObject();
    CD_OrganizationManager::getOrganizationByOrgId("o1")->deleteObject();
    platform::NotificationCenter::defaultCenter().post("kPostContactRefreshOrganizationAll");
    EXPECT_EQ(tab->itemTitles(), QStringList({"联系人", "群组"}));

    auto activity = CD_ActivityManager::saveWithDictionary({{"activity_id", "a1"}, {"title", "年会"}, {"create_uid", kMe}});
    // The activity comes with a row that makes the signed-in user one of its people, again stored
    // before the post.
    CD_ActivityUserManager::saveWithUid(kMe, QString(), "a1");
    platform::NotificationCenter::defaultCenter().post("kPostContactRefreshActivityAll");
    EXPECT_EQ(tab->itemTitles(), QStringList({"联系人", "群组", "活动"}));
}

TEST_F(ContactScreensTest, TabOpensOnOrganisationsWhenTheyShow) {
    // Here the organisation and the membership exist before the tab is built, so its first choice
    // of page can already count them: index 1 is "组织".
    CD_OrganizationManager::saveWithDictionary({{"org_id", "o1"}, {"org_name", "总部"}});
    member({.uid = kMe, .orgId = "o1", .pinyin = "wo", .online = true, .connected = true, .level = 100});
    auto* tab = show(new Contact_VC);
    EXPECT_EQ(tab->itemTitles(), QStringList({"联系人", "组织", "群组"}));
    EXPECT_EQ(tab->pageBar()->selectedIndex(), 1);
}

TEST_F(ContactScreensTest, FriendSectionsOrderCountAndKeepTheirOpenState) {
    // The creation times run against the expected order on purpose: 同事 (2) is older than 家人 (3),
    // yet jiaren sorts before tongshi. The fourth group repeats the default group's name under
    // another gid.
    auto home = friendGroup("gdef", "我的好友", 1);
    auto tongshi = friendGroup("g2", "同事", 2);
    auto jiaren = friendGroup("g3", "家人", 3);
    auto twice = friendGroup("g4", "我的好友", 4);
    for (const char* uid : {"2001", "2002", "2003"}) addFriend(home, uid);
    addFriend(tongshi, "2004");
    // Of the three friends in the default group only the second one added is online, which gives
    // "1/3" and lets the order of people differ from the order of adding.
    goOnline("2002", true);
    auto* tab = show(new Contact_VC);
    ContactFriend_View* page = tab->friendView();
    ASSERT_TRUE(page->isViewLoaded());
    EXPECT_EQ(sections(page), QStringList({"我的好友 1/3", "家人 0/0", "同事 0/1"}))
        << "the first 我的好友, then the others by pinyin; the second 我的好友 is not shown";
    EXPECT_EQ(page->headerViews()[0]->users().first()->uid(), "2002") << "online first";

    // Index 2 is 同事, whose single friend becomes the section's one row once it is open.
    page->headerViews()[2]->_onHeaderTap();
    EXPECT_EQ(page->tableView()->numberOfRows(2), 1);
    // "alpha" sorts in at index 1 and pushes 同事 from index 2 to 3. An open state kept by position
    // would now wrongly open 家人, so this shows that it follows the group.
    auto newGroup = friendGroup("g5", "alpha", 5);
    platform::NotificationCenter::defaultCenter().post(GetData::kPostContactRefreshFriendAll);
    EXPECT_EQ(sections(page), QStringList({"我的好友 1/3", "alpha 0/0", "家人 0/0", "同事 0/1"}));
    EXPECT_TRUE(page->headerViews()[3]->opened()) << "同事 stays open across the rebuild";
    EXPECT_FALSE(page->headerViews()[1]->opened());
    EXPECT_TRUE(page->headerViews()[3]->isLastHeaderView());
    // isVisibleTo asks whether the line itself is hidden relative to its header, so the answer
    // does not depend on the window being on screen.
    EXPECT_FALSE(page->headerViews()[3]->bottomLineView()->isVisibleTo(page->headerViews()[3]))
        << "an open last section with people has no bottom line";

    goOnline("2001", true);
    platform::NotificationCenter::defaultCenter().post(GetData::kPostContactUserStatus);
    EXPECT_EQ(sections(page).first(), "我的好友 2/3") << "a status change re-counts";
}

// A press held on a header, moved a little while held and then released, as a finger does:
// the menu opens once per press, and the default group has none.
TEST_F(ContactScreensTest, AHeaderLongPressReportsOnceAndTheDefaultGroupHasNoMenu) {
    // Made before the screen, so that the press is timed by this clock and 800 ms pass without
    // real waiting.
    platform::VirtualClock clock;
    friendGroup("gdef", "我的好友", 1);
    friendGroup("g2", "同事", 2);
    auto* tab = show(new Contact_VC);
    ContactFriend_View* page = tab->friendView();
    // One press lasts 1600 ms of virtual time, with a move halfway and another just before the
    // release. A menu opened again by a move or by the second 800 ms would show up in the alert
    // count.
    const auto holdOn = [&clock](ContactHeaderView* header) {
        uitest::Pointer finger(header);
        const QPoint at(60, header->height() / 2);
        finger.press(at);
        clock.advance(800);
        finger.move(at + QPoint(3, 1));
        clock.advance(800);
        finger.move(at + QPoint(5, 2));
        finger.release(at + QPoint(5, 2));
        QApplication::processEvents();
    };
    holdOn(page->headerViews()[0]);
    EXPECT_EQ(testsupport::lastAlertOf<AlertView_Choose>(), nullptr);
    holdOn(page->headerViews()[1]);
    auto* menu = testsupport::lastAlertOf<AlertView_Choose>();
    ASSERT_TRUE(menu);
    EXPECT_EQ(AlertView_Manager::shared().alertViews().size(), 1);
    // Another press: one more menu, never one per moment held.
    AlertView_Manager::shared().removeAllAlertViews();
    holdOn(page->headerViews()[1]);
    EXPECT_EQ(AlertView_Manager::shared().alertViews().size(), 1);
}

TEST_F(ContactScreensTest, CreatingAGroupRefusesReservedNames) {
    // The first name is only spaces, so it has to count as empty. Comparing the whole list of
    // messages also shows that each name raises exactly one alert.
    struct Case {
        QString name;
        QString message;
    } cases[] = {{"   ", "分组名不能为空！"}, {"我的好友", "分组名不能为“我的好友”！"}, {"黑名单", "分组名不能为“黑名单”！"}};
    for (const Case& c : cases) {
        AlertView_Manager::shared().removeAllAlertViews();
        ContactFriend_View::createFriendGroup(c.name);
        EXPECT_EQ(testsupport::shownAlertMessages(), QStringList({c.message})) << c.name.toStdString();
    }
}

TEST_F(ContactScreensTest, MoveScreenMarksTheCurrentGroupAndPutsTheMarkBackOnRefusal) {
    testsupport::TestServer server;
    auto link = GetData::data().newVelaroInstance();
    link->connectToHost(server.host(), server.wsPort());
    // The link becomes the session's only once it is open, so the move request has a working
    // connection to go out on.
    ASSERT_TRUE(waitUntil([&] { return link->getSocketStatus() == Velaro::Open; }));
    GetData::data().setVelaroInstance(link);
    auto home = friendGroup("gdef", "我的好友", 1);
    friendGroup("g2", "同事", 2);
    const auto row = addFriend(home, "2001");
    auto* move = new MoveToOtherGroupViewController;
    move->setMoveUser(row);
    show(move);
    EXPECT_EQ(move->checkedGid(), "gdef");
    // Set before the row is chosen, so that the server's answer to the move is already the
    // refusal, code 500.
    server.onRoute("api.friendsHandler.move_friend_to_group", [](const testsupport::WsFrame&) {
        return std::optional(QVariantMap{{"code", 500}});
    });
    // Row 1 is 同事. The check that follows runs before the server's reply is waited for, so it sees
    // the mark as the tap left it.
    move->didSelectRow(move->tableView(), {0, 1});
    EXPECT_EQ(move->checkedGid(), "g2") << "the mark moves at once";
    const auto sent = server.waitForFrame("api.friendsHandler.move_friend_to_group");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->body.value("from_gid"), "gdef");
    EXPECT_EQ(sent->body.value("to_gid"), "g2");
    ASSERT_TRUE(waitUntil([&] { return move->checkedGid() == "gdef"; })) << "a refusal puts it back";
    // This alert goes through the session's hook, so it is found in the fixture's recorded list
    // and not in the alert manager.
    EXPECT_TRUE(shown.contains("alert:变更好友分组失败"));
    // Takes the link away from the session before the local server is destroyed at the end of the
    // test.
    GetData::data().setVelaroInstance(nullptr);
}

TEST_F(ContactScreensTest, AHugeRemarkWithMarkupShowsAsOneLineOfPlainText) {
    auto home = friendGroup("gdef", "我的好友", 1);
    auto row = addFriend(home, "2001");
    row->setRemark(QStringLiteral("<b>x</b>").repeated(625));  // 5,000 characters
    row->save();
    ContactCell_Friend cell;
    // The cell stands alone without a window or table, so its width is set by hand; the last check
    // measures the name against these 375 points.
    cell.resize(375, 48);
    cell.setUserFriend(row);
    EXPECT_EQ(cell.nameLbl()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(cell.nameLbl()->text().startsWith("<b>x</b>"));
    EXPECT_LE(cell.nameLbl()->geometry().right(), 375) << "cut to the row";
}

TEST_F(ContactScreensTest, LocalSearchWaitsForTheTypingAndRecordsOnlyChoices) {
    platform::VirtualClock clock;
    auto home = friendGroup("gdef", "我的好友", 1);
    auto row = addFriend(home, "2001");
    // The nickname holds no Latin letters, so "ZHA" can find this friend only through the pinyin
    // "zhangsan", and only if case is ignored.
    row->setPinyin("zhangsan");
    row->save();
    QString opened;
    ChatHandlerHooks::update([&](ChatHandlerHooks& h) {
        // Stands in for opening the chat and keeps just the uid, which tells the test who was
        // chosen.
        h.GoUserChatWithUser = [&](const std::shared_ptr<CD_User_Protocol>& u, int, const QString&) { opened = u->uid(); };
    });
    auto* search = show(new LocalSearchUserViewController);
    EXPECT_TRUE(search->historyView()->isVisible());
    search->searchUserBar()->setText("ZHA");
    // Right after typing, either there are no result sections at all or the first one has no hits;
    // both mean that the search has not run.
    EXPECT_TRUE(search->searchedDict().isEmpty() || search->searchedDict()[0].hits.isEmpty()) << "not yet";
    clock.advance(LocalSearchUserViewController::kSearchDelayMs);
    // There are three result sections even though only the first has a hit, and a friend is shown
    // with his group's name in brackets.
    ASSERT_EQ(search->searchedDict().size(), 3);
    ASSERT_EQ(search->searchedDict()[0].hits.size(), 1);
    EXPECT_EQ(search->searchedDict()[0].hits[0]->customName(), "朋友2001 (我的好友)");
    EXPECT_FALSE(search->historyView()->isVisible());
    EXPECT_TRUE(UserHelper::getLocalSearchUserAllHistory().isEmpty()) << "searching records nothing";

    // Choosing the hit is what records the history, and it keeps the text as typed, "ZHA", not the
    // person's name or the matched pinyin.
    search->didSelectRow(search->searchUserTable(), {0, 0});
    EXPECT_EQ(opened, "2001");
    EXPECT_EQ(UserHelper::getLocalSearchUserAllHistory(), QStringList({"ZHA"}));

    // A search without hits that carries markup: the message has to show the tags as typed
    // characters and not as bold text.
    search->searchUserBar()->setText("<b>无人</b>");
    clock.advance(LocalSearchUserViewController::kSearchDelayMs);
    EXPECT_TRUE(search->noneUsersLbl()->isVisible());
    EXPECT_EQ(search->noneUsersLbl()->text(), "没有找到与 \"<b>无人</b>\" 相关的人员");
    EXPECT_EQ(search->noneUsersLbl()->textFormat(), Qt::PlainText);
}

}  // namespace
