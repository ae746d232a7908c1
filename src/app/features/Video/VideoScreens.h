#pragma once
// Puts the video screens behind the places that open them: the video box of the announcement
// list and detail, the video button of every chat input bar, the discover tab's live list and
// its rows; and the related topics strip into the announcement detail.
#include <QtCore/QPointer>

#include "features/Video/VideoView_New.h"

class BaseViewController;
class QString;

namespace VideoScreens {

void install();
// What a video screen is from its start: titled, dark, without the navigation and status
// bars, not popped by a swipe (the player takes the drags).
void prepareScreen(BaseViewController* screen, const QString& title);
// The navigation and status bars hidden while a video screen shows, and back when it leaves.
void setBarsHidden(BaseViewController* screen, bool hidden);

// A video screen's player on its view, loading `record`'s address: its full-screen button turns
// the screen between its two orientations, its back button leaves the screen.
template <typename Screen>
VideoView_New* showPlayer(Screen* screen, const AnnouncementModel& record, void (Screen::*toPortrait)(),
                          void (Screen::*toLandscape)()) {
    QPointer<Screen> self(screen);
    auto* player = new VideoView_New(record, screen->view());
    player->setFullScreenHandler([self, toPortrait, toLandscape](VideoView_New*) {
        if (!self) return;
        Screen* s = self.data();
        s->isPlayerFullScreen() ? (s->*toPortrait)() : (s->*toLandscape)();
    });
    player->setBackHandler([self](VideoView_New*) {
        if (self) self->back();
    });
    player->show();
    player->setVideoUrl(record.video_url);
    return player;
}

}  // namespace VideoScreens
