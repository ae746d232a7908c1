/*
 * Shows an organisation's members in four sections by level and opens a chat with the member
 * tapped. Members come from the stored organisation or, when it has none, from the server; they
 * land in users_, are split and sorted into sectionCells_, and the table callbacks read from
 * there. Whatever changes users_ must therefore refill the sections before the table reloads.
 * Three notifications repeat the load while the page exists.
 */
#include "Organization_MemberList_VC.h"

#include <QtCore/QPointer>

#include "foundation/ChatHandlerHooks.h"
#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "foundation/ShareMethodsCore.h"
#include "Logic/OrganizationNetManage.h"
#include "features/Contacts/ContactCell_ORG.h"
#include "features/Contacts/ContactHeaderView.h"
#include "features/Contacts/Logic/UserHelper.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "client/GetData/GetData.h"
#include "client/GetData/PNEnterInfo.h"
#include "uikit/PNAvatarView.h"
#include "uikit/UITableViewEx.h"
#include "foundation/NotificationCenter.h"

namespace {
const QString kMemberCellId = QStringLiteral("cell");
constexpr int kMemberEnterType = 3;
constexpr unsigned kPersonOrderMask = 0x02;
// The position in this array is the section number and, as text, the key of its title: index 2 is
// the VIP level and "2" is titled VIP. A member whose level is not listed appears in no section.
constexpr int kSectionLevels[] = {ShareMethodsCore::kOrgLevelHead, ShareMethodsCore::kOrgLevelCoManager,
                                  ShareMethodsCore::kOrgLevelVip, ShareMethodsCore::kOrgLevelNormal};
}  // namespace

Organization_MemberList_VC::Organization_MemberList_VC(QObject* parent) : Organization_BaseViewController(parent) {
    // The keys must follow the order of kSectionLevels; moving a level there means moving its
    // title here.
    headerTitles_ = {{QStringLiteral("0"), QStringLiteral("主管")},
                     {QStringLiteral("1"), QStringLiteral("协管")},
                     {QStringLiteral("2"), QStringLiteral("VIP")},
                     {QStringLiteral("3"), QStringLiteral("普通成员")}};
}

Organization_MemberList_VC::~Organization_MemberList_VC() {
    // The observers capture this, so they must not outlive the page.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void Organization_MemberList_VC::viewDidLoad() {
    Organization_BaseViewController::viewDidLoad();
    attachLeftBackButton();
    setPopInteractive(true);
    setTitle(QStringLiteral("组织成员"));
    view()->setAttribute(Qt::WA_StyledBackground, true);
    view()->setStyleSheet(QStringLiteral("background-color: %1;").arg(PNString::color(PNColor::c()->pn_page_dark_bg()).name()));
    // Runs before the table is made, so stored members are already in their sections when the
    // table first asks for rows. Members from the server reload the table on arrival.
    getMemeberListByOrgId(opt_org_id());
    userTableView_ = new UITableViewEx(viewFrame(), platform::TableView::Style::Plain, view());
    userTableView_->setDataSource(this);
    userTableView_->setDelegate(this);
    userTableView_->setRowHeight(kRowHeight);
    userTableView_->show();
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, GetData::kPostContactRefreshOrganization, [this](const platform::Notification& n) {
        // The notification names an organisation by id; those for other organisations are ignored.
        if (n.object.toString() == opt_org_id()) refresh();
    });
    center.addObserver(this, GetData::kPostContactRefreshOrganizationAll,
                       [this](const platform::Notification&) { refresh(); });
    center.addObserver(this, QStringLiteral("postOrganizationUserStatusChanged"), [this](const platform::Notification& n) {
        // An object of another type converts to a null pointer, hence the test before belongId()
        // is read.
        const auto member = n.object.value<std::shared_ptr<CD_OrganizationUser>>();
        if (member && member->belongId() == opt_org_id()) refresh();
    });
}

// Reloads at once with what the store gave; if the server had to be asked, its reply reloads the
// table again.
void Organization_MemberList_VC::refresh() {
    getMemeberListByOrgId(opt_org_id());
    if (userTableView_) userTableView_->reloadData();
}

void Organization_MemberList_VC::getMemeberListByOrgId(const QString& orgId) {
    users_.clear();
    if (const auto org = CD_OrganizationManager::getOrganizationByOrgId(orgId)) {
        for (const auto& m : org->users()) {
            if (m) users_.append(m);
        }
    }
    if (!users_.isEmpty()) {
        // No table reload on this path: viewDidLoad has not made the table yet, and refresh()
        // reloads it after this returns.
        fillSectionCells();
        return;
    }
    // The reply may come after the caller has finished, so this path goes through reloadUserTable,
    // which does its own reload.
    OrganizationNetManage::searchOrganizationMemebers(uid(), uid(), orgId, platform::guard(this, [this](const Members& members) {
        reloadUserTable(members);
    }));
}

void Organization_MemberList_VC::reloadUserTable(const Members& members) {
    // The reply replaces the list as a whole; nothing is merged with earlier members.
    users_ = members;
    fillSectionCells();
    if (userTableView_) userTableView_->reloadData();
}

// Keeps exact matches of the level, skips null entries, and sorts the result within its own
// section.
Organization_MemberList_VC::Members Organization_MemberList_VC::_filterUserByOrgUsrLevel(int level) const {
    Members out;
    for (const auto& m : users_) {
        if (m && m->org_user_level() == level) out.append(m);
    }
    UserHelper::sortUsersWithUsers(out, kPersonOrderMask);
    return out;
}

void Organization_MemberList_VC::fillSectionCells() {
    // A level without members still gets an empty list, so section numbers do not shift: with no
    // members at index 1, VIP stays section 2. Inserting under an existing key replaces the former
    // list.
    for (int i = 0; i < kSectionCount; ++i) sectionCells_.insert(QString::number(i), _filterUserByOrgUsrLevel(kSectionLevels[i]));
}

int Organization_MemberList_VC::numberOfSections(platform::TableView*) { return int(sectionCells_.size()); }

int Organization_MemberList_VC::numberOfRows(platform::TableView*, int section) {
    return int(sectionMembers(section).size());
}


qreal Organization_MemberList_VC::heightForHeader(platform::TableView*, int section) {
    // An empty section still exists for the table, so its title is hidden by a height of 0.
    return sectionMembers(section).isEmpty() ? 0 : kHeaderHeight;
}

QWidget* Organization_MemberList_VC::viewForHeader(platform::TableView*, int section) {
    return contactTitleHeader(headerTitle(section));
}

platform::TableViewCell* Organization_MemberList_VC::cellForRow(platform::TableView* tv, const platform::IndexPath& ip) {
    auto* cell = qobject_cast<ContactCell_ORG*>(tv->dequeueReusableCell(kMemberCellId));
    // What is set in this block stays with the cell through reuse, so it may depend on the page
    // but not on the row; setUserORG below supplies what differs by row.
    if (!cell) {
        cell = new ContactCell_ORG(platform::TableViewCell::Style::Default, kMemberCellId);
        // Management only in the viewer's own organisation.
        cell->setAttachLongClick(opt_org_id() == orgId());
        if (cell->avatarView()) cell->avatarView()->setEnterInfo(std::make_shared<PNEnterInfo>(kMemberEnterType, orgId()));
    }
    cell->setUserORG(sectionMembers(ip.section).value(ip.row));
    return cell;
}

void Organization_MemberList_VC::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    tv->deselectRow(ip, true);
    // value() gives a null member for a row outside the list, for instance after the section has
    // shrunk, and then no chat is opened.
    const auto member = sectionMembers(ip.section).value(ip.row);
    if (member) ChatHandlerHooks::current().GoUserChatWithUser(member, kMemberEnterType, orgId());
}
