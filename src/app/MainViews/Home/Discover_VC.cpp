/*
 * Builds the discover tab as a list of titles paired with actions, then turns each pair into a
 * table cell. The list is made once when the view loads, and again when the upload state changes
 * or the application list arrives, each time from scratch. A tapped cell passes its title to
 * openRow, which finds the action in the current list and runs it. The title is therefore the key
 * that ties cell and action together, and also what picks out the map-attention row.
 */
#include "Discover_VC.h"

#include <QtWidgets/QLabel>

#include "MainViews/Discover/Logic/ApplicationManager.h"
#include "MainViews/FriendMap/FriendMap_ViewController.h"
#include "MainViews/MapAttention/Logic/MapAttentionSettingModel.h"
#include "MainViews/MapAttention/MapAttentionViewController.h"
#include "MainViews/Tag/TagMap_ViewController.h"
#include "MainViews/Tag/ZeltaVoiceCollection_VC.h"
#include "Storage/CD_Application.h"
#include "Storage/CD_ApplicationsManager.h"
#include "Storage/CD_User.h"
#include "Storage/CD_UserManager.h"
#include "Tools/GetData/GetData.h"
#include "Widgets/UIDynamicTableView.h"
#include "Widgets/UITableViewCellEx.h"
#include "foundation/NotificationCenter.h"

namespace {
constexpr double kDiscoverRowHeight = 44;

// A tag map of the discover tab's rows.
TagMap_ViewController* discoverTagMap(qint64 tagType, const QList<qint64>& types, bool volunteers) {
    auto* map = new TagMap_ViewController;
    map->setTagType(tagType);
    map->setTagTypes(types);
    map->setIsVolunteerMode(volunteers);
    return map;
}
}  // namespace

Discover_VC::Discover_VC(QObject* parent) : BaseViewController(parent) {}

// The observer's lambda holds a bare this, so it must be gone before the object is.
Discover_VC::~Discover_VC() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

QString Discover_VC::mapAttentionText() {
    if (!GetData::data().isAttentioned()) return QStringLiteral("欢迎使用地图关注");
    return MapAttentionSettingModel::shareInstance().upload_mode == 0 ? QStringLiteral("已暂停位置信息上传")
                                                                      : QStringLiteral("您的位置信息定时上传中");
}

void Discover_VC::viewDidLoad() {
    BaseViewController::viewDidLoad();
    table_ = new UIDynamicTableView(viewFrame(), platform::TableView::Style::Grouped, view());
    // The rows already stored are shown at once, without waiting for the application list asked
    // for below. The table has to exist by now, because addRows uses it unchecked.
    addRows();
    table_->show();
    platform::NotificationCenter::defaultCenter().addObserver(this, GetData::kPostChangeUploadIcon,
                                                              [this](const platform::Notification&) { addRows(); });
    // The answer may arrive after the screen has been destroyed; the guarded pointer is then null
    // and the rebuild is skipped.
    QPointer<Discover_VC> self(this);
    ApplicationManager::shareInstance().getMyAppList([self] {
        if (self) self->addRows();
    });
}

// Safe to repeat, as both the row list and the table's items are emptied before they are filled;
// without that, every notification would double the rows.
void Discover_VC::addRows() {
    rows_.clear();
    rows_.append({kFriendMapRow, [] { pushViewController(new FriendMap_ViewController, true); }});
    rows_.append({kMapAttentionRow, [] { pushViewController(new MapAttentionViewController, true); }});
    rows_.append({kHobbyMapRow, [] { pushViewController(discoverTagMap(1, {1}, false), kHobbyMapRow); }});
    rows_.append({kTutorMapRow, [] { pushViewController(discoverTagMap(4, {4, 5}, false), kTutorMapRow); }});
    rows_.append({kVolunteerMapRow, [] {
                      // The user is read at the tap, so a change of volunteer status counts
                      // without a rebuild. A volunteer starts with type 3; anyone else, or a user
                      // not found in the store, starts with 0.
                      const auto me = CD_UserManager::getUserByUid(GetData::data().myUid());
                      pushViewController(discoverTagMap(me && me->is_volunteer() ? 3 : 0, {2, 3}, true),
                                         kVolunteerMapRow);
                  }});
    // Applications whose sub-applications make a hub.
    for (const auto& app : CD_ApplicationsManager::getEnableAppListByLevel(0, QStringLiteral("0"))) {
        if (!app) continue;
        bool hub = false;
        // One enabled sub-application with a known entry is enough. Once hub is true the || no
        // longer evaluates its right side, so the remaining ones are passed over cheaply.
        for (const auto& sub : CD_ApplicationsManager::getEnableAppListByLevel(1, app->aplication_id()))
            hub = hub || (sub && ZeltaVoiceCollection_VC::hasEntry(sub->aplication_type()));
        if (!hub) continue;
        rows_.append({app->aplication_title(), [app] {
                          auto* collection = new ZeltaVoiceCollection_VC;
                          collection->setAppModel(app);
                          pushViewController(collection, true);
                      }});
    }
    table_->tableItems().clear();
    const double w = viewWidth();
    // Text and width are read once and copied into the cell makers. Cells made later still show
    // these values until addRows runs again, which is why the upload notification rebuilds
    // everything.
    const QString attention = mapAttentionText();
    QPointer<Discover_VC> self(this);
    for (const auto& row : rows_) {
        table_->addCellWithModel(
            row.first,
            [w, attention](UIDynamicCellOBJ*, const QVariant& model) -> platform::TableViewCell* {
                const bool withLine = model.toString() == kMapAttentionRow;
                auto* cell = new UITableViewCellEx(
                    withLine ? platform::TableViewCell::Style::Subtitle : platform::TableViewCell::Style::Default,
                    withLine ? QStringLiteral("discoverMap") : QStringLiteral("discover"));
                // The map-attention cell is 12 higher to fit its second line: 44 + 12 = 56,
                // against 44 for the others.
                cell->resize(int(w), int(kDiscoverRowHeight + (withLine ? 12 : 0)));
                cell->textLabel()->setTextFormat(Qt::PlainText);
                cell->textLabel()->setText(model.toString());
                if (withLine) cell->detailTextLabel()->setText(attention);
                cell->setAccessoryType(platform::TableViewCell::AccessoryType::DisclosureIndicator);
                return cell;
            },
            [self, title = row.first](UIDynamicCellOBJ*, platform::TableViewCell*) {
                if (self) self->openRow(title);
            });
    }
    table_->reloadData();
}

QStringList Discover_VC::rowTitles() const {
    QStringList out;
    for (const auto& row : rows_) out << row.first;
    return out;
}

// Runs the first row that bears the title and stops there; a title not in the list does nothing,
// for instance an application's before its row exists.
void Discover_VC::openRow(const QString& title) {
    for (const auto& row : rows_) {
        if (row.first == title) {
            row.second();
            return;
        }
    }
}

void Discover_VC::openFriendMap() { openRow(kFriendMapRow); }

void Discover_VC::openMapAttention() { openRow(kMapAttentionRow); }
