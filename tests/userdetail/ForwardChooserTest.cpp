// The forward-target chooser as a person uses it: which tabs it offers, one target across all
// pages, the header counts under filters and quiet members, the organisation-users-only rule,
// the recent targets resolved from the history, and forwarding through it.
#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <optional>

#include "AlertChecks.h"
#include "features/Contacts/Logic/UserHelper.h"
#include "features/Contacts/RadioContact_VC.h"
#include "features/Contacts/RadioUser_View.h"
#include "features/Home/HomeViewController.h"
#include "foundation/ChatHandlerHooks.h"
#include "foundation/PNColor.h"
#include "stores/CD_Common_TranspondHostory.h"
#include "stores/CD_Common_TranspondHostoryManager.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_Qun.h"
#include "stores/CD_QunManager.h"
#include "stores/CD_QunUser.h"
#include "stores/CD_QunUserManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_OrganizationUserRow.h"
#include "ui/Button.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "stores/Message.h"
#include "uikit/AlertView_Manager.h"
#include "contacts/ContactsTestSupport.h"
#include "foundation/Clock.h"
#include "ui/NavigationController.h"
#include "ui/TabBarController.h"
#include "ui/ViewController.h"
#include "PhoneWindow.h"

using namespace contactstest;

namespace {

// Tests fill the stores first, then hand a chooser to show(), which puts it in a window; the
// static helpers find headers and rows by what they hold, so tests need not lean on store order.
// Settings of the chooser such as filterUids or hiddenHistory are given before show(), because
// that call loads the view.
class ForwardChooserTest : public SignedInTest {
protected:
    // Optional, so that one test can show several choosers: emplace() destroys the earlier window
    // before it builds the next, and TearDown() can drop the window at a chosen moment.
    std::optional<testsupport::PhoneWindow> phone;
    // Comes from the window held in phone and is set again at each emplace, so it belongs to the
    // current window and must not be kept across a new one.
    platform::NavigationController* nav = nullptr;

    void SetUp() override {
        SignedInTest::SetUp();
        PNColor::reloadShared();
        // The alert manager is shared by the whole process, so an alert left open by one test
        // would otherwise turn up in the alert checks of the next.
        AlertView_Manager::shared().removeAllAlertViews();
    }
    void TearDown() override {
        AlertView_Manager::shared().removeAllAlertViews();
        // The window goes first and the event loop gets a short turn for work queued by its
        // closing. After that the hooks, the navigation source and the signed-in session are taken
        // away, so the screens are gone before the things they call.
        phone.reset();
        testsupport::spin(10);
        // A hook set by a test captures locals of that test by reference, so it cannot stay
        // installed for the next one.
        ChatHandlerHooks::reset();
        BaseViewController::setRootNavControllerSource(nullptr);
        SignedInTest::TearDown();
    }
    // Makes the chooser the root of a fresh window, asks for its view so that it loads now, and
    // spins briefly for queued work. A chooser from an earlier call goes out of use here, since
    // its window is replaced. The argument is returned so that creating and showing fit in one
    // expression.
    RadioContact_VC* show(RadioContact_VC* chooser) {
        nav = phone.emplace(testsupport::PhoneWindowSetup{.root = chooser}).nav();
        chooser->view();
        testsupport::spin(10);
        return chooser;
    }
    // Two organisations of mine (o1 with 2001, quiet 2002 and 2003; o2 with 2003) and my qun
    // q1 (2001, 2004); friend 2005 in "我的好友". 2001 and 2003 are organisation users.
    void seed() {
        CD_OrganizationManager::saveWithDictionary({{"org_id", "o1"}, {"org_name", "佩利恩总部"}});
        CD_OrganizationManager::saveWithDictionary({{"org_id", "o2"}, {"org_name", "华东分部"}});
        member({.uid = kMe, .orgId = "o1", .pinyin = "wo", .online = true, .connected = true, .level = 100});
        member({.uid = kMe, .orgId = "o2", .pinyin = "wo", .online = true, .connected = true, .level = 100});
        member({.uid = "2001", .orgId = "o1", .pinyin = "a", .online = true, .connected = true, .level = 100});
        member({.uid = "2002", .orgId = "o1", .pinyin = "b", .online = true, .connected = true, .level = 100})->setOrg_no_disturb(true);
        member({.uid = "2003", .orgId = "o1", .pinyin = "c", .online = true, .connected = true, .level = 100});
        member({.uid = "2003", .orgId = "o2", .pinyin = "c", .online = true, .connected = true, .level = 100});
        // The flag sits on the person, not on a member row. That is why 2001 also passes the
        // organisation-users-only rule when he is reached through q1.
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
    // Reads the labels as shown, so the member count is part of the text, as in "项目讨论群 (3)".
    static QStringList titles(const RadioUser_View* page) {
        QStringList out;
        for (ContactHeaderView* h : page->headerViews())
            out << qobject_cast<ContactHeaderView_Radio*>(h)->nameLbl()->text();
        return out;
    }
    // The row of the person in the section.
    static platform::IndexPath rowOf(const RadioUser_View* page, int section, const QString& uid) {
        // The section must exist, because the header found is dereferenced at once. A uid that is
        // not listed gives row -1, which stands for no row.
        const auto& rows = page->headerViews().value(section)->users();
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i]->uid() == uid) return {section, i};
        return {section, -1};
    }
    // Null for an index past the end or for a header of another class; callers use sections they
    // have checked or seeded.
    static ContactHeaderView_Radio* header(const RadioUser_View* page, int i) {
        return qobject_cast<ContactHeaderView_Radio*>(page->headerViews().value(i));
    }
};

// The history is empty at first, so the "最近" tab is absent. One saved record is enough to put it
// in front, and hiddenHistory takes it away again while that record is still stored. A new chooser
// is shown for each state.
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
    // Given before the view loads, so the check below proves that loading keeps a caller's title;
    // the default appears when none was given.
    hidden->setTitle("转账给");
    show(hidden);
    EXPECT_EQ(hidden->itemTitles(), QStringList({"联系人", "组织", "群组"}));
    EXPECT_EQ(hidden->title(), "转账给");

    // Pushed with a title, as the transfer screen pushes it: that title stays on its bar.
    BaseViewController::setRootNavControllerSource([this] { return nav; });
    auto* pushed = new RadioContact_VC;
    // This static push has no controller argument and finds the stack through the source set
    // above.
    BaseViewController::pushViewController(pushed, "转账给");
    // Ends the transition at once, so the checks do not depend on animation time.
    nav->finishTransition();
    // Loads the view before the title is read, since loading is the step that could put the
    // default title back.
    pushed->loadViewIfNeeded();
    EXPECT_EQ(pushed->title(), "转账给");
    EXPECT_EQ(pushed->navigationItem()->title(), "转账给");
    // The source captures this fixture, so it is withdrawn as soon as the push has been checked.
    BaseViewController::setRootNavControllerSource({});
}

// Moves the choice from an organisation to a friend, a qun and an organisation's member, giving
// target types 2, 1, 3 and 1. The pages keep marks of their own, so after each move the test also
// looks at the page chosen before and expects its mark to be cleared.
TEST_F(ForwardChooserTest, OneTargetAcrossPages) {
    seed();
    auto* chooser = show(new RadioContact_VC);
    ASSERT_TRUE(chooser->selectTab("组织"));
    RadioUserORG_View* orgs = chooser->orgView();
    ASSERT_EQ(orgs->headerViews().size(), 2);
    // No order of the two organisations is assumed. With the size fixed at 2 above, o1 is at 1 if
    // it is not at 0.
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
    // The page keeps its chosen header apart from the mark on that header, so both are checked.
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
    // 2003 is a member of o1 and of o2; belongId() tells which of his two rows became the target,
    // and it must be the one of the section clicked.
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
    // Both tabs are opened before the headers of their pages are read.
    chooser->selectTab("组织");
    chooser->selectTab("群组");
    // o1 has four members, 1001, 2001, 2002 and 2003; without quiet 2002 and filtered 2003 the
    // count is 2. o2 has no header at all, because filterOids names it.
    EXPECT_EQ(titles(chooser->orgView()), QStringList({"佩利恩总部 (2)"})) << "2002 is quiet, 2003 filtered";
    // 1001, 2001 and 2004 are neither quiet nor filtered, so the qun counts its full three.
    EXPECT_EQ(titles(chooser->qunView()), QStringList({"项目讨论群 (3)"}));
    // Calls the click handler directly although the button is hidden, which proves that
    // hiddenHeaderRadio blocks the choice itself and not just the sight of the button.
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
    // Type 0 means that no target is chosen; a refused row leaves it so.
    EXPECT_EQ(chooser->targetType(), 0);
    chooser->selectTab("群组");
    RadioUserQun_View* quns = chooser->qunView();
    quns->chooseRow(rowOf(quns, 0, "2004"));
    EXPECT_EQ(chooser->targetType(), 0);
    // He is chosen through his qun row here, yet the rule looks at the is_org flag that seed() put
    // on his person.
    quns->chooseRow(rowOf(quns, 0, "2001"));
    EXPECT_EQ(chooser->targetId(), "2001");
}

// The organisations page lists each member from the values its row shows, read without the
// member's records: it shows, orders and answers what the records do (a person missing, a
// person renamed since, stealth, quiet, equal sort keys), and choosing a row takes the stored
// member, or nothing once that member is gone.
TEST_F(ForwardChooserTest, MemberRowsShowAndOrderAsTheirRecords) {
    // seed() is not called, so o3 is the one organisation in the store and the single header and
    // its count below are exact.
    CD_OrganizationManager::saveWithDictionary({{"org_id", "o3"}, {"org_name", "西南分部"}});
    member({.uid = kMe, .orgId = "o3", .pinyin = "wo", .online = true, .connected = true, .level = 100});
    // Equal keys (pinyin, presence, level): store order.
    for (const char* uid : {"3003", "3001", "3002"}) member({.uid = uid, .orgId = "o3", .pinyin = "tong", .connected = true, .level = 100});
    member({.uid = "3004", .orgId = "o3", .pinyin = "Tong", .connected = true, .level = 100});         // equal once case-folded
    member({.uid = "3005", .orgId = "o3", .pinyin = "zz", .online = true, .connected = true, .level = 400});            // the leader, online
    member({.uid = "3006", .orgId = "o3", .pinyin = "aa", .online = true, .connected = true, .level = 100})->setOrg_user_visible(true);  // stealth: not online
    auto quiet = member({.uid = "3007", .orgId = "o3", .pinyin = "bb", .level = 100});
    quiet->setOrg_no_disturb(true);
    quiet->setOrg_remark("备注名");
    quiet->save();
    member({.uid = "3008", .orgId = "o3", .pinyin = "cc", .level = 100});          // his person goes below
    member({.uid = "3009", .orgId = "o3", .pinyin = "dd", .online = true, .level = 100});           // renamed below, not saved yet
    auto marked = CD_UserManager::getUserByUid("3005");
    marked->setIs_org(true);
    marked->setThumbnail_avatar_url("http://127.0.0.1/a.png");
    marked->save();
    // His member row stays while the person goes, so 3008 is still listed, with an empty name, and
    // cannot pass as an organisation user.
    CD_UserManager::getUserByUid("3008")->deleteObject();
    platform::store::saveAndWait();
    // Comes after saveAndWait(), so the new name exists in memory alone. Rows built from saved
    // values would still show the old name and differ from the records.
    CD_UserManager::getUserByUid("3009")->setNickname("改名后");

    // The same members read twice, as light rows and as stored records. They are compared by index
    // below, so both reads must also agree in order before any sorting.
    const auto rows = CD_OrganizationUserManager::getOrganizationUserRowsByOrgId("o3");
    const auto records = CD_OrganizationUserManager::getOrganizationUsersByOrgId("o3");
    ASSERT_EQ(rows.size(), records.size());
    // Takes the interface that rows and records share, so one function renders both, and comparing
    // two strings compares ten values. A mismatch prints both strings in full.
    auto shown = [](const CD_User_Protocol& r) {
        const UserPresence p = r.presence();
        const PersonLook look = r.personLook();
        return QStringList{r.uid(), r.belongId(), r.displayName(), QString::number(r.userType()),
                           QString::number(r.online()), QString::number(p.online), QString::number(p.connected),
                           r.foldedPinyin(), look.thumbnailAvatarUrl, QString::number(look.isOrg)}
            .join('|');
    };
    for (qsizetype i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(shown(*rows[i]), shown(*records[i]));
        // The quiet flag is not part of that interface, so it is compared separately, through each
        // type's own accessor.
        EXPECT_EQ(rows[i]->values().noDisturb, records[i]->org_no_disturb()) << rows[i]->uid().toStdString();
    }
    auto uidsOf = [](const UserHelper::Rows& list) {
        QStringList out;
        for (const auto& r : list) out << r->uid();
        return out;
    };
    // Copied into the common list type so that the very same sort runs over rows and over records.
    UserHelper::Rows sortedRows(rows.cbegin(), rows.cend()), sortedRecords(records.cbegin(), records.cend());
    UserHelper::sortUsersWithUsers(sortedRows, UserHelper::kSortAll);
    UserHelper::sortUsersWithUsers(sortedRecords, UserHelper::kSortAll);
    // Presence outweighs pinyin: 3005 and 1001 are online and connected, 3009 is set online
    // without connected, 3006 (stealth) and the "tong" four are connected but not online, and 3007
    // and 3008 are set as neither. Within a group, level 400 puts 3005 ("zz") before 1001 ("wo"),
    // "aa" comes before "tong", and equal keys keep their store order, 3003, 3001, 3002, 3004.
    const QStringList order{"3005", kMe, "3009", "3006", "3003", "3001", "3002", "3004", "3007", "3008"};
    EXPECT_EQ(uidsOf(sortedRows), order);
    EXPECT_EQ(uidsOf(sortedRecords), order);

    // Through the page: the quiet member is not offered, the rest in that order and names.
    auto* chooser = show(new RadioContact_VC);
    ASSERT_TRUE(chooser->selectTab("组织"));
    RadioUserORG_View* orgs = chooser->orgView();
    orgs->setMustOrganizationUsr(true);  // the rule the other pages take, read from the rows
    ASSERT_EQ(orgs->headerViews().size(), 1);
    // Ten members are stored, 1001 and 3001 to 3009; without quiet 3007 nine remain.
    EXPECT_EQ(titles(orgs), QStringList({"西南分部 (9)"}));
    QStringList names;
    for (const auto& r : orgs->headerViews()[0]->users()) names << r->uid() + ":" + r->displayName();
    EXPECT_EQ(names, QStringList({"3005:用户3005", "1001:用户1001", "3009:改名后", "3006:用户3006", "3003:用户3003",
                                  "3001:用户3001", "3002:用户3002", "3004:用户3004", "3008:"}));
    orgs->chooseRow(rowOf(orgs, 0, "3008"));
    EXPECT_EQ(chooser->targetType(), 0) << "only organisation users, and 3008 has no person";
    orgs->chooseRow(rowOf(orgs, 0, "3005"));
    ASSERT_EQ(chooser->targetType(), 1);
    // The list rows are of another class, so this cast gives null if the chooser kept the row
    // itself as its target.
    const auto chosen = std::dynamic_pointer_cast<CD_OrganizationUser>(chooser->target().person);
    ASSERT_TRUE(chosen) << "the stored member, not the row read for the list";
    // Compares pointers: the target must be the very object the store returns for this uid and
    // organisation.
    EXPECT_EQ(chosen, CD_OrganizationUserManager::getOrganizationUserByUid("3005", "o3"));

    // A member gone since the page read its rows: choosing his row changes nothing.
    orgs->setMustOrganizationUsr(false);
    // The organisation-users rule is off by now, so a missing record is the one reason left for
    // refusing 3001.
    CD_OrganizationUserManager::getOrganizationUserByUid("3001", "o3")->deleteObject();
    orgs->chooseRow(rowOf(orgs, 0, "3001"));
    EXPECT_EQ(chooser->targetId(), "3005");
    // His member record exists and only his person is missing; without the rule that is enough for
    // a target.
    orgs->chooseRow(rowOf(orgs, 0, "3008"));
    EXPECT_EQ(chooser->targetId(), "3008");
    EXPECT_EQ(chooser->target().person->belongId(), "o3");
}

TEST_F(ForwardChooserTest, RecentTargetsResolvedNewestFirst) {
    seed();
    // Saves are set a second apart on this clock, so newest first has one definite answer and the
    // test need not wait.
    testsupport::VirtualClock clock;
    auto orgRow = CD_OrganizationUserManager::getOrganizationUserByUid("2003", "o2");
    // The third argument is the row the person was chosen from. It is kept with the record so that
    // 2003 can later be traced to o2 and not to o1; organisations and quns pass null.
    CD_Common_TranspondHostoryManager::saveWithId("2003", 1, orgRow);  // from o2's list
    clock.advance(1000);
    // No organisation o9 is stored, so this record can be counted but not resolved.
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

    // Five saves leave four records, 2003, o9, 2004 and q1. The resolved list below has three
    // rows, because o9 is dropped.
    EXPECT_EQ(CD_Common_TranspondHostoryManager::getAllHistory().size(), 4);
    QStringList shown;
    // A static call, so the list can be checked without a screen. Each row becomes type:id:name.
    for (const RadioHistoryModel& row : RadioHistory_View::loadHistoryModels())
        shown << QStringLiteral("%1:%2:%3").arg(row.target.targetType).arg(row.target.targetId,
                                                                          row.target.displayName());
    EXPECT_EQ(shown, QStringList({"3:q1:项目讨论群", "1:2004:用户2004", "1:2003:用户2003"}));
    const auto rows = RadioHistory_View::loadHistoryModels();
    EXPECT_EQ(rows.last().target.person->belongId(), "o2") << "the row it was chosen from";

    auto* chooser = show(new RadioContact_VC);
    RadioHistory_View* recent = chooser->historyView();
    ASSERT_TRUE(recent);
    // In the order checked above, index 0 is q1 and index 2 is 2003. The second choice must unmark
    // the first, as the recent page too holds a single target.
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
    // Gives "none" unless the history resolves to exactly one person, so an extra, lost or
    // unresolved record shows up as a plain mismatch.
    auto belongOfRecent = [] {
        const auto rows = RadioHistory_View::loadHistoryModels();
        return rows.size() == 1 && rows[0].target.person ? rows[0].target.person->belongId() : QString("none");
    };
    CD_Common_TranspondHostoryManager::saveWithId("2003", 1, CD_OrganizationUserManager::getOrganizationUserByUid("2003", "o2"));
    EXPECT_EQ(belongOfRecent(), "o2");

    CD_OrganizationUserManager::getOrganizationUserByUid("2003", "o2")->deleteObject();
    // The same uid and organisation, but a new object. The check below compares pointers, so the
    // history must look the row up by key and must not hold on to the deleted one.
    const auto again = member({.uid = "2003", .orgId = "o2", .pinyin = "c", .online = true, .connected = true, .level = 100});
    const auto rows = RadioHistory_View::loadHistoryModels();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].target.person, again) << "the row stored anew";

    clock.advance(1000);
    // The same person from another organisation: the existing record takes over the new row, and
    // the count below stays at 1.
    CD_Common_TranspondHostoryManager::saveWithId("2003", 1, CD_OrganizationUserManager::getOrganizationUserByUid("2003", "o1"));
    EXPECT_EQ(belongOfRecent(), "o1");
    EXPECT_EQ(CD_Common_TranspondHostoryManager::getAllHistory().size(), 1);
}

TEST_F(ForwardChooserTest, ForwardingOpensTheChatOnHomeAndRecordsOnce) {
    seed();
    testsupport::VirtualClock clock;
    QStringList opened;
    // Takes the place of the real way into a qun chat: it notes the qid and pushes a screen that
    // the checks can recognise by its class.
    ChatHandlerHooks::update([&](ChatHandlerHooks& h) {
        h.gotoQunChatVC = [&](const QString& qid) {
            opened << qid;
            // Any screen of a class of its own stands for the chat.
            BaseViewController::pushViewController(new platform::TabBarController, false);
        };
    });
    auto* home = new HomeViewController;
    nav = phone.emplace(testsupport::PhoneWindowSetup{.root = home}).nav();
    nav->pushViewController(new platform::ViewController, false);  // the chat the message is in
    nav->finishTransition();
    auto message = std::make_shared<Message>();

    // The second round starts from the chat opened by the first, and proves that forwarding again
    // neither deepens the stack nor adds a second history record.
    for (int round = 0; round < 2; ++round) {
        RadioContact_VC* chooser = UserHelper::relayMessage(message);
        ASSERT_TRUE(chooser);
        nav->finishTransition();
        testsupport::spin(10);
        chooser->_handleRightDoneClick();
        EXPECT_EQ(testsupport::shownAlertMessages(), QStringList({UserHelper::kRelayNoTarget}));
        EXPECT_EQ(nav->topViewController(), chooser) << "the chooser stays";
        // Removed so that the second round again finds exactly one message.
        AlertView_Manager::shared().removeAllAlertViews();

        chooser->selectTab("群组");
        header(chooser->qunView(), 0)->_handleCheckBtnClick();
        chooser->_handleRightDoneClick();
        nav->finishTransition();
        // Home, the former chat and the chooser were on the stack. The chooser and the chat below
        // it are gone, and the newly opened chat sits directly on home.
        ASSERT_EQ(nav->viewControllers().size(), 2);
        EXPECT_EQ(nav->viewControllers().first(), home);
        EXPECT_TRUE(qobject_cast<platform::TabBarController*>(nav->topViewController()));
        EXPECT_EQ(opened.size(), round + 1);
        // Moves the clock by the relay's whole delay, so that work waiting for it runs inside this
        // round.
        clock.advance(UserHelper::kRelayDelayMs);
        testsupport::spin(10);
    }
    const auto history = CD_Common_TranspondHostoryManager::getAllHistory();
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history.first()->opt_id(), "q1");
    EXPECT_EQ(history.first()->historyType(), 3);
}

}  // namespace
