/*
 * Couples a row of tab items to a page view that shows one content per item. A selection made
 * through the bar runs the base selection, fits the bar's height to the content and then scrolls
 * the page view. A move of the page view comes back through the delegate methods, which pass it to
 * the items and the base selection. Items turn these selection steps into load, visible and hidden
 * calls on their content, which they delete in their destructor unless it was released.
 */
#include "uikit/SNPageBar.h"

#include "uikit/PNFrameTransform.h"

// --- SNPageBarContent ---

SNPageBarItem* SNPageBarContent::barItem() const { return qobject_cast<SNPageBarItem*>(tabBarItem()); }

// --- SNPageBarItem ---

SNPageBarItem::~SNPageBarItem() { delete content_.data(); }

// Setting the content already held returns early, so it is not taken away. Null just leaves the
// item without content.
void SNPageBarItem::setContentView(SNPageBarContent* content) {
    if (content == content_) return;
    PNPageContentView::takeAway(content_, true);
    content_ = content;
    if (content) content->setTabBarItem(this);
}

// content_ is cleared so that the item's destructor no longer deletes what the caller now holds.
// Returns null if there was no content.
SNPageBarContent* SNPageBarItem::releaseContentView() {
    SNPageBarContent* content = content_;
    content_ = nullptr;
    if (content) {
        PNPageContentView::takeAway(content, false);
        content->setTabBarItem(nullptr);
    }
    return content;
}

// content_ keeps its pointer here, so the item still owns the content afterwards.
void SNPageBarItem::removeFromSuperview() {
    PNTabBarItem::removeFromSuperview();
    PNPageContentView::takeAway(content_, false);
}

// An item already selected returns at once, which spares its content a second viewWillVisible().
// Loading comes first, so the content is asked to load before it is told that it will be seen.
void SNPageBarItem::selectedWill() {
    if (status() == kSelected) return;
    PNTabBarItem::selectedWill();
    if (!content_) return;
    content_->loadIfNeeded();
    content_->viewWillVisible();
}

void SNPageBarItem::selectedDid() {
    PNTabBarItem::selectedDid();
    if (content_) content_->viewDidVisible();
}

void SNPageBarItem::unselectedWill() {
    if (status() == kUnselected) return;
    PNTabBarItem::unselectedWill();
    if (content_) content_->viewWillHidden();
}

void SNPageBarItem::unselectedDid() {
    PNTabBarItem::unselectedDid();
    if (content_) content_->viewDidHidden();
}

// --- SNPageBar ---

SNPageBar::SNPageBar(const QRectF& frame, QWidget* parent) : PNTabBar(frame, parent) {
    pageView_ = new PNPageView(QRectF(0, tabBarHeight(), frame.width(), 0), this);
    pageView_->setDelegate(this);
}

// Gives null for an index out of range or an item of another type, so callers test the result.
SNPageBarItem* SNPageBar::itemAt(qint64 index) const {
    if (index < 0 || index >= qint64(items().size())) return nullptr;
    return qobject_cast<SNPageBarItem*>(items()[size_t(index)]);
}

void SNPageBar::placePageView() {
    if (!pageView_) return;
    PNView::setFrame(pageView_, QRectF(0, tabBarHeight(), PNView::width(this),
                                       PNView::height(this) - tabBarHeight()));
}

// The page view is placed here as well because Qt holds back resize events while a widget is
// hidden.
void SNPageBar::setFrame(const QRectF& frame) {
    PNView::setFrame(this, frame);
    placePageView();
}

void SNPageBar::resizeEvent(QResizeEvent* e) {
    PNTabBar::resizeEvent(e);
    placePageView();
}

void SNPageBar::relayout() {
    PNTabBar::relayout();
    pageView_->reloadData();
}

// Only the height changes. A 44-point row with a 600-point content makes the bar 644 high, and
// placePageView() takes the 44 off again for the page view. Without an item or content only the
// row's height remains.
void SNPageBar::setHeightForItemAt(qint64 index) {
    double h = tabBarHeight();
    if (SNPageBarItem* item = itemAt(index))
        if (item->contentView()) h += PNView::height(item->contentView());
    QRectF f = PNView::frame(this);
    f.setHeight(h);
    setFrame(f);
}

void SNPageBar::updateContentFrame() { setHeightForItemAt(selectedIndex()); }

void SNPageBar::selectItemWithIndex(qint64 index, bool animated, bool force) {
    PNTabBar::selectItemWithIndex(index, animated, force);
    setHeightForItemAt(index);
    pageView_->scrollToPageAtIndex(index, animated);
}

// An item without content counts as a page too, so pageViewViewAtindex() can return null for an
// index below this number.
std::optional<qint64> SNPageBar::pageViewForPageNumbers(PNPageView*) { return qint64(items().size()); }

QWidget* SNPageBar::pageViewViewAtindex(PNPageView*, qint64 index) {
    SNPageBarItem* item = itemAt(index);
    return item ? item->contentView() : nullptr;
}

void SNPageBar::pageViewWillScrollWithIndex(PNPageView*, qint64 index) {
    if (SNPageBarItem* item = itemAt(index)) item->selectedWill();
}

void SNPageBar::pageViewUnWillScrollWithIndex(PNPageView*, qint64 index) {
    if (SNPageBarItem* item = itemAt(index)) item->unselectedWill();
}

void SNPageBar::pageViewDidScrollWithIndex(PNPageView*, qint64 index) {
    // The base selection: the page view is already where it should be.
    PNTabBar::selectItemWithIndex(index, true, false);
}
