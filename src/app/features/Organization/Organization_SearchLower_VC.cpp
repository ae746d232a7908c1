/*
 * Runs a keyword search and shows the matches in a table with a pull-up footer. The search button
 * and the footer both lead to requestData(), which numbers the request, starts its time limit and
 * calls the virtual sendRequest(). A reply ends in refreshViewEx(), a refusal or time-out in
 * failRequest(), and both free the search again. serial_ and pending_ together decide whether an
 * answer still counts. Subclasses can change the title, the request and the test for a complete
 * list.
 */
#include "Organization_SearchLower_VC.h"

#include <QtCore/QDateTime>
#include <QtWidgets/QLineEdit>

#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "Logic/OrganizationNetManage.h"
#include "OrganizationListCell.h"
#include "Organization_Detail_VC.h"
#include "stores/CD_Organization.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/SDProgressView.h"
#include "uikit/UITableViewEx.h"
#include "ui/Controls.h"

namespace {
const QString kSearchNotice = QStringLiteral("温馨提示");
constexpr double kSearchBarHeight = 44;
constexpr double kFooterOffset = 40;
}  // namespace

Organization_SearchLower_VC::Organization_SearchLower_VC(QObject* parent) : Organization_BaseViewController(parent) {}

Organization_SearchLower_VC::~Organization_SearchLower_VC() {
    // requestData() adds a timer per call and the list keeps them all, so those still running are
    // stopped here before the screen goes.
    for (const auto& t : timers_)
        if (t) t->invalidate();
}

// Null entries are dropped and the comparison is case-sensitive. For the keyword "A", the reply
// [AB, A, null, CA] becomes [A, AB, CA].
Organization_SearchLower_VC::Orgs Organization_SearchLower_VC::exactFirst(const Orgs& orgs, const QString& keyword) {
    Orgs exact, others;
    for (const auto& org : orgs) {
        if (!org) continue;
        (org->org_name() == keyword ? exact : others).append(org);
    }
    return exact + others;
}

void Organization_SearchLower_VC::viewDidLoad() {
    Organization_BaseViewController::viewDidLoad();
    attachLeftBackButton();
    setTitle(screenTitle());
    view()->setAttribute(Qt::WA_StyledBackground, true);
    view()->setStyleSheet(
        QStringLiteral("background-color: %1;").arg(PNString::color(PNColor::c()->pn_page_dark_bg()).name()));
    const double w = viewWidth();
    searchBar_ = new platform::SearchField(view());
    searchBar_->setGeometry(0, 0, int(w), int(kSearchBarHeight));
    searchBar_->setPlaceholder(QStringLiteral("请输入关键字"));
    searchBar_->onSearch = platform::guard(this, [this] {
        searchBarSearchButtonClicked();
    });
    searchBar_->onCancel = platform::guard(this, [this] {
        searchBarCancelButtonClicked();
    });
    searchBar_->onBeginEditing = platform::guard(this, [this] {
        if (searchBar_) searchBar_->setShowsCancelButton(true);
    });
    searchBar_->show();
    // The table fills the space below the search bar; the lower bound of 0 avoids a negative
    // height in a very low view.
    tableView_ = new UITableViewEx(QRectF(0, kSearchBarHeight, w, std::max(0.0, viewHeight() - kSearchBarHeight)),
                                   platform::TableView::Style::Plain, view());
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    tableView_->show();
}

// Clears only the bar. The results and preSerachText_ stay, and a request under way goes on.
void Organization_SearchLower_VC::searchBarCancelButtonClicked() {
    if (!searchBar_) return;
    searchBar_->setText(QString());
    searchBar_->setShowsCancelButton(false);
    searchBar_->lineEdit()->clearFocus();
}

void Organization_SearchLower_VC::searchBarSearchButtonClicked() {
    const QString keyword = searchBar_ ? searchBar_->text() : QString();
    if (keyword.isEmpty()) return;
    // A different keyword starts over at page 0 with an empty list. Clearing isRequiring_ lets it
    // past the check below even while the previous keyword is unanswered; the new serial then
    // makes that older answer void.
    if (preSerachText_.isEmpty() || keyword != preSerachText_) {
        pageIndex_ = 0;
        loaded_ = false;
        isRequiring_ = false;
        orgList_.clear();
        preSerachText_ = keyword;
        if (tableView_) tableView_->reloadData();
    }
    if (isRequiring_) return;
    isRequiring_ = true;
    // A new keyword entered during a search reuses the overlay already showing, so two never lie
    // on top of each other.
    if (!hud_) {
        hud_ = new SDProgressView(QRectF(0, 0, viewWidth(), viewHeight()), kSearchingText, view());
        hud_->show();
    }
    requestData();
    searchBar_->lineEdit()->clearFocus();
}

void Organization_SearchLower_VC::requestData() {
    // If a search for "a" has serial 1 and one for "b" follows with serial 2, the answer to "a" no
    // longer matches serial_ and is ignored.
    const quint64 serial = ++serial_;
    // The overlay goes after five seconds whatever the reply; a request still unanswered then
    // has failed.
    timers_.append(platform::runOnMainAfter(kOverlayMs, platform::guard(this, [this, serial] {
        hideOverlay();
        // The timer of an older request sees a higher serial_ and does not fail the newer one.
        if (pending_ && serial_ == serial) failRequest();
    })));
    if (loaded_) return;
    // The page is counted before the answer arrives, so the first request asks for page 1.
    // failRequest() gives the number back.
    const int page = ++pageIndex_;
    pending_ = true;
    const QString keyword = preSerachText_;
    const std::weak_ptr<int> alive = life_;
    sendRequest(
        keyword, page,
        platform::guard(this, [this, alive, serial, page, keyword](const Orgs& orgs) {
            // The serial alone is not enough: after a time-out it is still the same, and only the
            // cleared pending_ keeps the late answer out.
            if (!alive.lock() || !pending_ || this->serial_ != serial) return;
            pending_ = false;
            refreshViewEx(exactFirst(orgs, keyword), page);
        }),
        platform::guard(this, [this, alive, serial] {
            if (!alive.lock() || !pending_ || this->serial_ != serial) return;
            failRequest();
        }));
}

// The page is ignored because this search gets its whole result in one reply, which agrees with
// completes() returning true. A subclass with paged replies has to override both.
void Organization_SearchLower_VC::sendRequest(const QString& keyword, int, std::function<void(const Orgs&)> done,
                                              std::function<void()> failed) {
    OrganizationNetManage::searchDirectorSubordinate(opt_org_id(), keyword, std::move(done), std::move(failed));
}

void Organization_SearchLower_VC::refreshViewEx(const Orgs& orgs, int page) {
    hideOverlay();
    isRequiring_ = false;
    // Only an empty first page means that nothing was found. An empty later page just adds no
    // rows.
    if (page == 1 && orgs.isEmpty()) {
        orgList_.clear();
        AlertView_Alert::alertWithTitle(kSearchNotice, kNothingText);
    }
    loaded_ = completes(orgs.size());
    // Must come before removeFooterView(), as it tells the present footer that loading has ended.
    finishReloadingData();
    orgList_.append(orgs);
    removeFooterView();
    if (tableView_) tableView_->reloadData();
    // Placed last because the footer's position depends on the number of rows just appended.
    setFooterView();
}

// Rows already loaded stay in the list. If page 2 fails, pageIndex_ returns to 1 and the next
// attempt asks for page 2 again.
void Organization_SearchLower_VC::failRequest() {
    pending_ = false;
    hideOverlay();
    isRequiring_ = false;
    // The page was not taken: the next request asks for it again.
    if (pageIndex_ > 0) --pageIndex_;
    finishReloadingData();
    AlertView_Alert::alertWithTitle(kSearchNotice, kFailedText);
}

void Organization_SearchLower_VC::hideOverlay() {
    if (hud_) hud_->removeFromSuperview();
    hud_ = nullptr;
}

void Organization_SearchLower_VC::beginToReloadData() {
    // pending_ also covers a request begun by the search button, so a pull during it cannot skip a
    // page. Once loaded_ is set, pulling does nothing until a new keyword resets it.
    if (reloading_ || loaded_ || pending_) return;
    reloading_ = true;
    requestData();
}

void Organization_SearchLower_VC::pullRefreshTableDidTriggerRefresh(int which) {
    if (which == 1) beginToReloadData();
}

std::optional<QDateTime> Organization_SearchLower_VC::pullRefreshTableDataSourceLastUpdated(QWidget*) {
    return QDateTime::currentDateTime();
}

void Organization_SearchLower_VC::finishReloadingData() {
    reloading_ = false;
    if (refreshFooterView_ && tableView_) refreshFooterView_->pullRefreshScrollViewDataSourceDidFinishedLoading(tableView_);
}

void Organization_SearchLower_VC::setFooterView() {
    if (!tableView_) return;
    // The footer sits under the last row, but no higher than 40 above the bottom of the view. In a
    // view 600 high, 20 rows put it at 1200, while 3 rows would give 180 and it goes to 560.
    const double top = std::max(double(orgList_.size()) * kRowHeight, viewHeight() - kFooterOffset);
    const QRectF frame(0, top, tableView_->width(), viewHeight());
    if (!refreshFooterView_) {
        refreshFooterView_ = new PullRefreshTableFooterView(frame, tableView_);
        refreshFooterView_->setDelegate(this);
        refreshFooterView_->show();
    } else {
        refreshFooterView_->setGeometry(frame.toRect());
    }
    refreshFooterView_->refreshLastUpdatedDate();
}

void Organization_SearchLower_VC::removeFooterView() {
    // Deletion waits for the event loop, but the pointer is cleared at once, so setFooterView()
    // builds a new footer straight away.
    if (refreshFooterView_) refreshFooterView_->deleteLater();
    refreshFooterView_ = nullptr;
}

// The footer learns of scrolling only through this method and the next; without them a pull would
// never start a load.
void Organization_SearchLower_VC::scrollViewDidScroll(platform::ScrollView* sv) {
    if (refreshFooterView_) refreshFooterView_->pullRefreshScrollViewDidScroll(sv);
}

void Organization_SearchLower_VC::scrollViewDidEndDragging(platform::ScrollView* sv, bool) {
    if (refreshFooterView_) refreshFooterView_->pullRefreshScrollViewDidEndDragging(sv);
}

int Organization_SearchLower_VC::numberOfRows(platform::TableView*, int) { return int(orgList_.size()); }

platform::TableViewCell* Organization_SearchLower_VC::cellForRow(platform::TableView*, const platform::IndexPath& ip) {
    auto* cell = new OrganizationListCell;
    cell->setShowXingzhen(true);
    // value() gives a null organisation for a row outside the list instead of failing.
    cell->setModel(orgList_.value(ip.row));
    return cell;
}

// setFooterView() multiplies the same constant by the row count, so a different height here would
// misplace the footer.
qreal Organization_SearchLower_VC::heightForRow(platform::TableView*, const platform::IndexPath&) { return kRowHeight; }

qreal Organization_SearchLower_VC::heightForHeader(platform::TableView*, int) { return 0; }

void Organization_SearchLower_VC::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    tv->deselectRow(ip, true);
    selectRow(ip.row);
}

void Organization_SearchLower_VC::selectRow(int row) {
    // A row outside the list gives null and opens nothing.
    const auto org = orgList_.value(row);
    if (org) Organization_Detail_VC::openFromWalk(uid(), orgId(), org->org_id(), level(), direct(), 6);
}
