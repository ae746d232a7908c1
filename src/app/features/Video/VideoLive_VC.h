#pragma once
// A live or system video from the live video list: the player, the video's strips, and a page
// with its title, a line of time, plays and likes, and its text. The newest record is fetched
// before the screen exists; a closed video, or a fetch that fails, opens nothing.
#include <QtCore/QPointer>

#include "basescreens/BaseViewController.h"
#include "features/Video/AnnmentVideoMarquee_View.h"
#include "features/Video/AnnmentVideoTopic_View.h"
#include "features/Video/VideoLiveModel.h"
#include "features/Video/VideoView_New.h"
#include "stores/AnnouncementModel.h"
#include "ui/Button.h"

class VideoFullScreen;
class VideoLiveContent_Header;
namespace platform {
class Button;
class ScrollView;
}

class VideoLive_VC : public BaseViewController {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("视频播放");
    static inline const QString kClosedText = QStringLiteral("该视频已关闭");
    static inline const QString kDeletedTitle = QStringLiteral("温馨提示");
    static inline const QString kDeletedText = QStringLiteral("该公告已被删除");

    // The list's cell: the network check, then the newest record.
    static void pushVideoLiveWithModel(const VideoLiveModel& model);
    static void getNewestVideoInfoByVideoId(const QString& videoId);
    static void installOpener();

    explicit VideoLive_VC(QObject* parent = nullptr);
    ~VideoLive_VC() override;

    VideoLiveModel videoModel;
    AnnouncementModel annModel;
    QString ann_id() const { return annId_; }

    VideoView_New* videoView() const { return videoView_; }
    AnnmentVideoMarquee_View* marView() const { return marView_; }
    AnnmentVideoTopic_View* topicView() const { return topicView_; }
    platform::Button* teletextLive() const { return teletextLive_; }
    platform::ScrollView* scrollView() const { return scrollView_; }
    VideoLiveContent_Header* scrollHeader() const { return scrollHeader_; }
    int viewingsReported() const { return viewings_; }
    bool isPlayerFullScreen() const;

    void backAnimated(bool animated) override;
    void handleDeleted(const QString& annId);
    void relayout();
    void turnToLandscape();
    void turnToPortrait();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void buildContent();

    QString annId_, oid_;
    int viewings_ = 0;
    QPointer<VideoView_New> videoView_;
    QPointer<AnnmentVideoMarquee_View> marView_;
    QPointer<AnnmentVideoTopic_View> topicView_;
    QPointer<platform::Button> teletextLive_;
    platform::ScrollView* scrollView_ = nullptr;
    VideoLiveContent_Header* scrollHeader_ = nullptr;
    VideoFullScreen* fullScreen_ = nullptr;
};
