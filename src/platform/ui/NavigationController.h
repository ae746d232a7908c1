#pragma once
// A stack of screens under a navigation bar, with push and pop.
//
// Pushing and popping slide the screens (0.3 s) when animated; the life-cycle hooks run in the
// order ViewController.h gives. A push or pop that arrives while a slide runs first finishes
// the running one. Screens that leave the stack are deleted once they have disappeared.
//
// The interactive pop: a drag from the left edge (the first 20 points) follows the pointer and
// pops when released past a third of the width (or flicked); Escape pops at once. Both only
// happen when the stack holds two or more screens and the delegate (if any) agrees.
#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

#include "TouchRouter.h"
#include "ViewController.h"

class QLabel;

namespace platform {

class Animation;
class Button;
class NavigationController;

class NavigationControllerDelegate {
public:
    virtual ~NavigationControllerDelegate() = default;
    // Runs after the screen's viewWillAppear and before its slide.
    virtual void willShowViewController(NavigationController* nav, ViewController* vc, bool animated) {}
    // Runs after the screen's viewDidAppear.
    virtual void didShowViewController(NavigationController* nav, ViewController* vc, bool animated) {}
    // Asked when the edge drag or Escape would pop the top screen; false refuses.
    virtual bool shouldBeginInteractivePop(NavigationController* nav) { return true; }
};

// The bar: background colour or image, a title (text in the title font and colour, or the
// top item's title view), left and right items, and a default back button.
class NavigationBar : public QWidget {
    Q_OBJECT
public:
    explicit NavigationBar(QWidget* parent = nullptr);

    void setBarTintColor(const QColor& c);
    QColor barTintColor() const { return barColor_; }
    // Stretched over the whole bar (status-bar strip included); null removes it.
    void setBackgroundImage(const QPixmap& p);
    void setTitleFont(const QFont& f);
    void setTitleColor(const QColor& c);
    QColor titleColor() const { return titleColor_; }
    // Colour of the default back button.
    void setTintColor(const QColor& c);
    // The hairline under the bar.
    void setShadowHidden(bool hidden);

    // Space reserved at the top for the status bar (the bar's height is 44 plus this).
    int topInset() const { return topInset_; }
    void setTopInset(int inset);

    // Shows `item`; `backTitle` non-empty adds the default back button (unless the item has
    // left items or hides it), which calls `onBack`.
    void setItem(NavigationItem* item, const QString& backTitle, std::function<void()> onBack);
    NavigationItem* item() const { return item_; }
    QLabel* titleLabel() const { return titleLabel_; }
    Button* backButton() const { return back_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void refresh();
    void relayout();
    void drawBackArrowsIfShown();

    QPointer<NavigationItem> item_;
    QMetaObject::Connection itemConn_;
    QString backTitle_;
    std::function<void()> onBack_;
    QLabel* titleLabel_;
    Button* back_;
    QColor barColor_{248, 248, 248};
    QColor titleColor_{Qt::black};
    QColor tint_{0, 122, 255};
    QColor arrowTint_;  // the tint the back button's arrows were drawn in; invalid: not drawn
    qreal arrowScale_ = 0;
    QPixmap background_;
    int topInset_ = 0;
    bool shadowHidden_ = false;
};

class NavigationController : public ViewController, private DragInterceptor {
    Q_OBJECT
public:
    explicit NavigationController(ViewController* root = nullptr, QObject* parent = nullptr);
    ~NavigationController() override;

    QList<ViewController*> viewControllers() const;
    ViewController* topViewController() const;
    // The top screen, or what it presented.
    ViewController* visibleViewController() const;
    int count() const { return int(stack_.size()); }

    // Pushing a screen already in the stack does nothing.
    void pushViewController(ViewController* vc, bool animated);
    // Answers the popped screen (nullptr when only the root is left).
    ViewController* popViewController(bool animated);
    // Pops the screens above `vc`; answers them, top first. Nothing when vc is not in the stack.
    QList<ViewController*> popToViewController(ViewController* vc, bool animated);
    QList<ViewController*> popToRootViewController(bool animated);
    // Replaces the stack. Screens not in the new list are deleted; the top changes with a push
    // slide when the new top is new to the stack, else with a pop slide.
    void setViewControllers(const QList<ViewController*>& list, bool animated);

    // The bar (made with the controller's view on first use).
    NavigationBar* navigationBar() {
        view();
        return bar_;
    }
    bool isNavigationBarHidden() const { return barHidden_; }
    // Over the bar's colour while the bar shows, else what the top screen prefers.
    bool prefersLightStatusBar() const override;
    void setNavigationBarHidden(bool hidden, bool animated = false);

    void setDelegate(NavigationControllerDelegate* d) { delegate_ = d; }
    NavigationControllerDelegate* delegate() const { return delegate_; }
    // Turns the edge drag and Escape off altogether.
    void setInteractivePopEnabled(bool on) { interactivePopEnabled_ = on; }
    bool isInteractivePopEnabled() const { return interactivePopEnabled_; }
    bool isTransitioning() const { return transition_ != nullptr; }
    // Finishes a running slide now.
    void finishTransition();

    // The Escape key: pops the innermost navigation controller on screen under `vc` that can
    // pop and whose delegate agrees. Answers whether something was popped.
    static bool interactivePopFromKeyboard(ViewController* vc);
    // True when an interactive pop may start now (stack, switch, delegate).
    bool canBeginInteractivePop();

protected:
    QWidget* loadView() override;
    QList<ViewController*> appearanceChildren() const override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    struct Transition;
    void transition(ViewController* from, ViewController* to, bool push, bool animated,
                    QList<ViewController*> leaving);
    void layoutBar();
    QRect contentRect() const;
    void placeView(ViewController* vc);
    void showBarFor(ViewController* vc);
    void adopt(ViewController* vc);
    bool onScreen() const;

    // DragInterceptor: the edge swipe.
    bool isEdgeGesture() const override { return true; }
    bool mayTrack(const QPoint& globalPos) override;
    bool shouldTakeDrag(const QPoint& delta) override;
    void dragBegan(const QPoint& pressGlobal, const QPoint& globalPos) override;
    void dragMoved(const QPoint& globalPos) override;
    void dragEnded(const QPoint& globalPos) override;

    QList<QPointer<ViewController>> stack_;
    // The view's widgets may go before the controller (with the window they sit in, while the
    // controller waits for a deferred deletion): guarded.
    QPointer<NavigationBar> bar_;
    QPointer<QWidget> container_;
    QPointer<QWidget> content_;
    bool barHidden_ = false;
    NavigationControllerDelegate* delegate_ = nullptr;
    bool interactivePopEnabled_ = true;
    std::unique_ptr<Transition> transition_;
    // Edge drag state.
    QPointer<ViewController> dragTop_, dragBelow_;
    QPoint dragStart_;
    int dragX_ = 0;
    qint64 dragLastMs_ = 0;
    double dragVelocity_ = 0;
};

}  // namespace platform
