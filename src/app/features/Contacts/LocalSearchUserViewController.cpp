/*
 * Runs the local people search from stored rows to table. _loadUsersData fills original_ with
 * three sections, _onSearchUsers filters it by the typed text into searched_, and the table
 * methods read searched_ alone. Typing and reloads reach the search through one restartable timer,
 * while cancelling or picking an old search runs it directly. The history view covers the table
 * while the text is empty and has its own list, read again from UserHelper when the screen appears
 * or a text is deleted. The search uses the views without checking most of them, so viewDidLoad
 * must have created them first.
 */
#include "LocalSearchUserViewController.h"

#include <QtCore/QPointer>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include "foundation/ChatHandlerHooks.h"
#include "foundation/Guard.h"
#include "uikit/PNFrameTransform.h"
#include "foundation/PNStringExtension.h"
#include "ContactCells.h"
#include "ContactHeaderView.h"
#include "Logic/UserHelper.h"
#include "stores/CD_FriendGroupUser.h"
#include "stores/CD_FriendGroupUserManager.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_Qun.h"
#include "stores/CD_QunUser.h"
#include "stores/CD_QunUserManager.h"
#include "client/GetData/GetData.h"
#include "client/GetData/PNEnterInfo.h"
#include "uikit/PNAvatarView.h"
#include "foundation/PNColor.h"
#include "uikit/PNFont.h"
#include "uikit/PNIcon.h"
#include "uikit/UITableViewCellEx.h"
#include "uikit/UITableViewEx.h"
#include "foundation/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/Controls.h"
#include "ui/TableViewCell.h"

namespace {

// Friends, organisations and groups; these are also the header texts above the results.
const QString kSearchFriends = QStringLiteral("好友");
const QString kSearchOrgs = QStringLiteral("组织");
const QString kSearchQuns = QStringLiteral("群组");
const QString kSearchCellId = QStringLiteral("cell");
const QString kHistoryCellId = QStringLiteral("tableCell");
constexpr double kSearchBarHeight = 44;
constexpr double kHistoryRowHeight = 48;
constexpr double kHistoryHeaderHeight = 30;

}  // namespace

// --- LocalSearchUserHistory_View ---

LocalSearchUserHistory_View::LocalSearchUserHistory_View(const QRectF& frame, QWidget* parent) : QWidget(parent) {
    PNView::setFrame(this, frame);
    tableView_ = new UITableViewEx(QRectF(0, 0, frame.width(), frame.height()), platform::TableView::Style::Plain, this);
    tableView_->setSeparatorStyle(platform::TableView::SeparatorStyle::None);
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    // Needs tableView_, so it follows the table's creation.
    reloadData();
}

void LocalSearchUserHistory_View::resizeEvent(QResizeEvent*) { tableView_->setGeometry(rect()); }

void LocalSearchUserHistory_View::reloadData() {
    const QStringList stored = UserHelper::getLocalSearchUserAllHistory();
    // The store lists the oldest text first: a, b, c is shown as c, b, a. Both iterators must come
    // from the same list, hence the named local.
    tableItems_ = QStringList(stored.crbegin(), stored.crend());
    tableView_->reloadData();
}

void LocalSearchUserHistory_View::_onDeleteBtn(int row) {
    if (row < 0 || row >= tableItems_.size()) return;
    // Removes by text, not by index, because the shown order is the reverse of the stored one: row
    // 0 of three is stored last. The reload then also renumbers the rows that moved up.
    UserHelper::removeLocalSearchUserHistory(tableItems_[row]);
    reloadData();
}

int LocalSearchUserHistory_View::numberOfRows(platform::TableView*, int) { return int(tableItems_.size()); }

qreal LocalSearchUserHistory_View::heightForRow(platform::TableView*, const platform::IndexPath&) {
    return kHistoryRowHeight;
}

qreal LocalSearchUserHistory_View::heightForHeader(platform::TableView*, int) { return kHistoryHeaderHeight; }

QWidget* LocalSearchUserHistory_View::viewForHeader(platform::TableView*, int) {
    return contactTitleHeader(QStringLiteral("历史搜索"));
}

platform::TableViewCell* LocalSearchUserHistory_View::cellForRow(platform::TableView* tv, const platform::IndexPath& ip) {
    auto* cell = tv->dequeueReusableCell(kHistoryCellId);
    // The button and its action are made once per cell and survive reuse, so nothing tied to a
    // particular row may be captured here.
    if (!cell) {
        cell = new UITableViewCellEx(platform::TableViewCell::Style::Default, kHistoryCellId);
        cell->textLabel()->setTextFormat(Qt::PlainText);
        cell->textLabel()->setFont(PNFont::font().pn_middle());
        const auto theme = PNColor::c();
        auto* remove = new platform::Button(cell);
        remove->setObjectName(QStringLiteral("delete"));
        remove->setImage(QPixmap::fromImage(PNIcon::imageWithCodeHexColor(kDeleteGlyph, theme->pn_iconbtn_n(), 25)));
        remove->setImage(QPixmap::fromImage(PNIcon::imageWithCodeHexColor(kDeleteGlyph, theme->pn_iconbtn_p(), 25)),
                         platform::ControlStateFlag::Highlighted);
        PNView::setSize(remove, QSizeF(30, 30));
        PNView::setCenter(remove, QPointF(width() - 40, 22));
        // The QPointer turns null if the button is deleted, so the action never reads the row from
        // a dead button.
        QPointer<platform::Button> guard(remove);
        remove->onTouchUpInside(platform::guard(this, [this, guard] {
            if (guard) _onDeleteBtn(guard->property("row").toInt());
        }));
    }
    cell->textLabel()->setText(tableItems_.value(ip.row));
    // Set on each pass, for new and reused cells alike, since the delete action reads its row from
    // this property at the moment of the tap.
    if (auto* remove = cell->findChild<platform::Button*>(QStringLiteral("delete"))) remove->setProperty("row", ip.row);
    return cell;
}

void LocalSearchUserHistory_View::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    tv->deselectRow(ip, false);
    // A copy, because the callback starts a search that hides this view and may lead to changes in
    // the list.
    const QString text = tableItems_.value(ip.row);
    if (!text.isEmpty() && callback) callback(text);
}

// --- LocalSearchUserViewController ---

LocalSearchUserViewController::LocalSearchUserViewController(QObject* parent) : BaseViewController(parent) {}

// Stops the pending search and the notifications, both of which would call back into this
// controller. The timer is null if no search was ever scheduled.
LocalSearchUserViewController::~LocalSearchUserViewController() {
    if (inputTimer_) inputTimer_->invalidate();
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void LocalSearchUserViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitle(QStringLiteral("快速找人"));
    attachLeftBackButton();
    QWidget* root = view();
    searchUserBar_ = new platform::SearchField(root);
    searchUserBar_->setPlaceholder(QStringLiteral("请输入关键字"));
    searchUserBar_->onBeginEditing = platform::guard(this, [this] {
        searchUserBar_->setShowsCancelButton(true);
    });
    searchUserBar_->onTextChanged = platform::guard(this, [this](const QString&) {
        scheduleSearch();
    });
    searchUserBar_->onCancel = platform::guard(this, [this] {
        // If emptying the field also reports a text change, the timer this starts is cancelled by
        // _onSearchUsers below, which brings the history back without the delay.
        searchUserBar_->setText(QString());
        searchUserBar_->setShowsCancelButton(false);
        searchUserBar_->lineEdit()->clearFocus();
        _onSearchUsers();
    });
    // Only gives up the focus; the search itself comes from the timer started by the last text
    // change.
    searchUserBar_->onSearch = platform::guard(this, [this] {
        searchUserBar_->lineEdit()->clearFocus();
    });
    searchUserTable_ = new UITableViewEx(QRectF(0, kSearchBarHeight, viewWidth(), viewHeight() - kSearchBarHeight),
                                         platform::TableView::Style::Plain, root);
    searchUserTable_->setSeparatorStyle(platform::TableView::SeparatorStyle::None);
    searchUserTable_->setDataSource(this);
    searchUserTable_->setDelegate(this);
    // Has the table's frame and is created after it, so it lies on top of it.
    historyView_ = new LocalSearchUserHistory_View(
        QRectF(0, kSearchBarHeight, viewWidth(), viewHeight() - kSearchBarHeight), root);
    historyView_->callback = platform::guard(this, [this](const QString& text) {
        searchUserBar_->setText(text);
        _onSearchUsers();
    });
    noneUsersLbl_ = new QLabel(root);
    // The label repeats what the user typed, so markup in it must stay literal.
    noneUsersLbl_->setTextFormat(Qt::PlainText);
    noneUsersLbl_->setAlignment(Qt::AlignCenter);
    noneUsersLbl_->setWordWrap(true);
    noneUsersLbl_->setFont(PNFont::font().pn_middle());
    noneUsersLbl_->setStyleSheet(QStringLiteral("color: %1;").arg(PNString::color(PNColor::c()->pn_text_gray1()).name()));
    noneUsersLbl_->hide();
    // Needs the bar, the table, the history and the label, so it comes after all four are made.
    // The load follows because it schedules a search that uses them.
    layoutViews();
    _loadUsersData();
    // A status change rebuilds all rows from the stores. Several in quick succession rebuild each
    // time but restart the same timer, so the results are searched once, after the last.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, GetData::kPostContactUserStatus, platform::guard(this, [this](const platform::Notification&) {
            _loadUsersData();
        }));
}

void LocalSearchUserViewController::layoutViews() {
    const double w = viewWidth(), h = viewHeight();
    PNView::setFrame(searchUserBar_, QRectF(0, 0, w, kSearchBarHeight));
    PNView::setFrame(searchUserTable_, QRectF(0, kSearchBarHeight, w, h - kSearchBarHeight));
    PNView::setFrame(historyView_, QRectF(0, kSearchBarHeight, w, h - kSearchBarHeight));
    // The message takes the top 30% of the height, below the bar: with a height of 600 it covers
    // 44 to 224.
    PNView::setFrame(noneUsersLbl_, QRectF(0, kSearchBarHeight, w, h * 0.3));
}

void LocalSearchUserViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    // recordChoice writes to the store without telling this view, so a text recorded before
    // leaving for a chat shows up here on return.
    if (historyView_) historyView_->reloadData();
}

void LocalSearchUserViewController::_loadUsersData() {
    // Without this, each status notification would add everyone a second time.
    original_.clear();
    original_.addSection(kSearchFriends);
    for (const auto& row : CD_FriendGroupUserManager::getAllUsersInMyGroups()) {
        // The custom name is what the result row shows. Its suffix tells apart the entries of one
        // person who is found as a friend, in an organisation and in a group.
        row->setCustomName(row->displayName() + QStringLiteral(" (我的好友)"));
        original_.addRow(row);
    }
    original_.addSection(kSearchOrgs);
    for (const auto& row : CD_OrganizationUserManager::getAllUsersInMyOrgs()) {
        const auto org = row->organization();
        // "Li" in the organisation "Sales" becomes "Li (Sales)". arg() applies to the suffix
        // alone, so a "%1" inside a person's name stays as it is. A row without an organisation
        // gets empty brackets.
        row->setCustomName(row->displayName() + QStringLiteral(" (%1)").arg(org ? org->org_name() : QString()));
        original_.addRow(row);
    }
    original_.addSection(kSearchQuns);
    for (const auto& row : CD_QunUserManager::getAllUsersInMyQuns()) {
        const auto qun = row->qun();
        row->setCustomName(row->displayName() + QStringLiteral(" (%1)").arg(qun ? qun->qun_name() : QString()));
        original_.addRow(row);
    }
    // searched_ still holds the earlier hits until this search runs, so the table goes on showing
    // them meanwhile.
    scheduleSearch();
}

// Each call drops the waiting search and starts the delay again: changes at 0, 150 and 300 ms lead
// to one search at 500 ms.
void LocalSearchUserViewController::scheduleSearch() {
    if (inputTimer_) inputTimer_->invalidate();
    inputTimer_ = platform::runOnMainAfter(kSearchDelayMs, platform::guard(this, [this] {
        _onSearchUsers();
    }));
}

void LocalSearchUserViewController::_onSearchUsers() {
    // A direct call, from cancel or the history, replaces the waiting search; otherwise the same
    // text would be searched twice.
    if (inputTimer_) inputTimer_->invalidate();
    const QString text = searchUserBar_ ? searchUserBar_->text() : QString();
    historyView_->setVisible(text.isEmpty());
    if (text.isEmpty()) historyView_->raise();
    searched_ = original_.search(text);
    searchUserTable_->reloadData();
    bool any = false;
    // Looks at the hits and not at the number of sections, since a section may be present with no
    // hits in it.
    for (const auto& s : searched_) any = any || !s.hits.isEmpty();
    // Empty text is not a failed search: the history is showing then, so the message stays away.
    if (any || text.isEmpty()) {
        noneUsersLbl_->hide();
    } else {
        noneUsersLbl_->setText(QStringLiteral("没有找到与 \"%1\" 相关的人员").arg(text));
        noneUsersLbl_->show();
        noneUsersLbl_->raise();
    }
}

void LocalSearchUserViewController::recordChoice() {
    UserHelper::addLocalSearchUserHistory(searchUserBar_->text());
}

int LocalSearchUserViewController::numberOfSections(platform::TableView*) { return int(searched_.size()); }

int LocalSearchUserViewController::numberOfRows(platform::TableView*, int section) {
    return section < searched_.size() ? int(searched_[section].hits.size()) : 0;
}

qreal LocalSearchUserViewController::heightForRow(platform::TableView*, const platform::IndexPath&) { return kRowHeight; }

qreal LocalSearchUserViewController::heightForHeader(platform::TableView*, int section) {
    // Uses the same test as viewForHeader, so a section without hits has neither height nor
    // header. It keeps its place all the same, and ip.section stays a direct index into searched_.
    return section < searched_.size() && !searched_[section].hits.isEmpty() ? kHeaderHeight : 0;
}

QWidget* LocalSearchUserViewController::viewForHeader(platform::TableView*, int section) {
    if (section >= searched_.size() || searched_[section].hits.isEmpty()) return nullptr;
    return contactTitleHeader(searched_[section].title);
}

platform::TableViewCell* LocalSearchUserViewController::cellForRow(platform::TableView* tv, const platform::IndexPath& ip) {
    auto* cell = qobject_cast<ContactCell_User*>(tv->dequeueReusableCell(kSearchCellId));
    if (!cell) {
        cell = new ContactCell_User(platform::TableViewCell::Style::Default, kSearchCellId);
        // The avatar opens the person's details whether or not this screen still lives.
        const auto record = platform::guard(this, [this] { recordChoice(); });
        cell->avatarView()->setTouchAvatarEnterDetailAction([record](PNAvatarViewEx*) {
            record();
            return true;
        });
    }
    // value() at both steps gives an empty section or a null row for an index that is out of
    // range, where operator[] would be invalid.
    const auto& row = searched_.value(ip.section).hits.value(ip.row);
    if (row) cell->showPerson(row, row->customName());
    return cell;
}

void LocalSearchUserViewController::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    tv->deselectRow(ip, false);
    // A copy, so the person stays available while the chat opens even if searched_ is replaced
    // meanwhile.
    const auto row = searched_.value(ip.section).hits.value(ip.row);
    if (!row) return;
    // The chat opens in the context the row itself gives (friend, organisation or group).
    const PNEnterInfo enter(*row);
    ChatHandlerHooks::current().GoUserChatWithUser(row, int(enter.enterType()), enter.enterId());
    recordChoice();
}

void LocalSearchUserViewController::scrollViewWillBeginDragging(platform::ScrollView*) {
    // Dragging the results takes the focus from the field but leaves the text, and with it the
    // results, unchanged.
    if (searchUserBar_ && searchUserBar_->lineEdit()->hasFocus()) searchUserBar_->lineEdit()->clearFocus();
}
