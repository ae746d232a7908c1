/*
 * Lists an organisation's members in level sections and reports the one tapped. Loading takes the
 * stored members when there are some and otherwise asks the function installed through
 * setFetchMembers; both ways end in fillSectionCells, which rebuilds the lists that the table
 * methods read. org_id and uid have to be set before the view loads, because loading is started
 * only from viewDidLoad.
 */
#include "Organization_SelectMember_VC.h"

#include "features/Contacts/ContactCell_ORG.h"
#include "features/Contacts/ContactHeaderView.h"
#include "features/Contacts/Logic/UserHelper.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"

namespace {

// Indexed by section number, so the order has to match kLevels: level 300 is section 1, titled 协管.
const QStringList kSelectMemberTitles{QStringLiteral("主管"), QStringLiteral("协管"), QStringLiteral("VIP"),
                                      QStringLiteral("普通成员")};

// A static inside a function is created at its first use, so the fetcher can be installed before a
// chooser exists, even while other static objects are still being set up.
Organization_SelectMember_VC::FetchMembers& selectMemberFetcher() {
    static Organization_SelectMember_VC::FetchMembers fetch;
    return fetch;
}

}  // namespace

void Organization_SelectMember_VC::setFetchMembers(FetchMembers fetch) { selectMemberFetcher() = std::move(fetch); }

Organization_SelectMember_VC::Organization_SelectMember_VC(QObject* parent)
    : BaseTable_ViewController(platform::TableView::Style::Grouped, parent) {}

void Organization_SelectMember_VC::viewDidLoad() {
    BaseTable_ViewController::viewDidLoad();
    if (title().isEmpty()) setTitle(kTitle);
    attachLeftBackButton();
    loadMemberList();
    reloadData();
}

void Organization_SelectMember_VC::loadMemberList() {
    sections_.clear();
    QList<Member> users;
    if (const auto org = CD_OrganizationManager::getOrganizationByOrgId(org_id)) {
        for (const auto& row : org->users()) {
            if (row) users.append(row);
        }
    }
    if (!users.isEmpty()) {
        fillSectionCells(users);
        return;
    }
    const FetchMembers& fetch = selectMemberFetcher();
    if (!fetch) return;
    // The reply may come after the chooser is gone. life_ dies with the chooser, so the lock then
    // fails and the captured this is not touched.
    const std::weak_ptr<int> alive = life_;
    fetch(uid, org_id, [this, alive](const QList<Member>& members) {
        if (alive.lock()) reloadUserTable(members);
    });
}

void Organization_SelectMember_VC::fillSectionCells(const QList<Member>& users) {
    sections_.clear();
    // A section is added for each level even when it stays empty, which keeps section numbers in
    // step with the titles. A member whose level is not exactly one of kLevels, such as 150, is
    // listed nowhere.
    for (const int level : kLevels) {
        QList<Member> section;
        for (const Member& m : users) {
            if (m && m->org_user_level() == level) section.append(m);
        }
        UserHelper::sortUsersWithUsers(section, 2);
        sections_.append(section);
    }
}

void Organization_SelectMember_VC::reloadUserTable(const QList<Member>& users) {
    fillSectionCells(users);
    reloadData();
}

int Organization_SelectMember_VC::numberOfSections(platform::TableView*) { return int(sections_.size()); }

int Organization_SelectMember_VC::numberOfRows(platform::TableView*, int section) {
    // value() gives an empty list for a section out of range, so the answer is then 0 rows.
    return int(sections_.value(section).size());
}

platform::TableViewCell* Organization_SelectMember_VC::cellForRow(platform::TableView* tv,
                                                                   const platform::IndexPath& ip) {
    auto* cell = qobject_cast<ContactCell_ORG*>(tv->dequeueReusableCell(QStringLiteral("cell")));
    if (!cell) {
        // Avatar and name only: no state icons, no member menu.
        cell = new ContactCell_ORG(ContactCell_User::Style::Default, QStringLiteral("cell"));
        cell->setAttachIcons(false);
        cell->setAttachLongClick(false);
    }
    cell->setUserORG(sections_.value(ip.section).value(ip.row));
    return cell;
}

qreal Organization_SelectMember_VC::heightForRow(platform::TableView*, const platform::IndexPath&) {
    return kRowHeight;
}

qreal Organization_SelectMember_VC::heightForHeader(platform::TableView*, int section) {
    return sections_.value(section).isEmpty() ? 0 : kHeaderHeight;
}

QWidget* Organization_SelectMember_VC::viewForHeader(platform::TableView*, int section) {
    if (sections_.value(section).isEmpty()) return nullptr;
    return contactTitleHeader(kSelectMemberTitles.value(section));
}

void Organization_SelectMember_VC::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    tv->deselectRow(ip, true);
    const Member m = sections_.value(ip.section).value(ip.row);
    if (!m) return;
    // Set before the callback, which receives the chooser itself and can read the choice from
    // selectedUsers().
    selected_ = {m};
    if (selectedCallback) selectedCallback(this);
}
