// Page view sequencing from scripted scroll events, the tab bar's layout and selection, and the
// two paged tab bars.
#include <QtWidgets/QLabel>

#include "uikit/PNFrameTransform.h"
#include "KitTestSupport.h"
#include "uikit/PNPageTabBar.h"
#include "uikit/PNPageView.h"
#include "uikit/PNTabBar.h"
#include "uikit/SNPageBar.h"
#include "ui/Control.h"

namespace {

class RecordingPages : public PNPageViewDelegate {
public:
    explicit RecordingPages(qint64 count) : count(count) {}
    std::optional<qint64> pageViewForPageNumbers(PNPageView*) override { return count; }
    QWidget* pageViewViewAtindex(PNPageView*, qint64 index) override {
        ++asked[index];
        return kittest::page(300, 100);
    }
    void pageViewWillScrollWithIndex(PNPageView*, qint64 i) override { log << QStringLiteral("will%1").arg(i); }
    void pageViewUnWillScrollWithIndex(PNPageView*, qint64 i) override { log << QStringLiteral("un%1").arg(i); }
    void pageViewDidScrollWithIndex(PNPageView*, qint64 i) override { log << QStringLiteral("did%1").arg(i); }

    qint64 count;
    QStringList log;
    QHash<qint64, int> asked;
};

// A drag as the scroll view reports it: begin, the offsets passed, then the settling.
void drag(PNPageView& pv, std::initializer_list<double> xs) {
    pv.scrollViewWillBeginDragging(pv.scrollView());
    for (double x : xs) pv.scrollView()->setContentOffset(QPointF(x, 0));
    pv.scrollViewDidEndDecelerating(pv.scrollView());
}

TEST(PageView, SwipesAnnounceThenSettleOrWithdraw) {
    RecordingPages d(3);
    PNPageView pv(QRectF(0, 0, 300, 200));
    pv.setDelegate(&d);
    pv.reloadData();
    ASSERT_EQ(pv.pageCount(), 3);

    drag(pv, {60, 200, 300});
    EXPECT_EQ(d.log, (QStringList{"will1", "did1"}));
    EXPECT_EQ(pv.currentIndex(), 1);
    EXPECT_EQ(pv.willScrollToIndex(), -1);

    d.log.clear();
    drag(pv, {360, 300});  // toward page 2, then back
    EXPECT_EQ(d.log, (QStringList{"will2", "un2"}));
    EXPECT_EQ(pv.currentIndex(), 1);

    // Three pages are never dropped: the cache never reaches four.
    drag(pv, {400, 600});
    EXPECT_EQ(pv.cachedPages(), (QList<qint64>{0, 1, 2}));
    for (qint64 i = 0; i < 3; ++i) EXPECT_EQ(d.asked.value(i), 1) << i;
    // A delegate page keeps its own height at the top of its slot.
    EXPECT_EQ(PNView::frame(pv.cachedPage(2)), QRectF(600, 0, 300, 100));
}

TEST(PageView, FarPagesAreDroppedOnceFourAreCached) {
    RecordingPages d(6);
    PNPageView pv(QRectF(0, 0, 300, 200));
    pv.setDelegate(&d);
    pv.reloadData();
    for (int i = 1; i <= 4; ++i) drag(pv, {i * 300.0 - 200, i * 300.0});
    EXPECT_EQ(pv.currentIndex(), 4);
    EXPECT_FALSE(pv.cachedPages().contains(0));
    EXPECT_TRUE(pv.cachedPages().contains(4));
}

TEST(PageView, ScrollRequestsAndCountRules) {
    RecordingPages d(3);
    PNPageView pv(QRectF(0, 0, 300, 200));
    pv.setDelegate(&d);
    pv.scrollToPageAtIndex(0, false);  // loads first; the current index sends nothing
    EXPECT_TRUE(pv.loaded());
    EXPECT_TRUE(d.log.isEmpty());
    pv.scrollToPageAtIndex(3, false);  // not endless: the count itself is refused
    EXPECT_TRUE(d.log.isEmpty());
    pv.scrollToPageAtIndex(2, false);
    EXPECT_TRUE(d.log.contains("did2"));
    EXPECT_EQ(pv.currentIndex(), 2);

    // Fewer pages than the current index: the view stays on the last page there is.
    d.count = 1;
    pv.reloadData();
    EXPECT_EQ(pv.currentIndex(), 0);
    EXPECT_EQ(pv.cachedPages(), (QList<qint64>{0}));
    d.count = 0;
    pv.reloadData();
    EXPECT_EQ(pv.currentIndex(), 0);
    EXPECT_TRUE(pv.cachedPages().isEmpty());

    // A delegate that does not answer the count leaves it at 0: every request is ignored.
    PNPageViewDelegate silent;
    PNPageView empty(QRectF(0, 0, 300, 200));
    empty.setDelegate(&silent);
    empty.scrollToPageAtIndex(1, false);
    EXPECT_EQ(empty.pageCount(), 0);
    EXPECT_EQ(empty.currentIndex(), 0);
}

TEST(PageView, EndlessModeWrapsBothWays) {
    testsupport::VirtualClock clock;
    RecordingPages d(3);
    PNPageView pv(QRectF(0, 0, 300, 200));
    pv.setRepeatScroll(true);
    pv.setDelegate(&d);
    pv.reloadData();
    EXPECT_EQ(pv.scrollView()->contentSize().width(), 1500);
    pv.scrollToPageAtIndex(2, false);
    d.log.clear();

    // Forward from the last page: the extra slot shows page 0, then the view sits on its slot.
    pv.scrollToPageAtIndex(3, true);
    EXPECT_TRUE(d.log.contains("did0"));
    EXPECT_EQ(pv.currentIndex(), 0);
    clock.advance(1000);
    EXPECT_EQ(pv.scrollView()->contentOffset().x(), 300);

    // Backward from page 0 lands on the last page.
    d.log.clear();
    drag(pv, {200, 0});
    EXPECT_EQ(pv.currentIndex(), 2);
    EXPECT_TRUE(d.log.contains("did2"));
    EXPECT_EQ(pv.scrollView()->contentOffset().x(), 900);
}

class RecordingBar : public PNTabBarDelegate {
public:
    void PNTabBarDidSelectItem(PNTabBar* bar, PNTabBarItem* item) override { log << "select:" + name(bar, item); }
    void PNTabBarDidDeselectItem(PNTabBar* bar, PNTabBarItem* item) override { log << "deselect:" + name(bar, item); }
    void PNTabBarDidClickItem(PNTabBar* bar, PNTabBarItem* item) override { log << "click:" + name(bar, item); }
    static QString name(PNTabBar*, PNTabBarItem* item) { return item->titleLabel()->text(); }
    QStringList log;
};

TEST(TabBar, LayoutSharesTheFreeWidth) {
    PNTabBar bar(QRectF(0, 0, 320, 44));
    auto* b = new PNTabBarItem(QStringLiteral("B"));
    b->setFixedWidth(80);
    bar.addItem(new PNTabBarItem(QStringLiteral("A")));
    bar.addItem(b);
    bar.addItem(new PNTabBarItem(QStringLiteral("C")));
    EXPECT_FALSE(bar.layouted());
    bar.layoutSubviews();
    ASSERT_TRUE(bar.layouted());
    EXPECT_EQ(PNView::frame(bar.items()[0]), QRectF(0, 0, 120, 44));
    EXPECT_EQ(PNView::frame(bar.items()[1]), QRectF(120, 0, 80, 44));
    EXPECT_EQ(PNView::frame(bar.items()[2]), QRectF(200, 0, 120, 44));
    EXPECT_EQ(PNView::frame(bar.selectionLine()), QRectF(0, 40, 120, 4));

    PNTabBar fixed(QRectF(0, 0, 320, 44));
    for (double w : {50.0, 60.0}) {
        auto* item = new PNTabBarItem(QStringLiteral("x"));
        item->setFixedWidth(w);
        fixed.addItem(item);
    }
    fixed.items()[1]->setIsAllowSelected(false);
    fixed.layoutSubviews();
    EXPECT_EQ(PNView::frame(fixed.items()[1]), QRectF(50, 0, 60, 44));
    // One selectable item: no selection line.
    EXPECT_TRUE(fixed.selectionLine()->isHidden());
}

TEST(TabBar, SelectionOrderAndAnimatedSlide) {
    testsupport::VirtualClock clock;
    RecordingBar d;
    QStringList hooks;
    class Hooked : public PNTabBarItem {
    public:
        Hooked(const QString& t, QStringList* log) : PNTabBarItem(t), log_(log) {}
        void selectedDid() override { *log_ << "selectedDid:" + titleLabel()->text(); }
        void unselectedDid() override { *log_ << "unselectedDid:" + titleLabel()->text(); }
        QStringList* log_;
    };
    PNTabBar bar(QRectF(0, 0, 300, 44));
    bar.setDelegate(&d);
    for (const char* t : {"A", "B", "C"}) bar.addItem(new Hooked(QString::fromLatin1(t), &hooks));
    bar.layoutSubviews();
    d.log.clear();
    hooks.clear();

    bar.selectItemWithIndex(2, true, false);
    EXPECT_EQ(d.log, (QStringList{"deselect:A", "select:C"}));
    EXPECT_EQ(bar.items()[2]->status(), PNTabBarItem::kSelected);
    EXPECT_TRUE(hooks.isEmpty());  // the did hooks wait for the slide
    clock.advance(PNTabBar::kSlideMs + 50);
    EXPECT_EQ(hooks, (QStringList{"unselectedDid:A", "selectedDid:C"}));
    EXPECT_EQ(PNView::frame(bar.selectionLine()).x(), 200);

    // Tapping the selected item again does nothing.
    d.log.clear();
    bar.selectItemWithIndex(2, true, false);
    EXPECT_TRUE(d.log.isEmpty());
}

TEST(TabBar, InsertRemoveAndActionItems) {
    RecordingBar d;
    PNTabBar bar(QRectF(0, 0, 300, 44));
    bar.setDelegate(&d);
    bar.addItem(new PNTabBarItem(QStringLiteral("A")));
    bar.addItem(new PNTabBarItem(QStringLiteral("B")));
    bar.layoutSubviews();
    bar.selectItemWithIndex(1, false, false);

    // Inserting before the selected item keeps the same item selected.
    bar.addItem(new PNTabBarItem(QStringLiteral("Z")), 0);
    EXPECT_EQ(bar.selectedIndex(), 2);
    EXPECT_EQ(d.log.last(), "select:B");
    bar.addItem(new PNTabBarItem(QStringLiteral("end")), 99);
    EXPECT_EQ(bar.items().size(), 4u);
    EXPECT_EQ(bar.selectedIndex(), 2);

    // Removing the selected last item selects the new last item.
    bar.selectItemWithIndex(3, false, false);
    bar.removeItemAtIndex(3);
    EXPECT_EQ(bar.selectedIndex(), 2);
    bar.removeItemAtIndex(7);  // beyond the count: ignored
    EXPECT_EQ(bar.items().size(), 3u);

    // An action item fires and never takes the selection.
    unsigned seenStatus = 99;
    auto* action = new PNTabBarItem(QStringLiteral("act"), [&](PNTabBarItem* i) { seenStatus = i->status(); });
    action->setIsAllowSelected(false);
    bar.addItem(action);
    d.log.clear();
    bar.buttonAt(3)->sendActions(platform::ControlEventFlag::TouchDown);
    EXPECT_TRUE(action->isTitleHighlighted());
    bar.buttonAt(3)->sendActions(platform::ControlEventFlag::TouchUpInside);
    EXPECT_EQ(seenStatus, PNTabBarItem::kClicked);
    EXPECT_EQ(d.log, (QStringList{"click:act"}));
    EXPECT_FALSE(action->isTitleHighlighted());
    EXPECT_EQ(bar.selectedIndex(), 2);
}

class CountingContent : public PNPageTabBarContent {
public:
    using PNPageTabBarContent::PNPageTabBarContent;
    void viewLoaded() override {
        PNPageTabBarContent::viewLoaded();
        ++loads;
    }
    int loads = 0;
};

TEST(PageTabBar, HeightFollowsTheSelectedContent) {
    PNPageTabBar bar(QRectF(0, 0, 320, 40));
    auto* withContent = new PNPageTabBarItem(QStringLiteral("A"));
    auto* content = new CountingContent();
    content->setGeometry(0, 0, 320, 200);
    withContent->setContentView(content);
    auto* bare = new PNPageTabBarItem(QStringLiteral("B"));
    auto* third = new PNPageTabBarItem(QStringLiteral("C"));
    bar.addItem(withContent);
    bar.addItem(bare);
    bar.addItem(third);
    bar.layoutSubviews();
    EXPECT_EQ(PNView::height(&bar), 240);
    EXPECT_EQ(PNView::position(content), QPointF(0, 40));
    EXPECT_EQ(content->loads, 1);
    EXPECT_FALSE(content->isHidden());

    bar.selectItemWithIndex(1, false, false);
    EXPECT_EQ(PNView::height(&bar), 40);
    EXPECT_TRUE(content->isHidden());

    // A content given to an unselected item comes hidden, under the row.
    auto* late = new CountingContent();
    late->setGeometry(0, 0, 320, 120);
    third->setContentView(late);
    EXPECT_TRUE(late->isHidden());
    EXPECT_EQ(late->parentWidget(), &bar);
    EXPECT_EQ(PNView::position(late), QPointF(0, 40));
    EXPECT_EQ(late->loads, 0);

    // A selected content that resizes itself resizes the bar; an unselected one does not.
    late->setFrame(QRectF(0, 40, 320, 150));
    EXPECT_EQ(PNView::height(&bar), 40);
    bar.selectItemWithIndex(2, false, false);
    EXPECT_EQ(PNView::height(&bar), 190);
    late->setFrame(QRectF(0, 40, 320, 90));
    EXPECT_EQ(PNView::height(&bar), 130);

    // Swipes: left from the last item does nothing; right goes back only to a selectable item.
    bar.swipeLeft();
    EXPECT_EQ(bar.selectedIndex(), 2);
    bare->setIsAllowSelected(false);
    bar.swipeRight();
    EXPECT_EQ(bar.selectedIndex(), 2);
    bare->setIsAllowSelected(true);
    bar.swipeRight();
    EXPECT_EQ(bar.selectedIndex(), 1);
}

class SNCounting : public SNPageBarContent {
public:
    using SNPageBarContent::SNPageBarContent;
    void viewLoaded() override {
        SNPageBarContent::viewLoaded();
        ++loads;
    }
    void viewWillHidden() override { ++willHide; }
    int loads = 0;
    int willHide = 0;
};

TEST(SNPageBar, DragAndTapsLoadEachPageOnce) {
    testsupport::VirtualClock clock;
    SNPageBar bar(QRectF(0, 0, 300, 40));
    std::vector<SNCounting*> contents;
    for (const char* t : {"A", "B", "C"}) {
        auto* item = new SNPageBarItem(QString::fromLatin1(t));
        auto* c = new SNCounting();
        c->setGeometry(0, 0, 300, 200);
        item->setContentView(c);
        contents.push_back(c);
        bar.addItem(item);
    }
    bar.layoutSubviews();
    EXPECT_EQ(PNView::height(&bar), 240);
    EXPECT_EQ(PNView::frame(bar.pageView()), QRectF(0, 40, 300, 200));
    EXPECT_EQ(contents[0]->loads, 1);
    EXPECT_EQ(contents[1]->loads, 0);

    // A drag toward page 1 loads and marks it; settling selects it through the base selection.
    PNPageView& pv = *bar.pageView();
    pv.scrollViewWillBeginDragging(pv.scrollView());
    pv.scrollView()->setContentOffset(QPointF(80, 0));
    EXPECT_EQ(contents[1]->loads, 1);
    EXPECT_EQ(bar.items()[1]->status(), PNTabBarItem::kSelected);
    pv.scrollView()->setContentOffset(QPointF(300, 0));
    pv.scrollViewDidEndDecelerating(pv.scrollView());
    EXPECT_EQ(bar.selectedIndex(), 1);
    EXPECT_EQ(bar.items()[0]->status(), PNTabBarItem::kUnselected);
    clock.advance(400);
    EXPECT_TRUE(contents[1]->isViewVisible());
    EXPECT_FALSE(contents[0]->isViewVisible());

    // A drag that turns back withdraws page 2.
    pv.scrollViewWillBeginDragging(pv.scrollView());
    pv.scrollView()->setContentOffset(QPointF(360, 0));
    pv.scrollView()->setContentOffset(QPointF(300, 0));
    pv.scrollViewDidEndDecelerating(pv.scrollView());
    EXPECT_EQ(contents[2]->loads, 1);
    EXPECT_EQ(contents[2]->willHide, 1);
    EXPECT_EQ(bar.items()[2]->status(), PNTabBarItem::kUnselected);

    // A tap scrolls the page view; nothing is loaded twice.
    bar.selectItemWithIndex(2, true, false);
    clock.advance(1000);
    EXPECT_EQ(pv.currentIndex(), 2);
    bar.selectItemWithIndex(0, false, false);
    for (auto* c : contents) EXPECT_EQ(c->loads, 1);

    // After relayout the page view asks again for all pages.
    bar.relayout();
    EXPECT_EQ(pv.cachedPages().size(), 1);
}

}  // namespace
