/*
 * Shows on a map the people found for the checked tags of the current tab. Location results, tab
 * changes and chip taps all lead to _updateUserListByTagView, which sends one search per
 * combination of tags, city and type, remembered in lastKey_. Answers go to
 * _drawPointOnMapWithUsers, which fills userList_, and on to caculationPointsRelation, which
 * merges neighbours into marks; a zoom repeats that drawing without a new search. currCity_ must
 * be known before a search can go out. The pop-up, the list screen and the discussion button work
 * from the same marks, people and checked tags.
 */
#include "TagMap_ViewController.h"

#include <QtCore/QEvent>
#include <QtWidgets/QLabel>

#include "basescreens/ShareMethods.h"
#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "Logic/TagManagerHandler.h"
#include "features/FriendMap/FriendMap_ViewController.h"
#include "features/MapAttention/Logic/MapGrouping.h"
#include "stores/CD_User.h"
#include "TagButton.h"
#include "TagDisturb_ViewController.h"
#include "TagManager_ViewController.h"
#include "TagMapMarks.h"
#include "TagMapSeams.h"
#include "TagMap_PersonList.h"
#include "TagVolunteer_ViewController.h"
#include "client/GetData/FieldLimits.h"
#include "client/GetData/GetData.h"
#include "client/GetData/PNEnterInfo.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/PNLabelExtension.h"
#include "uikit/PNPageTabBar.h"
#include "ZeltaSound_VC.h"
#include "foundation/Dispatch.h"
#include "maps/MapCanvas.h"
#include "ui/Button.h"
#include "ui/Images.h"
#include "ui/NavigationController.h"
#include "foundation/TagKind.h"

namespace {

constexpr double kTagMapBarInset = 5;
constexpr double kTagMapBarHeight = 40;
constexpr double kTagMapRefreshWidth = 75;
constexpr double kTagMapLocationSize = 33;

}  // namespace

TagMap_ViewController::TagMap_ViewController(QObject* parent) : BaseViewController(parent) {}

// The pending regroup would redraw a screen that is gone, so it is cancelled. The pop-up's cover
// is removed with deleteLater because its own click may still be running.
TagMap_ViewController::~TagMap_ViewController() {
    if (regroup_) regroup_->invalidate();
    if (popupCover_) popupCover_->deleteLater();
}

// Industry has a fixed title; the other types get theirs from the tag manager.
QString TagMap_ViewController::tabTitle(qint64 tagType) {
    if (tagType == tagTypeValue(TagType::Industry)) return QStringLiteral("兴趣爱好");
    return TagManagerHandler::shared().tagStringByAppendPrefixWithTagType(tagType);
}

// --- Building ---

void TagMap_ViewController::viewDidLoad() {
    // The order below matters: the map comes first so that the tab bar stacks over it, and
    // placeOverTabBar needs the bar and the discussion button to exist.
    BaseViewController::viewDidLoad();
    TagMapMarks::installImages();
    setPopInteractive(false);
    attachLeftBackButton();
    attachRightMenuButtonWithTarget(platform::guard(this, [this] {
        _onMenuButtonClick();
    }));
    _initMapComponents();
    _initTabPageBarComponents();
    // Decided by tagType_, the type the screen was opened with. Changing tabs does not alter it;
    // code that needs the tab in front asks _tagTypeForCurrent().
    if (tagType_ == tagTypeValue(TagType::Hobby) || tagType_ == tagTypeValue(TagType::Industry)) _initDiscussButton();
    placeOverTabBar();
    if (TagManagerHandler::isZeltaWithTagType(tagType_)) checkBanned();
}

void TagMap_ViewController::_initMapComponents() {
    pointAnnotations_.clear();
    const City stored = ShareMethods::currentCityFromLocal();
    // A city id of 0 means none is stored; currCity_ then stays unset and searches wait for a
    // location.
    if (stored.cityId != 0) currCity_ = stored;
    mapView_ = new platform::MapCanvas(view());
    mapView_->setGeometry(viewFrame().toRect());
    // Set before the signals are connected, so this first region does not reach the handlers
    // below.
    if (currCity_) mapView_->setRegion(QGeoCoordinate(currCity_->lat, currCity_->lng), kFixSpan, kFixSpan);
    connect(mapView_, &platform::MapCanvas::regionWillChange, this, [this] { regionWillChange(); });
    connect(mapView_, &platform::MapCanvas::regionDidChange, this, [this] { regionDidChange(); });
    connect(mapView_, &platform::MapCanvas::annotationSelected, this, [this](int i) { didSelectAnnotationView(i); });
    mapView_->show();
    locationBtn_ = new platform::Button(platform::Button::Type::Custom, view());
    // The top edge lies at 87% of the view's height, for example 609 in a view 700 high.
    locationBtn_->setGeometry(7, int(0.87 * viewHeight()), int(kTagMapLocationSize), int(kTagMapLocationSize));
    locationBtn_->setImage(platform::Images::named(QStringLiteral("map_location_on.png")));
    locationBtn_->setImage(platform::Images::named(QStringLiteral("map_location_off.png")),
                           platform::ControlStateFlag::Highlighted);
    locationBtn_->onTouchUpInside(platform::guard(this, [this] {
        clickLocationBtn();
    }));
    locationBtn_->show();
}

void TagMap_ViewController::_initTabPageBarComponents() {
    const double barWidth = viewWidth() - 2 * kTagMapBarInset;
    tabPageBar_ = new PNPageTabBar(QRectF(kTagMapBarInset, kTagMapBarInset, barWidth, kTagMapBarHeight), view());
    tabPageBar_->setObjectName(QStringLiteral("tagMapTabBar"));
    tabPageBar_->setStyleSheet(
        QStringLiteral("#tagMapTabBar { border: 1px solid rgba(128,128,128,153); border-radius: 3px; }"));
    tabPageBar_->setDelegate(this);
    tabPageBar_->installEventFilter(this);
    qint64 selected = -1;
    for (const qint64 type : tagTypes_) {
        // A panel starts with height 0 and sets its own once its list is in.
        auto* panel = new TagMap_TagView(QRectF(0, 0, barWidth, 0), type);
        panel->setDelegate(this);
        auto* item = new PNPageTabBarItem(tabTitle(type));
        item->setContentView(panel);
        tabPageBar_->addItem(item);
        // panels_.size() is read before the panel is appended, so it is this panel's index: 1 for
        // the second type. The test on selected < 0 keeps the first match if a type is listed
        // twice.
        if (selected < 0 && type == tagType_) selected = qint64(panels_.size());
        panels_ << panel;
    }
    // Without a match the first tab is opened.
    tabPageBar_->setSelectedIndex(selected < 0 ? 0 : selected);
    // Added after the panels on purpose: tab index and panels_ index must agree, and this item
    // takes the index just past them.
    auto* refresh = new PNTabBarItem(kRefreshTitle, platform::guard(this, [this](PNTabBarItem* item) {
        if (item->status() == PNTabBarItem::kClicked) _onTabBarItemRefresh();
    }));
    refresh->setFixedWidth(kTagMapRefreshWidth);
    QFont f = refresh->titleLabel()->font();
    f.setPixelSize(14);
    refresh->titleLabel()->setFont(f);
    QPalette pal = refresh->titleLabel()->palette();
    pal.setColor(QPalette::WindowText, PNString::color(PNColor::c()->pn_common()));
    refresh->titleLabel()->setPalette(pal);
    // It acts as a button: a click runs the refresh while the selected tab stays selected.
    refresh->setIsAllowSelected(false);
    tabPageBar_->addItem(refresh);
    refreshItem_ = refresh;
    tabPageBar_->show();
    tabPageBar_->layoutSubviews();
    tabPageBar_->relayout();
}

void TagMap_ViewController::_initDiscussButton() {
    // Hidden for as long as there are no discussion groups to enter.
    if (!TagMapSeams::shared().hasDiscussion()) return;
    discussBtn_ = new platform::Button(platform::Button::Type::Custom, view());
    const QPixmap image = platform::Images::named(QStringLiteral("icon_map_discuss"));
    discussBtn_->setBackgroundImage(image);
    // The button takes the image's own size; placeOverTabBar aligns it by that width.
    discussBtn_->resize(image.size());
    discussBtn_->onTouchUpInside(platform::guard(this, [this] {
        _handleClickDiscussButton();
    }));
    discussBtn_->show();
}

// The tab bar changes its geometry while the screen is up, so what hangs below it has to be placed
// again. The event is still passed on.
bool TagMap_ViewController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tabPageBar_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        placeOverTabBar();
    return BaseViewController::eventFilter(watched, event);
}

// Safe to call at different stages of building, since the bar, hint and button are each tested
// first. QRect::bottom() is top + height - 1, hence the + 1: a bar at y = 5 and 40 high has
// bottom() 44, which puts the button at y = 50 and the hint at y = 95.
void TagMap_ViewController::placeOverTabBar() {
    if (!tabPageBar_) return;
    const QRect bar = tabPageBar_->geometry();
    if (alertZeltaExpertView_ && TagManagerHandler::isZeltaExpertByOwn() && TagManagerHandler::isZeltaWithTagType(tagType_))
        alertZeltaExpertView_->move(int(bar.center().x() - alertZeltaExpertView_->width() / 2.0), bar.bottom() + 1 + 50);
    if (discussBtn_) discussBtn_->move(bar.right() + 1 - discussBtn_->width(), bar.bottom() + 1 + 5);
    if (tabPageBar_) tabPageBar_->raise();
    if (discussBtn_) discussBtn_->raise();
}

void TagMap_ViewController::checkBanned() {
    // The answer keeps nothing of the screen: its button pops whatever stands over the page.
    GetData::data().checkUserIsBanned([](bool banned) {
        if (!banned) return;
        AlertView_Alert* alert = AlertView_Alert::alertWithTitle(QStringLiteral("温馨提示"), kBannedText);
        // A touch beside the alert does not dismiss it, so leaving goes through the button, which
        // returns to ZeltaSound_VC.
        alert->setAutoHideWhenTouchOutside(false);
        alert->setConfirmHandler([] {
            if (platform::NavigationController* nav = BaseViewController::rootNavController())
                PNNavigationController::popToViewControllerByClass<ZeltaSound_VC>(nav, true);
        });
    });
}

// --- Appearing ---

void TagMap_ViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    // Set on each appearance because the handler is shared between screens.
    TagManagerHandler::shared().setIndustryId(industryId_, GetData::data().myUid());
    // The one result block goes to the screen on top: taken again after a screen pushed over
    // this one (a person's footprint map, say) set its own.
    PNLocationHelper::shareInstance().setDidGetLocation(platform::guard(this, [this](const PNLocationPtr& result) {
        didUpdateLocation(result);
    }));
    PNLocationHelper::shareInstance().startLocation();
}

void TagMap_ViewController::viewWillDisappear(bool animated) { BaseViewController::viewWillDisappear(animated); }

// The city and the coordinates may come separately: a result without a city keeps the earlier
// currCity_, and one without a fix leaves the map where it is.
void TagMap_ViewController::didUpdateLocation(const PNLocationPtr& result) {
    const PNLocationPtr location = PNLocationHelper::validLocation(result);
    if (location->city) currCity_ = *location->city;
    // No city at all (nothing located, stored or in the profile) is no position: sending it
    // would move the user to 0, 0 on the server.
    if (currCity_ && currCity_->cityId >= 1)
        GetData::data().sendMyLocationToServer(currCity_->lat, currCity_->lng, currCity_->cityId, currCity_->name);
    if (mapView_ && location->location) {
        const QGeoCoordinate fix = location->location->coordinate();
        mapView_->setUserLocation(fix);
        mapView_->setRegion(fix, kFixSpan, kFixSpan);
    }
    // Runs after currCity_ is updated, since the city is part of the search. If neither city nor
    // tags changed, lastKey_ stops the request.
    _updateUserListByTagView(_tagViewForCurrent());
}

// The answer arrives through the block set in viewWillAppear and so takes the path of
// didUpdateLocation.
void TagMap_ViewController::clickLocationBtn() { PNLocationHelper::shareInstance().startLocation(); }

// --- The search ---

TagMap_TagView* TagMap_ViewController::_tagViewForCurrent() const {
    if (!tabPageBar_) return nullptr;
    const qint64 i = tabPageBar_->selectedIndex();
    // The range test also covers a bar with nothing selected and the refresh item, which has no
    // panel.
    return i >= 0 && i < panels_.size() ? panels_[i] : nullptr;
}

// 0 stands for no current panel.
qint64 TagMap_ViewController::_tagTypeForCurrent() const {
    TagMap_TagView* panel = _tagViewForCurrent();
    return panel ? panel->tagType() : 0;
}

// Returns copies, so a list screen or a pop-up keeps the tags it was opened with even if chips
// change later.
QList<HobbyAndInterestModelBase> TagMap_ViewController::_searchedTagModels() const {
    QList<HobbyAndInterestModelBase> out;
    if (TagMap_TagView* panel = _tagViewForCurrent())
        for (TagButton* chip : panel->selectedItems())
            if (chip->model()) out << *chip->model();
    return out;
}

// Entry for automatic updates: sets the discussion button, then searches with nobody left out.
// Panels in the background report their lists here too, and those are ignored.
void TagMap_ViewController::_updateUserListByTagView(TagMap_TagView* panel) {
    if (!panel || panel->tagType() != _tagTypeForCurrent()) return;
    // Hidden only when no tag is checked and the screen was not opened for Industry, whose
    // discussion can be entered without a tag.
    if (discussBtn_) discussBtn_->setVisible(!(panel->selectedItems().isEmpty() && tagType_ != tagTypeValue(TagType::Industry)));
    if (panel->tagType() == tagTypeValue(TagType::ZeltaAnswer) && TagManagerHandler::isZeltaExpertByOwn()) {
        // Leaving the previous tab emptied the map. If lastKey_ still held that tab's search,
        // going back would count as a repeat and the map would stay empty.
        lastKey_.reset();  // an expert is not shown the askers
        return;
    }
    // Guarded against the screen's end; the answer is moved to the main thread below because
    // drawing touches widgets.
    auto draw = platform::guard(this, [this](const QList<std::shared_ptr<CD_User>>& users) { _drawPointOnMapWithUsers(users); });
    _updateUserListByTagView(panel, {}, [draw](const QList<std::shared_ptr<CD_User>>& users) {
        platform::runOnMain([draw, users] { draw(users); });
    });
}

// The search itself, also used by the refresh. With no chip checked it still goes out, with an
// empty list of names.
void TagMap_ViewController::_updateUserListByTagView(TagMap_TagView* panel, const QStringList& existUserUids,
                                                     UsersBlock callback) {
    if (!panel) return;
    if (panel->tagType() == tagTypeValue(TagType::ZeltaAnswer) && TagManagerHandler::isZeltaExpertByOwn()) return;
    if (panel->tagType() != _tagTypeForCurrent()) return;
    QStringList names;
    for (TagButton* chip : panel->selectedItems())
        if (chip->model()) names << chip->model()->strTagName;
    if (!currCity_ || currCity_->cityId == 0) {
        // Without a city nothing can be searched, so old marks are cleared and the result line is
        // brought up to date.
        _drawPointOnMapWithUsers({});
        return;
    }
    const LastUpdateUserListData key{names, QString::number(currCity_->cityId), panel->tagType()};
    // The same tags, city and type as last time: the marks on the map already answer it, or the
    // request is still running.
    if (!forceUpdate_ && lastKey_ && *lastKey_ == key) return;
    // The flag serves for one search; left on, it would turn off the repeat test for good.
    forceUpdate_ = false;
    // Stored before the request is sent, so a second trigger during the wait does not send it
    // again.
    lastKey_ = key;
    HobbyAndIntrestDelegate* logic = panel->tagLogic();
    // People are searched by the kind paired with the tab's type; 0 means there is no such kind.
    const qint64 kind = TagMapRules::searchedKind(panel->tagType());
    if (!logic || kind == 0) return;
    const QStringList leftOut = TagMapRules::passesShownUids(panel->tagType()) ? existUserUids : QStringList();
    logic->getUserListByTagName(
        kind, names, TagMapRules::kUserCount, key.cityId, leftOut, isVolunteerMode_,
        [callback](const HobbyAndIntrestBaseLogic::UserListResult& result) {
            if (callback) callback(result.opt_users);
        },
        // Refused or unanswered: the same search may go out again.
        platform::guard(this, [this, key] {
            // Compared first, because a newer search may have replaced the key meanwhile and its
            // entry must not be undone by an older failure.
            if (this->lastKey_ && *this->lastKey_ == key) this->lastKey_.reset();
        }));
}

void TagMap_ViewController::_onTabBarItemRefresh() {
    QStringList shown;
    // People already shown are left out once there are at least kRefreshLeavesOutFrom of them;
    // below that the full search is repeated.
    if (userList_.size() >= TagMapRules::kRefreshLeavesOutFrom)
        for (const auto& u : userList_) shown << u->uid();
    // Tags, city and type are usually unchanged on a refresh, so without this the repeat test
    // would drop it.
    forceUpdate_ = true;
    _updateUserListByTagView(_tagViewForCurrent(), shown, platform::guard(this, [this](const QList<std::shared_ptr<CD_User>>& users) {
        _drawPointOnMapWithUsers(users);
        AlertView_Alert::alertWithTitle(QStringLiteral("温馨提示"), kRefreshedText);
    }));
}

void TagMap_ViewController::_drawPointOnMapWithUsers(const QList<std::shared_ptr<CD_User>>& users) {
    // An answer past the bound both sides hold is taken only that far.
    const QList<std::shared_ptr<CD_User>> incoming = users;  // may be userList_ itself
    userList_.clear();
    for (const auto& u : incoming) {
        if (userList_.size() >= FieldLimits::kTagSearchUsers) break;
        // Null entries are dropped here because the grouping dereferences each person.
        if (u) userList_ << u;
    }
    drawn_ = true;
    if (mapView_) mapView_->removeAllAnnotations();
    pointAnnotations_.clear();
    tmpArrData_.clear();
    caculationPointsRelation(userList_);
    // The count in the line is that of the people kept, after the limit and the null test.
    if (TagMap_TagView* panel = _tagViewForCurrent()) {
        const QString line = TagMapRules::resultLine(panel->tagType(), panel->selectedItems().size(), userList_.size(),
                                                     panel->remindLbl() ? panel->remindLbl()->text() : QString());
        if (panel->remindLbl()) panel->remindLbl()->setText(line);
    }
}

// Projects the people to points on the map view and makes one mark per group of neighbours.
// Distances in points depend on the zoom, so the result holds for the current zoom alone.
void TagMap_ViewController::caculationPointsRelation(const QList<std::shared_ptr<CD_User>>& users) {
    if (mapView_) mapView_->removeAllAnnotations();
    pointAnnotations_.clear();
    tmpArrData_.clear();
    if (users.isEmpty() || !mapView_) return;
    QList<QPointF> points;
    for (const auto& person : users) {
        // A person who led a group at an earlier zoom still carries its members, so they are
        // cleared before grouping anew.
        person->setUsers({});
        person->setMapPoint(mapView_->pointForCoordinate(FriendMap_ViewController::positionOf(*person)));
        // One point per person in the same order: the indices that come back from the grouping are
        // used on `users`.
        points << person->mapPoint();
    }
    const qint64 tab = _tagTypeForCurrent();
    for (const MapGrouping::Group& g : MapGrouping::group(points)) {
        const auto& leader = users[g.leader];
        QList<std::shared_ptr<CD_User>> members;
        for (int i : g.members) members << users[i];
        // The leader carries the group's members; the pop-up reads them back from here.
        leader->setUsers(members);
        tmpArrData_ << leader;
        TagMap_MapPointAnnotation mark;
        mark.user = leader;
        mark.coordinate = FriendMap_ViewController::positionOf(*leader);
        mark.imageName = TagMapRules::markImageName(members.size(), leader->is_volunteer(), isVolunteerMode_, tab);
        platform::MapCanvas::Annotation a;
        a.coordinate = mark.coordinate;
        a.image = platform::Images::named(mark.imageName).toImage();
        // Moves the image up from its centre: one 40 high gets 5 - 20 = -15, which leaves its
        // lower edge 5 past the coordinate.
        a.centerOffset = QPointF(0, 5 - a.image.height() / 2.0);
        a.z = 1;
        // Read before the append below, so it is this mark's index. Annotations and
        // pointAnnotations_ must grow together, as a tapped index is looked up in the latter.
        a.model = int(pointAnnotations_.size());
        mapView_->addAnnotation(a);
        pointAnnotations_ << mark;
    }
}

// --- Map events ---

void TagMap_ViewController::regionWillChange() {
    // Keeps the zoom from before the movement for regionDidChange to compare with.
    if (mapView_) mapZoomLevel_ = float(mapView_->zoomLevel());
}

void TagMap_ViewController::regionDidChange() {
    if (!mapView_ || float(mapView_->zoomLevel()) == float(mapZoomLevel_)) return;  // a pan keeps the groups
    // Each further zoom restarts the delay, so a series of steps ends in one redraw.
    if (regroup_) regroup_->invalidate();
    regroup_ = platform::runOnMainAfter(kRegroupDelayMs, platform::guard(this, [this] {
        // userList_ is read when the timer fires, so people who arrived during the delay are
        // included.
        _drawPointOnMapWithUsers(userList_);
    }));
}

void TagMap_ViewController::didSelectAnnotationView(int index) {
    if (index < 0 || index >= pointAnnotations_.size()) return;
    // The selection is dropped at once, so the same mark can be tapped again after the pop-up
    // closes.
    if (mapView_) mapView_->selectAnnotation(-1);
    // One pop-up at a time.
    if (popupCover_) return;
    QWidget* window = view()->window();
    auto* cover = new platform::Button(platform::Button::Type::Custom);
    cover->setGeometry(window->rect());
    cover->setBackgroundColor(QColor(0, 0, 0, int(0.3 * 255)));
    // The cover fills the window behind the list, so a tap beside the list closes the pop-up.
    cover->onTouchUpInside(platform::guard(this, [this] {
        _onPaoPaoButtonClickEvent();
    }));
    const auto group = pointAnnotations_[index].user->users();
    const double w = window->width() - 30;
    const double h = TagMapRules::popupHeight(group.size());
    // Centred in the window with 15 free at each side: in a window 390 wide, w is 360 and x is 195
    // - 180 = 15. The cover is the list's parent, so deleting the cover removes both.
    auto* list = new TagMap_PersonListView(QRectF(window->width() / 2.0 - w / 2, window->height() / 2.0 - h / 2, w, h), cover);
    list->setUsers(group);
    list->setSearchedTagModels(_searchedTagModels());
    list->setTagType(_tagTypeForCurrent());
    list->setIsVolunteer(isVolunteerMode_);
    list->reloadData();
    list->show();
    // Held weakly because the cover may already be deleted when the list calls back.
    QPointer<QWidget> heldCover(cover);
    list->setCallback([heldCover](TagMap_PersonListView*) {
        if (heldCover) heldCover->deleteLater();
    });
    popupCover_ = cover;
    popupList_ = list;
    addScreenOverlay(cover);  // the screen's own: it goes with the screen
}

void TagMap_ViewController::_onPaoPaoButtonClickEvent() {
    if (popupCover_) popupCover_->deleteLater();
    // Cleared now, since deleteLater takes effect later and a remaining pointer would block the
    // next pop-up.
    popupCover_.clear();
}

// --- Tabs and panels ---

void TagMap_ViewController::PNTabBarDidSelectItem(PNTabBar*, PNTabBarItem* item) {
    // The refresh item is not a PNPageTabBarItem, so the cast gives null and nothing is searched.
    auto* pageItem = qobject_cast<PNPageTabBarItem*>(item);
    auto* panel = pageItem ? qobject_cast<TagMap_TagView*>(pageItem->contentView()) : nullptr;
    if (!panel) return;
    // A panel without its list yet is skipped; it reports through tagViewDidUpdatedata when the
    // list is in, and the search starts there.
    if (panel->loaded()) _updateUserListByTagView(panel);
    if (panel->tagType() == tagTypeValue(TagType::ZeltaAnswer) && !panel->tagModels().isEmpty()) showExpertHint(true);
}

void TagMap_ViewController::PNTabBarDidDeselectItem(PNTabBar*, PNTabBarItem* item) {
    auto* pageItem = qobject_cast<PNPageTabBarItem*>(item);
    auto* panel = pageItem ? qobject_cast<TagMap_TagView*>(pageItem->contentView()) : nullptr;
    if (!panel) return;
    // Marks and people of the tab being left are dropped together, so neither the list button nor
    // a regroup can bring them into the next tab.
    if (mapView_) mapView_->removeAllAnnotations();
    pointAnnotations_.clear();
    userList_.clear();
    if (panel->tagType() == tagTypeValue(TagType::ZeltaAnswer)) showExpertHint(false);
}

// By now the panel has stored the choice and reordered its chips, so selectedItems() already
// reflects the tap.
void TagMap_ViewController::tagViewDidSelectTagButton(TagMap_TagView* panel, TagButton*) { _updateUserListByTagView(panel); }

void TagMap_ViewController::tagViewDidDeselectTagButton(TagMap_TagView* panel, TagButton*) {
    _updateUserListByTagView(panel);
}

void TagMap_ViewController::tagViewDidClickNewTagButton(TagMap_TagView*, platform::Button*) { _onTagManagerClickEvent(); }

// Called after each list a panel applies, also for tabs in the background. Hence the comparison
// with the current panel before the hint is shown.
void TagMap_ViewController::tagViewDidUpdatedata(TagMap_TagView* panel) {
    _updateUserListByTagView(panel);
    if (panel->tagType() == tagTypeValue(TagType::ZeltaAnswer) && panel == _tagViewForCurrent() && !panel->tagModels().isEmpty()) showExpertHint(true);
}

void TagMap_ViewController::tagViewDidClickUserListButton(TagMap_TagView* panel, platform::Button*) {
    if (userList_.isEmpty()) {
        ShareMethods::showAlertBy(kNobodyText);
        return;
    }
    auto* list = new TagMap_PersonListVC;
    list->setSearchedTagModels(_searchedTagModels());
    list->setUsers(userList_);
    list->setTagType(_tagTypeForCurrent());
    list->setIsVolunteer(isVolunteerMode_);
    // The list screen repeats the result line exactly as the panel shows it at this moment.
    list->setRemindStr(panel && panel->remindLbl() ? panel->remindLbl()->text() : QString());
    pushViewController(list, true);
}

// Built at the first call and reused afterwards. The box is 20 wider than the text's limit and 50
// higher than the text: in a view 390 wide, box 310 and text at most 290.
QWidget* TagMap_ViewController::expertHint() {
    if (alertZeltaExpertView_) return alertZeltaExpertView_;
    const double boxWidth = viewWidth() - 80;
    QFont font;
    font.setPixelSize(18);
    QLabel* label = PNLabel::labelWithText(kExpertHintText, font, viewWidth() - 100);
    auto* box = new QWidget(view());
    box->setObjectName(QStringLiteral("tagMapExpertHint"));
    box->setStyleSheet(QStringLiteral("#tagMapExpertHint { background: white; border: 1px solid rgba(128,128,128,153); "
                                      "border-radius: 3px; }"));
    box->resize(int(boxWidth), label->height() + 50);
    label->setParent(box);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, PNString::color(QStringLiteral("666666")));
    label->setPalette(pal);
    label->move(int(boxWidth / 2 - label->width() / 2.0), 25);
    label->show();
    box->move(int(viewWidth() / 2 - boxWidth / 2), int(viewHeight() / 2 - box->height() / 2.0));
    box->show();
    // Stored before placeOverTabBar, which moves the hint from the centre to below the tab bar
    // when the user is an expert and the screen was opened for a Zelta type.
    alertZeltaExpertView_ = box;
    placeOverTabBar();
    return box;
}

void TagMap_ViewController::showExpertHint(bool shown) {
    // Hiding a hint that was never built must not build it.
    if (!shown && !alertZeltaExpertView_) return;
    expertHint()->setVisible(shown);
    // Needed because placeOverTabBar raises the tab bar.
    if (shown) alertZeltaExpertView_->raise();
}

// --- Menu ---

AlertActions TagMap_ViewController::menuActions() {
    // Chooses the entries when the menu is made; the actions ask for the tab's type again when
    // they run.
    const qint64 t = _tagTypeForCurrent();
    const auto manage = [this] { _onTagManagerClickEvent(); };
    const auto disturb = [this] {
        // Volunteer mode has its own settings screen, which takes no tag type.
        if (isVolunteerMode_) {
            pushViewController(new TagVolunteer_ViewController, true);
        } else {
            auto* screen = new TagDisturb_ViewController;
            screen->setTagType(_tagTypeForCurrent());
            pushViewController(screen, true);
        }
    };
    AlertActions items;
    // Type 6 has no disturb entry. Type 7 has one, and the remaining types differ from it in the
    // first entry's title.
    if (t == 6)
        items = {{kMyTagsItem, manage}};
    else if (t == 7)
        items = {{kMyTagsItem, manage}, {kDisturbItem, disturb}};
    else
        items = {{kTagManageItem, manage}, {kDisturbItem, disturb}};
    // Listed once the screen of one's reviews is there.
    if (TagMapSeams::shared().myReviewsScreen) {
        items.append({kMyReviewsItem, [this] {
                          // Tested again at the tap, since the hook may have been removed while
                          // the menu was open. The hook may also return null, and then no screen
                          // is pushed.
                          if (!TagMapSeams::shared().myReviewsScreen) return;
                          if (platform::ViewController* reviews =
                                  TagMapSeams::shared().myReviewsScreen(
                                      _tagTypeForCurrent(), tagTypes_, isVolunteerMode_))
                              pushViewController(reviews, true);
                      }});
    }
    return items;
}

// Taken from the same actions the menu shows, so the texts cannot drift from them.
QStringList TagMap_ViewController::menuItems() { return alertActionTexts(menuActions()); }

void TagMap_ViewController::_onMenuButtonClick() {
    AlertView_Choose::alertWithTitle(kMenuTitle, menuActions(), this);
}

void TagMap_ViewController::_onTagManagerClickEvent() {
    auto* manager = new TagManager_ViewController;
    manager->setTagType(_tagTypeForCurrent());
    manager->setTagTypes(tagTypes_);
    manager->setIsVolunteerMode(isVolunteerMode_);
    // Tags may have been edited there, so on the way back the panels read the stored lists again.
    manager->setBackCallback(platform::guard(this, [this](BaseViewController*) {
        _updateTagFromLocal();
    }));
    pushViewController(manager, navigationItem()->title() + QStringLiteral("标签管理"));
}

void TagMap_ViewController::_updateTagFromLocal() {
    // Covers the tabs in the background as well, because the manager was given all of tagTypes_.
    // Panels not built yet return early, and of the rest only the current one leads to a search.
    for (TagMap_TagView* panel : panels_) panel->updateTagsFromLocal();
}

// --- Hot chat ---

bool TagMap_ViewController::_isCurrentDiscussionModel(const QList<HobbyAndInterestModelBase>& records) const {
    const TagMapSeams& seams = TagMapSeams::shared();
    // True means the chat may be entered without asking. That includes the cases where no hook is
    // set or there is no current group to leave.
    if (!seams.currentDiscussionGroup) return true;
    const auto group = seams.currentDiscussionGroup(_tagTypeForCurrent());
    if (!group) return true;
    if (!currCity_ || group->strCityId != QString::number(currCity_->cityId)) return false;
    // Equal sizes plus each name being present makes the order irrelevant: a group with A, B
    // matches the choice B, A but not A alone.
    if (group->arrTagNames.size() != records.size()) return false;
    for (const auto& r : records)
        if (!group->arrTagNames.contains(r.strTagName)) return false;
    return true;
}

void TagMap_ViewController::_handleClickDiscussButton() {
    const QList<HobbyAndInterestModelBase> records = _searchedTagModels();
    // A screen opened for Industry may go on with an empty tag list; the others need at least one
    // tag.
    if (tagType_ != tagTypeValue(TagType::Industry) && records.isEmpty()) {
        ShareMethods::showAlertBy(kNoChoiceText);
        return;
    }
    QStringList tagIds;
    for (const auto& r : records) tagIds << r.strTagId;
    if (!currCity_ || currCity_->cityId == 0) {
        AlertView_Alert::alertWithTitle(QString(), kNoCityText);
        return;
    }
    // The city is copied here, so a location update while the question is open does not change
    // which chat is joined.
    const QString cityId = QString::number(currCity_->cityId);
    const QString cityName = currCity_->name;
    if (_isCurrentDiscussionModel(records)) {
        enterDiscussion(tagIds, cityId, cityName);
        return;
    }
    // Joining would leave the current group for another one, so the user is asked first.
    AlertView_Alert* confirm = AlertView_Alert::alertYesAndNoWithTitle(kSwitchChatTitle, kSwitchChatText);
    confirm->setConfirmHandler(
        [this, tagIds, cityId, cityName] { enterDiscussion(tagIds, cityId, cityName); }, this);
}

void TagMap_ViewController::enterDiscussion(const QStringList& tagIds, const QString& cityId, const QString& cityName) {
    const TagMapSeams& seams = TagMapSeams::shared();
    if (!seams.hasDiscussion()) return;
    // The answer may come after the screen has closed, and the guard drops it then. A null group
    // opens nothing.
    seams.joinDiscussionGroup(_tagTypeForCurrent(), tagIds, cityId, cityName, platform::guard(this, [this](const DiscussionModelPtr& group) {
        if (group && TagMapSeams::shared().openDiscussionChat) TagMapSeams::shared().openDiscussionChat(group);
    }));
}
