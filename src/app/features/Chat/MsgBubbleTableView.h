#pragma once
// The message list of every chat screen. The screen owns its bubbles and answers two questions
// (how many, which one at an index); the table sorts them by date, oldest first, cuts them
// into time sections of `snapInterval` seconds counted from each section's first bubble, heads
// each section with a time row, and offers a pull-down header that asks the screen for the
// next older page.
//
// The table asks its data source only on a reload; between reloads every answer (rows,
// heights, lastBubbleData, indexPathForBubbleData) comes from the sections last built.
//
// Cost. A chat pulls older pages one after another; a reload after a pull must not grow with
// what is shown. A data source that only ever appends says so through bubbleTableRevision():
// while the revision stays and no bubble moved to another date, the table reads only the
// bubbles added since its last reload, sorts those and merges them into the order it kept
// (the same order a stable sort of all of them gives). Sections are cut again over the kept
// dates, and each row's height comes from the bubble, which measures its views once.
//
// Keeping the place: reloadData(allLoaded, true) after an older page arrived keeps the bubble
// that was oldest before at the top of the view, and ignores offset changes asked for in the
// same turn of the event loop (validContentOffset is NO until the next turn or scroll).
//
//   table->setBubbleDataSource(this);      // MsgBubbleTableViewDataSource
//   table->setLoadMoreDelegate(this);      // LoadMoreDelegate
//   table->setShowUsersName(true);
//   table->reloadData(allLoaded, wasPulled);
#include <QtCore/QPointer>

#include <optional>
#include <vector>

#include "features/Chat/MsgBubbleData.h"
#include "uikit/UITableViewCellEx.h"
#include "uikit/UITableViewEx.h"

class MsgBubbleTableView;
class MsgBubbleTableViewCell;
class PNEnterInfo;
class StateView;
class QLabel;
namespace platform {
class ImageView;
}

class MsgBubbleTableViewDataSource {
public:
    virtual ~MsgBubbleTableViewDataSource() = default;
    virtual int rowsForBubbleTable(MsgBubbleTableView* table) = 0;
    // The bubble at index 0 to count − 1, in any order.
    virtual MsgBubbleDataPtr bubbleTableViewDataForRow(MsgBubbleTableView* table, int row) = 0;
    // 0, or a value that stays the same only while bubbles are added at the end and none is
    // removed, replaced or reordered (a value no other data source answers). 0 makes the
    // table read every bubble on each reload.
    virtual quint64 bubbleTableRevision(MsgBubbleTableView* table) { return 0; }
};

class LoadMoreDelegate {
public:
    virtual ~LoadMoreDelegate() = default;
    // The user released the pull-down header far enough.
    virtual void loadMoreData() {}
    // An avatar was long-pressed; the cell's nameLabel holds the sender's name as shown.
    virtual void bubbleTableViewLongtouchAvatarForCell(MsgBubbleTableView* table, MsgBubbleTableViewCell* cell) {}
};

// The time row at the top of each section.
class MsgBubbleHeaderTableViewCell : public UITableViewCellEx {
    Q_OBJECT
public:
    static constexpr double kHeight = 28;
    explicit MsgBubbleHeaderTableViewCell(const QString& reuseIdentifier, QWidget* parent = nullptr);
    static double height() { return kHeight; }

    QDateTime date() const { return date_; }
    void setDate(const QDateTime& date);
    bool showHour() const { return showHour_; }
    void setShowHour(bool on) { showHour_ = on; }
    QWidget* timeView() const { return timeView_; }
    QLabel* timeLbl() const { return timeLbl_; }

protected:
    void layoutSubviews() override;

private:
    QDateTime date_;
    bool showHour_ = true;
    QWidget* timeView_ = nullptr;
    QLabel* timeLbl_ = nullptr;
};

// The optional typing row at the end of the list.
class MsgBubbleTypingTableViewCell : public UITableViewCellEx {
    Q_OBJECT
public:
    static constexpr double kHeight = 40;
    explicit MsgBubbleTypingTableViewCell(const QString& reuseIdentifier, QWidget* parent = nullptr);
    static double height() { return kHeight; }

    int type() const { return type_; }
    void setType(int type);
    bool showUserName() const { return showUserName_; }
    void setShowUserName(bool on) { showUserName_ = on; }
    platform::ImageView* typingImageView() const { return typingImageView_; }

protected:
    void layoutSubviews() override;

private:
    int type_ = 0;
    bool showUserName_ = false;
    platform::ImageView* typingImageView_ = nullptr;
};

class MsgBubbleTableView : public UITableViewEx,
                           public platform::TableViewDataSource,
                           public platform::TableViewDelegate {
    Q_OBJECT
public:
    static inline const QString kBubbleCellId = QStringLiteral("tblBubbleCell");
    static inline const QString kHeaderCellId = QStringLiteral("tblBubbleHeaderCell");
    static inline const QString kTypingCellId = QStringLiteral("tblBubbleTypingCell");
    static constexpr double kDefaultSnapInterval = 1800;
    // How far the content must be pulled down before a release loads more.
    static constexpr double kPullTrigger = 50;
    static constexpr double kLoadingInset = 40;
    using Sections = std::vector<std::vector<MsgBubbleDataPtr>>;

    explicit MsgBubbleTableView(const QRectF& frame, QWidget* parent = nullptr);
    ~MsgBubbleTableView() override;

    MsgBubbleTableViewDataSource* bubbleDataSource() const { return bubbleDataSource_; }
    void setBubbleDataSource(MsgBubbleTableViewDataSource* ds) {
        bubbleDataSource_ = ds;
        readSource_ = nullptr;
    }
    LoadMoreDelegate* loadMoreDelegate() const { return loadMoreDelegate_; }
    void setLoadMoreDelegate(LoadMoreDelegate* d) { loadMoreDelegate_ = d; }
    double snapInterval() const { return snapInterval_; }
    void setSnapInterval(double seconds) { snapInterval_ = seconds; }
    int typingBubble() const { return typingBubble_; }
    void setTypingBubble(int t) { typingBubble_ = t; }
    bool showUsersName() const { return showUsersName_; }
    void setShowUsersName(bool on) { showUsersName_ = on; }
    bool isShowDataForLeft() const { return isShowDataForLeft_; }
    void setIsShowDataForLeft(bool on) { isShowDataForLeft_ = on; }
    std::shared_ptr<PNEnterInfo> enterInfo() const { return enterInfo_; }
    void setEnterInfo(std::shared_ptr<PNEnterInfo> info) { enterInfo_ = std::move(info); }
    // The sections as lists of bubbles (made when asked).
    const Sections& bubbleSection() const;
    MsgBubbleDataPtr firstBubbleData() const { return rows_.empty() ? nullptr : rows_.front().bubble; }
    bool validContentOffset() const { return !invalidContentOffset(); }
    StateView* headerView() const { return header_; }

    // Rebuilds the sections from the data source, without keeping the place.
    void reloadData() override;
    void reloadData(bool allLoaded) { reloadData(allLoaded, false); }
    // Rebuilds (keeping the place when asked), then shows "已加载全部数据" or "加载更多".
    void reloadData(bool allLoaded, bool keepPlace);
    void reloadDataWithScroll(bool keepPlace);

    std::optional<platform::IndexPath> indexPathForBubbleData(const MsgBubbleDataPtr& data) const;
    MsgBubbleTableViewCell* cellForBubbleData(const MsgBubbleDataPtr& data) const;
    MsgBubbleDataPtr lastBubbleData() const;
    int headerViewState() const;
    // The height of a bubble's row.
    double heightForBubble(const MsgBubbleData& data) const;

    // Sorting and sectioning on their own: bubbles sorted by date (stable), then cut into
    // sections that each hold every bubble within `snapInterval` seconds of its first.
    static Sections sectionsForBubbles(std::vector<MsgBubbleDataPtr> bubbles, double snapInterval);

    // The table's own answers of the same names stay reachable.
    using platform::TableView::cellForRow;
    using platform::TableView::numberOfRows;
    using platform::TableView::numberOfSections;

    // platform::TableViewDataSource
    int numberOfSections(platform::TableView* tv) override;
    int numberOfRows(platform::TableView* tv, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    // platform::TableViewDelegate
    qreal heightForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForHeader(platform::TableView* tv, int section) override { return 0; }
    qreal heightForFooter(platform::TableView* tv, int section) override { return 0; }
    bool shouldSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override { return false; }
    void scrollViewDidScroll(platform::ScrollView* sv) override;
    void scrollViewWillBeginDragging(platform::ScrollView* sv) override;
    void scrollViewDidEndDragging(platform::ScrollView* sv, bool willDecelerate) override;

protected:
    void layoutContent() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // A bubble in date order, with the date it was sorted by.
    struct Row {
        MsgBubbleDataPtr bubble;
        qint64 dateMs = 0;
    };
    // Brings rows_ up to the data source: the new bubbles only, when it allows.
    void readRows();
    // Where each section starts in rows sorted by date.
    static std::vector<size_t> sectionStartsFor(const std::vector<Row>& rows, double snapInterval);
    int sectionCount() const { return int(sectionStarts_.size()); }
    size_t sectionEnd(size_t section) const {
        return section + 1 < sectionStarts_.size() ? sectionStarts_[section + 1] : rows_.size();
    }
    void placeHeader();

    MsgBubbleTableViewDataSource* bubbleDataSource_ = nullptr;
    LoadMoreDelegate* loadMoreDelegate_ = nullptr;
    double snapInterval_ = kDefaultSnapInterval;
    int typingBubble_ = 0;
    bool showUsersName_ = false;
    bool isShowDataForLeft_ = false;
    std::shared_ptr<PNEnterInfo> enterInfo_;
    std::vector<Row> rows_;
    std::vector<size_t> sectionStarts_;
    mutable Sections bubbleSection_;
    mutable bool bubbleSectionMade_ = true;
    // What rows_ was read from: the source, its revision and count, and datesChanged().
    MsgBubbleTableViewDataSource* readSource_ = nullptr;
    quint64 readRevision_ = 0;
    int readCount_ = 0;
    quint64 readDates_ = 0;
    StateView* header_ = nullptr;
};
