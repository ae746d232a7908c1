/*
 * Runs the screen of one video: the player on top, optional strips under it, then the header and
 * three comment tabs, with an input bar at the bottom. viewDidLoad() builds these and asks for the
 * detail, whose reply adds the strips and calls relayout() to restack everything. The tabs share
 * the header; the figures it receives come back to handleAnnData(), which applies the close flags
 * to the player, the tabs and the bar. annModel is the shared state and is replaced by fresher
 * records as they arrive. Leaving must stop the comment tab's refreshing.
 */
#include "AnnouncementVideo_VC.h"

#include <QtWidgets/QLabel>

#include "basescreens/ShareMethods.h"
#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNNotificationCenter.h"
#include "foundation/PNStringExtension.h"
#include "foundation/RtData.h"
#include "features/Announcement/AnnouncementDetail_VC.h"
#include "features/Announcement/Logic/AnnouncementCommentLogic.h"
#include "features/Announcement/Logic/AnnouncementDetailModel.h"
#include "features/Announcement/Logic/AnnouncementManager.h"
#include "uikit/PNFrameTransform.h"
#include "features/Video/AnnmentVideoComment_Header.h"
#include "features/Video/AnnmentVideoMarquee_View.h"
#include "features/Video/AnnmentVideoTopic_View.h"
#include "features/Video/AnnmentVideo_AllView.h"
#include "features/Video/AnnmentVideo_HotView.h"
#include "features/Video/AnnmentVideo_MyView.h"
#include "features/Video/VideoFullScreen.h"
#include "features/Video/VideoNetworkCheck.h"
#include "features/Video/VideoTeletextButton.h"
#include "features/Video/VideoScreens.h"
#include "features/Video/VideoView_New.h"
#include "stores/AnnouncementChatManager.h"
#include "stores/CD_Org_Ann_OtherEnterManager.h"
#include "features/InputBar/UIChatToolbarVariants.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/PNFont.h"
#include "uikit/PNLabelExtension.h"
#include "uikit/PNPageTabBar.h"
#include "uikit/UINotify.h"
#include "foundation/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

namespace {

double annVideoScreenHeight() { return platform::ScreenMetrics::bounds().height(); }

}  // namespace

// The first flag that is set wins, from the widest closing to the narrowest: a closed video whose
// comments are also hidden counts as VideoClosed.
AnnouncementVideo_VC::CloseState AnnouncementVideo_VC::closeStateOf(const AnnouncementModel& m) {
    if (m.is_video_close) return CloseState::VideoClosed;
    if (m.is_comment_not_display) return CloseState::CommentsHidden;
    if (m.is_comment_close) return CloseState::CommentsClosed;
    return CloseState::Open;
}

double AnnouncementVideo_VC::smallWidth() { return VideoView_New::smallWidth(); }
double AnnouncementVideo_VC::smallHeight() { return VideoView_New::smallHeight(); }

void AnnouncementVideo_VC::pushAnnouncementVideoWithAnnModel(const AnnouncementModel& model,
                                                             std::function<void(const AnnouncementModel&)> back) {
    // The screen is created inside the callback, so nothing is pushed until the network check
    // calls it. The model and the back function are captured by value because that can happen
    // after this function has returned.
    VideoNetworkCheck::openAfterCheck([model, back] {
        auto* screen = new AnnouncementVideo_VC;
        screen->setAnnModel(model);
        if (back)
            screen->setBackCallback([back](BaseViewController* vc) {
                // The caller gets the screen's current record, which may have changed since the
                // opening, for example by a like.
                if (auto* s = qobject_cast<AnnouncementVideo_VC*>(vc)) back(s->annModel);
            });
        BaseViewController::pushViewController(screen, true);
    });
}

AnnouncementVideo_VC::AnnouncementVideo_VC(QObject* parent) : BaseViewController(parent) {}

AnnouncementVideo_VC::~AnnouncementVideo_VC() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // Covers the ways out that do not pass through backAnimated().
    if (allView_) allView_->stopRefreshing();
}

void AnnouncementVideo_VC::viewDidLoad() {
    BaseViewController::viewDidLoad();
    VideoScreens::prepareScreen(this, kTitle);
    annId_ = annModel.org_notice_board_id;
    oid_ = annModel.to_org_id;

    fullScreen_ = new VideoFullScreen(this);
    createPlayer();
    const double W = smallWidth();
    // Needs the player created above: playerBottom() is 0 as long as there is none, and the header
    // would start at the top.
    const double y0 = playerBottom();

    header_ = new AnnmentVideoComment_Header(QSizeF(W, kHeaderHeight), view());
    header_->move(0, int(y0));
    PNView::setBackgroundColor(header_, PNString::color(PNColor::c()->pn_page_light_bg()));
    header_->setIsGood(annModel.is_my_eulogized);
    // Automatic refreshing starts switched on for live videos only; the notice further down tells
    // the user so.
    header_->setIsRefreshComment(videoView_ && videoView_->getPNVideoCategory() == VideoView_New::kCategoryLive);
    header_->autoRefreshCommentEvent = platform::guard(this, [this](AnnmentVideoComment_Header*) {
        if (allView_) allView_->handleAutoRefreshEvent();
    });
    header_->goodAction = platform::guard(this, [this](AnnmentVideoComment_Header*) {
        handleAnnouncementGood();
    });
    header_->pickUpDown = platform::guard(this, [this](bool collapse) {
        handlePickUpDown(collapse);
    });
    header_->needHandleAnnData = platform::guard(this, [this](AnnmentVideoComment_Header*) {
        handleAnnData();
    });
    header_->show();
    if (header_->isRefreshComment()) UINotify::notifyBottomWithText(kAutoRefreshOnText);

    toolBar_ = new UITextChatToolBar(view());
    toolBar_->setObjectName(QStringLiteral("toolBar"));
    toolBar_->setDelegate(this);
    toolBar_->resize(int(W), toolBar_->height());
    toolBar_->setBottomY(annVideoScreenHeight());
    toolBar_->textView()->setPlaceholder(kCommentPlaceholder);
    toolBar_->setVisible(!annModel.is_overdue);

    // A full-screen button that catches taps beside the input bar and closes it. It stays hidden
    // until chatToolbarDidHeight() finds the bar covering the messages.
    keyboardBtn_ = new platform::Button(view());
    keyboardBtn_->setGeometry(0, 0, int(W), int(annVideoScreenHeight()));
    keyboardBtn_->hide();
    keyboardBtn_->onTouchUpInside(platform::guard(this, [this] {
        if (toolBar_) toolBar_->close();
    }));

    // The tab area: three tabs under a 40-point bar right under the header.
    pageBar_ = new PNPageTabBar(QRectF(0, header_->geometry().bottom() + 1, W, kTabBarHeight), view());
    // What is left of the screen below the tab bar: on a screen 800 high with the bar at y 300 and
    // 40 high, a tab gets 460.
    const double tabHeight = annVideoScreenHeight() - pageBar_->y() - kTabBarHeight;
    allView_ = new AnnmentVideo_AllView(QSizeF(W, tabHeight));
    allView_->setHeader(header_);
    allView_->setToolBar(toolBar_);
    allView_->setAnnModel(annModel);
    hotView_ = new AnnmentVideo_HotView(QSizeF(W, tabHeight));
    hotView_->setHeader(header_);
    hotView_->setAnnModel(annModel);
    myView_ = new AnnmentVideo_MyView(QSizeF(W, tabHeight));
    myView_->setHeader(header_);
    myView_->setAnnModel(annModel);
    // A comment sent in the first tab is handed on to the user's own tab, which decides itself
    // whether to append it.
    allView_->yinyongCallback = platform::guard(this, [this](AnnmentVideo_AllView*, const VideoCommentModel& sent) {
        if (myView_) myView_->handleSendComment(sent);
    });
    const std::pair<const char*, PNPageTabBarContent*> tabs[] = {
        {"全部", allView_}, {"点赞榜", hotView_}, {"我的", myView_}};
    for (const auto& [title, content] : tabs) {
        auto* item = new PNPageTabBarItem(QString::fromUtf8(title));
        item->setContentView(content);
        pageBar_->addItem(item);
    }
    pageBar_->show();
    // Selected only after the tabs have their model and header, since they read the comment id
    // from the model while loading.
    pageBar_->selectItemWithIndex(0, false, true);
    // The order matters: the tap catcher lies over the tabs, and the input bar over the catcher,
    // so the bar can still be used while the catcher is shown.
    keyboardBtn_->raise();
    toolBar_->raise();

    // The reply's argument is ignored; handleDetail() reads the record from the store instead.
    AnnouncementManager::shareInstance().getAnnouncementDetailByID(annId_, oid_, platform::guard(this, [this](const AnnouncementDetailModel&) {
        handleDetail();
    }));
    platform::NotificationCenter::defaultCenter().addObserver(
        this, AnnouncementCommentLogic::kDeletedNotice, platform::guard(this, [this](const platform::Notification& n) {
            handleDeleted(n.object.toString());
        }));
}

// --- the player ---

void AnnouncementVideo_VC::createPlayer() {
    videoView_ = VideoScreens::showPlayer(this, annModel, &AnnouncementVideo_VC::turnToPortraint,
                                          &AnnouncementVideo_VC::turnToLeft);
    videoView_->setObjectName(QStringLiteral("videoView"));
}

void AnnouncementVideo_VC::removePlayer() {
    if (!videoView_) return;
    // Full screen is left first, while videoView_ is still set and can be put back into the page.
    if (isPlayerFullScreen()) turnToPortraint();
    platform::VideoPlayer* p = videoView_->player();
    // The player is reset only if this view is still its delegate; if another view has taken it
    // over, it must keep running there.
    if (p && p->delegate() == static_cast<platform::VideoPlayerDelegate*>(videoView_.data())) {
        p->reset();
        p->unSetupView();
    }
    videoView_->hide();
    videoView_->deleteLater();
    // Cleared at once because deleteLater() destroys the view only later, while playerBottom() is
    // asked right after this by relayout().
    videoView_ = nullptr;
}

void AnnouncementVideo_VC::pausePlayer() {
    if (videoView_) videoView_->setPause(true);
}

bool AnnouncementVideo_VC::isPlayerFullScreen() const { return fullScreen_ && fullScreen_->isFullScreen(); }

void AnnouncementVideo_VC::turnToLeft() {
    fullScreen_->enter(videoView_, platform::guard(this, [this] {
        turnToPortraint();
    }));
}

void AnnouncementVideo_VC::turnToPortraint() {
    // Callers may come here in any state; outside full screen there is nothing to undo.
    if (!isPlayerFullScreen()) return;
    fullScreen_->leave(view());
    // The player has just returned to the page, so the catcher and the bar are put on top again,
    // in the same order as at loading.
    keyboardBtn_->raise();
    toolBar_->raise();
}

double AnnouncementVideo_VC::playerBottom() const {
    // With the player collapsed this is 0, which moves the strips and the header up to the top of
    // the screen.
    return videoView_ ? smallHeight() : 0;
}

// --- detail, strips and layout ---

void AnnouncementVideo_VC::handleDetail() {
    // If the store has no such record, the one the screen was opened with stays in use.
    if (const auto stored = AnnouncementChatManager::getModelByID(annId_, oid_)) annModel = *stored;
    header_->setIsGood(annModel.is_my_eulogized);
    const double W = smallWidth();
    // Each strip is made only when its data is there and it does not exist yet, so a further
    // detail reply adds no second one.
    if (!annModel.advertisementIds.isEmpty() && !marView_) {
        marView_ = new AnnmentVideoMarquee_View(QRectF(0, playerBottom(), W, kMarqueeHeight), view());
        PNView::setBackgroundColor(marView_, PNString::color(PNColor::c()->pn_page_light_bg()));
        marView_->setAnnModel(annModel);
        auto* line = new QWidget(marView_);
        // The separator takes the last pixel row inside the strip, so it adds nothing to the
        // height that relayout() stacks.
        line->setGeometry(0, int(kMarqueeHeight - 1), int(W), 1);
        PNView::setBackgroundColor(line, PNString::color(PNColor::c()->pn_cell_line()));
        marView_->show();
    }
    if (!topicView_ && !CD_Org_Ann_OtherEnterManager::getModelsByIds(annModel.otherEnterIds).isEmpty()) {
        // The y of 0 is provisional; relayout() at the end of handleDetail() gives the strip its
        // place.
        topicView_ = new AnnmentVideoTopic_View(QRectF(0, 0, W, kTopicsHeight), view());
        topicView_->setItemWidth(kTopicItemWidth);
        PNView::setBackgroundColor(topicView_, PNString::color(PNColor::c()->pn_page_light_bg()));
        topicView_->setAnnModel(annModel);
        topicView_->show();
    }
    if (!annModel.shorthand_panel_id.isEmpty() && !teletextLive_) addTeletextButton();
    relayout();
}

void AnnouncementVideo_VC::addTeletextButton() {
    // The button keeps this function and may call it after the screen is gone; the weak pointer
    // then yields an empty record instead of a dangling access.
    QPointer<AnnouncementVideo_VC> self(this);
    teletextLive_ = VideoTeletextButton::make(view(), smallWidth(), [self] { return self ? self->annModel : AnnouncementModel(); });
}

// Stacks the existing strips below the player, then the header and the tab bar, and gives the tabs
// the remaining height. It must run after anything that adds a strip or changes playerBottom().
void AnnouncementVideo_VC::relayout() {
    const double player = playerBottom();
    double y = player;
    for (QWidget* strip : {static_cast<QWidget*>(marView_.data()), static_cast<QWidget*>(topicView_.data()),
                           static_cast<QWidget*>(teletextLive_.data())}) {
        if (!strip) continue;
        strip->move(0, int(y));
        // QRect::bottom() is the last row inside the rectangle, hence the 1: a strip at y 200 with
        // height 36 has bottom 235, and the next one starts at 236.
        y = strip->geometry().bottom() + 1;
    }
    // The gap is added only if at least one strip moved y past the player; otherwise the header
    // sits directly under it.
    header_->move(0, int(y > player ? y + kStripGap : y));
    pageBar_->move(0, header_->geometry().bottom() + 1);
    if (alertLbl_) alertLbl_->move(int((smallWidth() - alertLbl_->width()) / 2), header_->geometry().bottom() + 1 + 20);
    const double tabHeight = annVideoScreenHeight() - pageBar_->y() - kTabBarHeight;
    for (PNPageTabBarContent* tab : {static_cast<PNPageTabBarContent*>(allView_), static_cast<PNPageTabBarContent*>(hotView_),
                                     static_cast<PNPageTabBarContent*>(myView_)})
        tab->setFrame(QRectF(tab->x(), tab->y(), smallWidth(), tabHeight));
    pageBar_->updateContentFrame();
    keyboardBtn_->raise();
    toolBar_->raise();
}

// --- page figures and close flags ---

void AnnouncementVideo_VC::handleAnnData() {
    // The figures may come without a record; the flags are then read from the one already held.
    if (header_->pageInfo().annModel) annModel = *header_->pageInfo().annModel;
    const CloseState state = closeStateOf(annModel);
    allView_->setAnnModel(annModel);  // its quote follows the flags too
    // The figures come again every few seconds: one alert per closing, not one per reply.
    const bool alreadyTold = closedAlertShown_;
    // Any other state clears the mark, so a video that is reopened and closed again brings a new
    // alert.
    closedAlertShown_ = state == CloseState::VideoClosed;
    switch (state) {
    case CloseState::VideoClosed: {
        // Pausing comes before the check for an earlier alert, so the player is stopped on each
        // such reply even when the user has already been told.
        pausePlayer();
        if (alreadyTold) return;
        AlertView_Alert* alert = AlertView_Alert::alertWithTitle(QString(), kVideoClosedText, QStringList{QStringLiteral("确定")});
        if (!alert) return;
        // Confirming is what leaves the screen, so a tap beside the alert must not dismiss it.
        alert->setAutoHideWhenTouchOutside(false);
        alert->setConfirmHandler(
            [this] {
                // The player view may be missing here because the user collapsed it; then the
                // screen goes back by itself.
                if (videoView_)
                    videoView_->goback();
                else
                    back();
            },
            this);
        return;
    }
    case CloseState::CommentsHidden:
        pageBar_->hide();
        toolBar_->hide();
        // Made once, although this state can arrive with every reply; relayout() later keeps it 20
        // below the header.
        if (!alertLbl_) {
            alertLbl_ = PNLabel::label1LineWithText(kCommentsHiddenText, PNFont::font().pn_middle());
            alertLbl_->setParent(view());
            alertLbl_->setStyleSheet(
                QStringLiteral("color: %1; background: transparent;").arg(PNColor::c()->pn_text_gray1()));
            alertLbl_->move(int((smallWidth() - alertLbl_->width()) / 2), header_->geometry().bottom() + 1 + 20);
            alertLbl_->show();
        }
        return;
    case CloseState::CommentsClosed:
        toolBar_->setDisabledText(kCommentsClosedText, false);
        return;
    case CloseState::Open:
        toolBar_->setDisabledText(QString(), true);
        return;
    }
}

void AnnouncementVideo_VC::handleAnnouncementGood() {
    if (annModel.is_my_eulogized) return UINotify::notifyCenterWithText(kAlreadyLikedText);
    AnnouncementManager::shareInstance().eulogizeAnnouncementByAnnId(annId_, oid_, platform::guard(this, [this](const RtData& r) {
        // No return here on purpose of the flow below: a failed reply can still carry a record,
        // and that record is then used to update the like state.
        if (!r.status()) UINotify::notifyBottomWithText(r.msg());
        if (!r.data().canConvert<AnnouncementModel>() || !r.data().isValid()) return;
        annModel = r.data().value<AnnouncementModel>();
        header_->setIsGood(annModel.is_my_eulogized);
        // Works on a copy of the current figures, so apart from the like count and the record they
        // keep their values.
        VideoPageInfo info = header_->pageInfo();
        info.eulogize_count = annModel.eulogize_count;
        // The figures carry the record the close flags are read from: this fresher one.
        info.annModel = annModel;
        header_->setPageInfo(info);
    }));
}

void AnnouncementVideo_VC::handlePickUpDown(bool collapse) {
    // Collapsing removes the player altogether and opening builds a new one; the check keeps an
    // existing player from being created twice. relayout() follows because playerBottom() has
    // changed.
    if (collapse) removePlayer();
    else if (!videoView_) createPlayer();
    relayout();
}

// --- the bar ---

void AnnouncementVideo_VC::chatToolbarDidClickedType(UIChatToolbarBase* bar, int type) {
    if (type != UIChatToolbarButtonSend) return;
    const QString text = bar->text();
    if (text.isEmpty()) return ShareMethods::showAlertBy(kEmptyCommentText);
    // The tab does the sending; its callback set in viewDidLoad() then leads to the user's own
    // tab.
    allView_->sendCommentText(text);
}

void AnnouncementVideo_VC::chatToolbarDidHeight(UIChatToolbarBase* bar, double) {
    // The catcher follows the bar: shown while the bar covers messages, hidden again once it does
    // not, so taps reach the tabs.
    keyboardBtn_->setVisible(bar->coversMessages());
    if (bar->keyboardUp()) {
        keyboardBtn_->raise();
        toolBar_->raise();
    }
}

// --- leaving ---

void AnnouncementVideo_VC::backAnimated(bool animated) {
    if (marView_) marView_->handleBack();
    // In full screen, back only returns the player to its place.
    if (isPlayerFullScreen()) return turnToPortraint();
    // Comes after the full-screen return because stopping is final: a back that only shrinks the
    // player leaves the screen open, and its comments must go on refreshing.
    if (allView_) allView_->stopRefreshing();
    BaseViewController::backAnimated(animated);
}

void AnnouncementVideo_VC::handleDeleted(const QString& annId) {
    // The notice carries the id of the deleted item and can concern another one than this screen
    // shows.
    if (annId != annId_) return;
    AlertView_Alert::alertWithTitle(kDeletedTitle, kDeletedText);
    if (allView_) allView_->stopRefreshing();
    AnnouncementManager& manager = AnnouncementManager::shareInstance();
    // The record is removed from the store before the conversation and the lists are told to
    // update, so they do not read it again.
    manager.deleteFromAnnouncementID(annId_);
    manager.postAnnouncementToConversation(oid_);
    PNNotificationCenter::postNotificationInMainName(AnnouncementManager::kPostRefreshWithoutScroll);
    platform::NavigationController* nav = BaseViewController::rootNavController();
    // A detail screen in the stack is handled as well as this one, so the user does not land on a
    // page of the deleted item.
    PNNavigationController::popViewControllerFullByClass<AnnouncementDetail_VC>(nav, true);
    PNNavigationController::popViewControllerFullByClass<AnnouncementVideo_VC>(nav, true);
}

void AnnouncementVideo_VC::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    VideoScreens::setBarsHidden(this, true);
    if (!annModel.is_video_close) {
        // Counts appearances, not openings: coming back from a screen pushed on top counts again,
        // while a closed video is not counted at all.
        ++viewings_;
        // annId_ is filled in viewDidLoad(); the model's id stands in while it is empty.
        AnnouncementManager::shareInstance().lookedVideo(annId_.isEmpty() ? annModel.org_notice_board_id : annId_);
    }
}

void AnnouncementVideo_VC::viewWillDisappear(bool animated) {
    BaseViewController::viewWillDisappear(animated);
    // Also happens when another screen covers this one, so the video does not play on behind it.
    pausePlayer();
    // Undoes what viewWillAppear() did to the bars, so the next screen gets them back.
    VideoScreens::setBarsHidden(this, false);
}
