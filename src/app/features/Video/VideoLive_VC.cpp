/*
 * Opens one video of the live list and runs its screen. A list row gives only the id: after the
 * network check the record is fetched anew, turned into an announcement and set on a screen that
 * is then pushed. viewDidLoad builds the player, the optional strips and the scrolled page from
 * annModel, and relayout stacks them. A deletion notice for the shown announcement removes the
 * record and pops the screen.
 */
#include "VideoLive_VC.h"

#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNNotificationCenter.h"
#include "foundation/PNStringExtension.h"
#include "foundation/RtData.h"
#include "features/Announcement/Logic/AnnouncementCommentLogic.h"
#include "features/Announcement/Logic/AnnouncementManager.h"
#include "uikit/PNFrameTransform.h"
#include "features/Video/AnnmentVideoMarquee_View.h"
#include "features/Video/AnnmentVideoTopic_View.h"
#include "features/Video/Logic/VideoLiveLogic.h"
#include "features/Video/VideoFullScreen.h"
#include "features/Video/VideoLiveContent_Header.h"
#include "features/Video/VideoLiveList_VC.h"
#include "features/Video/VideoNetworkCheck.h"
#include "features/Video/VideoScreens.h"
#include "features/Video/VideoTeletextButton.h"
#include "features/Video/VideoView_New.h"
#include "stores/CD_Org_Ann_OtherEnterManager.h"
#include "client/GetData/GetData.h"
#include "features/InputBar/PNEmotionView.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/PNFont.h"
#include "uikit/UINotify.h"
#include "foundation/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/ScrollView.h"
#include "ui/Window.h"

namespace {

constexpr double kLiveMarqueeHeight = 30;
constexpr double kLiveTopicsHeight = 36;
constexpr double kLiveTopicItemWidth = 42;
constexpr double kLiveStripGap = 10;

double liveScreenHeight() { return platform::ScreenMetrics::bounds().height(); }

}  // namespace

void VideoLive_VC::pushVideoLiveWithModel(const VideoLiveModel& model) {
    // Only the id goes into the callback, by value: on a mobile network it runs after the user's
    // answer, when the caller's model may be gone.
    const QString id = model.id;
    VideoNetworkCheck::openAfterCheck([id] { getNewestVideoInfoByVideoId(id); });
}

void VideoLive_VC::getNewestVideoInfoByVideoId(const QString& videoId) {
    GetData::data().setShowLoadingViewForNetAsk(true);
    VideoLiveLogic::getVideoDetailByVideoId(videoId, [videoId](const RtData& r) {
        // A detail that did not come opens nothing: there is no video to play.
        if (!r.status()) {
            // A failure without a message stays silent.
            if (!r.msg().isEmpty()) UINotify::notifyBottomWithText(r.msg());
            return;
        }
        const VideoLiveModel video = r.data().value<VideoLiveModel>();
        if (video.is_video_close) {
            AlertView_Alert::alertWithTitle(QString(), kClosedText);
            // The answer may lack an id; the requested one then stands in, so the list can still
            // find the row to remove.
            PNNotificationCenter::postNotificationInMainName(VideoLiveList_VC::kVideoDeletedNotification, video.id.isEmpty() ? videoId : video.id);
            return;
        }
        // Both records are set before the push because viewDidLoad takes the ids and builds the
        // views from them.
        auto* screen = new VideoLive_VC;
        screen->videoModel = video;
        screen->annModel = VideoLiveModel::transferToAnnouncementModelByVideoLiveModel(video);
        BaseViewController::pushViewController(screen, true);
    });
}

void VideoLive_VC::installOpener() {
    // The opener is a static function, so a row can open a video while no screen of this class
    // exists.
    VideoLiveList_VC::setVideoOpener([](const VideoLiveModel& model) { pushVideoLiveWithModel(model); });
}

VideoLive_VC::VideoLive_VC(QObject* parent) : BaseViewController(parent) {}

// Takes back the registration made in viewDidLoad, which names this screen as the observer.
VideoLive_VC::~VideoLive_VC() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

// False until viewDidLoad has made the full-screen helper.
bool VideoLive_VC::isPlayerFullScreen() const { return fullScreen_ && fullScreen_->isFullScreen(); }

void VideoLive_VC::viewDidLoad() {
    BaseViewController::viewDidLoad();
    VideoScreens::prepareScreen(this, kTitle);
    // Copied once: the header's callback may replace annModel later, while handleDeleted goes on
    // comparing with the id the screen opened with.
    annId_ = annModel.org_notice_board_id;
    oid_ = annModel.to_org_id;
    // turnToLandscape and turnToPortrait use the helper without a null check, so it has to exist
    // before the player whose button calls them.
    fullScreen_ = new VideoFullScreen(this);

    QPointer<VideoLive_VC> self(this);
    videoView_ = VideoScreens::showPlayer(this, annModel, &VideoLive_VC::turnToPortrait, &VideoLive_VC::turnToLandscape);

    const double W = VideoView_New::smallWidth();
    if (!annModel.advertisementIds.isEmpty()) {
        marView_ = new AnnmentVideoMarquee_View(QRectF(0, 0, W, kLiveMarqueeHeight), view());
        PNView::setBackgroundColor(marView_, PNString::color(PNColor::c()->pn_page_light_bg()));
        marView_->setAnnModel(annModel);
        auto* line = new QWidget(marView_);
        line->setGeometry(0, int(kLiveMarqueeHeight - 1), int(W), 1);
        PNView::setBackgroundColor(line, PNString::color(PNColor::c()->pn_cell_line()));
        marView_->show();
    }
    // Having ids is not enough: the strip is made only if at least one of them finds a topic.
    if (!CD_Org_Ann_OtherEnterManager::getModelsByIds(annModel.otherEnterIds).isEmpty()) {
        topicView_ = new AnnmentVideoTopic_View(QRectF(0, 0, W, kLiveTopicsHeight), view());
        topicView_->setItemWidth(kLiveTopicItemWidth);
        PNView::setBackgroundColor(topicView_, PNString::color(PNColor::c()->pn_page_light_bg()));
        topicView_->setAnnModel(annModel);
        topicView_->show();
    }
    // The button asks for annModel at the touch, so it sees the changes the header has reported.
    // Once the screen is gone it gets an empty record.
    if (!annModel.shorthand_panel_id.isEmpty())
        teletextLive_ = VideoTeletextButton::make(view(), W, [self] { return self ? self->annModel : AnnouncementModel(); });
    buildContent();
    // Has to follow buildContent, since relayout uses scrollView_ without a null check.
    relayout();

    // A viewing is counted once for the loaded screen, not each time it appears again.
    ++viewings_;
    AnnouncementManager::shareInstance().lookedVideo(annId_);
    platform::NotificationCenter::defaultCenter().addObserver(
        this, AnnouncementCommentLogic::kDeletedNotice, platform::guard(this, [this](const platform::Notification& n) {
            // The notice's object is the id of the deleted announcement.
            handleDeleted(n.object.toString());
        }));
}

// Stacks title, header line and text, each placed from the bottom of the one above. Both texts are
// W - 30 wide at x 15, which leaves 15 on either side: 290 at a width of 320.
void VideoLive_VC::buildContent() {
    const double W = VideoView_New::smallWidth();
    scrollView_ = new platform::ScrollView(view());
    scrollView_->setObjectName(QStringLiteral("scrollView"));
    PNView::setBackgroundColor(scrollView_, PNString::color(PNColor::c()->pn_page_light_bg()));
    QWidget* content = scrollView_->contentView();
    QFont titleFont = PNFont::font().pn_middle();
    // A font sized in points reports a pixelSize() of -1, so the step is added to whichever of the
    // two units the font uses.
    if (titleFont.pixelSize() > 0) titleFont.setPixelSize(titleFont.pixelSize() + 1);
    else titleFont.setPointSizeF(titleFont.pointSizeF() + 1);
    auto* title = PNEmotionView::emotionLinkViewWithText(annModel.org_notice_board_title, titleFont, W - 30, 0,
                                                         PNString::color(PNColor::c()->pn_text_black()), content);
    title->move(15, 10);
    title->show();
    // QRect's bottom() is y + height - 1, hence the extra 1: a title at y 10 that is 20 high has
    // its bottom at 29, and the header starts at 40.
    scrollHeader_ = new VideoLiveContent_Header(QRectF(0, title->geometry().bottom() + 1 + 10, W, VideoLiveContent_Header::kHeight),
                                                content);
    scrollHeader_->setAnnModel(annModel, videoModel);
    // Keeps the screen's record in step with the header, which matters to the teletext button
    // because it reads annModel at the touch.
    scrollHeader_->annModelChanged = platform::guard(this, [this](const AnnouncementModel& m) {
        annModel = m;
    });
    scrollHeader_->show();
    QFont textFont = PNFont::font().pn_middle();
    if (textFont.pixelSize() > 0) textFont.setPixelSize(textFont.pixelSize() - 1);
    else textFont.setPointSizeF(textFont.pointSizeF() - 1);
    auto* text = PNEmotionView::emotionLinkViewWithText(annModel.org_notice_board_content, textFont, W - 30, 0,
                                                        PNString::color(PNColor::c()->pn_text_gray2()), content);
    text->move(15, scrollHeader_->geometry().bottom() + 1 + 10);
    text->show();
    scrollView_->setContentInset(QMarginsF(0, 0, 0, 10));
    // The content ends with the text's last row; the inset above adds 10 below it.
    scrollView_->setContentSize(QSizeF(W, text->geometry().bottom() + 1));
    scrollView_->show();
}

// Stacks the strips that exist under the player and gives the page the rest of the screen. With a
// player 180 high, a marquee of 30 and topics of 36, y goes 180, 210, 246, and the gap puts the
// page at 256.
void VideoLive_VC::relayout() {
    const double player = videoView_ ? VideoView_New::smallHeight() : 0;
    double y = player;
    for (QWidget* strip : {static_cast<QWidget*>(marView_.data()), static_cast<QWidget*>(topicView_.data()),
                           static_cast<QWidget*>(teletextLive_.data())}) {
        if (!strip) continue;
        strip->move(0, int(y));
        y = strip->geometry().bottom() + 1;
    }
    // The gap separates strips from the page; without a strip the page touches the player.
    if (y > player) y += kLiveStripGap;
    scrollView_->setGeometry(0, int(y), int(VideoView_New::smallWidth()), int(liveScreenHeight() - y));
}

// The callback given here, the player's button and the back action all return through
// turnToPortrait.
void VideoLive_VC::turnToLandscape() {
    fullScreen_->enter(videoView_, platform::guard(this, [this] {
        turnToPortrait();
    }));
}

void VideoLive_VC::turnToPortrait() { fullScreen_->leave(view()); }

// In full screen a back action only returns to portrait, and it takes another one to leave the
// screen. The marquee is told in both cases.
void VideoLive_VC::backAnimated(bool animated) {
    if (marView_) marView_->handleBack();
    if (isPlayerFullScreen()) return turnToPortrait();
    BaseViewController::backAnimated(animated);
}

// The notice reaches the screen for every deleted announcement, so other ids are dropped first.
void VideoLive_VC::handleDeleted(const QString& annId) {
    if (annId != annId_) return;
    AlertView_Alert::alertWithTitle(kDeletedTitle, kDeletedText);
    AnnouncementManager& manager = AnnouncementManager::shareInstance();
    // The record is deleted before the conversation and the lists are told to refresh.
    manager.deleteFromAnnouncementID(annId_);
    manager.postAnnouncementToConversation(oid_);
    PNNotificationCenter::postNotificationInMainName(AnnouncementManager::kPostRefreshWithoutScroll);
    PNNavigationController::popViewControllerFullByClass<VideoLive_VC>(BaseViewController::rootNavController(), true);
}

// prepareScreen hid the bars at load, but viewWillDisappear brings them back, so each return has
// to hide them again.
void VideoLive_VC::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    VideoScreens::setBarsHidden(this, true);
}

void VideoLive_VC::viewWillDisappear(bool animated) {
    BaseViewController::viewWillDisappear(animated);
    // This also covers a video still loading: setPause then clears its automatic start, and it
    // does not begin to play behind the next screen.
    if (videoView_) videoView_->setPause(true);
    VideoScreens::setBarsHidden(this, false);
}
