/*
 * Builds a screen of checkable rows and keeps their marks consistent with one another. viewDidLoad
 * makes the first header and starts the installed request; its answer reaches _loadOrganizations,
 * which adds two more headers and a row per organisation. Taps go through the selected... methods,
 * which toggle a mark and then lock or open the rows it covers. The rows themselves hold the state
 * until _handleRightEvent copies it into the public fields, runs the callback and goes back.
 */
#include "ChooseOrganization_TVC.h"

#include <QtCore/QPointer>

#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "OrganizationChoose_Cell.h"
#include "stores/CD_Organization.h"
#include "client/GetData/GetData.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/UITableViewEx.h"
#include "ui/Window.h"

// The reference is to one shared function object, so assigning through it installs the request for
// later screens. It starts out empty, which viewDidLoad tests before calling.
ChooseOrganization_TVC::SubordinateRequest& ChooseOrganization_TVC::getDirectorSubordinate() {
    static SubordinateRequest request;
    return request;
}

ChooseOrganization_TVC::ChooseOrganization_TVC(QObject* parent)
    : BaseStaticTable_VC(platform::TableView::Style::Plain, parent) {}

void ChooseOrganization_TVC::viewDidLoad() {
    BaseStaticTable_VC::viewDidLoad();
    attachLeftBackButton();
    attachRightDoneButtonWithTarget([this] { _handleRightEvent(); });
    setTitle(QStringLiteral("选择组织"));
    view()->setAttribute(Qt::WA_StyledBackground, true);
    view()->setStyleSheet(QStringLiteral("background-color: %1;")
                              .arg(PNString::color(PNColor::c()->pn_page_dark_bg()).name()));
    lowerCellORGS_.clear();
    // Built before the request goes out, so that the rows of an answer, even an immediate one, are
    // added below it.
    thisHeaderORG_ = buildHeaderWithTitle(kThisOrg, [this] { selectedThisOrganization(); });
    if (const SubordinateRequest& request = getDirectorSubordinate()) {
        request(belongID, GetData::data().myUid(), platform::guard(this, [this](const Organizations& orgs) {
            _loadOrganizations(orgs);
        }));
    }
    // The caller can preset is_contain_this_org before the view loads, and the mark shows it.
    thisHeaderORG_->setChosen(is_contain_this_org);
    if (tableView()) tableView()->reloadData();
}

OrganizationChoose_Cell* ChooseOrganization_TVC::buildHeaderWithTitle(const QString& title,
                                                                     std::function<void()> action) {
    auto* cell = new OrganizationChoose_Cell();
    cell->setAvatarView(nullptr);
    cell->setOrganization(nullptr);
    cell->showPerson(nullptr, title);
    cell->setBackgroundColor(Qt::white);
    PNView::setSize(cell, QSizeF(platform::ScreenMetrics::applicationFrame().width(), kRowHeight));
    addStaticCell(cell, [action = std::move(action)](StaticCellOBJ*, QObject*) { action(); });
    return cell;
}

void ChooseOrganization_TVC::_loadOrganizations(const Organizations& organizations) {
    // With no subordinates the two lower headers are never built and stay null, which the tap
    // methods and _handleRightEvent allow for.
    if (organizations.isEmpty()) return;
    allHeaderORG_ = buildHeaderWithTitle(kAllOrgs, [this] { selectedAllOrganization(); });
    lowerHeaderORG_ = buildHeaderWithTitle(kLowerOrgs, [this] { selectedLowerOrganization(); });
    for (const auto& org : organizations) {
        if (!org) continue;
        auto* cell = new OrganizationChoose_Cell();
        cell->setOrganization(org, false);
        cell->setMarginLeft(kLowerIndent);
        cell->setSeparatorInset(QMargins(int(kLowerIndent), 0, 0, 0));
        PNView::setSize(cell, QSizeF(platform::ScreenMetrics::applicationFrame().width(), kRowHeight));
        lowerCellORGS_ << cell;
        // The row's handler holds a guarded pointer, so it does nothing once the cell is deleted.
        QPointer<OrganizationChoose_Cell> row(cell);
        addStaticCell(cell, [this, row](StaticCellOBJ*, QObject*) {
            if (row && row->takesTouches()) selectedOrganization(row);
        });
    }
    if (tableView()) tableView()->reloadData();
}

void ChooseOrganization_TVC::setLowerStatus(unsigned status) {
    for (OrganizationChoose_Cell* row : lowerCellORGS_) row->setChooseStatus(status);
}

void ChooseOrganization_TVC::selectedThisOrganization() { thisHeaderORG_->setChosen(!thisHeaderORG_->chosen()); }

void ChooseOrganization_TVC::selectedAllOrganization() {
    if (!allHeaderORG_) return;
    allHeaderORG_->setChosen(!allHeaderORG_->chosen());
    const unsigned status = allHeaderORG_->chosen() ? OrganizationChoose_Cell::Locked : OrganizationChoose_Cell::Open;
    // Needs no null check of its own, because _loadOrganizations creates both headers together.
    lowerHeaderORG_->setChooseStatus(status);
    setLowerStatus(status);
}

void ChooseOrganization_TVC::selectedLowerOrganization() {
    // While the "all" header is marked this one is locked, and a tap must not change it.
    if (!lowerHeaderORG_ || !lowerHeaderORG_->takesTouches()) return;
    lowerHeaderORG_->setChosen(!lowerHeaderORG_->chosen());
    setLowerStatus(lowerHeaderORG_->chosen() ? OrganizationChoose_Cell::Locked : OrganizationChoose_Cell::Open);
}

void ChooseOrganization_TVC::selectedOrganization(OrganizationChoose_Cell* row) {
    if (!row || !row->takesTouches()) return;
    row->setChosen(!row->chosen());
    bool all = true;
    // Counted after the toggle, so the tapped row is included. With three rows and two marked,
    // tapping the third locks the rows and marks the header above them; with one marked, tapping a
    // second leaves that header unmarked.
    for (OrganizationChoose_Cell* r : lowerCellORGS_) all &= r->chosen();
    if (all) {
        setLowerStatus(OrganizationChoose_Cell::Locked);
        lowerHeaderORG_->setChosen(true);
    } else {
        lowerHeaderORG_->setChosen(false);
    }
}

// A header that was never built counts as unmarked. The answers do not exclude one another:
// marking "all" does not empty the list of chosen rows. The fields are filled before the callback,
// which reads them from the screen it is given.
void ChooseOrganization_TVC::_handleRightEvent() {
    is_contain_this_org = thisHeaderORG_ && thisHeaderORG_->chosen();
    is_contain_all_org = allHeaderORG_ && allHeaderORG_->chosen();
    chosenItemsORG.clear();
    for (OrganizationChoose_Cell* row : lowerCellORGS_)
        if (row->chosen() && row->organization()) chosenItemsORG << row->organization();
    if (callback) callback(this);
    back();
}
