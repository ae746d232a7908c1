#pragma once
// The announcement board of one organisation as a screen of its own ("公告板"): the list,
// paging, filter, mark-all-read, long-press and detail of the organisation chat's "公告" page,
// with reused cells and its own menu button. It does not follow arrivals; going back sets
// the organisation's unread announcement count to 0.
//
//   AnnouncementList_VC::open(orgId);
#include <memory>

#include "basescreens/BaseTable_ViewController.h"

class AnnouncementList_Cell;
class AnnouncementListLoader;
class AnnouncementPullHeader;

class AnnouncementList_VC : public BaseTable_ViewController {
    Q_OBJECT
public:
    explicit AnnouncementList_VC(QObject* parent = nullptr);
    ~AnnouncementList_VC() override;

    static AnnouncementList_VC* open(const QString& orgId);

    const QString& orgid() const { return orgid_; }
    void setOrgid(const QString& orgid);
    bool isAdmin() const;
    int pageIdx() const;
    int announceType() const;
    AnnouncementListLoader* loader() const { return loader_.get(); }
    AnnouncementPullHeader* pullHeader() const { return pullHeader_; }

    void _handleMenuAction();
    void _handleHeaderRefresh();
    void refreshAndLoadData();
    void _handleRefreshDataWithPosition(int position);
    void _handleLongTouchEvent(AnnouncementList_Cell* cell);
    // The leaving step, run once however the screen is left.
    void handleBack();

    int numberOfRows(platform::TableView* tv, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void scrollViewDidScroll(platform::ScrollView* sv) override;
    void scrollViewDidEndDragging(platform::ScrollView* sv, bool willDecelerate) override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    void redraw(bool loadedAll, int position);
    AnnouncementList_Cell* makeCell();

    QString orgid_;
    std::unique_ptr<AnnouncementListLoader> loader_;
    AnnouncementPullHeader* pullHeader_ = nullptr;
    std::unique_ptr<AnnouncementList_Cell> measuringCell_;
};
