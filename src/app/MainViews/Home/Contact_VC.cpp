/*
 * Lists the stored organisations and their members from a snapshot held in sections_. Each
 * appearance of the screen rebuilds the snapshot and then reloads the table, whose callbacks read
 * it and not the store. A tap goes the other way: it takes the ids from the snapshot and fetches
 * the member afresh from the store before the chat is opened.
 */
#include "Contact_VC.h"

#include <QtWidgets/QLabel>

#include "Foundation/ChatHandlerHooks.h"
#include "Storage/CD_Organization.h"
#include "Storage/CD_OrganizationManager.h"
#include "Storage/CD_OrganizationUser.h"
#include "Storage/CD_OrganizationUserManager.h"
#include "ui/TableViewCell.h"

namespace {
// The organisation entry of a chat opened from an organisation's member list.
constexpr int kContactOrgEnterType = 3;
constexpr qreal kContactHeaderHeight = 22;
}  // namespace

Contact_VC::Contact_VC(QObject* parent) : BaseTable_ViewController(platform::TableView::Style::Plain, parent) {
    setAutoHiddenRemindView(true);
}

// The first screen of its tab: there is nothing to go back to.
void Contact_VC::viewDidLoad() {
    BaseTable_ViewController::viewDidLoad();
    detachLeftBackButton();
}

void Contact_VC::viewWillAppear(bool animated) {
    BaseTable_ViewController::viewWillAppear(animated);
    reloadData();
}

void Contact_VC::reloadData() {
    sections_.clear();
    for (const auto& org : CD_OrganizationManager::getAllOrganizationsBySorting()) {
        if (!org) continue;
        Section section{org->org_id(), org->org_name(), {}};
        for (const auto& member : CD_OrganizationUserManager::getOrganizationUsersByOrgId(org->org_id())) {
            // Members without a uid are left out, since a tap could not look them up. An
            // organisation whose members are all left out still gets its section, with a header
            // and no rows.
            if (member && !member->uid().isEmpty()) section.members.append({member->uid(), member->displayName()});
        }
        sections_.append(section);
    }
    // The base reload comes last because the table's callbacks read sections_, which must be
    // complete by then.
    BaseTable_ViewController::reloadData();
}

int Contact_VC::numberOfSections(platform::TableView*) { return int(sections_.size()); }

int Contact_VC::numberOfRows(platform::TableView*, int section) {
    return section >= 0 && section < sections_.size() ? int(sections_[section].members.size()) : 0;
}

QString Contact_VC::titleForHeader(platform::TableView*, int section) {
    return section >= 0 && section < sections_.size() ? sections_[section].title : QString();
}

qreal Contact_VC::heightForHeader(platform::TableView*, int) { return kContactHeaderHeight; }

platform::TableViewCell* Contact_VC::cellForRow(platform::TableView* tv, const platform::IndexPath& ip) {
    platform::TableViewCell* cell = tv->dequeueReusableCell(QStringLiteral("member"));
    if (!cell) cell = new platform::TableViewCell(platform::TableViewCell::Style::Default, QStringLiteral("member"));
    // value() yields a default for an index out of range, so a stale path gives a blank cell
    // instead of a failed access.
    const Member& m = sections_.value(ip.section).members.value(ip.row);
    // Names are shown literally; with automatic format detection, a name holding HTML tags would
    // be rendered as rich text.
    cell->textLabel()->setTextFormat(Qt::PlainText);
    cell->textLabel()->setText(m.name);
    return cell;
}

void Contact_VC::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    tv->deselectRow(ip, true);
    // Both indexes are checked because operator[] on a QList does not tolerate one out of range.
    if (ip.section < 0 || ip.section >= sections_.size()) return;
    const Section& section = sections_[ip.section];
    if (ip.row < 0 || ip.row >= section.members.size()) return;
    // The look-up needs the organisation as well as the uid, as one person may belong to several.
    // A member removed since the last reload is not found, and the tap does nothing.
    auto member = CD_OrganizationUserManager::getOrganizationUserByUid(section.members[ip.row].uid, section.orgId);
    if (member) ChatHandlerHooks::current().GoUserChatWithUser(member, kContactOrgEnterType, section.orgId);
}
