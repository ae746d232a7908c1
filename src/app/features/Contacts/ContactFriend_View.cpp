/*
 * Builds the friends page from the stored friend groups and turns taps and long presses into
 * chats, menus and requests. Each group becomes a ContactHView_Friend that holds its rows, and the
 * table finds a row through its section's header and the index in that header's users. Two
 * notifications drive the content: one rebuilds every section in the order of friendSectionOrder,
 * the other refills the headers of one gid in place. Creating, renaming and deleting go out
 * through GetData, and the handlers here do not touch the sections themselves.
 */
#include "ContactFriend_View.h"

#include <QtCore/QPointer>

#include "AddUserViewController.h"
#include "basescreens/BaseViewController.h"
#include "foundation/ChatHandlerHooks.h"
#include "basescreens/ShareMethods.h"
#include "ContactCells.h"
#include "LocalSearchUserViewController.h"
#include "basescreens/ChatScreenServices.h"
#include "MoveToOtherGroupViewController.h"
#include "foundation/Guard.h"
#include "stores/CD_FriendGroup.h"
#include "stores/CD_FriendGroupManager.h"
#include "stores/CD_FriendGroupUser.h"
#include "client/GetData/GetData.h"
#include "client/GetData/PNEnterInfo.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/AlertView_Input.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "foundation/NotificationCenter.h"
#include "ui/TableViewCell.h"

namespace {

const QString kFriendCellId = QStringLiteral("friendCell");
// Marks a chat or call as started from the friends page; it goes to the chat hook and into
// PNEnterInfo.
constexpr int kFriendEnterType = 1;

// Friend groups in section order: "我的好友" (the first of that name) first, then the others,
// each part by pinyin with the forced ordering; a second "我的好友" is not shown.
QList<std::shared_ptr<CD_FriendGroup>> friendSectionOrder() {
    auto groups = CD_FriendGroupManager::getAllFriendGroups();
    // The stable sort keeps the stored order for groups of equal pinyin, which also settles which
    // of two "我的好友" counts as the first. The comparison dereferences both groups, so the list must
    // hold no null.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto& a, const auto& b) { return a->pinyin() < b->pinyin(); });
    QList<std::shared_ptr<CD_FriendGroup>> out;
    std::shared_ptr<CD_FriendGroup> home;
    for (const auto& g : groups) {
        if (g->group_name() == ContactFriend_View::kDefaultGroupName) {
            if (!home) home = g;
        } else {
            out.append(g);
        }
    }
    // Put in front after the sort, whatever its pinyin: sorted groups A, 我的好友, B come out as 我的好友,
    // A, B. Without a group of that name the others simply keep their order.
    if (home) out.prepend(home);
    return out;
}

}  // namespace

// --- ContactHView_Friend ---

ContactHView_Friend::ContactHView_Friend(const std::shared_ptr<CD_FriendGroup>& group, QWidget* parent)
    : ContactHView_Base(group->group_name(), QStringLiteral("0/%1").arg(group->count()), {}, parent),
      friendGroup_(group) {
    // The group must not be null here, since the base is built from its name and count. Later code
    // does test friendGroup_, because setFriendGroup may put in anything.
    updateContactHView();
}

QString ContactHView_Friend::headerId() const { return friendGroup_ ? friendGroup_->gid() : QString(); }

void ContactHView_Friend::updateContactHView() {
    // Emptied first, so a header whose group is null ends up with no rows instead of its former
    // ones.
    setUsers({});
    if (friendGroup_) {
        Rows rows;
        for (const auto& row : friendGroup_->users()) rows.append(row);
        setUsers(std::move(rows));
        setName(friendGroup_->group_name());
    }
    // Runs last, when the rows and the name are already in place.
    updateUserStatus();
}

// --- ContactFriend_View ---

ContactFriend_View::~ContactFriend_View() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

void ContactFriend_View::viewLoaded() {
    Contact_View::viewLoaded();
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, GetData::kPostContactRefreshFriendAll,
                       [this](const platform::Notification&) { onContactRefreshFriendAll(); });
    center.addObserver(this, GetData::kPostContactRefreshFriend,
                       [this](const platform::Notification& n) { onContactRefreshFriend(n.object.toString()); });
    // The first fill takes the same path as the refresh-all notification, so the page needs no
    // separate code for its initial state.
    onContactRefreshFriendAll();
}

void ContactFriend_View::viewDidVisible() {
    Contact_View::viewDidVisible();
    if (controller()) {
        // Attached each time the page becomes visible, not once at load, and to whichever
        // controller the view has at that moment.
        controller()->attachRightMenuButtonWithTarget(platform::guard(this, [this] {
            _handleRightMenu();
        }));
    }
}

void ContactFriend_View::onContactRefreshFriendAll() {
    QList<ContactHeaderView*> headers;
    // The headers are new objects: nothing held only by the earlier ContactHView_Friend objects is
    // carried over here. Code that waits for an answer should keep a gid rather than a header.
    for (const auto& group : friendSectionOrder()) headers.append(new ContactHView_Friend(group, this));
    rebuildSections(headers);
}

void ContactFriend_View::onContactRefreshFriend(const QString& gid) {
    // Refills matching headers in place and leaves the list of sections alone. A new or removed
    // group, or a name that changes the order, needs onContactRefreshFriendAll instead.
    for (ContactHeaderView* header : headerViews()) {
        auto* friendHeader = qobject_cast<ContactHView_Friend*>(header);
        if (friendHeader && friendHeader->headerId() == gid) friendHeader->updateContactHView();
    }
    if (tableView()) tableView()->reloadData();
}

platform::TableViewCell* ContactFriend_View::cellForRow(platform::TableView* tv, const platform::IndexPath& ip) {
    auto* cell = qobject_cast<ContactCell_Friend*>(tv->dequeueReusableCell(kFriendCellId));
    // Style and long press are set up only when a cell is made; a dequeued cell already has them,
    // and just its friend is replaced below.
    if (!cell) {
        cell = new ContactCell_Friend(platform::TableViewCell::Style::Default, kFriendCellId);
        cell->setStyleSheet(QStringLiteral("ContactCell_Friend { background-color: %1; }")
                                .arg(PNString::color(PNColor::c()->pn_tongxunlu_cell_bg()).name()));
        // A plain QWidget subclass does not paint a style sheet background unless this attribute
        // is set.
        cell->setAttribute(Qt::WA_StyledBackground, true);
        attachRowLongPress(cell, platform::guard(this, [this](const platform::IndexPath& at) {
            // Looks the friend up from the position given at the press, not from the ip of this
            // call, because a reused cell may by then stand for another row. The bound check
            // covers a list that has become shorter.
            ContactHeaderView* header = headerViewBySection(at.section);
            if (!header || at.row >= header->users().size()) return;
            showFriendMenu(std::dynamic_pointer_cast<CD_FriendGroupUser>(header->users()[at.row]));
        }));
    }
    ContactHeaderView* header = headerViewBySection(ip.section);
    if (header && ip.row < header->users().size()) {
        // Headers keep their rows under the common person type. The cast gives null for a row of
        // another kind, which the cell shows as an empty name.
        cell->setUserFriend(std::dynamic_pointer_cast<CD_FriendGroupUser>(header->users()[ip.row]));
    }
    return cell;
}

void ContactFriend_View::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    tv->deselectRow(ip, true);
    ContactHeaderView* header = headerViewBySection(ip.section);
    if (!header || ip.row >= header->users().size()) return;
    const auto row = header->users()[ip.row];
    // The friends page passes the friend's own uid as the third argument, where the organisation
    // and group pages pass the id of the section's header.
    ChatHandlerHooks::current().GoUserChatWithUser(row, kFriendEnterType, row->uid());
}

void ContactFriend_View::_handleRightMenu() {
    AlertView_Choose::alertWithTitle(
        QStringLiteral("功能"),
        {{QStringLiteral("快速找人"),
          [] { BaseViewController::pushViewController(new LocalSearchUserViewController, true); }},
         {QStringLiteral("添加好友"),
          [] { AddUserViewController::open(AddUserViewController::kFriends); }},
         {QStringLiteral("创建分组"),
          [] {
              auto* input = AlertView_Input::alertYNWithTitle(
                  QStringLiteral("创建分组"), QStringLiteral("请输入分组名(20字以内)"),
                  kNameMaxLength);
              input->setConfirmHandler([input] { createFriendGroup(input->firstText()); });
          }}},
        nullptr);
}

void ContactFriend_View::createFriendGroup(const QString& name) {
    // Trimming serves only this test: a name of three spaces is refused, while an accepted name is
    // sent exactly as typed.
    if (name.trimmed().isEmpty()) {
        AlertView_Alert::alertWithTitle(QString(), QStringLiteral("分组名不能为空！"));
    } else if (name == kDefaultGroupName) {
        AlertView_Alert::alertWithTitle(QString(), QStringLiteral("分组名不能为“我的好友”！"));
    } else if (name == kBlackGroupName) {
        AlertView_Alert::alertWithTitle(QString(), QStringLiteral("分组名不能为“黑名单”！"));
    } else {
        // The last argument selects the operation: 1 creates from a name, 2 renames by gid and
        // name, 3 deletes by gid.
        GetData::data().addOrRenameOrDeleteFriendGroupByDic({{QStringLiteral("group_name"), name}}, 1);
    }
}

void ContactFriend_View::contactHeaderViewLongTouched(ContactHeaderView* header, qint64) {
    auto* friendHeader = qobject_cast<ContactHView_Friend*>(header);
    if (!friendHeader || !friendHeader->friendGroup()) return;
    const auto group = friendHeader->friendGroup();
    // The default group gets no menu, so it can be neither renamed nor deleted from here.
    if (group->group_name() == kDefaultGroupName) return;
    // Copied by value for the handlers, which run after this method has returned and when a
    // refresh may have replaced the header.
    const QString gid = group->gid();
    const QString name = group->group_name();
    const auto rename = [gid, name] {
        auto* input = AlertView_Input::alertYNWithTitle(
            name, QStringLiteral("请输入新分组名(20字以内)"), kNameMaxLength);
        input->setConfirmHandler([gid, input] {
            const QString text = input->firstText();
            if (text.isEmpty()) {
                AlertView_Alert::alertWithTitle(QString(), QStringLiteral("备注不能为空！"));
                return;
            }
            GetData::data().addOrRenameOrDeleteFriendGroupByDic(
                {{QStringLiteral("gid"), gid}, {QStringLiteral("group_name"), text}}, 2);
        });
    };
    const auto remove = [gid, name] {
        AlertView_Alert::alertYesAndNoWithTitle(name, QStringLiteral("您确定删除该组吗？"), [gid] {
            GetData::data().addOrRenameOrDeleteFriendGroupByDic({{QStringLiteral("gid"), gid}}, 3);
        });
    };
    AlertView_Choose::alertWithTitle(
        name, {{QStringLiteral("重命分组"), rename}, {QStringLiteral("删除组"), remove}}, nullptr);
}

void ContactFriend_View::showFriendMenu(const std::shared_ptr<CD_FriendGroupUser>& row) {
    if (!row) return;
    const QString uid = row->uid();
    const QString gid = row->gid();
    const QString name = row->displayName();
    std::weak_ptr<CD_FriendGroupUser> weak = row;
    // Each entry acts only while the friend row is still there.
    const auto whileFriend =
        [weak](std::function<void(const std::shared_ptr<CD_FriendGroupUser>&)> act) {
            // The handler keeps only a weak reference, so an open menu does not hold the row
            // alive. Locking it at the tap gives act a strong one for as long as it runs.
            return [weak, act] {
                if (const auto friendRow = weak.lock()) act(friendRow);
            };
        };
    const PNEnterInfo enter(kFriendEnterType, QString());
    AlertActions items;
    // Decides two things: whether the conference call entry is there, and which icon type the menu
    // gets at the end.
    const bool conference = ShareMethods::canCallReturnWithOptUid(uid, gid);
    if (conference) {
        items.append({QStringLiteral("拨打会议电话"), whileFriend([uid, enter](const auto&) {
                          ShareMethods::phoneCallReturnWithOptUid(uid, QString(), 0, enter);
                      })});
    }
    // The in-app call is offered where the calls feature is there to place it.
    if (ChatScreenServices::shared().callUser) {
        items.append({QStringLiteral("拨打Pellion电话"), whileFriend([uid, enter](const auto&) {
                          // Asked again at the tap, because the hook was only known to be set when
                          // the menu was built.
                          if (const auto call = ChatScreenServices::shared().callUser)
                              call(uid, enter.getDictionaryObject());
                      })});
    }
    items.append({QStringLiteral("修改备注名"), whileFriend([uid, name](const auto&) {
                      auto* input = AlertView_Input::alertYNWithTitleTextEx(
                          QStringLiteral("修改备注"), name, kNameMaxLength);
                      input->setConfirmHandler([uid, input] {
                          const QString text = input->firstText();
                          if (text.trimmed().isEmpty()) {
                              AlertView_Alert::alertWithTitle(QString(),
                                                              QStringLiteral("备注不能为空！"));
                              return;
                          }
                          GetData::data().setRemarkForMyFriendByUid(uid, text, {});
                      });
                  })});
    items.append({QStringLiteral("改变分组"),
                  whileFriend([](const std::shared_ptr<CD_FriendGroupUser>& friendRow) {
                      auto* move = new MoveToOtherGroupViewController;
                      // Set before the push, so the screen already has its friend when it is
                      // shown. This is the one entry that needs the row itself; the others work
                      // from the copied uid.
                      move->setMoveUser(friendRow);
                      BaseViewController::pushViewController(move, true);
                  })});
    items.append({QStringLiteral("删除好友"), whileFriend([uid, name](const auto&) {
                      AlertView_Alert::alertYesAndNoWithTitle(
                          name, QStringLiteral("您确定删除该好友吗？"),
                          [uid] { GetData::data().deleteMyFriendByUid(uid, {}); });
                  })});
    AlertView_Choose::alertWithTitleIconType(name, conference ? 1 : 0, items, nullptr);
}
