#pragma once
// "关注人员列表": the three relation pages under a row of tabs ("我关注的", "关注我的",
// "已解除的"), switched by a tap on a tab or a swipe (or arrow key) on a page. Only the shown
// page follows the relation notices.
#include <QtCore/QStringList>

#include "basescreens/BaseViewController.h"
#include "uikit/PNTabBar.h"

class AttentionListPage;

class MapAttentionManagerViewController : public BaseViewController, public PNTabBarDelegate {
    Q_OBJECT
public:
    static constexpr double kTabHeight = 39;
    static constexpr double kContentTop = 41;

    explicit MapAttentionManagerViewController(QObject* parent = nullptr);

    const QStringList& tabArray() const { return tabs_; }
    qint64 currentPageIndex() const { return current_; }
    AttentionListPage* currentVC() const { return currentVC_; }
    AttentionListPage* page(int index) const;
    PNTabBar* tabBar() const { return tabBar_; }

    // Selects the tab and shows its page; an index out of range changes nothing.
    void scrollToIndex(qint64 index);
    // A page's swipe: {"index", "direction" (1 right, 2 left)}.
    void swiped(const QVariantMap& swipe);
    void PNTabBarDidSelectItem(PNTabBar* bar, PNTabBarItem* item) override;

protected:
    void viewDidLoad() override;
    QList<platform::ViewController*> appearanceChildren() const override;

private:
    void transitionToViewControllerByIndex(qint64 index);

    QStringList tabs_;
    QList<AttentionListPage*> pages_;
    PNTabBar* tabBar_ = nullptr;
    QWidget* content_ = nullptr;
    qint64 current_ = 0;
    AttentionListPage* currentVC_ = nullptr;
};
