/*
 * Offers a short menu whose rows depend on which actions are installed and on the stored
 * organisations. rowTitles works out the list afresh at each call, and the row count, the cells
 * and the taps all go through it, so an index means the same title in each as long as those
 * conditions hold. The actions live outside the class and are shared by all its instances. They
 * may be set before a screen exists, but setting one does not redraw a visible table.
 */
#include "Gengduo_VC.h"

#include <QtWidgets/QLabel>

#include "Storage/CD_OrganizationManager.h"
#include "ui/TableViewCell.h"

namespace {
std::function<void()> gGengduoLogoutAction;
std::function<void()> gGengduoOrgSettingAction;
std::function<void()> gGengduoWalletAction;
}  // namespace

Gengduo_VC::Gengduo_VC(QObject* parent) : BaseTable_ViewController(platform::TableView::Style::Grouped, parent) {}

// The first screen of its tab: there is nothing to go back to.
void Gengduo_VC::viewDidLoad() {
    BaseTable_ViewController::viewDidLoad();
    detachLeftBackButton();
}

// Joining or leaving an organisation meanwhile shows or hides the settings row.
void Gengduo_VC::viewWillAppear(bool animated) {
    BaseTable_ViewController::viewWillAppear(animated);
    reloadData();
}

void Gengduo_VC::setLogoutAction(std::function<void()> action) { gGengduoLogoutAction = std::move(action); }

void Gengduo_VC::setOrganizationSettingsAction(std::function<void()> action) {
    gGengduoOrgSettingAction = std::move(action);
}

void Gengduo_VC::setWalletAction(std::function<void()> action) { gGengduoWalletAction = std::move(action); }

QStringList Gengduo_VC::rowTitles() const {
    QStringList titles;
    // Order matters, as a row's index is its place in this list. With the wallet action set and no
    // organisation stored, row 0 is the wallet and row 1 is logging out.
    if (gGengduoWalletAction) titles << kWalletTitle;
    // The action is tested first, so the store is not read when the row could not be offered
    // anyway.
    if (gGengduoOrgSettingAction && !CD_OrganizationManager::getAllOrganizations().isEmpty())
        titles << kOrgSettingTitle;
    // Logging out is added without a condition, so the list is never empty.
    titles << kLogoutTitle;
    return titles;
}

int Gengduo_VC::numberOfRows(platform::TableView*, int) { return int(rowTitles().size()); }

platform::TableViewCell* Gengduo_VC::cellForRow(platform::TableView* tv, const platform::IndexPath& ip) {
    const QString title = rowTitles().value(ip.row);
    // The title doubles as the reuse identifier: the centred log-out cell cannot come back for a
    // row that needs left-aligned text and an arrow.
    platform::TableViewCell* cell = tv->dequeueReusableCell(title);
    if (!cell) cell = new platform::TableViewCell(platform::TableViewCell::Style::Default, title);
    cell->textLabel()->setText(title);
    if (title == kLogoutTitle) {
        cell->textLabel()->setAlignment(Qt::AlignCenter);
    } else {
        cell->setAccessoryType(platform::TableViewCell::AccessoryType::DisclosureIndicator);
    }
    return cell;
}

void Gengduo_VC::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    tv->deselectRow(ip, true);
    const QString title = rowTitles().value(ip.row);
    // The action is tested because the log-out row is shown even when none is set, and calling an
    // empty std::function throws.
    if (title == kLogoutTitle && gGengduoLogoutAction) gGengduoLogoutAction();
    if (title == kOrgSettingTitle && gGengduoOrgSettingAction) gGengduoOrgSettingAction();
    if (title == kWalletTitle && gGengduoWalletAction) gGengduoWalletAction();
}
