/*
 * Shows one announcement comment with its replies and sends new ones. The screen lays out the
 * shortened comment first, then gives the height left over to two table pages, which receive the
 * announcement and the comment before the tab bar gets them. One page loads replies in batches by
 * time and joins them to either end of its list; the other replaces its whole list at each load. A
 * reply sent from the bar comes back through _handleReturnSendComment(), which empties the bar,
 * hands the reply to the pages and refreshes the counts in the tab titles.
 */
#include "AnnouncementComment_VC.h"

#include <algorithm>

#include "AnnouncementComment_Cell.h"
#include "foundation/Guard.h"
#include "foundation/RtData.h"
#include "features/Announcement/Logic/AnnouncementCommentLogic.h"
#include "stores/CD_Message.h"
#include "stores/CD_Org_Ann_Comment.h"
#include "client/GetData/GetDataHooks.h"
#include "features/InputBar/UIChatToolbarVariants.h"
#include "uikit/AutoGrowingTextView.h"
#include "uikit/UITableViewEx.h"
#include "ui/Button.h"

namespace {

// The order goes with a timestamp in fetch(): newest first walks back from that time, oldest first
// walks on from it.
constexpr int kNewestFirst = 2;  // "timedesc"
constexpr int kOldestFirst = 3;  // "timeasc"
const QString kCellId = QStringLiteral("commentCell");

// The announcement has to go in before the comment, because setAnnComment() does the whole layout
// with what is set at that moment. cellForRow() and heightForRow() both come through here, so a
// row is measured by the same layout that draws it.
AnnouncementComment_Cell* layoutCell(AnnouncementComment_Cell* cell, const AnnouncementModel& ann,
                                     const AnnCommentPtr& c) {
    cell->annModel = ann;
    cell->setAnnComment(c);
    return cell;
}

}  // namespace

// --- The pages ---

AnnouncementCommentPage::AnnouncementCommentPage(const QRectF& frame, QWidget* parent) : PNPageTabBarContent(parent) {
    setFrame(frame);
    tableView_ = new UITableViewEx(QRectF(QPointF(0, 0), frame.size()), platform::TableView::Style::Plain, this);
    tableView_->setSeparatorStyle(platform::TableView::SeparatorStyle::None);
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
}

void AnnouncementCommentPage::resizeEvent(QResizeEvent* e) {
    PNPageTabBarContent::resizeEvent(e);
    // A resize event can come before the constructor has made the table, hence the check.
    if (tableView_) tableView_->resize(size());
}

platform::TableViewCell* AnnouncementCommentPage::cellForRow(platform::TableView* tv, const platform::IndexPath& ip) {
    // The cast gives null when there is no cell to reuse, and a new one is made under the same
    // identifier so that it can be reused later.
    auto* cell = qobject_cast<AnnouncementComment_Cell*>(tv->dequeueReusableCell(kCellId));
    if (!cell) cell = new AnnouncementComment_Cell(kCellId);
    // value() gives a null comment for a row outside the list, where indexing would be undefined.
    return layoutCell(cell, annModel, tableItems_.value(ip.row));
}

qreal AnnouncementCommentPage::heightForRow(platform::TableView*, const platform::IndexPath& ip) {
    // The height is known only after a layout, so each query lays out a whole cell. The probe is a
    // local object and stays out of the table's reuse pool.
    AnnouncementComment_Cell probe;
    return layoutCell(&probe, annModel, tableItems_.value(ip.row))->height();
}

void AnnouncementCommentPage::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    tv->deselectRow(ip, false);
}

// The header and footer are in place before the first request, so its answer can move the footer.
// That request starts at time 0, oldest first: the list opens with the earliest replies and grows
// by pulling up.
void AnnouncementCommentAll_View::viewLoaded() {
    AnnouncementCommentPage::viewLoaded();
    tableItems_.clear();
    installHeader();
    footer_ = new PullRefreshTableFooterView(QRectF(0, 0, width(), 65), tableView_);
    footer_->setDelegate(this);
    placeFooter();
    fetch(0, kOldestFirst, platform::guard(this, [this](const QList<AnnCommentPtr>& replies, bool) {
        tableItems_ += replies;
        reloadRows();
    }));
}

// At y -65 with a height of 65 the header ends exactly where the first row begins, so it stays out
// of sight until the table is pulled down. A new header goes with a cleared headerAllLoaded_, or
// scroll events would not reach it.
void AnnouncementCommentAll_View::installHeader() {
    if (header_) header_->deleteLater();
    header_ = new PullRefreshTableHeaderView(QRectF(0, -65, width(), 65), tableView_);
    header_->setDelegate(this);
    headerAllLoaded_ = false;
}

void AnnouncementCommentAll_View::setReverse(bool on) {
    if (on == reverse_) return;
    reverse_ = on;
    tableItems_.clear();
    installHeader();
}

double AnnouncementCommentAll_View::timeOf(const AnnCommentPtr& c) const {
    // A missing reply or message gives 0, the same start time the callers use for an empty list.
    return c && c->message() ? c->message()->modify_time() : 0;
}

void AnnouncementCommentAll_View::fetch(double timestamp, int commentType,
                                        std::function<void(const QList<AnnCommentPtr>&, bool ok)> done) {
    // Without a comment there are no ids to ask with. The callback then runs inside this call,
    // before fetch() returns, and loading_ is left as it was.
    if (!annComment) {
        done({}, false);
        return;
    }
    loading_ = true;
    AnnouncementCommentLogic::getAnnouncementCommentsListByAnnounceId(
        annComment->user_org_notice_id(), annComment->msg_id(), timestamp, kPageSize, commentType,
        platform::guard(this, [this, done](const RtData& result) {
            // Cleared before the callback, so that whatever the callback sets off in the table or
            // the pull views already sees the load as over.
            loading_ = false;
            done(result.data().value<AnnouncementCommentLogic::Comments>(), result.status());
        }));
}

void AnnouncementCommentAll_View::_handleHeaderRefreshCommentAll() {
    // The rows stand in time order, so the first one marks how far back the list reaches.
    const double from = tableItems_.isEmpty() ? 0 : timeOf(tableItems_.first());
    fetch(from, kNewestFirst, platform::guard(this, [this](const QList<AnnCommentPtr>& replies, bool ok) {
        // Told after a failure too, because the header has no other way here to learn that the
        // load has ended.
        if (header_) header_->pullRefreshScrollViewDataSourceDidFinishedLoading(tableView_);
        // A failed request tells nothing about earlier replies: the pull stays on to ask again.
        if (!ok) return;
        // A full batch of 10 may have more behind it; 4 replies mean the start is reached. If
        // exactly 10 were left, it takes one more pull, answered with nothing, to set the mark.
        if (replies.size() < kPageSize) headerAllLoaded_ = true;
        // Newest first from the server: put back in time order in front, keeping the rows in
        // view where they were.
        QList<AnnCommentPtr> earlier(replies.crbegin(), replies.crend());
        // Height and offset are read before the reload, as the difference in height is what the
        // view must move by. With 800 of content at offset 20, growing to 1300, the new offset is
        // 20 + 1300 - 800 = 520 and the same row stays in place.
        const double before = tableView_->contentSize().height();
        const QPointF offset = tableView_->contentOffset();
        tableItems_ = earlier + tableItems_;
        reloadRows();
        tableView_->setContentOffset(
            QPointF(offset.x(), offset.y() + tableView_->contentSize().height() - before));
    }));
}

// Oldest first is already the order of the list, so the batch is appended as it comes. The footer
// has no counterpart to headerAllLoaded_: later replies can turn up at any time, so it goes on
// asking.
void AnnouncementCommentAll_View::_handleFooterRefresh() {
    const double from = tableItems_.isEmpty() ? 0 : timeOf(tableItems_.last());
    fetch(from, kOldestFirst, platform::guard(this, [this](const QList<AnnCommentPtr>& replies, bool) {
        if (footer_) footer_->pullRefreshScrollViewDataSourceDidFinishedLoading(tableView_);
        tableItems_ += replies;
        reloadRows();
    }));
}

// Rebuilds the list around the new reply instead of just appending it: up to 10 replies back from
// its time, turned into time order, with the reply last. Rows older than that batch leave the
// table and are fetched again by pulling down, which is why headerAllLoaded_ is worked out anew:
// 10 replies give false, 7 give true.
void AnnouncementCommentAll_View::sendAnnComment(const AnnCommentPtr& reply) {
    if (!reply) return;
    fetch(timeOf(reply), kNewestFirst, platform::guard(this, [this, reply](const QList<AnnCommentPtr>& replies, bool ok) {
        const auto same = [&reply](const AnnCommentPtr& c) { return c && c->msg_id() == reply->msg_id(); };
        QList<AnnCommentPtr> items;
        if (ok) {
            headerAllLoaded_ = replies.size() < kPageSize;
            items = QList<AnnCommentPtr>(replies.crbegin(), replies.crend());
        } else {
            // The replies shown stay; the new one joins them at the end.
            items = tableItems_;
        }
        // The batch may already hold the reply just sent. Removing it by message id and adding it
        // at the end shows it once in either case.
        items.removeIf(same);
        items << reply;
        tableItems_ = items;
        reloadRows();
        if (!items.isEmpty())
            tableView_->scrollToRow(platform::IndexPath{0, int(items.size() - 1)},
                                          platform::TableView::ScrollPosition::Bottom, false);
    }));
}

void AnnouncementCommentAll_View::scrollViewDidScroll(platform::ScrollView* sv) {
    // Once no earlier replies are left, the header gets neither scroll nor drag events. The footer
    // is placed again at each scroll because a resize changes the table's height without moving
    // it.
    if (header_ && !headerAllLoaded_) header_->pullRefreshScrollViewDidScroll(sv);
    if (footer_) {
        placeFooter();
        footer_->pullRefreshScrollViewDidScroll(sv);
    }
}

// Rows 300 high in a table of 500 put the footer at 500; rows 900 high put it at 900.
void AnnouncementCommentAll_View::placeFooter() {
    // Below the last row (or the page's bottom), never over the rows.
    if (footer_) footer_->move(0, int(std::max(tableView_->contentSize().height(), double(tableView_->height()))));
}

// Rows are reloaded through here so that the footer follows the new content height.
void AnnouncementCommentAll_View::reloadRows() {
    tableView_->reloadData();
    placeFooter();
}

void AnnouncementCommentAll_View::scrollViewDidEndDragging(platform::ScrollView* sv, bool) {
    if (header_ && !headerAllLoaded_) header_->pullRefreshScrollViewDidEndDragging(sv);
    if (footer_) footer_->pullRefreshScrollViewDidEndDragging(sv);
}

void AnnouncementCommentAll_View::pullRefreshTableDidTriggerRefresh(int which) {
    // 0 is the header's pull; every other value is taken as the footer's.
    if (which == 0) _handleHeaderRefreshCommentAll();
    else _handleFooterRefresh();
}

bool AnnouncementCommentAll_View::pullRefreshTableDataSourceIsLoading(QWidget*) { return loading_; }

// Loading at each showing also picks up a reply that was sent while the other tab was open.
void AnnouncementCommentMain_View::viewDidVisible() {
    AnnouncementCommentPage::viewDidVisible();
    reload();
}

// The reply itself is not inserted: the list that comes back decides whether it belongs here.
void AnnouncementCommentMain_View::sendAnnComment(const AnnCommentPtr&) { reload(); }

void AnnouncementCommentMain_View::reload() {
    if (!annComment) return;
    AnnouncementCommentLogic::getAnnouncementImportentCommentsListByAnnounceId(
        annComment->user_org_notice_id(), annComment->msg_id(), platform::guard(this, [this](const RtData& result) {
            // A failed request keeps the replies shown; the next visit asks again.
            if (!result.status()) return;
            // The request has no start time or batch size, so its answer replaces the list and
            // nothing has to be merged.
            tableItems_ = result.data().value<AnnouncementCommentLogic::Comments>();
            tableView_->reloadData();
        }));
}

// --- The screen ---

AnnouncementComment_VC::AnnouncementComment_VC(QObject* parent) : BaseViewController(parent) {}

AnnouncementComment_VC::~AnnouncementComment_VC() = default;

// The steps depend on each other: the cell's height gives the top of the tab bar, the reply bar's
// default height gives the bottom of the pages, and only then can the pages be made.
void AnnouncementComment_VC::viewDidLoad() {
    BaseViewController::viewDidLoad();
    attachLeftBackButton();
    setTitle(QStringLiteral("评论"));
    oriAnnId_ = annComment ? annComment->user_org_notice_id() : QString();
    const double width = viewWidth();

    commentCell_ = new AnnouncementComment_Cell;
    // Must be on before setAnnComment(), which lays out with the flags in force at that time.
    commentCell_->omitMode = true;
    commentCell_->annModel = annModel;
    commentCell_->setAnnComment(annComment);
    commentCell_->setParent(view());
    commentCell_->move(0, 0);
    // setParent() hides a widget, so it has to be shown again.
    commentCell_->show();

    toolBar_ = new UIReviewToolbar(view());
    toolBar_->setHiddenAnonymity(true);
    toolBar_->setDelegate(this);
    if (toolBar_->textView()) toolBar_->textView()->setPlaceholder(QStringLiteral("请输入回复"));
    toolBar_->setBottomY(viewHeight());
    toolBar_->setVisible(!annModel.is_overdue);
    if (annModel.is_comment_close) toolBar_->setDisabledText(kClosedText, false);

    const double top = commentCell_->height();
    // On an overdue announcement the reply bar is hidden and the pages take its room.
    const double bottom = annModel.is_overdue ? viewHeight() : viewHeight() - toolBar_->defaultHeight();
    pageTabBar_ = new PNPageTabBar(QRectF(0, top, width, kTabBarHeight), view());
    // With a bottom of 550 and a cell 120 high, the pages get 550 - 120 - 44 = 386. A very tall
    // comment would make this negative, so it stops at 0.
    const QRectF page(0, 0, width, std::max(0.0, bottom - top - kTabBarHeight));
    allView_ = new AnnouncementCommentAll_View(page);
    mainView_ = new AnnouncementCommentMain_View(page);
    for (AnnouncementCommentPage* p : {static_cast<AnnouncementCommentPage*>(allView_),
                                       static_cast<AnnouncementCommentPage*>(mainView_)}) {
        // Done before the tab bar gets the pages, because their loads read annComment and ask for
        // nothing while it is null.
        p->annModel = annModel;
        p->annComment = annComment;
    }
    allItem_ = new PNPageTabBarItem(QString());
    allItem_->setContentView(allView_);
    mainItem_ = new PNPageTabBarItem(QString());
    mainItem_->setContentView(mainView_);
    setTabTitles();
    pageTabBar_->addItem(allItem_);
    pageTabBar_->addItem(mainItem_);
    pageTabBar_->relayout();
    pageTabBar_->show();

    keyboardBtn_ = new platform::Button(view());
    // Covers the whole view while the bar is open, so a tap outside the bar closes it instead of
    // reaching the rows.
    keyboardBtn_->setGeometry(QRect(QPoint(0, 0), view()->size()));
    keyboardBtn_->hide();
    keyboardBtn_->onTouchUpInside(platform::guard(this, [this] {
        if (toolBar_) toolBar_->close();
    }));
    // The button was created after the bar and would lie over it, taking the bar's own taps.
    toolBar_->raise();
}

void AnnouncementComment_VC::setTabTitles() {
    const int all = annComment ? annComment->all_reply_number() : 0;
    const int important = annComment ? annComment->important_reply_number() : 0;
    if (allItem_) allItem_->titleLabel()->setText(QStringLiteral("所有回复(%1)").arg(all));
    if (mainItem_) mainItem_->titleLabel()->setText(QStringLiteral("重要回复(%1)").arg(important));
}

void AnnouncementComment_VC::refreshTabTitle() {
    if (!annComment) return;
    AnnouncementCommentLogic::getAnnouncementCommentsByCommentsIds(
        {annComment->msg_id()}, platform::guard(this, [this](std::optional<AnnouncementCommentLogic::Comments>) {
            // The stored record was updated by the fetch, whatever came back.
            setTabTitles();
        }));
}

ChatToolbarComposers::Target AnnouncementComment_VC::chatTarget() const {
    return {oriAnnId_, 7};  // announcements
}

void AnnouncementComment_VC::chatToolbarDidClickedType(UIChatToolbarBase* bar, int type) {
    if (type == UIChatToolbarButtonSend) {
        // The typed text stays until the reply is in: a failed send loses nothing.
        sendTextWithContent(bar->text());
        return;
    }
    // Everything but sending text goes to the shared actions; what the user picks or records comes
    // back through the send hooks below.
    ChatToolbarActions::Options options;
    options.pictureFollowsFlag = true;
    ChatToolbarActions::didClickedType(this, this, bar, type, options);
}

void AnnouncementComment_VC::chatToolbarDidHeight(UIChatToolbarBase* bar, double) {
    // The bar gets its delegate before this button exists, so a height report during viewDidLoad()
    // may find it null.
    if (keyboardBtn_) keyboardBtn_->setVisible(bar->coversMessages());
}

void AnnouncementComment_VC::sendTextWithContent(const QString& text) {
    // Trimming is only for the test: text of nothing but spaces is refused, other text is sent
    // with its spaces.
    if (text.trimmed().isEmpty()) {
        GetDataHooks::current().showAlertBy(kEmptyText);
        return;
    }
    AnnouncementCommentLogic::sendTextCommentByOrgId(orgid, user_level, oriAnnId_, annComment ? annComment->msg_id() : QString(),
                                                     false, text, platform::guard(this, [this](AnnCommentPtr reply) {
                                                         _handleReturnSendComment(reply);
                                                     }));
}

void AnnouncementComment_VC::sendImageWithFileName(const QString& fileName, const QString&) {
    // The description handed over with the file is not used.
    if (fileName.isEmpty()) {
        GetDataHooks::current().showAlertBy(kNoPictureText);
        return;
    }
    AnnouncementCommentLogic::sendPicCommentByOrgId(orgid, user_level, oriAnnId_, annComment ? annComment->msg_id() : QString(),
                                                    false, fileName, platform::guard(this, [this](AnnCommentPtr reply) {
                                                        _handleReturnSendComment(reply);
                                                    }));
}

void AnnouncementComment_VC::sendAudioWithFileName(const QString& fileName, const QString&) {
    if (fileName.isEmpty()) {
        GetDataHooks::current().showAlertBy(kNoVoiceText);
        return;
    }
    AnnouncementCommentLogic::sendVoiceCommentByOrgId(orgid, user_level, oriAnnId_, annComment ? annComment->msg_id() : QString(),
                                                      false, fileName, platform::guard(this, [this](AnnCommentPtr reply) {
                                                          _handleReturnSendComment(reply);
                                                      }));
}

void AnnouncementComment_VC::sendVideoWithVideoName(const QString& videoName, const QString&) {
    AnnouncementCommentLogic::sendVideoCommentByOrgId(orgid, user_level, oriAnnId_, annComment ? annComment->msg_id() : QString(),
                                                      false, videoName, platform::guard(this, [this](AnnCommentPtr reply) {
                                                          _handleReturnSendComment(reply);
                                                      }));
}

void AnnouncementComment_VC::_handleReturnSendComment(const AnnCommentPtr& reply) {
    // Returning here leaves the typed text and both lists untouched.
    if (!reply) return;  // the send has said why
    if (toolBar_) {
        toolBar_->setText(QString());
        toolBar_->close();
    }
    if (allView_) allView_->sendAnnComment(reply);
    // The second page reloads now only if its tab, index 1, is open; otherwise viewDidVisible()
    // does it on the next visit. The first page is told in both cases, as becoming visible does
    // not make it load.
    if (mainView_ && pageTabBar_ && pageTabBar_->selectedIndex() == 1) mainView_->sendAnnComment(reply);
    refreshTabTitle();
}
