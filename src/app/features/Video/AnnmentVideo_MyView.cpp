/*
 * Shows the user's own comments in reading order and lets older pages be pulled in above them.
 * viewLoaded() builds the table and asks for the first page; a pull down asks for the comments
 * before the topmost row, and handleSendComment() adds a fresh one at the end. Rows enter through
 * addRow(), which only changes the table's items, so its callers must reload the table once they
 * have added their rows.
 */
#include "AnnmentVideo_MyView.h"

#include "foundation/Guard.h"
#include "foundation/RtData.h"
#include "features/Video/VideoCommentTabs.h"
#include "uikit/UINotify.h"
#include "uikit/UITableViewEx.h"

AnnmentVideo_MyView::AnnmentVideo_MyView(const QSizeF& size, QWidget* parent) : PNPageTabBarContent(parent) {
    resize(size.toSize());
}

QList<VideoCommentPtr> AnnmentVideo_MyView::rows() const { return videotabs::rowsOf(tableView_); }

void AnnmentVideo_MyView::resizeEvent(QResizeEvent* e) {
    PNPageTabBarContent::resizeEvent(e);
    if (tableView_) tableView_->setGeometry(rect());
}

void AnnmentVideo_MyView::addRow(const VideoCommentPtr& m, bool atTop) {
    // Captures nothing, so the builder stored with the row does not depend on this view.
    const auto build = [](UIDynamicCellOBJ*, const QVariant& model) -> platform::TableViewCell* {
        auto* cell = new AnnmentVideoComment_Cell(AnnmentVideoComment_Cell::kReuseIdentifier,
                                                  AnnmentVideoComment_Cell::kMine);
        cell->setAnnComment(model.value<VideoCommentPtr>());
        return cell;
    };
    atTop ? tableView_->insertCellWithModel(QVariant::fromValue(m), build, nullptr)
          : tableView_->addCellWithModel(QVariant::fromValue(m), build, nullptr);
}

void AnnmentVideo_MyView::viewLoaded() {
    PNPageTabBarContent::viewLoaded();
    videotabs::paintBackground(this);
    annId_ = annModel.org_notice_board_id;
    tableView_ = videotabs::makeTable(this, QRectF(rect()));
    tableView_->setDelegate(this);
    pullHeader_ = videotabs::makeHeaderStrip(tableView_, this, QStringLiteral("下拉加载更多"),
                                             QStringLiteral("松开立即加载更多"), QStringLiteral("正在加载数据中..."));
    tableView_->show();
    AnnouncementCommentLogic::getMyConmentWholeReflushByAnnId(annId_, QString(), platform::guard(this, [this](const RtData& r) {
        if (!r.status()) return UINotify::notifyBottomWithText(r.msg());
        // Set only by a successful first load; from here on handleSendComment() appends.
        isloadedComment_ = true;
        for (const VideoCommentPtr& m : videotabs::displayOrder(r)) addRow(m, false);
        tableView_->reloadDataWithScroll(UITableViewScrollBottom, false);
    }));
}

void AnnmentVideo_MyView::handleSendComment(const VideoCommentModel& comment) {
    // Before the first load a sent comment is skipped, otherwise it would show twice: once from
    // here and once from the reply.
    if (!isloadedComment_ || !tableView_) return;
    // The row gets its own copy, so it does not rely on the caller's object staying alive.
    addRow(std::make_shared<VideoCommentModel>(comment), false);
    tableView_->reloadDataWithScroll(UITableViewScrollBottom, false);
}

void AnnmentVideo_MyView::handleHeaderRefresh() {
    const QList<VideoCommentPtr> shown = rows();
    headerLoading_ = true;
    AnnouncementCommentLogic::getMyConmentWholeReflushByAnnId(
        annId_, shown.isEmpty() ? QString() : shown.first()->id, platform::guard(this, [this](const RtData& r) {
            headerLoading_ = false;
            videotabs::endRefreshing(pullHeader_, tableView_);
            if (!r.status()) return UINotify::notifyBottomWithText(r.msg());
            const QList<VideoCommentPtr> page = videotabs::displayOrder(r);
            if (page.isEmpty()) return UINotify::notifyBottomWithText(kNoMoreText);
            // Must be read before the loop, which adds rows and would make the answer always true.
            const bool wasEmpty = !videotabs::hasRows(tableView_);
            // Walks the page backwards because each row goes in at the top: for a page a, b, c it
            // inserts c, then b, then a, and the list reads a, b, c above the old rows.
            for (auto it = page.crbegin(); it != page.crend(); ++it) addRow(*it, true);
            // Older rows push the shown ones down, so the reader's place is kept; a list that was
            // empty has no place to keep and goes to the bottom.
            tableView_->reloadDataWithScroll(wasEmpty ? UITableViewScrollBottom : UITableViewScrollKeepPlace,
                                                   false);
        }));
}

void AnnmentVideo_MyView::scrollViewDidEndDragging(UIDynamicTableView* view, bool) {
    videotabs::forwardDrag(view, {pullHeader_.data()});
}

void AnnmentVideo_MyView::pullRefreshTableDidTriggerRefresh(int) { handleHeaderRefresh(); }

bool AnnmentVideo_MyView::pullRefreshTableDataSourceIsLoading(QWidget*) { return headerLoading_; }
