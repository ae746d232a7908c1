/*
 * Shows a stack of screens one at a time under a shared top bar and slides between them. Push, pop
 * and setViewControllers change stack_ and then call transition, which places the new screen,
 * points the bar at its NavigationItem, and runs one closing step either at once or after the
 * slide. A drag from the left edge follows its own path, dragBegan, dragMoved, dragEnded, and
 * changes stack_ only when the drag completes. Both paths share transition_, which is set while a
 * slide runs and keeps layout and new drags away. Before the view is loaded only the stack
 * changes; loadView then places whatever is on top.
 */
#include "NavigationController.h"

#include <QtCore/QEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QLabel>

#include <cmath>

#include "Animation.h"
#include "Button.h"
#include "TabBarController.h"
#include "Window.h"
#include "foundation/Clock.h"
#include "foundation/Guard.h"
#include "LabelElision.h"

namespace platform {

namespace {
constexpr int kSlideMs = 300;
constexpr int kEdgeWidth = 20;
constexpr int kItemMargin = 10;
constexpr int kItemSpacing = 6;

// The pixmap is sized in pixels but drawn in points: at dpr 2 it holds 26 x 42 pixels, and because
// the ratio is set before the painter opens, the path still uses 13 x 21 coordinates.
QPixmap chevron(const QColor& c, qreal dpr) {
    QPixmap p(QSize(13, 21) * dpr);
    p.setDevicePixelRatio(dpr);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(c, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath path;
    path.moveTo(11, 1.5);
    path.lineTo(2, 10.5);
    path.lineTo(11, 19.5);
    g.drawPath(path);
    return p;
}
}  // namespace

// ================================================================ NavigationBar

NavigationBar::NavigationBar(QWidget* parent) : QWidget(parent) {
    titleLabel_ = new QLabel(this);
    titleLabel_->setAlignment(Qt::AlignCenter);
    titleLabel_->setTextFormat(Qt::PlainText);
    // A title longer than the room between the items ends in "…".
    elideWhenLong(titleLabel_);
    QFont f = font();
    f.setPixelSize(17);
    f.setBold(true);
    titleLabel_->setFont(f);
    back_ = new Button(this);
    QFont bf = font();
    bf.setPixelSize(17);
    back_->setTitleFont(bf);
    back_->setTitleEdgeInsets(QMargins(6, 0, 0, 0));
    // Arrow and title start at the button's left edge: centred, the title's inset would push
    // its last character past the button's right edge.
    back_->setContentHorizontalAlignment(Qt::AlignLeft);
    back_->hide();
    back_->onTouchUpInside([this] {
        if (onBack_) onBack_();
    });
    // Pushes the fields' starting colours into the label and button, so both must have been
    // created by now.
    setTitleColor(titleColor_);
    setTintColor(tint_);
}

void NavigationBar::setBarTintColor(const QColor& c) { barColor_ = c; update(); }
void NavigationBar::setBackgroundImage(const QPixmap& p) { background_ = p; update(); }

void NavigationBar::setTitleFont(const QFont& f) {
    titleLabel_->setFont(f);
    relayout();
}

void NavigationBar::setTitleColor(const QColor& c) {
    titleColor_ = c;
    QPalette pal = titleLabel_->palette();
    pal.setColor(QPalette::WindowText, c);
    titleLabel_->setPalette(pal);
}

void NavigationBar::setTintColor(const QColor& c) {
    tint_ = c;
    back_->setTitleColor(c);
    QColor h = c;
    h.setAlphaF(0.3);
    back_->setTitleColor(h, ControlStateFlag::Highlighted);
    drawBackArrowsIfShown();
    relayout();
}

// The back button's arrows are drawn in the tint when the button is shown: a root screen's
// bar (the first screen's) never shows them.
void NavigationBar::drawBackArrowsIfShown() {
    // Called when the tint changes and on each refresh with an item, as either can make new arrows
    // necessary. The tint and scale of the last drawing are remembered, so an unchanged pair costs
    // nothing.
    const qreal scale = devicePixelRatioF();
    // isVisibleTo asks whether the button would show if the bar did, so this also works before the
    // bar is on screen.
    if (!back_->isVisibleTo(this) || (arrowTint_ == tint_ && arrowScale_ == scale)) return;
    arrowTint_ = tint_;
    arrowScale_ = scale;
    QColor h = tint_;
    h.setAlphaF(0.3);
    back_->setImage(chevron(tint_, scale));
    back_->setImage(chevron(h, scale), ControlStateFlag::Highlighted);
}

void NavigationBar::setShadowHidden(bool hidden) { shadowHidden_ = hidden; update(); }

void NavigationBar::setTopInset(int inset) {
    if (inset == topInset_) return;
    topInset_ = inset;
    relayout();
}

// A null backTitle means no back button. The same item may be set again to change only the back
// title and action; the item's signal is reconnected only when the item differs.
void NavigationBar::setItem(NavigationItem* item, const QString& backTitle, std::function<void()> onBack) {
    if (item_ != item) {
        if (item_) {
            disconnect(itemConn_);
            // The old item's widgets stay children of the bar and are merely hidden; without this
            // they would remain visible among the new item's.
            for (QWidget* w : item_->leftItems() + item_->rightItems()) w->hide();
            if (QWidget* tv = item_->titleView()) tv->hide();
        }
        item_ = item;
        if (item_) itemConn_ = connect(item_, &NavigationItem::changed, this, &NavigationBar::refresh);
    }
    backTitle_ = backTitle;
    onBack_ = std::move(onBack);
    refresh();
}

// Brings the bar in line with the current item, both from setItem and whenever the item emits
// changed. Widgets are taken over as children here, before relayout gives them their places.
void NavigationBar::refresh() {
    if (!item_) {
        titleLabel_->clear();
        back_->hide();
        return;
    }
    titleLabel_->setText(item_->title());
    for (QWidget* w : item_->leftItems() + item_->rightItems()) {
        if (w->parentWidget() != this) w->setParent(this);
        w->show();
    }
    QWidget* tv = item_->titleView();
    if (tv) {
        if (tv->parentWidget() != this) tv->setParent(this);
        tv->show();
    }
    titleLabel_->setVisible(!tv);
    // Null, not empty, is the test: an empty but non-null title would still show the arrow. Left
    // items of the screen's own take the place of the back button.
    const bool showBack = !backTitle_.isNull() && item_->leftItems().isEmpty() && !item_->hidesBackButton();
    back_->setTitle(backTitle_);
    back_->setVisible(showBack);
    drawBackArrowsIfShown();
    relayout();
}

// left and right are the edges of the free room, and each placed widget moves one of them inwards.
// The title gets what remains, so the back button and the items have to be placed first.
void NavigationBar::relayout() {
    const int h = 44;
    const int top = topInset_;
    int left = kItemMargin;
    int right = width() - kItemMargin;
    auto place = [&](QWidget* w, bool fromLeft) {
        QSize s = w->size();
        // A widget without a size of its own gets its size hint, limited to a third of the bar so
        // that it leaves room for the others.
        if (s.isEmpty()) s = w->sizeHint().boundedTo(QSize(width() / 3, h));
        const int y = top + (h - s.height()) / 2;
        if (fromLeft) {
            w->setGeometry(left, y, s.width(), s.height());
            left += s.width() + kItemSpacing;
        } else {
            w->setGeometry(right - s.width(), y, s.width(), s.height());
            right -= s.width() + kItemSpacing;
        }
    };
    if (back_->isVisibleTo(this)) {
        back_->setContentEdgeInsets(QMargins(0, 0, 0, 0));
        QSize s = back_->sizeHint();
        s.setWidth(std::min(s.width() + 6, width() / 3));
        back_->setGeometry(kItemMargin - 2, top, s.width(), h);
        // QRect::right() is the last column inside, hence the 1. A 76 wide button at x 8 ends at
        // 83, so the next item starts at 83 + 1 + 6 = 90.
        left = back_->geometry().right() + 1 + kItemSpacing;
    }
    if (item_) {
        for (QWidget* w : item_->leftItems()) place(w, true);
        for (QWidget* w : item_->rightItems()) place(w, false);
    }
    // The title is centred on the bar when it fits between the items, else between them.
    QWidget* title = (item_ && item_->titleView()) ? item_->titleView() : titleLabel_;
    const int avail = std::max(0, right - left);
    QSize ts;
    if (title != titleLabel_) {
        ts = title->size();
        if (ts.isEmpty()) ts = title->sizeHint();
    } else {
        // An empty title draws nothing and takes no room. Measuring it would load its font for
        // nothing: the bar is laid out as it is made, before it has a title or the app's title
        // font.
        ts = QSize(titleLabel_->text().isEmpty() ? 0 : titleLabel_->sizeHint().width(), h);
    }
    ts.setWidth(std::min(ts.width(), avail));
    ts.setHeight(std::min(ts.height(), h));
    int x = (width() - ts.width()) / 2;
    // On a 320 wide bar with left 90 and right 310, a 200 wide title would be centred at 60; the
    // clamp to 90..110 moves it to 90. The inner max keeps the upper bound from falling below the
    // lower when the items leave no room.
    x = std::clamp(x, left, std::max(left, right - ts.width()));
    title->setGeometry(x, top + (h - ts.height()) / 2, ts.width(), ts.height());
    update();
}

void NavigationBar::resizeEvent(QResizeEvent*) { relayout(); }

void NavigationBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!background_.isNull()) p.drawPixmap(rect(), background_);
    else p.fillRect(rect(), barColor_);
    if (!shadowHidden_) p.fillRect(QRectF(0, height() - 0.5, width(), 0.5), QColor(0, 0, 0, 60));
}

// ================================================================ NavigationController

struct NavigationController::Transition {
    // Held by transition_ for as long as a slide runs. The closing step resets it, whether the
    // slide came from transition or from dragEnded.
    std::shared_ptr<Animation> animation;
};

NavigationController::NavigationController(ViewController* root, QObject* parent) : ViewController(parent) {
    if (root) {
        adopt(root);
        stack_ << root;
    }
}

NavigationController::~NavigationController() {
    // content_ is created in loadView, so it is null if the view was never loaded.
    if (content_) TouchRouter::uninstall(content_);
}

QWidget* NavigationController::loadView() {
    auto* v = new QWidget();
    container_ = v;
    // Sized before anything is placed, because contentRect derives the screen's frame from the
    // container.
    v->resize(ScreenMetrics::bounds().size());
    content_ = new QWidget(v);
    bar_ = new NavigationBar(v);
    v->installEventFilter(this);
    TouchRouter::install(content_, this);
    // Screens pushed before the view existed are only on the stack; the top one gets its view and
    // bar here. bar_ must already exist, as contentRect reads its inset.
    if (ViewController* top = topViewController()) {
        placeView(top);
        showBarFor(top);
    }
    layoutBar();
    return v;
}

bool NavigationController::eventFilter(QObject* o, QEvent* e) {
    // Moves and parent changes count as well as resizes, because the bar's inset depends on where
    // the container sits in its window.
    if (o == container_ && (e->type() == QEvent::Resize || e->type() == QEvent::Move || e->type() == QEvent::ParentChange ||
                        e->type() == QEvent::Show))
        layoutBar();
    return ViewController::eventFilter(o, e);
}

// Null entries of stack_ are left out, so an index into this list need not be an index into
// stack_. The methods below work on this list and rebuild stack_ from it.
QList<ViewController*> NavigationController::viewControllers() const {
    QList<ViewController*> out;
    for (const auto& v : stack_)
        if (v) out << v;
    return out;
}

ViewController* NavigationController::topViewController() const {
    for (int i = int(stack_.size()) - 1; i >= 0; --i)
        if (stack_[i]) return stack_[i];
    return nullptr;
}

// Follows the chain of presented screens from the top of the stack to its last one.
ViewController* NavigationController::visibleViewController() const {
    ViewController* top = topViewController();
    while (top && top->presentedViewController()) top = top->presentedViewController();
    return top;
}

QList<ViewController*> NavigationController::appearanceChildren() const {
    if (ViewController* t = topViewController()) return {t};
    return {};
}

bool NavigationController::onScreen() const {
    return appearState() == AppearState::Appeared || appearState() == AppearState::Appearing;
}

void NavigationController::adopt(ViewController* vc) { addChildViewController(vc); }

// The area below the bar, or the whole container when the bar is hidden. The bar's height includes
// its top inset, so the inset has to be current before this is called.
QRect NavigationController::contentRect() const {
    QWidget* v = container_;
    if (!v) return {};
    if (barHidden_) return v->rect();
    const int barH = ScreenMetrics::kNavigationBarHeight + bar_->topInset();
    return QRect(0, barH, v->width(), std::max(0, v->height() - barH));
}

void NavigationController::layoutBar() {
    if (!bar_) return;
    QWidget* v = container_;
    // The bar reaches under the status bar when it sits at the top of the window.
    QWidget* top = v->window();
    const int y = top == v ? 0 : v->mapTo(top, QPoint(0, 0)).y();
    // The inset is set first, because the bar's height here and contentRect below are both
    // computed from it.
    bar_->setTopInset(y == 0 ? ScreenMetrics::kStatusBarHeight : 0);
    bar_->setGeometry(0, 0, v->width(), ScreenMetrics::kNavigationBarHeight + bar_->topInset());
    bar_->setVisible(!barHidden_);
    bar_->raise();
    content_->setGeometry(v->rect());
    // During a slide or a drag the step functions own the views' positions, and a new geometry
    // here would make the screen jump. The closing steps set the final frame themselves.
    if (!transition_ && !dragTop_)
        if (ViewController* t = topViewController()) t->view()->setGeometry(contentRect());
}

void NavigationController::placeView(ViewController* vc) {
    QWidget* v = vc->view();
    if (v->parentWidget() != content_) v->setParent(content_);
    v->setGeometry(contentRect());
    v->show();
}

// The back title comes from the screen below: its backTitle, else its title. An empty result or
// one over 6 characters becomes the standard word: "Home" stays, "Settings" with 8 is replaced.
// The root, at index 0, keeps the null string and so gets no button.
void NavigationController::showBarFor(ViewController* vc) {
    if (!bar_ || !vc) return;
    const auto list = viewControllers();
    const int i = int(list.indexOf(vc));
    QString back;  // null: no back button
    if (i > 0) {
        ViewController* prev = list[i - 1];
        back = prev->navigationItem()->backTitle();
        if (back.isEmpty()) back = prev->navigationItem()->title();
        if (back.isEmpty() || back.size() > 6) back = QStringLiteral("返回");
    }
    bar_->setItem(vc->navigationItem(), back, guard(this, [this] {
        popViewController(true);
    }));
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
    if (barHidden_ == hidden) return;
    barHidden_ = hidden;
    // What lies under the status bar changes with the bar.
    if (Window* w = window()) w->setNeedsStatusBarAppearanceUpdate();
    // Before the view is loaded the flag is only stored; loadView applies it through layoutBar.
    if (!bar_) return;
    layoutBar();
}

void NavigationController::finishTransition() {
    if (transition_ && transition_->animation) transition_->animation->finish();
}

// A null screen or one already on the stack is ignored.
void NavigationController::pushViewController(ViewController* vc, bool animated) {
    if (!vc || viewControllers().contains(vc)) return;
    finishTransition();
    ViewController* from = topViewController();
    adopt(vc);
    stack_ << vc;
    vc->setMovingToParent(true);
    // Without a view there is nothing to slide, so the moving flag that the closing step would
    // clear is cleared here.
    if (!isViewLoaded()) {
        vc->setMovingToParent(false);
        return;
    }
    transition(from, vc, true, animated, {});
}

ViewController* NavigationController::popViewController(bool animated) {
    // Has to come before the stack is read: the closing step of an interactive pop is what takes
    // the dragged screen off stack_.
    finishTransition();
    const auto list = viewControllers();
    if (list.size() < 2) return nullptr;
    // The root is not popped. With the screen just below the top as target, the list returned
    // holds one screen, the popped one.
    return popToViewController(list[list.size() - 2], animated).value(0);
}

// Returns the removed screens, topmost first: with A, B, C, D and target B, leaving is D, C and
// the stack becomes A, B. They are deleted with deleteLater, at once or when the slide ends, so
// callers must not keep the pointers. An unknown target, or the top itself, changes nothing.
QList<ViewController*> NavigationController::popToViewController(ViewController* vc, bool animated) {
    finishTransition();
    const auto list = viewControllers();
    const int i = int(list.indexOf(vc));
    if (i < 0 || i == list.size() - 1) return {};
    QList<ViewController*> leaving;
    for (int k = int(list.size()) - 1; k > i; --k) leaving << list[k];
    ViewController* from = list.last();
    stack_.clear();
    for (int k = 0; k <= i; ++k) stack_ << list[k];
    if (!isViewLoaded()) {
        for (ViewController* l : leaving) {
            l->setParent(nullptr);
            l->deleteLater();
        }
        return leaving;
    }
    transition(from, vc, false, animated, leaving);
    return leaving;
}

QList<ViewController*> NavigationController::popToRootViewController(bool animated) {
    const auto list = viewControllers();
    if (list.isEmpty()) return {};
    return popToViewController(list.first(), animated);
}

// Replaces the whole stack. Screens missing from newList are removed and deleted; those in both
// lists are kept.
void NavigationController::setViewControllers(const QList<ViewController*>& newList, bool animated) {
    finishTransition();
    const auto old = viewControllers();
    ViewController* from = topViewController();
    QList<ViewController*> leaving;
    for (ViewController* o : old)
        if (!newList.contains(o)) leaving << o;
    stack_.clear();
    // viewControllers() reads the stack as it is being built, so nulls and repeats drop out: A, B,
    // A gives A, B.
    for (ViewController* n : newList)
        if (n && !viewControllers().contains(n)) {
            adopt(n);
            stack_ << n;
        }
    ViewController* to = topViewController();
    if (!isViewLoaded()) {
        for (ViewController* l : leaving) {
            l->setParent(nullptr);
            l->deleteLater();
        }
        return;
    }
    if (!to) {
        // An empty stack: the old top disappears.
        if (from && onScreen()) {
            from->beginAppearanceTransition(false, false);
            from->endAppearanceTransition();
        }
        for (ViewController* l : leaving) {
            if (l->isViewLoaded()) l->view()->hide();
            l->setParent(nullptr);
            l->deleteLater();
        }
        if (bar_) bar_->setItem(nullptr, {}, {});
        return;
    }
    // The direction follows the new top: from A, B, C to A, B it was already there, so the slide
    // is a pop; to A, D it is new, so the slide is a push.
    transition(from, to, !old.contains(to), animated, leaving);
}

void NavigationController::transition(ViewController* from, ViewController* to, bool push, bool animated,
                                      QList<ViewController*> leaving) {
    // Appearance calls and sliding make sense only while this controller is itself appearing or on
    // screen; otherwise the views are just exchanged.
    const bool vis = onScreen();
    if (!vis) animated = false;
    for (ViewController* l : leaving) l->setMovingFromParent(true);
    placeView(to);
    const bool change = from != to;
    // Each begin here is paired with an end in the closing step, under the same condition.
    // Changing one without the other would leave a screen half way through appearing.
    if (change && vis) {
        if (from) from->beginAppearanceTransition(false, animated);
        to->beginAppearanceTransition(true, animated);
        if (delegate_) delegate_->willShowViewController(this, to, animated);
    }
    showBarFor(to);

    // QPointers, because a screen may be destroyed while the slide runs; the closing step then
    // finds null and skips it.
    QPointer<ViewController> pf(from), pt(to);
    QList<QPointer<ViewController>> pl;
    for (ViewController* l : leaving) pl << l;
    auto done = guard(this, [this, pf, pt, pl, change, vis, animated]() {
        // Cleared first, so that layout or a delegate called from here on no longer sees a running
        // slide.
        transition_.reset();
        const QRect r = contentRect();
        if (pt) pt->view()->setGeometry(r);
        if (pf && change && pf->isViewLoaded()) {
            pf->view()->hide();
            // The slide leaves this view shifted aside; it is moved back while hidden, so it is in
            // place if shown again.
            pf->view()->move(r.topLeft());
        }
        if (change && vis) {
            if (pf) pf->endAppearanceTransition();
            if (pt) pt->endAppearanceTransition();
        }
        if (pt) pt->setMovingToParent(false);
        for (const auto& l : pl) {
            if (!l) continue;
            if (l->isViewLoaded()) l->view()->hide();
            l->setParent(nullptr);
            l->deleteLater();
        }
        if (change && vis && delegate_ && pt) delegate_->didShowViewController(this, pt, animated);
    });

    // With nothing to slide the closing step runs directly, so both ways end in the same state.
    if (!animated || !from || !change || !from->isViewLoaded()) {
        done();
        return;
    }
    QWidget* fv = from->view();
    QWidget* tv = to->view();
    const QRect r = contentRect();
    const int w = r.width();
    // The screen that travels the full width has to lie on top: the new one in a push, the old one
    // in a pop.
    if (push) tv->raise();
    else fv->raise();
    transition_ = std::make_unique<Transition>();
    // The lower screen moves a third as far as the upper. For a push with w 300 and x from 0, t
    // 0.5 puts the new screen at 150 and the old one at -50; at t 1 they are at 0 and -100.
    auto step = [fv, tv, r, w, push](double t) {
        if (push) {
            tv->move(r.x() + int(w * (1 - t)), r.y());
            fv->move(r.x() - int(w / 3.0 * t), r.y());
        } else {
            fv->move(r.x() + int(w * t), r.y());
            tv->move(r.x() - int(w / 3.0 * (1 - t)), r.y());
        }
    };
    // placeView has already put the new screen at its final place; this moves it to the start
    // before the animation's first step.
    step(0);
    transition_->animation = Animation::start(view(), kSlideMs, step, done);
}

// ---------------------------------------------------------------- interactive pop

bool NavigationController::canBeginInteractivePop() {
    if (!interactivePopEnabled_ || count() < 2 || transition_ || dragTop_) return false;
    return !delegate_ || delegate_->shouldBeginInteractivePop(this);
}

// Searches from the innermost out: a presented screen takes over the whole search, then the
// visible children are tried, and only then vc itself. The first navigation controller able to pop
// does so.
bool NavigationController::interactivePopFromKeyboard(ViewController* vc) {
    if (!vc) return false;
    if (vc->presentedViewController()) return interactivePopFromKeyboard(vc->presentedViewController());
    for (ViewController* c : vc->visibleChildViewControllers())
        if (interactivePopFromKeyboard(c)) return true;
    if (auto* nav = qobject_cast<NavigationController*>(vc)) {
        if (nav->canBeginInteractivePop()) {
            nav->popViewController(true);
            return true;
        }
    }
    return false;
}

// A first test at the press, without asking the delegate; that happens in shouldTakeDrag, once the
// direction is known.
bool NavigationController::mayTrack(const QPoint& globalPos) {
    if (!interactivePopEnabled_ || count() < 2 || transition_ || !onScreen()) return false;
    return content_->mapFromGlobal(globalPos).x() < kEdgeWidth;
}

// Only a mostly rightward drag counts: (12, 5) is taken, while (5, 12) and (-12, 5) are left to
// others.
bool NavigationController::shouldTakeDrag(const QPoint& delta) {
    return delta.x() > 0 && std::abs(delta.x()) > std::abs(delta.y()) && canBeginInteractivePop();
}

// Needs at least two screens, which canBeginInteractivePop has checked. stack_ stays as it is
// until the drag completes, so a cancelled drag has nothing to restore there. Distances count from
// the press, not from where the drag was recognised.
void NavigationController::dragBegan(const QPoint& pressGlobal, const QPoint& globalPos) {
    const auto list = viewControllers();
    dragTop_ = list.last();
    dragBelow_ = list[list.size() - 2];
    dragStart_ = pressGlobal;
    dragVelocity_ = 0;
    dragLastMs_ = nowMs();
    dragX_ = 0;
    dragTop_->setMovingFromParent(true);
    dragTop_->beginAppearanceTransition(false, true);
    placeView(dragBelow_);
    dragBelow_->beginAppearanceTransition(true, true);
    if (delegate_) delegate_->willShowViewController(this, dragBelow_, true);
    dragTop_->view()->raise();
    dragMoved(globalPos);
}

void NavigationController::dragMoved(const QPoint& globalPos) {
    if (!dragTop_ || !dragBelow_) return;
    const QRect r = contentRect();
    const int x = std::clamp(globalPos.x() - dragStart_.x(), 0, r.width());
    const qint64 now = nowMs();
    // Points per millisecond since the last move. Two moves within the same millisecond keep the
    // earlier value, which also avoids dividing by zero.
    if (now > dragLastMs_) dragVelocity_ = double(x - dragX_) / double(now - dragLastMs_);
    dragLastMs_ = now;
    dragX_ = x;
    dragTop_->view()->move(r.x() + x, r.y());
    // Same one-third movement as in transition: with width 300 and x 90, the top screen is at 90
    // and the one below at -70.
    dragBelow_->view()->move(r.x() - int((r.width() - x) / 3.0), r.y());
}

void NavigationController::dragEnded(const QPoint& globalPos) {
    if (!dragTop_ || !dragBelow_) return;
    // Measures once more at the release, so a finger that rested before lifting gives velocity 0
    // and only the distance decides.
    dragMoved(globalPos);
    const QRect r = contentRect();
    // With width 320 the drag completes from 107 points on, or at any distance when faster than
    // 0.5 points per millisecond.
    const bool complete = dragX_ > r.width() / 3 || dragVelocity_ > 0.5;
    QPointer<ViewController> top = dragTop_, below = dragBelow_;
    const int x0 = dragX_;
    QWidget* tv = top->view();
    QWidget* bv = below->view();
    auto step = [tv, bv, r, x0, complete](double t) {
        const int x = complete ? int(x0 + (r.width() - x0) * t) : int(x0 * (1 - t));
        tv->move(r.x() + x, r.y());
        bv->move(r.x() - int((r.width() - x) / 3.0), r.y());
    };
    auto done = guard(this, [this, top, below, complete]() {
        transition_.reset();
        dragTop_ = nullptr;
        dragBelow_ = nullptr;
        const QRect r = contentRect();
        if (complete) {
            stack_.removeAll(top);
            if (top) top->view()->hide();
            if (below) below->view()->setGeometry(r);
            // After the removal from stack_, since the back button is worked out from the screen's
            // place in the list.
            showBarFor(below);
            if (top) top->endAppearanceTransition();
            if (below) below->endAppearanceTransition();
            if (top) {
                top->setParent(nullptr);
                top->deleteLater();
            }
            if (delegate_ && below) delegate_->didShowViewController(this, below, true);
        } else {
            // Cancelled: the top screen comes back, the one below goes away again.
            if (top) {
                top->setMovingFromParent(false);
                top->view()->setGeometry(r);
                // dragBegan announced the opposite for both screens, so each is turned round with
                // a new begin before its end is reported.
                top->beginAppearanceTransition(true, true);
            }
            if (below) below->beginAppearanceTransition(false, true);
            if (top) top->endAppearanceTransition();
            if (below) {
                below->endAppearanceTransition();
                below->view()->hide();
            }
        }
    });
    // The time shrinks with the distance left: released at 180 of 300 to complete, 120 points
    // remain and take 120 ms; cancelled at 60, the way back takes 60 ms. The max calls keep the
    // duration above zero and the divisor valid.
    const int remaining = complete ? r.width() - x0 : x0;
    transition_ = std::make_unique<Transition>();
    transition_->animation = Animation::start(view(), std::max(1, kSlideMs * remaining / std::max(1, r.width())),
                                              step, done, Animation::Curve::EaseOut);
}


bool NavigationController::prefersLightStatusBar() const {
    // A visible bar lies behind the status bar, so its colour decides, with white assumed until
    // the bar exists. With the bar hidden the top screen is asked instead.
    if (!isNavigationBarHidden()) return isDarkBackground(bar_ ? bar_->barTintColor() : QColor(Qt::white));
    if (ViewController* top = topViewController()) return top->prefersLightStatusBar();
    return ViewController::prefersLightStatusBar();
}

}  // namespace platform
