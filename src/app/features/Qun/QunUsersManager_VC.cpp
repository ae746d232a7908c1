/*
 * Lists a qun's other members and lets the user remove them, invite more or disband the qun.
 * setQunObj must come before the screen appears, because viewWillAppear calls reloadMembers, which
 * fills members_ from the store. The table reads its rows from members_ alone, so each change
 * there must be matched by a row change or a reload. A removal goes from the button through a
 * confirmation to _handleDeleteQunUser, which updates the list ahead of the server's reply.
 */
#include "QunUsersManager_VC.h"

#include <QtCore/QPointer>
#include <QtWidgets/QFrame>

#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "foundation/RtData.h"
#include "features/Contacts/AddUserViewController.h"
#include "features/Contacts/ContactCells.h"
#include "features/Contacts/Logic/UserHelper.h"
#include "stores/CD_Qun.h"
#include "stores/CD_QunUser.h"
#include "stores/CD_QunUserManager.h"
#include "client/GetData/GetData.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/PNFont.h"
#include "uikit/PNIcon.h"
#include "uikit/UITableViewEx.h"
#include "ui/Button.h"

namespace {
const QString kManageCellId = QStringLiteral("qunCell");
const QString kManageRemoveGlyph = QString(QChar(0xE82E));
constexpr double kManageButtonWidth = 50;
}  // namespace

QunUsersManager_VC::QunUsersManager_VC(QObject* parent)
    : BaseTable_ViewController(platform::TableView::Style::Plain, parent) {}

void QunUsersManager_VC::viewDidLoad() {
    BaseTable_ViewController::viewDidLoad();
    setTitle(QStringLiteral("管理群"));
    attachLeftBackButton();
    tableView()->setSeparatorStyle(platform::TableView::SeparatorStyle::SingleLine);
    attachRightMenuButtonWithTarget(platform::guard(this, [this] {
        _handleRightMenuAction();
    }));
}

void QunUsersManager_VC::viewWillAppear(bool animated) {
    BaseTable_ViewController::viewWillAppear(animated);
    // Rebuilding here, not in viewDidLoad, lets the list pick up changes made to the store while
    // another screen was on top.
    reloadMembers();
}

void QunUsersManager_VC::reloadMembers() {
    // Clearing comes first, so a missing qun ends as an empty table rather than old rows.
    members_.clear();
    if (qunObj_) {
        const QString me = GetData::data().myUid();
        for (const auto& member : CD_QunUserManager::getQunUsersByQid(qunObj_->qid())) {
            // The user's own row is left out, so this list offers no way to remove oneself.
            if (member && member->uid() != me) members_.append(member);
        }
        UserHelper::sortUsersWithUsers(members_, UserHelper::kSortAll);
    }
    reloadData();
}

int QunUsersManager_VC::numberOfRows(platform::TableView*, int) { return int(members_.size()); }

qreal QunUsersManager_VC::heightForRow(platform::TableView*, const platform::IndexPath&) { return kRowHeight; }

void QunUsersManager_VC::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    tv->deselectRow(ip, true);
}

platform::TableViewCell* QunUsersManager_VC::cellForRow(platform::TableView* tv, const platform::IndexPath& ip) {
    auto* cell = qobject_cast<ContactCell_User*>(tv->dequeueReusableCell(kManageCellId));
    // Looks that are the same for every member are set once, when the cell is made; what depends
    // on the member is set below for reused cells too.
    if (!cell) {
        cell = new ContactCell_User(platform::TableViewCell::Style::Default, kManageCellId);
        cell->setStyleSheet(QStringLiteral("ContactCell_User { background-color: %1; }")
                                .arg(PNString::color(PNColor::c()->pn_tongxunlu_cell_bg()).name()));
        // Qt needs this attribute for a plain QWidget subclass to paint a style sheet background.
        cell->setAttribute(Qt::WA_StyledBackground, true);
        auto* remove = new platform::Button;
        remove->setObjectName(QStringLiteral("removeButton"));
        remove->setFixedSize(int(kManageButtonWidth), int(kRowHeight));
        remove->setImage(QPixmap::fromImage(PNIcon::imageWithCode(
            kManageRemoveGlyph, PNString::color(PNColor::c()->pn_red()), 20)));
        // Together with the title insets below, this shifts the glyph up and the caption down,
        // stacking them in the 50 by 48 button.
        remove->setImageEdgeInsets(QMargins(15, -16, 0, 0));
        remove->setTitle(QStringLiteral("删除"));
        remove->setTitleColor(PNString::color(QStringLiteral("462819")));
        remove->setFont(PNFont::font().pn_smallest());
        remove->setTitleEdgeInsets(QMargins(-15, 18, 0, 0));
        auto* line = new QFrame(remove);
        // The divider keeps 5 clear at top and bottom: in a row of 48 it is 38 high.
        line->setGeometry(0, 5, 1, int(kRowHeight) - 10);
        line->setStyleSheet(QStringLiteral("background-color: %1;").arg(PNString::color(PNColor::c()->pn_cell_line()).name()));
        cell->setRightView(remove);
    }
    const auto member = members_.value(ip.row);
    if (member) cell->showPerson(member, member->displayName());
    if (auto* remove = qobject_cast<platform::Button*>(cell->rightView())) {
        // The button carries the member it removes.
        remove->removeAllActions();
        std::weak_ptr<CD_QunUser> weak = member;
        remove->onTouchUpInside(platform::guard(this, [this, weak] {
            if (const auto row = weak.lock()) _handleDeleteQunUserEvent(row);
        }));
    }
    return cell;
}

void QunUsersManager_VC::_handleDeleteQunUserEvent(const std::shared_ptr<CD_QunUser>& member) {
    if (!member) return;
    auto* confirm = AlertView_Alert::alertYesAndNoWithTitle(member->displayName(), kRemoveAsk);
    // Neither the open question nor the row's button keeps the member alive; if he is gone when
    // the user confirms, nothing happens.
    std::weak_ptr<CD_QunUser> weak = member;
    confirm->setConfirmHandler(platform::guard(this, [this, weak] {
        if (const auto row = weak.lock()) _handleDeleteQunUser(row);
    }));
}

void QunUsersManager_VC::_handleDeleteQunUser(const std::shared_ptr<CD_QunUser>& member) {
    // The search compares pointers, not uids. A member no longer in the list gives -1 and no
    // request is sent.
    const qsizetype index = members_.indexOf(member);
    if (index < 0 || !qunObj_) return;
    // The list must shrink before deleteRows, because the table takes its row count from members_.
    members_.removeAt(index);
    tableView()->deleteRows({platform::IndexPath{0, int(index)}}, platform::TableView::RowAnimation::Right);
    // The reply handler holds the member strongly, since he has just left members_ and may have to
    // be put back.
    GetData::data().kickUserFromQunBy(qunObj_->qid(), member->uid(), platform::guard(this, [this, member](const RtData& outcome) {
        if (outcome.status()) return;
        // Refused: the member is still there, so his row comes back.
        if (!members_.contains(member)) {
            members_.append(member);
            UserHelper::sortUsersWithUsers(members_, UserHelper::kSortAll);
            reloadData();
        }
    }));
}

void QunUsersManager_VC::_handleRightMenuAction() {
    if (!qunObj_) return;
    // The id and the name are copied, so the menu entries work without this screen or its qun.
    const QString qid = qunObj_->qid();
    const QString name = qunObj_->qun_name();
    const auto invite = [qid] { AddUserViewController::open(AddUserViewController::kQun, qid); };
    const auto disband = [qid, name] {
        AlertView_Alert::alertYesAndNoWithTitle(name, kDisbandAsk, [qid] {
            GetData::data().quitOrRenamOrDeleteQunByPostDic({{QStringLiteral("qid"), qid}},
                                                            GetData::QunDisband);
        });
    };
    AlertView_Choose::alertWithTitle(
        name, {{QStringLiteral("邀请新成员"), invite}, {QStringLiteral("解散群"), disband}},
        nullptr);
}
