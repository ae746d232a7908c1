/*
 * Builds the organisations page and the groups page, which share one design: a header per stored
 * organisation or qun, with its members as the rows below. Refresh-all notifications rebuild the
 * sections through reloadView, while single refreshes find headers by id and update them in place.
 * Organisation headers read their rows on every update, whereas qun headers only install a loader
 * for them. Taps on rows go to the chat hook together with the header's id, and long presses open
 * menus. Screens that the organisation menus open are mostly reached through the hooks in seams(),
 * which may be unset.
 */
#include "ContactGroupPages.h"

#include <QtCore/QPointer>

#include "AddUserViewController.h"
#include "basescreens/BaseViewController.h"
#include "foundation/ChatHandlerHooks.h"
#include "ContactCell_ORG.h"
#include "ContactCells.h"
#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "foundation/ShareMethodsCore.h"
#include "LocalSearchUserViewController.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "stores/CD_User_ManageAuthority.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/PNIcon.h"
#include "Logic/UserHelper.h"
#include "features/Chat/ChatHandler.h"
#include "features/Qun/QunMenus.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_OrganizationUserRow.h"
#include "stores/CD_Qun.h"
#include "stores/CD_QunManager.h"
#include "stores/CD_QunUser.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetDataPanel.h"
#include "foundation/NotificationCenter.h"
#include "ui/TableViewCell.h"

namespace {
const QString kOrgCellId = QStringLiteral("orgCell");
const QString kQunCellId = QStringLiteral("qunCell");
const QString kRefreshOrgAll = QStringLiteral("kPostContactRefreshOrganizationAll");
const QString kRefreshOrg = QStringLiteral("kPostContactRefreshOrganization");
const QString kRefreshQunAll = QStringLiteral("kPostContactRefreshQunAll");
const QString kRefreshQun = QStringLiteral("kPostContactRefreshQun");
// Any other value of the download flag makes viewLoaded bring up the progress panel.
constexpr int kContactsIdle = 2;  // no downloaded contact list being stored
// These two tell the chat hook which page a chat was started from; the friends page passes 1 in
// the same place.
constexpr int kEnterQun = 2;
constexpr int kEnterOrg = 3;


// The organisation's chat screen with its announcement page, as every other entry opens it.
void openOrganizationChat(const std::shared_ptr<CD_Organization>& org) {
    if (!org) return;
    // An unset hook makes the tap on the header do nothing.
    if (const auto& open = ChatHandlerHooks::current().gotoOrgChatVC) open(org->org_id());
}

// Refreshes the headers whose id is the notification's object.
template <typename Header>
void refreshHeadersOf(Contact_View* page, const QString& id) {
    // Goes through all headers without stopping at the first match, and the cast skips headers of
    // another type. Order and number of sections stay as they are, so a change that affects
    // sorting needs the refresh-all notification. The table is reloaded once, after the loop.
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
    : ContactHView_Base(org->org_name(), QStringLiteral("0/0"), [this] { openOrganizationChat(org_); }, parent),
      org_(org) {
    // The organisation must not be null: the base is built from its name, and this call
    // dereferences org_. The tap handler above captures this and reads org_ only when it runs,
    // because the member is not yet initialised while the base is being constructed.
    updateContactHView();
}

QString ContactHView_Org::headerId() const { return org_ ? org_->org_id() : QString(); }

void ContactHView_Org::updateContactHView() {
    // Loads the rows as well as the status, because this class's own updateUserStatus reads the
    // members first.
    updateUserStatus();
    setIconImages(ownStandingIcons(*org_));
    setName(org_->org_name());
}

void ContactHView_Org::updateUserStatus() {
    Rows rows;
    // Read from the store on every call, so a change in membership shows up without a new header.
    for (const auto& row : CD_OrganizationUserManager::getOrganizationUserRowsByOrgId(org_->org_id())) rows.append(row);
    setUsers(std::move(rows));
    // The base version follows once the new rows are set. The qualified name matters: a plain call
    // would enter this method again without end.
    ContactHView_Base::updateUserStatus();
}

QList<QImage> ContactHView_Org::ownStandingIcons(const CD_Organization& org) {
    QList<QImage> icons;
    // Null when the own account has no member record in this organisation; then only the chat mode
    // icon below can appear.
    const auto mine = CD_OrganizationUserManager::getOrganizationUserByUid(GetData::data().myUid(), org.org_id());
    auto glyph = [](ushort code) {
        return PNIcon::imageWithCodeHexColor(QString(QChar(code)), PNColor::c()->pn_tongxunlu_user_mode(), 16);
    };
    if (mine) {
        // A level without a picture gives a null image, which is left out so that it takes no
        // place among the icons.
        if (const QImage level = ContactCell_ORG::levelImage(int(mine->org_user_level())); !level.isNull()) {
            icons << level;
        }
        if (mine->org_user_visible()) icons << glyph(0xE84C);
        if (mine->org_black_msg()) icons << glyph(0xE87B);
        if (mine->org_no_disturb()) icons << glyph(0xE859);
    }
    // Belongs to the organisation and not to the member, hence outside the block above. A member
    // without a level picture who has only org_no_disturb set, in an organisation in meeting mode,
    // gets two icons: 0xE859, then 0xE84D.
    if (org.chat_mode() == CD_Organization::kChatModeMeeting) icons << glyph(0xE84D);
    return icons;
}

ContactHView_Qun::ContactHView_Qun(const std::shared_ptr<CD_Qun>& qun, QWidget* parent)
    : ContactHView_Base(qun->qun_name(), QStringLiteral("0/%1").arg(qun->count()),
                        [this] {
                            // qun_ is read at the tap through this, since it is not yet
                            // initialised while the base is being constructed.
                            if (qun_) ChatHandler::gotoQunChatVC(qun_->qid());
                        }, parent),
      qun_(qun) {
    updateContactHView();
}

QString ContactHView_Qun::headerId() const { return qun_ ? qun_->qid() : QString(); }

void ContactHView_Qun::updateContactHView() {
    // A page holds hundreds of quns: each one's members are read when its section needs them.
    setUsersLoader([qun = qun_] {
        Rows rows;
        for (const auto& row : qun->users()) rows.append(row);
        return rows;
    });
    updateUserStatus();
    QList<QImage> icons;
    // The qun's uid is its owner's, so the badge on a header means that the own account owns the
    // group.
    if (qun_->uid() == GetData::data().myUid()) icons << ContactCell_User::ownerBadgeImage();
    setIconImages(icons);
    setName(qun_->qun_name());
}

// --- organisations ---

ContactORG_View::Seams& ContactORG_View::seams() {
    // One set of hooks for the whole process, returned by reference so that other code can fill it
    // in. The menu handlers test each hook at the tap, so it may be filled after the page was
    // built.
    static Seams s;
    return s;
}

// The observers capture this, so they have to go before the view does.
ContactORG_View::~ContactORG_View() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

void ContactORG_View::viewLoaded() {
    Contact_View::viewLoaded();
    // A full contact download still being stored: its progress, which a tap may close.
    GetData& session = GetData::data();
    if (session.downContactListFlag() != kContactsIdle) {
        // The panel can be null even while the flag is not idle, so both are tested.
        if (const GetDataPanelPtr progress = session.contactListProgressView()) {
            progress->enableTouchRemove();
            progress->addToWindow();
        }
    }
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, kRefreshOrgAll, [this](const platform::Notification&) { reloadView(); });
    center.addObserver(this, kRefreshOrg, [this](const platform::Notification& n) {
        refreshHeadersOf<ContactHView_Org>(this, n.object.toString());
    });
    center.addObserver(this, kPostOrganizationUserStatusChanged, [this](const platform::Notification& n) {
        // The notification carries the member itself, not an id. A payload of another type comes
        // out as a null pointer and is ignored.
        const auto member = n.object.value<std::shared_ptr<CD_OrganizationUser>>();
        if (!member) return;
        // Only the first header of that organisation.
        for (ContactHeaderView* h : headerViews()) {
            if (auto* header = qobject_cast<ContactHView_Org*>(h); header && header->headerId() == member->org_id()) {
                header->updateContactHView();
                if (tableView()) tableView()->reloadData();
                // Ends the loop at the first match, unlike refreshHeadersOf, which updates every
                // header with the id.
                return;
            }
        }
    });
    reloadView();
}

void ContactORG_View::viewDidVisible() {
    Contact_View::viewDidVisible();
    if (controller()) {
        controller()->attachRightMenuButtonWithTarget(platform::guard(this, [this] {
            _handleRightMenu();
        }));
    }
}

void ContactORG_View::reloadView() {
    // Until the view is loaded there is nothing to fill; viewLoaded calls this method itself at
    // its end.
    if (!isViewLoaded()) return;
    QList<ContactHeaderView*> headers;
    for (const auto& org : UserHelper::sortedOrganizationsWithOrganizations(CD_OrganizationManager::getAllOrganizations())) {
        // Null entries are dropped here because the header's constructor dereferences the
        // organisation.
        if (org) headers.append(new ContactHView_Org(org, this));
    }
    rebuildSections(headers);
}

platform::TableViewCell* ContactORG_View::cellForRow(platform::TableView* tv, const platform::IndexPath& ip) {
    auto* cell = qobject_cast<ContactCell_ORG*>(tv->dequeueReusableCell(kOrgCellId));
    if (!cell) {
        cell = new ContactCell_ORG(platform::TableViewCell::Style::Default, kOrgCellId);
        cell->setStyleSheet(QStringLiteral("ContactCell_ORG { background-color: %1; }")
                                .arg(PNString::color(PNColor::c()->pn_tongxunlu_cell_bg()).name()));
        cell->setAttribute(Qt::WA_StyledBackground, true);
        // Icons and long press are switched on inside the cell, so this page needs no
        // attachRowLongPress as the groups page does. Like the style, they are set once, when the
        // cell is made.
        cell->setAttachIcons(true);
        cell->setAttachLongClick(true);
    }
    ContactHeaderView* header = headerViewBySection(ip.section);
    if (header && ip.row < header->users().size()) cell->setUserORG(header->users()[ip.row]);
    return cell;
}

void ContactORG_View::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    tv->deselectRow(ip, true);
    ContactHeaderView* header = headerViewBySection(ip.section);
    if (!header || ip.row >= header->users().size()) return;
    // The chat keeps the stored member the row stands for, read now (none once it is gone).
    const auto member = CD_User_Protocol::wholeRecord(header->users()[ip.row]);
    // The header's id, here the org_id, tells the chat which organisation the member was picked
    // from.
    ChatHandlerHooks::current().GoUserChatWithUser(member, kEnterOrg, header->headerId());
}

void ContactORG_View::contactHeaderViewLongTouched(ContactHeaderView* header, qint64) {
    if (auto* orgHeader = qobject_cast<ContactHView_Org*>(header)) showOrganizationMenu(orgHeader->organization());
}

void ContactORG_View::_handleRightMenu() {
    const auto me = CD_UserManager::getUserByUid(GetData::data().myUid());
    // Without a stored record of the own account, or without rights in it, the menu is built as if
    // every right were false.
    const auto rights = me ? me->manageAuthority() : nullptr;
    using Item = ShareMethodsCore::OrgPageFunctionItem;
    const QList<Item> kinds =
        rights ? ShareMethodsCore::orgPageFunctionMenu(
                     rights->create_org(), rights->create_industry_org(), rights->create_industry(),
                     rights->create_normal_manager(), rights->authorize_industry_general_manager())
               : ShareMethodsCore::orgPageFunctionMenu(false, false, false, false, false);
    const auto handlerOf = [](Item item) -> std::function<void()> {
        // A new Item needs a case of its own here; otherwise its entry still appears in the menu,
        // but with an empty handler.
        switch (item) {
            case Item::FindPeople:
                return [] {
                    BaseViewController::pushViewController(new LocalSearchUserViewController, true);
                };
            case Item::CreateOrganization:
                return [] {
                    if (seams().openOrganizationCreate) seams().openOrganizationCreate();
                };
            case Item::License:
                return [] {
                    if (seams().openLicenseOrganization) seams().openLicenseOrganization();
                };
            case Item::CreateIndustry:
                return [] {
                    if (seams().openIndustryCreate) seams().openIndustryCreate();
                };
        }
        return {};
    };
    AlertActions items;
    // The list from orgPageFunctionMenu fixes which entries appear and in what order; text and
    // handler are then looked up for each one.
    for (Item item : kinds)
        items.append({ShareMethodsCore::orgPageFunctionItemText(item), handlerOf(item)});
    AlertView_Choose::alertWithTitle(QStringLiteral("功能"), items, nullptr);
}

void ContactORG_View::showOrganizationMenu(const std::shared_ptr<CD_Organization>& org) {
    if (!org) return;
    const QString orgId = org->org_id();
    const auto mine = CD_OrganizationUserManager::getOrganizationUserByUid(GetData::data().myUid(), orgId);
    // Level 0 stands for having no member record, and orgFunctionMenu picks the entries from this
    // number alone.
    const int level = mine ? int(mine->org_user_level()) : 0;
    std::weak_ptr<CD_OrganizationUser> weakMine = mine;
    using Item = ShareMethodsCore::OrgFunctionItem;
    // The handlers take the id by value and the own member record weakly, so an open menu keeps
    // neither the organisation nor the record alive.
    const auto handlerOf = [orgId, weakMine](Item item) -> std::function<void()> {
        switch (item) {
            case Item::Detail:
                return [orgId] {
                    if (seams().openOrganizationDetail) seams().openOrganizationDetail(orgId);
                };
            case Item::AddMember:
                return [orgId] {
                    AddUserViewController::open(AddUserViewController::kOrganization, orgId);
                };
            case Item::CreateActivity:
                return [orgId] {
                    if (seams().openActivityAdd) seams().openActivityAdd(orgId);
                };
            case Item::MassMessage:
                return [orgId, weakMine] {
                    // org_no_disturb is checked at the tap and not when the menu is built, so the
                    // entry is always offered but may answer with the notice.
                    const auto own = weakMine.lock();
                    if (own && own->org_no_disturb()) {
                        AlertView_Alert::alertWithTitle(
                            QStringLiteral("温馨提示"),
                            QStringLiteral("已设置免打扰，不能发起一对一聊天"));
                        return;
                    }
                    if (seams().openMassMessage) seams().openMassMessage(orgId);
                };
            case Item::AskMapAttention:
                return [orgId] {
                    // Asking and ending share one hook and differ only in the second argument: 0
                    // asks, 1 ends.
                    if (seams().openMapAttention) seams().openMapAttention(orgId, 0);
                };
            case Item::EndMapAttention:
                return [orgId] {
                    if (seams().openMapAttention) seams().openMapAttention(orgId, 1);
                };
        }
        return {};
    };
    AlertActions items;
    for (Item item : ShareMethodsCore::orgFunctionMenu(level))
        items.append({ShareMethodsCore::orgFunctionItemText(item), handlerOf(item)});
    AlertView_Choose::alertWithTitle(org->org_name(), items, nullptr);
}

// --- groups ---

ContactQun_View::~ContactQun_View() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

void ContactQun_View::viewLoaded() {
    Contact_View::viewLoaded();
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, kRefreshQunAll, [this](const platform::Notification&) { reloadView(); });
    center.addObserver(this, kRefreshQun, [this](const platform::Notification& n) {
        refreshHeadersOf<ContactHView_Qun>(this, n.object.toString());
    });
    reloadView();
}

void ContactQun_View::viewDidVisible() {
    Contact_View::viewDidVisible();
    // The handler captures nothing from the page, so it needs no guard, unlike the one on the
    // organisations page.
    if (controller()) controller()->attachRightMenuButtonWithTarget([] { QunMenus::showPageMenu(); });
}

void ContactQun_View::contactHeaderViewLongTouched(ContactHeaderView* header, qint64) {
    if (auto* qunHeader = qobject_cast<ContactHView_Qun*>(header)) QunMenus::showQunMenu(qunHeader->qun());
}

void ContactQun_View::reloadView() {
    if (!isViewLoaded()) return;
    auto quns = CD_QunManager::getAllQuns();
    // The stable sort keeps the stored order for quns of equal pinyin. Both the comparison and the
    // header's constructor dereference the entries, so the list must hold no null.
    std::stable_sort(quns.begin(), quns.end(), [](const auto& a, const auto& b) { return a->pinyin() < b->pinyin(); });
    QList<ContactHeaderView*> headers;
    // Making a header reads no members, as updateContactHView only installs a loader; this keeps a
    // rebuild cheap with many quns.
    for (const auto& qun : quns) headers.append(new ContactHView_Qun(qun, this));
    rebuildSections(headers);
}

platform::TableViewCell* ContactQun_View::cellForRow(platform::TableView* tv, const platform::IndexPath& ip) {
    auto* cell = qobject_cast<ContactCell_Qun*>(tv->dequeueReusableCell(kQunCellId));
    if (!cell) {
        cell = new ContactCell_Qun(platform::TableViewCell::Style::Default, kQunCellId);
        attachRowLongPress(cell, platform::guard(this, [this](const platform::IndexPath& at) {
            // Resolved from the position at the time of the press, because the cell may have been
            // reused for another member since it was made.
            ContactHeaderView* header = headerViewBySection(at.section);
            if (!header || at.row >= header->users().size()) return;
            QunMenus::showMemberMenu(std::dynamic_pointer_cast<CD_QunUser>(header->users()[at.row]));
        }));
    }
    ContactHeaderView* header = headerViewBySection(ip.section);
    if (header && ip.row < header->users().size()) {
        // setUserQun compares the member with the qun's owner, so the owner badge is decided anew
        // each time a cell is filled.
        cell->setUserQun(std::dynamic_pointer_cast<CD_QunUser>(header->users()[ip.row]));
    }
    return cell;
}

void ContactQun_View::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    tv->deselectRow(ip, true);
    ContactHeaderView* header = headerViewBySection(ip.section);
    if (!header || ip.row >= header->users().size()) return;
    // Passes the row as the header holds it, without the wholeRecord step of the organisations
    // page; the last argument is the qun's qid.
    ChatHandlerHooks::current().GoUserChatWithUser(header->users()[ip.row], kEnterQun, header->headerId());
}
