// Life cycle of push, pop, tabs and presentation; the interactive pop and its refusal.
#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtGui/QWindow>
#include <QtTest/QTest>

#include "UiTestUtil.h"
#include "ui/Animation.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/TabBarController.h"
#include "foundation/Clock.h"

#include <QtWidgets/QLabel>

using namespace platform;
using uitest::RecordingScreen;

namespace {

struct Fixture : ::testing::Test {
    QStringList log;
    Window window;
    NavigationController* nav = nullptr;
    RecordingScreen* a = nullptr;

    void SetUp() override {
        a = new RecordingScreen("A", &log);
        a->setTitle("首页");
        nav = new NavigationController(a);
        window.setRootViewController(nav);
        uitest::showWindow(window);
        log.clear();
    }
};

struct RefusingDelegate : NavigationControllerDelegate {
    bool allow = false;
    int asked = 0;
    QStringList shown;
    bool shouldBeginInteractivePop(NavigationController*) override {
        ++asked;
        return allow;
    }
    void willShowViewController(NavigationController*, ViewController* vc, bool) override {
        shown << "will:" + static_cast<RecordingScreen*>(vc)->name();
    }
    void didShowViewController(NavigationController*, ViewController* vc, bool) override {
        shown << "did:" + static_cast<RecordingScreen*>(vc)->name();
    }
};

}  // namespace

TEST_F(Fixture, PushAndPopRunTheHooksInPlatformOrder) {
    auto* b = new RecordingScreen("B", &log);
    nav->pushViewController(b, false);
    EXPECT_EQ(log, QStringList({"B.load", "A.willDisappear", "B.willAppear", "A.didDisappear", "B.didAppear"}));
    EXPECT_EQ(b->navigationController(), nav);
    EXPECT_EQ(nav->topViewController(), b);
    // The content sits under the 20 + 44 point bar.
    EXPECT_EQ(b->view()->geometry(), QRect(0, 64, 375, 603));
    EXPECT_FALSE(a->view()->isVisible());

    log.clear();
    QPointer<ViewController> gone = nav->popViewController(false);
    EXPECT_EQ(log, QStringList({"B.willDisappear", "A.willAppear", "B.didDisappear", "A.didAppear"}));
    ASSERT_TRUE(gone);
    uitest::flushDeletes();
    EXPECT_FALSE(gone) << "a popped screen is destroyed";
    EXPECT_EQ(nav->popViewController(false), nullptr) << "the root is never popped";
}

TEST_F(Fixture, AnimatedPushCompletesOnTheVirtualClock) {
    testsupport::VirtualClock clock;
    auto* b = new RecordingScreen("B", &log);
    nav->pushViewController(b, true);
    EXPECT_EQ(log, QStringList({"B.load", "A.willDisappear", "B.willAppear"}));
    EXPECT_TRUE(nav->isTransitioning());
    clock.advance(150);
    EXPECT_GT(b->view()->x(), 0);
    EXPECT_LT(b->view()->x(), 375);
    clock.advance(200);
    EXPECT_FALSE(nav->isTransitioning());
    EXPECT_EQ(log.mid(3), QStringList({"A.didDisappear", "B.didAppear"}));
    EXPECT_EQ(b->view()->pos(), QPoint(0, 64));

    // A second push during a slide finishes the first one before starting.
    log.clear();
    auto* c = new RecordingScreen("C", &log);
    auto* d = new RecordingScreen("D", &log);
    nav->pushViewController(c, true);
    nav->pushViewController(d, true);
    clock.advance(400);
    EXPECT_EQ(log, QStringList({"C.load", "B.willDisappear", "C.willAppear", "B.didDisappear", "C.didAppear",
                                "D.load", "C.willDisappear", "D.willAppear", "C.didDisappear", "D.didAppear"}));
    EXPECT_EQ(nav->count(), 4);
}

TEST_F(Fixture, PopToAndSetStackDeleteOnlyTheScreensThatLeave) {
    auto* b = new RecordingScreen("B", &log);
    auto* c = new RecordingScreen("C", &log);
    auto* d = new RecordingScreen("D", &log);
    nav->pushViewController(b, false);
    nav->pushViewController(c, false);
    nav->pushViewController(d, false);
    log.clear();
    QPointer<ViewController> pc(c), pd(d);
    const auto popped = nav->popToViewController(b, false);
    EXPECT_EQ(popped, (QList<ViewController*>{d, c}));
    // Only the top screen was on screen: C hears nothing.
    EXPECT_EQ(log, QStringList({"D.willDisappear", "B.willAppear", "D.didDisappear", "B.didAppear"}));
    uitest::flushDeletes();
    EXPECT_FALSE(pc);
    EXPECT_FALSE(pd);

    auto* e = new RecordingScreen("E", &log);
    QPointer<ViewController> pb(b);
    log.clear();
    nav->setViewControllers({a, e}, false);
    EXPECT_EQ(log, QStringList({"E.load", "B.willDisappear", "E.willAppear", "B.didDisappear", "E.didAppear"}));
    uitest::flushDeletes();
    EXPECT_FALSE(pb);
    EXPECT_EQ(nav->viewControllers(), (QList<ViewController*>{a, e}));
    EXPECT_EQ(nav->popToRootViewController(false), QList<ViewController*>{e});
}

TEST_F(Fixture, BarShowsTitleItemsAndABackButtonThatPops) {
    auto* b = new RecordingScreen("B", &log);
    b->setTitle("详情");
    nav->pushViewController(b, false);
    NavigationBar* bar = nav->navigationBar();
    EXPECT_EQ(bar->height(), 64);
    EXPECT_EQ(bar->titleLabel()->text(), "详情");
    ASSERT_TRUE(bar->backButton()->isVisible());
    EXPECT_EQ(bar->backButton()->currentTitle(), "首页");

    // A right item set after the screen is shown appears at once, at the right edge.
    int taps = 0;
    auto* item = NavigationItem::makeTextItem("完成", [&] { ++taps; });
    b->navigationItem()->setRightItem(item);
    EXPECT_TRUE(item->isVisible());
    EXPECT_EQ(item->geometry().right(), 375 - 10 - 1);
    QTest::mouseClick(item, Qt::LeftButton, {}, item->rect().center());
    EXPECT_EQ(taps, 1);

    QTest::mouseClick(bar->backButton(), Qt::LeftButton, {}, bar->backButton()->rect().center());
    EXPECT_EQ(nav->topViewController(), a);
    EXPECT_FALSE(bar->backButton()->isVisible());

    nav->finishTransition();
    nav->setNavigationBarHidden(true);
    EXPECT_EQ(a->view()->geometry(), QRect(0, 0, 375, 667));
}

// The back button's arrow is drawn in the bar's tint, whether the tint was set while the
// button was hidden (a root screen) or while shown, and fainter when pressed.
TEST_F(Fixture, BackArrowIsDrawnInTheTintSetBeforeOrWhileItShows) {
    // The most opaque pixel of an arrow: its colour and alpha.
    const auto strongest = [](const QPixmap& p) {
        QColor best(0, 0, 0, 0);
        const QImage img = p.toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (QColor c = QColor::fromRgba(img.pixel(x, y)); c.alpha() > best.alpha()) best = c;
        return best;
    };
    NavigationBar* bar = nav->navigationBar();
    const struct {
        const char* name;
        bool tintBeforePush;
        QColor tint;
    } cases[] = {{"set on the root screen", true, QColor(200, 30, 40)},
                 {"set while shown", false, QColor(10, 160, 90)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.tintBeforePush) bar->setTintColor(c.tint);
        nav->pushViewController(new RecordingScreen("B", &log), false);
        if (!c.tintBeforePush) bar->setTintColor(c.tint);
        ASSERT_TRUE(bar->backButton()->isVisible());
        const QColor normal = strongest(bar->backButton()->image(ControlStateFlag::Normal));
        EXPECT_EQ(normal.rgb(), c.tint.rgb());
        EXPECT_EQ(normal.alpha(), 255);
        const QColor pressed = strongest(bar->backButton()->image(ControlStateFlag::Highlighted));
        // Stored premultiplied: a faint pixel's channels come back rounded.
        EXPECT_NEAR(pressed.red(), c.tint.red(), 3);
        EXPECT_NEAR(pressed.green(), c.tint.green(), 3);
        EXPECT_NEAR(pressed.blue(), c.tint.blue(), 3);
        EXPECT_NEAR(pressed.alpha(), 77, 2);
        nav->popViewController(false);
        nav->finishTransition();
    }
}

TEST_F(Fixture, InteractivePopAsksTheDelegateAndCanBeRefused) {
    RefusingDelegate del;
    nav->setDelegate(&del);
    auto* b = new RecordingScreen("B", &log);
    nav->pushViewController(b, false);
    EXPECT_EQ(del.shown, QStringList({"will:B", "did:B"}));
    del.shown.clear();

    // Escape: refused.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(nav->topViewController(), b);
    EXPECT_EQ(del.asked, 1);

    // Edge drag: refused, so the drag goes nowhere.
    const QPoint start(5, 300);
    uitest::Pointer ptr(&window);
    ptr.drag(start, QPoint(300, 300));
    EXPECT_EQ(nav->topViewController(), b);
    EXPECT_GE(del.asked, 2);

    // Allowed: the edge drag pops with the platform's hooks.
    del.allow = true;
    log.clear();
    testsupport::VirtualClock clock;
    ptr.press(start);
    ptr.move(QPoint(40, 300));
    EXPECT_EQ(log, QStringList({"B.willDisappear", "A.willAppear"}));
    EXPECT_TRUE(b->isMovingFromParentViewController());
    ptr.move(QPoint(200, 300));
    EXPECT_GT(b->view()->x(), 150);
    ptr.release(QPoint(250, 300));
    clock.advance(400);
    EXPECT_EQ(log, QStringList({"B.willDisappear", "A.willAppear", "B.didDisappear", "A.didAppear"}));
    EXPECT_EQ(nav->topViewController(), a);
    EXPECT_EQ(del.shown, QStringList({"will:A", "did:A"}));

    // Escape with only the root left does nothing.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(nav->count(), 1);
}

TEST_F(Fixture, AShortEdgeDragIsCancelledAndTheScreenStays) {
    auto* b = new RecordingScreen("B", &log);
    nav->pushViewController(b, false);
    log.clear();
    testsupport::VirtualClock clock;
    uitest::Pointer ptr(&window);
    ptr.press(QPoint(4, 200));
    ptr.move(QPoint(30, 200));
    clock.advance(100);  // slow: no flick
    ptr.move(QPoint(60, 200));
    clock.advance(100);
    ptr.release(QPoint(60, 200));
    clock.advance(400);
    EXPECT_EQ(nav->topViewController(), b);
    EXPECT_EQ(log, QStringList({"B.willDisappear", "A.willAppear", "B.willAppear", "A.willDisappear", "B.didAppear",
                                "A.didDisappear"}));
    EXPECT_EQ(b->view()->pos(), QPoint(0, 64));
    EXPECT_FALSE(b->isMovingFromParentViewController());
}

TEST_F(Fixture, EscapePopsTheInnermostNavigationOnScreen) {
    // A tab controller pushed on the root stack, holding a navigation controller per tab.
    auto* t1root = new RecordingScreen("T1", &log);
    auto* inner = new NavigationController(t1root);
    auto* t2 = new RecordingScreen("T2", &log);
    auto* tabs = new TabBarController();
    tabs->setViewControllers({inner, t2});
    nav->pushViewController(tabs, false);
    auto* deep = new RecordingScreen("Deep", &log);
    inner->pushViewController(deep, false);
    EXPECT_EQ(deep->tabBarController(), tabs);
    EXPECT_EQ(deep->navigationController(), inner);

    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(inner->topViewController(), t1root) << "the inner stack pops first";
    EXPECT_EQ(nav->topViewController(), tabs);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(nav->topViewController(), a) << "then the outer one";
}

TEST(TabBarControllerTest, SwitchingTabsRunsTheHooksAndAsksTheDelegate) {
    QStringList log;
    Window window;
    auto* tabs = new TabBarController();
    auto* x = new RecordingScreen("X", &log);
    auto* y = new RecordingScreen("Y", &log);
    x->setTitle("会话");
    y->setTitle("通讯录");
    tabs->setViewControllers({x, y});
    window.setRootViewController(tabs);
    uitest::showWindow(window);
    EXPECT_EQ(log, QStringList({"X.load", "X.willAppear", "X.didAppear"}));
    EXPECT_EQ(x->view()->geometry(), QRect(0, 0, 375, 667 - 49));

    log.clear();
    tabs->setSelectedIndex(1);
    EXPECT_EQ(log, QStringList({"Y.load", "X.willDisappear", "Y.willAppear", "X.didDisappear", "Y.didAppear"}));

    struct Del : TabBarControllerDelegate {
        bool allow = false;
        int did = 0;
        bool shouldSelectViewController(TabBarController*, ViewController*) override { return allow; }
        void didSelectViewController(TabBarController*, ViewController*) override { ++did; }
    } del;
    tabs->setDelegate(&del);
    TabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    EXPECT_EQ(tabs->selectedIndex(), 1);
    del.allow = true;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    EXPECT_EQ(tabs->selectedIndex(), 0);
    EXPECT_EQ(del.did, 1);

    auto* custom = new QWidget();
    tabs->setTabBarView(custom, 60);
    EXPECT_EQ(custom->geometry(), QRect(0, 607, 375, 60));
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(Fixture, PresentAndDismissCoverTheWindowAndRunTheHooks) {
    testsupport::VirtualClock clock;
    auto* m = new RecordingScreen("M", &log);
    bool presented = false;
    a->presentViewController(m, true, [&] { presented = true; });
    EXPECT_EQ(log, QStringList({"M.load", "A.willDisappear", "M.willAppear"}));
    clock.advance(350);
    EXPECT_TRUE(presented);
    EXPECT_EQ(log.mid(3), QStringList({"A.didDisappear", "M.didAppear"}));
    EXPECT_EQ(m->view()->geometry(), QRect(0, 0, 375, 667));
    EXPECT_EQ(a->presentedViewController(), m);
    EXPECT_EQ(m->presentingViewController(), a);

    log.clear();
    QPointer<ViewController> pm(m);
    m->dismissViewController(false);
    EXPECT_EQ(log, QStringList({"M.willDisappear", "A.willAppear", "M.didDisappear", "A.didAppear"}));
    uitest::flushDeletes();
    EXPECT_FALSE(pm);
    EXPECT_EQ(a->presentedViewController(), nullptr);
}

TEST(ApplicationTest, StateFollowsTheWindowAndTheDelegateHearsEachStep) {
    struct Del : ApplicationDelegate {
        QStringList log;
        bool didFinishLaunching(Application&, const QVariantMap&) override {
            log << "launch";
            return true;
        }
        void willResignActive(Application&) override { log << "resign"; }
        void didEnterBackground(Application&) override { log << "background"; }
        void willEnterForeground(Application&) override { log << "foreground"; }
        void didBecomeActive(Application&) override { log << "active"; }
    } del;
    Application& app = Application::shared();
    app.setDelegate(&del);
    app.updateState(true, false);
    app.launch();
    EXPECT_EQ(del.log, QStringList({"launch", "active"}));
    del.log.clear();
    app.updateState(false, true);  // minimised straight from active
    app.updateState(true, false);
    EXPECT_EQ(del.log, QStringList({"resign", "background", "foreground", "active"}));
    EXPECT_EQ(app.state(), ApplicationState::Active);
    app.setDelegate(nullptr);
}

TEST(ApplicationTest, OpensOnlyHttpLinksAndShowsTheBadge) {
    Window window;
    Application& app = Application::shared();
    QList<QUrl> opened;
    app.setUrlOpener([&](const QUrl& u) {
        opened << u;
        return true;
    });
    const struct {
        const char* text;
        bool opens;
    } cases[] = {
        {"http://127.0.0.1/a", true},     {"HTTPS://127.0.0.1/b", true}, {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},   {"tel:10086", false},          {"http://", false},
        {"not a url at all", false},
    };
    for (const auto& c : cases) EXPECT_EQ(app.openURL(QUrl(QString::fromLatin1(c.text))), c.opens) << c.text;
    EXPECT_EQ(opened.size(), 2);
    app.setUrlOpener({});

    app.setBadgeNumber(3);
    EXPECT_TRUE(Window::mainWindow()->windowTitle().endsWith("(3)"));
    app.setBadgeNumber(0);
    EXPECT_FALSE(Window::mainWindow()->windowTitle().contains('('));
    // The badge and the user's name share the title: neither wipes the other.
    const QString name = QStringLiteral("王建国 - ") + QCoreApplication::applicationName();
    app.setTitleName(QStringLiteral("王建国"));
    app.setBadgeNumber(2);
    EXPECT_EQ(Window::mainWindow()->windowTitle(), name + " (2)");
    app.setBadgeNumber(0);
    EXPECT_EQ(Window::mainWindow()->windowTitle(), name);
    app.setTitleName(QString());
    EXPECT_EQ(Window::mainWindow()->windowTitle(), QCoreApplication::applicationName());

    app.presentLocalNotification({"新消息", "张三: 你好", {{"type", "o2oMsg"}}});
    ASSERT_EQ(app.deliveredNotifications().size(), 1);
    EXPECT_EQ(app.deliveredNotifications()[0].userInfo.value("type"), "o2oMsg");
    app.clearDeliveredNotifications();
}

namespace {

// The strip at the top shows the time of the platform clock and follows it minute by minute;
// it draws no signal or battery the desktop does not know.
TEST(WindowTest, TheStatusStripShowsThePlatformClocksTimeAndNothingElse) {
    VirtualClock clock(QDateTime(QDate(2026, 3, 1), QTime(14, 7, 30)).toMSecsSinceEpoch());
    Window window;
    window.setRootViewController(new ViewController);
    uitest::showWindow(window);
    auto* strip = window.findChild<QLabel*>("statusBarTime");
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->text(), "14:07");
    clock.advance(31 * 1000);
    testsupport::nextPass();
    EXPECT_EQ(strip->text(), "14:08");

    // Only the time is drawn: the strip's edges, where a phone shows signal and battery, are empty.
    window.setStatusBarStyle(Window::StatusBarStyle::Dark);
    QImage image(strip->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    strip->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0 && (x < 120 || x >= image.width() - 120)) ++inked;
    EXPECT_EQ(inked, 0);
}

}  // namespace

// A window that goes away after its root was replaced, or while a screen popped from it still
// waits for its deletion: the screens' drag areas die with the window's widgets and nothing
// touches them afterwards.
// The desktop moves the window (no move() of ours); then its native window is made again, as
// the first web page does when it switches the window to GPU drawing: it opens where it was.
TEST(WindowTest, AWindowMadeAgainStaysWhereTheDesktopPutIt) {
    struct Remade : Window {
        void remake() {
            destroy();
            create();
            show();
        }
    } window;
    uitest::showWindow(window);
    window.windowHandle()->setPosition(200, 150);
    QApplication::processEvents();
    const QPoint before = window.windowHandle()->position();
    ASSERT_EQ(before, QPoint(200, 150));
    window.remake();
    QApplication::processEvents();
    EXPECT_EQ(window.windowHandle()->position(), before);
}

TEST(TabBarControllerTest, NewScreensForEveryTabKeepTheTabThatWasOpen) {
    Window window;
    auto* tabs = new TabBarController();
    auto make = [] {
        QList<ViewController*> list;
        for (int i = 0; i < 4; ++i) list << new ViewController;
        return list;
    };
    tabs->setViewControllers(make());
    window.setRootViewController(tabs);
    uitest::showWindow(window);
    tabs->setSelectedIndex(3);
    // Rebuilt with new screens (as a new skin does): still the fourth tab, and it is shown.
    tabs->setViewControllers(make());
    EXPECT_EQ(tabs->selectedIndex(), 3);
    EXPECT_TRUE(tabs->selectedViewController()->view()->isVisible());
    // Fewer tabs than the index: the first.
    tabs->setViewControllers({new ViewController, new ViewController});
    EXPECT_EQ(tabs->selectedIndex(), 0);
}

TEST(WindowTest, DestroyedRightAfterItsRootWasReplaced) {
    QStringList log;
    auto* window = new Window();
    window->setRootViewController(new NavigationController(new RecordingScreen("A", &log)));
    uitest::showWindow(*window);
    QPointer<ViewController> old(window->rootViewController());
    window->setRootViewController(new NavigationController(new RecordingScreen("B", &log)));
    ASSERT_TRUE(old) << "the replaced root waits for the event loop";
    delete window;
    uitest::flushDeletes();
    EXPECT_FALSE(old);
}

TEST(WindowTest, PoppedScreenDiesWithItsWindowBeforeItsDeferredDeletion) {
    QStringList log;
    auto* window = new Window();
    auto* nav = new NavigationController(new RecordingScreen("A", &log));
    window->setRootViewController(nav);
    uitest::showWindow(*window);
    // A tab screen with a stack of its own, as the home screen is.
    auto* tabs = new TabBarController();
    auto* inner = new RecordingScreen("T", &log);
    tabs->setViewControllers({new NavigationController(inner)});
    nav->pushViewController(tabs, false);
    QPointer<ViewController> popped(nav->popViewController(false));
    QPointer<ViewController> innerScreen(inner);
    ASSERT_EQ(popped, tabs);
    delete window;
    EXPECT_FALSE(popped) << "the popped screen goes with its view, its screens with it";
    EXPECT_FALSE(innerScreen);
    uitest::flushDeletes();
}

namespace {

// A screen whose delayed load and animation reach its view and a widget in it, guarded only
// by a QPointer to the screen, as the app's screens do.
class DelayedLoadScreen : public ViewController {
public:
    // Every load appends the screen to `loads`.
    explicit DelayedLoadScreen(QList<QPointer<ViewController>>* loads) : loads_(loads) {}

protected:
    void viewDidLoad() override {
        *loads_ << this;
        label_ = new QLabel(view());
        QPointer<DelayedLoadScreen> self(this);
        runOnMainAfter(100, [self] {
            if (self) self->label_->setText(self->view()->objectName());
        });
        Animation::start(this, 300, [self](double) {
            if (self) self->label_->move(self->view()->width() / 2, 0);
        });
    }

private:
    QList<QPointer<ViewController>>* loads_;
    QLabel* label_ = nullptr;
};

}  // namespace

// Every way a screen leaves its container (popped, popped in a slide, a tab replaced,
// dismissed, a replaced root), then the window closed before the deferred deletions ran: each
// screen goes with its view, none loads a second view, and the delayed work finds nothing.
TEST(WindowTest, EveryLeavingScreenDiesWithItsViewAndItsDelayedWorkFindsNothing) {
    testsupport::VirtualClock clock;
    QList<QPointer<ViewController>> loaded;
    auto screen = [&] { return new DelayedLoadScreen(&loaded); };
    auto* window = new Window();
    window->setRootViewController(new NavigationController(screen()));
    QList<QPointer<ViewController>> containers{window->rootViewController()};
    auto* nav = new NavigationController(screen());
    auto* tabs = new TabBarController();
    tabs->setViewControllers({nav, screen(), screen()});
    containers << nav << tabs;
    window->setRootViewController(tabs);
    uitest::showWindow(*window);
    // One popped in a slide, its animation still running when the window goes.
    nav->pushViewController(screen(), false);
    nav->popViewController(true);
    clock.advance(100);
    // Each of these leaves with its delayed load and animation still pending.
    for (int i = 0; i < 3; ++i) nav->pushViewController(screen(), false);
    nav->popViewController(false);
    nav->popToRootViewController(false);
    ViewController* top = nav->topViewController();
    top->presentViewController(screen(), false);
    top->dismissViewController(false);
    tabs->setSelectedIndex(1);
    tabs->setViewControllers({nav, screen(), tabs->viewControllers()[2]});
    window->setRootViewController(new NavigationController(screen()));
    const QList<QPointer<ViewController>> once = loaded;
    ASSERT_GE(once.size(), 9);

    delete window;
    for (const auto& vc : once + containers) EXPECT_FALSE(vc) << "a screen outlived its view";
    clock.advance(1000);
    uitest::flushDeletes();
    EXPECT_EQ(loaded.size(), once.size()) << "no screen loads its view twice";
}
