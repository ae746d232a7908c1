// Buttons' per-state looks and actions, the small controls, and gesture recognition.
#include <gtest/gtest.h>

#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>

#include "UiTestUtil.h"
#include "ui/Button.h"
#include "ui/Controls.h"
#include "ui/Gesture.h"
#include "ui/ScrollView.h"

using namespace platform;

// Drives the controls and gesture recognisers with made-up input and checks what they show and
// report. Pointer events enter at a host widget in its coordinates and find their way to the child
// under them, while a virtual clock lets time-dependent gestures run without real waiting.
// Callbacks write into a log or counter, and comparing the whole log checks order and absence
// together. The tests of a button's looks set its state directly and read the current values or
// the drawn pixels.
TEST(ButtonTest, PerStateValuesFallBackToSelectedThenNormal) {
    Button b;
    b.setTitle("normal");
    b.setTitle("pressed", ControlStateFlag::Highlighted);
    b.setTitle("chosen", ControlStateFlag::Selected);
    b.setTitleColor(Qt::black);
    b.setTitleColor(Qt::red, ControlStateFlag::Disabled);
    // Just whether an image is null gets checked, so the pixmap's uninitialised pixels don't
    // matter.
    const auto red = QPixmap(4, 4);
    b.setImage(red, ControlStateFlag::Highlighted);

    EXPECT_EQ(b.currentTitle(), "normal");
    b.setHighlighted(true);
    EXPECT_EQ(b.currentTitle(), "pressed");
    EXPECT_FALSE(b.currentImage().isNull());
    b.setSelected(true);  // selected + highlighted: not set, so selected's
    EXPECT_EQ(b.currentTitle(), "chosen");
    b.setHighlighted(false);
    EXPECT_EQ(b.currentTitle(), "chosen");
    // An image was set for Highlighted alone, so neither Selected nor the normal state it falls
    // back to has one.
    EXPECT_TRUE(b.currentImage().isNull());
    b.setSelected(false);
    b.setEnabled(false);
    // Each property falls back by itself: the disabled button has its own colour but takes the
    // normal title.
    EXPECT_EQ(b.currentTitle(), "normal");
    EXPECT_EQ(b.currentTitleColor(), QColor(Qt::red));
    EXPECT_EQ(b.state(), ControlState(ControlStateFlag::Disabled));
}

// A background picture of one opaque colour covers the button in that colour, as the picture
// scaled did; a picture of two colours, set after it, is still drawn scaled.
TEST(ButtonTest, OneColourBackgroundFillsTheButtonAndAnotherPictureIsScaled) {
    Button b;
    b.resize(120, 40);
    QImage solid(20, 20, QImage::Format_ARGB32_Premultiplied);
    solid.fill(QColor(10, 150, 90));
    b.setBackgroundImage(QPixmap::fromImage(solid));
    const QImage filled = b.grab().toImage();
    // First pixel, middle and last pixel of the 120 by 40 button, so a picture drawn at its own 20
    // by 20 size would be caught.
    for (const QPoint at : {QPoint(0, 0), QPoint(60, 20), QPoint(119, 39)})
        EXPECT_EQ(filled.pixelColor(at), QColor(10, 150, 90)) << at.x() << "," << at.y();

    // One red and one blue pixel side by side. Stretched to 120 points, x 2 lies in the red half
    // and x 117 in the blue one; the limits of 200 leave room for smoothing near the seam.
    QImage halves(2, 1, QImage::Format_ARGB32_Premultiplied);
    halves.setPixel(0, 0, qRgb(255, 0, 0));
    halves.setPixel(1, 0, qRgb(0, 0, 255));
    b.setBackgroundImage(QPixmap::fromImage(halves));
    const QImage scaled = b.grab().toImage();
    EXPECT_GT(scaled.pixelColor(2, 20).red(), 200);
    EXPECT_GT(scaled.pixelColor(117, 20).blue(), 200);
}

TEST(ButtonTest, TouchEventsFollowThePointer) {
    QWidget host;
    host.resize(200, 200);
    auto* b = new Button(&host);
    // The button covers x 50 to 149 and y 50 to 89 of the host, which decides below which points
    // count as inside.
    b->setGeometry(50, 50, 100, 40);
    host.show();
    QStringList events;
    b->addAction(ControlEventFlag::TouchDown, [&](Control*) { events << "down"; });
    b->addAction(ControlEventFlag::TouchDragExit, [&](Control*) { events << "exit"; });
    b->addAction(ControlEventFlag::TouchDragEnter, [&](Control*) { events << "enter"; });
    b->addAction(ControlEventFlag::TouchUpInside, [&](Control*) { events << "upInside"; });
    b->addAction(ControlEventFlag::TouchUpOutside, [&](Control*) { events << "upOutside"; });
    b->addAction(ControlEventFlag::TouchCancel, [&](Control*) { events << "cancel"; });
    uitest::Pointer ptr(&host);

    ptr.press({100, 70});
    EXPECT_TRUE(b->isHighlighted());
    ptr.release({100, 70});
    EXPECT_FALSE(b->isHighlighted());
    EXPECT_EQ(events, QStringList({"down", "upInside"}));

    events.clear();
    ptr.press({100, 70});
    // y 150 is below the button and y 60 inside it again, so the highlight goes off and comes back
    // while the press is still held.
    ptr.move({100, 150});
    EXPECT_FALSE(b->isHighlighted());
    ptr.move({100, 60});
    EXPECT_TRUE(b->isHighlighted());
    // Leaves a second time before the release, which therefore counts as outside.
    ptr.move({10, 10});
    ptr.release({10, 10});
    EXPECT_EQ(events, QStringList({"down", "exit", "enter", "exit", "upOutside"}));

    b->setEnabled(false);
    events.clear();
    ptr.click({100, 70});
    EXPECT_TRUE(events.isEmpty());
}

TEST(ButtonTest, AButtonTheSecondPressOfADoubleClickRemovesSendsNothingMore) {
    QWidget host;
    host.resize(200, 200);
    // The guarded pointer turns null when the button is deleted, so the test can look at it
    // afterwards. Deleting a child also takes it off its parent's list, so the host won't delete
    // it again.
    QPointer<Button> b = new Button(&host);
    b->setGeometry(50, 50, 100, 40);
    host.show();
    int presses = 0;
    QStringList events;
    // A remove button: its row, and the button with it, go at once on the second press.
    b->addAction(ControlEventFlag::TouchDown, [&](Control* c) {
        // Deletes the sender inside its own callback. Once TouchDown has been sent, the button has
        // to check that it still exists before touching its members or sending more.
        if (++presses == 2) delete c;
    });
    b->addAction(ControlEventFlag::TouchDownRepeat, [&](Control*) { events << "repeat"; });
    uitest::Pointer ptr(&host);
    ptr.click({100, 70});
    // The second press of a double click reaches the button as a double-click event.
    const QPointF at(50, 20);
    QMouseEvent second(QEvent::MouseButtonDblClick, at, b->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                       Qt::NoModifier);
    QApplication::sendEvent(b, &second);
    EXPECT_TRUE(b.isNull());
    EXPECT_EQ(presses, 2);
    EXPECT_TRUE(events.isEmpty()) << "a removed button sends no repeat";
}

TEST(ButtonTest, AButtonInAScrollViewIsCancelledWhenTheDragScrolls) {
    QWidget host;
    host.resize(375, 600);
    auto* sv = new ScrollView(&host);
    sv->setGeometry(host.rect());
    sv->setContentSize({375, 2000});
    // Sits in the content view, so that it moves with the content and a drag starting on it can
    // become a scroll.
    auto* b = new Button(sv->contentView());
    b->setGeometry(0, 100, 375, 60);
    host.show();
    QStringList events;
    b->addAction(ControlEventFlag::TouchUpInside, [&](Control*) { events << "tap"; });
    b->addAction(ControlEventFlag::TouchCancel, [&](Control*) { events << "cancel"; });
    uitest::Pointer ptr(&host);
    // Moves up by 100 points. The press starts on the button, but the scroll takes it over, so the
    // button hears a cancel and no tap.
    ptr.drag({100, 130}, {100, 30});
    EXPECT_EQ(events, QStringList({"cancel"}));
    // More than 50 of the 100 points is enough, which leaves room for the movement used up before
    // scrolling starts.
    EXPECT_GT(sv->contentOffset().y(), 50);
    EXPECT_FALSE(b->isHighlighted());
}

TEST(ControlsTest, SwitchSegmentsSliderAndPagesSendValueChangedOnlyForTheUser) {
    QWidget host;
    host.resize(375, 300);
    auto* sw = new Switch(&host);
    sw->move(10, 10);
    auto* seg = new SegmentedControl({"全部", "未读", "已读"}, &host);
    seg->setGeometry(10, 60, 300, 29);
    auto* slider = new Slider(&host);
    slider->setGeometry(10, 120, 228, 31);
    slider->setRange(0, 100);
    auto* pages = new PageControl(&host);
    pages->setGeometry(10, 180, 200, 37);
    pages->setNumberOfPages(5);
    host.show();
    QMap<Control*, int> changes;
    // The list's type is spelled out because the four pointers have different classes. The counter
    // entry is created by the callback itself, so an empty map proves that none ran.
    for (Control* c : std::initializer_list<Control*>{sw, seg, slider, pages}) c->onValueChanged([&changes, c] { ++changes[c]; });

    sw->setOn(true);
    seg->setSelectedSegmentIndex(0);
    slider->setValue(50);
    pages->setCurrentPage(2);
    EXPECT_TRUE(changes.isEmpty()) << "code changes are silent";

    uitest::Pointer ptr(&host);
    testsupport::VirtualClock clock;
    // The switch was turned on in code, so this click turns it off.
    ptr.click({30, 25});
    clock.advance(300);
    EXPECT_FALSE(sw->isOn());
    // Three segments share 300 points, 100 each, so 250 falls in the third, index 2.
    ptr.click({10 + 250, 70});
    EXPECT_EQ(seg->selectedSegmentIndex(), 2);
    ptr.click({10 + 250, 70});  // the same segment again: no change
    // Starts at the middle of the 228 points, where the value 50 puts the thumb, and ends at the
    // right edge, the maximum.
    ptr.drag({10 + 114, 135}, {10 + 228, 135});
    EXPECT_FLOAT_EQ(slider->value(), 100);
    // A click near the right end moves one page on, from 2 to 3, and does not jump to the last
    // page.
    ptr.click({10 + 190, 195});
    EXPECT_EQ(pages->currentPage(), 3);
    EXPECT_EQ(changes[sw], 1);
    EXPECT_EQ(changes[seg], 1) << "the same segment again is no change";
    EXPECT_GE(changes[slider], 2) << "continuous: every step of the drag";
    EXPECT_EQ(changes[pages], 1);
    slider->setContinuous(false);
    // Clears the steps counted in the first drag, so that the single report on release can be told
    // apart.
    changes[slider] = 0;
    ptr.drag({10 + 200, 135}, {10 + 14, 135});
    EXPECT_EQ(changes[slider], 1) << "not continuous: once, on release";
    EXPECT_FLOAT_EQ(slider->value(), 0);

    ActivityIndicator spinner(ActivityIndicator::Style::Gray);
    EXPECT_FALSE(spinner.isVisible());
    spinner.startAnimating();
    EXPECT_TRUE(spinner.isAnimating());
    spinner.stopAnimating();
    EXPECT_FALSE(spinner.isAnimating());
}

TEST(ControlsTest, SearchFieldReportsTextSearchAndCancel) {
    SearchField f;
    QStringList log;
    f.onTextChanged = [&](const QString& t) { log << "text:" + t; };
    f.onSearch = [&] { log << "search"; };
    f.onCancel = [&] { log << "cancel"; };
    f.setShowsCancelButton(true);
    f.show();
    // Text is reported after each key, so two keys give "text:a" and "text:ab".
    QTest::keyClicks(f.lineEdit(), "ab");
    QTest::keyClick(f.lineEdit(), Qt::Key_Return);
    QTest::mouseClick(f.cancelButton(), Qt::LeftButton, {}, f.cancelButton()->rect().center());
    // Return and cancel add no text report of their own.
    EXPECT_EQ(log, QStringList({"text:a", "text:ab", "search", "cancel"}));
    EXPECT_EQ(f.cancelButton()->currentTitle(), "取消");
}

namespace {
// Shared scene for the recogniser tests: they are attached to the area, while the label lies on
// top of part of it. The host is a member and deletes both as its children.
struct GestureFixture : ::testing::Test {
    QWidget host;
    QWidget* area = nullptr;
    QLabel* label = nullptr;  // a child that ignores the mouse, as most content does
    testsupport::VirtualClock clock;
    QStringList log;
    void SetUp() override {
        host.resize(375, 600);
        area = new QWidget(&host);
        area->setGeometry(0, 0, 375, 600);
        label = new QLabel("内容", area);
        // Covers 50 to 249 both ways, so a press at (100, 100) lands on the label and must still
        // reach the recognisers of the area beneath.
        label->setGeometry(50, 50, 200, 200);
        host.show();
    }
    static QString name(GestureRecognizer::State s) {
        switch (s) {
        case GestureRecognizer::State::Began: return "began";
        case GestureRecognizer::State::Changed: return "changed";
        case GestureRecognizer::State::Ended: return "ended";
        case GestureRecognizer::State::Cancelled: return "cancelled";
        // A state not named here shows up in the log as "other" and fails the comparison instead
        // of passing unseen.
        default: return "other";
        }
    }
};
}  // namespace

TEST_F(GestureFixture, TapCountsAndMovementDecideATap) {
    auto* single = new TapGestureRecognizer(area, [&](GestureRecognizer& g) { log << "tap " + name(g.state()); });
    auto* twice = new TapGestureRecognizer(area, [&](GestureRecognizer&) { log << "double"; });
    twice->setNumberOfTapsRequired(2);
    uitest::Pointer ptr(&host);
    ptr.click({100, 100});
    // The single tap is reported at once, without waiting for a possible second one.
    EXPECT_EQ(log, QStringList({"tap ended"}));
    clock.advance(100);
    // 100 ms later and a point or two away still makes a double tap.
    ptr.click({102, 101});
    // Recognisers on one view hear each event; the one attached last hears it first.
    EXPECT_EQ(log, QStringList({"tap ended", "double", "tap ended"}));
    // Two taps too far apart in time are not a double tap.
    log.clear();
    // Also separates these taps from the pair above, so the first of them starts a new count.
    clock.advance(1000);
    ptr.click({100, 100});
    clock.advance(1000);
    ptr.click({100, 100});
    // Counts double taps alone, since each click still logs a single tap.
    EXPECT_EQ(log.count("double"), 0);
    // A press that wanders is no tap.
    log.clear();
    ptr.drag({100, 100}, {160, 100});
    EXPECT_TRUE(log.isEmpty());
    // Refusal.
    single->setShouldBegin([](GestureRecognizer&) { return false; });
    // The refusal is set on the single recogniser alone. The other stays silent too, because the
    // wandering press broke its count: this click is a first tap again, though the test hasn't
    // moved the clock since the tap before the drag.
    ptr.click({100, 100});
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(GestureFixture, LongPressBeginsAfterItsDurationAndEndsOnRelease) {
    new LongPressGestureRecognizer(area, [&](GestureRecognizer& g) { log << name(g.state()); });
    uitest::Pointer ptr(&host);
    ptr.press({100, 100});
    clock.advance(400);
    EXPECT_TRUE(log.isEmpty());
    // 400 ms was too short and 550 ms in all is enough, so the default duration lies between the
    // two.
    clock.advance(150);
    EXPECT_EQ(log, QStringList({"began"}));
    // After the start, a move of 5 points is reported as a change and doesn't end the press.
    ptr.move({105, 100});
    ptr.release({105, 100});
    EXPECT_EQ(log, QStringList({"began", "changed", "ended"}));
    // Released early: nothing.
    log.clear();
    ptr.press({100, 100});
    clock.advance(200);
    ptr.release({100, 100});
    // Runs well past the duration to show that the release also stopped the pending start.
    clock.advance(1000);
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(GestureFixture, PanReportsTranslationAndSwipeItsDirection) {
    QPointF lastTranslation;
    new PanGestureRecognizer(area, [&](GestureRecognizer& g) {
        log << "pan " + name(g.state());
        // The cast holds because a callback is handed the recogniser it was attached to.
        lastTranslation = static_cast<PanGestureRecognizer&>(g).translation();
    });
    auto* swipe = new SwipeGestureRecognizer(area, [&](GestureRecognizer& g) {
        log << QString("swipe %1").arg(static_cast<SwipeGestureRecognizer&>(g).recognizedDirection());
    });
    // Directions are flags, so one recogniser can listen for several.
    swipe->setDirection(SwipeGestureRecognizer::Left | SwipeGestureRecognizer::Up);
    uitest::Pointer ptr(&host);
    ptr.press({200, 100});
    ptr.move({195, 100});
    EXPECT_TRUE(log.isEmpty()) << "under 10 points is not a pan yet";
    // 20 points from the press, past the limit of 10, so the pan begins here.
    ptr.move({180, 100});
    ptr.move({120, 110});
    ptr.release({120, 110});
    // 2 is the number of Left. The swipe is decided on release, and being attached last it hears
    // that event before the pan does, hence its place ahead of "pan ended".
    EXPECT_EQ(log, QStringList({"pan began", "pan changed", "swipe 2", "pan ended"}));
    // Measured from (180, 100), where the pan began, to (120, 110). From the press at (200, 100)
    // it would have been (-80, 10).
    EXPECT_EQ(lastTranslation, QPointF(-60, 10));
    log.clear();
    ptr.drag({100, 100}, {200, 100}, 3);  // right: not asked for
    // The pan may log this drag too, so only the swipe lines are counted.
    EXPECT_EQ(log.filter("swipe").size(), 0);
}
