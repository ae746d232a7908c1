// The alert base and its manager: event order, hiding rules, never-trigger titles, unique
// tags, windows and the keyboard.
#include <QtWidgets/QLabel>

#include "AlertsTestSupport.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/AlertView_Alert.h"

using namespace alerttest;

namespace {

// Records delegate and callback events into one log.
struct Recorder : AlertView_BaseDelegate {
    QStringList log;
    void alertViewWillShow(AlertView_Base*) override { log << "delegate:show"; }
    void alertViewWillHide(AlertView_Base*) override { log << "delegate:hide"; }
    void alertView(AlertView_Base*, const QString& title) override { log << "delegate:click:" + title; }
    // Routes the delegate, the value callback and the hide callback into the same list, so a test
    // can check the order between the three as well as what each one heard.
    void attach(AlertView_Base* a) {
        a->setDelegate(this);
        a->setCallback([this](const QString& v, AlertView_Base*) { log << "callback:" + v; });
        a->setHideCallback([this](AlertView_Base*) { log << "hideCallback"; });
    }
};

// A plain alert with a title and buttons.
AlertView_Base* makeAlert(const QStringList& buttons = {"确定", "取消"}) {
    auto* a = new AlertView_Base;
    a->addItemTitle("标题");
    a->addItemView(a->buildButtonWithTitles(buttons), 5);
    return a;
}

class HookAlert : public AlertView_Base {
public:
    int hookedIndex = -1;
    // Returning true claims the click, which keeps it from the delegate and the callback. The
    // index stays -1 until a button is pressed.
    bool onButtonClickEvent(platform::Button*, int index) override {
        hookedIndex = index;
        return true;
    }
};

}  // namespace

class AlertBaseTest : public AlertsTest {
protected:
    // Members, so that they outlive the alerts that the tear-down removes.
    Recorder r, r1, r2;
};

// Follows one alert from show to release. The parent window is set inside show(), the shown event
// comes one pass later, the click is reported at once, and the hide events wait for the fade to
// end. At each stage the delegate is told before the callback.
TEST_F(AlertBaseTest, EventsReachDelegateThenCallbackThenHideCallback) {
    AlertView_Base* a = makeAlert();
    r.attach(a);
    a->setIsCallbackAllEvent(true);
    a->show();
    EXPECT_TRUE(r.log.isEmpty()) << "the shown event waits for the next pass of the event loop";
    EXPECT_EQ(a->parentWidget(), window_.get());
    nextPass();
    EXPECT_EQ(r.log, QStringList({"delegate:show", "callback:alert__event_show"}));

    r.log.clear();
    tap(a->buttonWithTitle("确定"));
    EXPECT_EQ(r.log, QStringList({"delegate:click:确定", "callback:确定"}));
    EXPECT_TRUE(isManaged(a)) << "the fade runs first";

    r.log.clear();
    QPointer<AlertView_Base> guard(a);
    finishFade();
    EXPECT_EQ(r.log, QStringList({"delegate:hide", "callback:alert__event_hide", "hideCallback"}));
    EXPECT_FALSE(guard) << "a hidden alert is released";
}

// With the all-events switch left alone, the callback gets no alert__event_ values. The delegate
// and the hide callback do not depend on that switch.
TEST_F(AlertBaseTest, WithoutAllEventsTheCallbackHearsOnlyTitles) {
    AlertView_Base* a = makeAlert({"好"});
    r.attach(a);
    a->show();
    finishPopIn();
    tap(a->buttonWithTitle("好"));
    finishFade();
    EXPECT_EQ(r.log, QStringList({"delegate:show", "delegate:click:好", "callback:好", "delegate:hide", "hideCallback"}));
}

// A never-trigger title silences the click for both the delegate and the callback, and it closes
// the alert although auto-hide is off. The hide events are still delivered, so they cannot be read
// as proof that a choice was reported.
TEST_F(AlertBaseTest, NeverTriggerTitleOnlyHidesEvenWithoutAutoHide) {
    AlertView_Base* a = makeAlert();
    a->addNeverTriggerCallbackWithButtonTitle("取消");
    a->setAutoHide(false);
    r.attach(a);
    a->show();
    nextPass();
    r.log.clear();
    tap(a->buttonWithTitle("取消"));
    EXPECT_TRUE(a->isHiding());
    finishFade();
    EXPECT_EQ(r.log, QStringList({"delegate:hide", "hideCallback"}));
}

// Once the title is taken off the never-trigger list, it loses both special effects: its click is
// reported again, and auto-hide being off now keeps the alert open.
TEST_F(AlertBaseTest, TriggerTitleAgainAndResetRestoreTheCallback) {
    AlertView_Base* a = makeAlert();
    a->addNeverTriggerCallbackWithButtonTitle("取消");
    a->addTriggerCallbackWithButtonTitle("取消");
    QStringList values;
    a->setCallback([&](const QString& v, AlertView_Base*) { values << v; });
    a->setAutoHide(false);
    a->show();
    tap(a->buttonWithTitle("取消"));
    EXPECT_EQ(values, QStringList({"取消"}));
    EXPECT_FALSE(a->isHiding()) << "autoHide off keeps it";
}

TEST_F(AlertBaseTest, ClickHookSkipsDelegateAndCallbackButStillAutoHides) {
    auto* a = new HookAlert;
    a->addItemView(a->buildButtonWithTitles({"一", "二", "三"}));
    r.attach(a);
    a->show();
    nextPass();
    r.log.clear();
    // Button indexes count from zero, so 2 is the third button, "三".
    tap(a->buttonWithIndex(2));
    EXPECT_EQ(a->hookedIndex, 2);
    EXPECT_TRUE(r.log.isEmpty());
    EXPECT_TRUE(a->isHiding());
}

TEST_F(AlertBaseTest, TapsOnTheDimFollowTheHideFlags) {
    AlertView_Base* a = makeAlert();
    r.attach(a);
    a->setIsCallbackAllEvent(true);
    a->show();
    finishPopIn();
    r.log.clear();

    const QRectF panel = PNView::frame(a->itemview());
    tap(a->bgview(), panel.center().toPoint() + QPoint(0, -10));
    EXPECT_FALSE(a->isHiding()) << "a tap inside the panel never hides";

    // Each flag is switched off while the other is on, which shows that a tap outside needs both
    // of them to hide the alert.
    a->setAutoHideWhenTouchOutside(false);
    tap(a->bgview(), QPoint(5, 5));
    a->setAutoHideWhenTouchOutside(true);
    a->setAutoHide(false);
    tap(a->bgview(), QPoint(5, 5));
    EXPECT_FALSE(a->isHiding());
    EXPECT_TRUE(r.log.isEmpty()) << "no cancel event while a flag is off";

    a->setAutoHide(true);
    tap(a->bgview(), QPoint(5, 5));
    // The cancel event goes to the callback only; the delegate has no entry in the log. It is
    // logged at the tap, ahead of any hide event.
    EXPECT_EQ(r.log, QStringList({"callback:alert__event_cancel"}));
    EXPECT_TRUE(a->isHiding());
}

TEST_F(AlertBaseTest, SameUniqueTagEvictsTheOlderAlertOnTheNextPassWithoutFade) {
    AlertView_Base* first = makeAlert();
    first->setUnique(7);
    r1.attach(first);
    first->show();
    AlertView_Base* plain = makeAlert();
    plain->show();
    AlertView_Base* plain2 = makeAlert();
    plain2->show();
    nextPass();
    // Drops the shown event, so that the log checked below holds only what the eviction causes.
    r1.log.clear();

    AlertView_Base* second = makeAlert();
    second->setUnique(7);
    r2.attach(second);
    second->show();
    EXPECT_TRUE(isManaged(first)) << "the eviction waits until the new alert is on screen";
    QPointer<AlertView_Base> firstGuard(first);
    nextPass();
    // The guard is null after a single pass, with no time advanced for a fade, yet the evicted
    // alert still sends its hide events.
    EXPECT_FALSE(firstGuard);
    EXPECT_EQ(r1.log, QStringList({"delegate:hide", "hideCallback"}));
    EXPECT_EQ(AlertView_Manager::shared().alertViews(), QList<AlertView_Base*>({plain, plain2, second}))
        << "alerts with tag 0 never evict each other";
}

TEST_F(AlertBaseTest, RemoveAllTakesEveryAlertOffAtOnceAndFiresTheirHideEvents) {
    int hidden = 0;
    for (int i = 0; i < 3; ++i) {
        AlertView_Base* a = makeAlert();
        a->setHideCallback([&](AlertView_Base*) { ++hidden; });
        a->show();
    }
    AlertView_Manager& m = AlertView_Manager::shared();
    m.removeAlertViews(m.alertViews());
    // Checked before the event loop runs again: the hide callbacks fire inside the removal call
    // itself.
    EXPECT_EQ(hidden, 3);
    EXPECT_TRUE(m.alertViews().isEmpty());
    m.removeAlertView(makeAlert());  // unmanaged: ignored (and released by the test)
    nextPass();
}

// An alert picks its window when it is shown, from its top-level flag and the keyboard's state at
// that moment. The flag also spreads: an alert shown while the newest one is top-level becomes
// top-level too, unless setAutoTopLevel(false) was called on it.
TEST_F(AlertBaseTest, TopLevelAlertsGoAboveTheKeyboardWindowOnlyWhileItIsUp) {
    platform::Window keyboardWindow;
    AlertView_Manager::setTopmostWindowSource([&] { return &keyboardWindow; });

    AlertView_Base* top = makeAlert();
    top->setTopLevel(true);
    top->show();
    EXPECT_EQ(top->parentWidget(), window_.get()) << "keyboard hidden: the key window";

    postKeyboard(true);
    AlertView_Base* top2 = makeAlert();
    top2->setTopLevel(true);
    top2->show();
    EXPECT_EQ(top2->parentWidget(), &keyboardWindow);

    AlertView_Base* follower = makeAlert();
    follower->show();
    EXPECT_TRUE(follower->isTopLevel()) << "shown while the newest alert is top-level";
    EXPECT_EQ(follower->parentWidget(), &keyboardWindow);

    AlertView_Base* refuser = makeAlert();
    refuser->setAutoTopLevel(false);
    refuser->show();
    EXPECT_FALSE(refuser->isTopLevel());
    EXPECT_EQ(refuser->parentWidget(), window_.get());
    // Alerts are still children of keyboardWindow, a local of this test, so they are removed
    // before it goes out of scope.
    AlertView_Manager::shared().removeAllAlertViews();
    nextPass();
}

TEST_F(AlertBaseTest, ButtonRowsShareTheItemWidthWithLinesBetween) {
    // Replaces the fixture's default window of 375 by 667 with a narrower one, because the item
    // width asserted below belongs to a window 320 wide.
    TearDown();
    SetUpWindow(QSize(320, 480));
    auto* a = new AlertView_Base;
    EXPECT_DOUBLE_EQ(AlertView_Base::itemSize().width(), 272);
    QWidget* row = a->buildButtonWithTitles({"一", "二", "三"});
    ASSERT_EQ(a->buttons().size(), 3);
    // Three buttons share 272 evenly: 272 / 3 = 90.67 each, so the third starts at 2 × 90.67 =
    // 181.33.
    EXPECT_NEAR(PNView::width(a->buttons()[0]), 90.67, 0.01);
    EXPECT_NEAR(PNView::leftSide(a->buttons()[2]), 181.33, 0.01);
    // Three buttons, two vertical lines and the top line.
    EXPECT_EQ(row->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 6);
    QWidget* single = a->buildButtonWithTitles({"好"});
    EXPECT_EQ(single->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 2) << "no vertical line";
    EXPECT_EQ(a->buildButtonWithTitles({}), nullptr);
    EXPECT_EQ(a->buttonWithTitle("无"), nullptr);
    EXPECT_EQ(a->buttonWithTitle("二"), a->buttons()[1]);
    // The alert was never shown and the rows were never added to it as items, so the test deletes
    // all three itself.
    delete row;
    delete single;
    delete a;
}

TEST_F(AlertBaseTest, ItemsStackDownAndThePanelStaysCentred) {
    auto* a = new AlertView_Base;
    auto* one = new QWidget;
    PNView::setFrame(one, QRectF(10, 0, 100, 30));
    auto* two = new QWidget;
    PNView::setFrame(two, QRectF(0, 0, 200, 40));
    // The second argument is the gap above the item. The first item covers 4 to 34, the null adds
    // neither height nor gap, and the second starts at 34 + 6 = 40 and ends at 80. The panel is as
    // wide as its widest item, 200, since the first reaches only 10 + 100 = 110.
    a->addItemView(one, 4);
    a->addItemView(nullptr);
    a->addItemView(two, 6);
    EXPECT_EQ(PNView::topSide(one), 4);
    EXPECT_EQ(PNView::leftSide(one), 10) << "an item keeps its x";
    EXPECT_EQ(PNView::topSide(two), 40);
    EXPECT_EQ(PNView::size(a->itemview()), QSizeF(200, 80));
    EXPECT_EQ(PNView::center(a->itemview()), QPointF(375 / 2.0, 667 / 2.0));
    EXPECT_EQ(a->itemviewPoint(), PNView::position(a->itemview()));
    a->resetItemView();
    EXPECT_TRUE(a->itemViews().isEmpty());
    EXPECT_EQ(PNView::size(a->itemview()), QSizeF(0, 0));
    delete a;
}

// The scale starts near zero, overshoots 1 in the first phase and settles at exactly 1 after the
// third. viewDidAppear runs once the second phase is over, while the last is still to finish. Each
// step advances 20 ms past the phase's length to be sure of crossing its end.
TEST_F(AlertBaseTest, PopInScalesThroughThreePhasesAndCallsViewDidAppearAtTheLast) {
    struct Appearing : AlertView_Base {
        int appeared = 0;
        void viewDidAppear() override { ++appeared; }
    };
    auto* a = new Appearing;
    a->addItemTitle("标题");
    a->show();
    EXPECT_NEAR(a->bgviewScale(), 0.001, 1e-9);
    advance(AlertView_Base::kPopInPhase1Ms + 20);
    EXPECT_GT(a->bgviewScale(), 1.0);
    EXPECT_EQ(a->appeared, 0);
    advance(AlertView_Base::kPopInPhase2Ms + 20);
    EXPECT_EQ(a->appeared, 1);
    advance(AlertView_Base::kPopInPhase3Ms + 20);
    EXPECT_DOUBLE_EQ(a->bgviewScale(), 1.0);
}

TEST_F(AlertBaseTest, PanelMovesAboveTheKeyboardOnlyWhenItOverlapsAndReturns) {
    auto* a = new AlertView_Base;
    auto* tall = new QWidget;
    PNView::setFrame(tall, QRectF(0, 0, 300, 300));
    a->addItemView(tall);
    a->setAutoPointWhenKeyboardShow(true);
    a->show();
    const QPointF rest = a->itemviewPoint();
    EXPECT_EQ(rest.y(), (667 - 300) / 2.0);

    postKeyboard(true, 216, 0.25);  // keyboard top 451; panel bottom 483.5: overlap 32.5
    // 300 ms outlasts the 0.25 s keyboard animation. The panel rises by just the overlap, from y
    // 183.5 to about 151, so its bottom rests on the keyboard's top edge.
    advance(300);
    EXPECT_NEAR(PNView::bottomSide(a->itemview()), 667 - 216, 1);

    postKeyboard(false, 216, 0.25);
    advance(300);
    EXPECT_EQ(PNView::position(a->itemview()), rest);

    postKeyboard(true, 100, 0);  // keyboard top 567: no overlap
    nextPass();
    EXPECT_EQ(PNView::position(a->itemview()), rest);
}

// The alert is created after the keyboard came up and receives no keyboard event of its own, so
// switching the option on has to use the state already known. The new position is checked without
// advancing time.
TEST_F(AlertBaseTest, TurningKeyboardAvoidanceOnWhileTheKeyboardIsUpMovesAtOnce) {
    postKeyboard(true, 400, 0.25);
    auto* a = new AlertView_Base;
    auto* tall = new QWidget;
    PNView::setFrame(tall, QRectF(0, 0, 300, 300));
    a->addItemView(tall);
    a->show();
    a->setAutoPointWhenKeyboardShow(true);
    // The keyboard's top is at 267 and the panel is 300 tall, so the panel's top ends near -33:
    // the bottom edge is kept clear even when the top leaves the window.
    EXPECT_NEAR(PNView::bottomSide(a->itemview()), 667 - 400, 1);
    // Switching the option off does not move the panel back; it stays where the keyboard had
    // pushed it, even after the keyboard hides.
    a->setAutoPointWhenKeyboardShow(false);
    postKeyboard(false);
    advance(300);
    EXPECT_NEAR(PNView::bottomSide(a->itemview()), 667 - 400, 1) << "no longer observing";
}
