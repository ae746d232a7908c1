// The tag map area of the end-to-end driver: the discover tab's rows open the tag maps and the
// Q&A hub, whose entries open the Q&A map and page; the panel's chips, "+新增标签", the list
// button, "换一批", the menu and its screens are tapped as a finger would. The position comes
// from an NMEA log the test wrote (fixture), or from none ("none": a source that refuses).
//   tagmap-discover <nmea-file> <row>  the discover tab, then its row (a map, or the Q&A hub)
//   tagmap-hub <entry>                  taps the entry of that title of the topmost hub
//   tagmap-newtag                       taps the panel's "+新增标签"
//   tagmap-addtag <name>                on tag management: types the name, taps "新增", goes back
//   tagmap-refresh                      taps "换一批"
//   tagmap-menu <item>                  opens the menu ("功能") and picks the item
//   tagmap-chip <name>                  taps the panel's chip of that name
//   tagmap-discuss                      taps the hot-chat button; reports once the group's chat
//                                       is on top (or the switch question is shown)
//   tagmap-flip                         taps the switch of the switch screen on top
//   tagmap-back                         taps the back button of the screen on top
//   tagmap-list                         taps the panel's list button and reports the rows
//   tagmap-row <name>                   taps the list button, then the row showing the name (a Q&A
//                                       row opens the chat, others the profile)
//   tagmap-alert                        taps the button of the alert on top
//   tagmap-report                       what the map shows
// Events: tagmap (top: the class of the screen on top; tab: the current tab's title; chips:
// names, "*" when checked; line: the result line; people: uids drawn; marks: "uid:image:count";
// searched_city: the city id of the last search asked for;
// hint: the expert hint shown; alerts: messages of the alerts on screen); tagmap_rows
// ([uid:name:distance]); tagmap_discuss (ok, group: its id, title, tags; alerts); alert {text}
// for centre toasts; error. The map's features are installed as the app's start installs them:
// the reviews behind "我评论过的" and the discussion groups behind the hot-chat button.
#include <QtCore/QFile>
#include <QtCore/QTimer>

#include <algorithm>
#include <QtWidgets/QLabel>

#include "features/Chat/Group/DiscussionChat_ViewController.h"
#include "features/Discussion/DiscussionHooks.h"
#include "features/FriendMap/PNLocationHelper.h"
#include "features/Discover/Discover_VC.h"
#include "features/Tag/Logic/TagHooks.h"
#include "features/Tag/TagButton.h"
#include "features/Tag/TagDisturb_ViewController.h"
#include "features/Tag/TagManager_InputView.h"
#include "features/Tag/TagManager_TagView.h"
#include "features/Tag/TagManager_ViewController.h"
#include "features/Tag/TagMap_PersonList.h"
#include "features/Tag/TagMap_ViewController.h"
#include "features/Tag/ZeltaVoiceCollection_VC.h"
#include "stores/CD_Application.h"
#include "stores/CD_User.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/PNPageTabBar.h"
#include "uikit/PNSwitch.h"
#include "uikit/UIDynamicTableView.h"
#include "uikit/UINotify.h"
#include "uikit/UITextFieldEx.h"
#include "TestHelpers.h"
#include "location/LocationSource.h"
#include "ui/Button.h"
#include "ui/Control.h"
#include "ui/NavigationController.h"

#include "DriverCore.h"

namespace {

using e2e::emitError;
using e2e::emitEvent;

void tagMapToasts() {
    static const bool installed = [] {
        UINotify::setRecorder([](const UINotifyRecord& r) {
            emitEvent(QStringLiteral("alert"), {{QStringLiteral("text"), r.text}});
        });
        return true;
    }();
    Q_UNUSED(installed);
}

template <typename T>
T* tagMapTop() {
    return qobject_cast<T*>(e2e::screenNavigation().topViewController());
}

void tagMapSettle() { e2e::screenNavigation().finishTransition(); }

QStringList tagMapAlerts() {
    QStringList out;
    for (AlertView_Base* a : AlertView_Manager::shared().alertViews())
        if (auto* alert = qobject_cast<AlertView_Alert*>(a)) out << alert->message();
    return out;
}

void tagMapReport() {
    QVariantMap fields{{QStringLiteral("top"),
                        QString::fromLatin1(e2e::screenNavigation().topViewController()
                                                ? e2e::screenNavigation().topViewController()->metaObject()->className()
                                                : "")},
                       {QStringLiteral("alerts"), tagMapAlerts()}};
    if (auto* map = tagMapTop<TagMap_ViewController>()) {
        TagMap_TagView* panel = map->_tagViewForCurrent();
        QStringList chips, people, marks;
        if (panel)
            for (const auto& c : panel->tagButtons())
                if (c && c->model()) chips << c->model()->strTagName + (c->isChecked() ? QStringLiteral("*") : QString());
        for (const auto& u : map->userList()) people << u->uid();
        for (const auto& m : map->pointAnnotations())
            marks << QStringLiteral("%1:%2:%3").arg(m.user->uid(), m.imageName).arg(m.user->users().size());
        fields.insert(QStringLiteral("tab"), panel ? TagMap_ViewController::tabTitle(panel->tagType()) : QString());
        fields.insert(QStringLiteral("loaded"), panel && panel->loaded());
        fields.insert(QStringLiteral("chips"), chips);
        fields.insert(QStringLiteral("line"), panel && panel->remindLbl() ? panel->remindLbl()->text() : QString());
        fields.insert(QStringLiteral("drawn"), map->hasDrawn());
        fields.insert(QStringLiteral("people"), people);
        fields.insert(QStringLiteral("searched_city"),
                      map->lastUpdateUserListData() ? map->lastUpdateUserListData()->cityId : QString());
        fields.insert(QStringLiteral("marks"), marks);
        fields.insert(QStringLiteral("hint"), map->expertHintView() && !map->expertHintView()->isHidden());
    }
    emitEvent(QStringLiteral("tagmap"), fields);
}

void tagMapInstall() {
    static const bool installed = [] {
        TagHooks::install();
        DiscussionHooks::install();
        return true;
    }();
    Q_UNUSED(installed);
}

void tagMapDiscover(const QString& nmeaPath, const QString& row) {
    tagMapToasts();
    tagMapInstall();
    auto* nmea = new QFile(nmeaPath == QStringLiteral("none") ? QStringLiteral("/nonexistent/no-location-service.nmea") : nmeaPath);
    if (!nmea->open(QIODevice::ReadOnly) && nmeaPath != QStringLiteral("none"))
        return emitError(QStringLiteral("no NMEA log ") + nmeaPath);
    PNLocationHelper::shareInstance().setLocationMgr(new platform::LocationSource(nmea, nmea));
    // A finger on the "发现" tab, then on the row once the user's application list brought it.
    auto* discover = qobject_cast<Discover_VC*>(e2e::tapHomeTab(QStringLiteral("发现")));
    if (!discover) return;
    e2e::tapRowWhenShown(discover->tableView(), row, [row](bool tapped) {
        if (!tapped) return emitError(QStringLiteral("no discover row ") + row);
        tagMapSettle();
        tagMapReport();
    });
}

void tagMapHub(const QString& entry) {
    // The topmost hub of the stack (the Q&A page may stand over it).
    ZeltaVoiceCollection_VC* hub = nullptr;
    for (platform::ViewController* vc : e2e::screenNavigation().viewControllers())
        if (auto* h = qobject_cast<ZeltaVoiceCollection_VC*>(vc)) hub = h;
    if (!hub) return emitError(QStringLiteral("no Q&A hub"));
    if (!e2e::tapRowShowing(hub->tableView(), entry)) return emitError(QStringLiteral("no hub entry ") + entry);
    tagMapSettle();
    tagMapReport();
}

void tagMapNewTag() {
    auto* map = tagMapTop<TagMap_ViewController>();
    TagMap_TagView* panel = map ? map->_tagViewForCurrent() : nullptr;
    if (!panel || !panel->newTagButton()) return emitError(QStringLiteral("no +新增标签"));
    testsupport::tap(panel->newTagButton());
    tagMapSettle();
    tagMapReport();
}

void tagMapBack() {
    platform::ViewController* top = e2e::screenNavigation().topViewController();
    QWidget* back = top ? top->navigationItem()->leftItem() : nullptr;
    if (!back) return emitError(QStringLiteral("no back button"));
    testsupport::tap(back);
    tagMapSettle();
}

void tagMapAddTag(const QString& name) {
    auto* manager = tagMapTop<TagManager_ViewController>();
    TagManager_TagView* page = manager ? manager->_tagViewForCurrent() : nullptr;
    if (!page) return emitError(QStringLiteral("no tag management"));
    UITextFieldEx* field = page->tagInputView()->tagTextFiled();
    // What the field holds selected and typed over, key by key.
    field->selectAll();
    e2e::typeKeys(field, name);
    testsupport::tap(page->tagInputView()->tagAddButton());
    QPointer<TagManager_TagView> held(page);
    e2e::whenReady(
        [held, name] {
            if (!held) return false;
            for (const auto& c : held->myButtons())
                if (c && c->model() && c->model()->strTagName == name) return true;
            return false;
        },
        [name](bool added) {
            if (!added) return emitError(QStringLiteral("not added: ") + name);
            tagMapBack();
            tagMapReport();
        });
}

void tagMapRefresh() {
    auto* map = tagMapTop<TagMap_ViewController>();
    if (!map || !map->refreshItem()) return emitError(QStringLiteral("no tag map"));
    const auto& items = map->tabPageBar()->items();
    const auto at = std::find(items.begin(), items.end(), map->refreshItem());
    if (at == items.end()) return emitError(QStringLiteral("no 换一批"));
    testsupport::tap(map->tabPageBar()->buttonAt(at - items.begin()));
}

void tagMapMenu(const QString& item) {
    auto* map = tagMapTop<TagMap_ViewController>();
    if (!map) return emitError(QStringLiteral("no tag map"));
    // The menu button, then the item the menu shows.
    if (!e2e::chooseMenuItem(map, item)) return;
    tagMapSettle();
    tagMapReport();
}

void tagMapFlip() {
    auto* disturb = tagMapTop<TagDisturb_ViewController>();
    if (!disturb) return emitError(QStringLiteral("no switch screen"));
    testsupport::tap(disturb->disturbSwitch());
    QPointer<TagDisturb_ViewController> held(disturb);
    e2e::whenReady([held] { return held && TagDisturb_ViewController::storedFlag(held->tagType()); },
                   [held](bool stored) {
                       emitEvent(QStringLiteral("tagmap_switch"),
                                 {{QStringLiteral("on"), held && held->disturbSwitch()->isOn()},
                                  {QStringLiteral("stored"), stored}});
                   });
}

void tagMapList() {
    auto* map = tagMapTop<TagMap_ViewController>();
    TagMap_TagView* panel = map ? map->_tagViewForCurrent() : nullptr;
    if (!panel) return emitError(QStringLiteral("no tag map"));
    testsupport::tap(panel->userListButton());
    tagMapSettle();
    auto* list = tagMapTop<TagMap_PersonListVC>();
    if (!list) return tagMapReport();  // nobody: the map stays, with its alert
    QStringList rows;
    UIDynamicTableView* table = list->listView()->tableView();
    for (int i = 0; i < list->listView()->users().size(); ++i) {
        auto* cell = qobject_cast<TagMap_PersonListCell*>(table->cellForRow(table->tableView(), {0, i}));
        if (!cell || !cell->user()) continue;
        rows << QStringLiteral("%1:%2:%3").arg(cell->user()->uid(), cell->nameLabel()->text(), cell->distanceLabel()->text());
    }
    emitEvent(QStringLiteral("tagmap_rows"),
              {{QStringLiteral("rows"), rows},
               {QStringLiteral("header"), list->listView()->headerLabel() ? list->listView()->headerLabel()->text() : QString()}});
    tagMapBack();
}

void tagMapChip(const QString& name) {
    auto* map = tagMapTop<TagMap_ViewController>();
    TagMap_TagView* panel = map ? map->_tagViewForCurrent() : nullptr;
    TagButton* found = nullptr;
    if (panel)
        for (const auto& c : panel->tagButtons())
            if (c && c->model() && c->model()->strTagName == name) found = c;
    if (!found) return emitError(QStringLiteral("no chip ") + name);
    testsupport::tap(found->backgroundButton());
    tagMapReport();
}

void tagMapDiscuss() {
    auto* map = tagMapTop<TagMap_ViewController>();
    if (!map || !map->discussButton()) return emitError(QStringLiteral("no hot-chat button"));
    testsupport::tap(map->discussButton());
    e2e::whenReady(
        [] {
            tagMapSettle();
            return tagMapTop<DiscussionChat_ViewController>() != nullptr || !tagMapAlerts().isEmpty();
        },
        [](bool) {
            auto* chat = tagMapTop<DiscussionChat_ViewController>();
            const DiscussionModelPtr group = chat ? chat->discussionModel() : nullptr;
            emitEvent(QStringLiteral("tagmap_discuss"),
                      {{QStringLiteral("ok"), group != nullptr},
                       {QStringLiteral("group"), group ? group->strDGId : QString()},
                       {QStringLiteral("title"), chat ? chat->title() : QString()},
                       {QStringLiteral("tags"), group ? group->arrTagNames : QStringList()},
                       {QStringLiteral("alerts"), tagMapAlerts()}});
        });
}

void tagMapRow(const QString& name) {
    auto* map = tagMapTop<TagMap_ViewController>();
    TagMap_TagView* panel = map ? map->_tagViewForCurrent() : nullptr;
    if (!panel) return emitError(QStringLiteral("no tag map"));
    testsupport::tap(panel->userListButton());
    tagMapSettle();
    auto* list = tagMapTop<TagMap_PersonListVC>();
    if (!list) return emitError(QStringLiteral("no person list"));
    UIDynamicTableView* table = list->listView()->tableView();
    if (!e2e::tapRowShowing(table->tableView(), name)) return emitError(QStringLiteral("no row shows ") + name);
    tagMapSettle();
    tagMapReport();
}

void tagMapAlert() {
    const auto alerts = AlertView_Manager::shared().alertViews();
    auto* alert = alerts.isEmpty() ? nullptr : qobject_cast<AlertView_Alert*>(alerts.last());
    platform::Button* ok = alert ? alert->buttonWithTitle(QStringLiteral("确定")) : nullptr;
    if (!ok) return emitError(QStringLiteral("no alert"));
    QPointer<platform::ViewController> before(e2e::screenNavigation().topViewController());
    QPointer<AlertView_Alert> answered(alert);
    if (!e2e::tapShown(ok)) return;
    // Reported once the alert has gone and what its button does to the screens has been done:
    // another screen on top, or the same one once nothing is left to slide.
    e2e::whenReady(
        [answered, before] {
            if (answered && !answered->isHiding() && answered->isVisible()) return false;
            platform::NavigationController& nav = e2e::screenNavigation();
            return nav.topViewController() != before.data();
        },
        [](bool) {
            tagMapSettle();
            tagMapReport();
        });
}

const e2e::DriverCommand tagMapDiscoverCommand(QStringLiteral("tagmap-discover"),
                                               QStringLiteral("tagmap-discover <nmea-file> <row>"),
                                               [](const QString& line) {
                                                   tagMapDiscover(e2e::word(line, 1), e2e::rest(line, 2));
                                               });
const e2e::DriverCommand tagMapHubCommand(QStringLiteral("tagmap-hub"), QStringLiteral("tagmap-hub <entry>"),
                                          [](const QString& line) { tagMapHub(e2e::rest(line, 1)); });
const e2e::DriverCommand tagMapNewTagCommand(QStringLiteral("tagmap-newtag"), QStringLiteral("tagmap-newtag"),
                                             [](const QString&) { tagMapNewTag(); });
const e2e::DriverCommand tagMapAddTagCommand(QStringLiteral("tagmap-addtag"), QStringLiteral("tagmap-addtag <name>"),
                                             [](const QString& line) { tagMapAddTag(e2e::rest(line, 1)); });
const e2e::DriverCommand tagMapRefreshCommand(QStringLiteral("tagmap-refresh"), QStringLiteral("tagmap-refresh"),
                                              [](const QString&) { tagMapRefresh(); });
const e2e::DriverCommand tagMapMenuCommand(QStringLiteral("tagmap-menu"), QStringLiteral("tagmap-menu <item>"),
                                           [](const QString& line) { tagMapMenu(e2e::rest(line, 1)); });
const e2e::DriverCommand tagMapChipCommand(QStringLiteral("tagmap-chip"), QStringLiteral("tagmap-chip <name>"),
                                           [](const QString& line) { tagMapChip(e2e::rest(line, 1)); });
const e2e::DriverCommand tagMapDiscussCommand(QStringLiteral("tagmap-discuss"), QStringLiteral("tagmap-discuss"),
                                              [](const QString&) { tagMapDiscuss(); });
const e2e::DriverCommand tagMapFlipCommand(QStringLiteral("tagmap-flip"), QStringLiteral("tagmap-flip"),
                                           [](const QString&) { tagMapFlip(); });
const e2e::DriverCommand tagMapBackCommand(QStringLiteral("tagmap-back"), QStringLiteral("tagmap-back"),
                                           [](const QString&) {
                                               tagMapBack();
                                               tagMapReport();
                                           });
const e2e::DriverCommand tagMapListCommand(QStringLiteral("tagmap-list"), QStringLiteral("tagmap-list"),
                                           [](const QString&) { tagMapList(); });
const e2e::DriverCommand tagMapRowCommand(QStringLiteral("tagmap-row"), QStringLiteral("tagmap-row <name>"),
                                          [](const QString& line) { tagMapRow(e2e::word(line, 1)); });
const e2e::DriverCommand tagMapAlertCommand(QStringLiteral("tagmap-alert"), QStringLiteral("tagmap-alert"),
                                            [](const QString&) { tagMapAlert(); });
const e2e::DriverCommand tagMapReportCommand(QStringLiteral("tagmap-report"), QStringLiteral("tagmap-report"),
                                             [](const QString&) { tagMapReport(); });

}  // namespace
