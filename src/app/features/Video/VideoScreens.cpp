/*
 * Connects the video screens to the places that open them and gives these screens their common
 * look. install only stores functions in the seams of other features; a screen or strip is created
 * when one of them is called. Each opener fills the new screen before pushing it. prepareScreen is
 * meant for a screen's load, while setBarsHidden is also used each time a screen comes or goes.
 */
#include "VideoScreens.h"

#include "features/Announcement/AnnouncementDetailSeams.h"
#include "features/Announcement/AnnouncementScreenSeams.h"
#include "features/Discover/DiscoverSeams.h"
#include "features/Video/AnnmentVideoTopic_View.h"
#include "features/Video/AnnouncementVideo_VC.h"
#include "features/Video/SendVideoViewController.h"
#include "features/Video/VideoLiveList_VC.h"
#include "features/Video/VideoLive_VC.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "uikit/PNFrameTransform.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

namespace VideoScreens {

void prepareScreen(BaseViewController* screen, const QString& title) {
    screen->setPopInteractive(false);
    screen->setTitle(title);
    PNView::setBackgroundColor(screen->view(), PNString::color(PNColor::c()->pn_page_dark_bg()));
    setBarsHidden(screen, true);
}

// The navigation controller and the window are looked up separately; if one is missing, the other
// is still changed.
void setBarsHidden(BaseViewController* screen, bool hidden) {
    if (platform::NavigationController* nav = screen->navigationController()) nav->setNavigationBarHidden(hidden, false);
    if (platform::Window* w = platform::Window::mainWindow()) w->setStatusBarHidden(hidden);
}

void install() {
    SendVideoViewController::installComposer();
    VideoLive_VC::installOpener();
    // The detail's related topics: the strip of the video screens, 48 high there.
    AnnouncementDetailSeams::current().makeTopicsRow = [](const AnnouncementModel& record, double width) -> QWidget* {
        // The strip is made without a parent, so the caller of the factory has to put it into a
        // view or delete it.
        auto* strip = new AnnmentVideoTopic_View(QRectF(0, 0, width, 48));
        strip->setAnnModel(record);
        return strip;
    };
    AnnouncementScreenSeams::update([](AnnouncementScreenSeams& seams) {
        seams.openVideo = [](const std::shared_ptr<AnnouncementModel>& record,
                             std::function<void(const std::shared_ptr<AnnouncementModel>&)> back) {
            // Without a record there is nothing to open, whichever place asks.
            if (!record) return;
            if (!back) {
                // From the list: the network is checked first.
                AnnouncementVideo_VC::pushAnnouncementVideoWithAnnModel(*record);
                return;
            }
            // From the detail: opened at once; the detail reads the record the screen holds.
            auto* screen = new AnnouncementVideo_VC;
            // The screen works on its own copy, so its changes do not touch the caller's record.
            screen->setAnnModel(*record);
            screen->setBackCallback([back](BaseViewController* vc) {
                auto* s = qobject_cast<AnnouncementVideo_VC*>(vc);
                // The caller gets a new record copied from the screen's annModel, and null if the
                // controller is not a video screen.
                back(s ? std::make_shared<AnnouncementModel>(s->annModel) : nullptr);
            });
            BaseViewController::pushViewController(screen, true);
        };
    });
    // The discover tab's live video entry: the list keeps the application that opened it.
    DiscoverSeams::update([](DiscoverSeams& seams) {
        seams.openVideoLiveList = [](const std::shared_ptr<CD_Application>& app) {
            auto* list = new VideoLiveList_VC;
            list->appModel = app;
            BaseViewController::pushViewController(list, true);
        };
    });
}

}  // namespace VideoScreens
