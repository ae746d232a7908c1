/*
 * Keeps the all-comments list of a video: it loads the first page, adds older rows above and newer
 * ones below, and polls while the header's refresh toggle is on. Replies pass through
 * _loadCommentListWithModels, which drops the user's own comments already shown and decides how
 * the rest appear and scroll. Polling uses a one-shot timer that onTimerFired arms again, with
 * isRefreshing_ and the loading flags keeping requests from overlapping. A sent comment is
 * inserted locally before the server returns it. annModel has to be set before viewLoaded, because
 * prepare copies its ids.
 */
#include "AnnmentVideo_AllView.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QLabel>

#include <algorithm>

#include "basescreens/ChatToolbarSeam.h"
#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "foundation/RtData.h"
#include "features/Video/AnnmentVideoComment_Header.h"
#include "features/Video/VideoCommentTabs.h"
#include "stores/CD_Message.h"
#include "stores/CD_Org_Ann_Comment.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "client/GetData/GetData.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/UINotify.h"
#include "uikit/UITableViewEx.h"
#include "foundation/Clock.h"
#include "foundation/UserDefaults.h"

// Delay in seconds before row i of n appears. With 5 rows and an interval of 10 the spacing is
// 0.5, unless kMaxTrickleSpacing is lower, so the rows come at 0.05, 0.55 and so on up to 2.05. An
// interval of 0 or less takes the maximum spacing and avoids the division.
double AnnmentVideo_AllView::trickleDelaySeconds(int i, int n, qint64 intervalSeconds) {
    const double spacing = intervalSeconds > 0 ? std::min(double(n) / double(intervalSeconds), kMaxTrickleSpacing)
                                               : kMaxTrickleSpacing;
    return (i + 0.1) * spacing;
}

// New rows pull the list down if its end was in view after the last scroll, or if that scroll
// ended more than kScrollRestMs ago; a user who has just scrolled up to read is left in place.
bool AnnmentVideo_AllView::trickleScrolls(qint64 nowMs, qint64 endScrollMs, bool isScrollBottom) {
    return isScrollBottom || nowMs - endScrollMs > kScrollRestMs;
}

QString AnnmentVideo_AllView::quotedText(const VideoCommentModel& c) {
    return AnnmentVideoComment_Cell::prefixOf(c) + c.text;
}

AnnmentVideo_AllView::AnnmentVideo_AllView(const QSizeF& size, QWidget* parent) : PNPageTabBarContent(parent) {
    resize(size.toSize());
}

AnnmentVideo_AllView::~AnnmentVideo_AllView() { stopRefreshing(); }

void AnnmentVideo_AllView::stopRefreshing() {
    // Not reset here: handleTimerRefresh checks it, so a reply arriving after the stop cannot arm
    // the timer again.
    stopped_ = true;
    if (timer_) timer_->invalidate();
    timer_.reset();
    // Rows still waiting to trickle in are dropped along with their timers.
    for (const platform::TimerPtr& t : trickles_) t->invalidate();
    trickles_.clear();
}

QList<VideoCommentPtr> AnnmentVideo_AllView::rows() const {
    return tableView_ ? videotabs::rowsOf(tableView_) : QList<VideoCommentPtr>();
}

UIDynamicCellOBJ::Builder AnnmentVideo_AllView::builder() {
    // The cell gets a copy of the announcement as it is when the builder is made, so later changes
    // to annModel do not reach cells from this builder.
    const AnnouncementModel ann = annModel;
    const auto longPress = platform::guard(this, [this](const VideoCommentPtr& comment) { handleLongPress(comment); });
    return [longPress, ann](UIDynamicCellOBJ*, const QVariant& m) -> platform::TableViewCell* {
        auto* cell = new AnnmentVideoComment_Cell(AnnmentVideoComment_Cell::kReuseIdentifier,
                                                  AnnmentVideoComment_Cell::kAll);
        // Must precede setAnnComment, which reads is_overdue from it to enable the like button.
        cell->annModel = ann;
        const VideoCommentPtr comment = m.value<VideoCommentPtr>();
        cell->setAnnComment(comment);
        // Holds the comment rather than the cell, so the menu concerns the record this cell was
        // built with.
        cell->longPressEvent = [longPress, comment](AnnmentVideoComment_Cell*) { longPress(comment); };
        return cell;
    };
}

void AnnmentVideo_AllView::prepare() {
    videotabs::paintBackground(this);
    annId_ = annModel.org_notice_board_id;
    orgid_ = annModel.to_org_id;
    // Lists and statistics are asked by annId_, while a comment is sent to oriAnnId_; the two
    // differ only if the announcement names an original one.
    oriAnnId_ = annModel.ori_notice_id.isEmpty() ? annId_ : annModel.ori_notice_id;
    if (const auto me = CD_OrganizationUserManager::getOrganizationUserByUid(GetData::data().myUid(), orgid_))
        myLevel_ = int(me->org_user_level());
    const QVariant interval = platform::UserDefaults::standard().objectForKey(QString::fromLatin1(kRefreshIntervalKey));
    // An interval of none, or of 0 or less, would re-arm at once and poll in a loop on the main
    // thread: it counts as missing.
    bool number = false;
    // A missing value or text such as "abc" leaves number false and takes the default; a stored 30
    // or "30" gives 30 seconds.
    const qint64 seconds = interval.toLongLong(&number);
    refreshTimeInterval_ = number && seconds > 0 ? seconds : kDefaultRefreshSeconds;
    // The list starts as if scrolled to its end, so the first trickled rows are followed until the
    // user scrolls away.
    isScrollBottom_ = true;
    endScrollMs_ = platform::nowMs();
    myComments_.clear();

    tableView_ = videotabs::makeTable(this, QRectF(0, 0, width(), height()));
    tableView_->setDelegate(this);
    pullHeader_ = videotabs::makeHeaderStrip(tableView_, this, QStringLiteral("下拉加载更多"),
                                             QStringLiteral("松开立即加载更多"), QStringLiteral("正在加载数据中..."));
    pullFooter_ = videotabs::makeFooterStrip(tableView_, this, QStringLiteral("上拉刷新"), QStringLiteral("松开立即刷新更多"),
                                             QStringLiteral("正在刷新数据中.."));
    fitTable();
    tableView_->show();
}

void AnnmentVideo_AllView::viewLoaded() {
    PNPageTabBarContent::viewLoaded();
    // Has to come before the requests, which need annId_ and, for their replies, the table.
    prepare();
    // Mode 1 is used for the first page and for rows after a given id, mode 2 in
    // handleHeaderRefresh for rows before one.
    AnnouncementCommentLogic::getAllConmentWholeReflushByAnnId(annId_, QString(), 1, platform::guard(this, [this](const RtData& r) {
        if (!r.status()) return UINotify::notifyBottomWithText(r.msg());
        _loadCommentListWithModels(videotabs::displayOrder(r), false);
        // If the toggle is already on, polling starts once the first page has come, so its first
        // request can continue from the last row shown.
        if (header && header->isRefreshComment()) handleAutoRefreshEvent();
    }));
    askStatistics(false);
}

void AnnmentVideo_AllView::askStatistics(bool silent) {
    // silent drops the failure notice, so polling without a connection does not raise a message at
    // each interval.
    AnnouncementCommentLogic::getConmentStatisticsWholeReflushByAnnId(annId_, platform::guard(this, [this, silent](const RtData& r) {
        if (!r.status()) {
            if (!silent) UINotify::notifyBottomWithText(r.msg());
            return;
        }
        if (header) header->setPageInfo(r.data().value<VideoPageInfo>());
    }));
}

void AnnmentVideo_AllView::viewDidVisible() {
    PNPageTabBarContent::viewDidVisible();
    if (toolBar) toolBar->setVisible(!annModel.is_overdue);
    // Follows the toolbar's change because fitTable leaves room only for a bar that is not hidden.
    fitTable();
}

void AnnmentVideo_AllView::viewDidHidden() {
    PNPageTabBarContent::viewDidHidden();
    if (toolBar) toolBar->hide();
}

void AnnmentVideo_AllView::resizeEvent(QResizeEvent* e) {
    PNPageTabBarContent::resizeEvent(e);
    fitTable();
}

void AnnmentVideo_AllView::fitTable() {
    if (!tableView_) return;
    // isHidden() is true only for a widget hidden explicitly, so the bar's room is kept even while
    // the window is not yet on screen. A view 400 high with a bar of 50 gives the table 350.
    const double bar = toolBar && !toolBar->isHidden() ? toolBar->defaultHeight() : 0;
    tableView_->setGeometry(0, 0, width(), std::max(0, int(height() - bar)));
}

// Adds the row without refreshing the display; each caller reloads the table afterwards with the
// scroll behaviour it wants.
void AnnmentVideo_AllView::appendRow(const VideoCommentPtr& model) {
    tableView_->addCellWithModel(QVariant::fromValue(model), builder(), nullptr);
}

void AnnmentVideo_AllView::_loadCommentListWithModels(const QList<VideoCommentPtr>& page, bool isAppend) {
    if (page.isEmpty() || !tableView_) return;
    QList<VideoCommentPtr> models;
    // The user's own comments were put in the list when sent and come back with a later page;
    // matching by id keeps them from appearing twice.
    for (const VideoCommentPtr& m : page) {
        const bool own = std::any_of(myComments_.cbegin(), myComments_.cend(),
                                     [&m](const VideoCommentPtr& mine) { return mine->id == m->id; });
        if (!own) models << m;
    }
    if (models.isEmpty()) return;
    if (!isAppend) {
        // Has to be read before the inserts, after which the table is no longer empty. A first
        // page scrolls to its end, while older rows added above keep the reader's place.
        const bool wasEmpty = !videotabs::hasRows(tableView_);
        // Walking backwards keeps the page's order as rows go in at the top: a, b, c are inserted
        // as c, b, a.
        for (auto it = models.crbegin(); it != models.crend(); ++it)
            tableView_->insertCellWithModel(QVariant::fromValue(*it), builder(), nullptr);
        tableView_->reloadDataWithScroll(wasEmpty ? UITableViewScrollBottom : UITableViewScrollKeepPlace, false);
        return;
    }
    if (!header || !header->isRefreshComment()) {
        for (const VideoCommentPtr& m : models) appendRow(m);
        tableView_->reloadDataWithScroll(UITableViewScrollBottom, false);
        return;
    }
    // The toggle is on: the rows come in one by one, as if typed live.
    const int n = int(models.size());
    for (int i = 0; i < n; ++i) {
        const VideoCommentPtr m = models[i];
        // Adding 0.5 rounds to the nearest millisecond instead of cutting off.
        const qint64 ms = qint64(trickleDelaySeconds(i, n, refreshTimeInterval_) * 1000.0 + 0.5);
        // The callback must remove its own timer from trickles_, but that timer exists only once
        // runOnMainAfter has returned. The shared slot is filled then and read when the timer
        // fires.
        auto slot = std::make_shared<platform::TimerPtr>();
        *slot = platform::runOnMainAfter(ms, platform::guard(this, [this, m, slot] {
            if (stopped_) return;
            trickles_.removeAll(*slot);
            appendRow(m);
            if (trickleScrolls(platform::nowMs(), endScrollMs_, isScrollBottom_))
                tableView_->reloadDataWithScroll(UITableViewScrollBottom, true);
            else
                tableView_->reloadDataWithScroll(UITableViewScrollNone, false);
        }));
        trickles_ << *slot;
    }
}

void AnnmentVideo_AllView::handleHeaderRefresh() {
    // The first row shown marks where older comments are to continue; with no rows the id is
    // empty.
    const QList<VideoCommentPtr> shown = rows();
    headerLoading_ = true;
    AnnouncementCommentLogic::getAllConmentWholeReflushByAnnId(
        annId_, shown.isEmpty() ? QString() : shown.first()->id, 2, platform::guard(this, [this](const RtData& r) {
            // Cleared ahead of the status check, so a failed request also releases the strip for
            // another pull.
            headerLoading_ = false;
            videotabs::endRefreshing(pullHeader_, tableView_);
            if (!r.status()) return UINotify::notifyBottomWithText(r.msg());
            const QList<VideoCommentPtr> page = videotabs::displayOrder(r);
            if (page.isEmpty()) return UINotify::notifyBottomWithText(kNoMoreText);
            _loadCommentListWithModels(page, false);
        }));
}

void AnnmentVideo_AllView::handleFooterRefresh() {
    // The last row shown marks where newer comments begin, so the reply is appended.
    const QList<VideoCommentPtr> shown = rows();
    footerLoading_ = true;
    AnnouncementCommentLogic::getAllConmentWholeReflushByAnnId(
        annId_, shown.isEmpty() ? QString() : shown.last()->id, 1, platform::guard(this, [this](const RtData& r) {
            footerLoading_ = false;
            videotabs::endRefreshing(pullFooter_, tableView_);
            if (!r.status()) return UINotify::notifyBottomWithText(r.msg());
            const QList<VideoCommentPtr> page = videotabs::displayOrder(r);
            if (page.isEmpty()) return UINotify::notifyBottomWithText(kNoNewText);
            _loadCommentListWithModels(page, true);
        }));
    askStatistics(false);
}

void AnnmentVideo_AllView::askNewer(const QString& afterId, bool silent, std::function<void()> done) {
    AnnouncementCommentLogic::getAllConmentWholeReflushByAnnId(annId_, afterId, 1, platform::guard(this, [this, silent, done](const RtData& r) {
        // Runs before the status is looked at, so the caller's busy flag is cleared on failure
        // too.
        if (done) done();
        if (!r.status()) {
            if (!silent) UINotify::notifyBottomWithText(r.msg());
            return;
        }
        _loadCommentListWithModels(videotabs::displayOrder(r), true);
    }));
    askStatistics(silent);
}

void AnnmentVideo_AllView::handleAutoRefreshEvent() {
    handleTimerRefresh();
    // While polling is on the pull-up strip is hidden, and scrollViewDidEndDragging then leaves it
    // out.
    if (pullFooter_) pullFooter_->setVisible(!(header && header->isRefreshComment()));
}

void AnnmentVideo_AllView::handleTimerRefresh() {
    // The old timer is dropped first, so repeated calls restart the interval and never leave two
    // timers. With the toggle off the method ends there, which is how polling stops.
    if (timer_) timer_->invalidate();
    timer_.reset();
    if (stopped_ || !header || !header->isRefreshComment()) return;
    timer_ = platform::runOnMainAfter(refreshTimeInterval_ * 1000, platform::guard(this, [this] {
        onTimerFired();
    }));
}

void AnnmentVideo_AllView::onTimerFired() {
    if (stopped_) return;
    // A pull-up asks for the same newer rows, so a request now could bring them twice.
    const bool footerBusy = footerLoading_ || (pullFooter_ && pullFooter_->state() == PullRefreshStripView::kLoading);
    if (!isRefreshing_ && !footerBusy) {
        isRefreshing_ = true;
        const QList<VideoCommentPtr> shown = rows();
        askNewer(shown.isEmpty() ? QString() : shown.last()->id, true, platform::guard(this, [this] {
            isRefreshing_ = false;
            videotabs::endRefreshing(pullFooter_, tableView_);
        }));
    }
    // Armed again even when this round was skipped; otherwise one slow request would end the
    // polling.
    handleTimerRefresh();
}

void AnnmentVideo_AllView::sendCommentText(const QString& text) {
    AnnouncementCommentLogic::sendTextCommentByOrgId(
        orgid_, myLevel_, oriAnnId_, QString(), false, text, platform::guard(this, [this](AnnouncementCommentLogic::CommentPtr sent) {
            // On failure nothing has changed yet, so the typed text stays in the toolbar.
            if (!sent) return;
            // The row is built from the sent message so that it appears without waiting for a
            // refresh.
            auto model = std::make_shared<VideoCommentModel>();
            model->id = sent->msg_id();
            model->uid = sent->my_uid();
            model->text = sent->message() ? sent->message()->text_content() : QString();
            model->name = sent->display_name();
            if (toolBar) {
                toolBar->setText(QString());
                toolBar->close();
            }
            if (header) header->addOneComment();
            // Must come before the comment joins myComments_, or the filter would take the new row
            // for one already shown and drop it.
            _loadCommentListWithModels({model}, true);
            myComments_ << model;
            // The refresh after a send asks from the newest row that is not the user's own.
            QString after;
            // With rows 7, 8 and the user's own 9, the request starts after 8. Comments others
            // wrote between 8 and 9 are then fetched, and 9 itself is filtered out.
            const QList<VideoCommentPtr> shown = rows();
            for (auto it = shown.crbegin(); it != shown.crend(); ++it) {
                const bool own = std::any_of(myComments_.cbegin(), myComments_.cend(),
                                             [&it](const VideoCommentPtr& mine) { return mine->id == (*it)->id; });
                if (!own) {
                    after = (*it)->id;
                    break;
                }
            }
            // Makes onTimerFired skip its request while this one is under way.
            isRefreshing_ = true;
            askNewer(after, true, platform::guard(this, [this] {
                isRefreshing_ = false;
            }));
            if (yinyongCallback) yinyongCallback(this, *model);
        }));
}

void AnnmentVideo_AllView::handleLongPress(const VideoCommentPtr& comment) {
    if (!comment) return;
    // A quote is a new comment: not offered while comments are closed.
    const bool closed =
        annModel.is_comment_close || annModel.is_comment_not_display || annModel.is_video_close;
    // Taken when the menu opens, so copying and quoting use the same text whatever happens to the
    // row meanwhile.
    const QString text = quotedText(*comment);
    AlertActions items{{kCopyItem, [text] { QGuiApplication::clipboard()->setText(text); }}};
    if (!closed) {
        items.append({kQuoteItem, platform::guard(this, [this, text] {
                          // Comments may have closed while the menu was open.
                          if (!annModel.is_comment_close && !annModel.is_comment_not_display && !annModel.is_video_close)
                              sendCommentText(kQuoteFormat.arg(text));
                      })});
    }
    AlertView_Choose::alertWithTitle(kChooseTitle, items, nullptr);
}

bool AnnmentVideo_AllView::lastRowVisible() const {
    // No table or no rows counts as being at the end, so the first rows to arrive are scrolled to.
    if (!tableView_) return true;
    const QList<VideoCommentPtr> shown = rows();
    if (shown.isEmpty()) return true;
    const int last = int(shown.size()) - 1;
    // The comments are expected in the table's last section; a section added after it would break
    // this test.
    const int section = int(tableView_->tableItems().size()) - 1;
    for (const platform::IndexPath& ip : tableView_->tableView()->indexPathsForVisibleRows())
        if (ip.section == section && ip.row == last) return true;
    return false;
}

void AnnmentVideo_AllView::noteScrollEnded() {
    // Both values are updated together, as trickleScrolls weighs the position against the time of
    // the same scroll.
    isScrollBottom_ = lastRowVisible();
    endScrollMs_ = platform::nowMs();
}

void AnnmentVideo_AllView::scrollViewDidEndDragging(UIDynamicTableView* view, bool) {
    // If the list glides on after the finger lifts, scrollViewDidEndDecelerating records the final
    // position again.
    noteScrollEnded();
    videotabs::forwardDrag(view, {pullHeader_.data(), pullFooter_ && !pullFooter_->isHidden() ? pullFooter_.data() : nullptr});
}

void AnnmentVideo_AllView::scrollViewDidEndDecelerating(UIDynamicTableView*) { noteScrollEnded(); }

void AnnmentVideo_AllView::pullRefreshTableDidTriggerRefresh(int which) {
    // 0 stands for the strip at the top; any other value is treated as the one at the bottom.
    which == 0 ? handleHeaderRefresh() : handleFooterRefresh();
}

bool AnnmentVideo_AllView::pullRefreshTableDataSourceIsLoading(QWidget* view) {
    // A polling request also makes the bottom strip count as loading, since both fetch the rows
    // after the last one.
    return view == pullHeader_ ? headerLoading_ : (footerLoading_ || isRefreshing_);
}
