// The home tabs: their order, the unread badge, the red dot, skin changes, and the stand-in
// tabs; the feature tour and the device address.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netpacket/packet.h>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <deque>
#include <optional>

#include "client/GetData/GetData.h"
#include "foundation/ChatHandlerHooks.h"
#include "foundation/DeviceInfo.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "shell/FeatureViewController.h"
#include "features/Contacts/Contact_VC.h"
#include "features/Home/HomeRedDot.h"
#include "uikit/HomeNumberBadgeView.h"
#include "uikit/SNPageBar.h"
#include "features/Home/HomeViewController.h"
#include "features/Setting/ChangeSkin_Cell.h"
#include "features/Setting/ChangeSkin_VC.h"
#include "features/Setting/PrivacyStatement_VC.h"
#include "features/Setting/PersonalSetting_VC.h"
#include "features/Setting/MyFootViewController.h"
#include "features/Setting/ModifyPassword_ViewController.h"
#include "features/Setting/GeneralSetting_ViewController.h"
#include "features/Setting/FeedbackViewController.h"
#include "features/Setting/DisturbSetting_ViewController.h"
#include "features/Setting/AboutUs_VC.h"
#include "uikit/PNAvatarView.h"
#include "client/NoticeManager/UnreadView.h"
#include "stores/CD_ActivityManager.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CoreDataModelManagerBase.h"
#include "StartupFixture.h"
#include "RenderChecks.h"
#include "TestHelpers.h"
#include "foundation/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/Controls.h"
#include "PhoneWindow.h"

// Drives the home tab screen as a user and the rest of the app would, with posted notifications,
// skin changes, mouse clicks and keys, and reads the result from widget state, geometry or grabbed
// pictures. The fixture opens a store for one user, then builds a phone-sized window and pushes
// the home screen onto its navigation controller. Skin, hooks and notification observers are
// shared by the whole process, so tests that change them put them back. The feature tour and
// device address cases need no window: they feed hand-made pictures and interface lists to the
// code and check what it derives from them.
struct HomeTabs : ::testing::Test {
    // Optional so that the window is built in SetUp, after the store is open, and not with the
    // fixture itself. It is destroyed with the fixture, which means after TearDown has run.
    std::optional<testsupport::PhoneWindow> phone;
    platform::NavigationController* nav = nullptr;
    // The home screen under test. A test that pushes another one must reassign this, because bar()
    // reads it.
    HomeViewController* home = nullptr;

    // The store comes first because the screens are built on top of it. If opening it fails, the
    // assertion leaves SetUp with null pointers, and GoogleTest then skips the test body but still
    // runs TearDown.
    void SetUp() override {
        ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid(QStringLiteral("1001")));
        nav = phone.emplace(testsupport::PhoneWindowSetup{.reloadSkin = true}).nav();
        home = phone->push(new HomeViewController);
    }
    void TearDown() override {
        ChatHandlerHooks::reset();
        platform::store::ObjectStore::cleanUp();
    }
    // Asks for the bar on each call and keeps no copy, so it stays right when a test replaces home
    // or a skin change rebuilds the tabs.
    QWidget* bar() { return home->tabBar(); }
};

TEST_F(HomeTabs, FourTabsInOrderUnderAHiddenRootBar) {
    const QStringList titles = {"会话", "通讯录", "发现", "更多"};
    const QStringList roots = {"Conversation_VC", "Contact_VC", "Discover_VC", "Gengduo_VC"};
    ASSERT_EQ(home->viewControllers().size(), 4);
    for (int i = 0; i < 4; ++i) {
        auto* tab = qobject_cast<platform::NavigationController*>(home->viewControllers()[i]);
        ASSERT_TRUE(tab);
        EXPECT_EQ(tab->tabBarItem()->title(), titles[i]);
        EXPECT_FALSE(tab->tabBarItem()->image().isNull());
        platform::ViewController* root = tab->viewControllers().value(0);
        EXPECT_EQ(QString(root->metaObject()->className()), roots[i]);
        // A tab's first screen has nowhere to go back to.
        root->view();
        EXPECT_EQ(root->navigationItem()->leftItem(), nullptr) << roots[i].toStdString();
    }
    // Ties the accessor to the list: the conversation screen it hands out must be the one living
    // inside the first tab, not a separate instance.
    EXPECT_EQ(home->viewControllers()[0], home->conversationVC()->navigationController());
    EXPECT_TRUE(nav->isNavigationBarHidden());
    EXPECT_TRUE(home->navigationItem()->hidesBackButton());
    // The badge and dot positions below are worked out from this width of 375.
    EXPECT_EQ(bar()->width(), 375);
}

TEST_F(HomeTabs, UnreadBadgeFontFollowsTheDigitsAndStaysOverTheFirstTab) {
    HomeNumberBadgeView* badge = home->numberBadgeView();
    ASSERT_TRUE(badge);
    EXPECT_TRUE(badge->isHidden());
    const QRect firstTab = home->tabBar()->tabRect(0);
    // One digit takes font 10, two digits 9, three or more 7; zero and an invalid variant hide the
    // badge. All rows run on the same badge, and the shown counts must stay in ascending order for
    // the width comparison to hold.
    const struct {
        QVariant count;
        bool shown;
        double font;
    } cases[] = {{0, false, 9}, {1, true, 10}, {9, true, 10}, {10, true, 9}, {99, true, 9},
                 {100, true, 7}, {1000, true, 7}, {QVariant(), false, 7}};
    int lastWidth = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count.toString().toStdString());
        // The checks follow at once without processing events, so the notification has to reach
        // the badge synchronously.
        platform::NotificationCenter::defaultCenter().post(HomeViewController::kNotificationHomeUnreadCount, c.count);
        EXPECT_EQ(badge->isVisible(), c.shown);
        EXPECT_DOUBLE_EQ(badge->fontSize(), c.font);
        // A hidden badge's text and place are not checked, and its width does not enter lastWidth.
        if (!c.shown) continue;
        EXPECT_EQ(badge->value(), c.count.toString());
        EXPECT_GE(badge->width(), lastWidth);  // grows with the digits
        lastWidth = badge->width();
        EXPECT_EQ(badge->parentWidget(), bar());
        // A tab is 375 / 4 = 93.75 wide and the badge starts 0.55 of the way into the first:
        // 51.56, rounded up to 52.
        EXPECT_EQ(badge->x(), int(std::ceil(375 * 0.55f / 4)));
        EXPECT_TRUE(firstTab.contains(badge->geometry().topLeft()));
        // The centre sits a fifth of the way down the bar, rounded up. The half pixel of tolerance
        // is for an odd badge height, whose centre falls between two pixels.
        EXPECT_NEAR(badge->y() + badge->height() / 2.0, std::ceil(bar()->height() * 0.2f), 0.5);
    }
    // lastWidth now holds the width for "1000", which must be wider than the badge is high.
    EXPECT_GT(lastWidth, home->numberBadgeView()->height());
    const QString png = testsupport::renderToPng(&phone->window(), "home_tabs_badge");
    EXPECT_FALSE(png.isEmpty());
}

// The "more" tab offers no page its dot's chain leads to (the skin row of the general
// settings), so by default no dot shows; a dot installed for it sits over the tab.
TEST_F(HomeTabs, RedDotOnlyWhereTheMoreTabHasSomethingNewAndThenOverTheTab) {
    EXPECT_FALSE(home->moreTabRedDot());
    EXPECT_TRUE(home->viewControllers().size() == 4 && home->tabBar()->findChildren<UnreadView*>().isEmpty());

    // The home screen from SetUp was built before this install, so a second one is made below to
    // pick the dot up.
    HomeRedDot::install({{}, [] {
                             auto* dot = new QWidget;
                             dot->resize(6, 6);
                             return dot;
                         }});
    home = new HomeViewController;
    nav->pushViewController(home, false);
    nav->finishTransition();
    // Put back before the first assertion that could leave the test, so the factory cannot stay
    // installed for later tests. The dot already made is unaffected.
    HomeRedDot::install({});
    QWidget* dot = home->moreTabRedDot();
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->parentWidget(), bar());
    EXPECT_EQ(dot->size(), QSize(6, 6));
    // The same 0.55 of a tab, now into the fourth: 375 * 3.55 / 4 = 332.81, rounded up to 333.
    EXPECT_EQ(dot->x(), int(std::ceil(375 * 3.55f / 4)));
    EXPECT_NEAR(dot->y() + dot->height() / 2.0, std::ceil(bar()->height() * 0.2f), 0.5);
}

TEST_F(HomeTabs, SkinPreviewKeepsTheTabsAndApplyingRebuildsThem) {
    // A QPointer turns null when its object is deleted. A raw pointer could compare equal to a new
    // screen allocated at the old address, and the inequality below would then fail by chance.
    QPointer<Conversation_VC> before = home->conversationVC();
    // A temporary style is only a preview: even after pending events have run, the same
    // conversation screen must still be there.
    PNColor::setTempStyle(2);
    QApplication::processEvents();
    EXPECT_EQ(home->conversationVC(), before.data());
    PNColor::changeStyle(3);
    // Destroys whatever the rebuild handed to deleteLater. processEvents() does not deliver these
    // events, so they are flushed by type.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(home->conversationVC());
    EXPECT_NE(home->conversationVC(), before.data());
    EXPECT_EQ(home->viewControllers().size(), 4);
    EXPECT_EQ(home->numberBadgeView()->parentWidget(), bar());
}

TEST_F(HomeTabs, BackFromAChosenSkinLandsOnTheTabItWasChosenFrom) {
    auto* tabs = home->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(3).center());
    ASSERT_EQ(home->selectedIndex(), 3);
    auto* skins = new ChangeSkin_VC;
    nav->pushViewController(skins, false);
    nav->finishTransition();
    QApplication::processEvents();
    // Guards the access to the third cell, whose index 2 is also the style expected after the tap.
    ASSERT_GE(skins->cells().size(), 3);
    testsupport::tap(skins->cells().at(2)->button());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(PNColor::c()->style(), 2u);
    QTest::keyClick(&phone->window(), Qt::Key_Escape);
    nav->finishTransition();
    QApplication::processEvents();
    EXPECT_EQ(nav->topViewController(), home);
    EXPECT_EQ(home->selectedIndex(), 3);
    // The selected index alone could be right while another page is on show, so the controller
    // displayed and its root are checked too.
    auto* shown = qobject_cast<platform::NavigationController*>(home->selectedViewController());
    ASSERT_TRUE(shown);
    EXPECT_STREQ(shown->viewControllers().value(0)->metaObject()->className(), "Gengduo_VC");
    EXPECT_TRUE(shown->view()->isVisible());
    // The skin outlives this test, so the default style is set again.
    PNColor::changeStyle(0);
}

// On the red skin, whose bars and accents are the red of its warnings, every text of the home
// tabs and of the settings screens reads against what is drawn behind it (no white on a light
// ground, no red on the red bar), measured in the drawn picture.
TEST_F(HomeTabs, TheRedSkinsTabsAndSettingsScreensShowReadableTexts) {
    PNColor::changeStyle(3);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    // Settles the screen before measuring it: the transition is ended, then several rounds of
    // events let posted layout and paint work finish, including work that posts more.
    const auto check = [&](const QString& name) {
        nav->finishTransition();
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        const QImage shot = phone->window().grab().toImage();
        // Image pixels per logical pixel: a 750 pixel wide picture of a 375 wide window gives 2.
        // It lets text positions taken from widgets be found in the picture.
        const double scale = shot.width() / double(phone->window().width());
        const QStringList faint = rendercheck::faintTexts(nav->view(), shot, scale, 2.5);
        EXPECT_TRUE(faint.isEmpty()) << name.toStdString() << ":\n" << faint.join('\n').toStdString();
    };
    for (int tab = 0; tab < 4; ++tab) {
        auto* tabs = home->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
        check(QStringLiteral("tab %1").arg(tab));
    }
    // Factories, not instances: each screen is built just before it is pushed, with the red skin
    // already in force, and is popped before the next, so each lies directly over the home tabs.
    const QList<std::pair<QString, std::function<platform::ViewController*()>>> screens{
        {"skins", [] { return new ChangeSkin_VC; }},
        {"general", [] { return new GeneralSetting_ViewController; }},
        {"personal", [] { return new PersonalSetting_VC; }},
        {"do not disturb", [] { return new DisturbSetting_ViewController; }},
        {"about", [] { return new AboutUs_VC; }},
        {"feedback", [] { return new FeedbackViewController; }},
        {"password", [] { return new ModifyPassword_ViewController; }},
        {"footprint", [] { return new MyFootViewController; }},
        {"privacy", [] { return new PrivacyStatement_VC; }},
    };
    for (const auto& [name, make] : screens) {
        nav->pushViewController(make(), false);
        check(name);
        nav->popViewController(false);
        nav->finishTransition();
    }
    PNColor::changeStyle(0);
}

TEST_F(HomeTabs, PromotionalActivityIsStored) {
    // An activity the signed-in user created needs no member list from the server before its
    // first message is stored and the contacts tab told.
    const QString me = GetData::data().myUid();
    int refreshes = 0;
    // The lambda refers to a local counter, so the observer has to be removed before the test
    // ends.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, HomeViewController::kPostContactRefreshActivityAll, [&](const platform::Notification&) { ++refreshes; });
    platform::NotificationCenter::defaultCenter().post(
        HomeViewController::kNotifyPromotionalActivity,
        QVariantMap{{"activity_info", QVariantMap{{"activity_id", "a9"}, {"title", "跑步"}, {"create_uid", me}}},
                    {"activity_msg", QVariantMap{{"my_uid", me}}}});
    // An empty payload must be ignored: the refresh count below stays at one although two
    // notifications were posted.
    platform::NotificationCenter::defaultCenter().post(HomeViewController::kNotifyPromotionalActivity, QVariantMap{});
    const auto activity = CD_ActivityManager::getActivityByActivityId("a9");
    ASSERT_TRUE(activity);
    EXPECT_EQ(refreshes, 1);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

TEST(FeatureTour, PagesComeFromThePicturesThatExistAndTheWalkStopsAtSeven) {
    // Gaps are skipped and do not end the walk: with pictures 2, 4 and 9, numbers 1 and 3 are
    // passed over and 9 is never reached, leaving two pages. In the second row 8 lies past the end
    // in the same way, leaving six.
    const struct {
        QList<int> pages;
        int expected;
    } cases[] = {{{1, 2, 3, 4, 5}, 5}, {{1, 2, 3, 4, 5, 6, 8}, 6}, {{2, 4, 9}, 2}, {{}, 0}};
    for (const auto& c : cases) {
        // Stands in for the picture lookup: a null pixmap means that no picture of that name
        // exists.
        auto pictures = [&c](const QString& name) {
            for (int i : c.pages) {
                if (name == QStringLiteral("Feature568_%1.png").arg(i)) {
                    QPixmap pm(10, 10);
                    pm.fill(Qt::blue);
                    return pm;
                }
            }
            return QPixmap();
        };
        FeatureViewController tour(pictures);
        tour.view();
        EXPECT_EQ(tour.pageCount(), c.expected);
        EXPECT_EQ(tour.pageControl()->numberOfPages(), c.expected);
        if (c.expected == 0) continue;
        // Integer division by the page width turns a position into a page index: at 375 wide, a
        // button centred at 1687 is on page 4, the last of five.
        const int w = platform::ScreenMetrics::bounds().width();
        ASSERT_TRUE(tour.enterButton());
        // The button lies on the last page.
        EXPECT_EQ(tour.enterButton()->geometry().center().x() / w, c.expected - 1);
        EXPECT_EQ(tour.scrollView()->contentSize().width(), c.expected * w);
    }
}

namespace {

// A hand-made interface list in the system's form.
struct FakeInterfaces {
    // Deques, because the entries hold pointers to elements of the other containers and to each
    // other, and push_back on a deque leaves existing elements where they are. A vector would move
    // them when it grows. A copy of the struct would still point into the original.
    std::deque<ifaddrs> entries;
    std::deque<sockaddr_in> inet;
    std::deque<sockaddr_ll> link;
    std::deque<QByteArray> names;

    void add(const char* name, const char* ipv4, unsigned flags) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, ipv4, &a.sin_addr);
        inet.push_back(a);
        // Points at the stored copy, since the local address is gone when the method returns.
        push(name, flags, reinterpret_cast<sockaddr*>(&inet.back()));
    }
    void addLink(const char* name, unsigned char last) {
        sockaddr_ll l{};
        l.sll_family = AF_PACKET;
        // The address field has room for eight bytes; this tells the reader that six of them
        // count.
        l.sll_halen = 6;
        const unsigned char mac[6] = {0x02, 0x00, 0x5e, 0x10, 0xab, last};
        std::copy(mac, mac + 6, l.sll_addr);
        link.push_back(l);
        push(name, IFF_UP, reinterpret_cast<sockaddr*>(&link.back()));
    }
    void push(const char* name, unsigned flags, sockaddr* addr) {
        names.emplace_back(name);
        ifaddrs e{};
        // Taken from the stored array, not from the argument, so the name lives as long as the
        // list.
        e.ifa_name = names.back().data();
        e.ifa_flags = flags;
        e.ifa_addr = addr;
        entries.push_back(e);
        // Links the previous entry to the stored new one. The new entry's own ifa_next stays null
        // from its zero initialisation, which ends the list.
        if (entries.size() > 1) entries[entries.size() - 2].ifa_next = &entries.back();
    }
    // A null pointer stands for an empty list. The result is valid only while this object lives.
    const ifaddrs* list() const { return entries.empty() ? nullptr : &entries.front(); }
};

}  // namespace

TEST(DeviceAddress, FirstNonLoopbackInterfaceThatIsUp) {
    const unsigned up = IFF_UP | IFF_RUNNING, loop = IFF_UP | IFF_LOOPBACK;
    {
        // Five entries make two rows: the alias shares the row of wlan0 without replacing its
        // address, eth1 is down and gets none, and the link entry, though last, adds its hardware
        // address to the wlan0 row.
        FakeInterfaces f;
        f.add("lo", "127.0.0.1", loop);
        f.add("wlan0", "192.0.2.7", up);
        f.add("wlan0:1", "192.0.2.8", up);  // an alias right after: the same slot
        f.add("eth1", "198.51.100.3", IFF_RUNNING);  // down
        f.addLink("wlan0", 0x01);
        const auto table = DeviceInfo::tableFromList(f.list());
        ASSERT_EQ(table.size(), 2);
        EXPECT_EQ(DeviceInfo::addressFromTable(table), "192.0.2.7");
        EXPECT_EQ(table[1].hardwareAddress, "02:00:5E:10:AB:01");
    }
    {
        FakeInterfaces f;
        f.add("lo", "127.0.0.1", loop);
        // With only a loopback interface the answer is the literal text "(null)", not an empty
        // string.
        EXPECT_EQ(DeviceInfo::addressFromTable(DeviceInfo::tableFromList(f.list())), "(null)");
    }
    // The real table is rebuilt on each call, not appended to.
    const QString first = DeviceInfo::IPAddress();
    // The machine's real addresses are unknown here, so only agreement between two calls is
    // checked.
    const qsizetype rows = DeviceInfo::interfaces().size();
    EXPECT_EQ(DeviceInfo::IPAddress(), first);
    EXPECT_EQ(DeviceInfo::interfaces().size(), rows);
}

// The contacts tab, opened by a tap on its home tab, shows which of its pages is open: that
// page's title alone is highlighted and the line lies under it, as drawn.
TEST_F(HomeTabs, TheContactsTabOpensWithItsPageHighlighted) {
    QTest::mouseClick(bar(), Qt::LeftButton, {}, home->tabBar()->tabRect(1).center());
    QApplication::processEvents();
    auto* tab = qobject_cast<platform::NavigationController*>(home->viewControllers()[1]);
    auto* contacts = tab ? qobject_cast<Contact_VC*>(tab->viewControllers().value(0)) : nullptr;
    ASSERT_TRUE(contacts);
    ASSERT_TRUE(contacts->view()->isVisible());
    SNPageBar* pages = contacts->pageBar();
    ASSERT_TRUE(pages);
    // Collects each highlighted title, so the comparison with a one-element list fails both when
    // none is highlighted and when several are.
    QStringList highlighted;
    for (PNTabBarItem* item : pages->items())
        if (item->isTitleHighlighted()) highlighted << item->titleLabel()->text();
    const PNTabBarItem* open = pages->items().at(size_t(pages->selectedIndex()));
    EXPECT_EQ(highlighted, QStringList{open->titleLabel()->text()});
    const QRect line = pages->selectionLine()->geometry();
    EXPECT_TRUE(pages->selectionLine()->isVisible());
    EXPECT_GT(line.width(), 0);
    EXPECT_EQ(line.left(), open->geometry().left());
    EXPECT_EQ(line.width(), open->geometry().width());
    // What is drawn: the open page's title in the highlight colour, the line under it.
    const QImage drawn = pages->grab().toImage();
    // Read from the current skin and not written out, so the check holds whichever style is in
    // force.
    const QColor lineColour = PNString::color(PNColor::c()->pn_common());
    // Correct geometry does not prove that the line can be seen, as another widget could cover it;
    // the pixel at its centre does.
    EXPECT_EQ(drawn.pixelColor(line.center()), lineColour)
        << line.x() << "," << line.y() << " " << line.width() << "x" << line.height() << " bar " << pages->width() << "x"
        << pages->height() << " visible " << pages->selectionLine()->visibleRegion().boundingRect().width() << " img "
        << drawn.width() << "x" << drawn.height() << " lineparent " << (pages->selectionLine()->parentWidget() == pages);
}
