#pragma once
// The tag map: a map of the user's city with a paged tab bar over it, one tab per tag type
// offered, each holding the panel of the user's own tags of that type. Chosen chips ask the
// server for people nearby who carry the paired tags (need finds adepts, tutor demand finds
// supplies, a Q&A problem finds answerers, hobby and industry their own kind); they are drawn
// grouped by their distance on screen, a mark per group. "换一批" asks for another batch, a
// mark lists its people, the panel's list button lists everyone; the menu reaches tag
// management, the do-not-disturb or volunteer switch and one's own reviews; hobby and
// industry maps enter the hot-chat group of the chosen tags when discussions are there.
//
// The same search (names in order, city, tab) is sent once: a search is asked again only when
// its key changes, on "换一批", or after the last one was refused or went unanswered.
#include <QtCore/QPointer>
#include <QtPositioning/QGeoCoordinate>
#include <memory>
#include <optional>

#include "TagMapRules.h"
#include "TagMap_PersonList.h"
#include "TagMap_TagView.h"
#include "basescreens/BaseViewController.h"
#include "features/FriendMap/PNLocationHelper.h"
#include "foundation/City.h"
#include "uikit/AlertAction.h"
#include "uikit/PNTabBar.h"

class CD_User;
class PNPageTabBar;
class PNPageTabBarItem;
class QLabel;
namespace platform {
class Button;
class MapCanvas;
class Timer;
}  // namespace platform

// The mark of a group: its leader, where it stands and the image it shows.
struct TagMap_MapPointAnnotation {
    std::shared_ptr<CD_User> user;
    QGeoCoordinate coordinate;
    QString imageName;
};

class TagMap_ViewController : public BaseViewController, public TagMap_TagViewDelegate, public PNTabBarDelegate {
    Q_OBJECT
public:
    static constexpr int kRegroupDelayMs = 200;
    static constexpr float kFixSpan = 0.1f;
    static inline const QString kRefreshTitle = QStringLiteral("换一批");
    static inline const QString kRefreshedText = QStringLiteral("已刷新人员列表");
    static inline const QString kNobodyText = QStringLiteral("没有符合要求的人员");
    static inline const QString kNoChoiceText = QStringLiteral("没有选择标签");
    // Where the desktop has no location service the city comes from the friend map's chooser.
    static inline const QString kNoCityText =
        QStringLiteral("定位您当前所在城市失败。本机没有定位服务时，请在“朋友地图”里选择您所在的城市");
    static inline const QString kBannedText = QStringLiteral("您当前处于ZeltaVoice禁言状态，请稍后再试");
    static inline const QString kExpertHintText =
        QStringLiteral("您已设置专家特长标签，广大ZeltaVoice用户将可以通过同类标签搜索到您并向您对话提问。");
    static inline const QString kMenuTitle = QStringLiteral("功能");
    static inline const QString kTagManageItem = QStringLiteral("标签管理");
    static inline const QString kMyTagsItem = QStringLiteral("我的标签");
    static inline const QString kDisturbItem = QStringLiteral("防打扰设置");
    static inline const QString kMyReviewsItem = QStringLiteral("我评论过的");
    static inline const QString kSwitchChatTitle = QStringLiteral("切换热聊");
    static inline const QString kSwitchChatText = QStringLiteral("每一个用户只能进入一个热聊，确定切换吗？");

    explicit TagMap_ViewController(QObject* parent = nullptr);
    ~TagMap_ViewController() override;

    // Set by the opener before the screen is shown.
    qint64 tagType() const { return tagType_; }
    void setTagType(qint64 t) { tagType_ = t; }
    const QList<qint64>& tagTypes() const { return tagTypes_; }
    void setTagTypes(const QList<qint64>& types) { tagTypes_ = types; }
    const QString& industryId() const { return industryId_; }
    void setIndustryId(const QString& id) { industryId_ = id; }
    bool isVolunteerMode() const { return isVolunteerMode_; }
    void setIsVolunteerMode(bool on) { isVolunteerMode_ = on; }
    // The tab title of a type.
    static QString tabTitle(qint64 tagType);

    // --- The search and the drawing ---
    TagMap_TagView* _tagViewForCurrent() const;
    qint64 _tagTypeForCurrent() const;
    QList<HobbyAndInterestModelBase> _searchedTagModels() const;
    void _updateUserListByTagView(TagMap_TagView* panel);
    using UsersBlock = std::function<void(const QList<std::shared_ptr<CD_User>>&)>;
    void _updateUserListByTagView(TagMap_TagView* panel, const QStringList& existUserUids, UsersBlock callback);
    void _onTabBarItemRefresh();
    void _drawPointOnMapWithUsers(const QList<std::shared_ptr<CD_User>>& users);
    void caculationPointsRelation(const QList<std::shared_ptr<CD_User>>& users);

    // --- Events ---
    void didUpdateLocation(const PNLocationPtr& result);
    void clickLocationBtn();
    void regionWillChange();
    void regionDidChange();
    void didSelectAnnotationView(int index);
    void _onPaoPaoButtonClickEvent();
    AlertActions menuActions();
    QStringList menuItems();
    void _onMenuButtonClick();
    void _handleClickDiscussButton();
    bool _isCurrentDiscussionModel(const QList<HobbyAndInterestModelBase>& records) const;
    void _onTagManagerClickEvent();
    void _updateTagFromLocal();

    // TagMap_TagViewDelegate
    void tagViewDidSelectTagButton(TagMap_TagView* panel, TagButton*) override;
    void tagViewDidDeselectTagButton(TagMap_TagView* panel, TagButton*) override;
    void tagViewDidClickNewTagButton(TagMap_TagView* panel, platform::Button*) override;
    void tagViewDidClickUserListButton(TagMap_TagView* panel, platform::Button*) override;
    void tagViewDidUpdatedata(TagMap_TagView* panel) override;
    // PNTabBarDelegate
    void PNTabBarDidSelectItem(PNTabBar* bar, PNTabBarItem* item) override;
    void PNTabBarDidDeselectItem(PNTabBar* bar, PNTabBarItem* item) override;

    // --- State, for the tests and the driver ---
    platform::MapCanvas* mapView() const { return mapView_; }
    PNPageTabBar* tabPageBar() const { return tabPageBar_; }
    QList<TagMap_TagView*> panels() const { return panels_; }
    platform::Button* locationButton() const { return locationBtn_; }
    platform::Button* discussButton() const { return discussBtn_; }
    QWidget* expertHintView() const { return alertZeltaExpertView_; }
    PNTabBarItem* refreshItem() const { return refreshItem_; }
    const std::optional<City>& currCity() const { return currCity_; }
    const QList<std::shared_ptr<CD_User>>& userList() const { return userList_; }
    bool hasDrawn() const { return drawn_; }
    const QList<TagMap_MapPointAnnotation>& pointAnnotations() const { return pointAnnotations_; }
    const QList<std::shared_ptr<CD_User>>& tmpArrData() const { return tmpArrData_; }
    const std::optional<LastUpdateUserListData>& lastUpdateUserListData() const { return lastKey_; }
    bool forceUpdateUserList() const { return forceUpdate_; }
    TagMap_PersonListView* popupList() const { return popupList_; }
    QWidget* popupCover() const { return popupCover_; }
    // A new current city, as a fix gives one (tests).
    void setCurrCity(const std::optional<City>& city) { currCity_ = city; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _initMapComponents();
    void _initTabPageBarComponents();
    void _initDiscussButton();
    void checkBanned();
    void placeOverTabBar();
    QWidget* expertHint();
    void showExpertHint(bool shown);
    void enterDiscussion(const QStringList& tagIds, const QString& cityId, const QString& cityName);

    qint64 tagType_ = 0;
    QList<qint64> tagTypes_;
    QString industryId_;
    bool isVolunteerMode_ = false;

    std::optional<City> currCity_;
    QList<std::shared_ptr<CD_User>> userList_;
    bool drawn_ = false;
    QList<TagMap_MapPointAnnotation> pointAnnotations_;
    QList<std::shared_ptr<CD_User>> tmpArrData_;
    std::optional<LastUpdateUserListData> lastKey_;
    bool forceUpdate_ = false;
    double mapZoomLevel_ = 0;
    std::shared_ptr<platform::Timer> regroup_;

    platform::MapCanvas* mapView_ = nullptr;
    platform::Button* locationBtn_ = nullptr;
    PNPageTabBar* tabPageBar_ = nullptr;
    QList<TagMap_TagView*> panels_;
    PNTabBarItem* refreshItem_ = nullptr;
    platform::Button* discussBtn_ = nullptr;
    QWidget* alertZeltaExpertView_ = nullptr;
    QPointer<QWidget> popupCover_;
    QPointer<TagMap_PersonListView> popupList_;
};
