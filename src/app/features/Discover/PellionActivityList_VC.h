#pragma once
// The promoted activities as a time line ("活动列表"): cards grouped under a time header when
// published within 5 seconds of each other, oldest at the top; a pull at the top loads 10
// older ones until the server has no more. A card opens the activity's page.
#include <QtCore/QList>

#include <memory>
#include <optional>

#include "basescreens/BaseViewController.h"
#include "Logic/PellionActivityLogic.h"
#include "uikit/PullRefreshTableView.h"
#include "uikit/UITableViewCellEx.h"
#include "ui/TableView.h"

class QLabel;
class UITableViewEx;

// The pressable card: white, the pressed cell colour while a touch is inside it.
class WEventListCellView : public UITableViewCardView {
    Q_OBJECT
public:
    using UITableViewCardView::UITableViewCardView;
};

class PellionActivityList_Cell : public UITableViewCellEx {
    Q_OBJECT
public:
    explicit PellionActivityList_Cell(QWidget* parent = nullptr);
    void setActivity(const PellionActivityLogic::ActivityPtr& activity);
    const PellionActivityLogic::ActivityPtr& activity() const { return activity_; }
    WEventListCellView* view() const { return view_; }
    QLabel* nameLbl() const { return nameLbl_; }
    QLabel* describeLbl() const { return describeLbl_; }
    // Opens the activity's page (the card's tap).
    void handleTouchUpEvent();
    // The page a tap opens; empty when the address is not a web page.
    QString pageAddress() const;

private:
    PellionActivityLogic::ActivityPtr activity_;
    WEventListCellView* view_ = nullptr;
    QLabel* nameLbl_ = nullptr;
    QLabel* contentImage_ = nullptr;
    QLabel* describeLbl_ = nullptr;
    QWidget* lineView_ = nullptr;
    QLabel* readLbl_ = nullptr;
    QLabel* arrowView_ = nullptr;
};

class PellionActivityList_VC : public BaseViewController,
                               public platform::TableViewDataSource,
                               public platform::TableViewDelegate,
                               public PullRefreshTableDelegate {
    Q_OBJECT
public:
    static constexpr int kPageSize = 10;
    static constexpr double kSectionSeconds = 5;

    explicit PellionActivityList_VC(QObject* parent = nullptr);

    // The sections shown: activities published within 5 s of the section's first one.
    const QList<PellionActivityLogic::Activities>& sections() const { return sections_; }
    int shownCount() const;
    bool noMoreData() const { return noMore_; }
    void _handleHeaderReload() { _reloadActivityList(false); }
    void _reloadActivityList(bool local);
    void reloadDataWithDatas(bool status, const PellionActivityLogic::Activities& list, int totalCount);
    // The grouping of activities (oldest first) into sections.
    static QList<PellionActivityLogic::Activities> groupBySeconds(const PellionActivityLogic::Activities& list);
    UITableViewEx* tableView() const { return tableView_; }

    int numberOfSections(platform::TableView*) override { return int(sections_.size()); }
    int numberOfRows(platform::TableView*, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void scrollViewDidScroll(platform::ScrollView* sv) override;
    void scrollViewDidEndDragging(platform::ScrollView* sv, bool) override;
    void pullRefreshTableDidTriggerRefresh(int which) override;
    bool pullRefreshTableDataSourceIsLoading(QWidget*) override { return loading_; }
    std::optional<bool> pullRefreshTableDataSourceIsLoadDone(QWidget*) override { return noMore_; }

protected:
    void viewDidLoad() override;

private:
    QList<PellionActivityLogic::Activities> sections_;
    UITableViewEx* tableView_ = nullptr;
    PullRefreshTableHeaderView* refreshHeader_ = nullptr;
    bool loading_ = false;
    bool noMore_ = false;
};
