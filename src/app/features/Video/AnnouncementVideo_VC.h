#pragma once
// A video announcement: the player at the top, under it the strips of the announcement
// (advertisements, related topics, its teletext button), the page header with the counters,
// the like button and the two toggles, and the three comment tabs above the comment bar. It
// applies the administrator's close flags each time the page figures come, reports a viewing
// each time it appears, and leaves when the announcement is deleted.
#include <QtCore/QPointer>

#include <functional>
#include <memory>

#include "basescreens/BaseViewController.h"
#include "basescreens/ChatToolbarSeam.h"
#include "features/Video/AnnmentVideoMarquee_View.h"
#include "features/Video/AnnmentVideoTopic_View.h"
#include "features/Video/VideoView_New.h"
#include "stores/AnnouncementModel.h"
#include "ui/Button.h"

class AnnmentVideoComment_Header;
class AnnmentVideo_AllView;
class AnnmentVideo_HotView;
class AnnmentVideo_MyView;
class PNPageTabBar;
class QLabel;
class UITextChatToolBar;
class VideoFullScreen;
class AnnouncementVideo_VC : public BaseViewController, public UIChatToolbarDelegate {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("视频播放");
    static inline const QString kAutoRefreshOnText = QStringLiteral("已开启自动刷新全部评论");
    static inline const QString kCommentPlaceholder = QStringLiteral("请输入评论");
    static inline const QString kCommentsHiddenText = QStringLiteral("管理员已设置禁止评论");
    static inline const QString kCommentsClosedText = QStringLiteral("评论功能已关闭");
    static inline const QString kVideoClosedText = QStringLiteral("该视频已关闭\n如有需要请与管理员联系");
    static inline const QString kAlreadyLikedText = QStringLiteral("您已点过赞");
    static inline const QString kEmptyCommentText = QStringLiteral("内容不能为空！");
    static inline const QString kDeletedTitle = QStringLiteral("温馨提示");
    static inline const QString kDeletedText = QStringLiteral("该公告已被删除");
    static inline const QString kTeletextTitle = QStringLiteral("图文速记");
    static constexpr double kHeaderHeight = 30;
    static constexpr double kMarqueeHeight = 30;
    static constexpr double kTopicsHeight = 36;
    static constexpr double kTopicItemWidth = 42;
    static constexpr double kTeletextHeight = 38;
    static constexpr double kTabBarHeight = 40;
    static constexpr double kStripGap = 10;

    // What the page figures' close flags make of the screen, in the order they are judged.
    enum class CloseState { VideoClosed, CommentsHidden, CommentsClosed, Open };
    static CloseState closeStateOf(const AnnouncementModel& m);
    // The player's portrait size: the screen's width at 16:9.
    static double smallWidth();
    static double smallHeight();

    // Opens the screen for the record after the network check (the list's video box).
    static void pushAnnouncementVideoWithAnnModel(const AnnouncementModel& model,
                                                  std::function<void(const AnnouncementModel&)> back = {});

    explicit AnnouncementVideo_VC(QObject* parent = nullptr);
    ~AnnouncementVideo_VC() override;

    AnnouncementModel annModel;
    void setAnnModel(const AnnouncementModel& m) { annModel = m; }
    QString ann_id() const { return annId_; }
    QString oid() const { return oid_; }

    VideoView_New* videoView() const { return videoView_; }
    AnnmentVideoMarquee_View* marView() const { return marView_; }
    AnnmentVideoTopic_View* topicView() const { return topicView_; }
    bool isPlayerFullScreen() const;
    // The player's full-screen button: alone in a full-screen window, and back.
    void turnToLeft();
    void turnToPortraint();
    AnnmentVideoComment_Header* header() const { return header_; }
    PNPageTabBar* pageBar() const { return pageBar_; }
    AnnmentVideo_AllView* allView() const { return allView_; }
    AnnmentVideo_HotView* hotView() const { return hotView_; }
    AnnmentVideo_MyView* myView() const { return myView_; }
    UITextChatToolBar* toolBar() const { return toolBar_; }
    platform::Button* keyboardBtn() const { return keyboardBtn_; }
    platform::Button* teletextLive() const { return teletextLive_; }
    QLabel* alertLbl() const { return alertLbl_; }
    // How many viewings this screen reported.
    int viewingsReported() const { return viewings_; }

    void backAnimated(bool animated) override;
    void chatToolbarDidClickedType(UIChatToolbarBase* bar, int type) override;
    void chatToolbarDidHeight(UIChatToolbarBase* bar, double height) override;

    // The header's callbacks and the steps they run.
    void handleAnnData();
    void handleAnnouncementGood();
    void handlePickUpDown(bool collapse);
    void handleDetail();
    void handleDeleted(const QString& annId);
    void relayout();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void createPlayer();
    void removePlayer();
    void pausePlayer();
    double playerBottom() const;
    void addTeletextButton();

    QString annId_, oid_;
    int viewings_ = 0;
    QPointer<VideoView_New> videoView_;
    QPointer<AnnmentVideoMarquee_View> marView_;
    QPointer<AnnmentVideoTopic_View> topicView_;
    VideoFullScreen* fullScreen_ = nullptr;
    QPointer<platform::Button> teletextLive_;
    AnnmentVideoComment_Header* header_ = nullptr;
    PNPageTabBar* pageBar_ = nullptr;
    AnnmentVideo_AllView* allView_ = nullptr;
    AnnmentVideo_HotView* hotView_ = nullptr;
    AnnmentVideo_MyView* myView_ = nullptr;
    UITextChatToolBar* toolBar_ = nullptr;
    platform::Button* keyboardBtn_ = nullptr;
    QLabel* alertLbl_ = nullptr;
    // The closed-video alert was raised for the present closing.
    bool closedAlertShown_ = false;
};
