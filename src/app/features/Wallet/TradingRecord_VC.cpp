/*
 * Shows one wallet's trades and pages them by asking for a growing total, not for single pages.
 * loadMore paints the stored trades first, then _getServerListByCount asks the server, whose
 * answer replaces trades_ as a whole. loadIndex_ moves on only when a server answer is accepted,
 * so it also tells which answer is awaited. walletType_ and operationId_ have to be set before the
 * screen appears, since the first appearance already loads.
 */
#include "TradingRecord_VC.h"

#include "Logic/WalletLogic.h"
#include "stores/CD_WalletTrade.h"
#include "TradingDetail_VC.h"
#include "TradingRecord_Cell.h"
#include "uikit/UITableViewEx.h"

TradingRecord_VC::TradingRecord_VC(QObject* parent) : BaseTable_ViewController(platform::TableView::Style::Grouped, parent) {}

TradingRecord_VC::~TradingRecord_VC() {
    *alive_ = false;
    if (footerTimeout_) footerTimeout_->invalidate();
}

void TradingRecord_VC::viewDidLoad() {
    BaseTable_ViewController::viewDidLoad();
    attachLeftBackButton();
    footer_ = new PullRefreshTableFooterView(QRectF(0, 0, viewWidth(), viewHeight()), tableView());
    footer_->setDelegate(this);
    footer_->show();
    placeFooter();
}

void TradingRecord_VC::viewWillAppear(bool animated) {
    BaseTable_ViewController::viewWillAppear(animated);
    loadMore();
}

void TradingRecord_VC::loadMore() {
    _getLocalListByCount(loadIndex_ + kPageSize);
    // A page under way is not asked for again (a return to the screen meanwhile): its answer
    // would be counted twice and end the list early.
    if (!loading_) _getServerListByCount(loadIndex_ + kPageSize);
}

void TradingRecord_VC::_getLocalListByCount(qint64 count) {
    if (walletType_ == WalletLogic::kUserWallet) _loadViewWithLocalList(WalletLogic::getUserTradeListBySeqFromLocal(operationId_, count));
    if (walletType_ == WalletLogic::kOrgWallet) _loadViewWithLocalList(WalletLogic::getOrgTradeListBySeqFromLocal(operationId_, count));
    if (walletType_ == WalletLogic::kQunWallet) _loadViewWithLocalList(WalletLogic::getQunTradeListBySeqFromLocal(operationId_, count));
}

// Touches neither loadIndex_ nor allLoaded_: stored rows are shown, but only a server answer moves
// the paging.
void TradingRecord_VC::_loadViewWithLocalList(const QList<std::shared_ptr<CD_WalletTrade>>& list) {
    trades_ = list;
    reloadData();
    placeFooter();
}

void TradingRecord_VC::_getServerListByCount(qint64 count) {
    std::weak_ptr<bool> alive = alive_;
    // Only the answer to the page now awaited counts: one that comes after its page was given
    // up and asked again is not counted a second time.
    auto done = [this, alive, count](const QList<std::shared_ptr<CD_WalletTrade>>& list) {
        // With loadIndex_ 10 the awaited count is 20. Once that answer is taken loadIndex_ is 20
        // and the awaited count 30, so a second answer for 20 is dropped. An answer that comes
        // after the time-out, before any other, still matches and is used.
        if (alive.lock() && count == loadIndex_ + kPageSize) _loadViewWithServerList(list);
    };
    // A failed page (the alert has said so) stops the footer at once; the page may be pulled again.
    auto failed = [this, alive, count] {
        if (alive.lock() && count == loadIndex_ + kPageSize && loading_) endLoading();
    };
    const qint64 start = loadIndex_;
    // Leaves before loading_ is set: with no request to answer it, the flag would hold back pulls
    // until the time-out.
    if (walletType_ != WalletLogic::kUserWallet && walletType_ != WalletLogic::kOrgWallet &&
        walletType_ != WalletLogic::kQunWallet)
        return;
    loading_ = true;
    if (footer_) footer_->setState(PullRefreshStripView::kLoading);
    // The footer stops waiting on its own too, whatever becomes of the answer.
    if (footerTimeout_) footerTimeout_->invalidate();
    footerTimeout_ = platform::runOnMainAfter(kFooterTimeoutMs, [this, alive] {
        if (alive.lock()) endLoading();
    });
    if (walletType_ == WalletLogic::kUserWallet) WalletLogic::getUserTradeListBySeqFromServer(operationId_, start, count, done, failed);
    if (walletType_ == WalletLogic::kOrgWallet) WalletLogic::getOrgTradeListBySeqFromServer(operationId_, start, count, done, failed);
    if (walletType_ == WalletLogic::kQunWallet) WalletLogic::getQunTradeListBySeqFromServer(operationId_, start, count, done, failed);
}

void TradingRecord_VC::_loadViewWithServerList(const QList<std::shared_ptr<CD_WalletTrade>>& list) {
    trades_ = list;
    // Comes before the all-loaded state below, because it also reports to the footer and that
    // state has to be the last one put on it.
    endLoading();
    // The answer is held against the total asked for: with loadIndex_ 10, a list of 17 is shorter
    // than 20 and ends the paging, while exactly 20 leaves it open.
    if (list.size() < loadIndex_ + kPageSize) {
        allLoaded_ = true;
        if (footer_) footer_->setState(PullRefreshStripView::kAllLoaded);
    }
    reloadData();
    loadIndex_ += kPageSize;
    placeFooter();
}

// The shared end for an answer, a failure and the time-out. loading_ is cleared before the footer
// is told, since the delegate method answers from that flag.
void TradingRecord_VC::endLoading() {
    if (footerTimeout_) footerTimeout_->invalidate();
    footerTimeout_.reset();
    loading_ = false;
    if (footer_ && tableView()) footer_->pullRefreshScrollViewDataSourceDidFinishedLoading(tableView());
}

void TradingRecord_VC::placeFooter() {
    if (!footer_ || !tableView()) return;
    // Rows are 66 high: in a view 600 high, 12 rows put the footer at 792, while 3 rows (198) put
    // it at 560, so that 40 of it show under a short list.
    const double top = std::max(double(trades_.size()) * TradingRecord_Cell::kHeight, viewHeight() - 40);
    footer_->setGeometry(QRectF(0, top, tableView()->width(), viewHeight()).toRect());
}

void TradingRecord_VC::pullRefreshTableDidTriggerRefresh(int which) {
    // allLoaded_ holds back pulls only; viewWillAppear calls loadMore without testing it.
    if (which == 1 && !loading_ && !allLoaded_) loadMore();
}

void TradingRecord_VC::scrollViewDidScroll(platform::ScrollView* sv) {
    if (footer_) footer_->pullRefreshScrollViewDidScroll(sv);
}

void TradingRecord_VC::scrollViewDidEndDragging(platform::ScrollView* sv, bool) {
    if (footer_) footer_->pullRefreshScrollViewDidEndDragging(sv);
}

int TradingRecord_VC::numberOfRows(platform::TableView*, int) { return int(trades_.size()); }

platform::TableViewCell* TradingRecord_VC::cellForRow(platform::TableView* tv, const platform::IndexPath& ip) {
    auto* cell = qobject_cast<TradingRecord_Cell*>(tv->dequeueReusableCell(QStringLiteral("cell")));
    if (!cell) cell = new TradingRecord_Cell;
    cell->resize(int(viewWidth()), int(TradingRecord_Cell::kHeight));
    cell->setTrade(trades_.value(ip.row));
    return cell;
}

qreal TradingRecord_VC::heightForRow(platform::TableView*, const platform::IndexPath&) { return TradingRecord_Cell::kHeight; }

void TradingRecord_VC::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    tv->deselectRow(ip, true);
    const auto trade = trades_.value(ip.row);
    if (!trade) return;
    auto* detail = new TradingDetail_VC;
    detail->setTrade(trade);
    BaseViewController::pushViewController(detail, QStringLiteral("订单详情"));
}
