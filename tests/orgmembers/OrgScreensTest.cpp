// The organisation screens as a person meets them: the organisations page's header with the
// own standing and its function menu, its member rows (read as the values they show) against the
// stored members, a member row's menu down to the level confirmation, and
// the members-by-level screen with its sections and where its rows offer management.
#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <QtGui/QContextMenuEvent>
#include <QtWidgets/QLabel>
#include <optional>

#include "../contacts/ContactsTestSupport.h"
#include "AlertChecks.h"
#include "foundation/PNColor.h"
#include "features/Contacts/ContactCell_ORG.h"
#include "foundation/ChatHandlerHooks.h"
#include "features/Chat/Group/SendMutiUserMessage_VC.h"
#include "features/Contacts/ContactGroupPages.h"
#include "features/Contacts/ContactHeaderView.h"
#include "features/Contacts/ContactsHooks.h"
#include "features/Contacts/Logic/UserHelper.h"
#include "features/Contacts/Contact_VC.h"
#include "features/Organization/OrganizationChat_VC.h"
#include "features/Organization/Organization_MemberList_VC.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUserRow.h"
#include "stores/CD_UserManager.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetDataHooks.h"
#include "client/GetData/GetDataPanel.h"
#include "client/GetData/UIKitHooks.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/UITableViewEx.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "PhoneWindow.h"

using namespace contactstest;

namespace {

// The tests drive the organisation screens over a seeded store and compare what the widgets show
// and offer with what the stored members give. SetUp leaves o1 with three members at levels 400,
// 300 and 100. A test then puts a screen on the phone window with show(), or opens a member menu
// directly, and reads menus through offered() and choose(), which look at the newest choice alert.
// Alerts, page seams and handler hooks are shared by the whole process, so TearDown or the test
// itself clears them.
class OrgScreensTest : public SignedInTest {
protected:
    // Empty until show() fills it, so a test can replace the window and TearDown can destroy it at
    // a chosen moment.
    std::optional<testsupport::PhoneWindow> phone;

    void SetUp() override {
        SignedInTest::SetUp();
        PNColor::reloadShared();
        AlertView_Manager::shared().removeAllAlertViews();
        CD_OrganizationManager::saveWithDictionary({{"org_id", "o1"}, {"org_name", "总部"}, {"chat_mode", 2}});
        // The own user stands at level 300, between the head at 400 and the ordinary member at
        // 100, which is what the menu and section checks build on. The flag is set on the finished
        // record, so the record is saved again before a screen reads it.
        mine = member({.uid = kMe, .orgId = "o1", .pinyin = "wo", .online = true, .connected = true, .level = 300});
        mine->setOrg_no_disturb(true);
        mine->save();
        member({.uid = "1002", .orgId = "o1", .pinyin = "zhang", .online = true, .connected = true, .level = 400});
        member({.uid = "1011", .orgId = "o1", .pinyin = "li", .level = 100});
    }
    // The order matters: alerts and seams go first, then the window, and the event loop turns once
    // more before the base fixture is taken down, so that work posted by the closing screen still
    // finds its surroundings.
    void TearDown() override {
        AlertView_Manager::shared().removeAllAlertViews();
        // A seam may hold a lambda that captures a test's local variables by reference, so it must
        // not outlive the test.
        ContactORG_View::seams() = {};
        phone.reset();
        testsupport::spin(10);
        SignedInTest::TearDown();
    }
    template <typename T>
    T* show(T* screen) {
        // Emplacing destroys an earlier window before the new one is built, so after a second
        // show() the first screen should no longer be used. The short spin lets posted events run
        // before the caller checks anything.
        phone.emplace(testsupport::PhoneWindowSetup{.root = screen});
        testsupport::spin(10);
        return screen;
    }
    // Which of these items the newest choice alert offers.
    static QStringList offered(const QStringList& candidates) {
        // The result keeps the order of the candidates and can be compared with a list directly.
        // It is empty both when no menu is open and when none of the items is offered, and an item
        // the menu has beyond the candidates goes unnoticed.
        QStringList out;
        auto* menu = testsupport::lastAlertOf<AlertView_Choose>();
        if (!menu) return out;
        for (const QString& item : candidates)
            if (menu->itemButtonWithItem(item)) out << item;
        return out;
    }
    // Runs the alert's callback with the item's text instead of pressing a button, so it does not
    // prove the item was offered; check offered() first. A failed assertion here leaves only this
    // helper, and the test goes on.
    static void choose(const QString& item) {
        auto* menu = testsupport::lastAlertOf<AlertView_Choose>();
        ASSERT_TRUE(menu);
        menu->executeCallBackWithValue(item);
        testsupport::spin(5);
    }

    // The own membership in o1, kept so that a test can change its flags and save it.
    std::shared_ptr<CD_OrganizationUser> mine;
};

TEST_F(OrgScreensTest, HeaderShowsTheOwnStandingAndItsMenuFollowsTheLevel) {
    auto* tab = show(new Contact_VC);
    ContactORG_View* page = tab->orgView();
    // The organisations page is the second tab. Its view and header are asked for only after the
    // selection and its events have run.
    tab->pageBar()->setSelectedIndex(1);
    QApplication::processEvents();
    ASSERT_TRUE(page->isViewLoaded());
    ASSERT_EQ(page->headerViews().size(), 1);
    auto* header = qobject_cast<ContactHView_Org*>(page->headerViews().first());
    ASSERT_TRUE(header);
    // The own user and 1002 are stored online and 1011 is not, hence 2 of 3.
    EXPECT_EQ(header->countLbl()->text(), "2/3") << "online of the stored members, not the server's count";
    EXPECT_EQ(ContactHView_Org::ownStandingIcons(*header->organization()).size(), 3)
        << "co-manager picture, do-not-disturb, meeting mode";

    // The seam counts instead of opening a screen, so a zero at the end shows that the
    // do-not-disturb notice came in place of the mass message, not on top of it.
    int massMessages = 0;
    ContactORG_View::seams().openMassMessage = [&](const QString&) { ++massMessages; };
    page->contactHeaderViewLongTouched(header, 0);
    const QStringList all{"组织详情", "添加组织成员", "创建会议活动", "群发Pellion消息", "批量申请地图关注", "批量解除地图关注"};
    EXPECT_EQ(offered(all), all);
    choose("群发Pellion消息");
    EXPECT_EQ(testsupport::shownAlertMessages(), QStringList{"已设置免打扰，不能发起一对一聊天"});
    EXPECT_EQ(massMessages, 0);
}

// What the organisations page opens as the app installs it: the header's chat button the
// organisation's chat screen (with its announcement page), "群发Pellion消息" the mass-message
// screen; and a contact download still being stored shows its progress over the page.
TEST_F(OrgScreensTest, HeaderChatMassMessageAndDownloadProgressOpenWhatTheyName) {
    // The real screens are wired in here instead of a counting seam, so the checks below look at
    // what lands on the navigation stack. The panel hook has to be in place before the page loads,
    // because the progress panel is expected in the window as soon as the tab is selected.
    OrganizationChat_VC::installEntryPoints();
    ContactsHooks::install();
    GetDataHooks::update([](GetDataHooks& h) { h.panelChanged = UIKitHooks::panelChanged; });
    // With the flag from SetUp still on, choosing the mass message would end in a notice and no
    // screen would open.
    mine->setOrg_no_disturb(false);
    mine->save();
    // At 0 the page puts up the progress panel when it loads, so this must come before the tab is
    // selected. It goes to 2 once the panel has been checked.
    GetData::data().setDownContactListFlag(0);
    auto* tab = show(new Contact_VC);
    auto* nav = tab->navigationController();
    ContactORG_View* page = tab->orgView();
    tab->pageBar()->setSelectedIndex(1);
    QApplication::processEvents();
    ASSERT_TRUE(page->isViewLoaded());
    const GetDataPanelPtr progress = GetData::data().contactListProgressView();
    EXPECT_TRUE(progress->isInWindow());
    EXPECT_TRUE(progress->touchRemovable());
    EXPECT_EQ(progress->title(), "用户数据初始化中...");
    // The panel lies over the page, so it is taken away before the header's button is tapped.
    progress->removeFromWindow();
    GetData::data().setDownContactListFlag(2);

    auto* header = qobject_cast<ContactHView_Org*>(page->headerViews().first());
    ASSERT_TRUE(header && header->chatBtn());
    testsupport::tap(header->chatBtn());
    ASSERT_TRUE(testsupport::waitUntil([&] { return qobject_cast<OrganizationChat_VC*>(nav->topViewController()); }));
    // Back to the root without animation, so the next check of the top screen cannot be met by the
    // chat screen.
    nav->popToRootViewController(false);

    page->contactHeaderViewLongTouched(header, 0);
    choose("群发Pellion消息");
    auto* mass = qobject_cast<SendMutiUserMessage_VC*>(nav->topViewController());
    ASSERT_TRUE(mass);
    EXPECT_EQ(mass->org_id(), "o1");
    nav->popToRootViewController(false);
    // TearDown does not reset these hooks, so a test that changes them has to do it.
    ChatHandlerHooks::reset();
}

// The page lists each member from the values its row shows, read without building the member
// or its person. On a table of awkward members (equal sort keys, keys equal once case-folded,
// stealth, a VIP, quiet with a remark, a person gone, a person renamed and not saved yet) it
// shows the count, order, names and marks the stored members give; a tap and a row's menu take
// the stored member, and a member gone since the page read its rows opens nothing.
TEST_F(OrgScreensTest, PageRowsShowOrderAndOpenAsTheStoredMembers) {
    // Made in the order 1023, 1021, 1022 with the same sort key; the expected order below keeps
    // them that way, so equal keys must not fall back to the uid. 1024 differs from them only in
    // the case of its key and follows them.
    for (const char* uid : {"1023", "1021", "1022"}) member({.uid = uid, .orgId = "o1", .pinyin = "tong", .connected = true, .level = 100});
    member({.uid = "1024", .orgId = "o1", .pinyin = "Tong", .connected = true, .level = 100});
    member({.uid = "1025", .orgId = "o1", .pinyin = "vip", .level = 200});
    // Stored as online but in stealth: in the expected order it stands behind 1029, although "aa"
    // sorts before "dd".
    member({.uid = "1026", .orgId = "o1", .pinyin = "aa", .online = true, .connected = true, .level = 100})->setOrg_user_visible(true);
    auto quiet = member({.uid = "1027", .orgId = "o1", .pinyin = "bb", .online = true, .level = 300});
    quiet->setOrg_no_disturb(true);
    quiet->setOrg_remark("备注名");
    quiet->save();
    member({.uid = "1028", .orgId = "o1", .pinyin = "cc", .level = 100});
    member({.uid = "1029", .orgId = "o1", .pinyin = "dd", .online = true, .level = 100});
    // Only the person goes; the membership stays and must still get a row. The save comes before
    // the renaming of 1029, so that new name exists only in memory when the page reads its rows.
    CD_UserManager::getUserByUid("1028")->deleteObject();
    platform::store::saveAndWait();
    CD_UserManager::getUserByUid("1029")->setNickname("改名后");

    // The stored members as the page read them before: their records, ordered by the presence
    // read with them.
    QList<UserPresence> presence;
    // One read gives both the records and their presence, so the sort and the online count below
    // rest on the same state.
    const auto records = CD_OrganizationUserManager::getOrganizationUsersByOrgId("o1", &presence);
    UserHelper::Rows expected(records.cbegin(), records.cend());
    UserHelper::sortUsersWithUsers(expected, UserHelper::kSortAll, presence);
    qsizetype online = 0;
    for (const UserPresence& p : presence) online += p.online ? 1 : 0;

    std::shared_ptr<CD_User_Protocol> opened;
    // Kept apart from the pointer because a tap on a vanished member still calls the hook, with
    // null. The pointer alone could not tell that from no call at all.
    bool openCalled = false;
    ChatHandlerHooks::update([&](ChatHandlerHooks& h) {
        h.GoUserChatWithUser = [&](const std::shared_ptr<CD_User_Protocol>& u, int, const QString&) {
            openCalled = true;
            opened = u;
        };
    });
    auto* tab = show(new Contact_VC);
    ContactORG_View* page = tab->orgView();
    tab->pageBar()->setSelectedIndex(1);
    QApplication::processEvents();
    ASSERT_TRUE(page->isViewLoaded());
    auto* header = qobject_cast<ContactHView_Org*>(page->headerViews().first());
    ASSERT_TRUE(header);
    EXPECT_EQ(header->countLbl()->text(), QStringLiteral("%1/%2").arg(online).arg(records.size()));
    const auto& rows = header->users();
    // A hard stop on different sizes, since the loop below indexes both lists with the same i.
    ASSERT_EQ(rows.size(), expected.size());
    // The marks are compared as images, in child order, and only labels directly on the name's
    // back view count. A cell without that view gives an empty list.
    const auto badges = [](ContactCell_ORG* cell) {
        QList<QImage> out;
        if (!cell->hasNameBackView()) return out;
        for (auto* l : cell->nameBackView()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            out << l->pixmap().toImage();
        return out;
    };
    QStringList order;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        order << rows[i]->uid();
        EXPECT_TRUE(std::dynamic_pointer_cast<CD_OrganizationUserRow>(rows[i])) << "no stored member built";
        ASSERT_EQ(rows[i]->uid(), expected[i]->uid()) << i;
        // A cell of the same class filled from the full stored member serves as the model: the
        // page's cell, filled from the lighter row, must show the same name and marks.
        ContactCell_ORG reference(platform::TableViewCell::Style::Default, QStringLiteral("reference"));
        reference.setAttachIcons(true);
        reference.setUserORG(expected[i]);
        auto* cell = qobject_cast<ContactCell_ORG*>(page->cellForRow(page->tableView(), {0, int(i)}));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->nameLbl()->text(), reference.nameLbl()->text()) << rows[i]->uid().toStdString();
        EXPECT_EQ(badges(cell), badges(&reference)) << rows[i]->uid().toStdString();
    }
    // The rows were compared with a list sorted by UserHelper, which would change along with the
    // rule itself. The written-out order pins the rule.
    EXPECT_EQ(order.join(','), QStringList({"1002", kMe, "1027", "1029", "1026", "1023", "1021", "1022", "1024",
                                            "1025", "1028", "1011"})
                                   .join(','));

    // A tap opens the chat with the stored member; its menu is the stored member's.
    const int ordinary = int(order.indexOf("1011"));
    page->didSelectRow(page->tableView(), {0, ordinary});
    ASSERT_TRUE(openCalled);
    // The rows in the list are CD_OrganizationUserRow objects, so this cast tells whether the tap
    // fetched the stored member or passed the row on.
    const auto chosen = std::dynamic_pointer_cast<CD_OrganizationUser>(opened);
    ASSERT_TRUE(chosen) << "the stored member, not the row read for the list";
    EXPECT_EQ(chosen->uid(), "1011");
    EXPECT_EQ(chosen->org_id(), "o1");
    auto* cell = qobject_cast<ContactCell_ORG*>(page->cellForRow(page->tableView(), {0, ordinary}));
    ASSERT_TRUE(cell && cell->attachLongClick());
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), cell->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(cell, &click);
    const QStringList all{"拨打Pellion电话", "修改组织备注名", "改变组织身份", "移出组织", "授权组织创建员", "申请地图关注"};
    EXPECT_EQ(offered(all), QStringList({"拨打Pellion电话", "修改组织备注名", "改变组织身份", "移出组织", "申请地图关注"}));
    // Cleared so that an empty alert list further down can only mean that no second menu opened.
    AlertView_Manager::shared().removeAllAlertViews();

    // Gone since the page read its rows: the tap hands on no member and the menu does not open.
    CD_OrganizationUserManager::getOrganizationUserByUid("1011", "o1")->deleteObject();
    // The deletion has to reach the store before the tap looks the member up.
    platform::store::saveAndWait();
    openCalled = false;
    opened = nullptr;
    // The page has not read its rows again, so the same index still stands for 1011.
    page->didSelectRow(page->tableView(), {0, ordinary});
    EXPECT_TRUE(openCalled && !opened);
    cell = qobject_cast<ContactCell_ORG*>(page->cellForRow(page->tableView(), {0, ordinary}));
    QCoreApplication::sendEvent(cell, &click);
    EXPECT_TRUE(AlertView_Manager::shared().alertViews().isEmpty());
    ChatHandlerHooks::reset();
}

TEST_F(OrgScreensTest, MemberMenuDownToTheLevelConfirmation) {
    const auto ordinary = CD_OrganizationUserManager::getOrganizationUserByUid("1011", "o1");
    // Opened directly on the member, so this test needs no window or page.
    ContactCell_ORG::showMemberMenu(ordinary);
    const QStringList all{"拨打Pellion电话", "修改组织备注名", "改变组织身份", "移出组织", "授权组织创建员", "申请地图关注"};
    EXPECT_EQ(offered(all), QStringList({"拨打Pellion电话", "修改组织备注名", "改变组织身份", "移出组织", "申请地图关注"}));
    choose("改变组织身份");
    // For a viewer at 300 and a member at 100 one change is left: the ordinary level is the one
    // already held, and the viewer's own level and the one above it are not offered.
    EXPECT_EQ(offered({"设置为主管", "设置为协管", "设置为VIP", "设置为普通成员"}), QStringList{"设置为VIP"});
    choose("设置为VIP");
    // The choice only brings up the question. The test stops there, with nothing confirmed.
    EXPECT_EQ(testsupport::shownAlertMessages(), QStringList{"您确定设置用户1011为VIP吗？"});

    AlertView_Manager::shared().removeAllAlertViews();
    // 1002 stands at 400, above the viewer, so what remains is calling and asking to follow on the
    // map.
    ContactCell_ORG::showMemberMenu(CD_OrganizationUserManager::getOrganizationUserByUid("1002", "o1"));
    EXPECT_EQ(offered(all), QStringList({"拨打Pellion电话", "申请地图关注"})) << "no management of the head";
    AlertView_Manager::shared().removeAllAlertViews();
    ContactCell_ORG::showMemberMenu(mine);
    EXPECT_EQ(offered(all), QStringList{"修改组织备注名"}) << "one's own row";
}

TEST_F(OrgScreensTest, MembersByLevelAndWhereRowsOfferManagement) {
    auto* screen = new Organization_MemberList_VC;
    // The organisation is given twice. Rows offer management here, where both ids are the same,
    // and not in the second screen, where they differ.
    screen->setUid(kMe);
    screen->setOrgId("o1");
    screen->setOpt_org_id("o1");
    show(screen);
    EXPECT_EQ(screen->title(), "组织成员");
    auto* table = screen->userTableView();
    ASSERT_TRUE(table);
    QStringList sections;
    // Each section becomes one string of title and uids, so a single comparison covers titles,
    // section order and membership. An empty section gets a header of height 0, as the VIP one
    // does here; the others get 30.
    for (int s = 0; s < Organization_MemberList_VC::kSectionCount; ++s) {
        QStringList uids;
        for (const auto& m : screen->sectionMembers(s)) uids << m->uid();
        sections << screen->headerTitle(s) + ":" + uids.join(',');
        EXPECT_EQ(screen->heightForHeader(table, s), uids.isEmpty() ? 0 : 30) << s;
    }
    EXPECT_EQ(sections, QStringList({"主管:1002", "协管:1001", "VIP:", "普通成员:1011"}));
    auto* cell = qobject_cast<ContactCell_ORG*>(screen->cellForRow(table, {3, 0}));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->attachLongClick()) << "the viewer's own organisation";
    EXPECT_EQ(cell->nameLbl()->text(), "用户1011");

    // A member stored with another level is not listed; a promotion moves the member.
    member({.uid = "1012", .orgId = "o1", .pinyin = "wu", .level = 150});
    // 1011 goes from 100 to 200 and so from section 3 to section 2. One member there and none in
    // section 3 also shows that 1012, at 150, was put in neither.
    CD_OrganizationUserManager::getOrganizationUserByUid("1011", "o1")->setOrg_user_level(200);
    // The post tells the screen which organisation changed. The checks follow without turning the
    // event loop, so the new sections must be there when the post returns.
    platform::NotificationCenter::defaultCenter().post(GetData::kPostContactRefreshOrganization, QStringLiteral("o1"));
    EXPECT_EQ(screen->sectionMembers(2).size(), 1);
    EXPECT_TRUE(screen->sectionMembers(3).isEmpty());

    auto* other = new Organization_MemberList_VC;
    other->setUid(kMe);
    other->setOrgId("o2");
    other->setOpt_org_id("o1");
    // This replaces the window of the first screen, which is not touched again afterwards.
    show(other);
    auto* foreign = qobject_cast<ContactCell_ORG*>(other->cellForRow(other->userTableView(), {0, 0}));
    ASSERT_TRUE(foreign);
    EXPECT_FALSE(foreign->attachLongClick()) << "another organisation's list manages no one";
}

}  // namespace
