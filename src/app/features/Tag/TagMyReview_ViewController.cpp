/*
 * Fills a table with the signed-in user's reviews and keeps asking for further pages. viewDidLoad
 * settles the kinds, builds the table and footer and sends the first request; scrolling to the end
 * or the footer's own trigger leads through _handleFootRefresh to the next one. Answers are
 * appended to datas_, while loading_ and noMore_ hold back further requests. Choosing another kind
 * in the menu clears the list and raises generation_, so answers to earlier requests are
 * recognised and ignored.
 */
#include "TagMyReview_ViewController.h"

#include <QtWidgets/QLabel>

#include <algorithm>
#include <tuple>

#include "features/Tag/Logic/TagManagerHandler.h"
#include "features/Tag/TagMyReview_MyReviewCell.h"
#include "client/GetData/GetData.h"
#include "foundation/Guard.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/UITableViewEx.h"
#include "ui/ScrollView.h"
#include "foundation/TagKind.h"

TagMyReview_ViewController::TagMyReview_ViewController(QObject* parent) : BaseViewController(parent) {}

// The Q&A check comes first and replaces the whole list, so such a screen ends with one kind and
// gets no menu. Otherwise a list {a, b} shows b whatever tagType says, and a list of another
// length keeps tagType.
std::pair<qint64, QList<qint64>> TagMyReview_ViewController::shownTypes(qint64 tagType, const QList<qint64>& tagTypes) {
    if (TagManagerHandler::isZeltaWithTagType(tagType))
        return {tagTypeValue(TagType::ZeltaAnswer), tagTypeValues({TagType::ZeltaAnswer})};
    if (tagTypes.size() == 2) return {tagTypes[1], tagTypes};
    return {tagType, tagTypes};
}

void TagMyReview_ViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    view()->setAutoFillBackground(true);
    QPalette pal = view()->palette();
    pal.setColor(QPalette::Window, QColor(240, 240, 240));
    view()->setPalette(pal);
    // Has to run before the title, the menu test and the first request, which read these two
    // members.
    std::tie(tagType_, tagTypes_) = shownTypes(tagType_, tagTypes_);
    setTitle(QStringLiteral("我评论过的(%1)").arg(TagManagerHandler::shared().tagStringWithTagType(tagType_)));
    attachLeftBackButton();
    if (tagTypes_.size() >= 2) {
        menuBtn_ = attachRightMenuButtonWithTarget(platform::guard(this, [this] {
            _onMenuButtonClickEvent();
        }));
    }
    tableView_ = new UITableViewEx(viewFrame(), platform::TableView::Style::Plain, view());
    tableView_->setSeparatorStyle(platform::TableView::SeparatorStyle::None);
    tableView_->setAllowsSelection(false);
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    tableView_->show();
    footer_ = new PullRefreshTableFooterView(QRectF(0, 0, viewWidth(), 65), tableView_);
    footer_->setDelegate(this);
    footer_->show();
    placeFooter();
    _requestMyReviewData(false);
}

void TagMyReview_ViewController::placeFooter() {
    if (footer_) footer_->move(0, int(tableView_->contentSize().height()));
}

void TagMyReview_ViewController::setNoMore(bool on, bool empty) {
    noMore_ = on;
    if (!footer_) return;
    footer_->setState(on ? PullRefreshStripView::kAllLoaded : PullRefreshStripView::kNormal);
    if (on && empty && footer_->statusLabel()) footer_->statusLabel()->setText(kEmptyTitle);
}

void TagMyReview_ViewController::_requestMyReviewData(bool fromFooter) {
    HobbyAndIntrestDelegate* logic = TagManagerHandler::shared().tagLogic(tagType_);
    if (!logic) return;
    // Set after the logic check: a kind without logic sends nothing, so no answer would come to
    // clear the flag.
    loading_ = true;
    if (fromFooter && footer_) footer_->setState(PullRefreshStripView::kLoading);
    const int asked = generation_;
    logic->getTagReviewListByUid(
        GetData::data().myUid(), datas_.size(),
        platform::guard(this, [this, asked](const HobbyAndIntrestBaseLogic::ReviewList& list) {
            // A stale answer leaves loading_ alone too, because the flag now belongs to the
            // request for the new kind.
            if (generation_ != asked) return;
            loading_ = false;
            _didRequestMyReviewModels(list);
        }),
        platform::guard(this, [this, asked] {
            // Refused or unanswered: the list stays; scrolling to the end asks again.
            if (generation_ != asked) return;
            loading_ = false;
            if (this->footer_ && !noMore_) this->footer_->setState(PullRefreshStripView::kNormal);
        }));
}

void TagMyReview_ViewController::_handleFootRefresh() {
    if (loading_ || noMore_) return;
    _requestMyReviewData(true);
}

void TagMyReview_ViewController::_didRequestMyReviewModels(const QList<TagReviewModelBase>& models) {
    QList<ReviewPtr> page;
    for (const TagReviewModelBase& r : models) page << std::make_shared<TagReviewModelBase>(r);
    // Sorts within the page, not across pages, so rows already on screen keep their places; equal
    // times stay in the order received.
    std::stable_sort(page.begin(), page.end(),
                     [](const ReviewPtr& a, const ReviewPtr& b) { return a->fReviewTime > b->fReviewTime; });
    datas_ += page;
    tableView_->reloadData();
    placeFooter();
    // The end is known once a page comes back empty. With pages of 20 and then 5, noMore_ stays
    // false after the 5 and one more request settles it.
    if (datas_.isEmpty()) setNoMore(true, true);
    else setNoMore(page.isEmpty(), false);
}

void TagMyReview_ViewController::_onMenuButtonClickEvent() {
    TagManagerHandler& tags = TagManagerHandler::shared();
    AlertActions words;
    for (const qint64 type : tagTypes_)
        words.append({tags.tagStringWithTagType(type), [this, type] { _reloadWithTagType(type); }});
    AlertView_Choose::alertWithTitle(QStringLiteral("筛选"), words, this);
}

void TagMyReview_ViewController::_reloadWithTagType(qint64 tagType) {
    if (tagType == tagType_ || !TagManagerHandler::shared().tagLogic(tagType)) return;
    tagType_ = tagType;
    setTitle(QStringLiteral("我评论过的(%1)").arg(TagManagerHandler::shared().tagStringWithTagType(tagType_)));
    // Raised before the new request copies it. An answer still under way then no longer matches,
    // which is why loading_ can be reset below without waiting for it.
    ++generation_;
    datas_.clear();
    // The keys are raw addresses of reviews that datas_ keeps alive. Both must be cleared
    // together, or a new review at a reused address would get an old height.
    heights_.clear();
    loading_ = false;
    setNoMore(false, false);
    tableView_->reloadData();
    placeFooter();
    _requestMyReviewData(false);
}

int TagMyReview_ViewController::numberOfRows(platform::TableView*, int) { return int(datas_.size()); }

platform::TableViewCell* TagMyReview_ViewController::cellForRow(platform::TableView* tv, const platform::IndexPath& ip) {
    auto* cell = qobject_cast<TagMyReview_MyReviewCell*>(tv->dequeueReusableCell(kCellId));
    if (!cell) {
        cell = new TagMyReview_MyReviewCell(kCellId);
        cell->setBackgroundColor(Qt::transparent);
    }
    cell->setIsVolunteerMode(isVolunteerMode_);
    cell->setReviewModel(datas_.value(ip.row));
    return cell;
}

qreal TagMyReview_ViewController::heightForRow(platform::TableView*, const platform::IndexPath& ip) {
    const ReviewPtr review = datas_.value(ip.row);
    if (!review) return 0;
    const auto known = heights_.constFind(review.get());
    if (known != heights_.constEnd()) return *known;
    // Measures by filling a throwaway cell, once per review; later calls take the cached height.
    TagMyReview_MyReviewCell probe;
    probe.setReviewModel(review);
    heights_.insert(review.get(), probe.height());
    return probe.height();
}

// With content 1000 high and a view of 600, the next page is asked for from offset 399 on. An
// empty list is left out, since it would count as being at its end at once.
void TagMyReview_ViewController::scrollViewDidScroll(platform::ScrollView* sv) {
    placeFooter();
    // The footer loads by itself once the end of the list comes into view.
    if (!datas_.isEmpty() && sv->contentOffset().y() + sv->height() >= tableView_->contentSize().height() - 1)
        _handleFootRefresh();
}

void TagMyReview_ViewController::pullRefreshTableDidTriggerRefresh(int which) {
    if (which != 0) _handleFootRefresh();
}

bool TagMyReview_ViewController::pullRefreshTableDataSourceIsLoading(QWidget*) { return loading_; }
