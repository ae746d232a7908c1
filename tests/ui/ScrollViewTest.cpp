// The scroll view: the order of its events for drags, flicks, paging and programmatic moves,
// bounce, and the wheel.
#include <gtest/gtest.h>

#include <QtGui/QWheelEvent>

#include <functional>
#include <vector>

#include "UiTestUtil.h"
#include "ui/ScrollView.h"

using namespace platform;

namespace {

// Plays scripted presses, moves and wheel events into a scroll view on a virtual clock, then
// checks where it comes to rest and in what order it told its delegate. The recorder folds a run
// of scroll notices into one entry, so expected lists do not depend on the number of animation
// steps. The fixture's view is 375 x 600, so content of height H scrolls to H - 600 at most. The
// clock steps between moves set the pointer's speed: long ones make a drag, short ones a flick.
struct Recorder : ScrollViewDelegate {
    QStringList events;
    int scrolls = 0;
    void scrollViewDidScroll(ScrollView*) override {
        ++scrolls;
        if (events.isEmpty() || events.last() != "scroll") events << "scroll";
    }
    void scrollViewWillBeginDragging(ScrollView*) override { events << "willBeginDragging"; }
    void scrollViewDidEndDragging(ScrollView*, bool d) override { events << (d ? "didEndDragging(decelerate)" : "didEndDragging"); }
    void scrollViewWillBeginDecelerating(ScrollView*) override { events << "willBeginDecelerating"; }
    void scrollViewDidEndDecelerating(ScrollView*) override { events << "didEndDecelerating"; }
    void scrollViewDidEndScrollingAnimation(ScrollView*) override { events << "didEndScrollingAnimation"; }
};

struct ScrollFixture : ::testing::Test {
    QWidget host;
    ScrollView* sv = nullptr;
    Recorder rec;
    testsupport::VirtualClock clock;
    void SetUp() override {
        host.resize(375, 600);
        sv = new ScrollView(&host);
        sv->setGeometry(host.rect());
        sv->setDelegate(&rec);
        host.show();
    }
    // Deltas are in Qt's wheel units, 120 to a notch; a negative dy scrolls towards the end.
    void wheel(int dy, int dx = 0) {
        QWheelEvent e(QPointF(100, 100), sv->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(dx, dy), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(sv, &e);
    }
};

}  // namespace

TEST_F(ScrollFixture, ASlowDragMovesWithThePointerAndStopsWithoutDeceleration) {
    sv->setContentSize({375, 2000});
    auto* child = new QWidget(sv->contentView());
    child->setGeometry(0, 300, 375, 50);
    uitest::Pointer ptr(&host);
    ptr.press({100, 400});
    for (int y = 390; y >= 200; y -= 10) {
        clock.advance(50);  // slow
        ptr.move({100, y});
    }
    // A rest before letting go, so the release carries no speed and no deceleration follows.
    clock.advance(200);
    ptr.release({100, 200});
    // The threshold term is zero: the whole 400 - 200 = 200 points count, including those spent
    // before the drag was recognised.
    EXPECT_DOUBLE_EQ(sv->contentOffset().y(), 200 - TouchRouter::kDragThreshold * 0);
    EXPECT_EQ(rec.events, QStringList({"willBeginDragging", "scroll", "didEndDragging"}));
    // The child sits at 300 in the content, so an offset of 200 shows it at 100 in the host.
    EXPECT_EQ(child->mapTo(&host, QPoint(0, 0)).y(), 100);
}

TEST_F(ScrollFixture, AFlickDeceleratesAndReportsTheEnd) {
    sv->setContentSize({375, 5000});
    uitest::Pointer ptr(&host);
    ptr.press({100, 500});
    // 50 points per 16 ms is about 3000 points a second, far above the 200 of the slow drag.
    ptr.move({100, 450});
    clock.advance(16);
    ptr.move({100, 400});
    clock.advance(16);
    ptr.release({100, 350});
    EXPECT_TRUE(sv->isDecelerating());
    const double atRelease = sv->contentOffset().y();
    clock.advance(1000);
    EXPECT_FALSE(sv->isDecelerating());
    EXPECT_GT(sv->contentOffset().y(), atRelease + 100);
    // "scroll" appears twice because other events separate the drag's movement from the
    // deceleration's.
    EXPECT_EQ(rec.events, QStringList({"willBeginDragging", "scroll", "didEndDragging(decelerate)", "willBeginDecelerating",
                                       "scroll", "didEndDecelerating"}));
}

TEST_F(ScrollFixture, PullingPastTheTopBouncesBackOnlyWhenBouncing) {
    sv->setContentSize({375, 2000});
    uitest::Pointer ptr(&host);
    clock.advance(100);
    ptr.press({100, 100});
    clock.advance(100);
    ptr.move({100, 200});
    clock.advance(100);
    ptr.move({100, 300});
    clock.advance(200);
    // The pull is 300 - 100 = 200 points, so half speed gives about -100; full speed would reach
    // -200 and fail the next check.
    EXPECT_LT(sv->contentOffset().y(), -50) << "the content follows at half speed past the edge";
    EXPECT_GT(sv->contentOffset().y(), -200);
    ptr.release({100, 300});
    clock.advance(400);
    EXPECT_DOUBLE_EQ(sv->contentOffset().y(), 0);
    // Springing back counts as decelerating, even after a release without speed.
    EXPECT_EQ(rec.events.last(), "didEndDecelerating");

    sv->setBounces(false);
    ptr.drag({100, 100}, {100, 300});
    EXPECT_DOUBLE_EQ(sv->contentOffset().y(), 0);

    // Insets widen the range: pull-to-refresh keeps a 60 point strip above the content.
    sv->setContentInset({0, 60, 0, 0});
    EXPECT_DOUBLE_EQ(sv->minimumContentOffset().y(), -60);
}

// A list that loads on a pull changes its insets or moves its content when the finger lets go;
// the bounce then settles from what the delegate left, not from what it saw at the release.
TEST_F(ScrollFixture, TheBounceAfterAReleaseSettlesFromWhatTheDelegateLeft) {
    struct Case {
        const char* name;
        std::function<void(ScrollView*)> onRelease;
        double settled;
    };
    const std::vector<Case> cases{
        {"nothing changed", [](ScrollView*) {}, 0},
        {"a loading strip kept above the rows", [](ScrollView* s) { s->setContentInset({0, 40, 0, 0}); }, -40},
        {"rows put above keep the former top row in place",
         [](ScrollView* s) {
             // 500 points of new rows go in above, and the offset moves by the same 500. A bounce
             // still heading for the old edge would end at 0 instead.
             s->setContentSize({375, 2500});
             s->setContentOffset({0, 500});
         },
         500},
    };
    struct Hooked : Recorder {
        std::function<void(ScrollView*)> onRelease;
        void scrollViewDidEndDragging(ScrollView* s, bool d) override {
            Recorder::scrollViewDidEndDragging(s, d);
            // Runs inside the view's own notification, before the bounce has settled; the view has
            // to read insets, size and offset again afterwards.
            onRelease(s);
        }
    };
    for (const Case& c : cases) {
        Hooked hooked;
        hooked.onRelease = c.onRelease;
        sv->setDelegate(&hooked);
        // The view is shared by all cases, so the insets, size and offset left by the previous one
        // are reset.
        sv->setContentInset({});
        sv->setContentSize({375, 2000});
        sv->setContentOffset({0, 0});
        uitest::Pointer ptr(&host);
        ptr.press({100, 100});
        for (int y = 120; y <= 300; y += 20) {
            clock.advance(30);  // quick enough to count as a flick down at the release
            ptr.move({100, y});
        }
        ptr.release({100, 300});
        clock.advance(1000);
        EXPECT_DOUBLE_EQ(sv->contentOffset().y(), c.settled) << c.name;
        EXPECT_FALSE(sv->isDecelerating()) << c.name;
        EXPECT_EQ(hooked.events.last(), "didEndDecelerating") << c.name;
        // The hooked delegate dies at the end of this pass, so the view must be given another one
        // first.
        sv->setDelegate(&rec);
    }
}

TEST_F(ScrollFixture, PagingSettlesOnAWholePageOnePageAtMost) {
    sv->setPagingEnabled(true);
    // Four pages rest at 0, 375, 750 and 1125.
    sv->setContentSize({375 * 4, 600});
    uitest::Pointer ptr(&host);
    // Slowly past half a page: the next page.
    ptr.press({300, 300});
    for (int x = 280; x >= 60; x -= 20) {
        clock.advance(40);
        ptr.move({x, 300});
    }
    clock.advance(100);
    ptr.release({60, 300});
    clock.advance(400);
    // 300 - 60 = 240 points is past half a page, 187.5, so distance alone turns it.
    EXPECT_DOUBLE_EQ(sv->contentOffset().x(), 375);
    // Slowly less than half: back where it was.
    ptr.press({300, 300});
    for (int x = 280; x >= 200; x -= 20) {
        clock.advance(40);
        ptr.move({x, 300});
    }
    clock.advance(100);
    ptr.release({200, 300});
    clock.advance(400);
    // Here the drag covers only 100 points, short of 187.5.
    EXPECT_DOUBLE_EQ(sv->contentOffset().x(), 375);
    // A quick flick, short as it is, turns the page.
    ptr.press({300, 300});
    ptr.move({280, 300});
    clock.advance(10);
    ptr.move({260, 300});
    clock.advance(10);
    ptr.release({240, 300});
    clock.advance(400);
    // Just 60 points of travel, but at 20 points per 10 ms: speed decides, and still turns a
    // single page.
    EXPECT_DOUBLE_EQ(sv->contentOffset().x(), 750);
    EXPECT_EQ(rec.events.last(), "didEndDecelerating");
}

TEST_F(ScrollFixture, ProgrammaticOffsetsAndTheWheel) {
    sv->setContentSize({375, 3000});
    sv->setContentOffset({0, 120});
    EXPECT_EQ(rec.events, QStringList({"scroll"}));
    rec.events.clear();
    sv->setContentOffset({0, 500}, true);
    clock.advance(400);
    EXPECT_DOUBLE_EQ(sv->contentOffset().y(), 500);
    // An animated move reports its end; the immediate one above gave only "scroll".
    EXPECT_EQ(rec.events, QStringList({"scroll", "didEndScrollingAnimation"}));

    wheel(-120);  // one notch down
    // One notch moves 48 points.
    EXPECT_DOUBLE_EQ(sv->contentOffset().y(), 548);
    sv->setContentOffset({0, 2390});
    wheel(-240);
    // Two notches would reach 2390 + 96 = 2486, but the limit is 3000 - 600 = 2400.
    EXPECT_DOUBLE_EQ(sv->contentOffset().y(), 2400) << "the wheel stops at the end";

    // A paging view turns one page per notch, with drag and deceleration events.
    sv->setContentOffset({0, 0});
    sv->setPagingEnabled(true);
    sv->setContentSize({375 * 3, 600});
    // Going back to offset 0 was itself a scroll, so the list is emptied before the notch.
    rec.events.clear();
    wheel(-120);
    clock.advance(400);
    // A vertical notch turns a horizontal page, as this content has no height to scroll.
    EXPECT_DOUBLE_EQ(sv->contentOffset().x(), 375);
    // No "scroll" comes between the two drag events: the wheel moves nothing by hand, and the page
    // turns wholly in the deceleration.
    EXPECT_EQ(rec.events, QStringList({"willBeginDragging", "didEndDragging(decelerate)", "willBeginDecelerating",
                                       "scroll", "didEndDecelerating"}));
}
