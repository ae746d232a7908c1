/*
 * Shows a chat's bubbles as a table sorted by date and cut into sections, each led by a time row.
 * A reload first brings rows_ up to date from bubbleDataSource_, then derives sectionStarts_ from
 * it, and only then lets the base table ask for counts, heights and cells, which are looked up
 * through those two. Row 0 of a section is the time row, so bubble rows are shifted by one, and
 * the typing row is an extra last section. Scrolling drives the pull header, which asks
 * loadMoreDelegate_ for more messages and stays in its loading state until reloadData(allLoaded,
 * keepPlace) ends it.
 */
#include "features/Chat/MsgBubbleTableView.h"

#include <QtWidgets/QLabel>

#include <algorithm>
#include <iterator>

#include "foundation/Guard.h"
#include "foundation/PNDateExtension.h"
#include "uikit/PNFrameTransform.h"
#include "features/Chat/ChatBubbleImages.h"
#include "features/Chat/MsgBubbleTableViewCell.h"
#include "uikit/PNFont.h"
#include "uikit/PullRefreshTableView.h"
#include "ui/ImageView.h"

namespace {

// The fixed part of a bubble row without and with the sender's name; heightForBubble adds the
// insets and the measured views.
constexpr double kBubbleRowBase = 28;
constexpr double kBubbleRowWithName = 48;
constexpr double kShareTagGap = 5;
constexpr double kTypingRowWithName = 60;
// The time row's grey box: 18 high, 6 wider than its text.
constexpr double kTimeBoxHeight = 18;
constexpr double kTimeBoxExtraWidth = 6;

}  // namespace

// ---------------------------------------------------------------------------------------------
// MsgBubbleHeaderTableViewCell

MsgBubbleHeaderTableViewCell::MsgBubbleHeaderTableViewCell(const QString& reuseIdentifier, QWidget* parent)
    : UITableViewCellEx(Style::Default, reuseIdentifier, parent) {
    setSelectionStyle(SelectionStyle::None);
    setBackgroundColor(Qt::transparent);
    timeView_ = new QWidget(contentView());
    timeView_->setAttribute(Qt::WA_StyledBackground, true);
    timeView_->setStyleSheet(QStringLiteral("background-color: #999999; border-radius: 3px;"));
    timeLbl_ = new QLabel(timeView_);
    timeLbl_->setTextFormat(Qt::PlainText);
    timeLbl_->setFont(PNFont::font().pn_smallest());
    timeLbl_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    timeLbl_->setAlignment(Qt::AlignCenter);
}

// Makes the text with the current showHour_ and centres it by the current width, so both must be
// set before this call.
void MsgBubbleHeaderTableViewCell::setDate(const QDateTime& date) {
    date_ = date;
    timeLbl_->setText(PNDate::stringForChatModeWithHour(date, showHour_));
    layoutSubviews();
}

void MsgBubbleHeaderTableViewCell::layoutSubviews() {
    UITableViewCellEx::layoutSubviews();
    const QSize text = timeLbl_->sizeHint();
    // The box follows its text: a text 50 wide gives a box of 56, which starts at 159.5 in a cell
    // 375 wide.
    const double w = text.width() + kTimeBoxExtraWidth;
    PNView::setFrame(timeView_, QRectF((width() - w) / 2, (kHeight - kTimeBoxHeight) / 2, w, kTimeBoxHeight));
    PNView::setFrame(timeLbl_, QRectF(0, 0, w, kTimeBoxHeight));
}

// ---------------------------------------------------------------------------------------------
// MsgBubbleTypingTableViewCell

MsgBubbleTypingTableViewCell::MsgBubbleTypingTableViewCell(const QString& reuseIdentifier, QWidget* parent)
    : UITableViewCellEx(Style::Default, reuseIdentifier, parent) {
    setSelectionStyle(SelectionStyle::None);
    typingImageView_ = new platform::ImageView(contentView());
}

// Lays out again because the type also decides the side the picture stands on.
void MsgBubbleTypingTableViewCell::setType(int type) {
    type_ = type;
    typingImageView_->setImage(
        ChatBubbleImages::pixmap(type == 1 ? QStringLiteral("typingMine.png") : QStringLiteral("typingSomeone.png")));
    layoutSubviews();
}

void MsgBubbleTypingTableViewCell::layoutSubviews() {
    UITableViewCellEx::layoutSubviews();
    constexpr double kTypingWidth = 73, kTypingHeight = 31, kTypingTop = 4;
    // Type 1 stands at the right edge, at 302 in a cell 375 wide; other types stand at the left.
    const double x = type_ == 1 ? width() - kTypingWidth : 0;
    PNView::setFrame(typingImageView_, QRectF(x, kTypingTop, kTypingWidth, kTypingHeight));
}

// ---------------------------------------------------------------------------------------------
// MsgBubbleTableView

MsgBubbleTableView::MsgBubbleTableView(const QRectF& frame, QWidget* parent)
    : UITableViewEx(frame, Style::Plain, parent) {
    setBackgroundColor(Qt::transparent);
    setSeparatorStyle(SeparatorStyle::None);
    // The table is its own data source and delegate. The chat screen supplies bubbles through
    // bubbleDataSource_ instead.
    setDataSource(this);
    setDelegate(this);
    setAlwaysBounceVertical(true);
    // A child of the table itself, not of the scrolled content, so placeHeader has to move it
    // whenever the offset changes.
    header_ = new StateView(QRectF(0, -StateView::kHeight, frame.width(), frame.height()), this);
    placeHeader();
}

MsgBubbleTableView::~MsgBubbleTableView() {
    // The cells hold borrowed content views; give them back before the cells go.
    for (platform::TableViewCell* cell : visibleCells()) {
        // The cast passes over time and typing rows, which borrow no content.
        if (auto* bubbleCell = qobject_cast<MsgBubbleTableViewCell*>(cell)) bubbleCell->releaseContent();
    }
}

// Expects rows sorted by date and answers the index of each section's first row. With an interval
// of 120 seconds, rows at 0, 100, 130 and 240 seconds give 0 and 2: 130 is too far from 0, while
// 240 is only 110 after 130. A gap of exactly the interval stays in the section.
std::vector<size_t> MsgBubbleTableView::sectionStartsFor(const std::vector<Row>& rows, double snapInterval) {
    std::vector<size_t> starts;
    const qint64 snapMs = qint64(snapInterval * 1000);
    qint64 reference = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        // A section holds every bubble within the interval of its first one, however they are
        // spaced inside it.
        if (starts.empty() || rows[i].dateMs - reference > snapMs) {
            starts.push_back(i);
            reference = rows[i].dateMs;
        }
    }
    return starts;
}

// Works on its arguments alone: drops null bubbles, sorts the rest and moves them into their
// sections.
MsgBubbleTableView::Sections MsgBubbleTableView::sectionsForBubbles(std::vector<MsgBubbleDataPtr> bubbles,
                                                                    double snapInterval) {
    std::vector<Row> rows;
    rows.reserve(bubbles.size());
    for (MsgBubbleDataPtr& b : bubbles) {
        if (!b) continue;
        // Read first, because the bubble is moved from in the next statement.
        const qint64 ms = b->dateMs();
        rows.push_back({std::move(b), ms});
    }
    // Stable, so bubbles with equal dates keep the order they were given in.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.dateMs < b.dateMs; });
    const std::vector<size_t> starts = sectionStartsFor(rows, snapInterval);
    Sections sections(starts.size());
    for (size_t s = 0; s < starts.size(); ++s) {
        const size_t end = s + 1 < starts.size() ? starts[s + 1] : rows.size();
        for (size_t i = starts[s]; i < end; ++i) sections[s].push_back(std::move(rows[i].bubble));
    }
    return sections;
}

// The nested form is built only when asked for and kept until the next reload. The table itself
// works on the flat rows_.
const MsgBubbleTableView::Sections& MsgBubbleTableView::bubbleSection() const {
    if (!bubbleSectionMade_) {
        bubbleSection_.assign(sectionStarts_.size(), {});
        for (size_t s = 0; s < sectionStarts_.size(); ++s)
            for (size_t i = sectionStarts_[s]; i < sectionEnd(s); ++i) bubbleSection_[s].push_back(rows_[i].bubble);
        bubbleSectionMade_ = true;
    }
    return bubbleSection_;
}

// Asks the source for as few rows as possible. If 100 rows were read and 120 are offered under the
// same non-zero revision, only 100 to 119 are fetched and merged in. A changed source or revision,
// a moved date or a smaller count brings a full read.
void MsgBubbleTableView::readRows() {
    MsgBubbleTableViewDataSource* source = bubbleDataSource_;
    const int count = source ? std::max(0, source->rowsForBubbleTable(this)) : 0;
    // A revision of 0 never allows the short way, so a source that answers 0 has its rows read in
    // full each time.
    const quint64 revision = source ? source->bubbleTableRevision(this) : 0;
    // Taken before the rows are asked for, so a date that moves meanwhile differs from the stored
    // count and makes the next reload read everything.
    const quint64 dates = MsgBubbleData::datesChanged();
    // The rows read before are still the first ones, and still at the dates they were sorted by.
    const bool onlyAdded = source && source == readSource_ && revision != 0 && revision == readRevision_ &&
                           dates == readDates_ && count >= readCount_;
    const int from = onlyAdded ? readCount_ : 0;
    std::vector<Row> added;
    added.reserve(size_t(count - from));
    for (int i = from; i < count; ++i) {
        MsgBubbleDataPtr data = source->bubbleTableViewDataForRow(this, i);
        Q_ASSERT_X(data, "MsgBubbleTableView", "the data source answered no bubble");
        if (!data) continue;
        const qint64 ms = data->dateMs();
        added.push_back({std::move(data), ms});
    }
    const auto byDate = [](const Row& a, const Row& b) { return a.dateMs < b.dateMs; };
    std::stable_sort(added.begin(), added.end(), byDate);
    // A full read replaces the old rows, also with an empty result.
    if (!onlyAdded || rows_.empty()) {
        rows_ = std::move(added);
    } else if (!added.empty()) {
        // Of equal dates the bubble added first stays first, as in one stable sort of all.
        if (added.back().dateMs < rows_.front().dateMs) {
            // The usual case for an older page. The comparison is strict, so equal dates do not
            // get in front of the rows already there.
            rows_.insert(rows_.begin(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
        } else if (added.front().dateMs >= rows_.back().dateMs) {
            // The usual case for new messages; equal dates go behind the existing rows.
            rows_.insert(rows_.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
        } else {
            std::vector<Row> merged;
            merged.reserve(rows_.size() + added.size());
            // On equal dates std::merge takes from the first range, which keeps the earlier rows
            // ahead.
            std::merge(std::make_move_iterator(rows_.begin()), std::make_move_iterator(rows_.end()),
                       std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()),
                       std::back_inserter(merged), byDate);
            rows_ = std::move(merged);
        }
    }
    readSource_ = source;
    readRevision_ = revision;
    // Stores the count the source gave, not rows_.size(): a skipped null bubble also counts as
    // read, or the next start index would be off.
    readCount_ = count;
    readDates_ = dates;
}

// Does not hold the reading place and leaves the header's state alone.
void MsgBubbleTableView::reloadData() { reloadDataWithScroll(false); }

// Ends a load: the header leaves its loading state only after the rows are in place, and
// kAllLoaded stops further pulls.
void MsgBubbleTableView::reloadData(bool allLoaded, bool keepPlace) {
    reloadDataWithScroll(keepPlace);
    header_->changeState(allLoaded ? StateView::kAllLoaded : StateView::kPull);
    header_->updateTimeLabel();
}

void MsgBubbleTableView::reloadDataWithScroll(bool keepPlace) {
    // Must be taken before readRows, which may put older bubbles in front of it.
    const MsgBubbleDataPtr anchor = firstBubbleData();
    readRows();
    sectionStarts_ = sectionStartsFor(rows_, snapInterval_);
    // Drops the nested sections together with the rows they were built from; bubbleSection() makes
    // them again on demand.
    bubbleSectionMade_ = false;
    bubbleSection_.clear();
    UITableViewEx::reloadData();

    // Takes back the top inset that scrollViewDidEndDragging opened for the loading header.
    setContentInset(QMarginsF());
    if (keepPlace && anchor) {
        if (const auto ip = indexPathForBubbleData(anchor)) {
            // The bubble that was oldest stays at the top; offsets asked for in this turn are
            // ignored so that a scroll-to-bottom cannot undo it.
            forceScrollToRowAtIndexPath(*ip, ScrollPosition::Top, false);
        }
    }
    placeHeader();
}

// Answers nothing for a null bubble or one not in the table. The binary search works because rows_
// is sorted by the dates noted when it was read.
std::optional<platform::IndexPath> MsgBubbleTableView::indexPathForBubbleData(const MsgBubbleDataPtr& data) const {
    if (!data) return std::nullopt;
    const auto same = [&data](const Row& r) { return r.bubble == data; };
    // Among the rows of its date; a bubble that moved to another date since is looked for in all.
    auto it = std::lower_bound(rows_.begin(), rows_.end(), data->dateMs(),
                               [](const Row& r, qint64 ms) { return r.dateMs < ms; });
    while (it != rows_.end() && it->dateMs == data->dateMs() && !same(*it)) ++it;
    if (it == rows_.end() || !same(*it)) it = std::find_if(rows_.begin(), rows_.end(), same);
    if (it == rows_.end()) return std::nullopt;
    const size_t i = size_t(it - rows_.begin());
    // The last section starting at or before i holds the row. With starts 0, 5 and 9, row 6 lies
    // in section 1, and its index path row is 6 - 5 + 1 = 2, the 1 being the time row.
    const size_t s = size_t(std::upper_bound(sectionStarts_.begin(), sectionStarts_.end(), i) - sectionStarts_.begin()) - 1;
    return platform::IndexPath{int(s), int(i - sectionStarts_[s]) + 1};
}

MsgBubbleTableViewCell* MsgBubbleTableView::cellForBubbleData(const MsgBubbleDataPtr& data) const {
    const auto ip = indexPathForBubbleData(data);
    if (!ip) return nullptr;
    // The qualified name is needed: this class's own two-argument cellForRow hides the base
    // table's lookup.
    return qobject_cast<MsgBubbleTableViewCell*>(TableView::cellForRow(*ip));
}

// The newest by date, which need not be the row the source added last.
MsgBubbleDataPtr MsgBubbleTableView::lastBubbleData() const {
    return rows_.empty() ? nullptr : rows_.back().bubble;
}

int MsgBubbleTableView::headerViewState() const { return header_->currentState(); }

// A text of mine 20 high has insets of 13 and 8, so its row is 28 + 21 + 20 = 69 high, or 89 with
// names shown. A share tag 18 high adds 18 + 5.
double MsgBubbleTableView::heightForBubble(const MsgBubbleData& data) const {
    double h = showUsersName_ ? kBubbleRowWithName : kBubbleRowBase;
    h += data.insets().top() + data.insets().bottom();
    // The exact frames: a view placed at half a point covers one pixel more, and a row must
    // not change its height with where its content was last placed.
    h += data.viewHeight();
    if (data.fromView()) h += data.fromViewHeight() + kShareTagGap;
    return h;
}

int MsgBubbleTableView::numberOfSections(platform::TableView*) {
    return sectionCount() + (typingBubble_ != 0 ? 1 : 0);
}

// The extra row is the time row at the top of the section.
int MsgBubbleTableView::numberOfRows(platform::TableView*, int section) {
    if (section >= sectionCount()) return 1;  // the typing row
    return int(sectionEnd(size_t(section)) - sectionStarts_[size_t(section)]) + 1;
}

qreal MsgBubbleTableView::heightForRow(platform::TableView*, const platform::IndexPath& ip) {
    if (ip.section >= sectionCount()) {
        // With names shown the typing row is at least 60 high, to leave room for the name.
        return std::max(MsgBubbleTypingTableViewCell::kHeight, showUsersName_ ? kTypingRowWithName : 0.0);
    }
    if (ip.row == 0) return MsgBubbleHeaderTableViewCell::kHeight;
    // Row 1 is the section's first bubble, hence the minus one. Row 0 has been answered above.
    return heightForBubble(*rows_[sectionStarts_[size_t(ip.section)] + size_t(ip.row - 1)].bubble);
}

platform::TableViewCell* MsgBubbleTableView::cellForRow(platform::TableView*, const platform::IndexPath& ip) {
    if (ip.section >= sectionCount()) {
        auto* cell = qobject_cast<MsgBubbleTypingTableViewCell*>(dequeueReusableCell(kTypingCellId));
        if (!cell) cell = new MsgBubbleTypingTableViewCell(kTypingCellId);
        cell->setShowUserName(showUsersName_);
        cell->setBackgroundColor(QColor(240, 240, 240));
        // The width must be right before setType, which places the picture by it.
        cell->resize(width(), cell->height());
        cell->setType(typingBubble_);
        return cell;
    }
    const size_t first = sectionStarts_[size_t(ip.section)];
    if (ip.row == 0) {
        auto* cell = qobject_cast<MsgBubbleHeaderTableViewCell*>(dequeueReusableCell(kHeaderCellId));
        if (!cell) {
            cell = new MsgBubbleHeaderTableViewCell(kHeaderCellId);
            // Set before the first setDate below, as the text is made there; a reused cell keeps
            // the setting.
            cell->setShowHour(true);
        }
        cell->resize(width(), int(MsgBubbleHeaderTableViewCell::kHeight));
        // The section shows the date of its first and therefore oldest bubble.
        cell->setDate(rows_[first].bubble->date());
        cell->setBackgroundColor(Qt::transparent);
        return cell;
    }
    auto* cell = qobject_cast<MsgBubbleTableViewCell*>(dequeueReusableCell(kBubbleCellId));
    if (!cell) {
        cell = new MsgBubbleTableViewCell(kBubbleCellId);
        // Given only when a cell is made, so enterInfo_ should be set before the table first shows
        // bubbles.
        cell->setEnterInfo(enterInfo_);
    }
    cell->setShowUserName(showUsersName_);
    cell->setIsShowDataForLeft(isShowDataForLeft_);
    cell->setData(rows_[first + size_t(ip.row - 1)].bubble);
    cell->setLongtouchAvatar(platform::guard(this, [this](MsgBubbleTableViewCell* c) {
        if (loadMoreDelegate_) loadMoreDelegate_->bubbleTableViewLongtouchAvatarForCell(this, c);
    }));
    cell->setNeedReloadView(platform::guard(this, [this](MsgBubbleTableViewCell*) {
        // A picture changed a row's size: the rows are measured again, the sections stay. A
        // table showing its newest messages goes on showing them whole (a picture that came
        // in last is not left under the input bar).
        // The reload may let go of the cell and this handler with it: only locals after it.
        MsgBubbleTableView* table = this;
        // Asked before the reload changes the sizes, with one point of slack for fractional
        // offsets. At a maximum offset of 400, an offset of 399.5 counts as the bottom, and if a
        // picture adds 100 the table moves on to 500.
        const bool atBottom = table->contentOffset().y() >= table->maximumContentOffset().y() - 1;
        table->UITableViewEx::reloadData();
        if (atBottom) table->setContentOffset(QPointF(table->contentOffset().x(), table->maximumContentOffset().y()), false);
    }));
    return cell;
}

void MsgBubbleTableView::scrollViewDidScroll(platform::ScrollView*) {
    setInvalidContentOffset(false);
    placeHeader();
    const int state = header_->currentState();
    // These two states do not depend on the offset; only a reload with allLoaded given ends them.
    if (state == StateView::kLoading || state == StateView::kAllLoaded) return;
    // The offset is negative while the content is pulled down past its top.
    const int wanted = contentOffset().y() < -kPullTrigger ? StateView::kRelease : StateView::kPull;
    // Changes the header only when the state differs, since this runs on every scroll step.
    if (wanted != state) header_->changeState(wanted);
}

void MsgBubbleTableView::scrollViewWillBeginDragging(platform::ScrollView*) { setInvalidContentOffset(false); }

// Starts a load if the finger lets go beyond the trigger and none is running or everything is
// loaded already.
void MsgBubbleTableView::scrollViewDidEndDragging(platform::ScrollView*, bool) {
    setInvalidContentOffset(false);
    const int state = header_->currentState();
    if (state == StateView::kLoading || state == StateView::kAllLoaded) return;
    if (contentOffset().y() >= -kPullTrigger) return;
    // Set before the delegate is called: a second drag then returns above, and a delegate that
    // reloads at once has its final state kept.
    header_->changeState(StateView::kLoading);
    QMarginsF inset = contentInset();
    // Keeps room open above the first row so that the header stays in sight while loading.
    inset.setTop(kLoadingInset);
    setContentInset(inset);
    if (loadMoreDelegate_) loadMoreDelegate_->loadMoreData();
}

void MsgBubbleTableView::layoutContent() {
    UITableViewEx::layoutContent();
    placeHeader();
}

void MsgBubbleTableView::resizeEvent(QResizeEvent* e) {
    UITableViewEx::resizeEvent(e);
    // Only the width follows the table; the header keeps its height.
    if (header_) header_->resize(width(), header_->height());
    placeHeader();
}

void MsgBubbleTableView::placeHeader() {
    // The header lies just above the first row and moves with the content.
    if (!header_) return;
    // At offset 0 the header lies wholly above the table's top edge; a pull to -30 brings it down
    // by 30.
    header_->move(0, int(std::round(-StateView::kHeight - contentOffset().y())));
    // Cells are added as the table scrolls and would otherwise cover the header.
    header_->raise();
}
