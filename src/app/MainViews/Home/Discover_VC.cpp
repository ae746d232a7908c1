#include "Discover_VC.h"

#include <QtWidgets/QLabel>

#include "MainViews/FriendMap/FriendMap_ViewController.h"
#include "Widgets/UIDynamicTableView.h"
#include "Widgets/UITableViewCellEx.h"

namespace {
constexpr double kDiscoverRowHeight = 44;
}

Discover_VC::Discover_VC(QObject* parent) : BaseViewController(parent) {}

void Discover_VC::viewDidLoad() {
    BaseViewController::viewDidLoad();
    const double w = viewWidth();
    table_ = new UIDynamicTableView(viewFrame(), platform::TableView::Style::Grouped, view());
    QPointer<Discover_VC> self(this);
    table_->addCellWithModel(
        kFriendMapRow,
        [w](UIDynamicCellOBJ*, const QVariant& model) -> platform::TableViewCell* {
            auto* cell = new UITableViewCellEx(platform::TableViewCell::Style::Default, QStringLiteral("discover"));
            cell->resize(int(w), int(kDiscoverRowHeight));
            cell->textLabel()->setText(model.toString());
            cell->setAccessoryType(platform::TableViewCell::AccessoryType::DisclosureIndicator);
            return cell;
        },
        [self](UIDynamicCellOBJ*, platform::TableViewCell*) {
            if (self) self->openFriendMap();
        });
    table_->reloadData();
    table_->show();
}

void Discover_VC::openFriendMap() { pushViewController(new FriendMap_ViewController, true); }
