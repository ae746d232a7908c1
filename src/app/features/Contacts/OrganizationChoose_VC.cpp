#include "OrganizationChoose_VC.h"

#include "OrganizationChoose_Cell.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/UITableViewEx.h"

namespace {
const QString kOrgChooseCellId = QStringLiteral("cell");
}  // namespace

OrganizationChoose_VC::OrganizationChoose_VC(QObject* parent)
    : BaseTable_ViewController(platform::TableView::Style::Grouped, parent) {}

void OrganizationChoose_VC::viewDidLoad() {
    BaseTable_ViewController::viewDidLoad();
    attachLeftBackButton();
    attachRightDoneButtonWithTarget([this] { _handleRightDone(); });
    organizations_ = CD_OrganizationManager::getAllOrganizationsBySorting();
    for (const auto& org : organizations_) {
        if (!org) continue;
        const bool marked = mutiChoose ? initialOids_.contains(org->org_id())
                                       : (!initialOids_.isEmpty() && initialOids_.first() == org->org_id());
        if (marked) chosen_.insert(org->org_id());
    }
    for (const QString& oid : filterOids_) {
        for (qsizetype i = 0; i < organizations_.size(); ++i) {
            if (organizations_[i] && organizations_[i]->org_id() == oid) {
                chosen_.remove(oid);
                organizations_.removeAt(i);
                break;
            }
        }
    }
    if (tableView()) tableView()->reloadData();
}

QStringList OrganizationChoose_VC::chooseOids() const {
    QStringList out;
    for (const auto& org : organizations_)
        if (org && chosen_.contains(org->org_id())) out << org->org_id();
    return out;
}

void OrganizationChoose_VC::chooseRow(int row) {
    if (row < 0 || row >= organizations_.size() || !organizations_[row]) return;
    const QString oid = organizations_[row]->org_id();
    if (mutiChoose) {
        if (!chosen_.remove(oid)) chosen_.insert(oid);
    } else {
        chosen_ = {oid};
    }
    if (tableView()) tableView()->reloadData();
}

void OrganizationChoose_VC::_handleRightDone() {
    if (chooseOids().isEmpty()) {
        AlertView_Alert::alertWithTitle(QStringLiteral("温馨提示"), kNothingChosen);
        return;
    }
    if (chosenCallback) chosenCallback(this);
}

int OrganizationChoose_VC::numberOfRows(platform::TableView*, int) { return int(organizations_.size()); }

platform::TableViewCell* OrganizationChoose_VC::cellForRow(platform::TableView* tv, const platform::IndexPath& ip) {
    auto* cell = qobject_cast<OrganizationChoose_Cell*>(tv->dequeueReusableCell(kOrgChooseCellId));
    if (!cell) cell = new OrganizationChoose_Cell(kOrgChooseCellId);
    if (ip.row >= 0 && ip.row < organizations_.size()) {
        const auto& org = organizations_[ip.row];
        cell->setOrganization(org, org && chosen_.contains(org->org_id()));
    }
    return cell;
}

qreal OrganizationChoose_VC::heightForRow(platform::TableView*, const platform::IndexPath&) {
    return OrganizationChoose_Cell::kRowHeight;
}

void OrganizationChoose_VC::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    tv->deselectRow(ip, true);
    chooseRow(ip.row);
}
