/*
 * Builds the organisation and group pages of the contacts tab from local storage. Each page makes
 * one header per organisation or group and hands the list to rebuildSections(); the header holds
 * its people in users(), and the row methods read from there. Notifications either rebuild a whole
 * page or refresh just the header whose id they carry. A tapped row opens a chat with that person
 * and passes on the header's id as the place it was opened from.
 */
#include "ContactGroupPages.h"

#include <QtCore/QPointer>

#include "AppCore/BaseViewController.h"
#include "Foundation/ChatHandlerHooks.h"
#include "ContactCells.h"
#include "Logic/UserHelper.h"
#include "MainViews/Chat/Group/ChatViewController.h"
#include "MainViews/Qun/QunMenus.h"
#include "Storage/CD_Organization.h"
#include "Storage/CD_OrganizationManager.h"
#include "Storage/CD_OrganizationUser.h"
#include "Storage/CD_OrganizationUserManager.h"
#include "Storage/CD_Qun.h"
#include "Storage/CD_QunManager.h"
#include "Storage/CD_QunUser.h"
#include "Tools/GetData/GetData.h"
#include "foundation/NotificationCenter.h"
#include "ui/TableViewCell.h"

namespace {
const QString kOrgCellId = QStringLiteral("orgCell");
const QString kQunCellId = QStringLiteral("qunCell");
const QString kRefreshOrgAll = QStringLiteral("kPostContactRefreshOrganizationAll");
const QString kRefreshOrg = QStringLiteral("kPostContactRefreshOrganization");
const QString kRefreshQunAll = QStringLiteral("kPostContactRefreshQunAll");
const QString kRefreshQun = QStringLiteral("kPostContactRefreshQun");
constexpr int kOrgChat = 2;
constexpr int kQunChat = 3;
// These tell the person's chat where it was opened from and are numbered apart from the chat kinds
// above: 2 is an organisation there but a group here, so the two sets must not be mixed.
constexpr int kEnterQun = 2;
constexpr int kEnterOrg = 3;

// Callers pass either the organisation or the group and null for the other, with the chat kind
// that belongs to it.
void openGroupChat(int communicateType, const std::shared_ptr<CD_Organization>& org,
                   const std::shared_ptr<CD_Qun>& qun) {
    auto* chat = new ChatViewController;
    chat->setCommunicateType(communicateType);
    if (org) chat->setNowObject(org);
    if (qun) chat->setNowObject(qun);
    BaseViewController::pushViewController(chat, true);
}

// Refreshes the headers whose id is the notification's object.
template <typename Header>
void refreshHeadersOf(Contact_View* page, const QString& id) {
    // The cast skips headers of another type. The table is reloaded afterwards even if no id
    // matched, because its rows are read from the headers' users().
    for (ContactHeaderView* h : page->headerViews()) {
        if (auto* header = qobject_cast<Header*>(h); header && header->headerId() == id) {
            header->updateContactHView();
        }
    }
    if (page->tableView()) page->tableView()->reloadData();
}

}  // namespace

// --- headers ---

ContactHView_Org::ContactHView_Org(const std::shared_ptr<CD_Organization>& org, QWidget* parent)
    : ContactHView_Base(org->org_name(), QStringLiteral("0/0"), [this] { openGroupChat(kOrgChat, org_, nullptr); },
                        parent),
      org_(org) {
    // org_ is initialised after the base class, so it can be read here at the earliest. The chat
    // action given to the base reads it only when it is run.
    updateContactHView();
}

QString ContactHView_Org::headerId() const { return org_ ? org_->org_id() : QString(); }

// Refills the people from storage. It does not touch the table, so after a later refresh the
// caller has to reload it, as refreshHeadersOf() does.
void ContactHView_Org::updateContactHView() {
    users().clear();
    for (const auto& row : CD_OrganizationUserManager::getOrganizationUsersByOrgId(org_->org_id())) users().append(row);
    // Runs after the refill so that it works on the new people.
    updateUserStatus();
    setName(org_->org_name());
}

ContactHView_Qun::ContactHView_Qun(const std::shared_ptr<CD_Qun>& qun, QWidget* parent)
    : ContactHView_Base(qun->qun_name(), QStringLiteral("0/%1").arg(qun->count()),
                        [this] { openGroupChat(kQunChat, nullptr, qun_); }, parent),
      qun_(qun) {
    updateContactHView();
}

QString ContactHView_Qun::headerId() const { return qun_ ? qun_->qid() : QString(); }

// Takes the members from the group object it holds, whereas the organisation header queries
// storage by id.
void ContactHView_Qun::updateContactHView() {
    users().clear();
    for (const auto& row : qun_->users()) users().append(row);
    updateUserStatus();
    QList<QImage> icons;
    // The badge marks groups whose uid is the user's own. The list is built anew on each refresh
    // and passed on even when it is empty.
    if (qun_->uid() == GetData::data().myUid()) icons << ContactCell_User::ownerBadgeImage();
    setIconImages(icons);
    setName(qun_->qun_name());
}

// --- organisations ---

ContactORG_View::~ContactORG_View() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

void ContactORG_View::viewLoaded() {
    Contact_View::viewLoaded();
    auto& center = platform::NotificationCenter::defaultCenter();
    // The first notification rebuilds all sections; the second names one organisation in its
    // object and refreshes only that header. Both callbacks capture this, which is why the
    // destructor removes the observer.
    center.addObserver(this, kRefreshOrgAll, [this](const platform::Notification&) { reloadView(); });
    center.addObserver(this, kRefreshOrg, [this](const platform::Notification& n) {
        refreshHeadersOf<ContactHView_Org>(this, n.object.toString());
    });
    reloadView();
}

void ContactORG_View::viewDidVisible() {
    Contact_View::viewDidVisible();
    // This page has no right button, while the groups page attaches its menu there.
    if (controller()) controller()->navigationItem()->setRightItem(nullptr);
}

void ContactORG_View::reloadView() {
    // Notifications may ask for a reload at any time; before the view is loaded there is nothing
    // to fill, and viewLoaded() makes the first call itself.
    if (!isViewLoaded()) return;
    QList<ContactHeaderView*> headers;
    for (const auto& org : UserHelper::sortedOrganizationsWithOrganizations(CD_OrganizationManager::getAllOrganizations())) {
        // The header's constructor dereferences the organisation, so a null entry has to be
        // skipped here.
        if (org) headers.append(new ContactHView_Org(org, this));
    }
    rebuildSections(headers);
}

platform::TableViewCell* ContactORG_View::cellForRow(platform::TableView* tv, const platform::IndexPath& ip) {
    auto* cell = qobject_cast<ContactCell_User*>(tv->dequeueReusableCell(kOrgCellId));
    if (!cell) cell = new ContactCell_User(platform::TableViewCell::Style::Default, kOrgCellId);
    ContactHeaderView* header = headerViewBySection(ip.section);
    // A refresh changes users() in place, so the header and the row are checked before use.
    if (header && ip.row < header->users().size()) {
        const auto& row = header->users()[ip.row];
        cell->showPerson(row, row->displayName());
    }
    return cell;
}

void ContactORG_View::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    tv->deselectRow(ip, true);
    ContactHeaderView* header = headerViewBySection(ip.section);
    if (!header || ip.row >= header->users().size()) return;
    const auto& row = header->users()[ip.row];
    // The header's id is the organisation's id, which goes along as the origin of the chat.
    ChatHandlerHooks::current().GoUserChatWithUser(row, kEnterOrg, header->headerId());
}

// --- groups ---

ContactQun_View::~ContactQun_View() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

void ContactQun_View::viewLoaded() {
    Contact_View::viewLoaded();
    auto& center = platform::NotificationCenter::defaultCenter();
    // Same split as on the organisations page: all groups, or only the one whose id is the
    // notification's object.
    center.addObserver(this, kRefreshQunAll, [this](const platform::Notification&) { reloadView(); });
    center.addObserver(this, kRefreshQun, [this](const platform::Notification& n) {
        refreshHeadersOf<ContactHView_Qun>(this, n.object.toString());
    });
    reloadView();
}

void ContactQun_View::viewDidVisible() {
    Contact_View::viewDidVisible();
    if (controller()) controller()->attachRightMenuButtonWithTarget([] { QunMenus::showPageMenu(); });
}

void ContactQun_View::contactHeaderViewLongTouched(ContactHeaderView* header, qint64) {
    // Headers of any other type are ignored.
    if (auto* qunHeader = qobject_cast<ContactHView_Qun*>(header)) QunMenus::showQunMenu(qunHeader->qun());
}

void ContactQun_View::reloadView() {
    if (!isViewLoaded()) return;
    auto quns = CD_QunManager::getAllQuns();
    // Groups with equal pinyin keep the order storage gave them. The comparison dereferences both
    // sides, so the list must hold no null entries.
    std::stable_sort(quns.begin(), quns.end(), [](const auto& a, const auto& b) { return a->pinyin() < b->pinyin(); });
    QList<ContactHeaderView*> headers;
    for (const auto& qun : quns) headers.append(new ContactHView_Qun(qun, this));
    rebuildSections(headers);
}

platform::TableViewCell* ContactQun_View::cellForRow(platform::TableView* tv, const platform::IndexPath& ip) {
    auto* cell = qobject_cast<ContactCell_Qun*>(tv->dequeueReusableCell(kQunCellId));
    if (!cell) {
        cell = new ContactCell_Qun(platform::TableViewCell::Style::Default, kQunCellId);
        QPointer<ContactQun_View> self(this);
        // The handler is attached once, when the cell is made, and the cell is then reused for
        // other rows. It therefore takes the place from its argument and looks the member up at
        // the moment of the press, after checking that the page still exists.
        attachRowLongPress(cell, [self](const platform::IndexPath& at) {
            ContactHeaderView* header = self ? self->headerViewBySection(at.section) : nullptr;
            if (!header || at.row >= header->users().size()) return;
            QunMenus::showMemberMenu(std::dynamic_pointer_cast<CD_QunUser>(header->users()[at.row]));
        });
    }
    ContactHeaderView* header = headerViewBySection(ip.section);
    if (header && ip.row < header->users().size()) {
        // users() holds the people by a more general type, so the cast gives null for a row that
        // is not a group member.
        cell->setUserQun(std::dynamic_pointer_cast<CD_QunUser>(header->users()[ip.row]));
    }
    return cell;
}

void ContactQun_View::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    tv->deselectRow(ip, true);
    ContactHeaderView* header = headerViewBySection(ip.section);
    if (!header || ip.row >= header->users().size()) return;
    // Here the header's id is the group's id, paired with kEnterQun.
    ChatHandlerHooks::current().GoUserChatWithUser(header->users()[ip.row], kEnterQun, header->headerId());
}
