#pragma once
// A tab bar with a page view under its row of items: each item's content is one page, so the
// user can drag between tabs, and a tap on a tab scrolls the page view. The contents are never
// hidden: all pages stay in the page view, which shows whichever are in sight.
#include "uikit/PNPageTabBar.h"
#include "uikit/PNPageView.h"

class SNPageBarItem;

class SNPageBarContent : public PNPageContentView {
    Q_OBJECT
public:
    using PNPageContentView::PNPageContentView;
    SNPageBarItem* barItem() const;
};

class SNPageBarItem : public PNTabBarItem {
    Q_OBJECT
public:
    using PNTabBarItem::PNTabBarItem;
    ~SNPageBarItem() override;

    SNPageBarContent* contentView() const { return content_; }
    // Stores the content; the page view adds it as a page.
    void setContentView(SNPageBarContent* content);
    // Hands the content back to the caller, who keeps it; the item no longer owns it.
    SNPageBarContent* releaseContentView();
    void removeFromSuperview() override;

    void selectedWill() override;
    void selectedDid() override;
    void unselectedWill() override;
    void unselectedDid() override;

private:
    QPointer<SNPageBarContent> content_;
};

class SNPageBar : public PNTabBar, public PNPageViewDelegate {
    Q_OBJECT
public:
    explicit SNPageBar(const QRectF& frame, QWidget* parent = nullptr);

    PNPageView* pageView() const { return pageView_; }
    // Sets the bar's frame; the page view fills what lies under the item row.
    void setFrame(const QRectF& frame);
    void relayout() override;
    void selectItemWithIndex(qint64 index, bool animated, bool force) override;
    void updateContentFrame();

    // PNPageViewDelegate
    std::optional<qint64> pageViewForPageNumbers(PNPageView* pv) override;
    QWidget* pageViewViewAtindex(PNPageView* pv, qint64 index) override;
    void pageViewWillScrollWithIndex(PNPageView* pv, qint64 index) override;
    void pageViewUnWillScrollWithIndex(PNPageView* pv, qint64 index) override;
    void pageViewDidScrollWithIndex(PNPageView* pv, qint64 index) override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    SNPageBarItem* itemAt(qint64 index) const;
    void setHeightForItemAt(qint64 index);
    void placePageView();

    PNPageView* pageView_ = nullptr;
};
