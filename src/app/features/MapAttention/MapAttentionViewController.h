#pragma once
// "地图关注": where a followed user has been on one day. A map over the whole screen with the
// morning and afternoon lines, the chosen hour range highlighted, spread markers with start and
// state marks and a pop-up for the selected one; over it a translucent time bar (refresh, day,
// hour range, the list of relations) and buttons to the newest position and to the viewer's
// own. Today's news is asked for every 180 s while the screen shows; a whole past day comes
// from the device once fetched. The data and drawing rules are MapAttentionFootprint's.
#include <QtCore/QPointer>
#include <optional>

#include "basescreens/BaseViewController.h"
#include "Logic/MapAttentionFootprint.h"
#include "features/FriendMap/PNLocationHelper.h"
#include "PNAttentionPaoPaoView.h"
#include "PNMapMarks.h"
#include "uikit/PNTimeSelector.h"
#include "uikit/TQCalendarChoose.h"
#include "uikit/TQPopTipView.h"
#include "foundation/Dispatch.h"
#include "ui/Animation.h"

namespace platform {
class Button;
class MapCanvas;
}

class MapAttentionViewController : public BaseViewController, public TQPopTipViewDelegate {
    Q_OBJECT
public:
    static inline const QString kDefaultTitle = QStringLiteral("地图关注");
    static inline const QString kNoFootprintText = QStringLiteral("您所选择的时间段内没有位置信息");
    static inline const QString kPostMapAttentionChangeUser = QStringLiteral("postMapAttentionChangeUser");
    static constexpr int kRefreshTag = 10021;
    static constexpr double kTimeBarHeight = 40;
    static constexpr float kSpan = 0.1f;

    explicit MapAttentionViewController(QObject* parent = nullptr);
    ~MapAttentionViewController() override;

    // The user to show; set before the screen loads (else the last shown or newest attended).
    QString m_curUid() const { return data_.curUid(); }
    void setM_curUid(const QString& uid) { data_.setCurUid(uid); }
    MapAttentionFootprint& data() { return data_; }
    const MapAttentionFootprint::Drawing& drawing() const { return drawing_; }

    // Controls.
    void clickDayBtn();
    void clickHourBtn();
    void clickRefreshBtn();
    void clickSettingBtn();
    void _onUserListButtonClickEvent();
    void _onLocationLastPoint();
    void _onLocationUserPoint();
    bool _removeTipView();
    void popTipViewWasDismissedByUser(TQPopTipView* tip) override;

    // Handlers.
    void timeToRefresh();
    void modifyUIDay(const QDate& day);
    void mapAttentionChangeUser(const QString& uid);
    void didUpdateLocation(const PNLocationPtr& result);
    void didSelectAnnotation(int index);
    // The hour range picker's answer ("from"/"to"; nothing: cancelled).
    void applyHourRange(const QVariant& result);

    // State, for the tests and the driver.
    platform::MapCanvas* mapView() const { return mapView_; }
    QWidget* timeView() const { return timeView_; }
    platform::Button* dayBtn() const { return dayBtn_; }
    platform::Button* hourBtn() const { return hourBtn_; }
    platform::Button* refreshBtn() const { return refreshBtn_; }
    platform::Button* userListBtn() const { return userListBtn_; }
    platform::Button* lastLocationBtn() const { return lastLocationBtn_; }
    platform::Button* userLocationBtn() const { return userLocationBtn_; }
    TQPopTipView* popTipView() const { return popTip_; }
    TQCalendarChoose* calendar() const { return calendar_; }
    PNTimeSelector* timeSelector() const { return timeSelector_; }
    PNAttentionPaoPaoView* paoPaoView() const { return paoPao_; }
    const QList<PNPointAnnotation>& pointAnnotations() const { return annotations_; }
    std::optional<PNPointAnnotation> userLocationPoint() const { return userLocationPoint_; }
    bool refreshTurning() const { return turning_ && turning_->isRunning(); }
    bool timerRunning() const { return timer_ && timer_->isValid(); }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void backAnimated(bool animated) override;

private:
    void buildTimeBar();
    void observe();
    void setDataForView(bool afterChange);
    void startTimer();
    void stopTimer();
    void rotateRefresh(bool stop);
    void applyOutcome(const MapAttentionFootprint::Outcome& outcome, bool lastDay);
    void showTexts();
    void drawFootprint();
    void removeFootprint();
    void placeMarkers();
    void drawHighlight();
    void centre(const QGeoCoordinate& c);
    void drawUserLocationPoint();
    void rotateUserLocationPoint();
    void positionPaoPao();
    void presentTip(QWidget* content, platform::Button* target, bool tapToDismiss);

    MapAttentionFootprint data_;
    MapAttentionFootprint::Drawing drawing_;
    platform::MapCanvas* mapView_ = nullptr;
    QWidget* timeView_ = nullptr;
    platform::Button* refreshBtn_ = nullptr;
    platform::Button* dayBtn_ = nullptr;
    platform::Button* hourBtn_ = nullptr;
    platform::Button* userListBtn_ = nullptr;
    platform::Button* lastLocationBtn_ = nullptr;
    platform::Button* userLocationBtn_ = nullptr;
    QPointer<TQPopTipView> popTip_;
    QPointer<TQCalendarChoose> calendar_;
    QPointer<PNTimeSelector> timeSelector_;
    QPointer<PNAttentionPaoPaoView> paoPao_;
    int selected_ = -1;
    QList<PNPointAnnotation> annotations_;
    std::optional<PNPointAnnotation> userLocationPoint_;
    std::optional<QGeoCoordinate> userCoordinate_;
    bool showUserLocationPoint_ = false;
    double currZoomLevel_ = 0;
    QString strOldUid_;
    platform::TimerPtr timer_;
    platform::AnimationPtr turning_;
    bool observing_ = false;
};
