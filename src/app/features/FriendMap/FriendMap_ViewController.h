#pragma once
// "朋友地图": the people of one city on the map, the user's own city from the one-shot location
// or one picked in the chooser. Up to 150 people of the city are asked for once per re-centring
// by the screen; pans and zooms regroup them locally. People close together on screen share a
// marker; a single person's marker tells his relation to the user. A marker opens the list of
// its people; the menu shows or hides the user and opens the legend; a button lists everyone.
// While the user is shown, his position and city are reported with each location result.
#include <QtCore/QPointer>
#include <QtPositioning/QGeoCoordinate>
#include <memory>

#include "ChooseCityViewController.h"
#include "FriendMapMarks.h"
#include "MapCallOutView.h"
#include "PNLocationHelper.h"
#include "basescreens/BaseViewController.h"
#include "features/MapAttention/PNMapMarks.h"
#include "foundation/City.h"
#include "uikit/AlertAction.h"

class AlertView_Choose;
class CD_User;
namespace platform {
class Button;
class MapCanvas;
}

// One marker: the leader's position and marks, and the size of his group.
struct TDPointAnnotation {
    QGeoCoordinate coordinate;
    QString uid;
    bool is_volunteer = false;
    bool is_org = false;
    qint64 usersCount = 1;
    QString imageName;  // empty: no image
};

class FriendMap_ViewController : public BaseViewController {
    Q_OBJECT
public:
    static constexpr float kDefaultMapDelta = 0.1f;
    static constexpr double kMarkerRaise = 25;
    static inline const QString kShowMyselfItem = QStringLiteral("我要显身");
    static inline const QString kHideMyselfItem = QStringLiteral("我要隐身");
    static inline const QString kColourLegendItem = QStringLiteral("颜色说明");
    // Without a position (no location service on this desktop, nothing stored): the user gives
    // his city in the chooser, and it stands for his position on every map.
    static inline const QString kNoLocationTitle = QStringLiteral("没有获取到您的位置");
    static inline const QString kNoLocationText =
        QStringLiteral("本机没有可用的定位服务。请点“选择城市”选择您所在的城市，地图将以它作为您的位置。");
    static inline const QString kGiveCityButton = QStringLiteral("选择城市");

    explicit FriendMap_ViewController(QObject* parent = nullptr);
    ~FriendMap_ViewController() override;

    // Handlers.
    void didUpdateLocation(const PNLocationPtr& result);
    void getNowMapUsersList(const QList<std::shared_ptr<CD_User>>& users);
    // Centres on the city; the user's own mark goes where the user-location object says.
    void updateMapViewWithCity(const City& city, const PNGeoUserLocation& userLocation);
    void setCityToList(qint64 cityId, const QString& cityName, float lat, float lng);
    bool getCityFromList();
    bool GPSOpenOrNot();
    // The city name as shown and reported: cut before its first "市".
    static QString displayCityName(const QString& name);
    // A person's map-info position; (0, 0) for none or one out of range.
    static QGeoCoordinate positionOf(const CD_User& user);

    // Buttons and menu.
    void _onChangeCityClickEvent();
    void clickUserListBtn();
    void clickRefreshBtn();
    void _onLocationBtnClickEvent();
    // Opens the chooser for the user's own city (the no-position alert's button).
    void _onGiveOwnCityClickEvent();
    AlertView_Choose* _handleMapShowMore();
    // The menu's entries as they are when it opens, and their texts.
    AlertActions menuActions();
    QStringList menuItems();

    // Map events.
    void regionDidChangeAnimated();
    void didSelectAnnotationView(int index);

    // State, for the tests and the driver.
    platform::MapCanvas* mapView() const { return mapView_; }
    platform::Button* cityBtn() const { return cityBtn_; }
    platform::Button* userListBtn() const { return userListBtn_; }
    platform::Button* refreshBtn() const { return refreshBtn_; }
    platform::Button* locationBtn() const { return locationBtn_; }
    ChooseCityViewController* cityVC() const { return cityVC_; }
    MapCallOutView* callOutView() const { return callOut_; }
    const City& currentCity() const { return currentCity_; }
    qint64 cityID() const { return cityID_; }
    float mapDelta() const { return mapDelta_; }
    bool isDrawMaoDian() const { return isDrawMaoDian_; }
    QGeoCoordinate chooseCityLocation() const { return chooseCityLocation_; }
    const QList<std::shared_ptr<CD_User>>& data() const { return data_; }
    const QList<std::shared_ptr<CD_User>>& friendsArray() const { return friendsArray_; }
    const QList<TDPointAnnotation>& locationsArray() const { return locationsArray_; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void _initMapComponents();
    void _initButtonComponents();
    std::shared_ptr<CD_User> myself() const;
    bool myselfHidden() const;
    void setRegionTo(const QGeoCoordinate& centre);
    // A person's relation, looked up once per received list: pans and zooms only regroup.
    FriendMapMarks::Relation relationFor(const CD_User& user);
    // Groups the shown people for the map's region as it is now: pans and zooms only regroup,
    // with the positions read when the list came.
    void regroup();
    // The no-position alert, once at a time.
    void askForOwnCity();
    // The city the user gave: stored as the current city and applied as a location result.
    void applyOwnCity(const City& city);

    platform::MapCanvas* mapView_ = nullptr;
    platform::Button* cityBtn_ = nullptr;
    platform::Button* userListBtn_ = nullptr;
    platform::Button* refreshBtn_ = nullptr;
    platform::Button* locationBtn_ = nullptr;
    // Popped screens go with their pop, so the chooser is made again after each visit; that
    // one was made at all is what the screen remembers.
    QPointer<ChooseCityViewController> cityVC_;
    bool chooserMade_ = false;
    bool givingOwnCity_ = false;  // the chooser on screen picks the user's own city
    QPointer<QObject> askAlert_;
    QPointer<MapCallOutView> callOut_;
    City currentCity_;
    QGeoCoordinate chooseCityLocation_{0, 0};
    qint64 cityID_ = 0;
    float mapDelta_ = kDefaultMapDelta;
    QList<std::shared_ptr<CD_User>> data_;
    QList<QGeoCoordinate> positions_;  // data_'s map-info positions, in its order
    QList<std::shared_ptr<CD_User>> friendsArray_;
    QList<TDPointAnnotation> locationsArray_;
    bool isDrawMaoDian_ = false;
    QHash<QString, FriendMapMarks::Relation> relations_;
};
