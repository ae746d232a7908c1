/*
 * Searches the server for users by name and adds a found one as a friend, organisation member or
 * qun member. A search goes out through GetData and its answer comes back as a notification, which
 * getUsersList turns into usersArray_, the list behind the table. The add button of a row leads to
 * addFriend, which branches on nowCommunicateType; organisations and quns ask for confirmation
 * first and end in finishAdding. Whoever opens the page must set nowCommunicateType, and belongId
 * for those two targets, since both canAdd and addFriend rely on them.
 */
#include "SearchOrAddFriendViewController.h"

#include <QtCore/QPointer>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include "AddUserViewController.h"
#include "foundation/Guard.h"
#include "foundation/RtData.h"
#include "foundation/PNColor.h"
#include "foundation/PNIconCodes.h"
#include "foundation/PNStringExtension.h"
#include "stores/CD_FriendGroupUserManager.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_QunUserManager.h"
#include "stores/CD_User.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetDataHooks.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNIcon.h"
#include "uikit/UITableViewCellEx.h"
#include "uikit/UITableViewEx.h"
#include "foundation/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/Controls.h"

namespace {

const QString kUsersCellId = QStringLiteral("usersListCell");

// One found user: avatar, name, profession and the add button, found again by their tags.
class FoundUserCell : public UITableViewCellEx {
public:
    explicit FoundUserCell(double width) : UITableViewCellEx(Style::Default, kUsersCellId) {
        avatar = new PNAvatarViewEx(QRectF(20, 4, 37, 37), contentView());
        name = new QLabel(contentView());
        name->setTextFormat(Qt::PlainText);
        // Starts at x 67, which is the avatar's left edge 20, its width 37 and a gap of 10. The
        // name covers y 2 to 22 and the profession follows directly, ending at 42 inside the 48
        // high row.
        name->setGeometry(20 + 37 + 10, 4 - 2, 208, 20);
        QFont nameFont = name->font();
        nameFont.setPixelSize(15);
        name->setFont(nameFont);
        name->setStyleSheet(QStringLiteral("color: rgb(80, 76, 71);"));
        profession = new QLabel(contentView());
        profession->setTextFormat(Qt::PlainText);
        profession->setGeometry(name->x(), name->y() + 20, 208, 20);
        QFont small = profession->font();
        small.setPixelSize(12);
        profession->setFont(small);
        profession->setStyleSheet(QStringLiteral("color: rgb(122, 122, 122);"));
        add = new platform::Button(platform::Button::Type::Custom, contentView());
        add->setObjectName(QStringLiteral("addButton"));
        add->setImage(QPixmap::fromImage(PNIcon::imageWithCodeHexColor(PNIconCodes::E81A, PNColor::c()->pn_common(), 24)));
        PNView::setSize(add, QSizeF(40, 40));
        // Half of the 48 high row is 24, so the 40 high button is centred with 4 above and below,
        // and its right edge stays 10 from the cell's.
        PNView::setCenter(add, QPointF(width - 30, 24));
        auto* line = new QWidget(this);
        line->setStyleSheet(QStringLiteral("background: %1;").arg(PNString::color(PNColor::c()->pn_cell_line()).name()));
        // Draws the divider in the row's last pixel line, y 47, because the table's own separators
        // are switched off.
        line->setGeometry(0, int(SearchOrAddFriendViewController::kRowHeight) - 1, int(width), 1);
    }
    PNAvatarViewEx* avatar;
    QLabel* name;
    QLabel* profession;
    platform::Button* add;
};

}  // namespace

SearchOrAddFriendViewController::SearchOrAddFriendViewController(QObject* parent) : BaseViewController(parent) {}

// Undoes the registration made in viewDidLoad, so the notification centre keeps no entry for a
// destroyed controller.
SearchOrAddFriendViewController::~SearchOrAddFriendViewController() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void SearchOrAddFriendViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitle(AddUserViewController::kByNameTitle);
    attachLeftBackButton();
    // The table takes what the search bar leaves: in a view 600 high it starts at 44 and is 556
    // high.
    usersTable_ = new UITableViewEx(QRectF(0, kSearchBarHeight, viewWidth(), viewHeight() - kSearchBarHeight),
                                    platform::TableView::Style::Plain, view());
    usersTable_->setSeparatorStyle(platform::TableView::SeparatorStyle::None);
    usersTable_->setDataSource(this);
    usersTable_->setDelegate(this);
    searchBar_ = new platform::SearchField(view());
    PNView::setFrame(searchBar_, QRectF(0, 0, viewWidth(), kSearchBarHeight));
    searchBar_->setPlaceholder(QStringLiteral("请输入用户全名"));
    searchBar_->onBeginEditing = platform::guard(this, [this] {
        searchBar_->setShowsCancelButton(true);
    });
    // Cancelling empties the field and gives up the focus, but the users already found stay
    // listed.
    searchBar_->onCancel = platform::guard(this, [this] {
        searchBar_->setText(QString());
        searchBar_->setShowsCancelButton(false);
        searchBar_->lineEdit()->clearFocus();
    });
    searchBar_->onSearch = platform::guard(this, [this] {
        searchBarSearchButtonClicked();
    });
    // Search results are not returned to the caller of the search; they arrive here as the
    // notification's object.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, GetData::kPostSearchUsersList, platform::guard(this, [this](const platform::Notification& n) {
            getUsersList(n.object);
        }));
}

void SearchOrAddFriendViewController::searchBarSearchButtonClicked() {
    searchBar_->lineEdit()->clearFocus();
    // Old results go before the keyword is checked, so they vanish while a new answer is awaited
    // and also when the keyword turns out empty.
    usersArray_.clear();
    usersTable_->reloadData();
    const QString keyword = searchBar_->text();
    if (keyword.isEmpty()) {
        GetDataHooks::current().showAlertBy(kEmptyKeywordText);
        return;
    }
    GetData::data().searchUserFromServerBy(keyword);
}

// Replaces the list instead of adding to it. Entries that hold no user are skipped, and a value
// that is not a list empties the table.
void SearchOrAddFriendViewController::getUsersList(const QVariant& found) {
    usersArray_.clear();
    for (const QVariant& v : found.toList()) {
        if (auto user = v.value<std::shared_ptr<CD_User>>()) usersArray_.append(user);
    }
    usersTable_->reloadData();
    // An empty answer leaves the focus where it is, so typing a new keyword is not interrupted.
    if (!usersArray_.isEmpty()) searchBar_->lineEdit()->clearFocus();
}

// The user's own uid is refused first, whatever the target. After that belongId is read as an
// organisation id or a qun id depending on nowCommunicateType, and is not used for friends.
bool SearchOrAddFriendViewController::canAdd(const CD_User& user) const {
    if (user.uid() == GetData::data().myUid()) return false;
    switch (nowCommunicateType) {
    case AddUserViewController::kFriends: return !CD_FriendGroupUserManager::checkUserInFriendGroupByUid(user.uid());
    case AddUserViewController::kOrganization:
        return !CD_OrganizationUserManager::checkUserInOrganizationByorgId(belongId, user.uid());
    case AddUserViewController::kQun: return !CD_QunUserManager::checkUserInQunByQid(belongId, user.uid());
    default: return true;
    }
}

int SearchOrAddFriendViewController::numberOfRows(platform::TableView*, int) { return int(usersArray_.size()); }

qreal SearchOrAddFriendViewController::heightForRow(platform::TableView*, const platform::IndexPath&) {
    return kRowHeight;
}

platform::TableViewCell* SearchOrAddFriendViewController::cellForRow(platform::TableView* tv,
                                                                     const platform::IndexPath& ip) {
    // The static cast holds because kUsersCellId is used for FoundUserCell alone. That class has
    // no Q_OBJECT macro, so qobject_cast could not tell it apart; do not reuse the id for another
    // cell type.
    auto* cell = static_cast<FoundUserCell*>(tv->dequeueReusableCell(kUsersCellId));
    if (!cell) cell = new FoundUserCell(viewWidth());
    // value() yields a null pointer for a row beyond the list instead of failing.
    const auto user = usersArray_.value(ip.row);
    if (!user) return cell;
    cell->avatar->setUser(user);
    cell->name->setText(user->displayName());
    cell->profession->setText(user->profession());
    cell->add->setVisible(canAdd(*user));
    // A reused cell still carries the action of the row it showed before. Without this, one tap
    // would also add that earlier user.
    cell->add->removeAllActions();
    // The button remembers the user, not the row number, so a changed list cannot redirect the
    // tap. The weak pointer keeps the button from prolonging the user's life: once the record is
    // gone, the tap does nothing.
    std::weak_ptr<CD_User> weak = user;
    cell->add->onTouchUpInside(platform::guard(this, [this, weak] {
        if (const auto u = weak.lock()) addFriend(u);
    }));
    return cell;
}

void SearchOrAddFriendViewController::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    tv->deselectRow(ip, false);
}

// Scrolling the results ends text entry.
void SearchOrAddFriendViewController::scrollViewWillBeginDragging(platform::ScrollView*) {
    if (searchBar_ && searchBar_->lineEdit()->hasFocus()) searchBar_->lineEdit()->clearFocus();
}

void SearchOrAddFriendViewController::addFriend(const std::shared_ptr<CD_User>& user) {
    if (!user) return;
    // Copied out because the confirmation is answered later, and its handler needs the uid then.
    const QString uid = user->uid();
    const QString name = user->displayName();
    auto done = platform::guard(this, [this](const RtData& outcome) {
        finishAdding(outcome.msg(), outcome.status());
    });
    if (nowCommunicateType == AddUserViewController::kFriends) {
        // A friend request goes out without confirmation, and done is not passed along, so
        // finishAdding plays no part here.
        GetData::data().addFriendByUid(uid, QString(), QString(), {});
    } else if (nowCommunicateType == AddUserViewController::kOrganization) {
        auto* ask = AlertView_Alert::alertYesAndNoWithTitle(QStringLiteral("添加组织成员"),
                                                            QStringLiteral("您确定添加%1到组织").arg(name));
        if (!ask) return;
        ask->setConfirmHandler(
            [this, uid, done] {
                // The request needs user records, not just a uid, so they are looked up when the
                // user confirms. If the list has been replaced meanwhile and no longer holds this
                // uid, nothing is sent.
                QList<std::shared_ptr<CD_User_Protocol>> members;
                for (const auto& found : usersArray_)
                    if (found->uid() == uid) members << found;
                if (members.isEmpty()) return;
                GetData& data = GetData::data();
                data.addOrganizationMemberWithUid(data.myUid(), belongId, members, done);
            },
            this);
    } else if (nowCommunicateType == AddUserViewController::kQun) {
        auto* ask = AlertView_Alert::alertYesAndNoWithTitle(QStringLiteral("添加群成员"),
                                                            QStringLiteral("您确定添加%1到群组").arg(name));
        if (!ask) return;
        // An invitation needs just the uid, so it does not depend on what usersArray_ holds by
        // then.
        ask->setConfirmHandler(
            [this, uid, done] { GetData::data().inviteUsersToQunByUids(belongId, {uid}, done); },
            this);
    }
}

// The message is shown for success and failure alike; after a failure the page stays open for
// another try.
void SearchOrAddFriendViewController::finishAdding(const QString& msg, bool succeeded) {
    AlertView_Alert::alertWithTitle(QStringLiteral("温馨提示"), msg);
    if (!succeeded) return;
    auto* nav = navigationController();
    // The outcome arrives some time after the tap, when another page may already be on top.
    // Popping without this test would close that page instead.
    if (nav && nav->topViewController() == this) nav->popViewController(true);
}
