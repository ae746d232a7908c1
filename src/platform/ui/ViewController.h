#pragma once
// A screen: a controller that owns one view (a QWidget made on first use) and hears its
// life cycle in the phone platform's order.
//
// Life cycle. view() makes the view through loadView() and then calls viewDidLoad() once.
// Containers (NavigationController, TabBarController, presentation) call
// viewWillAppear / viewDidAppear / viewWillDisappear / viewDidDisappear around every change of
// what is on screen, and only while the container itself is on screen:
//   push B over A:   B.viewDidLoad, A.viewWillDisappear, B.viewWillAppear,
//                    (slide), A.viewDidDisappear, B.viewDidAppear
//   pop B to A:      B.viewWillDisappear, A.viewWillAppear, (slide),
//                    B.viewDidDisappear, A.viewDidAppear, then B is deleted
//   tab A to B:      A.viewWillDisappear, B.viewWillAppear, A.viewDidDisappear, B.viewDidAppear
//   present M on A:  A.viewWillDisappear, M.viewWillAppear, (slide up),
//                    A.viewDidDisappear, M.viewDidAppear
// A container forwards its own appearance to the child now on screen.
//
// Ownership. A screen is a QObject child of the container it sits in (or of the screen that
// presented it); containers delete screens that leave them (popped, replaced, dismissed) once
// their disappearance has finished. A pointer to a screen answered by a pop stays valid until
// control returns to the event loop. Callbacks that capture a screen should hold a QPointer.
//
// A screen dies with its view. The view is made once and never again: when something else
// destroys it first (the window or container widget it sits in goes while the screen waits
// for its deferred deletion, say), the screen is deleted right there, before the view's
// children go, so its destructor still finds its widgets. A QPointer to the screen is then
// null, and the screen's deferred work (timers, replies, animations guarded by it or
// invalidated in its destructor) cannot reach a view that is gone.
//
// Geometry. A screen's view is sized by its container: under the navigation bar and above the
// tab bar; viewDidLayoutSubviews() runs after each size change.
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

#include <functional>

class QWidget;

namespace platform {

class NavigationController;
class TabBarController;
class Window;

// What a screen shows in the navigation bar while it is on top. Bar items are widgets
// (usually a Button); the item owns them and deletes them with itself or when they are
// replaced by different widgets.
class NavigationItem : public QObject {
    Q_OBJECT
public:
    explicit NavigationItem(QObject* parent = nullptr);
    ~NavigationItem() override;

    QString title() const { return title_; }
    void setTitle(const QString& t);
    // A widget shown in place of the title (not owned by anything else).
    QWidget* titleView() const;
    void setTitleView(QWidget* v);

    QList<QWidget*> leftItems() const;
    QList<QWidget*> rightItems() const;
    QWidget* leftItem() const { return leftItems().value(0); }
    QWidget* rightItem() const { return rightItems().value(0); }
    // Items are laid out from the bar's edge inwards, in list order. nullptr clears.
    void setLeftItem(QWidget* w) { setLeftItems(w ? QList<QWidget*>{w} : QList<QWidget*>{}); }
    void setRightItem(QWidget* w) { setRightItems(w ? QList<QWidget*>{w} : QList<QWidget*>{}); }
    void setLeftItems(const QList<QWidget*>& items);
    void setRightItems(const QList<QWidget*>& items);

    // The text of the back button shown by the next screen pushed over this one; empty means
    // this screen's title.
    QString backTitle() const { return backTitle_; }
    void setBackTitle(const QString& t);
    // Hides the default back button (a left item replaces it anyway).
    bool hidesBackButton() const { return hidesBack_; }
    void setHidesBackButton(bool on);

    // A plain text bar item: a button with the title in `normal` colour, `highlighted` when
    // pressed, calling `action` on touch up inside. Owned by whoever places it.
    static class Button* makeTextItem(const QString& title, std::function<void()> action,
                                      const QColor& normal = Qt::white, const QColor& highlighted = QColor());

signals:
    void changed();

private:
    void replaceItems(QList<QPointer<QWidget>>& slot, const QList<QWidget*>& items);

    QString title_, backTitle_;
    QPointer<QWidget> titleView_;
    QList<QPointer<QWidget>> left_, right_;
    bool hidesBack_ = false;
};

// What a screen shows in the tab bar of a TabBarController.
class TabBarItem : public QObject {
    Q_OBJECT
public:
    explicit TabBarItem(QObject* parent = nullptr) : QObject(parent) {}
    QString title() const { return title_; }
    void setTitle(const QString& t) { title_ = t; emit changed(); }
    QPixmap image() const { return image_; }
    void setImage(const QPixmap& p) { image_ = p; emit changed(); }
    // Falls back to image() when unset.
    QPixmap selectedImage() const { return selectedImage_.isNull() ? image_ : selectedImage_; }
    void setSelectedImage(const QPixmap& p) { selectedImage_ = p; emit changed(); }
    // A red badge with this text; empty hides it.
    QString badgeValue() const { return badge_; }
    void setBadgeValue(const QString& b) { badge_ = b; emit changed(); }

signals:
    void changed();

private:
    QString title_, badge_;
    QPixmap image_, selectedImage_;
};

class ViewController : public QObject {
    Q_OBJECT
public:
    enum class AppearState { Disappeared, Appearing, Appeared, Disappearing };

    explicit ViewController(QObject* parent = nullptr);
    ~ViewController() override;

    // The view, made (loadView + viewDidLoad) on first call and never made again.
    QWidget* view();
    bool isViewLoaded() const { return !view_.isNull(); }
    void loadViewIfNeeded() { view(); }

    // Setting the title also sets the navigation item's and tab bar item's titles.
    QString title() const { return title_; }
    void setTitle(const QString& t);
    NavigationItem* navigationItem();
    TabBarItem* tabBarItem();

    // The nearest containers above this screen (nullptr when none).
    ViewController* parentViewController() const;
    NavigationController* navigationController() const;
    TabBarController* tabBarController() const;
    QList<ViewController*> childViewControllers() const;
    // The window the screen's view is in, when it is in one.
    Window* window() const;

    // Puts `overlay` (a dimmed cover holding a picker, a list or a panel) over the whole window
    // as this screen's own: it goes the moment the screen starts to disappear (popped, covered,
    // dismissed) or dies, so nothing on it can reach the screen afterwards. Outside a window the
    // screen's view holds it. Delete it to remove it earlier.
    void addScreenOverlay(QWidget* overlay);
    // The screen whose view holds `w` (the nearest), or nullptr.
    static ViewController* owning(const QWidget* w);
    // The overlays added by addScreenOverlay that are still up.
    QList<QWidget*> screenOverlays() const;

    // Modal presentation: `vc` covers the window (sliding up when animated), this screen
    // disappears under it. Presenting while something is already presented presents on that.
    void presentViewController(ViewController* vc, bool animated, std::function<void()> completion = {});
    // Dismisses what this screen presented, or this screen when it was presented.
    void dismissViewController(bool animated, std::function<void()> completion = {});
    ViewController* presentedViewController() const { return presented_; }
    ViewController* presentingViewController() const { return presenting_; }

    // The children on screen now (a container's top or selected screen).
    QList<ViewController*> visibleChildViewControllers() const { return appearanceChildren(); }

    AppearState appearState() const { return appear_; }
    bool isOnScreen() const { return appear_ == AppearState::Appeared; }
    // True while the screen disappears because it is being popped or removed from its container.
    bool isMovingFromParentViewController() const { return movingFromParent_; }
    bool isMovingToParentViewController() const { return movingToParent_; }
    bool isBeingDismissed() const { return beingDismissed_; }

    // Whether the status bar over this screen draws light text: it does over a dark top (the
    // default reads the view's background colour; containers answer for what they show).
    virtual bool prefersLightStatusBar() const;
    // Light text reads on this background.
    static bool isDarkBackground(const QColor& color);

    // Called by containers; not for screens. Nested calls with the same direction are ignored.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();
    void setMovingFromParent(bool on) { movingFromParent_ = on; }
    void setMovingToParent(bool on) { movingToParent_ = on; }
    // Adopts a child screen (QObject parent and containment) / lets it go.
    void addChildViewController(ViewController* child);
    void removeFromParentViewController();

protected:
    // Makes the view; the default is an empty widget with a white background.
    virtual QWidget* loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) {}
    virtual void viewDidAppear(bool animated) {}
    virtual void viewWillDisappear(bool animated) {}
    virtual void viewDidDisappear(bool animated) {}
    virtual void viewDidLayoutSubviews() {}
    // The children on screen now, to which containers forward their own appearance.
    virtual QList<ViewController*> appearanceChildren() const { return {}; }

    bool eventFilter(QObject* o, QEvent* e) override;

private:
    friend class Window;
    void viewDestroyed();
    void removeScreenOverlays();

    QPointer<QWidget> view_;
    QString title_;
    NavigationItem* navItem_ = nullptr;
    TabBarItem* tabItem_ = nullptr;
    QPointer<ViewController> presented_;
    QPointer<ViewController> presenting_;
    QList<QPointer<QWidget>> screenOverlays_;
    AppearState appear_ = AppearState::Disappeared;
    bool appearAnimated_ = false;
    bool movingFromParent_ = false;
    bool movingToParent_ = false;
    bool beingDismissed_ = false;
    bool loading_ = false;
    bool loaded_ = false;
    // Set once this screen is being deleted, or its view is: nothing deletes either twice.
    bool dying_ = false;
    bool viewDying_ = false;
};

}  // namespace platform
