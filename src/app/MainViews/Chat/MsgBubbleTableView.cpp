/*
 * Shows chat bubbles as a table that is its own data source and delegate. A reload fetches the
 * bubbles, sorts them by time and cuts them into bubbleSection_, from which the section, row,
 * height and cell methods then answer. Row 0 of each bubble section shows the time, so bubble n
 * sits in row n + 1, and a typing row may follow as an extra last section. The scroll callbacks
 * move a header lying above the first row through its pull, release and loading states, and only a
 * reload takes it out of loading.
 */
#include "MainViews/Chat/MsgBubbleTableView.h"

#include <QtWidgets/QLabel>

#include <algorithm>

#include "Foundation/PNDateExtension.h"
#include "Widgets/PNFrameTransform.h"
#include "MainViews/Chat/ChatBubbleImages.h"
#include "MainViews/Chat/MsgBubbleTableViewCell.h"
#include "Widgets/PNFont.h"
#include "Widgets/PullRefreshTableView.h"
#include "ui/ImageView.h"

namespace {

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

void MsgBubbleHeaderTableViewCell::setDate(const QDateTime& date) {
    date_ = date;
    // The text is formatted here, so setShowHour() has to be called before setDate() to have an
    // effect on it.
    timeLbl_->setText(PNDate::stringForChatModeWithHour(date, showHour_));
    layoutSubviews();
}

void MsgBubbleHeaderTableViewCell::layoutSubviews() {
    UITableViewCellEx::layoutSubviews();
    // The box follows the text: a text 60 wide gives a box of 66, and in a cell 320 wide it starts
    // at (320 - 66) / 2 = 127.
    const QSize text = timeLbl_->sizeHint();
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

// Type 1 means the user himself is typing; any other value gets the other person's picture. The
// layout runs again because the type also decides the side.
void MsgBubbleTypingTableViewCell::setType(int type) {
    type_ = type;
    typingImageView_->setImage(
        ChatBubbleImages::pixmap(type == 1 ? QStringLiteral("typingMine.png") : QStringLiteral("typingSomeone.png")));
    layoutSubviews();
}

void MsgBubbleTypingTableViewCell::layoutSubviews() {
    UITableViewCellEx::layoutSubviews();
    constexpr double kTypingWidth = 73, kTypingHeight = 31, kTypingTop = 4;
    // One's own picture touches the right edge, so in a cell 320 wide it starts at 320 - 73 = 247;
    // the other one starts at 0.
    const double x = type_ == 1 ? width() - kTypingWidth : 0;
    PNView::setFrame(typingImageView_, QRectF(x, kTypingTop, kTypingWidth, kTypingHeight));
}

// ---------------------------------------------------------------------------------------------
// MsgBubbleTableView

MsgBubbleTableView::MsgBubbleTableView(const QRectF& frame, QWidget* parent)
    : UITableViewEx(frame, Style::Plain, parent) {
    setBackgroundColor(Qt::transparent);
    setSeparatorStyle(SeparatorStyle::None);
    setDataSource(this);
    setDelegate(this);
    setAlwaysBounceVertical(true);
    header_ = new StateView(QRectF(0, -StateView::kHeight, frame.width(), frame.height()), this);
    placeHeader();
}

MsgBubbleTableView::~MsgBubbleTableView() {
    // The cells hold borrowed content views; give them back before the cells go.
    for (platform::TableViewCell* cell : visibleCells()) {
        if (auto* bubbleCell = qobject_cast<MsgBubbleTableViewCell*>(cell)) bubbleCell->releaseContent();
    }
}

// Takes the list by value, so sorting leaves the caller's order alone. With an interval of 120 s,
// bubbles at 0, 100, 130 and 240 s give two sections: 130 is more than 120 after 0 and becomes the
// new reference, and 240 is only 110 after that. A distance of exactly 120 s stays in the same
// section.
MsgBubbleTableView::Sections MsgBubbleTableView::sectionsForBubbles(std::vector<MsgBubbleDataPtr> bubbles,
                                                                    double snapInterval) {
    // Null entries have to go before the sort, whose comparison dereferences both sides.
    bubbles.erase(std::remove(bubbles.begin(), bubbles.end(), nullptr), bubbles.end());
    // A stable sort keeps bubbles with the same time in the order the data source gave them.
    std::stable_sort(bubbles.begin(), bubbles.end(),
                     [](const MsgBubbleDataPtr& a, const MsgBubbleDataPtr& b) { return a->dateMs() < b->dateMs(); });
    Sections sections;
    // The interval is in seconds and the bubble times in milliseconds, so 0.5 becomes 500.
    const qint64 snapMs = qint64(snapInterval * 1000);
    qint64 reference = 0;
    for (const MsgBubbleDataPtr& bubble : bubbles) {
        // A section holds every bubble within the interval of its first one, however they are
        // spaced inside it.
        if (sections.empty() || bubble->dateMs() - reference > snapMs) {
            // A section is opened only when a bubble is about to go into it, so none is ever
            // empty. The calls to front() and back() on sections elsewhere rely on this.
            sections.emplace_back();
            reference = bubble->dateMs();
        }
        sections.back().push_back(bubble);
    }
    return sections;
}

void MsgBubbleTableView::reloadData() { reloadDataWithScroll(false); }

// Ends the loading state: the scroll callbacks leave kLoading alone, so the header becomes usable
// again here, or stays at kAllLoaded when nothing older is left.
void MsgBubbleTableView::reloadData(bool allLoaded, bool keepPlace) {
    reloadDataWithScroll(keepPlace);
    header_->changeState(allLoaded ? StateView::kAllLoaded : StateView::kPull);
    header_->updateTimeLabel();
}

void MsgBubbleTableView::reloadDataWithScroll(bool keepPlace) {
    // The oldest bubble shown so far has to be remembered before the members are cleared, since it
    // is looked up again in the new sections below.
    const MsgBubbleDataPtr anchor = firstBubbleData_;
    bubbleSection_.clear();
    firstBubbleData_.reset();
    // Without a data source the count is 0 and the table becomes empty apart from a typing row.
    const int count = bubbleDataSource_ ? bubbleDataSource_->rowsForBubbleTable(this) : 0;
    if (count > 0) {
        std::vector<MsgBubbleDataPtr> bubbles;
        bubbles.reserve(size_t(count));
        for (int i = 0; i < count; ++i) {
            MsgBubbleDataPtr data = bubbleDataSource_->bubbleTableViewDataForRow(this, i);
            Q_ASSERT_X(data, "MsgBubbleTableView", "the data source answered no bubble");
            bubbles.push_back(std::move(data));
        }
        bubbleSection_ = sectionsForBubbles(std::move(bubbles), snapInterval_);
        if (!bubbleSection_.empty()) firstBubbleData_ = bubbleSection_.front().front();
    }
    // The base class asks for sections, rows and heights again, so bubbleSection_ must be complete
    // by now.
    UITableViewEx::reloadData();

    // Takes back the top inset that scrollViewDidEndDragging() added to keep the header in view
    // while loading.
    setContentInset(QMarginsF());
    if (keepPlace && anchor) {
        // The search compares pointers and not contents, so the place is kept only if the data
        // source hands out the same bubble object again.
        if (const auto ip = indexPathForBubbleData(anchor)) {
            // The bubble that was oldest stays at the top; offsets asked for in this turn are
            // ignored so that a scroll-to-bottom cannot undo it.
            forceScrollToRowAtIndexPath(*ip, ScrollPosition::Top, false);
        }
    }
    placeHeader();
}

std::optional<platform::IndexPath> MsgBubbleTableView::indexPathForBubbleData(const MsgBubbleDataPtr& data) const {
    if (!data) return std::nullopt;
    for (size_t s = 0; s < bubbleSection_.size(); ++s) {
        const auto& section = bubbleSection_[s];
        const auto it = std::find(section.begin(), section.end(), data);
        // Row 0 is the time row, hence the + 1: the third bubble of the first section is at
        // section 0, row 3.
        if (it != section.end()) return platform::IndexPath{int(s), int(it - section.begin()) + 1};
    }
    return std::nullopt;
}

MsgBubbleTableViewCell* MsgBubbleTableView::cellForBubbleData(const MsgBubbleDataPtr& data) const {
    const auto ip = indexPathForBubbleData(data);
    if (!ip) return nullptr;
    // The qualified name is needed because the two-argument cellForRow() of this class hides the
    // base class's lookup. The answer is null when no bubble cell is found for that place.
    return qobject_cast<MsgBubbleTableViewCell*>(TableView::cellForRow(*ip));
}

MsgBubbleDataPtr MsgBubbleTableView::lastBubbleData() const {
    if (bubbleSection_.empty()) return nullptr;
    return bubbleSection_.back().back();
}

int MsgBubbleTableView::headerViewState() const { return header_->currentState(); }

// Adds up the fixed part, the insets and the content. With names shown, insets of 5 and 5, a view
// 40 high and a share tag 20 high, the row is 48 + 10 + 40 + 20 + 5 = 123.
double MsgBubbleTableView::heightForBubble(const MsgBubbleData& data) const {
    double h = showUsersName_ ? kBubbleRowWithName : kBubbleRowBase;
    h += data.insets().top() + data.insets().bottom();
    // The exact frames: a view placed at half a point covers one pixel more, and a row must
    // not change its height with where its content was last placed.
    if (data.view()) h += PNView::height(data.view());
    if (data.fromView()) h += PNView::height(data.fromView()) + kShareTagGap;
    return h;
}

int MsgBubbleTableView::numberOfSections(platform::TableView*) {
    // The typing row is a section of its own after the bubbles, so its index equals
    // bubbleSection_.size(). The methods below recognise it by that before they index the vector.
    return int(bubbleSection_.size()) + (typingBubble_ != 0 ? 1 : 0);
}

int MsgBubbleTableView::numberOfRows(platform::TableView*, int section) {
    if (section >= int(bubbleSection_.size())) return 1;  // the typing row
    return int(bubbleSection_[size_t(section)].size()) + 1;
}

qreal MsgBubbleTableView::heightForRow(platform::TableView*, const platform::IndexPath& ip) {
    if (ip.section >= int(bubbleSection_.size())) {
        // With names shown the typing row is at least 60 high.
        return std::max(MsgBubbleTypingTableViewCell::kHeight, showUsersName_ ? kTypingRowWithName : 0.0);
    }
    if (ip.row == 0) return MsgBubbleHeaderTableViewCell::kHeight;
    return heightForBubble(*bubbleSection_[size_t(ip.section)][size_t(ip.row - 1)]);
}

platform::TableViewCell* MsgBubbleTableView::cellForRow(platform::TableView*, const platform::IndexPath& ip) {
    if (ip.section >= int(bubbleSection_.size())) {
        auto* cell = qobject_cast<MsgBubbleTypingTableViewCell*>(dequeueReusableCell(kTypingCellId));
        if (!cell) cell = new MsgBubbleTypingTableViewCell(kTypingCellId);
        cell->setShowUserName(showUsersName_);
        cell->setBackgroundColor(QColor(240, 240, 240));
        // setType() places the picture from the cell's width, so the cell has to have the table's
        // width first.
        cell->resize(width(), cell->height());
        cell->setType(typingBubble_);
        return cell;
    }
    const auto& section = bubbleSection_[size_t(ip.section)];
    if (ip.row == 0) {
        auto* cell = qobject_cast<MsgBubbleHeaderTableViewCell*>(dequeueReusableCell(kHeaderCellId));
        if (!cell) {
            cell = new MsgBubbleHeaderTableViewCell(kHeaderCellId);
            cell->setShowHour(true);
        }
        cell->resize(width(), int(MsgBubbleHeaderTableViewCell::kHeight));
        // The bubbles are sorted, so the first one gives the section's earliest time.
        cell->setDate(section.front()->date());
        cell->setBackgroundColor(Qt::transparent);
        return cell;
    }
    auto* cell = qobject_cast<MsgBubbleTableViewCell*>(dequeueReusableCell(kBubbleCellId));
    if (!cell) {
        cell = new MsgBubbleTableViewCell(kBubbleCellId);
        cell->setEnterInfo(enterInfo_);
    }
    cell->setShowUserName(showUsersName_);
    cell->setIsShowDataForLeft(isShowDataForLeft_);
    cell->setData(section[size_t(ip.row - 1)]);
    // The cell's callbacks can run after the table is gone; the guarded pointer then reads as null
    // and they do nothing.
    QPointer<MsgBubbleTableView> self(this);
    cell->setLongtouchAvatar([self](MsgBubbleTableViewCell* c) {
        if (self && self->loadMoreDelegate_) self->loadMoreDelegate_->bubbleTableViewLongtouchAvatarForCell(self, c);
    });
    cell->setNeedReloadView([self](MsgBubbleTableViewCell*) {
        // A picture changed a row's size: the rows are measured again, the sections stay.
        if (self) self->UITableViewEx::reloadData();
    });
    return cell;
}

void MsgBubbleTableView::scrollViewDidScroll(platform::ScrollView*) {
    setInvalidContentOffset(false);
    placeHeader();
    const int state = header_->currentState();
    // While loading, or once everything is loaded, scrolling must not turn the header back to pull
    // or release.
    if (state == StateView::kLoading || state == StateView::kAllLoaded) return;
    // Pulling down makes the offset negative. Exactly -kPullTrigger still counts as pull, which
    // matches the test made when the finger lifts.
    const int wanted = contentOffset().y() < -kPullTrigger ? StateView::kRelease : StateView::kPull;
    if (wanted != state) header_->changeState(wanted);
}

void MsgBubbleTableView::scrollViewWillBeginDragging(platform::ScrollView*) { setInvalidContentOffset(false); }

void MsgBubbleTableView::scrollViewDidEndDragging(platform::ScrollView*, bool) {
    setInvalidContentOffset(false);
    const int state = header_->currentState();
    if (state == StateView::kLoading || state == StateView::kAllLoaded) return;
    if (contentOffset().y() >= -kPullTrigger) return;
    // The state changes before the inset and the request, so a scroll or a second drag that comes
    // in meanwhile finds kLoading and does not ask for more again.
    header_->changeState(StateView::kLoading);
    QMarginsF inset = contentInset();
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
    // At offset 0 the header lies one kHeight above the top edge and is hidden; pulled down by 50
    // the offset is -50 and it has moved 50 into view. It has to be placed again after each
    // scroll, layout or resize because it does not move by itself.
    header_->move(0, int(std::round(-StateView::kHeight - contentOffset().y())));
    header_->raise();
}
