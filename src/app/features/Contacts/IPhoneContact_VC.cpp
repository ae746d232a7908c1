/*
 * Lets the user pick people from the device's address book and sends them on as friends,
 * organisation members or group guests. After a short delay the book is read and fills the table;
 * rows and search results share the same contact items, whose selected flag is the common state.
 * Each change of the flag is mirrored in the list of chosen people and in the strip at the bottom,
 * column by column. Done asks for confirmation, sends the request and ends in finish. The kind of
 * request and the id it belongs to must be set before Done is pressed.
 */
#include "IPhoneContact_VC.h"

#include <QtWidgets/QLineEdit>

#include "AddUserViewController.h"
#include "foundation/Guard.h"
#include "foundation/RtData.h"
#include "foundation/ExtensionLog.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "IPhoneContact_Views.h"
#include "stores/CD_User_Protocol.h"
#include "client/GetData/GetData.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/SDProgressView.h"
#include "uikit/UIStaticTableView.h"
#include "uikit/UITableViewEx.h"
#include "contacts/AddressBook.h"
#include "ui/Button.h"
#include "ui/Controls.h"

namespace {
const QString kContactCellId = QStringLiteral("cell");
const QString kContactStripId = QStringLiteral("listCell");
}  // namespace

IPhoneContact_VC::IPhoneContact_VC(QObject* parent) : BaseTable_ViewController(platform::TableView::Style::Plain, parent) {}

IPhoneContactSearch_View* IPhoneContact_VC::searchView() const { return searchView_; }
SDProgressView* IPhoneContact_VC::loadingView() const { return loadingView_; }
platform::Button* IPhoneContact_VC::doneButton() const { return doneButton_; }

IPhoneContact_VC::~IPhoneContact_VC() {
    // Stops a search or a load still waiting for its time. The callbacks are guarded as well, so
    // one that slips through finds no page to act on.
    if (searchTimer_) searchTimer_->invalidate();
    if (loadTimer_) loadTimer_->invalidate();
}

void IPhoneContact_VC::viewDidLoad() {
    BaseTable_ViewController::viewDidLoad();
    tableView()->setRowHeight(IPhoneContact_Cell::kRowHeight);
    attachLeftBackButton();
    // Kept so that the button can be disabled while a request is running.
    doneButton_ = attachRightDoneButtonWithTarget([this] { _handleContactDone(); });
    const double w = viewWidth(), h = viewHeight();
    const auto theme = PNColor::c();
    tableView()->setSectionIndexColor(PNString::color(theme->pn_common()));

    searchBar_ = new platform::SearchField(view());
    PNView::setFrame(searchBar_, QRectF(0, 0, w, kSearchBarHeight));
    searchBar_->setPlaceholder(QStringLiteral("请输入用户中文或拼音"));
    PNView::setFrame(tableView(), QRectF(0, kSearchBarHeight, w, h - kSearchBarHeight));
    tableView()->setSeparatorStyle(platform::TableView::SeparatorStyle::SingleLine);

    // Covers exactly the table's area and stays hidden until there is text to search for.
    searchView_ = new IPhoneContactSearch_View(PNView::frame(tableView()), view());
    searchView_->hide();
    // The strip rests on the bottom edge and asks this object for its columns.
    hListView_ = AddPeopleStripCell::makeStrip(
        QRectF(0, h - AddPeopleStripCell::kStripHeight, w, AddPeopleStripCell::kStripHeight), this, view());

    searchBar_->onBeginEditing = platform::guard(this, [this] {
        searchBar_->setShowsCancelButton(true);
    });
    searchBar_->onTextChanged = platform::guard(this, [this](const QString&) {
        // Each keystroke cancels the waiting search and starts the delay again, so typing "abc"
        // quickly searches once, for the whole text.
        if (searchTimer_) searchTimer_->invalidate();
        searchTimer_ = platform::runOnMainAfter(kSearchDelayMs, platform::guard(this, [this] {
            _onSearchUsers();
        }));
    });
    searchBar_->onSearch = platform::guard(this, [this] {
        // Only gives up the focus: the delayed search started by the typing supplies the results.
        searchBar_->lineEdit()->clearFocus();
    });
    searchBar_->onCancel = platform::guard(this, [this] {
        // Without this, a search still waiting could run after the cancel.
        if (searchTimer_) searchTimer_->invalidate();
        searchBar_->setText(QString());
        searchBar_->setShowsCancelButton(false);
        searchBar_->lineEdit()->clearFocus();
        searchView_->hide();
        // People picked in the results share their flags with the table, whose visible cells need
        // drawing again.
        reloadData();
    });
    searchView_->selectCallback = platform::guard(this, [this](const std::shared_ptr<PNContactItem>& item) {
        _handleSelectItem(item);
    });

    loadingView_ = new SDProgressView(QRectF(QPointF(0, 0), view()->size()), QStringLiteral("加载中..."), view());
    loadingView_->show();
    loadingView_->raise();
    // The book is asked for only after the delay, when the loading view is already in place.
    loadTimer_ = platform::runOnMainAfter(kLoadDelayMs, platform::guard(this, [this] {
        _loadContactDatas();
    }));
}

void IPhoneContact_VC::removeLoading() {
    if (loadingView_) loadingView_->removeFromSuperview();
}

void IPhoneContact_VC::_loadContactDatas() {
    // The answer comes back on the main thread once the file is read on the pool; nothing
    // waits for it.
    platform::AddressBook::requestAccess(view(), platform::guard(this, [this](const platform::AddressBook::Result& result) {
        // Comes before the outcome is examined, so each of the exits below leaves the page
        // uncovered.
        removeLoading();
        using Access = platform::AddressBook::Access;
        if (result.access == Access::Refused) {
            AlertView_Alert::alertWithTitle(kNoticeTitle, kRefusedText);
            return;
        }
        if (result.access == Access::TooLarge) {
            AlertView_Alert::alertWithTitle(kNoticeTitle, kTooLargeText);
            return;
        }
        // Takes the remaining failures as well as a book that was read but holds no cards. This is
        // logged without an alert, and the table stays empty.
        if (result.access != Access::Granted || result.cards.isEmpty()) {
            ExtensionLog::shared().appendError(kNoPeopleLog);
            return;
        }
        book_.load(result.cards);
        reloadData();
    }));
}

void IPhoneContact_VC::_onSearchUsers() {
    if (searchTimer_) searchTimer_->invalidate();
    const QString text = searchBar_->text();
    // Empty text hides the results and brings the table back into view.
    searchView_->setVisible(!text.isEmpty());
    if (!text.isEmpty()) searchView_->raise();
    // The results have just been raised, so a visible strip has to be raised again to stay above
    // them.
    if (hListView_ && hListView_->isVisible()) hListView_->raise();
    searchView_->setTableItems(book_.search(text));
}

void IPhoneContact_VC::chooseRow(const platform::IndexPath& ip) {
    // Looking up with value() gives an empty section or a null item for a path that no longer
    // fits, and the next line then stops.
    const auto item = book_.sections().value(ip.section).items.value(ip.row);
    if (!item) return;
    item->selected = !item->selected;
    // Only a cell that exists now needs the update; others read the flag when they are made or
    // reused.
    if (auto* cell = qobject_cast<IPhoneContact_Cell*>(tableView()->cellForRow(ip))) cell->setContactItem(item);
    _handleSelectItem(item);
}

// Reads the flag but never changes it, so the caller must have switched it already. True adds the
// person to the strip, false takes him out.
void IPhoneContact_VC::_handleSelectItem(const std::shared_ptr<PNContactItem>& item) {
    if (!item) return;
    if (item->selected) {
        choseUsers_.append(item);
        // The list grows before the strip is told, because the strip asks this object for its
        // columns. With two people already chosen, the third becomes column 2.
        hListView_->insertColumnAtColumn(choseUsers_.size() - 1);
        hListView_->scrollToColumnAtColumn(choseUsers_.size() - 1, PNHListView::ScrollPosition::Right, true);
    } else if (const qsizetype at = choseUsers_.indexOf(item); at >= 0) {
        // The position is found by comparing pointers, so it must be the same item object that was
        // added. With A, B and C chosen, dropping B removes entry 1 and column 1, and C moves up
        // in both.
        choseUsers_.removeAt(at);
        hListView_->scrollToColumnAtColumn(at, PNHListView::ScrollPosition::None, false);
        hListView_->deleteColumnAtColumn(at);
    }
    showStrip(!choseUsers_.isEmpty());
}

// The way out through the strip's own remove button. Unlike a tap on a row, nothing has cleared
// the flag yet, so this does it and then refreshes the lists that show it.
void IPhoneContact_VC::_removeContactItem(const std::shared_ptr<PNContactItem>& item) {
    if (!item) return;
    item->selected = false;
    reloadData();
    if (searchView_ && searchView_->isVisible()) searchView_->reloadData();
    if (const qsizetype at = choseUsers_.indexOf(item); at >= 0) {
        // A second removal of the same person finds no entry and leaves the columns alone.
        choseUsers_.removeAt(at);
        hListView_->deleteColumnAtColumn(at);
    }
    showStrip(!choseUsers_.isEmpty());
}

void IPhoneContact_VC::showStrip(bool show) {
    if (!hListView_) return;
    hListView_->setVisible(show);
    if (show) hListView_->raise();
    const double top = kSearchBarHeight;
    // The lists end at the strip's top when it is shown and at its bottom edge when not. In a view
    // 600 high with a 40 high search bar and a 60 high strip, they are 500 high with it and 560
    // without.
    const double bottom = show ? PNView::topSide(hListView_) : PNView::bottomSide(hListView_);
    // A very low view could give a negative height, so it stops at zero.
    const QRectF frame(0, top, viewWidth(), std::max(0.0, bottom - top));
    PNView::setFrame(tableView(), frame);
    if (searchView_) PNView::setFrame(searchView_, frame);
}

int IPhoneContact_VC::numberOfSections(platform::TableView*) { return int(book_.sections().size()); }

int IPhoneContact_VC::numberOfRows(platform::TableView*, int section) {
    return int(book_.sections().value(section).items.size());
}


qreal IPhoneContact_VC::heightForHeader(platform::TableView*, int) { return kHeaderHeight; }

QWidget* IPhoneContact_VC::viewForHeader(platform::TableView*, int section) {
    // The section's key serves as its title.
    return UIStaticTableView::newHeaderViewWithTitle(book_.sections().value(section).key);
}

platform::TableViewCell* IPhoneContact_VC::cellForRow(platform::TableView* tv, const platform::IndexPath& ip) {
    auto* cell = qobject_cast<IPhoneContact_Cell*>(tv->dequeueReusableCell(kContactCellId));
    if (!cell) {
        cell = new IPhoneContact_Cell(kContactCellId);
        // Set once at creation; a reused cell already has it.
        cell->extensionLeft = true;
    }
    // Set on new and reused cells alike, so that a reused one does not keep the previous person or
    // his mark.
    cell->setContactItem(book_.sections().value(ip.section).items.value(ip.row));
    return cell;
}

void IPhoneContact_VC::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    tv->deselectRow(ip, false);
    chooseRow(ip);
}

QStringList IPhoneContact_VC::sectionIndexTitles(platform::TableView*) { return book_.sectionKeys(); }

qint64 IPhoneContact_VC::numberOfColumnsInListView(PNHListView*) { return qint64(choseUsers_.size()); }

double IPhoneContact_VC::listViewWidthForColumn(PNHListView*, quint64) { return AddPeopleStripCell::kColumnWidth; }

PNHListViewCell* IPhoneContact_VC::listViewCellForColumn(PNHListView* list, quint64 column) {
    auto* cell = qobject_cast<IPhoneContact_HListCell*>(list->dequeueReusableCellWithIdentifier(kContactStripId));
    if (!cell) cell = new IPhoneContact_HListCell(kContactStripId);
    const auto item = choseUsers_.value(qsizetype(column));
    cell->setItem(item);
    // The callback holds the person weakly, so a cell does not keep an item alive. It holds no
    // column number, because columns shift when an earlier one is removed.
    std::weak_ptr<PNContactItem> weak = item;
    cell->removeCallback = platform::guard(this, [this, weak](AddPeopleStripCell*) {
        // Removing deletes the column: the work waits for the tap to end.
        QMetaObject::invokeMethod(
            this,
            platform::guard(this, [this, weak] {
                // The work runs later from the event queue, when the item may have gone; then
                // there is nothing left to remove.
                if (const auto it = weak.lock()) _removeContactItem(it);
            }),
            Qt::QueuedConnection);
    });
    return cell;
}

// The count is the number of entries about to be sent, so three entries for an organisation read
// "您将添加3人到组织". An unknown type gives an empty text.
QString IPhoneContact_VC::confirmationText(qsizetype count) const {
    switch (nowCommunicateType) {
    case AddUserViewController::kFriends: return QStringLiteral("您将发送%1条加好友邀请").arg(count);
    case AddUserViewController::kOrganization: return QStringLiteral("您将添加%1人到组织").arg(count);
    case AddUserViewController::kQun: return QStringLiteral("您将发送%1条加群邀请").arg(count);
    default: return QString();
    }
}

void IPhoneContact_VC::_handleContactDone() {
    // The entries come from the book's own items and their flags, not from the strip's list.
    const QVariantList users = book_.chosenUserList();
    if (users.isEmpty()) {
        AlertView_Alert::alertWithTitle(kNoticeTitle, kNoneChosenText);
        return;
    }
    auto* ask = AlertView_Alert::alertYesAndNoWithTitle(kNoticeTitle, confirmationText(users.size()));
    if (!ask) return;
    // The list is captured by value, so what is sent is what the question counted, even if the
    // selection changes meanwhile.
    ask->setConfirmHandler([this, users] { sendChoice(users); }, this);
}

void IPhoneContact_VC::sendChoice(const QVariantList& users) {
    // A reply that arrives after the page has gone is dropped by the guard.
    auto done = platform::guard(this, [this](const RtData& outcome) {
        finish(outcome.msg(), outcome.status());
    });
    GetData& data = GetData::data();
    switch (nowCommunicateType) {
    // Friends need only the phone entries; the other two kinds also pass the id of the
    // organisation or group.
    case AddUserViewController::kFriends: data.addFriendByPhones(users, done); break;
    case AddUserViewController::kOrganization: data.addOrgMemberByOrgId(belongId, users, done); break;
    case AddUserViewController::kQun: data.inviteUsersToQunByPhones(belongId, users, done); break;
    // Leaves before the progress view and the disabled button, so an unknown type does not block
    // the page.
    default: return;
    }
    progressView_ = new SDProgressView(QRectF(QPointF(0, 0), view()->size()), QStringLiteral("正在处理中"), view());
    progressView_->show();
    progressView_->raise();
    // Stays disabled until a failure comes back, so the same choice cannot be sent twice while the
    // request runs.
    if (doneButton_) doneButton_->setEnabled(false);
}

void IPhoneContact_VC::finish(const QString& msg, bool succeeded) {
    // The message is shown on success as well as on failure, and before the page may close.
    if (!msg.isEmpty()) AlertView_Alert::alertWithTitle(kNoticeTitle, msg);
    if (succeeded) {
        auto* nav = navigationController();
        // Pops only while this page is on top, so a late reply does not close a screen opened
        // above it.
        if (nav && nav->topViewController() == this) nav->popViewController(true);
        return;
    }
    // Reached only on failure: the page is uncovered and Done works again, with the selection
    // untouched for another try.
    if (progressView_) progressView_->removeFromSuperview();
    if (doneButton_) doneButton_->setEnabled(true);
}
