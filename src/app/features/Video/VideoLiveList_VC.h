#pragma once
// "直播列表": the system videos newest first, refreshed by pulling down and paged by pulling
// past the last row; a row opens the video (the opener the live video screen installs).
// Rows whose video turned out closed ("postVideoModelDeleted" with the video's id) go.
//
//   auto* list = new VideoLiveList_VC;
//   list->appModel = application;
//   BaseViewController::pushViewController(list, true);
#include <functional>
#include <memory>

#include "basescreens/BaseViewController.h"
#include "features/Video/VideoLiveModel.h"
#include "uikit/PullRefreshTableView.h"
#include "uikit/UIDynamicTableView.h"

class CD_Application;
class VideoLiveList_Cell;

class VideoLiveList_VC : public BaseViewController,
                         public PullRefreshTableDelegate,
                         public UIDynamicTableViewDelegage {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("直播列表");
    static inline const QString kVideoDeletedNotification = QStringLiteral("postVideoModelDeleted");
    static inline const QString kCellIdentifier = QStringLiteral("cell");
    static constexpr double kHeaderSpace = 5;

    explicit VideoLiveList_VC(QObject* parent = nullptr);
    ~VideoLiveList_VC() override;

    // What opens a video of the list (the live and system video screen installs its push).
    using VideoOpener = std::function<void(const VideoLiveModel& model)>;
    static void setVideoOpener(VideoOpener opener);

    // The discover application that opened the list; kept, not read.
    std::shared_ptr<CD_Application> appModel;
    UIDynamicTableView* tableView() const { return tableView_; }
    // The videos shown, top to bottom.
    QList<VideoLiveModel> shownVideos() const;

    void handleHeaderRefresh();
    void handleFooterRefresh();
    void handleNewVideoLiveLists(const QList<VideoLiveModel>& models);
    void handlePlayVideoWithModel(const VideoLiveModel& model);
    void videoModelDeleted(const QVariant& videoId);

    void pullRefreshTableDidTriggerRefresh(int which) override;
    bool pullRefreshTableDataSourceIsLoading(QWidget* view) override;
    void scrollViewDidEndDragging(UIDynamicTableView* view, bool willDecelerate) override;
    PullRefreshTableHeaderView* headerView() const { return header_; }
    PullRefreshTableFooterView* footerView() const { return footer_; }

protected:
    void viewDidLoad() override;

private:
    void endRefreshing(PullRefreshStripView* strip);

    UIDynamicTableView* tableView_ = nullptr;
    QPointer<PullRefreshTableHeaderView> header_;
    QPointer<PullRefreshTableFooterView> footer_;
    bool headerLoading_ = false;
    bool footerLoading_ = false;
};
