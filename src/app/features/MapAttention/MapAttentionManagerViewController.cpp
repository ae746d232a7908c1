/*
 * Shows one of several list pages below a tab bar and keeps bar, page and index in step. A swipe
 * reported by a page goes through swiped() to scrollToIndex(), which moves the bar and then the
 * page; a tap on the bar arrives in PNTabBarDidSelectItem(). Both ways end in
 * transitionToViewControllerByIndex(), which does nothing when the page is already shown, so the
 * two may overlap. tabs_ and pages_ must keep the same order, since one index serves both.
 */
#include "MapAttentionManagerViewController.h"

#include <algorithm>

#include "AttentionPages.h"
#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNHexColor.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNViewExtensions.h"

MapAttentionManagerViewController::MapAttentionManagerViewController(QObject* parent) : BaseViewController(parent) {}

void MapAttentionManagerViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    attachLeftBackButton();
    setTitle(QStringLiteral("关注人员列表"));
    view()->setAutoFillBackground(true);
    QPalette pal = view()->palette();
    pal.setColor(QPalette::Window, QColor(240, 240, 240));
    view()->setPalette(pal);
    const double w = viewWidth();
    // Filled before anything else uses an index: swiped() and scrollToIndex() take their upper
    // bound from this list.
    tabs_ = {QStringLiteral("我关注的"), QStringLiteral("关注我的"), QStringLiteral("已解除的")};

    tabBar_ = new PNTabBar(QRectF(0, 0, w, kTabHeight), view());
    tabBar_->setAutoFillBackground(true);
    QPalette white = tabBar_->palette();
    white.setColor(QPalette::Window, Qt::white);
    tabBar_->setPalette(white);
    for (const QString& title : tabs_) tabBar_->addItem(new PNTabBarItem(title));
    tabBar_->setTipLineWidth(3);
    tabBar_->setDelegate(this);
    tabBar_->layoutSubviews();
    tabBar_->show();
    // The 2 high line fills the space between the bar's end at 39 and the content's top at 41.
    PNView::attachLine(view(), QRectF(0, kTabHeight, w, 2), PNHexColor::colorWithHexString(PNColor::c()->pn_common()));

    content_ = new QWidget(view());
    PNView::setFrame(content_, QRectF(0, kContentTop, w, viewHeight() - kContentTop));
    content_->show();
    const auto swipe = platform::guard(this, [this](const QVariantMap& s) {
        swiped(s);
    });
    pages_ = {new AttentionViewController, new AttentionedViewController, new DisbandViewController};
    for (AttentionListPage* p : pages_) {
        p->swipTapedCallback = swipe;
        addChildViewController(p);
    }
    // The first page is put in place by hand, because the transition needs a current page to take
    // away. The scrollToIndex(0) below then finds this page already shown and only has the bar
    // select its tab.
    current_ = 0;
    currentVC_ = pages_.first();
    QWidget* first = currentVC_->view();
    first->setParent(content_);
    first->setGeometry(content_->rect());
    if (currentVC_->tableView()) currentVC_->tableView()->setGeometry(content_->rect());
    first->show();
    scrollToIndex(0);
}

AttentionListPage* MapAttentionManagerViewController::page(int index) const { return pages_.value(index); }

QList<platform::ViewController*> MapAttentionManagerViewController::appearanceChildren() const {
    // Empty until viewDidLoad() has chosen a page; after that the hidden pages are left out.
    if (!currentVC_) return {};
    return {currentVC_};
}

void MapAttentionManagerViewController::swiped(const QVariantMap& swipe) {
    const qint64 index = swipe.value(QStringLiteral("index")).toLongLong();
    const int direction = swipe.value(QStringLiteral("direction")).toInt();
    // From index 1 a left swipe (2) gives 2 and a right swipe (1) gives 0. From index 2 a left
    // swipe gives 3, which the range test drops, so the pages don't wrap around.
    const qint64 next = direction == 1 ? index - 1 : direction == 2 ? index + 1 : index;
    if (next >= 0 && next < tabs_.size()) scrollToIndex(next);
}

void MapAttentionManagerViewController::scrollToIndex(qint64 index) {
    if (index < 0 || index >= tabs_.size()) return;
    // The layouted() test lets the call reach a bar that is not laid out yet even when it already
    // holds this index. If the bar reports the selection to its delegate, the page has changed by
    // the time the next line runs, and that line does nothing.
    if (tabBar_->selectedIndex() != index || !tabBar_->layouted()) tabBar_->selectItemWithIndex(index, true, true);
    transitionToViewControllerByIndex(index);
    current_ = index;
}

void MapAttentionManagerViewController::PNTabBarDidSelectItem(PNTabBar* bar, PNTabBarItem* item) {
    const auto& items = bar->items();
    const auto it = std::find(items.begin(), items.end(), item);
    if (it == items.end()) return;
    const qint64 index = it - items.begin();
    if (index == current_) return;
    transitionToViewControllerByIndex(index);
    current_ = index;
}

void MapAttentionManagerViewController::transitionToViewControllerByIndex(qint64 index) {
    // value() answers null for an index outside the list, which the next line turns into no
    // change.
    AttentionListPage* next = pages_.value(int(index));
    if (!next || next == currentVC_) return;
    AttentionListPage* old = currentVC_;
    // Read once, so that each begin call below gets its matching end call.
    const bool onScreen = isOnScreen();
    if (onScreen) {
        old->beginAppearanceTransition(false, false);
        next->beginAppearanceTransition(true, false);
    }
    QWidget* page = next->view();
    page->setParent(content_);
    page->setGeometry(content_->rect());
    if (next->tableView()) next->tableView()->setGeometry(content_->rect());
    // setParent() leaves a widget hidden, so show() is needed on every change of page. The old
    // page is hidden only afterwards, so the content area is not left empty in between.
    page->show();
    old->view()->hide();
    currentVC_ = next;
    if (onScreen) {
        old->endAppearanceTransition();
        next->endAppearanceTransition();
    }
    // The arrow keys that switch pages are handled on the page, so it needs the keyboard focus.
    page->setFocus();
}
