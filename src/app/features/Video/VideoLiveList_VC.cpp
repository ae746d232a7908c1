/*
 * Shows the live videos as cards in a table that is refreshed from the top and extended from the
 * bottom. Both loads go through VideoLiveLogic and end in handleNewVideoLiveLists, which appends
 * rows; a refresh clears the old rows first. The row models in the table's first section are the
 * only copy of the list, so paging, shownVideos and deletion all read them there. A tapped card
 * goes to an opener that is shared by all screens of this class and set from outside. A deletion
 * notification removes the matching row without a new request.
 */
#include "features/Video/VideoLiveList_VC.h"

#include <QtCore/QPointer>

#include "foundation/Guard.h"
#include "foundation/RtData.h"
#include "features/Video/Logic/VideoLiveLogic.h"
#include "features/Video/VideoLiveList_Cell.h"
#include "uikit/UINotify.h"
#include "uikit/UITableViewEx.h"
#include "foundation/NotificationCenter.h"

namespace {
// The opener is created on first use, so setVideoOpener can be called at any time, even before a
// list screen exists. Setting it again replaces it for all lists.
VideoLiveList_VC::VideoOpener& videoListOpener() {
    static VideoLiveList_VC::VideoOpener opener;
    return opener;
}
}  // namespace

VideoLiveList_VC::VideoLiveList_VC(QObject* parent) : BaseViewController(parent) {}

// Undoes the registration made in viewDidLoad.
VideoLiveList_VC::~VideoLiveList_VC() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

void VideoLiveList_VC::setVideoOpener(VideoOpener opener) { videoListOpener() = std::move(opener); }

void VideoLiveList_VC::viewDidLoad() {
    BaseViewController::viewDidLoad();
    attachLeftBackButton();
    setTitle(kTitle);
    tableView_ = new UIDynamicTableView(viewFrame(), platform::TableView::Style::Plain, view());
    tableView_->tableView()->setSeparatorStyle(platform::TableView::SeparatorStyle::None);
    // An empty header widget keeps kHeaderSpace free above the first card.
    auto* space = new QWidget;
    space->resize(int(viewWidth()), int(kHeaderSpace));
    tableView_->tableView()->setTableHeaderView(space);
    tableView_->setDelegate(this);
    header_ = PullRefreshTableHeaderView::aboveRowsOf(tableView_->tableView(), this);
    footer_ = PullRefreshTableFooterView::belowRowsOf(tableView_->tableView(), this);
    tableView_->show();
    // Comes after the strips are made, because the reply ends the loading of header_.
    handleHeaderRefresh();
    platform::NotificationCenter::defaultCenter().addObserver(
        this, kVideoDeletedNotification, platform::guard(this, [this](const platform::Notification& n) {
            videoModelDeleted(n.object);
        }));
}

QList<VideoLiveModel> VideoLiveList_VC::shownVideos() const {
    QList<VideoLiveModel> out;
    if (!tableView_ || tableView_->tableItems().isEmpty()) return out;
    for (const auto& cell : tableView_->tableItems().first()->cells) out.append(cell->model.value<VideoLiveModel>());
    return out;
}

void VideoLiveList_VC::pullRefreshTableDidTriggerRefresh(int which) {
    // 0 stands for the header strip, any other value for the footer.
    which == 0 ? handleHeaderRefresh() : handleFooterRefresh();
}

bool VideoLiveList_VC::pullRefreshTableDataSourceIsLoading(QWidget* view) {
    // Each strip has its own flag, so a refresh and a next page can be under way independently.
    return view == header_ ? headerLoading_ : footerLoading_;
}

void VideoLiveList_VC::scrollViewDidEndDragging(UIDynamicTableView* view, bool) {
    PullRefreshStripView::listDragEnded(view->tableView(), {header_.data(), footer_.data()});
}

void VideoLiveList_VC::endRefreshing(PullRefreshStripView* strip) {
    if (tableView_) PullRefreshStripView::listLoadingEnded(strip, tableView_->tableView());
}

void VideoLiveList_VC::handleHeaderRefresh() {
    headerLoading_ = true;
    VideoLiveLogic::getVideoListByVideoModel(std::nullopt, VideoLiveLogic::kNewestPage, platform::guard(this, [this](const RtData& r) {
        // The flag falls before the strip is told, so that pullRefreshTableDataSourceIsLoading
        // already answers false by then. This happens on failure too, or the strip would stay in
        // its loading state.
        headerLoading_ = false;
        endRefreshing(header_);
        if (!r.status()) return UINotify::notifyBottomWithText(r.msg());
        // Old rows are dropped only once the reply has succeeded, so a failed refresh leaves the
        // list as it was.
        if (!tableView_->tableItems().isEmpty()) tableView_->tableItems().first()->cells.clear();
        handleNewVideoLiveLists(r.data().value<QList<VideoLiveModel>>());
    }));
}

void VideoLiveList_VC::handleFooterRefresh() {
    footerLoading_ = true;
    std::optional<VideoLiveModel> last;
    // The last row marks where the next page begins. With no rows, last stays empty and the
    // request goes out without a video.
    if (const auto cell = tableView_->last_cell()) last = cell->model.value<VideoLiveModel>();
    VideoLiveLogic::getVideoListByVideoModel(last, VideoLiveLogic::kNextPage, platform::guard(this, [this](const RtData& r) {
        footerLoading_ = false;
        endRefreshing(footer_);
        if (!r.status()) return UINotify::notifyBottomWithText(r.msg());
        const auto models = r.data().value<QList<VideoLiveModel>>();
        // An empty page leaves the rows alone and saves a reload.
        if (!models.isEmpty()) handleNewVideoLiveLists(models);
    }));
}

void VideoLiveList_VC::handleNewVideoLiveLists(const QList<VideoLiveModel>& models) {
    const auto play = platform::guard(this, [this](VideoLiveList_Cell* c) { handlePlayVideoWithModel(c->model()); });
    for (const VideoLiveModel& m : models) {
        // The cell is made from the model stored with the row; the lambda captures only the tap
        // callback, since m is gone once the loop moves on.
        tableView_->addCellWithModel(
            QVariant::fromValue(m),
            [play](UIDynamicCellOBJ*, const QVariant& model) -> platform::TableViewCell* {
                auto* cell = new VideoLiveList_Cell(kCellIdentifier);
                cell->setModel(model.value<VideoLiveModel>());
                cell->touchUpCallback = play;
                return cell;
            },
            nullptr);
    }
    // One reload for the whole batch. It is also needed when models is empty, as the refresh may
    // just have cleared the rows.
    tableView_->reloadData();
}

void VideoLiveList_VC::handlePlayVideoWithModel(const VideoLiveModel& model) {
    // Without an opener a tap does nothing.
    if (const VideoOpener& open = videoListOpener()) open(model);
}

void VideoLiveList_VC::videoModelDeleted(const QVariant& videoId) {
    const QString id = videoId.toString();
    // An empty id is turned away here, as it would otherwise match a row whose own id is empty.
    if (id.isEmpty() || !tableView_ || tableView_->tableItems().isEmpty()) return;
    auto& cells = tableView_->tableItems().first()->cells;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (cells[i]->model.value<VideoLiveModel>().id != id) continue;
        // Removing shifts the later rows down, so the loop ends here instead of going on with an
        // index that would skip one. At most one row is removed for each notification.
        cells.removeAt(i);
        tableView_->reloadData();
        return;
    }
}
