/*
 * Lists an organisation's members for ticking and hands the ticked names to a callback. choice_
 * holds both the offered members and the chosen ones; the table only draws it, so a tap changes
 * choice_ through toggleRow() and then reloads. confirm() reads the names, runs the callback and
 * pops the screen.
 */
#include "OrganizationMemberChooser.h"

#include "SendMutiUserMessage_VC.h"
#include "Storage/CD_OrganizationUser.h"
#include "Widgets/UITableViewEx.h"
#include "ui/NavigationController.h"

OrganizationMemberChooser::OrganizationMemberChooser(const QString& orgId, const QString& myUid,
                                                     Chosen chosen, QObject* parent)
    : BaseViewController(parent), orgId_(orgId), myUid_(myUid), chosen_(std::move(chosen)) {}

OrganizationMemberChooser* OrganizationMemberChooser::open(const QString& orgId,
                                                           const QString& myUid, Chosen chosen) {
    auto* chooser = new OrganizationMemberChooser(orgId, myUid, std::move(chosen));
    pushViewController(chooser, kTitle);
    return chooser;
}

void OrganizationMemberChooser::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitle(kTitle);
    attachLeftBackButton();
    attachRightButtonWithTitle(QStringLiteral("确定"), [this] { confirm(); });
    table_ = new UITableViewEx(viewFrame(), platform::TableView::Style::Plain, view());
    table_->setSeparatorStyle(platform::TableView::SeparatorStyle::None);
    table_->setDataSource(this);
    table_->setDelegate(this);
    table_->show();
    MassMessageChoice::Filter filter;
    filter.leaveOutNoDisturb = false;
    filter.leaveOutUid = myUid_;
    choice_.loadMembers(orgId_, filter);
    // The table got its data source while choice_ was still empty, so it has to ask again once the
    // members are loaded.
    table_->reloadData();
}

void OrganizationMemberChooser::toggleRow(int row) {
    // value() yields an empty entry for a row outside the list instead of reading past its end.
    choice_.toggle(choice_.offered().value(row));
    if (table_) table_->reloadData();
}

void OrganizationMemberChooser::confirm() {
    QStringList names;
    for (const auto& m : choice_.chosen()) names << m->displayName();
    // Emptying chosen_ before the call makes a second confirm() hand over nothing. With no row
    // ticked the callback still runs, with an empty list; leaving by the back button does not run
    // it.
    const Chosen chosen = std::exchange(chosen_, Chosen());
    if (chosen) chosen(names);
    if (platform::NavigationController* nav = navigationController()) nav->popViewController(true);
}

int OrganizationMemberChooser::numberOfRows(platform::TableView*, int) {
    return int(choice_.offered().size());
}

platform::TableViewCell* OrganizationMemberChooser::cellForRow(platform::TableView* tv,
                                                               const platform::IndexPath& ip) {
    // The row number is part of the reuse id, so a cell comes back only for its own row; setUser()
    // still runs each time to refresh it.
    const QString id = QStringLiteral("memberCell_%1").arg(ip.row);
    auto* cell = qobject_cast<SelectUserCell*>(tv->dequeueReusableCell(id));
    if (!cell) cell = new SelectUserCell(id);
    cell->setUser(choice_.offered().value(ip.row));
    return cell;
}

qreal OrganizationMemberChooser::heightForRow(platform::TableView*, const platform::IndexPath&) {
    return SendMutiUserMessage_VC::kRowHeight;
}

void OrganizationMemberChooser::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    // The tick lives in choice_, not in the table's selection, so the highlight is removed at
    // once.
    tv->deselectRow(ip, true);
    toggleRow(ip.row);
}
