#include "MapAttentionViewController.h"

#include <QtCore/QRandomGenerator>
#include <QtWidgets/QLabel>
#include <cmath>

#include "basescreens/ShareMethods.h"
#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNIconCodes.h"
#include "foundation/RtData.h"
#include "foundation/City.h"
#include "Logic/MapAttentionSettingModel.h"
#include "MapAttentionImages.h"
#include "MapAttentionManagerViewController.h"
#include "MapAttentionSettingViewController.h"
#include "PNAttentionPaoPaoView.h"
#include "stores/CD_User_Protocol.h"
#include "stores/MapAttentionUserListManager.h"
#include "client/GetData/GetData.h"
#include "client/GetData/ShareMethodsClient.h"
#include "uikit/PNIcon.h"
#include "uikit/PNImageExtension.h"
#include "uikit/PNTimeSelector.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNViewExtensions.h"
#include "uikit/TQCalendarChoose.h"
#include "foundation/Clock.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "maps/MapCanvas.h"
#include "ui/Button.h"
#include "ui/Images.h"

namespace {

const QColor kFootprintMorning(153, 204, 51);
const QColor kFootprintAfternoon(113, 245, 141);
const QColor kFootprintHighlight(255, 51, 255);
constexpr double kFootprintLineWidth = 6;
constexpr int kFootprintTurnMs = 1500;
constexpr int kFootprintTurns = 1000;
const QString kPostConversationReload = QStringLiteral("kNotificationConversationReload");

QImage footprintGlyph(const QString& code, const QString& colour, double size) {
    return PNIcon::imageWithCodeHexColor(code, colour, size);
}

platform::Button* footprintBarButton(QWidget* parent, const QRectF& frame) {
    auto* b = new platform::Button(platform::Button::Type::Custom, parent);
    PNView::setFrame(b, frame);
    return b;
}

}  // namespace

MapAttentionViewController::MapAttentionViewController(QObject* parent) : BaseViewController(parent) {}

MapAttentionViewController::~MapAttentionViewController() {
    stopTimer();
    if (turning_) turning_->stop();
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void MapAttentionViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    MapAttentionImages::install();
    data_.setMyUid(GetData::data().myUid());
    setPopInteractive(false);
    view()->setAutoFillBackground(true);
    QPalette pal = view()->palette();
    pal.setColor(QPalette::Window, QColor(240, 240, 240));
    view()->setPalette(pal);
    attachLeftBackButton();
    setTitle(kDefaultTitle);
    attachRightSettingButtonWithTarget([this] { clickSettingBtn(); });

    mapView_ = new platform::MapCanvas(view());
    mapView_->setGeometry(0, 0, int(viewWidth()), int(viewHeight()));
    connect(mapView_, &platform::MapCanvas::regionWillChange, this, [this] { currZoomLevel_ = mapView_->zoomLevel(); });
    connect(mapView_, &platform::MapCanvas::regionDidChange, this, [this] {
        if (mapView_->zoomLevel() != currZoomLevel_) placeMarkers();
        positionPaoPao();
    });
    connect(mapView_, &platform::MapCanvas::annotationSelected, this, [this](int i) { didSelectAnnotation(i); });
    mapView_->show();

    lastLocationBtn_ = footprintBarButton(view(), QRectF(7, viewHeight() * 0.8, 33, 33));
    lastLocationBtn_->setImage(platform::Images::named(QStringLiteral("mapAttentionLastLocation.png")));
    lastLocationBtn_->setImage(platform::Images::named(QStringLiteral("mapAttentionLastLocation_on.png")),
                               platform::ControlStateFlag::Highlighted);
    lastLocationBtn_->onTouchUpInside([this] { _onLocationLastPoint(); });
    userLocationBtn_ = footprintBarButton(view(), QRectF(7, viewHeight() * 0.8 + 33 - 2, 33, 33));
    userLocationBtn_->setImage(platform::Images::named(QStringLiteral("mapAttentionLocation.png")));
    userLocationBtn_->setImage(platform::Images::named(QStringLiteral("mapAttentionLocation_on.png")),
                               platform::ControlStateFlag::Highlighted);
    userLocationBtn_->onTouchUpInside([this] { _onLocationUserPoint(); });
    userLocationBtn_->raise();
    lastLocationBtn_->raise();

    buildTimeBar();
    observe();
    if (data_.curUid().isEmpty())
        data_.setCurUid(
            platform::UserDefaults::standard().stringForKey(GetData::mapAttentionedUidKey(data_.myUid())).value_or(QString()));
    setDataForView(false);
}

void MapAttentionViewController::buildTimeBar() {
    const double w = viewWidth();
    timeView_ = new QWidget(view());
    timeView_->setObjectName(QStringLiteral("footprintTimeBar"));
    timeView_->setAttribute(Qt::WA_StyledBackground, true);
    timeView_->setStyleSheet(QStringLiteral("#footprintTimeBar { background: rgba(255,255,255,204); }"));
    PNView::setFrame(timeView_, QRectF(0, 0, w, kTimeBarHeight));
    const auto theme = PNColor::c();
    double x = 0;
    refreshBtn_ = footprintBarButton(timeView_, QRectF(x, 0, w * 0.14, kTimeBarHeight));
    PNView::setTag(refreshBtn_, kRefreshTag);
    refreshBtn_->setImage(QPixmap::fromImage(footprintGlyph(PNIconCodes::E85C, theme->pn_iconbtn_n(), 20)));
    refreshBtn_->setImage(QPixmap::fromImage(footprintGlyph(PNIconCodes::E85C, theme->pn_iconbtn_p(), 20)),
                          platform::ControlStateFlag::Highlighted);
    refreshBtn_->onTouchUpInside([this] { clickRefreshBtn(); });
    x += w * 0.14;
    const QPixmap arrow = platform::Images::named(QStringLiteral("mapAttentionDayArrow.png"));
    const auto textButton = [&](double width, const QString& title) {
        auto* b = footprintBarButton(timeView_, QRectF(x, 0, width, kTimeBarHeight));
        b->setTitle(title);
        b->setTitleColor(Qt::black);
        auto* mark = new QLabel(b);
        mark->setPixmap(arrow);
        mark->resize(arrow.size() / arrow.devicePixelRatio());
        mark->move(int(width - 5 - mark->width() / 2.0), int((kTimeBarHeight - mark->height()) / 2));
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        x += width;
        return b;
    };
    dayBtn_ = textButton(w * 0.36, data_.dayText());
    dayBtn_->onTouchUpInside([this] { clickDayBtn(); });
    hourBtn_ = textButton(w * 0.36, MapAttentionFootprint::kWholeDayHours);
    hourBtn_->onTouchUpInside([this] { clickHourBtn(); });
    userListBtn_ = footprintBarButton(timeView_, QRectF(x, 0, w * 0.14, kTimeBarHeight));
    userListBtn_->setImage(QPixmap::fromImage(footprintGlyph(PNIconCodes::E85E, theme->pn_iconbtn_n(), 17)));
    userListBtn_->setImage(QPixmap::fromImage(footprintGlyph(PNIconCodes::E85E, theme->pn_iconbtn_p(), 17)),
                           platform::ControlStateFlag::Highlighted);
    userListBtn_->onTouchUpInside([this] { _onUserListButtonClickEvent(); });
    QColor line(QColor::fromRgbF(0.398f, 0.398f, 0.398f, 0.257f));
    PNView::attachLine(timeView_, QRectF(0, kTimeBarHeight, w, 0.5), line);
    timeView_->show();
    timeView_->raise();
}

void MapAttentionViewController::observe() {
    if (observing_) return;
    observing_ = true;
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, GetData::kPostMapDataLastDay, [this](const platform::Notification& n) {
        applyOutcome(data_.replyLastDay(n.object), true);
    });
    center.addObserver(this, GetData::kPostMapDataSometimeToNow, [this](const platform::Notification& n) {
        applyOutcome(data_.replyFromTime(n.object), false);
    });
    center.addObserver(this, GetData::kPostMapDataSometimeToSometime, [this](const platform::Notification& n) {
        applyOutcome(data_.replyBetween(n.object), false);
    });
    center.addObserver(this, QString::fromLatin1(::kPostModifyUIDay), [this](const platform::Notification& n) {
        modifyUIDay(n.object.toDateTime().date());
    });
    center.addObserver(this, kPostMapAttentionChangeUser, [this](const platform::Notification& n) {
        mapAttentionChangeUser(n.object.toString());
    });
}

// --- Loading a user ---

void MapAttentionViewController::setDataForView(bool afterChange) {
    const MapAttentionFootprint::Load load = data_.loadUser(afterChange);
    timeView_->setHidden(load.timeBarHidden);
    if (!load.hasRelation) {
        stopTimer();
        showTexts();
        return;
    }
    const auto person = GetData::getUserInfoFromDBBy(data_.curUid());
    setTitle(person && !person->displayName().isEmpty() ? person->displayName() : kDefaultTitle);
    auto& defaults = platform::UserDefaults::standard();
    defaults.setObject(data_.curUid(), GetData::mapAttentionedUidKey(data_.myUid()));
    defaults.synchronize();
    platform::NotificationCenter::defaultCenter().post(kPostConversationReload);
    timeView_->setHidden(false);
    if (load.needsRefresh) timeToRefresh();
    showTexts();
    startTimer();
}

void MapAttentionViewController::startTimer() {
    stopTimer();
    timer_ = platform::Timer::schedule(MapAttentionFootprint::kRefreshSeconds * 1000, true, platform::guard(this, [this] {
        timeToRefresh();
    }));
}

void MapAttentionViewController::stopTimer() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

void MapAttentionViewController::timeToRefresh() {
    if (!data_.refresh()) rotateRefresh(true);
}

void MapAttentionViewController::clickRefreshBtn() {
    rotateRefresh(false);
    timeToRefresh();
}

void MapAttentionViewController::rotateRefresh(bool stop) {
    if (turning_) turning_->stop();
    turning_.reset();
    const QImage glyph = footprintGlyph(PNIconCodes::E85C, PNColor::c()->pn_iconbtn_n(), 20);
    if (stop) {
        refreshBtn_->setImage(QPixmap::fromImage(glyph));
        return;
    }
    QPointer<platform::Button> button(refreshBtn_);
    turning_ = platform::Animation::start(
        refreshBtn_, kFootprintTurnMs * kFootprintTurns,
        [button, glyph](double progress) {
            if (!button) return;
            const double turns = progress * kFootprintTurns;
            const double degrees = (turns - std::floor(turns)) * 360.0;
            button->setImage(QPixmap::fromImage(PNImage::imageRotatedByDegrees(glyph, degrees)));
        },
        {}, platform::Animation::Curve::Linear);
}

void MapAttentionViewController::applyOutcome(const MapAttentionFootprint::Outcome& outcome, bool lastDay) {
    if (outcome.stopRefreshGlyph) rotateRefresh(true);
    if (!outcome.applied) return;
    showTexts();
    drawFootprint();
    if (outcome.promptEmpty) ShareMethodsClient::showAlertBy(kNoFootprintText);
    if (lastDay && drawing_.filtered.isEmpty()) PNLocationHelper::shareInstance().startLocation();
}

void MapAttentionViewController::showTexts() {
    dayBtn_->setTitle(data_.dayText());
    hourBtn_->setTitle(data_.highlightInterval().isEmpty() ? data_.hourText() : data_.highlightInterval());
}

// --- Day and hour ---

void MapAttentionViewController::presentTip(QWidget* content, platform::Button* target, bool tapToDismiss) {
    auto* tip = new TQPopTipView(content, view());
    tip->setBackgroundColor(Qt::white);
    tip->setAnimation(int(QRandomGenerator::global()->bounded(2)));
    tip->setDelegate(this);
    tip->setDisableTapToDismiss(!tapToDismiss);
    tip->presentPointingAtView(target, view(), true);
    popTip_ = tip;
    target->setBackgroundColor(QColor::fromRgbF(0.83f, 0.83f, 0.83f, 0.5f));
}

void MapAttentionViewController::clickDayBtn() {
    if (_removeTipView()) return;
    const QDateTime shown(QDate::fromString(data_.dayText(), QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    calendar_ = new TQCalendarChoose(QRectF(20, 50, viewWidth() - 24, 165), shown);
    presentTip(calendar_.data(), dayBtn_, true);
}

void MapAttentionViewController::clickHourBtn() {
    if (_removeTipView()) return;
    const QString text = hourBtn_->currentTitle();
    const int from = text.section(QLatin1Char('~'), 0, 0).section(QLatin1Char(':'), 0, 0).toInt();
    const int to = text.section(QLatin1Char('~'), 1, 1).section(QLatin1Char(':'), 0, 0).toInt();
    auto* selector = new PNTimeSelector(QRectF(20, 50, viewWidth() - 24, 210), from, to, false);
    selector->setCallback(platform::guard(this, [this](const QVariant& result) {
        applyHourRange(result);
    }));
    timeSelector_ = selector;
    presentTip(selector, hourBtn_, false);
}

void MapAttentionViewController::applyHourRange(const QVariant& result) {
    if (result.isValid()) {
        const QVariantMap r = result.toMap();
        const QString range = QString::asprintf("%02d:00~%02d:59", r.value(QStringLiteral("from")).toInt(),
                                                r.value(QStringLiteral("to")).toInt());
        hourBtn_->setTitle(range);
        data_.setHighlightInterval(range == MapAttentionFootprint::kWholeDayHours ? QString() : range);
        drawHighlight();
    }
    _removeTipView();
}

bool MapAttentionViewController::_removeTipView() {
    if (!popTip_) return false;
    TQPopTipView* tip = popTip_;
    popTip_ = nullptr;
    tip->hide();
    tip->deleteLater();
    dayBtn_->setBackgroundColor(Qt::transparent);
    hourBtn_->setBackgroundColor(Qt::transparent);
    return true;
}

void MapAttentionViewController::popTipViewWasDismissedByUser(TQPopTipView*) { _removeTipView(); }

void MapAttentionViewController::modifyUIDay(const QDate& day) {
    dayBtn_->setBackgroundColor(Qt::transparent);
    _removeTipView();
    const MapAttentionFootprint::Outcome outcome = data_.chooseDay(day);
    showTexts();
    drawHighlight();
    applyOutcome(outcome, false);
}

void MapAttentionViewController::mapAttentionChangeUser(const QString& uid) {
    data_.resetForUser(uid);
    showTexts();
    if (uid != strOldUid_) setDataForView(true);
}

// --- Drawing ---

void MapAttentionViewController::removeFootprint() {
    if (paoPao_) paoPao_->deleteLater();
    paoPao_ = nullptr;
    selected_ = -1;
    annotations_.clear();
    if (mapView_) {
        mapView_->removeAllAnnotations();
        mapView_->removeAllPolylines();
    }
}

void MapAttentionViewController::drawFootprint() {
    removeFootprint();
    drawing_ = {};
    const auto toScreen = [this](const QGeoCoordinate& c) { return mapView_->pointForCoordinate(c); };
    const MapAttentionSettingModel& settings = MapAttentionSettingModel::shareInstance();
    drawing_ = data_.draw(settings.show_position_mode, settings.show_position_precision, toScreen);
    if (drawing_.filtered.isEmpty()) return;
    placeMarkers();
    drawHighlight();
    if (!annotations_.isEmpty()) centre(annotations_.last().coordinate);
}


void MapAttentionViewController::placeMarkers() {
    if (!mapView_) return;
    if (paoPao_) paoPao_->deleteLater();
    paoPao_ = nullptr;
    selected_ = -1;
    annotations_.clear();
    mapView_->removeAllAnnotations();
    if (drawing_.filtered.isEmpty()) return;
    drawing_.markers = MapAttentionFootprint::markers(
        drawing_.filtered, data_.showsToday(), [this](const QGeoCoordinate& c) { return mapView_->pointForCoordinate(c); });
    const bool single = drawing_.filtered.size() == 1;
    for (const MapAttentionFootprint::Marker& m : drawing_.markers) {
        PNPointAnnotation a = PNPointAnnotation::initWithModel(m.point);
        a.userMark = m.mark;
        platform::MapCanvas::Annotation canvas;
        canvas.coordinate = a.coordinate;
        QString image = QStringLiteral("mapAttentionDrawPoint.png");
        double z = 0;
        if (m.mark == MapAttentionFootprint::kMarkStart) image = QStringLiteral("mapAttentionStartPoint.png");
        else if (m.mark == MapAttentionFootprint::kMarkFinish) image = QStringLiteral("mapAttentionEndPoint.png");
        else if (m.mark == MapAttentionFootprint::kMarkStand) image = QStringLiteral("mapAttentionStandPoint.png");
        else if (m.mark == MapAttentionFootprint::kMarkWalking) image = QStringLiteral("mapAttentionWalkPoint.png");
        const QPixmap pixmap = platform::Images::named(image);
        const double h = pixmap.height() / std::max(1.0, pixmap.devicePixelRatio());
        if (m.mark == MapAttentionFootprint::kMarkPoint) {
            canvas.centerOffset = QPointF(0, 0);
        } else {
            z = 2;
            canvas.centerOffset = (single && m.mark == MapAttentionFootprint::kMarkStart) ? QPointF(2, 4 - h / 2)
                                                                                          : QPointF(0, 5 - h / 2);
        }
        canvas.image = pixmap.toImage();
        canvas.z = z;
        canvas.model = int(annotations_.size());
        mapView_->addAnnotation(canvas);
        annotations_ << a;
    }
    rotateUserLocationPoint();
}

void MapAttentionViewController::drawHighlight() {
    if (!mapView_) return;
    // The canvas keeps lines as one list: the day's two lines are drawn again under the new one.
    mapView_->removeAllPolylines();
    if (!drawing_.morning.isEmpty()) mapView_->addPolyline(drawing_.morning, kFootprintMorning, kFootprintLineWidth);
    if (!drawing_.afternoon.isEmpty())
        mapView_->addPolyline(drawing_.afternoon, kFootprintAfternoon, kFootprintLineWidth);
    drawing_.highlight =
        MapAttentionFootprint::highlightLine(drawing_.filtered, data_.dayText(), data_.highlightInterval());
    if (drawing_.highlight.isEmpty()) return;
    mapView_->addPolyline(drawing_.highlight, kFootprintHighlight, kFootprintLineWidth);
    centre(drawing_.highlight.last());
}

void MapAttentionViewController::centre(const QGeoCoordinate& c) {
    // The span stays: only the centre moves (a latitude span this small asks for nothing).
    mapView_->setRegion(c, 1e-6, mapView_->longitudeSpan());
}

void MapAttentionViewController::_onLocationLastPoint() {
    if (drawing_.filtered.isEmpty()) return;
    const auto& newest = drawing_.filtered.first();
    mapView_->setRegion(QGeoCoordinate(newest.latitude, newest.longitude), double(kSpan), double(kSpan));
}

void MapAttentionViewController::_onLocationUserPoint() {
    showUserLocationPoint_ = true;
    PNLocationHelper::shareInstance().startLocation();
}

void MapAttentionViewController::didUpdateLocation(const PNLocationPtr& result) {
    const PNLocationPtr location = PNLocationHelper::validLocation(result);
    if (location->location) userCoordinate_ = location->location->coordinate();
    drawUserLocationPoint();
    if (drawing_.filtered.isEmpty() && userCoordinate_ && userCoordinate_->isValid())
        mapView_->setRegion(*userCoordinate_, double(kSpan), double(kSpan));
}

void MapAttentionViewController::drawUserLocationPoint() {
    userLocationPoint_.reset();
    mapView_->setUserLocation(std::nullopt);
    mapView_->setUserHeading(std::nullopt);
    if (!showUserLocationPoint_ || !userCoordinate_ || !userCoordinate_->isValid()) return;
    mapView_->setRegion(*userCoordinate_, double(kSpan), double(kSpan));
    PNPointAnnotation arrow;
    arrow.userMark = QStringLiteral("user");
    arrow.coordinate = *userCoordinate_;
    userLocationPoint_ = arrow;
    mapView_->setUserLocation(*userCoordinate_);
    rotateUserLocationPoint();
}

void MapAttentionViewController::rotateUserLocationPoint() {
    if (!showUserLocationPoint_ || !userLocationPoint_) return;
    if (annotations_.isEmpty()) return mapView_->setUserHeading(std::nullopt);
    const QPointF from = mapView_->pointForCoordinate(userLocationPoint_->coordinate);
    const QPointF to = mapView_->pointForCoordinate(annotations_.last().coordinate);
    userLocationPoint_->degrees = MapAttentionFootprint::arrowDegrees(from, to);
    mapView_->setUserHeading(userLocationPoint_->degrees);  // the arrow points at the newest position
}

void MapAttentionViewController::didSelectAnnotation(int index) {
    if (index < 0 || index >= annotations_.size()) return;
    if (paoPao_) paoPao_->deleteLater();
    selected_ = index;
    PNPointAnnotation& a = annotations_[index];
    if (!a.model) return;
    const MapAttentionLocationInfoModel model = *a.model;
    a.title = PNAttentionPaoPaoView::kLoadingTitle;
    a.subtitle = QStringLiteral("  %1     精确到%2米")
                     .arg(QDateTime::fromMSecsSinceEpoch(qint64(model.gpsTime * 1000)).toString(QStringLiteral("HH:mm")))
                     .arg(model.pointRange);
    auto* pop = new PNAttentionPaoPaoView(mapView_);
    pop->setModel(model);
    pop->setLocationType(model.locationType);
    pop->setTitle(a.title);
    pop->show();
    pop->raise();
    paoPao_ = pop;
    QPointer<PNAttentionPaoPaoView> target(pop);
    ShareMethods::getCityCodeByCoordinate(model.latitude, model.longitude, platform::guard(this, [this, target](const RtData& answer) {
        // An address only for the pop-up still open; a failure leaves the loading text.
        if (!target || !answer.status()) return;
        const City city = answer.data().value<City>();
        if (!city.name.isEmpty()) target->setTitle(city.name);
        positionPaoPao();
    }));
    centre(a.coordinate);
    positionPaoPao();
}

void MapAttentionViewController::positionPaoPao() {
    if (!paoPao_ || selected_ < 0 || selected_ >= annotations_.size()) return;
    const QPointF at = mapView_->pointForCoordinate(annotations_[selected_].coordinate);
    paoPao_->setFrame(QRectF(at + QPointF(0, 4 - 10), QSizeF(0, 0)));
    paoPao_->raise();
}

// --- Settings and lists ---

void MapAttentionViewController::clickSettingBtn() {
    _removeTipView();
    pushViewController(new MapAttentionSettingViewController, true);
}

void MapAttentionViewController::_onUserListButtonClickEvent() {
    _removeTipView();
    pushViewController(new MapAttentionManagerViewController, true);
}

// --- Life cycle ---

void MapAttentionViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    strOldUid_ = data_.curUid();
    drawFootprint();
    _removeTipView();
    if (MapAttentionUserListManager::shareInstance().getModels().isEmpty()) timeView_->setHidden(true);
    // The one result block goes to the screen on top: taken again on coming back.
    PNLocationHelper::shareInstance().setDidGetLocation(platform::guard(this, [this](const PNLocationPtr& result) {
        didUpdateLocation(result);
    }));
    PNLocationHelper::shareInstance().startLocation();
}

void MapAttentionViewController::viewWillDisappear(bool animated) {
    BaseViewController::viewWillDisappear(animated);
    strOldUid_ = data_.curUid();
    stopTimer();
}

void MapAttentionViewController::viewDidDisappear(bool animated) {
    BaseViewController::viewDidDisappear(animated);
    removeFootprint();
}

void MapAttentionViewController::backAnimated(bool animated) {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    observing_ = false;
    stopTimer();
    if (turning_) turning_->stop();
    removeFootprint();
    BaseViewController::backAnimated(animated);
}
