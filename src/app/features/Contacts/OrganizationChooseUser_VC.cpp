/*
 * Lets the user pick one or several members of an organisation and hands the controller to a
 * callback when done. Loading fetches and sorts the members, marks the initial choice and then
 * takes out the filtered people, in that order. From then on the choice lives in a set of uids,
 * not in the cells: a tap changes the set and reloads the table, and cells are redrawn from it.
 * The organisation, the initial and filtered uids and the choice mode must be set before the view
 * loads.
 */
#include "OrganizationChooseUser_VC.h"

#include "foundation/PNColor.h"
#include "foundation/PNIconCodes.h"
#include "Logic/UserHelper.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNIcon.h"
#include "uikit/UITableViewEx.h"
#include "ui/Button.h"

namespace {
const QString kOrgUserCellId = QStringLiteral("cell");
constexpr double kOrgUserRowHeight = 56;
}  // namespace

OrganizationChooseUser_Cell::OrganizationChooseUser_Cell(const QString& reuseIdentifier, QWidget* parent)
    : ContactCell_User(Style::Default, reuseIdentifier, parent) {
    // Every member is drawn in colour: the choice is not about who is online.
    if (avatarView()) avatarView()->setForceOnline(true);
    radioBtn_ = new platform::Button(platform::Button::Type::Custom, this);
    // The button serves as a picture only. Letting mouse events through means that a tap on it
    // reaches the row and goes through didSelectRow like any other.
    radioBtn_->setAttribute(Qt::WA_TransparentForMouseEvents);
    PNView::setSize(radioBtn_, QSizeF(50, kOrgUserRowHeight));
    setRightView(radioBtn_);
    // This gives the new button its first image, before any person is set.
    setChosen(false);
}

void OrganizationChooseUser_Cell::setUser(const std::shared_ptr<CD_OrganizationUser>& user, bool chosen) {
    user_ = user;
    showPerson(user, user ? user->displayName() : QString());
    setChosen(chosen);
}

void OrganizationChooseUser_Cell::setChosen(bool chosen) {
    chosen_ = chosen;
    const auto theme = PNColor::c();
    radioBtn_->setImage(QPixmap::fromImage(PNIcon::imageWithCodeHexColor(
        chosen ? PNIconCodes::E849 : PNIconCodes::E854, chosen ? theme->pn_common() : theme->pn_btngray_n(), 25)));
}

OrganizationChooseUser_VC::OrganizationChooseUser_VC(QObject* parent)
    : BaseTable_ViewController(platform::TableView::Style::Plain, parent) {}

void OrganizationChooseUser_VC::viewDidLoad() {
    BaseTable_ViewController::viewDidLoad();
    attachLeftBackButton();
    attachRightDoneButtonWithTarget([this] { _handleRightDone(); });
    if (organization_) members_ = CD_OrganizationUserManager::getOrganizationUsersByOrgId(organization_->org_id());
    UserHelper::sortUsersWithUsers(members_, UserHelper::kSortPinyin);
    for (const auto& m : members_) {
        if (!m) continue;
        // In single choice only the first initial uid counts: with "b" and "a" given, "b" is
        // marked and "a" is not. If "b" is not a member, nobody is marked.
        const bool marked = mutiChoose ? initialUids_.contains(m->uid())
                                       : (!initialUids_.isEmpty() && initialUids_.first() == m->uid());
        if (marked) chosen_.insert(m->uid());
    }
    for (const QString& uid : filterUids_) {
        for (qsizetype i = 0; i < members_.size(); ++i) {
            if (members_[i] && members_[i]->uid() == uid) {
                // The uid leaves the choice along with its row, so a person who is not shown does
                // not stay chosen.
                chosen_.remove(uid);
                members_.removeAt(i);
                // Removing the row shifts the later ones down, so the walk ends here and the next
                // uid starts again from the top.
                break;
            }
        }
    }
    if (tableView()) tableView()->reloadData();
}

QStringList OrganizationChooseUser_VC::chooseUids() const {
    QStringList out;
    // Walking the members gives the uids in list order, whatever the order of the taps.
    for (const auto& m : members_)
        if (m && chosen_.contains(m->uid())) out << m->uid();
    return out;
}

void OrganizationChooseUser_VC::chooseRow(int row) {
    if (row < 0 || row >= members_.size() || !members_[row]) return;
    const QString uid = members_[row]->uid();
    if (mutiChoose) {
        // The return value of remove tells whether the uid was in the set, so this one line
        // switches the choice on or off.
        if (!chosen_.remove(uid)) chosen_.insert(uid);
    } else {
        // Tapping the chosen row again leaves it chosen; a single choice can be replaced but not
        // taken back.
        chosen_ = {uid};
    }
    // The whole table is reloaded because a single choice changes two rows, the new one and the
    // one that loses its mark.
    if (tableView()) tableView()->reloadData();
}

void OrganizationChooseUser_VC::_handleRightDone() {
    if (chooseUids().isEmpty()) {
        AlertView_Alert::alertWithTitle(QStringLiteral("温馨提示"), kNobodyChosen);
        return;
    }
    // The callback gets the controller itself and can read the result through chooseUids; nothing
    // here closes the screen.
    if (chosenCallback) chosenCallback(this);
}

int OrganizationChooseUser_VC::numberOfRows(platform::TableView*, int) { return int(members_.size()); }

platform::TableViewCell* OrganizationChooseUser_VC::cellForRow(platform::TableView* tv, const platform::IndexPath& ip) {
    auto* cell = qobject_cast<OrganizationChooseUser_Cell*>(tv->dequeueReusableCell(kOrgUserCellId));
    if (!cell) cell = new OrganizationChooseUser_Cell(kOrgUserCellId);
    if (ip.row >= 0 && ip.row < members_.size()) {
        const auto& m = members_[ip.row];
        // Person and mark are set together, so a reused cell keeps neither from its former row.
        cell->setUser(m, m && chosen_.contains(m->uid()));
    }
    return cell;
}

qreal OrganizationChooseUser_VC::heightForRow(platform::TableView*, const platform::IndexPath&) {
    return kOrgUserRowHeight;
}

void OrganizationChooseUser_VC::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    tv->deselectRow(ip, true);
    chooseRow(ip.row);
}
