/*
 * Carries a screen from push to release. A push goes to the root navigation controller unless a
 * screen of the same kind is already on top; loading sizes the view, paints it in the current skin
 * and starts listening for skin changes; leaving runs the back callback from backAnimated() or,
 * failing that, at release. Two shared delegates pass the news that a screen is shown to its
 * pushFinish callback. A skin change repaints loaded screens at once, while covered ones get
 * appStyleChanged() when they next appear. The functions at the end search and rearrange a
 * navigation stack by class.
 */
#include "basescreens/BaseViewController.h"

#include <QtCore/QEvent>
#include <QtGui/QPalette>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <mutex>

#include "foundation/PNStringExtension.h"
#include "foundation/PNColor.h"
#include "uikit/PNFont.h"
#include "uikit/PNIcon.h"
#include "foundation/PNIconCodes.h"
#include "foundation/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/TabBarController.h"
#include "ui/Window.h"

using platform::Button;
using platform::NavigationController;
using platform::ScreenMetrics;
using platform::ViewController;

namespace {

constexpr double kNavIconSize = 25;
constexpr int kBackButtonWidth = 25;
constexpr int kBackButtonHeight = 30;
constexpr double kNavTitleFontSize = 20;

std::function<NavigationController*()>& rootSource() {
    static std::function<NavigationController*()> source;
    return source;
}

QPixmap toPixmap(const QImage& image) { return QPixmap::fromImage(image); }

// Colours are taken from the theme at the time of the call, so a finished glyph does not follow a
// later skin change.
QImage navGlyph(const QString& code, bool pressed) {
    const auto theme = PNColor::c();
    return PNIcon::imageWithCodeHexColor(code, pressed ? theme->pn_navbar_icon_p() : theme->pn_navbar_icon_n(),
                                         kNavIconSize);
}

// Qt passes clicks on a mouse-transparent widget to what lies beneath it. Null is accepted because
// a screen need not have a left item.
void setTouchesEnabled(QWidget* w, bool on) {
    if (w) w->setAttribute(Qt::WA_TransparentForMouseEvents, !on);
}

// A refused screen that nobody owns would otherwise leak.
void dropRefused(ViewController* vc) {
    if (vc && !vc->parent()) vc->deleteLater();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// BaseViewController

BaseViewController::BaseViewController(QObject* parent) : ViewController(parent) {}

// Covers a screen destroyed directly, without a deferred delete; the subclass part is already gone
// when the callback runs here.
BaseViewController::~BaseViewController() { releaseOnce(); }

bool BaseViewController::isKindOf(const QObject* screen, const QMetaObject& cls) {
    return screen && screen->metaObject()->inherits(&cls);
}

NavigationController* BaseViewController::rootNavController() {
    // An installed source has the last word, even when it returns null; the main window is not
    // asked then.
    if (rootSource()) return rootSource()();
    auto* window = platform::Window::mainWindow();
    return window ? qobject_cast<NavigationController*>(window->rootViewController()) : nullptr;
}

void BaseViewController::setRootNavControllerSource(std::function<NavigationController*()> source) {
    rootSource() = std::move(source);
}

void BaseViewController::pushViewController(ViewController* vc, bool animated) {
    if (!vc) return;
    NavigationController* nav = rootNavController();
    if (!nav) {
        dropRefused(vc);
        return;
    }
    ViewController* top = nav->topViewController();
    // Stops a double tap from stacking the same screen twice. The test also catches a top screen
    // derived from the new one's class: with B derived from A, A is refused over B, but B may go
    // over A.
    if (top && isKindOf(top, *vc->metaObject())) {
        dropRefused(vc);
        return;
    }
    // The platform's refusal of a push during a running push animation applied only to
    // systems before 8.0; this platform finishes a running slide before the next push.
    _BaseViewController_Obj::shared().setNavController(nav);
    nav->pushViewController(vc, animated);
    if (auto* base = qobject_cast<BaseViewController*>(vc)) {
        base->setPopInteractive(true);
        // backAnimated() switches the back button off, so a screen that is pushed again needs it
        // switched on.
        setTouchesEnabled(base->navigationItem()->leftItem(), true);
    }
}

void BaseViewController::pushViewController(ViewController* vc, const QString& title) {
    // The screen's own title, so that one with a default of its own (kept when none is given)
    // keeps the one it is pushed with.
    if (vc) vc->setTitle(title);
    pushViewController(vc, true);
}

// --- bar buttons ---

void BaseViewController::attachLeftBackButton() {
    auto* button = new Button(Button::Type::Custom);
    button->resize(kBackButtonWidth, kBackButtonHeight);
    button->setImage(toPixmap(navGlyph(PNIconCodes::E884, false)));
    button->setImage(toPixmap(navGlyph(PNIconCodes::E884, true)), platform::ControlStateFlag::Highlighted);
    button->onTouchUpInside([this] {
        // A tap during a slide is dropped, so it cannot start a pop in the middle of another
        // transition.
        if (!isNavigationSliding()) back();
    });
    navigationItem()->setLeftItem(button);
}

bool BaseViewController::isNavigationSliding() const {
    NavigationController* nav = navigationController();
    return nav && nav->isTransitioning();
}

void BaseViewController::detachLeftBackButton() { navigationItem()->setLeftItem(nullptr); }

// The named variants from the menu to the reload button differ only in their glyph; both colours
// and the size come from navGlyph().
Button* BaseViewController::attachRightGlyph(const QString& code, std::function<void()> action) {
    return attachRightButtonWithNormalImage(navGlyph(code, false), navGlyph(code, true), std::move(action));
}

Button* BaseViewController::attachRightMenuButtonWithTarget(std::function<void()> action) {
    return attachRightGlyph(PNIconCodes::E85F, std::move(action));
}
Button* BaseViewController::attachRightDoneButtonWithTarget(std::function<void()> action) {
    return attachRightGlyph(PNIconCodes::E88F, std::move(action));
}
Button* BaseViewController::attachRightDetailButtonWithTarget(std::function<void()> action) {
    return attachRightGlyph(PNIconCodes::E85B, std::move(action));
}
Button* BaseViewController::attachRightSettingButtonWithTarget(std::function<void()> action) {
    return attachRightGlyph(PNIconCodes::E88E, std::move(action));
}
Button* BaseViewController::attachRightHomeButtonWithTarget(std::function<void()> action) {
    return attachRightGlyph(PNIconCodes::E871, std::move(action));
}
Button* BaseViewController::attachRightSearchButtonWithTarget(std::function<void()> action) {
    return attachRightGlyph(PNIconCodes::E852, std::move(action));
}
Button* BaseViewController::attachRightDeleteButtonWithTarget(std::function<void()> action) {
    return attachRightGlyph(PNIconCodes::E875, std::move(action));
}
Button* BaseViewController::attachRightReloadButtonWithTarget(std::function<void()> action) {
    return attachRightGlyph(PNIconCodes::E86F, std::move(action));
}

Button* BaseViewController::attachRightButtonWithNormalImage(const QImage& normal, const QImage& active,
                                                             std::function<void()> action) {
    Button* button = buildNavButtonWithNormalImage(normal, active, std::move(action));
    navigationItem()->setRightItem(button);
    return button;
}

Button* BaseViewController::buildNavButtonWithNormalImage(const QImage& normal, const QImage& active,
                                                          std::function<void()> action) {
    auto* button = new Button(Button::Type::Custom);
    // Image sizes are in pixels and button sizes in points: 50 pixels at ratio 2 give 25. The
    // fallback to 1 avoids dividing by zero.
    const qreal dpr = normal.devicePixelRatio() > 0 ? normal.devicePixelRatio() : 1.0;
    button->resize((QSizeF(normal.size()) / dpr).toSize());
    button->setImage(toPixmap(normal));
    button->setImage(toPixmap(active), platform::ControlStateFlag::Highlighted);
    if (action) button->onTouchUpInside(std::move(action));
    return button;
}

Button* BaseViewController::attachRightButtonWithTitle(const QString& title, std::function<void()> action) {
    const auto theme = PNColor::c();
    Button* item = platform::NavigationItem::makeTextItem(title, std::move(action),
                                                          PNString::color(theme->pn_navbar_icon_n()),
                                                          PNString::color(theme->pn_navbar_icon_p()));
    navigationItem()->setRightItem(item);
    return item;
}

// --- leaving ---

void BaseViewController::backAnimated(bool animated) {
    // Set before the callback and the pop, so that releaseOnce() does not run the callback a
    // second time.
    isBack_ = true;
    if (backCallback_) {
        // The copy keeps the callable alive should the callback replace or clear backCallback_
        // while it runs.
        const ScreenBlock callback = backCallback_;
        callback(this);
    }
    if (NavigationController* nav = navigationController()) nav->popViewController(animated);
    // A second tap during the pop must not pop the screen below.
    setTouchesEnabled(navigationItem()->leftItem(), false);
}

void BaseViewController::releaseOnce() {
    // Both event() and the destructor come here, so the flag lets only the first call through.
    if (released_) return;
    released_ = true;
    platform::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
    // A screen removed by other means than backAnimated(), such as a swipe or a pop by class,
    // reports its leaving here instead.
    if (!isBack_ && backCallback_) {
        const ScreenBlock callback = backCallback_;
        callback(this);
    }
}

bool BaseViewController::event(QEvent* e) {
    // Containers release screens with deleteLater: run the leave step while the whole screen
    // (subclass included) still exists, so a callback may look at it.
    if (e->type() == QEvent::DeferredDelete) releaseOnce();
    return ViewController::event(e);
}

// --- geometry ---

double BaseViewController::viewWidth() const { return ScreenMetrics::applicationFrame().width(); }

// The tab bar is taken off whether or not the navigation bar is shown; the navigation bar only
// while it is visible.
double BaseViewController::viewHeight() const {
    NavigationController* nav = navigationController();
    double h;
    if (nav && nav->isNavigationBarHidden()) {
        h = ScreenMetrics::bounds().height();
    } else {
        // Outside a navigation controller there is no bar to take away.
        h = ScreenMetrics::applicationFrame().height() - (nav ? ScreenMetrics::kNavigationBarHeight : 0);
    }
    if (nav && nav->tabBarController()) h -= ScreenMetrics::kTabBarHeight;
    return h;
}

// --- look ---

void BaseViewController::applySkin() {
    const auto theme = PNColor::c();
    if (NavigationController* nav = navigationController()) {
        nav->navigationBar()->setBarTintColor(PNString::color(theme->pn_navbar_bg()));
        // Text on the bar, the bar's own back button included, in the skin's colours for it:
        // the platform's default blue cannot be read on the coloured bars.
        nav->navigationBar()->setTitleColor(PNString::color(theme->pn_navbar_title()));
        nav->navigationBar()->setTintColor(PNString::color(theme->pn_navbar_icon_n()));
    }
    if (isViewLoaded()) {
        QWidget* v = view();
        v->setAutoFillBackground(true);
        QPalette pal = v->palette();
        pal.setColor(QPalette::Window, PNString::color(theme->pn_page_light_bg()));
        v->setPalette(pal);
    }
}

void BaseViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    view()->setGeometry(viewFrame().toRect());
    if (NavigationController* nav = navigationController()) {
        QFont titleFont = PNFont::fontWithSize(kNavTitleFontSize);
        titleFont.setBold(true);
        nav->navigationBar()->setTitleFont(titleFont);
        // The bar is shared by the stack, so it may still be hidden by an earlier screen. A
        // subclass that wants it hidden must hide it after this call.
        if (nav->isNavigationBarHidden()) nav->setNavigationBarHidden(false, false);
    }
    // Registered on load, so skin changes before then go unnoticed, and the applySkin() below
    // picks up the colours current by that time. releaseOnce() ends the registration.
    platform::NotificationCenter::defaultCenter().addObserver(
        static_cast<QObject*>(this), QString::fromLatin1(kNotifyColorStyleChanged),
        [this](const platform::Notification&) { onColorStyleChanged(); });
    applySkin();
}

// Judged by the colour at the top of the page: the bar's when it is shown, otherwise the page's. A
// dark one calls for light status text.
bool BaseViewController::prefersLightStatusBar() const {
    const auto theme = PNColor::c();
    NavigationController* nav = navigationController();
    const bool barShown = nav && !nav->isNavigationBarHidden();
    return isDarkBackground(PNString::color(barShown ? theme->pn_navbar_bg() : theme->pn_page_light_bg()));
}

void BaseViewController::applyStatusBarStyle() {
    if (platform::Window* w = window() ? window() : platform::Window::mainWindow())
        w->setStatusBarStyle(prefersLightStatusBar() ? platform::Window::StatusBarStyle::Light
                                                     : platform::Window::StatusBarStyle::Dark);
}

void BaseViewController::onColorStyleChanged() {
    applySkin();
    if (isOnScreen()) applyStatusBarStyle();
    // Only the top screen is told at once; the flag makes viewWillAppear() tell the others when
    // they come back. It stays set for the top screen too, so appStyleChanged() overrides must
    // bear being run again for the same style.
    isAppStyleChanged_ = true;
    NavigationController* root = rootNavController();
    if (root && root->topViewController() == this) appStyleChanged(PNColor::c()->style());
}

void BaseViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    applyStatusBarStyle();
    if (isAppStyleChanged_) {
        appStyleChanged(PNColor::c()->style());
        isAppStyleChanged_ = false;
    }
    pushAnimating_ = false;
}

void BaseViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    pushAnimating_ = false;
}

// ---------------------------------------------------------------------------------------------
// _BaseViewController_Obj

_BaseViewController_Obj& _BaseViewController_Obj::shared() {
    // Never deleted, so navigation controllers destroyed late at exit can still reach their
    // delegate.
    static _BaseViewController_Obj* instance = new _BaseViewController_Obj;
    return *instance;
}

void _BaseViewController_Obj::setNavController(NavigationController* nav) {
    if (navController_ == nav) return;
    navController_ = nav;
    if (nav) nav->setDelegate(this);
}

void _BaseViewController_Obj::didShowViewController(NavigationController*, ViewController* vc, bool) {
    auto* base = qobject_cast<BaseViewController*>(vc);
    if (base && base->pushFinish()) {
        // Copied because the callback may set a new pushFinish while it runs. It is not cleared
        // here, so a later report for the same screen runs it again.
        const BaseViewController::ScreenBlock callback = base->pushFinish();
        callback(base);
    }
}

bool _BaseViewController_Obj::shouldBeginInteractivePop(NavigationController* nav) {
    NavigationController* served = navController_ ? navController_.data() : nav;
    auto* top = qobject_cast<BaseViewController*>(served ? served->topViewController() : nullptr);
    // A top screen not built on BaseViewController makes the cast null and so gets no swipe back.
    return top && top->popInteractive();
}

// ---------------------------------------------------------------------------------------------
// PNViewControllerHelper

PNViewControllerHelper& PNViewControllerHelper::shared() {
    static PNViewControllerHelper* instance = new PNViewControllerHelper;
    return *instance;
}

// True means the screen was refused and may already be scheduled for deletion, so it must not be
// used any more. Callers check for null first, since vc is read without a test here.
bool PNViewControllerHelper::refuse(ViewController* vc) {
    NavigationController* nav = BaseViewController::rootNavController();
    ViewController* top = nav ? nav->topViewController() : nullptr;
    if (!nav || (top && BaseViewController::isKindOf(top, *vc->metaObject()))) {
        dropRefused(vc);
        return true;
    }
    return false;
}

// Unlike BaseViewController::pushViewController(), this sets no delegate and leaves popInteractive
// and the back button alone.
void PNViewControllerHelper::pushViewController(ViewController* vc, bool animated) {
    if (!vc || refuse(vc)) return;
    BaseViewController::rootNavController()->pushViewController(vc, animated);
}

void PNViewControllerHelper::pushViewController(ViewController* vc, bool animated, std::function<void()>) {
    if (!vc || refuse(vc)) return;
    NavigationController* nav = BaseViewController::rootNavController();
    nav->setDelegate(this);
    nav->pushViewController(vc, animated);
}

void PNViewControllerHelper::didShowViewController(NavigationController*, ViewController* vc, bool) {
    auto* base = qobject_cast<BaseViewController*>(vc);
    if (base && base->pushFinish()) {
        const BaseViewController::ScreenBlock callback = base->pushFinish();
        callback(base);
    }
}

// ---------------------------------------------------------------------------------------------
// Navigation stack by class

namespace PNNavigationController {

namespace {
// Turns bottom-first into top-first and back: [A, B, C] becomes [C, B, A].
QList<ViewController*> fromTop(const QList<ViewController*>& stack) {
    QList<ViewController*> out(stack.rbegin(), stack.rend());
    return out;
}
}  // namespace

ViewController* popViewControllerByClass(NavigationController* nav, const QMetaObject& cls, bool animated) {
    if (!nav) return nullptr;
    ViewController* top = nav->topViewController();
    if (!BaseViewController::isKindOf(top, cls)) return nullptr;
    return nav->popViewController(animated);
}

// Goes to the match nearest the top: with class L in [A, L1, B, L2, C] it stops at L2. When
// nothing matches, the stack stays and is returned whole, top first, so a filled list does not
// prove that screens were popped.
QList<ViewController*> popToViewControllerByClass(NavigationController* nav, const QMetaObject& cls, bool animated) {
    if (!nav) return {};
    const QList<ViewController*> searched = fromTop(nav->viewControllers());
    for (ViewController* vc : searched)
        if (BaseViewController::isKindOf(vc, cls)) return nav->popToViewController(vc, animated);
    return searched;
}

// Searches from the bottom, so the same [A, L1, B, L2, C] ends at L1. Without a match the
// untouched stack comes back bottom first, the reverse of popToViewControllerByClass().
QList<ViewController*> popToViewControllerAscendingByClass(NavigationController* nav, const QMetaObject& cls,
                                                           bool animated) {
    if (!nav) return {};
    const QList<ViewController*> searched = nav->viewControllers();
    for (ViewController* vc : searched)
        if (BaseViewController::isKindOf(vc, cls)) return nav->popToViewController(vc, animated);
    return searched;
}

// Pops the matching screen as well as those above it: for class L in [A, L, B] it goes back to A.
QList<ViewController*> popViewControllerFullByClass(NavigationController* nav, const QMetaObject& cls,
                                                    bool animated) {
    if (!nav) return {};
    const QList<ViewController*> stack = nav->viewControllers();
    for (int i = int(stack.size()) - 1; i >= 0; --i) {
        if (!BaseViewController::isKindOf(stack[i], cls)) continue;
        if (i == 0) break;  // nothing lies below the bottom screen to go back to
        return nav->popToViewController(stack[i - 1], animated);
    }
    // Reached without a match or when the match is the bottom screen; nothing has been popped and
    // the whole stack is returned, top first.
    return fromTop(stack);
}

// Takes only the topmost match out and leaves the rest in order: removing B from [A, B, C] sets
// the stack to [A, C] and returns [C, A].
QList<ViewController*> removeBackViewControllerByClass(NavigationController* nav, const QMetaObject& cls) {
    if (!nav) return {};
    QList<ViewController*> remaining = fromTop(nav->viewControllers());
    const auto it = std::find_if(remaining.begin(), remaining.end(),
                                 [&](ViewController* vc) { return BaseViewController::isKindOf(vc, cls); });
    if (it == remaining.end()) return remaining;
    remaining.erase(it);
    nav->setViewControllers(fromTop(remaining), false);
    return remaining;
}

}  // namespace PNNavigationController
