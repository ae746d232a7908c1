#pragma once
// The base of every screen: the skin's navigation bar and page colours (re-applied when the
// skin changes), the back and right-hand bar buttons drawn from the icon font, the content
// geometry screens lay themselves out by, and the one app-wide way to open a screen.
//
// Class tests. "A screen of class C" means a screen whose meta-object inherits C's, so every
// screen class must carry Q_OBJECT; a class without it counts as its nearest base that has it.
//
// Leaving a screen. backCallback runs exactly once: at the back tap (back/backAnimated), or,
// for a screen that left by other means (the swipe-back gesture, a pop by class, a removal),
// when the navigation controller releases it. pushFinish runs every time the navigation
// controller has finished showing the screen.
//
//   auto* vc = new MyScreen;
//   vc->setBackCallback([](BaseViewController*) { reloadMyList(); });
//   BaseViewController::pushViewController(vc, "详情");
#include <QtCore/QPointer>
#include <QtGui/QImage>

#include <functional>

#include "ui/NavigationController.h"
#include "ui/ViewController.h"

namespace platform {
class Button;
}

class BaseViewController : public platform::ViewController {
    Q_OBJECT
public:
    using ScreenBlock = std::function<void(BaseViewController*)>;

    explicit BaseViewController(QObject* parent = nullptr);
    ~BaseViewController() override;

    // --- Opening screens (also callable on an instance) ---
    // The app-wide push on the root navigation controller. Refused silently when the top
    // screen is of the new screen's class or of a subclass of it; a refused screen that no
    // one owns (no QObject parent) is deleted once control returns to the event loop.
    static void pushViewController(platform::ViewController* vc, bool animated);
    // Sets the screen's title, then pushes it with animation.
    static void pushViewController(platform::ViewController* vc, const QString& title);
    static void pushViewController(platform::ViewController* vc, const char* title) {
        pushViewController(vc, QString::fromUtf8(title));
    }
    // A new screen of the class, pushed as above.
    template <typename T>
    static void pushViewControllerClass(bool animated) {
        pushViewController(new T, animated);
    }
    template <typename T>
    static void pushViewControllerClass(const QString& title) {
        pushViewController(new T, title);
    }
    template <typename T>
    static void pushViewControllerClass(const char* title) {
        pushViewControllerClass<T>(QString::fromUtf8(title));
    }

    // The root navigation controller of the app. By default the main window's root screen
    // when that is a navigation controller; the app delegate may install its own source.
    static platform::NavigationController* rootNavController();
    static void setRootNavControllerSource(std::function<platform::NavigationController*()> source);

    // --- Bar buttons ---
    // A 25 x 30 back glyph as the left item; a tap calls back().
    void attachLeftBackButton();
    void detachLeftBackButton();
    // Each puts a glyph button (size 25, the skin's navigation icon colours) on the right and
    // answers it.
    platform::Button* attachRightMenuButtonWithTarget(std::function<void()> action);
    platform::Button* attachRightDoneButtonWithTarget(std::function<void()> action);
    platform::Button* attachRightDetailButtonWithTarget(std::function<void()> action);
    platform::Button* attachRightSettingButtonWithTarget(std::function<void()> action);
    platform::Button* attachRightHomeButtonWithTarget(std::function<void()> action);
    platform::Button* attachRightSearchButtonWithTarget(std::function<void()> action);
    platform::Button* attachRightDeleteButtonWithTarget(std::function<void()> action);
    platform::Button* attachRightReloadButtonWithTarget(std::function<void()> action);
    platform::Button* attachRightButtonWithNormalImage(const QImage& normal, const QImage& active,
                                                       std::function<void()> action);
    // A button the size of the normal image, the second image when highlighted.
    static platform::Button* buildNavButtonWithNormalImage(const QImage& normal, const QImage& active,
                                                          std::function<void()> action);
    // A text item in the skin's navigation icon colours.
    platform::Button* attachRightButtonWithTitle(const QString& title, std::function<void()> action);

    // --- Leaving ---
    void back() { backAnimated(true); }
    // Runs backCallback, pops this screen, and stops the back button taking a second tap.
    virtual void backAnimated(bool animated);

    // --- Geometry (points) ---
    double viewWidth() const;
    // The content height under the navigation bar (the whole screen when the bar is hidden),
    // less the tab bar when the navigation controller sits in a tab controller.
    double viewHeight() const;
    QRectF viewFrame() const { return QRectF(0, 0, viewWidth(), viewHeight()); }
    QPointF viewMidPoint() const { return QPointF(viewWidth() / 2, viewHeight() / 2); }

    // The re-colouring hook for screens that draw skin colours of their own (style 0..4).
    virtual void appStyleChanged(quint64 style) {}

    // --- Fields ---
    ScreenBlock backCallback() const { return backCallback_; }
    void setBackCallback(ScreenBlock b) { backCallback_ = std::move(b); }
    ScreenBlock pushFinish() const { return pushFinish_; }
    void setPushFinish(ScreenBlock b) { pushFinish_ = std::move(b); }
    bool pushAnimating() const { return pushAnimating_; }
    void setPushAnimating(bool on) { pushAnimating_ = on; }
    bool popInteractive() const { return popInteractive_; }
    void setPopInteractive(bool on) { popInteractive_ = on; }
    bool isAppStyleChanged() const { return isAppStyleChanged_; }
    void setIsAppStyleChanged(bool on) { isAppStyleChanged_ = on; }
    bool isBack() const { return isBack_; }
    void setIsBack(bool on) { isBack_ = on; }

    // True while the navigation controller slides screens. The bar already shows the next
    // screen's buttons then; a tap on them is ignored, as the phone ignores touches during a
    // push or pop, so a quick double tap on back leaves one screen only.
    bool isNavigationSliding() const;

    // True when the screen is of the class (or a subclass).
    static bool isKindOf(const QObject* screen, const QMetaObject& cls);

    // Light text over a dark navigation bar (or, with the bar hidden, over a dark page).
    bool prefersLightStatusBar() const override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    bool event(QEvent* e) override;

private:
    platform::Button* attachRightGlyph(const QString& code, std::function<void()> action);
    void applySkin();
    void applyStatusBarStyle();
    void onColorStyleChanged();
    // Runs once, before the screen goes: the back callback when it was not left by back, and
    // the end of the skin observation.
    void releaseOnce();

    ScreenBlock backCallback_;
    ScreenBlock pushFinish_;
    bool pushAnimating_ = false;
    bool popInteractive_ = false;
    bool isAppStyleChanged_ = false;
    bool isBack_ = false;
    bool released_ = false;
};

// The one delegate of the root navigation controller: runs pushFinish and decides whether the
// swipe-back gesture may begin.
class _BaseViewController_Obj : public platform::NavigationControllerDelegate {
public:
    static _BaseViewController_Obj& shared();

    platform::NavigationController* navController() const { return navController_; }
    // Becomes the controller's delegate; setting the same controller again does nothing.
    void setNavController(platform::NavigationController* nav);

    void didShowViewController(platform::NavigationController* nav, platform::ViewController* vc,
                               bool animated) override;
    // Only a base screen on top whose popInteractive is set may be swiped away.
    bool shouldBeginInteractivePop(platform::NavigationController* nav) override;

private:
    _BaseViewController_Obj() = default;
    QPointer<platform::NavigationController> navController_;
};

// A second push helper with the same-class rule and none of the base-screen bookkeeping.
class PNViewControllerHelper : public platform::NavigationControllerDelegate {
public:
    static PNViewControllerHelper& shared();

    void pushViewController(platform::ViewController* vc, bool animated);
    // The same check, then becomes the root controller's delegate and pushes; the completion
    // is not used.
    void pushViewController(platform::ViewController* vc, bool animated, std::function<void()> completion);

    void willShowViewController(platform::NavigationController*, platform::ViewController*, bool) override {}
    void didShowViewController(platform::NavigationController* nav, platform::ViewController* vc,
                               bool animated) override;

private:
    PNViewControllerHelper() = default;
    // True (and the screen deleted) when the top screen refuses it.
    static bool refuse(platform::ViewController* vc);
};

// Operations on a navigation stack by screen class; a screen of a subclass matches too.
namespace PNNavigationController {
// Pops the top screen when it is of the class and answers it; otherwise nullptr.
platform::ViewController* popViewControllerByClass(platform::NavigationController* nav,
                                                   const QMetaObject& cls, bool animated);
// From the top down: pops back to the first match and answers the popped screens; with no
// match nothing is popped and the answer is the stack from the top.
QList<platform::ViewController*> popToViewControllerByClass(platform::NavigationController* nav,
                                                            const QMetaObject& cls, bool animated);
// The same, searching from the bottom up (the oldest match is the target).
QList<platform::ViewController*> popToViewControllerAscendingByClass(platform::NavigationController* nav,
                                                                     const QMetaObject& cls, bool animated);
// From the top down: pops the first match and every screen above it. When the match is the
// bottom screen, or nothing matches, nothing is popped and the answer is the stack from the top.
QList<platform::ViewController*> popViewControllerFullByClass(platform::NavigationController* nav,
                                                              const QMetaObject& cls, bool animated);
// Removes the topmost match without animation; answers the remaining stack from the top.
QList<platform::ViewController*> removeBackViewControllerByClass(platform::NavigationController* nav,
                                                                 const QMetaObject& cls);

template <typename T>
platform::ViewController* popViewControllerByClass(platform::NavigationController* nav, bool animated) {
    return popViewControllerByClass(nav, T::staticMetaObject, animated);
}
template <typename T>
QList<platform::ViewController*> popToViewControllerByClass(platform::NavigationController* nav, bool animated) {
    return popToViewControllerByClass(nav, T::staticMetaObject, animated);
}
template <typename T>
QList<platform::ViewController*> popToViewControllerAscendingByClass(platform::NavigationController* nav,
                                                                     bool animated) {
    return popToViewControllerAscendingByClass(nav, T::staticMetaObject, animated);
}
template <typename T>
QList<platform::ViewController*> popViewControllerFullByClass(platform::NavigationController* nav, bool animated) {
    return popViewControllerFullByClass(nav, T::staticMetaObject, animated);
}
template <typename T>
QList<platform::ViewController*> removeBackViewControllerByClass(platform::NavigationController* nav) {
    return removeBackViewControllerByClass(nav, T::staticMetaObject);
}
}  // namespace PNNavigationController
