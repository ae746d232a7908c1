/*
 * Takes a tapped link to a playing screen and runs that screen. The link is trimmed and tested,
 * the network check runs, and a new screen gets its link and caption before it is pushed. On load
 * the screen builds the player and the caption under it. Turning to landscape or portrait moves
 * that same player between the screen and the full-screen window, so there is one player
 * throughout.
 */
#include "VideoLinkPlayer_VC.h"

#include <QtWidgets/QLabel>

#include "features/Video/VideoFullScreen.h"
#include "features/Video/VideoNetworkCheck.h"
#include "features/Video/VideoScreens.h"
#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/PNFont.h"

namespace {

constexpr double kLinkCaptionMargin = 15;

}  // namespace

void VideoLinkPlayer_VC::videoLinkTapped(const QString& link, const QString& caption) {
    const QString address = PNString::trim(link);
    if (!VideoView_New::isPlayableAddress(address)) {
        AlertView_Alert::alertWithTitle(kBadLinkTitle, kBadLinkText);
        return;
    }
    playLink(address, caption);
}

// Does not test the address itself: a caller that comes here directly, not through
// videoLinkTapped, must pass one the player can play.
void VideoLinkPlayer_VC::playLink(const QString& link, const QString& caption) {
    // Link and caption are captured by value, so the callback does not depend on the caller's
    // strings. Both fields must be set before the push, because viewDidLoad reads them and later
    // changes to them are not picked up.
    VideoNetworkCheck::openAfterCheck([link, caption] {
        auto* screen = new VideoLinkPlayer_VC;
        screen->link = link;
        screen->caption = caption;
        BaseViewController::pushViewController(screen, true);
    });
}

VideoLinkPlayer_VC::VideoLinkPlayer_VC(QObject* parent) : BaseViewController(parent) {}

// False until viewDidLoad has created the full-screen helper.
bool VideoLinkPlayer_VC::isPlayerFullScreen() const { return fullScreen_ && fullScreen_->isFullScreen(); }

void VideoLinkPlayer_VC::viewDidLoad() {
    BaseViewController::viewDidLoad();
    VideoScreens::prepareScreen(this, kTitle);
    fullScreen_ = new VideoFullScreen(this);

    // The player setup takes an announcement record, so the link and caption are wrapped in one.
    AnnouncementModel record;
    record.video_url = link;
    record.org_notice_board_title = caption;
    videoView_ = VideoScreens::showPlayer(this, record, &VideoLinkPlayer_VC::turnToPortrait,
                                          &VideoLinkPlayer_VC::turnToLandscape);

    const double width = VideoView_New::smallWidth();
    captionLabel_ = new QLabel(view());
    captionLabel_->setTextFormat(Qt::PlainText);
    captionLabel_->setWordWrap(true);
    captionLabel_->setFont(PNFont::font().pn_middle());
    // Below the player, on the page's light background: dark text.
    captionLabel_->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                     .arg(PNString::color(PNColor::c()->pn_text_black()).name()));
    captionLabel_->setText(caption);
    // The width is fixed before adjustSize, so that a long caption wraps and the label grows in
    // height instead of width.
    captionLabel_->setFixedWidth(int(width - 2 * kLinkCaptionMargin));
    captionLabel_->adjustSize();
    captionLabel_->move(int(kLinkCaptionMargin), int(VideoView_New::smallHeight() + kLinkCaptionMargin));
    captionLabel_->setVisible(!caption.isEmpty());
}

void VideoLinkPlayer_VC::turnToLandscape() {
    fullScreen_->enter(videoView_, platform::guard(this, [this] {
        turnToPortrait();
    }));
}

// Also reached from the player's portrait button and from Escape; leave does nothing when the
// player is already in its place.
void VideoLinkPlayer_VC::turnToPortrait() { fullScreen_->leave(view()); }

void VideoLinkPlayer_VC::backAnimated(bool animated) {
    // In full screen, back only returns the player to its place.
    if (isPlayerFullScreen()) return turnToPortrait();
    BaseViewController::backAnimated(animated);
}

void VideoLinkPlayer_VC::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    VideoScreens::setBarsHidden(this, true);
}

void VideoLinkPlayer_VC::viewWillDisappear(bool animated) {
    BaseViewController::viewWillDisappear(animated);
    // Playback must not go on behind another screen. The view is held weakly and may already be
    // gone.
    if (videoView_) videoView_->setPause(true);
    VideoScreens::setBarsHidden(this, false);
}
