#include "Discover_VC.h"

#include <QtWidgets/QLabel>

#include "MainViews/FriendMap/FriendMap_ViewController.h"
#include "MainViews/MapAttention/Logic/MapAttentionSettingModel.h"
#include "MainViews/MapAttention/MapAttentionViewController.h"
#include "Tools/GetData/GetData.h"
#include "foundation/NotificationCenter.h"
#include "Widgets/UIDynamicTableView.h"
#include "Widgets/UITableViewCellEx.h"

namespace {
constexpr double kDiscoverRowHeight = 44;
}

Discover_VC::Discover_VC(QObject* parent) : BaseViewController(parent) {}

Discover_VC::~Discover_VC() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

QString Discover_VC::mapAttentionText() {
    if (!GetData::data().isAttentioned()) return QStringLiteral("欢迎使用地图关注");
    return MapAttentionSettingModel::shareInstance().upload_mode == 0 ? QStringLiteral("已暂停位置信息上传")
                                                                      : QStringLiteral("您的位置信息定时上传中");
}

void Discover_VC::viewDidLoad() {
    BaseViewController::viewDidLoad();
    table_ = new UIDynamicTableView(viewFrame(), platform::TableView::Style::Grouped, view());
    addRows();
    table_->show();
    platform::NotificationCenter::defaultCenter().addObserver(this, GetData::kPostChangeUploadIcon,
                                                              [this](const platform::Notification&) {
        table_->tableItems().clear();
        addRows();
    });
}

void Discover_VC::addRows() {
    const double w = viewWidth();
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
    table_->addCellWithModel(
        mapAttentionText(),
        [w](UIDynamicCellOBJ*, const QVariant& model) -> platform::TableViewCell* {
            auto* cell = new UITableViewCellEx(platform::TableViewCell::Style::Subtitle, QStringLiteral("discoverMap"));
            cell->resize(int(w), int(kDiscoverRowHeight + 12));
            cell->textLabel()->setText(kMapAttentionRow);
            cell->detailTextLabel()->setText(model.toString());
            cell->setAccessoryType(platform::TableViewCell::AccessoryType::DisclosureIndicator);
            return cell;
        },
        [self](UIDynamicCellOBJ*, platform::TableViewCell*) {
            if (self) self->openMapAttention();
        });
    table_->reloadData();
}

void Discover_VC::openFriendMap() { pushViewController(new FriendMap_ViewController, true); }

void Discover_VC::openMapAttention() { pushViewController(new MapAttentionViewController, true); }
