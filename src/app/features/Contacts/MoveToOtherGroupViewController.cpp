/*
 * Shows the friend groups with a check mark and sends a move request when another group is tapped.
 * The mark is held as a gid that each cell compares with its own group, so moving it takes just a
 * new checkedGid_ and a reload. It moves at the tap, before the server has answered, and the
 * reply's callback takes it back on a refusal. The person has to be set before the view loads,
 * because the groups and the first mark are worked out there once.
 */
#include "MoveToOtherGroupViewController.h"

#include <QtCore/QPointer>
#include <QtWidgets/QLabel>

#include "foundation/Guard.h"
#include "foundation/PNStringExtension.h"
#include "ContactHeaderView.h"
#include "stores/CD_FriendGroup.h"
#include "stores/CD_FriendGroupManager.h"
#include "stores/CD_User_Protocol.h"
#include "client/GetData/GetData.h"
#include "foundation/RtData.h"
#include "foundation/PNColor.h"
#include "uikit/PNFont.h"
#include "uikit/UITableViewCellEx.h"
#include "uikit/UITableViewEx.h"
#include "ui/NavigationController.h"

namespace {
const QString kMoveCellId = QStringLiteral("moveToOtherGroupStr");
}  // namespace

MoveToOtherGroupViewController::MoveToOtherGroupViewController(QObject* parent)
    : BaseTable_ViewController(platform::TableView::Style::Plain, parent) {}

void MoveToOtherGroupViewController::viewDidLoad() {
    BaseTable_ViewController::viewDidLoad();
    attachLeftBackButton();
    setTitle(QStringLiteral("改变分组"));
    tableView()->setSeparatorStyle(platform::TableView::SeparatorStyle::None);
    groups_ = CD_FriendGroupManager::getAllFriendGroups();
    checkedGid_.clear();
    for (const auto& g : groups_) {
        // The mark is set only from a group that is in the list. With no person, or a group id
        // that matches none of them, checkedGid_ stays empty.
        if (moveUser_ && g->gid() == moveUser_->belongId()) checkedGid_ = g->gid();
    }
    reloadData();
}

int MoveToOtherGroupViewController::numberOfRows(platform::TableView*, int) { return int(groups_.size()); }

qreal MoveToOtherGroupViewController::heightForRow(platform::TableView*, const platform::IndexPath&) {
    return kRowHeight;
}

qreal MoveToOtherGroupViewController::heightForHeader(platform::TableView*, int) { return kHeaderHeight; }

QWidget* MoveToOtherGroupViewController::viewForHeader(platform::TableView*, int) {
    return contactTitleHeader(QStringLiteral("所有分组"));
}

platform::TableViewCell* MoveToOtherGroupViewController::cellForRow(platform::TableView* tv,
                                                                    const platform::IndexPath& ip) {
    auto* cell = tv->dequeueReusableCell(kMoveCellId);
    if (!cell) {
        cell = new UITableViewCellEx(platform::TableViewCell::Style::Default, kMoveCellId);
        cell->textLabel()->setTextFormat(Qt::PlainText);
        cell->textLabel()->setFont(PNFont::font().pn_middle());
        cell->textLabel()->setStyleSheet(
            QStringLiteral("color: %1;").arg(PNString::color(PNColor::c()->pn_cell_title()).name()));
    }
    // QList::value gives a null pointer for a row outside the list, and such a row is drawn with
    // no text and no mark.
    const auto& group = groups_.value(ip.row);
    cell->textLabel()->setText(group ? group->group_name() : QString());
    // The accessory is set in both cases because a reused cell may still carry the check mark of
    // the row it showed before.
    cell->setAccessoryType(group && group->gid() == checkedGid_ ? platform::TableViewCell::AccessoryType::Checkmark
                                                                : platform::TableViewCell::AccessoryType::None);
    return cell;
}

void MoveToOtherGroupViewController::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    tv->deselectRow(ip, true);
    const auto group = groups_.value(ip.row);
    if (!group || !moveUser_) return;
    // While a request is under way the marked group is already the one tapped last, so a second
    // tap on it closes the screen instead of sending the move again.
    if (group->gid() == checkedGid_) {
        if (auto* nav = navigationController()) nav->popViewController(true);
        return;
    }
    checkedGid_ = group->gid();
    reloadData();
    // A refused move leaves the friend where he was, so the mark goes back there.
    const QString current = moveUser_->belongId();
    // The callback holds its own copy of the group id read at the tap. For a friend in group "3"
    // and a tap on "7", the mark shows at "7" at once, stays there if the status is true, and
    // returns to "3" if it is false.
    GetData::data().changeGroupForMyFriendByUid(moveUser_->uid(), current, group->gid(),
                                                platform::guard(this, [this, current](const RtData& outcome) {
                                                    if (outcome.status()) return;
                                                    checkedGid_ = current;
                                                    reloadData();
                                                }));
}
