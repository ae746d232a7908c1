/*
 * Shows the people of a city on a map, merged into one marker where they lie close together on the
 * screen. A city comes from the location helper, from the user's answer about his own city or from
 * the chooser, and moving the map there leads to regionDidChangeAnimated. That method either
 * fetches or regroups: isDrawMaoDian_ false means the city's people are still to be fetched, true
 * means they were asked for. The answer arrives as a notification and fills data_ and positions_,
 * from which regroup makes the markers. currentCity_ is the user's own city, while cityID_ and
 * chooseCityLocation_ belong to the city being looked at.
 */
#include "FriendMap_ViewController.h"

#include <QtWidgets/QFrame>
#include <cmath>
#include <utility>

#include "basescreens/ShareMethods.h"
#include "ChooseCityViewController.h"
#include "FriendMapMarks.h"
#include "FriendMap_UserList_VC.h"
#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNIconCodes.h"
#include "foundation/PNStringExtension.h"
#include "features/MapAttention/Logic/MapGrouping.h"
#include "MapCallOutView.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "stores/CD_User_MapInfo.h"
#include "client/GetData/GetData.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/PNIcon.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "maps/MapCanvas.h"
#include "ui/Button.h"
#include "ui/Images.h"

namespace {

constexpr double kBoxMargin = 5;
constexpr double kLocationButtonSize = 33;

// NaN and infinities fail isfinite, and a latitude of 91 fails the range; 0, 0 passes.
bool usableCoordinate(double lat, double lng) {
    return std::isfinite(lat) && std::isfinite(lng) && std::abs(lat) <= 90 && std::abs(lng) <= 180;
}

// The same glyph is drawn twice, in the normal and the pressed colour, on a button of 45 by 45,
// the height the button box is built for.
platform::Button* glyphButton(QWidget* parent, const QString& code, double glyphSize) {
    auto* b = new platform::Button(platform::Button::Type::Custom, parent);
    b->resize(45, 45);
    b->setImage(QPixmap::fromImage(PNIcon::imageWithCodeHexColor(code, PNColor::c()->pn_iconbtn_n(), glyphSize)));
    b->setImage(QPixmap::fromImage(PNIcon::imageWithCodeHexColor(code, PNColor::c()->pn_iconbtn_p(), glyphSize)),
                platform::ControlStateFlag::Highlighted);
    return b;
}

}  // namespace

FriendMap_ViewController::FriendMap_ViewController(QObject* parent) : BaseViewController(parent) {}

// The observer's closure holds a bare `this`, so it must be gone before the controller is.
FriendMap_ViewController::~FriendMap_ViewController() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

// Drops everything from the first "市" on: "北京市" becomes "北京", a name without it stays whole.
QString FriendMap_ViewController::displayCityName(const QString& name) {
    const int cut = int(name.indexOf(QStringLiteral("市")));
    return cut < 0 ? name : name.left(cut);
}

// Missing or unusable coordinates give 0, 0 instead of dropping the person, so positions_ keeps
// one entry for each person in data_.
QGeoCoordinate FriendMap_ViewController::positionOf(const CD_User& user) {
    const auto info = user.mapInfo();
    if (!info || !usableCoordinate(info->lat(), info->lng())) return QGeoCoordinate(0, 0);
    return QGeoCoordinate(info->lat(), info->lng());
}

std::shared_ptr<CD_User> FriendMap_ViewController::myself() const {
    // The own person record, as stored now: a friend row never stands for oneself.
    return CD_UserManager::getUserByUid(GetData::data().myUid());
}

// Without an own record or map info the answer is false, as for a visible user.
bool FriendMap_ViewController::myselfHidden() const {
    const auto me = myself();
    const auto info = me ? me->mapInfo() : nullptr;
    return info && info->is_hide();
}

void FriendMap_ViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setPopInteractive(false);
    setTitle(QStringLiteral("朋友地图"));
    view()->setAutoFillBackground(true);
    QPalette pal = view()->palette();
    pal.setColor(QPalette::Window, Qt::white);
    view()->setPalette(pal);
    FriendMapMarks::installImages();
    // The zoom has to be set before the first setRegionTo, which uses it for both spans.
    mapDelta_ = kDefaultMapDelta;
    isDrawMaoDian_ = false;
    attachLeftBackButton();
    attachRightMenuButtonWithTarget([this] { _handleMapShowMore(); });
    _initMapComponents();
    _initButtonComponents();
    currentCity_ = City();

    // Answers come back here, not to the caller of the fetch, so every fetch of this kind ends in
    // getNowMapUsersList.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, GetData::kPostMapUsersListByLocation, [this](const platform::Notification& n) {
            relations_.clear();  // a new answer: relations are looked up again
            getNowMapUsersList(n.object.value<QList<std::shared_ptr<CD_User>>>());
        });
}

void FriendMap_ViewController::_initMapComponents() {
    mapView_ = new platform::MapCanvas(view());
    mapView_->setGeometry(0, 0, int(viewWidth()), int(viewHeight()));
    QList<platform::MapCanvas::Place> places;
    for (const QVariant& entry : GetData::readArrayFromBundle()) {
        // Entries that give no city or no usable coordinate are left out of the map's places.
        const auto city = GetData::cityFromListEntry(entry);
        if (city && usableCoordinate(city->lat, city->lng))
            places.append({QGeoCoordinate(city->lat, city->lng), city->name});
    }
    mapView_->setPlaces(places);
    connect(mapView_, &platform::MapCanvas::regionDidChange, this, [this] { regionDidChangeAnimated(); });
    // The index is the annotation's position on the map, which regroup keeps equal to the position
    // in friendsArray_.
    connect(mapView_, &platform::MapCanvas::annotationSelected, this, [this](int i) { didSelectAnnotationView(i); });
    mapView_->show();
}

void FriendMap_ViewController::_initButtonComponents() {
    auto* box = new QFrame(view());
    // The style sheet selects by this name, so the border and background stay on the box and do
    // not pass to the buttons in it.
    box->setObjectName(QStringLiteral("friendMapButtonBox"));
    box->setStyleSheet(QStringLiteral("#friendMapButtonBox { background: white; border: 1px solid rgba(128,128,128,153); "
                                      "border-radius: 3px; }"));
    cityBtn_ = new platform::Button(platform::Button::Type::Custom, box);
    cityBtn_->resize(57, 28);
    cityBtn_->setTitleColor(Qt::black);
    cityBtn_->onTouchUpInside([this] { _onChangeCityClickEvent(); });
    userListBtn_ = glyphButton(box, PNIconCodes::E85E, 17);
    userListBtn_->onTouchUpInside([this] { clickUserListBtn(); });
    refreshBtn_ = glyphButton(box, PNIconCodes::E85C, 20);
    refreshBtn_->onTouchUpInside([this] { clickRefreshBtn(); });
    // Laid out left to right: city at 0, list at 57, refresh at 102, so the box is 147 wide; in a
    // 375 wide view it starts at 375 - 5 - 147 = 223.
    cityBtn_->move(0, (45 - 28) / 2);
    userListBtn_->move(cityBtn_->width(), 0);
    refreshBtn_->move(userListBtn_->x() + userListBtn_->width(), 0);
    const int boxWidth = refreshBtn_->x() + refreshBtn_->width();
    box->setGeometry(int(viewWidth() - kBoxMargin - boxWidth), int(kBoxMargin), boxWidth, 45);
    box->show();

    locationBtn_ = new platform::Button(platform::Button::Type::Custom, view());
    locationBtn_->setGeometry(7, int(viewHeight() * 0.87), int(kLocationButtonSize), int(kLocationButtonSize));
    locationBtn_->setImage(platform::Images::named(QStringLiteral("map_location_on.png")));
    locationBtn_->setImage(platform::Images::named(QStringLiteral("map_location_off.png")),
                           platform::ControlStateFlag::Highlighted);
    locationBtn_->onTouchUpInside([this] { _onLocationBtnClickEvent(); });
    locationBtn_->show();
}

// Until the chooser has been opened, each appearance asks for the location. After that, coming
// back only looks for a city picked there, and without one the map stays as it is.
void FriendMap_ViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    // The one result block goes to the screen on top: taken again on coming back.
    PNLocationHelper::shareInstance().setDidGetLocation(platform::guard(this, [this](const PNLocationPtr& result) {
        didUpdateLocation(result);
    }));
    if (!chooserMade_) {
        PNLocationHelper::shareInstance().startLocation();
        return;
    }
    // Taken and reset before the check for a choice: if the user leaves the chooser without
    // picking, the next ordinary pick is not mistaken for his own city.
    const bool ownCity = std::exchange(givingOwnCity_, false);
    if (!cityVC_ || !cityVC_->chooseCity()) return;
    const City chosen = *cityVC_->chooseCity();
    // The choice is used up here; otherwise coming back from another screen would move the map to
    // that city again.
    cityVC_->setChooseCity(std::nullopt);
    if (ownCity) {
        applyOwnCity(chosen);
        return;
    }
    // An ordinary pick only changes the city looked at; currentCity_ keeps the user's own one, to
    // which the location button returns.
    chooseCityLocation_ = QGeoCoordinate(chosen.lat, chosen.lng);
    // The picked city's own id: its list name (with "市") is not what the chooser shows.
    cityID_ = chosen.cityId;
    cityBtn_->setTitle(chosen.name);
    // Cleared before the map moves, so that the region change fetches the new city's people and
    // does not merely regroup the old ones.
    isDrawMaoDian_ = false;
    setRegionTo(chooseCityLocation_);
}

void FriendMap_ViewController::setRegionTo(const QGeoCoordinate& centre) {
    if (mapView_) mapView_->setRegion(centre, mapDelta_, mapDelta_);
}

// Both a located result and a city given by hand pass through here. City ids start at 1; a lower
// one means no city is known.
void FriendMap_ViewController::didUpdateLocation(const PNLocationPtr& result) {
    const PNLocationPtr location = PNLocationHelper::validLocation(result);
    // Nothing located, stored or in the profile: the user is asked for his city rather than
    // being placed at 0, 0.
    if (location->city->cityId < 1) {
        askForOwnCity();
        return;
    }
    ShareMethods::updateCurrentCityToLocal(*location->city);
    PNGeoUserLocation user;
    // A result may carry a city without a position; the city is still shown, and the user location
    // stays unset.
    if (location->location) user.setMyLoc(*location->location);
    updateMapViewWithCity(*location->city, user);
}

void FriendMap_ViewController::askForOwnCity() {
    // Several paths can ask, so a question still open is not put a second time.
    if (askAlert_) return;
    AlertView_Alert* alert = AlertView_Alert::alertWithTitle(kNoLocationTitle, kNoLocationText, kGiveCityButton,
                                                             QStringLiteral("取消"));
    askAlert_ = alert;
    alert->setConfirmHandler([this] { _onGiveOwnCityClickEvent(); }, this);
}

void FriendMap_ViewController::_onGiveOwnCityClickEvent() {
    _onChangeCityClickEvent();
    // Marks the next return from the chooser as the answer about the own city; viewWillAppear
    // reads and clears it.
    givingOwnCity_ = true;
}

// Presents the picked city as if it had been located, with the city's coordinate as the user's
// position, so it is stored, sent and shown by the same steps.
void FriendMap_ViewController::applyOwnCity(const City& city) {
    ShareMethods::updateCurrentCityToLocal(city);
    // getCityFromList keeps a city whose id is 1 or more, so without this reset the stored new
    // city would not be read.
    currentCity_ = City();  // the given city becomes the user's own
    isDrawMaoDian_ = false;
    auto given = std::make_shared<PNLocation>();
    given->city = city;
    QGeoPositionInfo at;
    at.setCoordinate(QGeoCoordinate(city.lat, city.lng));
    given->location = at;
    didUpdateLocation(given);
}

void FriendMap_ViewController::updateMapViewWithCity(const City& city, const PNGeoUserLocation& userLocation) {
    cityID_ = city.cityId;
    const QString name = displayCityName(city.name);
    if (cityBtn_) cityBtn_->setTitle(name);
    setCityToList(city.cityId, name, float(city.lat), float(city.lng));
    // The centre is read from currentCity_, not from the argument, so setCityToList has to run
    // first.
    chooseCityLocation_ = QGeoCoordinate(currentCity_.lat, currentCity_.lng);
    // A user who has hidden himself sends no position.
    if (!myselfHidden())
        GetData::data().sendMyLocationToServer(chooseCityLocation_.latitude(), chooseCityLocation_.longitude(), cityID_,
                                               name);
    setRegionTo(chooseCityLocation_);
    // If setRegionTo has already led to a fetch, the flag is true by now and no second one is
    // sent.
    if (!isDrawMaoDian_) regionDidChangeAnimated();  // the map was already there: no change told
    const QGeoCoordinate mine = userLocation.location().coordinate();
    // An invalid coordinate is passed as no value, so no user position is set on the map.
    if (mapView_) mapView_->setUserLocation(mine.isValid() ? std::optional<QGeoCoordinate>(mine) : std::nullopt);
}

void FriendMap_ViewController::setCityToList(qint64 cityId, const QString& cityName, float lat, float lng) {
    auto& defaults = platform::UserDefaults::standard();
    defaults.setObject(QVariantMap{{QStringLiteral("CityID"), cityId},
                                   {QStringLiteral("CityName"), cityName},
                                   {QStringLiteral("Latitude"), double(lat)},
                                   {QStringLiteral("Longitude"), double(lng)},
                                   {QStringLiteral("mapDelta"), double(mapDelta_)}},
                       ShareMethods::currentCityKey());
    defaults.synchronize();
    // Read back only when the id differs from the city held; the values must be in the defaults
    // before this.
    if (currentCity_.cityId != cityId) getCityFromList();
}

bool FriendMap_ViewController::getCityFromList() {
    if (currentCity_.cityId >= 1) return true;
    // With nothing stored, currentCity_ stays the empty city.
    if (platform::UserDefaults::standard().contains(ShareMethods::currentCityKey())) currentCity_ = ShareMethods::currentCityFromLocal();
    return true;
}

// Tells whether an own city with coordinates is known; the location service itself is not asked. A
// city at 0, 0 counts as unknown, and then the user is also asked for his city, so a caller just
// stops on false.
bool FriendMap_ViewController::GPSOpenOrNot() {
    if (currentCity_.lat != 0 || currentCity_.lng != 0) return true;
    askForOwnCity();
    return false;
}

// After a change of city the first region change fetches; later pans and zooms only regroup the
// people already held. With no city yet it falls through to regroup, which ends early while data_
// is empty.
void FriendMap_ViewController::regionDidChangeAnimated() {
    // The one fetch waits for a city: a drag or zoom before the first fix has none to ask for.
    if (!isDrawMaoDian_ && cityID_ >= 1) {
        // Set before the request, so further changes while the answer is on its way do not fetch
        // again.
        isDrawMaoDian_ = true;
        GetData::data().getMapUsersListByLocation(mapDelta_, cityID_);
        return;
    }
    // Remembers the user's zoom, which setRegionTo then keeps when it moves to another city.
    if (mapView_) mapDelta_ = float(mapView_->latitudeSpan());
    regroup();
}

void FriendMap_ViewController::getNowMapUsersList(const QList<std::shared_ptr<CD_User>>& users) {
    if (!mapView_) return;
    data_.clear();
    positions_.clear();
    for (const auto& u : users) {
        // A null person is skipped in both lists together, so that index i means the same person
        // in data_ and positions_.
        if (!u) continue;
        data_.append(u);
        positions_.append(positionOf(*u));
    }
    regroup();
}

// Rebuilds all markers from data_. Grouping works on screen points, which change with the zoom, so
// groups cannot be carried over from one region to the next.
void FriendMap_ViewController::regroup() {
    if (!mapView_) return;
    mapView_->removeAllAnnotations();
    locationsArray_.clear();
    friendsArray_.clear();
    if (data_.isEmpty()) return;
    QList<QPointF> points;
    points.reserve(data_.size());
    for (qsizetype i = 0; i < data_.size(); ++i) {
        // A leader of the last grouping may be a plain member now, so every old member list is
        // emptied before new ones are set.
        data_[i]->setUsers({});
        data_[i]->setMapPoint(mapView_->pointForCoordinate(positions_[i]));
        points.append(data_[i]->mapPoint());
    }
    // One point was added per person, so the indices in a group are indices into data_ and
    // positions_ as well.
    for (const MapGrouping::Group& g : MapGrouping::group(points)) {
        const auto& leader = data_[g.leader];
        QList<std::shared_ptr<CD_User>> members;
        for (int i : g.members) members.append(data_[i]);
        leader->setUsers(members);
        // friendsArray_, locationsArray_ and the map's annotations each get one entry per group,
        // in the same order; didSelectAnnotationView relies on it.
        friendsArray_.append(leader);
        TDPointAnnotation mark;
        mark.coordinate = positions_[g.leader];
        mark.uid = leader->uid();
        // Tests only whether the record carries a value: one that is present but false also sets
        // the mark.
        mark.is_volunteer = leader->value(CD_User::f_is_volunteer).isValid();
        mark.is_org = leader->value(CD_User::f_is_org).isValid();
        mark.usersCount = members.size();
        mark.imageName = FriendMapMarks::markerImageName(mark.usersCount, relationFor(*leader));
        platform::MapCanvas::Annotation a;
        a.coordinate = mark.coordinate;
        if (!mark.imageName.isEmpty()) a.image = FriendMapMarks::markerImage(mark.imageName);
        a.centerOffset = QPointF(0, -kMarkerRaise);
        a.z = 1;
        // Taken before the append below, so it is this mark's own index: 0 for the first group.
        a.model = int(locationsArray_.size());
        mapView_->addAnnotation(a);
        locationsArray_.append(mark);
    }
}

// Regrouping happens on every pan, so a relation is worked out once per uid and kept until the
// next answer clears the cache.
FriendMapMarks::Relation FriendMap_ViewController::relationFor(const CD_User& user) {
    const auto found = relations_.constFind(user.uid());
    if (found != relations_.cend()) return *found;
    return *relations_.insert(user.uid(), FriendMapMarks::relationOf(user));
}

// Ignores an index outside the current groups, and any tap while a call-out is still visible.
void FriendMap_ViewController::didSelectAnnotationView(int index) {
    if (index < 0 || index >= friendsArray_.size() || (callOut_ && callOut_->isVisible())) return;
    callOut_ = new MapCallOutView(QRectF(0, 0, viewWidth(), viewHeight()), friendsArray_[index], view());
    callOut_->callback = platform::guard(this, [this] {
        // Clears the map's selection when the call-out reports back; should -1 come in as a
        // selection, the range check above turns it away.
        if (mapView_) mapView_->selectAnnotation(-1);
    });
}

AlertActions FriendMap_ViewController::menuActions() {
    // Read once for both the item's text and its action, so the action does what the text says
    // even if the record changes while the menu is open.
    const bool show = myselfHidden();
    const auto showOrHide = [this, show] {
        // The request carries the own city's coordinates, so without them the user is asked for
        // his city and nothing is sent.
        if (!GPSOpenOrNot()) return;
        GetData::data().showOrHideMyLocationBy(show, currentCity_.lat, currentCity_.lng,
                                               currentCity_.cityId, currentCity_.name);
    };
    return {
        {show ? kShowMyselfItem : kHideMyselfItem, showOrHide},
        {kColourLegendItem, [this] { pushViewController(new ColorExplainViewController, true); }}};
}

QStringList FriendMap_ViewController::menuItems() { return alertActionTexts(menuActions()); }

AlertView_Choose* FriendMap_ViewController::_handleMapShowMore() {
    return AlertView_Choose::alertWithTitle(QStringLiteral("更多"), menuActions(), this);
}

void FriendMap_ViewController::_onChangeCityClickEvent() {
    // The chooser is made once and used again; viewWillAppear reads the picked city from it after
    // it has closed.
    if (!cityVC_) cityVC_ = new ChooseCityViewController;
    chooserMade_ = true;
    pushViewController(cityVC_, true);
}

void FriendMap_ViewController::clickUserListBtn() {
    auto* list = new FriendMap_UserList_VC;
    // The list gets its own copy of the people held now, including those without a usable
    // position; a later answer does not change an open list.
    list->setUsers(data_);
    pushViewController(list, true);
}

void FriendMap_ViewController::clickRefreshBtn() {
    // With the flag cleared, the next region change asks the server again for the city looked at.
    isDrawMaoDian_ = false;
    setRegionTo(chooseCityLocation_);
}

// Goes back to the user's own city as already known and starts no new locating. Id, title and
// centre change together, so the next fetch asks for the city that is shown.
void FriendMap_ViewController::_onLocationBtnClickEvent() {
    if (!GPSOpenOrNot()) return;
    cityID_ = currentCity_.cityId;
    cityBtn_->setTitle(currentCity_.name);
    chooseCityLocation_ = QGeoCoordinate(currentCity_.lat, currentCity_.lng);
    isDrawMaoDian_ = false;
    setRegionTo(chooseCityLocation_);
}
