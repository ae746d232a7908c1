/*
 * Shows a ranked list of a video's comments and passes the video's page figures to the shared
 * header. viewLoaded() builds the table with its two pull strips and sends the first requests;
 * later a drag goes to the strips, and a triggered strip comes back through
 * pullRefreshTableDidTriggerRefresh() to one of the two refresh handlers. A new list goes in
 * through showReply(), which rebuilds all the rows. There is no page cursor: loading more means
 * asking again for a longer list from the start.
 */
#include "AnnmentVideo_HotView.h"

#include "foundation/Guard.h"
#include "foundation/RtData.h"
#include "features/Video/AnnmentVideoComment_Header.h"
#include "features/Video/VideoCommentTabs.h"
#include "uikit/UINotify.h"
#include "uikit/UITableViewEx.h"

AnnmentVideo_HotView::AnnmentVideo_HotView(const QSizeF& size, QWidget* parent) : PNPageTabBarContent(parent) {
    resize(size.toSize());
}

QList<VideoCommentPtr> AnnmentVideo_HotView::rows() const { return videotabs::rowsOf(tableView_); }

void AnnmentVideo_HotView::resizeEvent(QResizeEvent* e) {
    PNPageTabBarContent::resizeEvent(e);
    // The table exists only once viewLoaded() has run; a resize before that needs no work here,
    // because viewLoaded() takes the current rect() itself.
    if (tableView_) tableView_->setGeometry(rect());
}

void AnnmentVideo_HotView::viewLoaded() {
    PNPageTabBarContent::viewLoaded();
    videotabs::paintBackground(this);
    // The id is copied once, so the model must be set before loading; a later setAnnModel() does
    // not change which video the requests ask for.
    annId_ = annModel.org_notice_board_id;
    tableView_ = videotabs::makeTable(this, QRectF(rect()));
    tableView_->setDelegate(this);
    pullHeader_ = videotabs::makeHeaderStrip(tableView_, this, QStringLiteral("下拉刷新"), QStringLiteral("松开立即刷新"),
                                             QStringLiteral("正在刷新数据中..."));
    pullFooter_ = videotabs::makeFooterStrip(tableView_, this, QStringLiteral("上拉加载更多"),
                                             QStringLiteral("松开立即加载更多"), QStringLiteral("正在加载数据中.."));
    tableView_->show();
    AnnouncementCommentLogic::getHotConmentWholeReflushByAnnId(annId_, kPageSize, platform::guard(this, [this](const RtData& r) {
        if (!r.status()) return UINotify::notifyBottomWithText(r.msg());
        showReply(videotabs::replyOrder(r));
    }));
    AnnouncementCommentLogic::getConmentStatisticsWholeReflushByAnnId(annId_, platform::guard(this, [this](const RtData& r) {
        if (!r.status()) return UINotify::notifyBottomWithText(r.msg());
        if (header) header->setPageInfo(r.data().value<VideoPageInfo>());
    }));
}

void AnnmentVideo_HotView::showReply(const QList<VideoCommentPtr>& models) {
    if (models.isEmpty() || !tableView_) return;
    tableView_->tableItems().clear();
    // The cell builder is stored with the row and can run after this call, so it holds its own
    // copy of the record instead of reaching back into the view.
    const AnnouncementModel ann = annModel;
    for (const VideoCommentPtr& m : models) {
        tableView_->addCellWithModel(
            QVariant::fromValue(m),
            [ann](UIDynamicCellOBJ*, const QVariant& model) -> platform::TableViewCell* {
                auto* cell = new AnnmentVideoComment_Cell(AnnmentVideoComment_Cell::kReuseIdentifier,
                                                          AnnmentVideoComment_Cell::kHot);
                cell->annModel = ann;
                cell->setAnnComment(model.value<VideoCommentPtr>());
                return cell;
            },
            nullptr);
    }
    // Once per reply, not once per row: a large reply would reload thousands of times.
    tableView_->reloadDataWithScroll(UITableViewScrollBottom, true);
}

void AnnmentVideo_HotView::handleHeaderRefresh() {
    headerLoading_ = true;
    AnnouncementCommentLogic::getHotConmentWholeReflushByAnnId(annId_, kPageSize, platform::guard(this, [this](const RtData& r) {
        // Cleared before the status check, so a failed request also ends the loading state that
        // pullRefreshTableDataSourceIsLoading() reports.
        headerLoading_ = false;
        videotabs::endRefreshing(pullHeader_, tableView_);
        if (!r.status()) return UINotify::notifyBottomWithText(r.msg());
        const QList<VideoCommentPtr> page = videotabs::replyOrder(r);
        if (page.isEmpty()) return UINotify::notifyCenterWithText(kNoLikedText);
        showReply(page);
    }));
}

void AnnmentVideo_HotView::handleFooterRefresh() {
    footerLoading_ = true;
    // Counted before the request, because the reply is compared with it. With 45 comments in all
    // and 30 shown, the pull asks for 60, gets 45 and shows them; the next asks for 75, gets 45
    // again and reports that all are loaded, leaving the rows untouched.
    const qsizetype shown = rows().size();
    AnnouncementCommentLogic::getHotConmentWholeReflushByAnnId(annId_, shown + kPageSize, platform::guard(this, [this, shown](const RtData& r) {
        footerLoading_ = false;
        videotabs::endRefreshing(pullFooter_, tableView_);
        if (!r.status()) return UINotify::notifyBottomWithText(r.msg());
        const QList<VideoCommentPtr> page = videotabs::replyOrder(r);
        if (page.size() == shown) return UINotify::notifyBottomWithText(kAllLoadedText);
        showReply(page);
    }));
    // The figures of this pull fail silently.
    AnnouncementCommentLogic::getConmentStatisticsWholeReflushByAnnId(annId_, platform::guard(this, [this](const RtData& r) {
        if (r.status() && header) header->setPageInfo(r.data().value<VideoPageInfo>());
    }));
}

void AnnmentVideo_HotView::scrollViewDidEndDragging(UIDynamicTableView* view, bool) {
    videotabs::forwardDrag(view, {pullHeader_.data(), pullFooter_.data()});
}

void AnnmentVideo_HotView::pullRefreshTableDidTriggerRefresh(int which) {
    which == 0 ? handleHeaderRefresh() : handleFooterRefresh();
}

// The two strips share this delegate, so the answer depends on which one asks; whatever is not the
// pull header gets the footer's flag.
bool AnnmentVideo_HotView::pullRefreshTableDataSourceIsLoading(QWidget* view) {
    return view == pullHeader_ ? headerLoading_ : footerLoading_;
}
