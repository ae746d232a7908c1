#pragma once
// Screens side by side, one shown at a time, chosen by a tab bar along the bottom (49 points).
// Switching tabs runs: old viewWillDisappear, new viewWillAppear, old viewDidDisappear, new
// viewDidAppear. Each tab shows its screen's tabBarItem (title, image, selected image, badge).
#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include "ViewController.h"

namespace platform {

class TabBarController;

class TabBarControllerDelegate {
public:
    virtual ~TabBarControllerDelegate() = default;
    // Asked before a tap changes the tab; false keeps the current one.
    virtual bool shouldSelectViewController(TabBarController* tabs, ViewController* vc) { return true; }
    virtual void didSelectViewController(TabBarController* tabs, ViewController* vc) {}
};

// The default bar: equal-width tabs with an image over a title, in the normal or selected
// colour, and a red badge at the top right of the image.
class TabBar : public QWidget {
    Q_OBJECT
public:
    explicit TabBar(QWidget* parent = nullptr);

    void setItems(const QList<TabBarItem*>& items);
    QList<TabBarItem*> items() const;
    int selectedIndex() const { return selected_; }
    void setSelectedIndex(int i);

    void setBarTintColor(const QColor& c) { background_ = c; update(); }
    QColor barTintColor() const { return background_; }
    void setTitleColor(const QColor& normal, const QColor& selected);
    // The rectangle of tab i in the bar's coordinates (for placing markers over a tab).
    QRect tabRect(int i) const;

signals:
    void tabTapped(int index);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QList<QPointer<TabBarItem>> items_;
    int selected_ = 0;
    int pressed_ = -1;
    QColor background_{247, 247, 247};
    QColor normal_{146, 146, 146};
    QColor selectedColor_{0, 122, 255};
};

class TabBarController : public ViewController {
    Q_OBJECT
public:
    explicit TabBarController(QObject* parent = nullptr);

    // Replaces the tabs; screens not in the new list are deleted. The selection is kept when
    // its screen stays, else it becomes 0.
    void setViewControllers(const QList<ViewController*>& list);
    QList<ViewController*> viewControllers() const;

    int selectedIndex() const { return selected_; }
    ViewController* selectedViewController() const;
    void setSelectedIndex(int index);
    void setSelectedViewController(ViewController* vc);

    // The default bar (hidden while a replacement is set); made with the view on first use.
    TabBar* tabBar() {
        view();
        return defaultBar_;
    }
    // Replaces the bar with the caller's widget (owned by the controller from then on), laid
    // over the bottom `height` points; nullptr returns to the default bar.
    void setTabBarView(QWidget* bar, int height = 49);
    QWidget* tabBarView() const { return barView_; }
    void setTabBarHidden(bool hidden);
    bool isTabBarHidden() const { return barHidden_; }

    void setDelegate(TabBarControllerDelegate* d) { delegate_ = d; }

protected:
    QWidget* loadView() override;
    QList<ViewController*> appearanceChildren() const override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void layout();
    void userTapped(int index);
    bool onScreen() const;

    QList<QPointer<ViewController>> tabs_;
    int selected_ = 0;
    QWidget* container_ = nullptr;
    TabBar* defaultBar_ = nullptr;
    QPointer<QWidget> barView_;
    int barHeight_ = 49;
    bool barHidden_ = false;
    TabBarControllerDelegate* delegate_ = nullptr;
};

}  // namespace platform
