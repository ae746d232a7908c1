#pragma once
// The "公告" page of an organisation's chat screen: the announcements that reached the
// organisation, oldest at the top and newest at the bottom, five at a time; older pages by a
// pull on the list; the menu (publish, mark all read, filter) on the host's right button; a
// long press acts on one announcement. While another page is in front, arrivals show the
// organisation's unread count as a badge on the tab; showing the page clears it.
#include <QtCore/QPointer>

#include <functional>
#include <memory>

#include "uikit/SNPageBar.h"

class AnnouncementList_Cell;
class AnnouncementListLoader;
class AnnouncementPullHeader;
class HomeNumberBadgeView;
class UIDynamicTableView;

class AnnouncementList_View : public SNPageBarContent {
    Q_OBJECT
public:
    explicit AnnouncementList_View(const QRectF& frame, QWidget* parent = nullptr);
    ~AnnouncementList_View() override;

    const QString& oid() const { return oid_; }
    void setOid(const QString& oid);
    // Called with the page each time it has become visible.
    std::function<void(AnnouncementList_View*)> willVisibleEvent;

    bool isAdmin() const;
    int pageIdx() const;
    int announceType() const;
    AnnouncementListLoader* loader() const { return loader_.get(); }
    UIDynamicTableView* tableView() const { return tableView_; }
    AnnouncementPullHeader* pullHeader() const { return pullHeader_; }
    HomeNumberBadgeView* numberBadge() const;
    // The cells on screen now, top to bottom.
    QList<AnnouncementList_Cell*> visibleCells() const;

    void viewLoaded() override;
    void viewDidVisible() override;

    // Visible: a full load; hidden: the unread badge from the conversation row.
    void handleUnreandCount();
    void handleRightMenuEvent();
    void refreshAndLoadData();
    void _handleHeaderRefresh();
    void _handleRefreshDataWithPosition(int position);
    void handleUnreadedCountWithCount(int count);
    void handleCleanupUnreadCount();
    void handleMarkAnnmentAllRead();
    void handleMenuFilter();
    void _handleLongTouchEvent(AnnouncementList_Cell* cell);

private:
    void observeArrivals();
    void redraw(bool loadedAll, int position);
    void redrawRow(int index);
    bool concernsThisOrganisation(const QVariant& object) const;

    QString oid_;
    std::unique_ptr<AnnouncementListLoader> loader_;
    UIDynamicTableView* tableView_ = nullptr;
    AnnouncementPullHeader* pullHeader_ = nullptr;
    QPointer<HomeNumberBadgeView> numberBadge_;
};
