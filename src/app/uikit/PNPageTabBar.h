#pragma once
// Tab bars that switch a content area below their row of items; each item owns one content
// view, told when it is first needed (viewLoaded, so that it can build itself lazily) and when
// it is about to appear, has appeared, is about to disappear and has disappeared.
//
// PNPageTabBar stacks the contents of all items under the item row, inside the bar itself, and
// shows only the selected item's content; the bar's height is the row height plus the height
// of the selected content. A horizontal swipe on a content selects the neighbouring tab.
// (SNPageBar, in SNPageBar.h, puts a page view under the row instead.)
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include "uikit/PNTabBar.h"

// The hooks and flags shared by the content views of both paged bars. Subclasses override the
// hooks; the base versions keep the flags.
class PNPageContentView : public QWidget {
    Q_OBJECT
public:
    explicit PNPageContentView(QWidget* parent = nullptr) : QWidget(parent) {}

    bool isViewLoaded() const { return viewLoaded_; }
    void setViewLoaded(bool on) { viewLoaded_ = on; }
    bool isViewVisible() const { return viewVisible_; }
    void setViewVisible(bool on) { viewVisible_ = on; }
    PNTabBarItem* tabBarItem() const { return barItem_; }
    void setTabBarItem(PNTabBarItem* item) { barItem_ = item; }

    // Sends viewLoaded the first time only, then marks the content loaded.
    void loadIfNeeded() {
        if (viewLoaded_) return;
        viewLoaded();
        viewLoaded_ = true;
    }
    // Takes a content that is being replaced or removed out of its place.
    static void takeAway(QWidget* content, bool destroy);

    virtual void viewLoaded() { viewLoaded_ = true; }
    virtual void viewWillVisible() {}
    virtual void viewDidVisible() { viewVisible_ = true; }
    virtual void viewWillHidden() {}
    virtual void viewDidHidden() { viewVisible_ = false; }

private:
    bool viewLoaded_ = false;
    bool viewVisible_ = false;
    QPointer<PNTabBarItem> barItem_;
};

class PNPageTabBarItem;

class PNPageTabBarContent : public PNPageContentView {
    Q_OBJECT
public:
    using PNPageContentView::PNPageContentView;
    PNPageTabBarItem* barItem() const;
    // Sets the frame; a selected content then resizes its bar.
    void setFrame(const QRectF& frame);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void notifyBar();
};

class PNPageTabBarItem : public PNTabBarItem {
    Q_OBJECT
public:
    using PNTabBarItem::PNTabBarItem;
    ~PNPageTabBarItem() override;

    PNPageTabBarContent* contentView() const { return content_; }
    void setContentView(PNPageTabBarContent* content);
    void setTabBar(PNTabBar* bar) override;
    void removeFromSuperview() override;
    // Puts the content right under the item row.
    void placeContent();

    void selectedWill() override;
    void selectedDid() override;
    void unselectedWill() override;
    void unselectedDid() override;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;

private:
    void attachContent();
    QPointer<PNPageTabBarContent> content_;
};

class PNPageTabBar : public PNTabBar {
    Q_OBJECT
public:
    using PNTabBar::PNTabBar;

    void addItem(PNTabBarItem* item) override { PNTabBar::addItem(item); }
    void addItem(PNTabBarItem* item, qsizetype index) override;
    void selectItemWithIndex(qint64 index, bool animated, bool force) override;
    void relayout() override;
    // Sets the bar's height from the selected item's content.
    void updateContentFrame();
    // Attaches the swipe-left and swipe-right recognisers to a content (once per content).
    void attachSwipes(QWidget* content);

    // What a swipe on a content does (recognisers call these).
    void swipeLeft();
    void swipeRight();

private:
    void setHeightForItemAt(qint64 index);
};
