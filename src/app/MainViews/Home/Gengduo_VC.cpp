#include "Gengduo_VC.h"

#include <QtWidgets/QLabel>

#include "ui/TableViewCell.h"

namespace {
std::function<void()> gGengduoLogoutAction;
}  // namespace

Gengduo_VC::Gengduo_VC(QObject* parent) : BaseTable_ViewController(platform::TableView::Style::Grouped, parent) {}

// The first screen of its tab: there is nothing to go back to.
void Gengduo_VC::viewDidLoad() {
    BaseTable_ViewController::viewDidLoad();
    detachLeftBackButton();
}

void Gengduo_VC::setLogoutAction(std::function<void()> action) { gGengduoLogoutAction = std::move(action); }

int Gengduo_VC::numberOfRows(platform::TableView*, int) { return 1; }

platform::TableViewCell* Gengduo_VC::cellForRow(platform::TableView* tv, const platform::IndexPath&) {
    platform::TableViewCell* cell = tv->dequeueReusableCell(QStringLiteral("logout"));
    if (!cell) cell = new platform::TableViewCell(platform::TableViewCell::Style::Default, QStringLiteral("logout"));
    cell->textLabel()->setText(kLogoutTitle);
    cell->textLabel()->setAlignment(Qt::AlignCenter);
    return cell;
}

void Gengduo_VC::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    tv->deselectRow(ip, true);
    if (gGengduoLogoutAction) gGengduoLogoutAction();
}
