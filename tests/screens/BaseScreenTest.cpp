// The base screen: the app-wide push and its class rule, leaving a screen (back button, swipe,
// callbacks), skin changes across a stack, and the stack operations by class.
#include "ScreenFixture.h"

#include <QtGui/QPalette>
#include <QtWidgets/QLabel>

#include "foundation/PNStringExtension.h"
#include "RenderChecks.h"
#include "ui/Button.h"
#include "ui/TabBarController.h"

using platform::ViewController;
namespace Nav = PNNavigationController;

namespace {
QList<ViewController*> stackOf(platform::NavigationController* nav) { return nav->viewControllers(); }
}  // namespace

TEST_F(ScreenFixture, PushRefusesTheTopScreensClassAndItsSuperclasses) {
    auto* a = push<ScreenA>();
    ASSERT_EQ(nav->topViewController(), a);
    EXPECT_TRUE(a->popInteractive()) << "the app-wide push lets the swipe take the screen";
    EXPECT_FALSE(root->popInteractive()) << "the root was never pushed";

    // Same class on top: refused, and the unowned screen is released.
    QPointer<ScreenA> second = new ScreenA;
    BaseViewController::pushViewController(second, false);
    EXPECT_EQ(nav->count(), 2);
    uitest::flushDeletes();
    EXPECT_FALSE(second);

    // A subclass of the top screen's class is a different screen: pushed.
    auto* sub = push<ScreenASub>();
    EXPECT_EQ(nav->topViewController(), sub);
    // With the subclass on top, its superclass is refused (the top is a kind of it) ...
    BaseViewController::pushViewController(new ScreenA, false);
    EXPECT_EQ(nav->topViewController(), sub);
    // ... and so is the subclass itself; an unrelated class goes on.
    BaseViewController::pushViewControllerClass<ScreenASub>(false);
    EXPECT_EQ(nav->count(), 3);
    BaseViewController::pushViewControllerClass<ScreenB>("第二页");
    ASSERT_EQ(nav->count(), 4);
    EXPECT_EQ(nav->topViewController()->navigationItem()->title(), QStringLiteral("第二页"));
    EXPECT_EQ(nav->delegate(), &_BaseViewController_Obj::shared());
}

TEST_F(ScreenFixture, BackButtonTappedTwiceQuicklyPopsOneScreen) {
    testsupport::VirtualClock clock;
    auto* a = push<ScreenA>();
    a->attachLeftBackButton();
    auto* b = push<ScreenB>();
    b->attachLeftBackButton();
    QWidget* backButton = b->navigationItem()->leftItem();
    ASSERT_TRUE(backButton);
    EXPECT_EQ(backButton->size(), QSize(25, 30));
    const QPoint tap = centreOf(backButton);

    int callbacks = 0;
    b->setBackCallback([&](BaseViewController* vc) {
        EXPECT_EQ(vc, b);
        ++callbacks;
    });
    uitest::Pointer pointer(&window());
    pointer.click(tap);  // pops with the slide
    pointer.click(tap);  // during the slide
    pointer.click(tap);
    clock.advance(400);
    EXPECT_EQ(callbacks, 1);
    EXPECT_TRUE(b->isBack());
    EXPECT_TRUE(backButton->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(stackOf(nav), (QList<ViewController*>{root, a}));
    // A's own button takes touches again.
    pointer.click(centreOf(a->navigationItem()->leftItem()));
    clock.advance(400);
    EXPECT_EQ(stackOf(nav), (QList<ViewController*>{root}));
    uitest::flushDeletes();
    EXPECT_EQ(callbacks, 1) << "a screen left through back does not call back again when released";
}

TEST_F(ScreenFixture, BackCallbackRunsOnceWhateverWayTheScreenLeaves) {
    struct Case {
        const char* how;
        std::function<void(platform::NavigationController*, BaseViewController*)> leave;
    };
    const std::vector<Case> cases = {
        {"back", [](auto*, BaseViewController* vc) { vc->backAnimated(false); }},
        {"swipe from the left edge", [this](auto*, auto*) {
             testsupport::VirtualClock clock;
             uitest::Pointer(&window()).drag(QPoint(4, 300), QPoint(330, 300));
             clock.advance(500);
         }},
        {"Escape", [](auto* nav, auto*) {
             testsupport::VirtualClock clock;
             ASSERT_TRUE(platform::NavigationController::interactivePopFromKeyboard(nav));
             clock.advance(500);
         }},
        {"pop by class", [](auto* nav, auto*) { ASSERT_TRUE(Nav::popViewControllerByClass<ScreenA>(nav, false)); }},
        {"removed", [](auto* nav, auto*) { Nav::removeBackViewControllerByClass<ScreenA>(nav); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        auto* a = push<ScreenA>();
        QPointer<ScreenA> alive(a);
        int calls = 0;
        bool sawWholeScreen = false;
        a->setBackCallback([&](BaseViewController* vc) {
            ++calls;
            // The subclass part still exists when the callback runs.
            sawWholeScreen = qobject_cast<ScreenA*>(vc) != nullptr;
        });
        c.leave(nav, a);
        uitest::flushDeletes();
        EXPECT_FALSE(alive);
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(sawWholeScreen);
        EXPECT_EQ(stackOf(nav), (QList<ViewController*>{root}));
    }
}

TEST_F(ScreenFixture, SwipeBackOnlyForBaseScreensThatAllowIt) {
    auto* a = push<ScreenA>();
    a->setPopInteractive(false);
    EXPECT_FALSE(platform::NavigationController::interactivePopFromKeyboard(nav));
    {
        testsupport::VirtualClock clock;
        uitest::Pointer(&window()).drag(QPoint(4, 300), QPoint(330, 300));
        clock.advance(500);
    }
    EXPECT_EQ(nav->count(), 2);
    a->setPopInteractive(true);
    EXPECT_TRUE(nav->canBeginInteractivePop());

    // A screen that is not a base screen never lets the gesture begin once the delegate is in.
    auto* plain = new platform::ViewController;
    nav->pushViewController(plain, false);
    EXPECT_FALSE(nav->canBeginInteractivePop());
}

TEST_F(ScreenFixture, PushFinishRunsEachTimeTheScreenIsShown) {
    auto* a = new ScreenA;
    int shown = 0;
    a->setPushFinish([&](BaseViewController* vc) {
        EXPECT_EQ(vc, a);
        ++shown;
    });
    BaseViewController::pushViewController(a, false);
    EXPECT_EQ(shown, 1);
    push<ScreenB>();
    nav->popViewController(false);
    EXPECT_EQ(shown, 2);
}

TEST_F(ScreenFixture, SkinChangeRecoloursAllAndRestylesTopNowOthersWhenShown) {
    auto* a = push<ScreenA>();
    auto* b = push<ScreenB>();
    const auto pageColour = [](BaseViewController* vc) { return vc->view()->palette().color(QPalette::Window); };
    EXPECT_EQ(nav->navigationBar()->barTintColor(), PNString::color(PNColor::c()->pn_navbar_bg()));

    PNColor::changeStyle(2);
    const auto theme = PNColor::c();
    ASSERT_EQ(theme->style(), 2u);
    EXPECT_EQ(nav->navigationBar()->barTintColor(), PNString::color(theme->pn_navbar_bg()));
    for (BaseViewController* vc : {static_cast<BaseViewController*>(root), static_cast<BaseViewController*>(a),
                                   static_cast<BaseViewController*>(b)})
        EXPECT_EQ(pageColour(vc), PNString::color(theme->pn_page_light_bg()));
    EXPECT_EQ(b->styleCalls, 1);
    EXPECT_EQ(b->lastStyle, 2u);
    EXPECT_EQ(a->styleCalls, 0);
    EXPECT_EQ(root->styleCalls, 0);

    // The top screen re-styles once more when it next comes on screen.
    auto* c = push<ScreenA>();
    EXPECT_EQ(c->styleCalls, 0) << "made after the change";
    nav->popViewController(false);
    EXPECT_EQ(b->styleCalls, 2);
    nav->popViewController(false);
    EXPECT_EQ(a->styleCalls, 1);
    EXPECT_EQ(a->lastStyle, 2u);
    nav->popViewController(false);
    EXPECT_EQ(root->styleCalls, 1);
    // Only once each.
    push<ScreenB>();
    nav->popViewController(false);
    EXPECT_EQ(root->styleCalls, 1);
}

// The bar's own back button (a screen that attaches none of its own) and the title are
// written in the skin's colour for text on the bar, readable on every skin's bar.
TEST_F(ScreenFixture, TextOnTheBarTakesTheSkinsBarTextColour) {
    for (quint64 style = 0; style < 5; ++style) {
        PNColor::changeStyle(style);
        const auto theme = PNColor::c();
        auto* a = push<ScreenA>();
        a->setTitle(QStringLiteral("标题"));
        push<ScreenB>()->setTitle(QStringLiteral("详情"));
        platform::Button* back = nav->navigationBar()->backButton();
        ASSERT_TRUE(back && back->isVisible()) << style;
        const QColor bar = PNString::color(theme->pn_navbar_bg());
        const QColor text = PNString::color(theme->pn_navbar_icon_n());
        for (QWidget* shown : {static_cast<QWidget*>(back), static_cast<QWidget*>(nav->navigationBar()->titleLabel())}) {
            const QImage drawn = nav->navigationBar()->grab(shown->geometry()).toImage();
            const auto distance = [](const QColor& a, const QColor& b) {
                return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
            };
            // The ink's own colour: the pixels that stand farthest from the bar (the strokes'
            // cores, not their smoothed edges).
            int farthest = 0;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x) farthest = std::max(farthest, distance(drawn.pixelColor(x, y), bar));
            ASSERT_GT(farthest, 90) << "style " << style << ": something is written on the bar";
            int cores = 0;
            double r = 0, g = 0, b = 0;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x) {
                    const QColor c = drawn.pixelColor(x, y);
                    if (distance(c, bar) < farthest * 0.8) continue;
                    ++cores;
                    r += c.red();
                    g += c.green();
                    b += c.blue();
                }
            const QColor ink(int(r / cores), int(g / cores), int(b / cores));
            EXPECT_LT(distance(ink, text), 60) << "style " << style << ": ink " << ink.name().toStdString();
        }
        nav->popViewController(false);
        nav->popViewController(false);
    }
    PNColor::changeStyle(0);
}

TEST_F(ScreenFixture, StackOperationsByClass) {
    // Stack from the bottom: root, A, B, ASub, B2.
    auto build = [&] {
        nav->popToRootViewController(false);
        uitest::flushDeletes();
        auto* a = push<ScreenA>();
        auto* b = push<ScreenB>();
        auto* s = push<ScreenASub>();
        auto* b2 = push<ScreenB>();  // allowed: ASub on top
        return std::vector<ViewController*>{root, a, b, s, b2};
    };
    using VL = QList<ViewController*>;

    auto st = build();
    ASSERT_EQ(nav->count(), 5);
    EXPECT_EQ(Nav::popViewControllerByClass<ScreenA>(nav, false), nullptr) << "top is a B";
    EXPECT_EQ(nav->count(), 5);
    EXPECT_EQ(Nav::popViewControllerByClass<ScreenB>(nav, false), st[4]);

    st = build();
    // From the top, the first A-kind screen is ASub.
    EXPECT_EQ(Nav::popToViewControllerByClass<ScreenA>(nav, false), (VL{st[4]}));
    EXPECT_EQ(nav->topViewController(), st[3]);

    st = build();
    // From the bottom, the oldest A.
    EXPECT_EQ(Nav::popToViewControllerAscendingByClass<ScreenA>(nav, false).size(), 3);
    EXPECT_EQ(nav->topViewController(), st[1]);

    st = build();
    // Nothing matches: nothing popped, the stack in the order searched.
    struct Other : BaseViewController {};
    EXPECT_EQ(Nav::popToViewControllerByClass(nav, platform::TabBarController::staticMetaObject, false),
              (VL{st[4], st[3], st[2], st[1], st[0]}));
    EXPECT_EQ(Nav::popToViewControllerAscendingByClass(nav, platform::TabBarController::staticMetaObject, false),
              (VL{st[0], st[1], st[2], st[3], st[4]}));
    EXPECT_EQ(nav->count(), 5);

    // Full pop: the first B from the top goes with everything above it.
    EXPECT_EQ(Nav::popViewControllerFullByClass<ScreenASub>(nav, false).size(), 2);
    EXPECT_EQ(nav->topViewController(), st[2]);
    // The bottom screen's class: nothing popped.
    EXPECT_EQ(Nav::popViewControllerFullByClass<RootScreen>(nav, false), (VL{st[2], st[1], st[0]}));
    EXPECT_EQ(nav->count(), 3);
    // The base class matches every screen, the first from the top is B: back to A.
    EXPECT_EQ(Nav::popViewControllerFullByClass<CountingScreen>(nav, false), (VL{st[2]}));
    EXPECT_EQ(nav->topViewController(), st[1]);
}

TEST_F(ScreenFixture, RemovingTheTopScreenShowsTheOneBelowWithoutAnimation) {
    testsupport::VirtualClock clock;
    auto* a = push<ScreenA>();
    auto* b = push<ScreenB>();
    QPointer<ScreenB> gone(b);
    const auto remaining = Nav::removeBackViewControllerByClass<ScreenB>(nav);
    EXPECT_EQ(remaining, (QList<ViewController*>{a, root}));
    EXPECT_FALSE(nav->isTransitioning());
    EXPECT_EQ(nav->topViewController(), a);
    EXPECT_TRUE(a->isOnScreen());
    EXPECT_TRUE(a->view()->isVisible());
    uitest::flushDeletes();
    EXPECT_FALSE(gone);

    // A lower screen goes from the middle; the order of the others stays.
    push<ScreenB>();
    const auto left = Nav::removeBackViewControllerByClass<ScreenA>(nav);
    EXPECT_EQ(left.size(), 2);
    EXPECT_EQ(stackOf(nav).first(), root);
    EXPECT_EQ(Nav::removeBackViewControllerByClass<ScreenA>(nav), left) << "no match: unchanged";
}

TEST_F(ScreenFixture, BarButtonsAndGeometry) {
    auto* a = push<ScreenA>();
    int taps = 0;
    platform::Button* menu = a->attachRightMenuButtonWithTarget([&] { ++taps; });
    EXPECT_EQ(a->navigationItem()->rightItem(), menu);
    EXPECT_EQ(menu->size(), QSize(25, 25));
    EXPECT_FALSE(menu->image(platform::ControlStateFlag::Highlighted).isNull());
    uitest::Pointer(&window()).click(centreOf(menu));
    EXPECT_EQ(taps, 1);
    platform::Button* text = a->attachRightButtonWithTitle("完成", [&] { taps += 10; });
    EXPECT_EQ(a->navigationItem()->rightItem(), text);
    EXPECT_EQ(text->titleColor(platform::ControlStateFlag::Normal),
              PNString::color(PNColor::c()->pn_navbar_icon_n()));
    a->attachLeftBackButton();
    a->detachLeftBackButton();
    EXPECT_EQ(a->navigationItem()->leftItem(), nullptr);

    // Under the bar: the window less the status bar and the bar; in tabs, less the tab bar.
    EXPECT_EQ(a->viewFrame(), QRectF(0, 0, 375, 603));
    EXPECT_EQ(a->view()->size(), QSize(375, 603));
    EXPECT_EQ(a->viewMidPoint(), QPointF(187.5, 301.5));
    auto* inTabs = new ScreenB;
    auto* tabNav = new platform::NavigationController(inTabs);
    auto* tabs = new platform::TabBarController;
    tabs->setViewControllers({tabNav});
    EXPECT_EQ(inTabs->viewHeight(), 603 - 49);
    delete tabs;
    EXPECT_EQ(ScreenA().viewHeight(), 647) << "outside a navigation controller";
}

TEST_F(ScreenFixture, StatusBarTextContrastsWithWhatLiesUnderIt) {
    // The status bar's ink at the top of the window, where its clock is drawn: light or dark.
    const auto statusInk = [this] {
        const QImage shot = window().grab(QRect(0, 0, window().width(), platform::ScreenMetrics::kStatusBarHeight)).toImage();
        const QColor under = shot.pixelColor(shot.width() / 2 - 40, 2);
        const QRect clock(shot.width() / 2 - 20, 0, 40, shot.height());
        return std::pair(under, rendercheck::inkBounds(shot, clock, under, 60).isEmpty() ? QColor() : QColor(Qt::gray));
    };
    for (quint64 style = 0; style < 5; ++style) {
        PNColor::changeStyle(style);
        push<ScreenA>();
        EXPECT_EQ(window().statusBarStyle(), platform::Window::StatusBarStyle::Light) << "over the bar colour " << style;
        const auto [under, ink] = statusInk();
        EXPECT_EQ(under, PNString::color(PNColor::c()->pn_navbar_bg())) << style;
        EXPECT_TRUE(ink.isValid()) << "the clock shows on the bar " << style;
        nav->popViewController(false);
    }
    PNColor::changeStyle(0);

    // A screen that hides the bar: dark text on the light page, light again with the bar.
    push<ScreenB>();
    nav->setNavigationBarHidden(true, false);
    EXPECT_EQ(window().statusBarStyle(), platform::Window::StatusBarStyle::Dark);
    nav->setNavigationBarHidden(false, false);
    EXPECT_EQ(window().statusBarStyle(), platform::Window::StatusBarStyle::Light);

    // A plain screen put in as the window's root (the placeholder before start-up): dark text
    // on its white page.
    platform::Window plain;
    plain.setRootViewController(new platform::ViewController);
    EXPECT_EQ(plain.statusBarStyle(), platform::Window::StatusBarStyle::Dark);
}
