/*
 * Lets the user pick members of an organisation, with every choice kept as a flag on the member's
 * person record. viewDidLoad() collects the members, seeds the flags from the defaults and hands
 * one list to four pages, each of which keeps the members its takes() accepts. A tap on a row or
 * header writes the flags first and then calls reload(), which sorts again and works out the
 * header's state from the flags. A page that was not on show catches up in viewWillVisible().
 * done() runs the callback before leaving, and selectedUsers() reads the flags at that moment.
 */
#include "ActivitySelectUser_VC.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPixmap>
#include <QtWidgets/QLabel>

#include <algorithm>

#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNIconCodes.h"
#include "foundation/PNStringExtension.h"
#include "features/Contacts/Logic/UserHelper.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_User.h"
#include "client/GetData/GetData.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNFont.h"
#include "uikit/PNIcon.h"
#include "uikit/PNPageTabBar.h"
#include "uikit/PNViewExtensions.h"
#include "ui/Window.h"

namespace {

constexpr double kSelectUserCheckSize = 25;
// Measured from the owner's right edge to the middle of the mark, which is why half the mark's
// size is taken off as well when it is placed.
constexpr double kSelectUserCheckRight = 35;

QPixmap selectUserCheckMark(bool chosen) {
    return QPixmap::fromImage(chosen ? PNIcon::imageWithCodeHexColor(PNIconCodes::E853, PNColor::c()->pn_common(),
                                                                     kSelectUserCheckSize)
                                     : PNIcon::imageWithCodeHexColor(PNIconCodes::E83F, PNColor::c()->pn_btngray_n(),
                                                                     kSelectUserCheckSize));
}

// The mark lets mouse events through, so a tap on it lands on the header or row below.
QLabel* selectUserCheckLabel(QWidget* parent) {
    auto* l = new QLabel(parent);
    l->resize(int(kSelectUserCheckSize), int(kSelectUserCheckSize));
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

// On an owner 320 wide and 47 high the mark goes to x = 320 - 35 - 12.5, cut to 272, and y = (47 -
// 25) / 2 = 11. It must run again whenever the owner's size changes.
void selectUserPlaceCheck(QLabel* check, const QWidget* owner) {
    check->move(int(owner->width() - kSelectUserCheckRight - kSelectUserCheckSize / 2),
                int((owner->height() - kSelectUserCheckSize) / 2));
}

// A null member, or one without a person record, counts as not chosen.
bool selectUserChosen(const ActivityMember& m) {
    const auto person = m ? m->user() : nullptr;
    return person && person->selected();
}

// Does nothing for a member without a person record. Such a member can't be chosen, so a page that
// holds one never counts as fully chosen in reload().
void selectUserSetChosen(const ActivityMember& m, bool on) {
    if (const auto person = m ? m->user() : nullptr) person->setSelected(on);
}

// A missing person record reads as 0, the same as a connect time of 0, and so lands on the unused
// page.
qint64 selectUserConnectTime(const CD_OrganizationUser& member) {
    const auto person = member.user();
    return person ? person->connect_time() : 0;
}

}  // namespace

// --- Header ---

ActivitySelectUser_Header::ActivitySelectUser_Header(const QRectF& frame, QWidget* parent) : platform::Control(parent) {
    setGeometry(frame.toRect());
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, PNString::color(PNColor::c()->pn_cell_bg_n()));
    setPalette(pal);
    titleLbl_ = new QLabel(this);
    titleLbl_->setObjectName(QStringLiteral("selectAllTitle"));
    titleLbl_->setFont(PNFont::font().pn_middle());
    titleLbl_->setStyleSheet(QStringLiteral("color: #%1; background: transparent;").arg(PNColor::c()->pn_text_black()));
    titleLbl_->setAttribute(Qt::WA_TransparentForMouseEvents);
    checkImageView_ = selectUserCheckLabel(this);
    checkImageView_->setPixmap(selectUserCheckMark(false));
    PNView::attachBottomLine(this);
    // Qt holds back the resize event of a widget that is not shown yet, so the children are placed
    // by hand. The handler must therefore cope with a null event.
    resizeEvent(nullptr);
}

void ActivitySelectUser_Header::resizeEvent(QResizeEvent*) {
    titleLbl_->setGeometry(15, 0, width(), height());
    selectUserPlaceCheck(checkImageView_, this);
    // A negative inset means none was set. Otherwise only x is replaced and the centred y stays:
    // an inset of 10 at width 320 gives 320 - 10 - 25 = 285.
    if (checkRightInset_ >= 0)
        checkImageView_->move(int(width() - checkRightInset_ - checkImageView_->width()), checkImageView_->y());
}

void ActivitySelectUser_Header::setTitle(const QString& title) {
    // setCountTitle() leaves the label in rich text mode, so plain text is set again here;
    // otherwise markup in a title would be rendered.
    titleLbl_->setTextFormat(Qt::PlainText);
    titleLbl_->setText(title);
}

void ActivitySelectUser_Header::setCheckRightInset(double inset) {
    checkRightInset_ = inset;
    resizeEvent(nullptr);
}

void ActivitySelectUser_Header::setCountTitle(qsizetype count) {
    // Rich text of our own making around a number: the count drawn in the lightest grey.
    titleLbl_->setTextFormat(Qt::RichText);
    titleLbl_->setText(QStringLiteral("全选 <span style=\"color:#%1\">(%2人)</span>")
                           .arg(PNColor::c()->pn_text_gray0())
                           .arg(count));
}

// Changes the state and the mark but sends no action. reload() relies on this: it sets the header
// from the rows without starting applyHeader() again.
void ActivitySelectUser_Header::setSelected(bool on) {
    selected_ = on;
    checkImageView_->setPixmap(selectUserCheckMark(on));
}

void ActivitySelectUser_Header::mouseReleaseEvent(QMouseEvent* e) {
    // Qt sends the release to the widget that was pressed even when the pointer has left it, so
    // letting go outside the bar cancels the tap.
    if (e && !rect().contains(e->position().toPoint())) return;
    // The state flips before the actions go out, so a handler that asks isSelected() gets the new
    // value.
    setSelected(!selected_);
    sendActions(platform::ControlEventFlag::TouchUpInside);
}

// --- Cell ---

ActivitySelectUser_Cell::ActivitySelectUser_Cell(const QString& reuseIdentifier)
    : UITableViewCellEx(Style::Default, reuseIdentifier) {
    resize(int(platform::ScreenMetrics::applicationFrame().width()), int(ActivitySelectUser_BaseView::kRowHeight));
    // The person cells' square avatar; a picture that is not square is cropped to it, not
    // squeezed.
    avatarView_ = new PNAvatarViewEx(std::shared_ptr<CD_User_Protocol>(), contentView());
    avatarView_->setContentMode(platform::ImageView::ContentMode::AspectFill);
    avatarView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    nameLbl_ = new QLabel(contentView());
    nameLbl_->setObjectName(QStringLiteral("memberName"));
    nameLbl_->setTextFormat(Qt::PlainText);
    QFont f = nameLbl_->font();
    f.setPixelSize(14);
    nameLbl_->setFont(f);
    nameLbl_->setStyleSheet(QStringLiteral("color: #%1; background: transparent;").arg(PNColor::c()->pn_cell_user_name()));
    checkView_ = selectUserCheckLabel(contentView());
    setBackgroundColor(Qt::transparent);
    auto* pressed = new QWidget;
    pressed->setAutoFillBackground(true);
    QPalette pal = pressed->palette();
    pal.setColor(QPalette::Window, PNString::color(PNColor::c()->pn_cell_bg_p()));
    pressed->setPalette(pal);
    setSelectedBackgroundView(pressed);
    resizeEvent(nullptr);
}

void ActivitySelectUser_Cell::resizeEvent(QResizeEvent* e) {
    // The constructor calls this with null to place the children, and the base handler is then
    // left out.
    if (e) UITableViewCellEx::resizeEvent(e);
    avatarView_->move(15, (height() - avatarView_->height()) / 2);
    const int nameX = avatarView_->x() + avatarView_->width() + 5;
    // The width follows the screen and not the cell: on a screen 375 wide the name gets 255.
    nameLbl_->setGeometry(nameX, (height() - 30) / 2,
                          int(platform::ScreenMetrics::applicationFrame().width() - 120), 30);
    selectUserPlaceCheck(checkView_, this);
}

// Cells are reused, so the name and the mark are both set on each call, also for a null user, who
// gets an empty name and an unchosen mark. The mark comes from the person's flag and not from the
// cell's former status.
void ActivitySelectUser_Cell::setUser(const ActivityMember& user) {
    user_ = user;
    avatarView_->setUser(user);
    nameLbl_->setText(user ? user->displayName() : QString());
    setStatus(selectUserChosen(user));
}

void ActivitySelectUser_Cell::setStatus(bool on) {
    status_ = on;
    checkView_->setPixmap(selectUserCheckMark(on));
}

// --- Pages ---

ActivitySelectUser_BaseView::ActivitySelectUser_BaseView(QWidget* parent) : PNPageTabBarContent(parent) {
    headerView_ = new ActivitySelectUser_Header(QRectF(0, 0, width(), kHeaderHeight));
    headerView_->setCountTitle(0);
    // The header has already flipped its own state when this runs, so applyHeader() only has to
    // copy that state to the rows.
    headerView_->onTouchUpInside(platform::guard(this, [this] {
        applyHeader();
    }));
    tableView_ = new platform::TableView(platform::TableView::Style::Plain, this);
    tableView_->setRowHeight(kRowHeight);
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    tableView_->setTableHeaderView(headerView_);
    tableView_->setTableFooterView(new QWidget);
}

void ActivitySelectUser_BaseView::resizeEvent(QResizeEvent* e) {
    PNPageTabBarContent::resizeEvent(e);
    tableView_->setGeometry(0, 0, width(), height());
    headerView_->resize(width(), int(kHeaderHeight));
}

// Members are tested once, here: someone who goes online later does not change page. A second call
// adds to the rows of the first. takes() is pure virtual in this class, so this can't be called
// from the base constructor.
void ActivitySelectUser_BaseView::setAllUsers(const QList<ActivityMember>& all) {
    for (const ActivityMember& m : all) {
        if (m && takes(*m)) tableItems_.append(m);
    }
    reload();
}

void ActivitySelectUser_BaseView::reload() {
    UserHelper::sortUsersWithUsers(tableItems_, UserHelper::kSortAll);
    // Moves the chosen members to the top. The sort is stable, so the order made just before
    // survives within both groups: A, B, C, D with B and D chosen becomes B, D, A, C.
    std::stable_sort(tableItems_.begin(), tableItems_.end(), [](const ActivityMember& a, const ActivityMember& b) {
        return selectUserChosen(a) && !selectUserChosen(b);
    });
    // Must follow the sorting, since cellForRow() finds members by their index in tableItems_.
    tableView_->reloadData();
    const qsizetype chosen = std::count_if(tableItems_.begin(), tableItems_.end(), selectUserChosen);
    // The header is ticked only when every row is chosen: 3 of 4 leaves it unticked. Without the
    // empty test a page with no rows would compare 0 with 0 and show a tick.
    headerView_->setSelected(!tableItems_.isEmpty() && chosen == tableItems_.size());
    headerView_->setCountTitle(tableItems_.size());
}

// headerView_ keeps its pointer while hidden, because reload() goes on writing the state and count
// to it.
void ActivitySelectUser_BaseView::setHeaderViewHidden(bool hidden) {
    headerView_->setVisible(!hidden);
    tableView_->setTableHeaderView(hidden ? nullptr : headerView_);
}

// setSelected() sends no action, so the state is flipped and applied by hand, with the same result
// as a real tap.
void ActivitySelectUser_BaseView::headerTapped() {
    headerView_->setSelected(!headerView_->isSelected());
    applyHeader();
}

void ActivitySelectUser_BaseView::applyHeader() {
    const bool on = headerView_->isSelected();
    // Only this page's members are touched: select-all on the online page leaves the flags of
    // offline members as they were.
    for (const ActivityMember& m : tableItems_) selectUserSetChosen(m, on);
    reload();
}

void ActivitySelectUser_BaseView::rowTapped(int row) {
    if (row < 0 || row >= tableItems_.size()) return;
    // A copy and not a reference, because reload() reorders the list.
    const ActivityMember m = tableItems_.at(row);
    const bool on = !selectUserChosen(m);
    selectUserSetChosen(m, on);
    // A cell that is on screen shows the new mark before the reload moves the row. If nothing was
    // chosen, tapping row 3 makes that member row 0.
    if (auto* cell = qobject_cast<ActivitySelectUser_Cell*>(tableView_->cellForRow({0, row}))) cell->setStatus(on);
    reload();
}

platform::TableViewCell* ActivitySelectUser_BaseView::cellForRow(platform::TableView* tv, const platform::IndexPath& ip) {
    auto* cell = qobject_cast<ActivitySelectUser_Cell*>(tv->dequeueReusableCell(QStringLiteral("tableCell")));
    if (!cell) cell = new ActivitySelectUser_Cell(QStringLiteral("tableCell"));
    // value() gives a null member for an index out of range, which the cell shows as an empty
    // name.
    cell->setUser(tableItems_.value(ip.row));
    return cell;
}

void ActivitySelectUser_BaseView::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    // The table's own highlight is not the choice, so it is taken off. This comes first, while the
    // index path still points at the tapped row.
    tv->deselectRow(ip, true);
    rowTapped(ip.row);
}

void ActivitySelectUser_BaseView::viewWillVisible() {
    PNPageTabBarContent::viewWillVisible();
    // Choices made on another page show here too.
    reload();
}

bool ActivitySelectUser_OnlineView::takes(const CD_OrganizationUser& member) const { return member.online(); }

// This test and the one below split the members who are not online: a connect time other than 0
// puts them here, 0 puts them on the unused page.
bool ActivitySelectUser_OfflineView::takes(const CD_OrganizationUser& member) const {
    return !member.online() && selectUserConnectTime(member) != 0;
}

bool ActivitySelectUser_UnusedView::takes(const CD_OrganizationUser& member) const {
    return selectUserConnectTime(member) == 0;
}

// --- Picker ---

ActivitySelectUser_VC::ActivitySelectUser_VC(QObject* parent) : BaseViewController(parent) {}

QList<ActivityMember> ActivitySelectUser_VC::selectedUsers() const {
    QList<ActivityMember> chosen;
    for (const ActivityMember& m : allUsers_) {
        if (selectUserChosen(m)) chosen.append(m);
    }
    return chosen;
}

void ActivitySelectUser_VC::done() {
    // Called before back(), while the picker and its list can still be read. It also runs when
    // nobody is chosen; selectedUsers() is then empty.
    if (selectedCallback_) selectedCallback_(this);
    back();
}

// The organisation id and the defaults must be set before the view loads, as they are read only
// here. The flags are settled before the pages are built, because setAllUsers() sorts by them at
// once.
void ActivitySelectUser_VC::viewDidLoad() {
    BaseViewController::viewDidLoad();
    attachLeftBackButton();
    doneButton_ = attachRightDoneButtonWithTarget(platform::guard(this, [this] {
        done();
    }));
    setTitle(kTitle);
    const QString me = GetData::data().myUid();
    for (const ActivityMember& m : CD_OrganizationUserManager::getOrganizationUsersByOrgId(org_id_)) {
        // The current user is left out and so can't be picked.
        if (!m || m->uid() == me) continue;
        allUsers_.append(m);
        if (auto person = m->user()) persons_.append(person);
    }
    // An empty default list differs from none: it clears the flag of every member, including flags
    // left by an earlier picker.
    if (defaultUsers_) {
        for (const ActivityMember& m : allUsers_) {
            // Compared by uid, as the caller's list may hold other objects for the same members.
            // With only a in the defaults, a is switched on and b off.
            const bool chosen = std::any_of(defaultUsers_->begin(), defaultUsers_->end(),
                                            [&](const ActivityMember& d) { return d && d->uid() == m->uid(); });
            selectUserSetChosen(m, chosen);
        }
    }
    tabPageBar_ = new PNPageTabBar(QRectF(0, 0, viewWidth(), kTabHeight), view());
    // The order here is the order of the tabs and also the index that page() takes.
    const struct {
        const char* title;
        std::function<ActivitySelectUser_BaseView*()> make;
    } tabs[] = {
        {"所有", [] { return new ActivitySelectUser_AllView; }},
        {"在线", [] { return new ActivitySelectUser_OnlineView; }},
        {"离线", [] { return new ActivitySelectUser_OfflineView; }},
        {"未使用", [] { return new ActivitySelectUser_UnusedView; }},
    };
    for (const auto& t : tabs) {
        auto* item = new PNPageTabBarItem(QString::fromUtf8(t.title));
        ActivitySelectUser_BaseView* page = t.make();
        page->setFrame(QRectF(0, 0, viewWidth(), viewHeight() - kTabHeight));
        page->setOrg_id(org_id_);
        page->setAllUsers(allUsers_);
        item->setContentView(page);
        tabPageBar_->addItem(item);
        pages_.append(page);
    }
    tabPageBar_->show();
}
