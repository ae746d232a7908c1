/*
 * Keeps a growing list of organisations and shows it in a table for which the screen itself is
 * data source and delegate. Organisations come in through reloadOrgTable, the table reads them
 * back by row number, and a tap goes through selectRow to the detail page.
 */
#include "Organization_BaseListViewController.h"

#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "OrganizationListCell.h"
#include "Organization_Detail_VC.h"
#include "stores/CD_Organization.h"
#include "uikit/UITableViewEx.h"

Organization_BaseListViewController::Organization_BaseListViewController(QObject* parent)
    : Organization_BaseViewController(parent) {}

Organization_BaseListViewController::~Organization_BaseListViewController() = default;

void Organization_BaseListViewController::viewDidLoad() {
    Organization_BaseViewController::viewDidLoad();
    attachLeftBackButton();
    setTitle(QStringLiteral("组织列表"));
    view()->setAttribute(Qt::WA_StyledBackground, true);
    view()->setStyleSheet(QStringLiteral("background-color: rgb(240, 240, 240);"));
    orgTableView_ = new UITableViewEx(viewFrame(), platform::TableView::Style::Plain, view());
    orgTableView_->setDataSource(this);
    orgTableView_->setDelegate(this);
    orgTableView_->show();
}

void Organization_BaseListViewController::reloadOrgTable(const Orgs& orgs) {
    // Empty pointers are dropped here, so shownNames can use each entry without a test.
    // Organisations already listed are not filtered out: passing the same one twice gives two
    // rows.
    for (const auto& org : orgs)
        if (org) orgList_.append(org);
    // Before the view is loaded there is no table yet; the organisations are kept in the list all
    // the same.
    if (orgTableView_) orgTableView_->reloadData();
}

QStringList Organization_BaseListViewController::shownNames() const {
    QStringList out;
    for (const auto& org : orgList_) out << org->org_name();
    return out;
}

void Organization_BaseListViewController::selectRow(int row) {
    // A row outside the list gives a null pointer, so nothing opens.
    const auto org = orgList_.value(row);
    if (!org) return;
    Organization_Detail_VC::openFromWalk(uid(), orgId(), org->org_id(), level(), direct(), orgRelation_);
}

int Organization_BaseListViewController::numberOfRows(platform::TableView*, int) { return int(orgList_.size()); }

platform::TableViewCell* Organization_BaseListViewController::cellForRow(platform::TableView*,
                                                                        const platform::IndexPath& ip) {
    auto* cell = new OrganizationListCell;
    // Set before the organisation, because setModel lays the cell out and the arrow changes the
    // width left for the name. No detail flag is set, so the name stands alone in the middle.
    cell->setAccessoryType(platform::TableViewCell::AccessoryType::DisclosureIndicator);
    cell->setModel(orgList_.value(ip.row));
    return cell;
}

qreal Organization_BaseListViewController::heightForRow(platform::TableView*, const platform::IndexPath&) {
    return kRowHeight;
}

qreal Organization_BaseListViewController::heightForHeader(platform::TableView*, int) { return 0; }

void Organization_BaseListViewController::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    // The highlight is cleared before the detail page opens.
    tv->deselectRow(ip, true);
    selectRow(ip.row);
}
