/*
 * Shows activities as table sections whose header objects hold the participants. reloadView sorts
 * the stored activities, makes one header for each and hands them to rebuildSections; the row
 * methods then find their data through the header of the section. A notification about an
 * organisation member refreshes a header in place, without rebuilding the sections. The observer
 * is added in viewLoaded and removed in the destructor, because its handler uses the view.
 */
#include "ContactActivity_View.h"

#include "basescreens/BaseViewController.h"
#include "foundation/ChatHandlerHooks.h"
#include "foundation/PNStringExtension.h"
#include "ContactCells.h"
#include "features/Chat/Group/ChatViewController.h"
#include "stores/CD_Activity.h"
#include "stores/CD_ActivityManager.h"
#include "stores/CD_ActivityUser.h"
#include "stores/CD_OrganizationUser.h"
#include "client/GetData/GetData.h"
#include "foundation/PNColor.h"
#include "foundation/NotificationCenter.h"
#include "ui/TableViewCell.h"

namespace {
const QString kActivityCellId = QStringLiteral("AdressBookCell");
const QString kOrgUserStatusChanged = QStringLiteral("postOrganizationUserStatusChanged");
constexpr int kActivityChat = 9;
constexpr int kOrganizationEnterType = 3;
}  // namespace

// --- ContactHView_Activity ---

ContactHView_Activity::ContactHView_Activity(const std::shared_ptr<CD_Activity>& activity, QWidget* parent)
    : ContactHView_Base(activity->title(), QStringLiteral("0/%1").arg(activity->users().size()),
                        [this] { _handleChatEvent(); }, parent),
      activity_(activity) {
    // The activity must not be null here, since the base is built from its title and user count:
    // twelve users give "0/12" until this call refreshes the header.
    updateContactHView();
}

// The id belongs to the activity and not to the widget, so a header made anew by reloadView
// reports the same one.
QString ContactHView_Activity::headerId() const { return activity_ ? activity_->activity_id() : QString(); }

void ContactHView_Activity::updateContactHView() {
    // Emptied first, so a header whose activity was set to null keeps no participants.
    setUsers({});
    if (!activity_) return;
    Rows rows;
    for (const auto& row : activity_->users()) rows.append(row);
    setUsers(std::move(rows));
    // Called once the new rows are in place, so that it works on them and not on the emptied list.
    updateUserStatus();
    QList<QImage> icons;
    if (activity_->create_uid() == GetData::data().myUid()) icons << ContactCell_User::ownerBadgeImage();
    // Set even when the list is empty, which takes the badge off an activity the user did not
    // create.
    setIconImages(icons);
    setName(activity_->title());
}

void ContactHView_Activity::_handleChatEvent() {
    if (!activity_) return;
    auto* chat = new ChatViewController;
    chat->setCommunicateType(kActivityChat);
    chat->setNowObject(activity_);
    BaseViewController::pushViewController(chat, true);
}

// --- ContactActivity_View ---

ContactActivity_View::~ContactActivity_View() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

void ContactActivity_View::viewLoaded() {
    Contact_View::viewLoaded();
    platform::NotificationCenter::defaultCenter().addObserver(
        this, kOrgUserStatusChanged, [this](const platform::Notification& n) {
            // The object is the member record; its organisation is what matters here.
            const QVariant object = n.object;
            // The object may be a map or a bare string. A map with org_id "42" gives "42" here;
            // the string "42" gives an empty map, so the next line takes the string itself.
            QString orgId = object.toMap().value(QStringLiteral("org_id")).toString();
            if (orgId.isEmpty() && object.canConvert<QString>()) orgId = object.toString();
            onOrganizationUserStatusChanged(orgId);
        });
    reloadView();
}

void ContactActivity_View::viewDidVisible() {
    Contact_View::viewDidVisible();
    // Comes after the base call, so a right item left there by the base does not stay while this
    // page is shown.
    if (controller()) controller()->navigationItem()->setRightItem(nullptr);
}

void ContactActivity_View::reloadView() {
    if (!isViewLoaded()) return;
    auto activities = CD_ActivityManager::getAllActivities();
    // The stable sort keeps activities of equal pinyin in the order the manager returned them, so
    // they do not change places between reloads.
    std::stable_sort(activities.begin(), activities.end(),
                     [](const auto& a, const auto& b) { return a->pinyin() < b->pinyin(); });
    QList<ContactHeaderView*> headers;
    for (const auto& activity : activities) headers.append(new ContactHView_Activity(activity, this));
    rebuildSections(headers);
}

void ContactActivity_View::onOrganizationUserStatusChanged(const QString& orgId) {
    // Without this an empty id would match an activity that has no organisation id.
    if (orgId.isEmpty()) return;
    for (ContactHeaderView* header : headerViews()) {
        auto* h = qobject_cast<ContactHView_Activity*>(header);
        if (h && h->activity() && h->activity()->create_org_id() == orgId) {
            h->updateContactHView();
            if (tableView()) tableView()->reloadData();
            return;
        }
    }
}

platform::TableViewCell* ContactActivity_View::cellForRow(platform::TableView* tv, const platform::IndexPath& ip) {
    auto* cell = qobject_cast<ContactCell_Activity*>(tv->dequeueReusableCell(kActivityCellId));
    if (!cell) cell = new ContactCell_Activity(platform::TableViewCell::Style::Default, kActivityCellId);
    auto* header = qobject_cast<ContactHView_Activity*>(headerViewBySection(ip.section));
    // The section and row are checked against the header's present list, since updateContactHView
    // can replace that list between two table reloads.
    if (header && ip.row < header->users().size()) {
        cell->setActivity(header->activity());
        cell->setActivityUser(std::dynamic_pointer_cast<CD_ActivityUser>(header->users()[ip.row]));
    }
    return cell;
}

void ContactActivity_View::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    // Done before the checks, so the highlight goes even when no chat can be opened.
    tv->deselectRow(ip, true);
    ContactHeaderView* header = headerViewBySection(ip.section);
    if (!header || ip.row >= header->users().size()) return;
    const auto row = std::dynamic_pointer_cast<CD_ActivityUser>(header->users()[ip.row]);
    const auto member = row ? row->ouser() : nullptr;
    // A participant without an organisation member record has no chat to open, and the tap ends
    // here.
    if (!member) return;
    ChatHandlerHooks::current().GoUserChatWithUser(member, kOrganizationEnterType, member->org_id());
}
