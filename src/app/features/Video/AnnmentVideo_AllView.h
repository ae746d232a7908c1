#pragma once
// "全部": every comment of a video, read like a chat (newest at the bottom). Pulling down loads
// older pages, pulling up newer ones; with the header's toggle on, newer comments are fetched
// every few seconds and trickle in one by one. The user writes through the screen's input bar,
// which shows only while this tab does; a long press copies or quotes a comment.
//
// The refresh timer and the trickled rows end with the tab: nothing of them reaches it once
// it is gone, and stopRefreshing() ends them when the hosting screen leaves.
#include <QtCore/QPointer>

#include <functional>

#include "basescreens/ChatToolbarSeam.h"
#include "features/Video/AnnmentVideoComment_Cell.h"
#include "features/Video/AnnmentVideoComment_Header.h"
#include "stores/AnnouncementModel.h"
#include "uikit/PNPageTabBar.h"
#include "uikit/PullRefreshTableView.h"
#include "uikit/UIDynamicTableView.h"
#include "foundation/Dispatch.h"


class AnnmentVideo_AllView : public PNPageTabBarContent,
                             public UIDynamicTableViewDelegage,
                             public PullRefreshTableDelegate {
    Q_OBJECT
public:
    static constexpr const char* kRefreshIntervalKey = "video_auto_refresh_timeinterval";
    static constexpr qint64 kDefaultRefreshSeconds = 15;
    // Trickled rows scroll the list down once the reader has left it alone this long.
    static constexpr qint64 kScrollRestMs = 5000;
    static constexpr double kMaxTrickleSpacing = 2;
    static inline const QString kNoMoreText = QStringLiteral("没有更多数据");
    static inline const QString kNoNewText = QStringLiteral("暂无最新评论");
    static inline const QString kQuoteFormat = QStringLiteral("[引用]%1");
    static inline const QString kChooseTitle = QStringLiteral("请选择");
    static inline const QString kCopyItem = QStringLiteral("复制");
    static inline const QString kQuoteItem = QStringLiteral("引用");

    // When the row at index i of n trickles in, seconds after the page arrived, for the
    // refresh interval T: the spacing grows with n / T and never passes 2 s.
    static double trickleDelaySeconds(int i, int n, qint64 intervalSeconds);
    // Whether a trickled row scrolls the list to the bottom.
    static bool trickleScrolls(qint64 nowMs, qint64 endScrollMs, bool isScrollBottom);

    explicit AnnmentVideo_AllView(const QSizeF& size, QWidget* parent = nullptr);
    ~AnnmentVideo_AllView() override;

    AnnouncementModel annModel;
    void setAnnModel(const AnnouncementModel& m) { annModel = m; }
    QPointer<AnnmentVideoComment_Header> header;
    void setHeader(AnnmentVideoComment_Header* h) { header = h; }
    QPointer<UIChatToolbarBase> toolBar;
    void setToolBar(UIChatToolbarBase* bar) { toolBar = bar; }
    std::function<void(AnnmentVideo_AllView*, const VideoCommentModel&)> yinyongCallback;

    QString ann_id() const { return annId_; }
    QString ori_ann_id() const { return oriAnnId_; }
    qint64 refreshTimeInterval() const { return refreshTimeInterval_; }
    bool isRefreshing() const { return isRefreshing_; }
    bool isScrollBottom() const { return isScrollBottom_; }
    qint64 endScrollMs() const { return endScrollMs_; }
    const QList<VideoCommentPtr>& myComments() const { return myComments_; }
    bool timerArmed() const { return timer_ && timer_->isValid(); }
    UIDynamicTableView* tableView() const { return tableView_; }
    PullRefreshTableHeaderView* pullHeader() const { return pullHeader_; }
    PullRefreshTableFooterView* pullFooter() const { return pullFooter_; }
    // The comments shown, top to bottom.
    QList<VideoCommentPtr> rows() const;

    void viewLoaded() override;
    // What loading does before it asks the server: the ids, the settings and the table.
    void prepare();
    void viewDidVisible() override;
    void viewDidHidden() override;

    void sendCommentText(const QString& text);
    void handleAutoRefreshEvent();
    void handleTimerRefresh();
    // Ends the refresh timer and the rows still to trickle in, for good.
    void stopRefreshing();

    // A page whose models are already in display order (the reply reversed).
    void _loadCommentListWithModels(const QList<VideoCommentPtr>& models, bool isAppend);
    void handleHeaderRefresh();
    void handleFooterRefresh();
    void handleLongPress(const VideoCommentPtr& comment);
    // The text a copy or a quote works on: "name：text".
    static QString quotedText(const VideoCommentModel& c);
    // Records the end of a scroll now (drags and decelerations end here).
    void noteScrollEnded();

    void scrollViewDidEndDragging(UIDynamicTableView* view, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(UIDynamicTableView* view) override;
    void pullRefreshTableDidTriggerRefresh(int which) override;
    bool pullRefreshTableDataSourceIsLoading(QWidget* view) override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void appendRow(const VideoCommentPtr& model);
    void fitTable();
    void askNewer(const QString& afterId, bool silent, std::function<void()> done);
    void askStatistics(bool silent);
    void onTimerFired();
    bool lastRowVisible() const;
    UIDynamicCellOBJ::Builder builder();

    QString annId_, orgid_, oriAnnId_;
    int myLevel_ = 0;
    qint64 refreshTimeInterval_ = kDefaultRefreshSeconds;
    platform::TimerPtr timer_;
    QList<platform::TimerPtr> trickles_;
    bool stopped_ = false;
    bool isRefreshing_ = false;
    bool isScrollBottom_ = true;
    qint64 endScrollMs_ = 0;
    bool headerLoading_ = false;
    bool footerLoading_ = false;
    QList<VideoCommentPtr> myComments_;
    UIDynamicTableView* tableView_ = nullptr;
    QPointer<PullRefreshTableHeaderView> pullHeader_;
    QPointer<PullRefreshTableFooterView> pullFooter_;
};
