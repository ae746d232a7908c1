/*
 * Builds a screen's view on first use, ties the two lifetimes together, and drives a four-state
 * appearance cycle in begin/end pairs. A begin call sets the state, runs the "will" callback and
 * passes the change to the visible children; the matching end call settles the state and runs the
 * "did" callback. Presenting and dismissing put such a pair around a slide, with the end half and
 * the caller's completion packed into one closure. QObject parentage carries ownership, while
 * presenting_ tells a presented screen from a contained one.
 */
#include "ViewController.h"

#include <QtCore/QEvent>
#include <QtCore/QVariant>
#include <QtWidgets/QWidget>

#include "Animation.h"
#include "Button.h"
#include "NavigationController.h"
#include "TabBarController.h"
#include "Window.h"
#include "foundation/Guard.h"

#include <utility>

namespace platform {

namespace {
// The dynamic property by which a screen's view names its screen.
constexpr char kScreenProperty[] = "platformScreen";
}  // namespace

// ---------------------------------------------------------------- NavigationItem

NavigationItem::NavigationItem(QObject* parent) : QObject(parent) {}

NavigationItem::~NavigationItem() {
    // The pointers are guarded, so a widget already destroyed elsewhere reads as null here and
    // deleting it does nothing. The same holds for a widget that sits in both lists.
    for (auto& w : left_) delete w.data();
    for (auto& w : right_) delete w.data();
    delete titleView_.data();
}

void NavigationItem::setTitle(const QString& t) {
    if (t == title_) return;
    title_ = t;
    emit changed();
}

// Out of line: converting the guarded pointer needs the full QWidget, which the header only
// declares.
QWidget* NavigationItem::titleView() const { return titleView_; }

void NavigationItem::setTitleView(QWidget* v) {
    if (titleView_ == v) return;
    if (titleView_) titleView_->deleteLater();
    titleView_ = v;
    emit changed();
}

QList<QWidget*> NavigationItem::leftItems() const {
    QList<QWidget*> out;
    // Entries whose widget has been destroyed are skipped, so positions can shift: with {a, b} set
    // and a gone, leftItem() answers b.
    for (const auto& w : left_)
        if (w) out << w;
    return out;
}

QList<QWidget*> NavigationItem::rightItems() const {
    QList<QWidget*> out;
    for (const auto& w : right_)
        if (w) out << w;
    return out;
}

void NavigationItem::replaceItems(QList<QPointer<QWidget>>& slot, const QList<QWidget*>& items) {
    // Widgets found in both the old and the new list survive: going from {a, b} to {b, c} hides
    // and deletes a, keeps b and adds c. The hide takes effect now, while the deletion waits for
    // the event loop.
    for (auto& old : slot)
        if (old && !items.contains(old.data())) {
            old->hide();
            old->deleteLater();
        }
    slot.clear();
    for (QWidget* w : items)
        if (w) slot << w;
    emit changed();
}

void NavigationItem::setLeftItems(const QList<QWidget*>& items) { replaceItems(left_, items); }
void NavigationItem::setRightItems(const QList<QWidget*>& items) { replaceItems(right_, items); }

void NavigationItem::setBackTitle(const QString& t) {
    backTitle_ = t;
    emit changed();
}

void NavigationItem::setHidesBackButton(bool on) {
    if (hidesBack_ == on) return;
    hidesBack_ = on;
    emit changed();
}

Button* NavigationItem::makeTextItem(const QString& title, std::function<void()> action, const QColor& normal,
                                     const QColor& highlighted) {
    auto* b = new Button();
    QFont f = b->font();
    f.setPixelSize(16);
    b->setTitleFont(f);
    b->setTitle(title);
    b->setTitleColor(normal);
    QColor h = highlighted;
    // Without a valid highlight colour, the pressed title is the normal colour with its alpha set
    // to one half; an alpha already in `normal` is replaced, not multiplied.
    if (!h.isValid()) {
        h = normal;
        h.setAlphaF(0.5);
    }
    b->setTitleColor(h, ControlStateFlag::Highlighted);
    b->setContentEdgeInsets(QMargins(4, 0, 4, 0));
    // Measured only after font, title and insets are set, since the width comes from them. The
    // next line keeps that width and fixes the height.
    b->sizeToFit();
    b->resize(b->width(), 30);
    if (action) b->onTouchUpInside(std::move(action));
    return b;
}

// ---------------------------------------------------------------- ViewController

ViewController::ViewController(QObject* parent) : QObject(parent) {}

ViewController::~ViewController() {
    // Set before anything is deleted: deleting the view below emits destroyed(), and
    // viewDestroyed() must then return instead of deleting this screen a second time.
    dying_ = true;
    removeScreenOverlays();
    // Children first: their views live inside ours and their destructors may touch them.
    const auto children = childViewControllers();
    // The list is a copy, so children leaving children() do not disturb the loop. A screen
    // presented by this one is not in it; that one goes with the remaining QObject children in the
    // base destructor.
    for (ViewController* c : children) delete c;
    if (!viewDying_) delete view_.data();
}

QWidget* ViewController::view() {
    // loading_ stops a view() call made inside loadView() from recursing; such a call gets null.
    // loaded_ keeps a view that was destroyed from being built again, so view() can also answer
    // null later.
    if (!view_ && !loading_ && !loaded_) {
        loading_ = true;
        view_ = loadView();
        if (!view_) view_ = new QWidget();
        loaded_ = true;
        view_->installEventFilter(this);
        view_->setProperty(kScreenProperty, QVariant::fromValue(static_cast<QObject*>(this)));
        // A widget announces its destruction before its children go: the screen follows its
        // view while the widgets its members point at still exist.
        connect(view_.data(), &QObject::destroyed, this, &ViewController::viewDestroyed, Qt::DirectConnection);
        // By now view_ and loaded_ are set, so viewDidLoad() and what it calls can use view()
        // freely.
        loading_ = false;
        viewDidLoad();
    }
    return view_;
}

void ViewController::viewDestroyed() {
    if (dying_) return;
    removeScreenOverlays();
    // Tells the destructor that the widget is already being destroyed, so it must not delete it
    // again. No member may be touched after the delete below.
    viewDying_ = true;
    delete this;
}

bool ViewController::isDarkBackground(const QColor& color) {
    // Perceived brightness: saturated skin colours (green, blue, red bars) still take white text.
    const double brightness = 0.299 * color.redF() + 0.587 * color.greenF() + 0.114 * color.blueF();
    // Full green gives 0.587 and counts as dark, so it takes light text; full yellow gives 0.299 +
    // 0.587 = 0.886 and does not. A mostly transparent colour never counts as dark.
    return color.alphaF() > 0.5 && brightness < 0.7;
}

bool ViewController::prefersLightStatusBar() const {
    // A container answers for the screen it shows.
    const QList<ViewController*> shown = visibleChildViewControllers();
    if (!shown.isEmpty() && shown.first()) return shown.first()->prefersLightStatusBar();
    // A view that is not loaded or does not fill its background is taken as white, which leads to
    // dark text. Asking does not load the view.
    const QColor top = view_ && view_->autoFillBackground() ? view_->palette().color(QPalette::Window) : QColor(Qt::white);
    return isDarkBackground(top);
}

QWidget* ViewController::loadView() {
    auto* w = new QWidget();
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, Qt::white);
    w->setPalette(pal);
    w->resize(ScreenMetrics::bounds().size());
    return w;
}

bool ViewController::eventFilter(QObject* o, QEvent* e) {
    // The filter runs before the view's own resizeEvent(), but the view already has its new size.
    // The event is then passed on, not consumed.
    if (o == view_ && e->type() == QEvent::Resize) viewDidLayoutSubviews();
    return QObject::eventFilter(o, e);
}

void ViewController::setTitle(const QString& t) {
    title_ = t;
    // Both calls create the item if it does not exist yet. title_ is stored first because a new
    // item copies it.
    navigationItem()->setTitle(t);
    tabBarItem()->setTitle(t);
}

NavigationItem* ViewController::navigationItem() {
    if (!navItem_) {
        navItem_ = new NavigationItem(this);
        navItem_->setTitle(title_);
    }
    return navItem_;
}

TabBarItem* ViewController::tabBarItem() {
    if (!tabItem_) {
        tabItem_ = new TabBarItem(this);
        tabItem_->setTitle(title_);
    }
    return tabItem_;
}

ViewController* ViewController::parentViewController() const {
    // A presented screen has its presenter as QObject parent but is not contained in it. Answering
    // null here ends every upward walk at the presented screen, so it does not find its
    // presenter's navigation or tab bar controller.
    if (presenting_) return nullptr;
    return qobject_cast<ViewController*>(parent());
}

NavigationController* ViewController::navigationController() const {
    for (ViewController* p = parentViewController(); p; p = p->parentViewController())
        if (auto* n = qobject_cast<NavigationController*>(p)) return n;
    return nullptr;
}

TabBarController* ViewController::tabBarController() const {
    for (ViewController* p = parentViewController(); p; p = p->parentViewController())
        if (auto* t = qobject_cast<TabBarController*>(p)) return t;
    return nullptr;
}

QList<ViewController*> ViewController::childViewControllers() const {
    QList<ViewController*> out;
    for (QObject* o : children())
        if (auto* vc = qobject_cast<ViewController*>(o); vc && !vc->presenting_) out << vc;
    return out;
}

Window* ViewController::window() const {
    return view_ ? qobject_cast<Window*>(view_->window()) : nullptr;
}

void ViewController::addScreenOverlay(QWidget* overlay) {
    if (!overlay) return;
    // Overlays deleted by others leave null entries behind; they are dropped here so the list does
    // not keep growing.
    screenOverlays_.removeAll(nullptr);
    screenOverlays_ << overlay;
    // A screen loading before it is shown covers the main window it is about to enter.
    if (Window* w = view_ && view_->window() != view_ ? window() : Window::mainWindow()) {
        w->addOverlay(overlay);
        return;
    }
    overlay->setParent(view());
    overlay->show();
    overlay->raise();
}

ViewController* ViewController::owning(const QWidget* w) {
    // The walk starts at `w` itself and goes up until a widget carries the property that view()
    // set, so the innermost screen wins when views are nested.
    for (; w; w = w->parentWidget())
        if (auto* vc = qobject_cast<ViewController*>(w->property(kScreenProperty).value<QObject*>())) return vc;
    return nullptr;
}

QList<QWidget*> ViewController::screenOverlays() const {
    QList<QWidget*> out;
    for (const auto& o : screenOverlays_)
        if (o) out << o;
    return out;
}

void ViewController::removeScreenOverlays() {
    // Hidden now (no further tap reaches them), deleted on the next pass: one of
    // them may be the sender of the event that led here.
    const auto overlays = std::exchange(screenOverlays_, {});
    // The member list was emptied before this loop, so code set off by hide() may add overlays
    // without changing the list being walked.
    for (const auto& o : overlays)
        if (o) {
            o->hide();
            o->deleteLater();
        }
}

void ViewController::addChildViewController(ViewController* child) {
    if (!child || child->parent() == this) return;
    // Only ownership and containment change here. Placing the child's view and running its
    // appearance calls stay with the container.
    child->setParent(this);
}

// Afterwards no parent deletes this screen, so the caller has to.
void ViewController::removeFromParentViewController() { setParent(nullptr); }

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
    if (appearing) {
        if (appear_ == AppearState::Appeared || appear_ == AppearState::Appearing) return;
        // Set before the callbacks, so a nested call in the same direction returns at once. A
        // change of direction midway is accepted: begin(true), begin(false), end gives
        // viewWillAppear, viewWillDisappear, viewDidDisappear, and viewDidAppear is skipped.
        appear_ = AppearState::Appearing;
        loadViewIfNeeded();
        viewWillAppear(animated);
    } else {
        if (appear_ == AppearState::Disappeared || appear_ == AppearState::Disappearing) return;
        appear_ = AppearState::Disappearing;
        removeScreenOverlays();
        viewWillDisappear(animated);
    }
    appearAnimated_ = animated;
    // The children are asked for after this screen's own callback, so a child chosen in that
    // callback is the one told.
    for (ViewController* c : appearanceChildren()) c->beginAppearanceTransition(appearing, animated);
}

void ViewController::endAppearanceTransition() {
    if (appear_ == AppearState::Appearing) {
        appear_ = AppearState::Appeared;
        viewDidAppear(appearAnimated_);
    } else if (appear_ == AppearState::Disappearing) {
        appear_ = AppearState::Disappeared;
        viewDidDisappear(appearAnimated_);
    } else {
        // Without an open transition, an end call does nothing and is not forwarded, so a surplus
        // call is harmless to the callback order.
        return;
    }
    for (ViewController* c : appearanceChildren()) c->endAppearanceTransition();
}

// ---------------------------------------------------------------- presentation

namespace {
constexpr int kPresentMs = 300;

// The screen that disappears under a presentation: the root of this screen's chain.
ViewController* rootOf(ViewController* vc) {
    while (vc->parentViewController()) vc = vc->parentViewController();
    return vc;
}
}  // namespace

void ViewController::presentViewController(ViewController* vc, bool animated, std::function<void()> completion) {
    if (!vc || vc == this) return;
    if (presented_) {
        // The request climbs to the top of the chain: if A has presented B, then A presenting C
        // becomes B presenting C.
        presented_->presentViewController(vc, animated, std::move(completion));
        return;
    }
    QWidget* hostWidget = view()->window();
    auto* host = qobject_cast<Window*>(hostWidget);
    ViewController* under = rootOf(this);
    vc->setParent(this);
    // Set before the view is loaded, so that code in viewDidLoad() already sees a presented screen
    // and not a contained child.
    vc->presenting_ = this;
    presented_ = vc;
    QWidget* v = vc->view();
    const QRect full = hostWidget->rect();
    if (host) host->addPresentedView(v);
    else v->setParent(hostWidget);
    v->setGeometry(full);
    // Read before the begin calls change the state, and kept for the closure so that end calls run
    // only if begin calls did. If the chain below is off screen, the new view is shown without
    // appearance callbacks.
    const bool onScreen = under->appear_ == AppearState::Appeared || under->appear_ == AppearState::Appearing;
    if (onScreen) {
        under->beginAppearanceTransition(false, animated);
        vc->beginAppearanceTransition(true, animated);
    }
    v->show();
    v->raise();
    if (host) host->restack();
    // Either screen may be deleted while the slide runs, so the closure checks both before using
    // them.
    QPointer<ViewController> m(vc), u(under);
    auto done = [m, u, onScreen, completion = std::move(completion)]() {
        if (onScreen) {
            if (u) u->endAppearanceTransition();
            if (m) m->endAppearanceTransition();
        }
        if (completion) completion();
    };
    if (!animated) {
        done();
        return;
    }
    // Starts just below the window and moves up: with a height of 600, t = 0.5 puts the view at y
    // = 300 and t = 1 at y = 0.
    v->move(0, full.height());
    Animation::start(v, kPresentMs, [v, full](double t) { v->move(0, int(full.height() * (1 - t))); }, done);
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
    if (!presented_) {
        // A presented screen can thus dismiss itself by asking its presenter. With nothing to
        // dismiss, the completion still runs.
        if (presenting_) presenting_->dismissViewController(animated, std::move(completion));
        else if (completion) completion();
        return;
    }
    ViewController* m = presented_;
    // Anything presented on top of it goes with it, without its own animation.
    if (m->presented_) {
        ViewController* top = m->presented_;
        // Begin and end run back to back, so the upper screen gets both disappearance callbacks
        // before the one below it starts to leave.
        top->beginAppearanceTransition(false, false);
        top->endAppearanceTransition();
        if (top->view_) top->view_->hide();
        top->presenting_ = nullptr;
        m->presented_ = nullptr;
        top->deleteLater();
    }
    ViewController* under = rootOf(this);
    const bool onScreen = m->appear_ == AppearState::Appeared || m->appear_ == AppearState::Appearing;
    // Set before the begin call and cleared after the end call, so isBeingDismissed() is true in
    // both viewWillDisappear() and viewDidDisappear().
    m->beingDismissed_ = true;
    if (onScreen) {
        m->beginAppearanceTransition(false, animated);
        under->beginAppearanceTransition(true, animated);
    }
    QPointer<ViewController> pm(m), u(under);
    // The presented screen goes and the completion runs even when this presenter is gone.
    const auto forgetPresented = guard(this, [this] { presented_ = nullptr; });
    auto done = [forgetPresented, pm, u, onScreen, completion = std::move(completion)]() {
        if (onScreen) {
            if (pm) pm->endAppearanceTransition();
            if (u) u->endAppearanceTransition();
        }
        if (pm) {
            if (pm->view_) pm->view_->hide();
            pm->presenting_ = nullptr;
            pm->beingDismissed_ = false;
            // Deferred because the dismissal may have been asked for by this very screen, whose
            // code can still be on the call stack when there is no animation.
            pm->deleteLater();
        }
        // Cleared before the completion runs, so a completion that presents another screen
        // presents it from here instead of handing it to the one leaving.
        forgetPresented();
        if (completion) completion();
    };
    QWidget* v = m->view();
    if (!animated) {
        done();
        return;
    }
    // The slide covers the parent's height, or the view's own when it has no parent: with 600, t =
    // 0.5 puts the view at y = 300.
    const int h = v->parentWidget() ? v->parentWidget()->height() : v->height();
    Animation::start(v, kPresentMs, [v, h](double t) { v->move(0, int(h * t)); }, done);
}

}  // namespace platform
