/*
 * Turns the enabled stored applications into table rows and a tapped row into the screen for its
 * application type. viewWillAppear() first builds from the store, then lets
 * _loadMapAttentionUserList() ask the server if the signed-in user is not the one last asked for.
 * The server's answer and the two observed notifications lead back to _loadView(), which rebuilds
 * all rows. Application and industry entries both go through addRow(), which keeps the opening
 * function with the row.
 */
#include "Discover_VC.h"

// The tag map screens keep buttons by guarded pointer in their headers.
#include "foundation/Guard.h"
#include "ui/Button.h"

#include <QtCore/QPointer>

#include <mutex>

#include "Discover_ViewCell.h"
#include "DiscoverSeams.h"
#include "DiscoverSetting_VC.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "Logic/ApplicationManager.h"
#include "Logic/IndustryManager.h"
#include "features/FriendMap/FriendMap_ViewController.h"
#include "features/MapAttention/Logic/MapAttentionSettingModel.h"
#include "features/MapAttention/MapAttentionViewController.h"
#include "features/Tag/Logic/TagManagerHandler.h"
#include "features/Tag/TagMap_ViewController.h"
#include "features/Tag/ZeltaVoiceCollection_VC.h"
#include "IndustryWeb_VC.h"
#include "PapersViewController.h"
#include "stores/CD_Application.h"
#include "stores/CD_ApplicationsManager.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "client/GetData/GetData.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "foundation/TagKind.h"

namespace {

constexpr double kDiscoverHeaderHeight = 10;

// Guards the uid below, which belongs to no single instance: the static functions and every
// discover tab share it.
std::mutex gDiscoverTagMutex;
QString gDiscoverLoadedUid = QStringLiteral("");

TagMap_ViewController* discoverTagMap(qint64 tagType, const QList<qint64>& types, bool volunteers) {
    auto* map = new TagMap_ViewController;
    map->setTagType(tagType);
    map->setTagTypes(types);
    map->setIsVolunteerMode(volunteers);
    return map;
}

}  // namespace

Discover_VC::Discover_VC(QObject* parent) : BaseStaticTable_VC(platform::TableView::Style::Grouped, parent) {}

// The center holds two observers registered under this object in viewDidLoad(); they must go with
// it.
Discover_VC::~Discover_VC() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

void Discover_VC::clearDiscoverTag() {
    std::lock_guard lock(gDiscoverTagMutex);
    gDiscoverLoadedUid = QStringLiteral("");
}

QString Discover_VC::lastLoadedUid() {
    std::lock_guard lock(gDiscoverTagMutex);
    return gDiscoverLoadedUid;
}

// Discover_ViewCell::setModel() reads these texts: the welcome line and any line containing "暂停"
// suppress the upload mark. A change of wording here must keep to that, or the mark shows in the
// wrong state.
QString Discover_VC::mapAttentionText() {
    if (!GetData::data().isAttentioned()) return Discover_ViewCell::kMapAttentionWelcome;
    return MapAttentionSettingModel::shareInstance().upload_mode == 0 ? QStringLiteral("已暂停位置信息上传")
                                                                      : QStringLiteral("您的位置信息定时上传中");
}

void Discover_VC::viewDidLoad() {
    BaseStaticTable_VC::viewDidLoad();
    detachLeftBackButton();
    setTitle(QStringLiteral("发现"));
    attachRightDetailButtonWithTarget([] { pushViewController(new DiscoverSetting_VC, true); });
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, GetData::kPostChangeUploadIcon, platform::guard(this, [this](const platform::Notification&) {
        _loadView();
    }));
    center.addObserver(this, kNotificationRefreshDiscover, platform::guard(this, [this](const platform::Notification&) {
        _loadView();
    }));
}

void Discover_VC::viewWillAppear(bool animated) {
    BaseStaticTable_VC::viewWillAppear(animated);
    _loadView();
    _loadMapAttentionUserList();
}

// The uid is stored when the request is made, not when it is answered. For user "12" the first
// showing finds another uid and asks; later showings return early until clearDiscoverTag() runs or
// another user signs in.
void Discover_VC::_loadMapAttentionUserList() {
    GetData& session = GetData::data();
    {
        // Test and store share one lock, so two callers cannot both decide to ask. The lock ends
        // before the requests, whose callbacks may then use clearDiscoverTag() or lastLoadedUid()
        // without blocking on it.
        std::lock_guard lock(gDiscoverTagMutex);
        if (gDiscoverLoadedUid == session.myUid()) return;
        gDiscoverLoadedUid = session.myUid();
    }
    session.getMapAttentionUserList();
    ApplicationManager::shareInstance().getMyAppList(platform::guard(this, [this] {
        _loadView();
    }));
}

void Discover_VC::_loadView() {
    // A notification can arrive before the view exists; nothing is lost, as viewWillAppear()
    // builds the rows anyway.
    if (!isViewLoaded()) return;
    tableItems().clear();
    titles_.clear();
    auto* header = new QWidget;
    header->resize(int(viewWidth()), int(kDiscoverHeaderHeight));
    addStaticHeader(header, nullptr);
    for (const auto& app : CD_ApplicationsManager::getEnableAppListByLevel(0, QStringLiteral(""))) {
        if (!app) continue;
        switch (app->aplication_type()) {
        // The current state is written into the record before addAppRow() copies its description
        // into the row's model.
        case 3: app->setApp_description(mapAttentionText()); [[fallthrough]];
        case 1: case 2: case 4: case 5: case 6: case 7: addAppRow(app); break;
        case 8: addIndustryRow(app); break;
        case 11: {
            const platform::UserDefaults& defaults = platform::UserDefaults::standard();
            // A setting that was never stored counts as enabled: the entry is hidden only when the
            // key exists and is false.
            if (!defaults.contains(kEnabledVideoLive) || defaults.boolForKey(kEnabledVideoLive)) addAppRow(app);
            break;
        }
        // Types not listed get no row, so an application this tab cannot open does not appear.
        default: break;
        }
    }
    reloadData();
}

void Discover_VC::addRow(const DiscoverModel& model, std::function<void()> open) {
    auto* cell = new Discover_ViewCell(platform::TableViewCell::Style::Default, QStringLiteral("cell"));
    cell->setAccessoryType(platform::TableViewCell::AccessoryType::DisclosureIndicator);
    auto* pressed = new QWidget;
    // A plain QWidget does not paint its palette's window colour unless it fills its background,
    // so without this the pressed colour would not show.
    pressed->setAutoFillBackground(true);
    QPalette pal = pressed->palette();
    pal.setColor(QPalette::Window, PNString::color(PNColor::c()->pn_cell_bg_p()));
    pressed->setPalette(pal);
    cell->setSelectedBackgroundView(pressed);
    cell->setModel(model);
    // Titles are added only here, together with the row, and cleared together in _loadView(),
    // which keeps rowTitles() in the table's order.
    titles_ << model.titleName;
    addStaticCell(cell, [open = std::move(open)](StaticCellOBJ*, QObject*) { open(); });
}

void Discover_VC::addAppRow(const std::shared_ptr<CD_Application>& app) {
    const DiscoverModel model =
        DiscoverModel::dataWithTitle(app->aplication_title(), app->aplication_icon_url(), app->app_description());
    // The lambda shares ownership of the record, so it stays alive as long as the row can be
    // tapped.
    addRow(model, [app] { openApplication(app); });
}

void Discover_VC::addIndustryRow(const std::shared_ptr<CD_Application>& app) {
    const auto industry =
        IndustryManager::shareInstance().getIndustryModelById(app->industry_id(), GetData::data().myUid());
    // Without the industry's data there is nothing to show or open, so the entry is left out.
    if (!industry) return;
    DiscoverModel model{industry->name, industry->logo, industry->logo, industry->industry_detail};
    // A copy, so that a tap opens the industry as it was when the row was built.
    const IndustryModel chosen = *industry;
    const QString title = app->aplication_title();
    addRow(model, [chosen, title] {
        // The shared handler gets the chosen industry before either screen is created.
        TagManagerHandler::shared().setIndustryModel(chosen);
        if (chosen.has_web) {
            auto* web = new IndustryWeb_VC;
            web->setIndustryModel(chosen);
            pushViewController(web, title);
        } else {
            auto* map = discoverTagMap(tagTypeValue(TagType::Industry), tagTypeValues({TagType::Industry}), false);
            map->setIndustryId(chosen.x_id);
            pushViewController(map, title);
        }
    });
}

// Handles the types that _loadView() passes to addAppRow(); type 8 is absent because industry rows
// bring their own opening function.
void Discover_VC::openApplication(const std::shared_ptr<CD_Application>& app) {
    const QString title = app->aplication_title();
    switch (app->aplication_type()) {
    case 1: {
        auto* papers = new PapersViewController;
        // Title and record come from the fixed newspaper constants, not from the tapped
        // application, as they do when the conversation list opens the channel.
        papers->setTitle(kNewspaperTitle);
        papers->setModel(CD_ApplicationsManager::getApplicationByAppId(kNewspaperAppId));
        pushViewController(papers, true);
        break;
    }
    case 2: pushViewController(new FriendMap_ViewController, true); break;
    case 3: pushViewController(new MapAttentionViewController, true); break;
    case 4:
        pushViewController(discoverTagMap(tagTypeValue(TagType::Hobby), tagTypeValues({TagType::Hobby}), false), title);
        break;
    case 5:
        // The map receives both tutor types, with demand set as its tag type.
        pushViewController(discoverTagMap(tagTypeValue(TagType::TutorDemand),
                                          tagTypeValues({TagType::TutorDemand, TagType::TutorSupply}), false),
                           title);
        break;
    case 6: {
        const auto me = CD_UserManager::getUserByUid(GetData::data().myUid());
        // A user missing from the store is treated like one who is not a volunteer: the tag type
        // is 0 instead of Adept. The map receives both types in either case.
        pushViewController(discoverTagMap(me && me->is_volunteer() ? tagTypeValue(TagType::Adept) : 0,
                                          tagTypeValues({TagType::Need, TagType::Adept}), true),
                           title);
        break;
    }
    case 7: {
        auto* hub = new ZeltaVoiceCollection_VC;
        hub->setAppModel(app);
        pushViewController(hub, true);
        break;
    }
    // current() fills a missing function with one that does nothing, so no check is needed before
    // the call.
    case 11: DiscoverSeams::current().openVideoLiveList(app); break;
    default: break;
    }
}
