#pragma once
// "我的": the user's own comments, older pages by pulling down; a comment the user sends from
// the all-comments tab is added at the bottom once this tab has loaded (before that, its first
// load brings it).
#include <QtCore/QPointer>

#include "features/Video/AnnmentVideoComment_Cell.h"
#include "features/Video/AnnmentVideoComment_Header.h"
#include "stores/AnnouncementModel.h"
#include "uikit/PNPageTabBar.h"
#include "uikit/PullRefreshTableView.h"
#include "uikit/UIDynamicTableView.h"


class AnnmentVideo_MyView : public PNPageTabBarContent,
                            public UIDynamicTableViewDelegage,
                            public PullRefreshTableDelegate {
    Q_OBJECT
public:
    static inline const QString kNoMoreText = QStringLiteral("没有更多数据");

    explicit AnnmentVideo_MyView(const QSizeF& size, QWidget* parent = nullptr);

    AnnouncementModel annModel;
    void setAnnModel(const AnnouncementModel& m) { annModel = m; }
    QPointer<AnnmentVideoComment_Header> header;
    void setHeader(AnnmentVideoComment_Header* h) { header = h; }

    bool isloadedComment() const { return isloadedComment_; }
    UIDynamicTableView* tableView() const { return tableView_; }
    QList<VideoCommentPtr> rows() const;

    void viewLoaded() override;
    void handleSendComment(const VideoCommentModel& comment);
    void handleHeaderRefresh();

    void scrollViewDidEndDragging(UIDynamicTableView* view, bool willDecelerate) override;
    void pullRefreshTableDidTriggerRefresh(int which) override;
    bool pullRefreshTableDataSourceIsLoading(QWidget* view) override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void addRow(const VideoCommentPtr& m, bool atTop);

    QString annId_;
    bool isloadedComment_ = false;
    bool headerLoading_ = false;
    UIDynamicTableView* tableView_ = nullptr;
    QPointer<PullRefreshTableHeaderView> pullHeader_;
};
