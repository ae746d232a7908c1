#pragma once
// The table view of every list: transparent, separators in the skin's line colour, no empty
// trailing separators in plain tables, a hook before each reload, and reloads that then move
// to the top, the bottom or where the reader was.
//
// After such a move the table freezes its content offset until the next turn of the main
// event loop (invalidContentOffset): programmatic offset changes in the same turn (the table's
// own included) are ignored, so a layout pass right after the reload cannot undo the move.
// A drag by the user always moves the table.
//
//   table->reloadDataWithScroll(UITableViewScrollKeepPlace);  // rows were added above
#include <functional>
#include <optional>

#include "ui/TableView.h"

// The scroll types of reloadDataWithScroll and scrollTo (callers pass plain integers too).
enum UITableViewScrollType : int {
    UITableViewScrollNone = 0,       // plain reload
    UITableViewScrollTop = 1,
    UITableViewScrollKeepPlace = 2,  // the same rows stay in view when rows were added above
    UITableViewScrollBottom = 3,
};

class UITableViewEx : public platform::TableView {
    Q_OBJECT
public:
    explicit UITableViewEx(const QRectF& frame, Style style = Style::Plain, QWidget* parent = nullptr);
    ~UITableViewEx() override;

    // Ignored while invalidContentOffset is set.
    void setContentOffset(const QPointF& p, bool animated = false) override;
    // Runs willReloadDataAction first.
    void reloadData() override;

    void reloadDataWithScroll(int scrollType) { reloadDataWithScroll(scrollType, false); }
    void reloadDataWithScroll(int scrollType, bool animated);
    // The same move without the reload.
    void scrollTo(int scrollType, bool animated);
    // Reloads, then scrolls to the row and freezes when the row exists; else only reloads.
    void reloadDataWithScrollToRow(const platform::IndexPath& ip, ScrollPosition position, bool animated);
    // The same without the reload.
    void forceScrollToRowAtIndexPath(const platform::IndexPath& ip, ScrollPosition position, bool animated);
    // Ends the freeze.
    void _delayValidContentOffset() { invalidContentOffset_ = false; }

    // A view of no size: the empty footer and header of the app's tables.
    static QWidget* emptyView();

    // Where a scroll to the bottom rests: the end of the content, but never past the top of the
    // last row, so that a last card taller than the list shows from its header (its sender and
    // title) rather than its foot. Nothing when the content fits.
    std::optional<double> bottomRestingOffset() const;

    bool invalidContentOffset() const { return invalidContentOffset_; }
    void setInvalidContentOffset(bool on) { invalidContentOffset_ = on; }
    std::function<void(UITableViewEx*)> willReloadDataAction() const { return willReload_; }
    void setWillReloadDataAction(std::function<void(UITableViewEx*)> action) { willReload_ = std::move(action); }

private:
    void moveAndFreeze(int scrollType, bool reload, bool animated);
    void freeze();

    bool invalidContentOffset_ = false;
    std::function<void(UITableViewEx*)> willReload_;
};
