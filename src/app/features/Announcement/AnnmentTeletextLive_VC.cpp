/*
 * Runs the screen of an announcement's teletext posts, with reading for everyone and posting and
 * deleting in edit mode. `datas` is the single source of the table: fetches at the top are
 * prepended, fetches at the bottom appended, deletions taken out, and after each change the whole
 * table is rebuilt through rowsFor(). Requests take the first or last item held as their boundary.
 * Sent posts are not added locally but fetched back from the server. The flags headerLoading_,
 * footerLoading_ and footerNoMore_ are what the pull strips ask for through the delegate methods.
 */
#include "AnnmentTeletextLive_VC.h"

#include <QtWidgets/QLabel>

#include "foundation/Guard.h"
#include "AnnmentTeletextLive_Cell.h"
#include "AnnmentTeletextLive_TimeCell.h"
#include "foundation/PNColor.h"
#include "foundation/RtData.h"
#include "client/GetData/GetData.h"
#include "features/InputBar/UIChatToolbar.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/AutoGrowingTextView.h"
#include "uikit/PNFont.h"
#include "uikit/UIDynamicTableView.h"
#include "uikit/UINotify.h"
#include "uikit/UITableViewEx.h"

// Turns the items into rows: a time row opens the list and another closes it, time marks between
// them become time rows, and every item that is not a mark gets a post row. A mark followed by two
// posts gives time, post, post, time; a single post gives time, post, time. A mark in last place
// yields only the closing row, which is why the middle case stops at n - 1.
QList<AnnmentTeletextLive_VC::Row> AnnmentTeletextLive_VC::rowsFor(const QList<ShortHandsItem>& datas) {
    QList<Row> rows;
    const int n = int(datas.size());
    for (int i = 0; i < n; ++i) {
        const ShortHandsItem& item = datas[i];
        if (i == 0) rows << Row{true, i, true, false, false};
        else if (i < n - 1 && item.isTimeMark()) rows << Row{true, i, false, false, false};
        if (!item.isTimeMark()) rows << Row{false, i, false, false, false};
        // The closing row counts as the end only if the server said that nothing older exists. A
        // missing hasOld leaves that open, so it is not taken as the end.
        if (i == n - 1) rows << Row{true, i, false, true, item.hasOld.has_value() && !*item.hasOld};
    }
    return rows;
}

AnnmentTeletextLive_VC::AnnmentTeletextLive_VC(QObject* parent) : BaseBar_ViewController(parent) {}

void AnnmentTeletextLive_VC::viewDidLoad() {
    BaseBar_ViewController::viewDidLoad();
    attachLeftBackButton();
    double bottom = viewHeight();
    if (UIChatToolbarBase* bar = messageToolbar()) {
        // In edit mode the table ends at the top of the input bar; otherwise the bar is hidden and
        // the table takes the full height.
        if (isEditMode) {
            if (auto* chatBar = qobject_cast<UIChatToolbar*>(bar)) {
                chatBar->setShowButtonType(kEditButtons);
                if (chatBar->textView()) chatBar->textView()->setPlaceholder(QStringLiteral("请输入内容"));
            }
            bottom = bar->geometry().top();
        } else {
            bar->hide();
        }
    }
    tableView_ = new UIDynamicTableView(QRectF(0, 0, viewWidth(), bottom), platform::TableView::Style::Plain, view());
    tableView_->tableView()->setSeparatorStyle(platform::TableView::SeparatorStyle::None);
    emptyLbl_ = new QLabel(kEmptyText);
    emptyLbl_->setFont(PNFont::font().pn_middle());
    emptyLbl_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(PNColor::c()->pn_text_gray1()));
    emptyLbl_->adjustSize();
    tableView_->setAutoHiddenRemindView(emptyLbl_);
    tableView_->setDelegate(this);
    header_ = PullRefreshTableHeaderView::aboveRowsOf(tableView_->tableView(), this);
    footer_ = PullRefreshTableFooterView::belowRowsOf(tableView_->tableView(), this);
    tableView_->show();
    if (messageToolbar() && isEditMode) messageToolbar()->raise();
    // Also serves as the first load: with `datas` still empty, the request goes out without a
    // boundary. It needs tableView_ to exist, since the answer redraws the table.
    handlerSendSuccess();
}

// Type 0 is used with the first item to fetch what goes above it, type 1 with the last item to
// fetch what goes below. Without a boundary ct and slice_info keep their defaults, as in the send
// and delete requests, which need only the ids from here.
ShortHandsParamModel AnnmentTeletextLive_VC::params(unsigned type, const ShortHandsItem* boundary) const {
    ShortHandsParamModel p;
    p.annId = annModel.org_notice_board_id;
    p.orgId = annModel.to_org_id;
    p.type = type;
    if (boundary) {
        p.ct = boundary->ct;
        p.slice_info = boundary->slice_info;
    }
    return p;
}

void AnnmentTeletextLive_VC::handlerSendSuccess() {
    ShortHandsLogic::getShortHandsListBy(params(0, datas.isEmpty() ? nullptr : &datas.first()),
                                         platform::guard(this, [this](const RtData& r, const QList<ShortHandsItem>& items) {
                                             if (!r.status()) return UINotify::notifyCenterWithText(r.msg());
                                             handleInsertWithModels(items, 1);
                                         }));
}

void AnnmentTeletextLive_VC::pullRefreshTableDidTriggerRefresh(int which) {
    which == 0 ? handleHeaderRefresh() : handleFooterRefresh();
}

bool AnnmentTeletextLive_VC::pullRefreshTableDataSourceIsLoading(QWidget* view) {
    return view == header_ ? headerLoading_ : footerLoading_;
}

// The footer answers with a definite true or false; nullopt for the header means the question does
// not apply to it, which is not the same as false.
std::optional<bool> AnnmentTeletextLive_VC::pullRefreshTableDataSourceIsLoadDone(QWidget* view) {
    if (view == footer_) return footerNoMore_;
    return std::nullopt;
}

void AnnmentTeletextLive_VC::scrollViewDidEndDragging(UIDynamicTableView* view, bool) {
    PullRefreshStripView::listDragEnded(view->tableView(), {header_.data(), footer_.data()});
}

void AnnmentTeletextLive_VC::endRefreshing(PullRefreshStripView* strip) {
    if (!strip || !tableView_) return;
    // The all-loaded state and its text are set after the loading has ended, so that they are what
    // remains on the strip. footerNoMore_ must therefore be up to date before this is called.
    PullRefreshStripView::listLoadingEnded(strip, tableView_->tableView());
    if (strip == footer_ && footerNoMore_) {
        footer_->setState(PullRefreshStripView::kAllLoaded);
        footer_->statusLabel()->setText(kAllLoadedText);
    }
}

void AnnmentTeletextLive_VC::handleHeaderRefresh() {
    headerLoading_ = true;
    ShortHandsLogic::getShortHandsListBy(params(0, datas.isEmpty() ? nullptr : &datas.first()),
                                         platform::guard(this, [this](const RtData& r, const QList<ShortHandsItem>& items) {
                                             // Cleared before the strip is told and before the
                                             // status is checked, so a failed fetch does not leave
                                             // the header loading.
                                             headerLoading_ = false;
                                             endRefreshing(header_);
                                             if (!r.status()) return UINotify::notifyCenterWithText(r.msg());
                                             if (items.isEmpty()) return UINotify::notifyBottomWithText(kNoNewText);
                                             // The position is chosen before the insertion changes
                                             // `datas`: 0 for filling an empty list, 2 when items
                                             // go above existing ones.
                                             handleInsertWithModels(items, datas.isEmpty() ? 0 : 2);
                                         }));
}

void AnnmentTeletextLive_VC::handleFooterRefresh() {
    if (footerNoMore_) return;
    footerLoading_ = true;
    ShortHandsLogic::getShortHandsListBy(params(1, datas.isEmpty() ? nullptr : &datas.last()),
                                         platform::guard(this, [this](const RtData& r, const QList<ShortHandsItem>& items) {
                                             footerLoading_ = false;
                                             if (!r.status()) {
                                                 endRefreshing(footer_);
                                                 return UINotify::notifyCenterWithText(r.msg());
                                             }
                                             // Older items are exhausted when the answer is empty
                                             // or its last item has hasOld set to false. If hasOld
                                             // is missing, the next pull asks again. A failed
                                             // fetch returns earlier and leaves the flag alone, so
                                             // the user can retry.
                                             footerNoMore_ =
                                                 items.isEmpty() || (items.last().hasOld.has_value() && !*items.last().hasOld);
                                             if (!items.isEmpty()) handleAppendWithModels(items);
                                             endRefreshing(footer_);
                                         }));
}

void AnnmentTeletextLive_VC::handleInsertWithModels(const QList<ShortHandsItem>& models, int position) {
    datas = models + datas;
    relaodViewWithPositon(position);
}

void AnnmentTeletextLive_VC::handleAppendWithModels(const QList<ShortHandsItem>& models) {
    datas += models;
    relaodViewWithPositon(0);
}

// Rebuilds all rows rather than patching them, because a change at either end also moves the
// opening and closing time rows. `position` is handed on to the table's reload.
void AnnmentTeletextLive_VC::relaodViewWithPositon(int position) {
    if (!tableView_) return;
    tableView_->tableItems().clear();
    const auto longPress = platform::guard(this, [this](AnnmentTeletextLive_Cell* c) { handleLongTouchEvent(c); });
    for (const Row& row : rowsFor(datas)) {
        const ShortHandsItem item = datas[row.index];
        if (row.time) {
            tableView_->addCellWithModel(
                {}, [row, ct = item.ct](UIDynamicCellOBJ*, const QVariant&) -> platform::TableViewCell* {
                    auto* cell = new AnnmentTeletextLive_TimeCell;
                    cell->isFirst = row.isFirst;
                    cell->isLast = row.isLast;
                    cell->isEnd = row.isEnd;
                    // ct is in milliseconds and setTime() takes seconds. The flags are set first
                    // because setTime() lays the row out from them.
                    cell->setTime(ct / 1000);
                    return cell;
                },
                nullptr);
        } else {
            tableView_->addCellWithModel(
                {}, [longPress, item](UIDynamicCellOBJ*, const QVariant&) -> platform::TableViewCell* {
                    auto* cell = new AnnmentTeletextLive_Cell(item);
                    cell->longTouchEvent = longPress;
                    return cell;
                },
                nullptr);
        }
    }
    tableView_->reloadDataWithScroll(position, false);
}

void AnnmentTeletextLive_VC::handleLongTouchEvent(AnnmentTeletextLive_Cell* cell) {
    if (!isEditMode || !cell) return;
    // The id is copied because a refresh can rebuild the rows, and with them this cell, before the
    // user has answered the menu and the confirmation.
    const QString msgId = cell->model().msg_id;
    // The menu runs its entries only while the screen lives, and so does each confirmation.
    const auto deleteOne = [this, msgId] {
        AlertView_Alert::alertYesAndNoWithTitle(QStringLiteral("温馨提示"), QStringLiteral("确认删除本条内容？"),
                                                [this, msgId] { handleRemoveOneMessage(msgId); }, this);
    };
    const auto deleteAll = [this] {
        AlertView_Alert::alertYesAndNoWithTitle(QStringLiteral("温馨提示"), QStringLiteral("确认删除全部内容？"),
                                                [this] { handlerRemoveAllMessages(); }, this);
    };
    AlertView_Choose::alertWithTitle(QStringLiteral("删除"),
                                     {{kDeleteOne, deleteOne}, {kDeleteAll, deleteAll}}, this);
}

void AnnmentTeletextLive_VC::handleRemoveOneMessage(const QString& msgId) {
    ShortHandsParamModel p = params(0, nullptr);
    // The ids limit the deletion to this post; the same request without msgIds is what
    // handlerRemoveAllMessages() sends. The list changes only after the server has agreed.
    p.msgIds = QStringList{msgId};
    ShortHandsLogic::deleteShortHandsListBy(p, platform::guard(this, [this, msgId](const RtData& r) {
        if (!r.status()) return UINotify::notifyCenterWithText(r.msg());
        removeShortHandsById(msgId);
    }));
}

void AnnmentTeletextLive_VC::handlerRemoveAllMessages() {
    ShortHandsLogic::deleteShortHandsListBy(params(0, nullptr), platform::guard(this, [this](const RtData& r) {
        if (!r.status()) return UINotify::notifyCenterWithText(r.msg());
        datas.clear();
        relaodViewWithPositon(0);
    }));
}

// Takes a post out and, when it was the last one of its slice, the slice's time mark too, so that
// no time stands without posts. With a mark and posts a and b in one slice, removing a keeps the
// mark, and removing b then drops it. An id no longer in the list changes nothing.
void AnnmentTeletextLive_VC::removeShortHandsById(const QString& msgId) {
    const auto it = std::find_if(datas.begin(), datas.end(), [&](const ShortHandsItem& i) { return i.msg_id == msgId; });
    if (it == datas.end()) return;
    // Copied before the erase, which invalidates the iterator.
    const QString slice = it->slice_id;
    datas.erase(it);
    const bool slicePostsLeft = std::any_of(datas.cbegin(), datas.cend(), [&](const ShortHandsItem& i) {
        return !i.isTimeMark() && i.slice_id == slice;
    });
    if (!slicePostsLeft)
        datas.erase(std::remove_if(datas.begin(), datas.end(), [&](const ShortHandsItem& i) { return i.slice_id == slice; }),
                    datas.end());
    relaodViewWithPositon(0);
}

void AnnmentTeletextLive_VC::sendTextWithContent(const QString& text) {
    if (text.isEmpty()) return UINotify::notifyCenterWithText(kEmptyPostText);
    if (messageToolbar()) messageToolbar()->setText(QString());
    ShortHandsParamModel p = params(0, nullptr);
    p.text = text;
    ShortHandsLogic::sendTextShortHandsBy(p, platform::guard(this, [this](const RtData& r) {
        if (!r.status()) return UINotify::notifyCenterWithText(r.msg());
        // Fetches what lies above the first item held, which brings in the new post with its
        // server data, along with posts sent by others in the meantime.
        handlerSendSuccess();
    }));
}

// Sends a picture by its resource name, with the description as its caption. The description may
// be empty, unlike a text post: the cell then shows the picture alone.
void AnnmentTeletextLive_VC::sendImageWithFileName(const QString& fileName, const QString& description) {
    ShortHandsParamModel p = params(0, nullptr);
    p.resourceName = fileName;
    p.text = description;
    p.textColor = GetData::data().audioOrPictureColor();
    ShortHandsLogic::sendPicShortHandsBy(p, platform::guard(this, [this](const RtData& r) {
        if (!r.status()) return UINotify::notifyCenterWithText(r.msg());
        handlerSendSuccess();
    }));
}
