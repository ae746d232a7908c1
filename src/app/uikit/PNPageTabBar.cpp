/*
 * Keeps the contents of a tab bar's items inside the bar and makes the bar's height follow the
 * selected one. Selecting an item sizes the bar here, while the item's will and did callbacks show
 * or hide its content and pass the news on to it. Size changes travel the other way: a content
 * reports to its item's bar, which measures again. Contents can be set before or after an item
 * joins a bar, so both paths attach the content and its swipes.
 */
#include "uikit/PNPageTabBar.h"

#include "foundation/Guard.h"
#include "uikit/PNFrameTransform.h"
#include "ui/Gesture.h"

namespace {
constexpr const char* kSwipesAttached = "pn_page_swipes";
}

// Hiding comes first because a visible widget that loses its parent could otherwise flash up as a
// window of its own. With destroy, deletion waits for the event loop, so a content may be replaced
// from inside one of its own handlers. Null is ignored.
void PNPageContentView::takeAway(QWidget* content, bool destroy) {
    if (!content) return;
    content->hide();
    content->setParent(nullptr);
    if (destroy) content->deleteLater();
}

// --- PNPageTabBarContent ---

PNPageTabBarItem* PNPageTabBarContent::barItem() const {
    return qobject_cast<PNPageTabBarItem*>(tabBarItem());
}

// A content that is not selected may change size freely; the bar measures it when its item is
// selected.
void PNPageTabBarContent::notifyBar() {
    PNPageTabBarItem* item = barItem();
    if (!item || item->status() != PNTabBarItem::kSelected) return;
    if (auto* bar = qobject_cast<PNPageTabBar*>(item->tabBar())) bar->updateContentFrame();
}

// Notifies directly as well as through resizeEvent, because Qt holds back the resize event of a
// hidden widget until it is shown. A second notification just sets the same height again.
void PNPageTabBarContent::setFrame(const QRectF& frame) {
    PNView::setFrame(this, frame);
    notifyBar();
}

void PNPageTabBarContent::resizeEvent(QResizeEvent* e) {
    PNPageContentView::resizeEvent(e);
    notifyBar();
}

// --- PNPageTabBarItem ---

PNPageTabBarItem::~PNPageTabBarItem() {
    // The item owns its content wherever the content is placed.
    delete content_.data();
}

// Null removes the current content and destroys it. The back pointer is set before the content is
// attached or shown, since a resize event from either step reaches notifyBar, which needs it to
// find the bar.
void PNPageTabBarItem::setContentView(PNPageTabBarContent* content) {
    if (content == content_) return;
    PNPageContentView::takeAway(content_, true);
    content_ = content;
    if (!content) return;
    content->setTabBarItem(this);
    content->setVisible(false);
    if (tabBar()) attachContent();
    if (status() == kSelected) content->show();
    if (auto* bar = qobject_cast<PNPageTabBar*>(tabBar())) bar->attachSwipes(content);
}

void PNPageTabBarItem::attachContent() {
    if (!content_ || !tabBar()) return;
    // Qt hides a widget when its parent changes, so visibility is worked out from the item's
    // status and applied again at the end. Lowering the content keeps it beneath the items in the
    // bar.
    const bool shown = status() == kSelected;
    content_->setParent(tabBar());
    content_->lower();
    placeContent();
    content_->setVisible(shown);
}

void PNPageTabBarItem::setTabBar(PNTabBar* bar) {
    PNTabBarItem::setTabBar(bar);
    attachContent();
}

// The position is in the bar's coordinates: under an item 44 high the content starts at (0, 44).
// It depends on the item's height, so resizing, moving and relayout all come back here.
void PNPageTabBarItem::placeContent() {
    if (content_) PNView::setPosition(content_, QPointF(0, PNView::height(this)));
}

// The content is detached but kept, so an item added to a bar again brings it back through
// setTabBar.
void PNPageTabBarItem::removeFromSuperview() {
    PNTabBarItem::removeFromSuperview();
    PNPageContentView::takeAway(content_, false);
}

void PNPageTabBarItem::resizeEvent(QResizeEvent* e) {
    PNTabBarItem::resizeEvent(e);
    placeContent();
}

void PNPageTabBarItem::moveEvent(QMoveEvent* e) {
    PNTabBarItem::moveEvent(e);
    placeContent();
}

// Loading comes before viewWillVisible, so that hook can count on viewLoaded having run, even on
// the first selection.
void PNPageTabBarItem::selectedWill() {
    PNTabBarItem::selectedWill();
    if (!content_) return;
    content_->show();
    content_->loadIfNeeded();
    content_->viewWillVisible();
}

void PNPageTabBarItem::selectedDid() {
    PNTabBarItem::selectedDid();
    if (!content_) return;
    content_->show();
    content_->viewDidVisible();
}

// The content is already hidden when viewWillHidden reaches it.
void PNPageTabBarItem::unselectedWill() {
    PNTabBarItem::unselectedWill();
    if (!content_) return;
    content_->hide();
    content_->viewWillHidden();
}

void PNPageTabBarItem::unselectedDid() {
    PNTabBarItem::unselectedDid();
    if (!content_) return;
    content_->hide();
    content_->viewDidHidden();
}

// --- PNPageTabBar ---

void PNPageTabBar::addItem(PNTabBarItem* item, qsizetype index) {
    // Covers a content set before its item was added; setContentView covers the opposite order.
    PNTabBar::addItem(item, index);
    if (auto* pageItem = qobject_cast<PNPageTabBarItem*>(item))
        if (pageItem->contentView()) attachSwipes(pageItem->contentView());
}

// The mark is a property on the content itself, so the two callers cannot give it a second pair of
// recognisers, which would move two tabs per swipe.
void PNPageTabBar::attachSwipes(QWidget* content) {
    if (!content || content->property(kSwipesAttached).toBool()) return;
    content->setProperty(kSwipesAttached, true);
    auto* left = new platform::SwipeGestureRecognizer(content, platform::guard(this, [this](platform::GestureRecognizer&) {
        swipeLeft();
    }));
    left->setDirection(platform::SwipeGestureRecognizer::Left);
    auto* right = new platform::SwipeGestureRecognizer(content, platform::guard(this, [this](platform::GestureRecognizer&) {
        swipeRight();
    }));
    right->setDirection(platform::SwipeGestureRecognizer::Right);
}

// Moves one tab forward and stops at the end: with 3 items and index 2 selected, n is 3 and
// nothing happens. A neighbour that may not be selected blocks the swipe; it is not skipped.
void PNPageTabBar::swipeLeft() {
    const qint64 n = selectedIndex() + 1;
    if (n < qint64(items().size()) && items()[size_t(n)]->isAllowSelected())
        selectItemWithIndex(n, true, false);
}

void PNPageTabBar::swipeRight() {
    const qint64 p = selectedIndex() - 1;
    if (p >= 0 && p < qint64(items().size()) && items()[size_t(p)]->isAllowSelected())
        selectItemWithIndex(p, true, false);
}

// A row of 44 with a content of 300 gives 344. An index out of range, or an item without content,
// leaves the row height alone.
void PNPageTabBar::setHeightForItemAt(qint64 index) {
    double h = tabBarHeight();
    if (index >= 0 && index < qint64(items().size()))
        if (auto* item = qobject_cast<PNPageTabBarItem*>(items()[size_t(index)]))
            if (item->contentView()) h += PNView::height(item->contentView());
    PNView::setHeight(this, h);
}

void PNPageTabBar::selectItemWithIndex(qint64 index, bool animated, bool force) {
    PNTabBar::selectItemWithIndex(index, animated, force);
    setHeightForItemAt(index);
}

void PNPageTabBar::updateContentFrame() { setHeightForItemAt(selectedIndex()); }

void PNPageTabBar::relayout() {
    // The base lays out the items first, because each content's place is taken from its item's
    // height.
    PNTabBar::relayout();
    for (auto* item : items())
        if (auto* pageItem = qobject_cast<PNPageTabBarItem*>(item)) pageItem->placeContent();
}
