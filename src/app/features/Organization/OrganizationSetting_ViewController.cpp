/*
 * Shows a fixed menu whose rows are driven by one table of switch kinds: the row number picks the
 * kind, which gives the row its title and is handed to the OrganizationSwitch_VC pushed on a tap.
 */
#include "OrganizationSetting_ViewController.h"

#include <QtWidgets/QLabel>

#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "OrganizationSwitch_VC.h"
#include "uikit/PNFont.h"
#include "uikit/UITableViewCellEx.h"

namespace {

// The order here is the order on screen. The row count 4 and the upper bound 3 used below are
// written out by hand and must change together with this table.
constexpr OrganizationSwitch_VC::Kind kOrgSettingRows[4] = {
    OrganizationSwitch_VC::Kind::Visible, OrganizationSwitch_VC::Kind::ReceiveMessages,
    OrganizationSwitch_VC::Kind::Ring, OrganizationSwitch_VC::Kind::Vibration};

}  // namespace

OrganizationSetting_ViewController::OrganizationSetting_ViewController(QObject* parent)
    : BaseTable_ViewController(platform::TableView::Style::Grouped, parent) {}

void OrganizationSetting_ViewController::viewDidLoad() {
    BaseTable_ViewController::viewDidLoad();
    attachLeftBackButton();
    setTitle(kTitle);
    if (tableView()) tableView()->setScrollEnabled(false);
    reloadData();
}

int OrganizationSetting_ViewController::numberOfRows(platform::TableView*, int) { return 4; }

platform::TableViewCell* OrganizationSetting_ViewController::cellForRow(platform::TableView* tv,
                                                                        const platform::IndexPath& ip) {
    const QString id = QStringLiteral("organizationSettingCell");
    auto* cell = qobject_cast<UITableViewCellEx*>(tv->dequeueReusableCell(id));
    // A reused cell goes through the same settings as a new one, so nothing from its earlier row
    // remains.
    if (!cell) cell = new UITableViewCellEx(UITableViewCellEx::Style::Default, id);
    cell->setAccessoryType(platform::TableViewCell::AccessoryType::DisclosureIndicator);
    cell->textLabel()->setFont(PNFont::font().pn_middle());
    cell->textLabel()->setStyleSheet(
        QStringLiteral("color: %1;").arg(PNString::color(PNColor::c()->pn_cell_title()).name()));
    // The row is clamped into the table, so a row of 7 would show the title of row 3.
    cell->textLabel()->setText(OrganizationSwitch_VC::titleOf(kOrgSettingRows[qBound(0, ip.row, 3)]));
    return cell;
}

qreal OrganizationSetting_ViewController::heightForRow(platform::TableView*, const platform::IndexPath&) {
    return kRowHeight;
}

void OrganizationSetting_ViewController::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    tv->deselectRow(ip, false);
    // Unlike the title, a row outside the table is ignored here instead of being clamped, so no
    // screen opens for it.
    if (ip.row < 0 || ip.row > 3) return;
    pushViewController(new OrganizationSwitch_VC(kOrgSettingRows[ip.row]), true);
}
