/*
 * Builds a table of sub-applications and opens the screen matching the tapped one's type. Loading
 * fills entries_ and the table rows side by side; a tap carries its row's index back to openEntry,
 * which has screenFor create and configure the screen. The parent application must be set before
 * the view loads, or the table gets no rows.
 */
#include "ZeltaVoiceCollection_VC.h"

#include <QtWidgets/QLabel>

#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "Logic/TagManagerHandler.h"
#include "stores/CD_Application.h"
#include "stores/CD_ApplicationsManager.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "TagMap_ViewController.h"
#include "client/GetData/GetData.h"
#include "uikit/PNViewExtensions.h"
#include "features/Discover/Discover_ViewCell.h"
#include "uikit/UITableViewCellEx.h"
#include "ZeltaSound_VC.h"
#include "foundation/TagKind.h"

namespace {


}  // namespace

ZeltaVoiceCollection_VC::ZeltaVoiceCollection_VC(QObject* parent) : BaseStaticTable_VC(platform::TableView::Style::Plain, parent) {}

// Gates both the rows and screenFor. A type added here without its own branch in screenFor falls
// into the last one and opens the Q&A map.
bool ZeltaVoiceCollection_VC::hasEntry(qint64 t) { return t == 4 || t == 5 || t == 6 || t == 9 || t == 10; }

// Each call creates a new screen without a parent, so the caller has to take it over.
platform::ViewController* ZeltaVoiceCollection_VC::screenFor(const CD_Application& app) {
    const qint64 type = app.aplication_type();
    if (type == 10) return new ZeltaSound_VC;
    if (!hasEntry(type)) return nullptr;
    auto* map = new TagMap_ViewController;
    if (type == 4) {
        map->setTagType(tagTypeValue(TagType::Hobby));
        map->setTagTypes(tagTypeValues({TagType::Hobby}));
    } else if (type == 5) {
        map->setTagType(tagTypeValue(TagType::TutorDemand));
        map->setTagTypes(tagTypeValues({TagType::TutorDemand, TagType::TutorSupply}));
    } else if (type == 6) {
        const auto me = CD_UserManager::getUserByUid(GetData::data().myUid());
        map->setIsVolunteerMode(true);
        // A volunteer starts on Adept, anyone else, including a user without a stored record, on
        // 0; both get the same two types to choose from.
        map->setTagType(me && me->is_volunteer() ? tagTypeValue(TagType::Adept) : 0);
        map->setTagTypes(tagTypeValues({TagType::Need, TagType::Adept}));
    } else {
        // Only type 9 gets here. An expert starts on ZeltaAnswer with both types available; others
        // get ZeltaProblem alone.
        const bool expert = TagManagerHandler::isZeltaExpertByOwn();
        map->setIsVolunteerMode(false);
        map->setTagType(tagTypeValue(expert ? TagType::ZeltaAnswer : TagType::ZeltaProblem));
        map->setTagTypes(expert ? tagTypeValues({TagType::ZeltaProblem, TagType::ZeltaAnswer})
                                : tagTypeValues({TagType::ZeltaProblem}));
    }
    return map;
}

void ZeltaVoiceCollection_VC::viewDidLoad() {
    BaseStaticTable_VC::viewDidLoad();
    attachLeftBackButton();
    if (appModel_) setTitle(appModel_->aplication_title());
    _initView();
}

void ZeltaVoiceCollection_VC::_initView() {
    // Cleared together because a row finds its application by position in entries_.
    entries_.clear();
    tableItems().clear();
    if (!appModel_) return;
    const double w = viewWidth();
    for (const auto& app : CD_ApplicationsManager::getEnableAppListByLevel(1, appModel_->aplication_id())) {
        if (!app || !hasEntry(app->aplication_type())) continue;
        // Taken after the filter and before the append, so skipped applications leave no gap:
        // types 4, 7, 9 give indexes 0 and 1.
        const int index = int(entries_.size());
        entries_ << app;
        // The discover entry's row: the application's icon, its title and its description.
        auto* cell = new Discover_ViewCell(platform::TableViewCell::Style::Default, QStringLiteral("cell"));
        cell->setModel(DiscoverModel::dataWithTitle(app->aplication_title(), app->aplication_icon_url(),
                                                    app->app_description()));
        cell->setAccessoryType(platform::TableViewCell::AccessoryType::DisclosureIndicator);
        auto* pressed = new QWidget;
        // A plain QWidget paints its palette's Window colour only with this on.
        pressed->setAutoFillBackground(true);
        QPalette pal = pressed->palette();
        pal.setColor(QPalette::Window, PNString::color(PNColor::c()->pn_cell_bg_p()));
        pressed->setPalette(pal);
        cell->setSelectedBackgroundView(pressed);
        PNView::attachTableViewLine(cell, QPointF(0, cell->height()), w);
        addStaticCell(cell, platform::guard(this, [this, index](StaticCellOBJ*, QObject*) {
            openEntry(index);
        }));
    }
    reloadData();
}

// An index outside the current list is ignored. The entry itself needs no null check, since
// _initView keeps null applications out.
void ZeltaVoiceCollection_VC::openEntry(int index) {
    if (index < 0 || index >= entries_.size()) return;
    const auto& app = entries_[index];
    if (platform::ViewController* screen = screenFor(*app)) pushViewController(screen, app->aplication_title());
}
