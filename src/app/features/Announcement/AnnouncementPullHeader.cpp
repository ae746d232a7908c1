#include "features/Announcement/AnnouncementPullHeader.h"

#include <cmath>

#include "uikit/PullRefreshTableView.h"
#include "ui/ScrollView.h"

AnnouncementPullHeader::AnnouncementPullHeader(platform::ScrollView* table, std::function<void()> triggered)
    : QObject(table), table_(table), triggered_(std::move(triggered)) {
    header_ = new StateView(QRectF(0, -StateView::kHeight, table->width(), StateView::kHeight), table);
    header_->setObjectName(QStringLiteral("annPullHeader"));
    place();
}

StateView* AnnouncementPullHeader::stateView() const { return header_; }

bool AnnouncementPullHeader::isRefreshing() const {
    return header_ && header_->currentState() == StateView::kLoading;
}

bool AnnouncementPullHeader::isNoMoreData() const {
    return header_ && header_->currentState() == StateView::kAllLoaded;
}

void AnnouncementPullHeader::place() {
    if (!header_ || !table_) return;
    header_->resize(table_->width(), int(StateView::kHeight));
    header_->move(0, int(std::round(-StateView::kHeight - table_->contentOffset().y())));
    header_->raise();
}

void AnnouncementPullHeader::didScroll() {
    place();
    if (!header_ || !table_ || isRefreshing() || isNoMoreData()) return;
    const int wanted = table_->contentOffset().y() < -kTrigger ? StateView::kRelease : StateView::kPull;
    if (wanted != header_->currentState()) header_->changeState(wanted);
}

void AnnouncementPullHeader::didEndDragging() {
    if (!table_ || table_->contentOffset().y() >= -kTrigger) return;
    beginRefreshing();
}

void AnnouncementPullHeader::beginRefreshing() {
    if (!header_ || !table_ || isRefreshing() || isNoMoreData()) return;
    header_->changeState(StateView::kLoading);
    QMarginsF inset = table_->contentInset();
    inset.setTop(kLoadingInset);
    table_->setContentInset(inset);
    if (triggered_) triggered_();
}

void AnnouncementPullHeader::endRefreshing() {
    if (!header_ || !table_) return;
    QMarginsF inset = table_->contentInset();
    inset.setTop(0);
    table_->setContentInset(inset);
    if (isRefreshing()) header_->changeState(StateView::kPull);
    place();
}

void AnnouncementPullHeader::setNoMoreData() {
    if (!header_) return;
    if (isRefreshing()) endRefreshing();
    header_->changeState(StateView::kAllLoaded);
    place();
}
