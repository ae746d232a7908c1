/*
 * Declares a tab page that owns a table and serves as delegate both to it and to its two pull
 * strips. The hosting screen sets the model and the header before viewLoaded(), which takes the
 * comment id from the model. The rows live in the table itself and rows() reads them back from
 * there, so no second list has to be kept in step.
 */
#pragma once
// "点赞榜": the most-liked comments with their like counts, 30 more at each pull up.
#include <QtCore/QPointer>

#include "features/Video/AnnmentVideoComment_Cell.h"
#include "features/Video/AnnmentVideoComment_Header.h"
#include "stores/AnnouncementModel.h"
#include "uikit/PNPageTabBar.h"
#include "uikit/PullRefreshTableView.h"
#include "uikit/UIDynamicTableView.h"


class AnnmentVideo_HotView : public PNPageTabBarContent,
                             public UIDynamicTableViewDelegage,
                             public PullRefreshTableDelegate {
    Q_OBJECT
public:
    // Both the size of the first request and the step by which a pull up lengthens the next one.
    static constexpr qint64 kPageSize = 30;
    static inline const QString kNoLikedText = QStringLiteral("暂无点赞评论");
    static inline const QString kAllLoadedText = QStringLiteral("已经加载完全部");

    explicit AnnmentVideo_HotView(const QSizeF& size, QWidget* parent = nullptr);

    AnnouncementModel annModel;
    void setAnnModel(const AnnouncementModel& m) { annModel = m; }
    // Shared with the other tabs and not owned here; it is checked for null before the figures are
    // handed over.
    QPointer<AnnmentVideoComment_Header> header;
    void setHeader(AnnmentVideoComment_Header* h) { header = h; }

    UIDynamicTableView* tableView() const { return tableView_; }
    QList<VideoCommentPtr> rows() const;

    void viewLoaded() override;
    void handleHeaderRefresh();
    void handleFooterRefresh();
    // Replaces the list by the reply's comments in its order; an empty reply keeps it.
    void showReply(const QList<VideoCommentPtr>& models);

    void scrollViewDidEndDragging(UIDynamicTableView* view, bool willDecelerate) override;
    void pullRefreshTableDidTriggerRefresh(int which) override;
    bool pullRefreshTableDataSourceIsLoading(QWidget* view) override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QString annId_;
    // One flag per strip, so a running refresh at the top does not make the bottom strip report
    // loading.
    bool headerLoading_ = false;
    bool footerLoading_ = false;
    // Null until viewLoaded() builds it.
    UIDynamicTableView* tableView_ = nullptr;
    QPointer<PullRefreshTableHeaderView> pullHeader_;
    QPointer<PullRefreshTableFooterView> pullFooter_;
};
