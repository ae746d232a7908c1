#pragma once
// "搜索下级组织": a keyword search of the direct subordinates of one organisation; a match opens
// its detail page (relation 6). Exact name matches lead each reply. The search of superiors
// works the same way with paged replies (Organization_SearchSuperiorViewController).
//
// A request that the server refuses, or that has no answer when the 5-second overlay ends,
// says "请求失败，请重试！" and frees the search (a later answer to it is dropped), so the same
// keyword can be searched again.
#include <QtCore/QPointer>

#include <memory>

#include "Organization_BaseViewController.h"
#include "uikit/PullRefreshTableView.h"
#include "foundation/Dispatch.h"
#include "ui/TableView.h"

class CD_Organization;
class SDProgressView;
class UITableViewEx;
namespace platform {
class SearchField;
}

class Organization_SearchLower_VC : public Organization_BaseViewController,
                                    public platform::TableViewDataSource,
                                    public platform::TableViewDelegate,
                                    public PullRefreshTableDelegate {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 60;
    static constexpr qint64 kOverlayMs = 5000;
    static inline const QString kSearchingText = QStringLiteral("正在查询...");
    static inline const QString kNothingText = QStringLiteral("未查询到相关组织.");
    static inline const QString kFailedText = QStringLiteral("请求失败，请重试！");
    using Orgs = QList<std::shared_ptr<CD_Organization>>;

    explicit Organization_SearchLower_VC(QObject* parent = nullptr);
    ~Organization_SearchLower_VC() override;

    // The organisations named exactly as the keyword first, each group in the given order.
    static Orgs exactFirst(const Orgs& orgs, const QString& keyword);

    const Orgs& orgList() const { return orgList_; }
    bool loaded() const { return loaded_; }
    bool reloading() const { return reloading_; }
    bool isRequiring() const { return isRequiring_; }
    int pageIndex() const { return pageIndex_; }
    platform::SearchField* searchBar() const { return searchBar_; }
    bool overlayShown() const { return !hud_.isNull(); }

    // The search button with the bar's text.
    void searchBarSearchButtonClicked();
    void searchBarCancelButtonClicked();
    // A load started by the footer (pulling up the list's end).
    void beginToReloadData();
    void selectRow(int row);

    int numberOfRows(platform::TableView* tv, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForHeader(platform::TableView* tv, int section) override;
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void scrollViewDidScroll(platform::ScrollView* sv) override;
    void scrollViewDidEndDragging(platform::ScrollView* sv, bool willDecelerate) override;

    void pullRefreshTableDidTriggerRefresh(int which) override;
    bool pullRefreshTableDataSourceIsLoading(QWidget* view) override { return reloading_; }
    std::optional<bool> pullRefreshTableDataSourceIsLoadDone(QWidget* view) override { return loaded_; }
    std::optional<QDateTime> pullRefreshTableDataSourceLastUpdated(QWidget* view) override;

protected:
    void viewDidLoad() override;
    virtual QString screenTitle() const { return QStringLiteral("搜索下级组织"); }
    // Sends the request for the keyword and page (counted from 1); each answers once.
    virtual void sendRequest(const QString& keyword, int page, std::function<void(const Orgs&)> done,
                             std::function<void()> failed);
    // Whether a reply of this many organisations completes the list.
    virtual bool completes(qsizetype count) const { return true; }
    void requestData();

private:
    void refreshViewEx(const Orgs& orgs, int page);
    void failRequest();
    void hideOverlay();
    void setFooterView();
    void removeFooterView();
    void finishReloadingData();

    QPointer<PullRefreshTableFooterView> refreshFooterView_;
    bool reloading_ = false;
    bool loaded_ = false;
    Orgs orgList_;
    int pageIndex_ = 0;
    UITableViewEx* tableView_ = nullptr;
    bool isRequiring_ = false;
    platform::SearchField* searchBar_ = nullptr;
    QString preSerachText_;
    QPointer<SDProgressView> hud_;
    // The request whose answer is awaited; answers to older ones are dropped.
    quint64 serial_ = 0;
    bool pending_ = false;
    QList<platform::TimerPtr> timers_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
