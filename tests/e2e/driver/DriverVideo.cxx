// System videos in the driver, through the screens a person touches: the live video list
// ("直播列表"), its pull past the last row for the next page, a tap on a card, and the player
// view of the video with its play button and its slider.
//   video-list                 taps the live video entry of the discover tab (on top) and
//                              reports the list it opens
//   video-pull                 drags the list up past its last row and lets go
//   video-open <title>         taps the card of that title; the video opens in its screen
//   video-seek <fraction>      presses the player's slider at that fraction and lets go
//   video-wait-restart         reports once the video has run to its end and plays from the start
//   video-drag <from> <to>     presses the slider at one fraction, carries it to the other and
//                              lets go; answers video_position once the player is there
//   video-play-button          brings up the overlay and presses the play/pause button
//   video-frames <n>           answers once n more pictures were shown (or after 5 s)
//   video-watch-loop           watches the picture area every 5 ms through the video's end and
//                              its start over, until the new run shows pictures
//   video-wait-alert           looks half a second after an alert shows, closes it by its
//                              "取消" and answers once it has gone
//   video-full                 brings up the player's overlay and taps its full-screen button
//                              (in full screen: to leave it); answers once the full-screen
//                              window is on the display, or gone
//   video-back                 the player's back button (back to the list)
// A card opens the live and system video screen as in the app (the network check, then the
// video's newest record), whose player view the player verbs use.
// Events: video_list {titles, rows}; video_player {ready, duration_ms, duration_text, playing,
// live, category, category_hidden, slider_hidden, times_hidden, plays, alerts}; video_position
// {position_ms, current_text}; video_restarted {position_ms}; video_back {on_list, player_released};
// video_frames {advanced, position_ms, playing}; video_loop {restarted, black_seen}; video_alert
// {alerts, opens (sources the player opened since the list, each a fetch of a link), spinner};
// video_full {full, window, screen, player (x, y, width, height; the player within its window),
// player_window_visible, playing}.
#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>

#include <atomic>
#include <memory>

#include "DriverCore.h"
#include "TestHelpers.h"
#include "features/Discover/Discover_VC.h"
#include "features/Video/VideoLiveContent_Header.h"
#include "features/Video/VideoLiveList_Cell.h"
#include "features/Video/VideoLiveList_VC.h"
#include "features/Video/VideoLiveModel.h"
#include "features/Video/VideoLive_VC.h"
#include "features/Video/VideoScreens.h"
#include "features/Video/VideoView_New.h"
#include "features/InputBar/PNEmotionView.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/PullRefreshTableView.h"
#include "uikit/UIDynamicTableView.h"
#include "uikit/UITableViewEx.h"
#include "foundation/Reachability.h"
#include "media/MediaModule.h"
#include "media/VideoPlayer.h"
#include "ui/Button.h"
#include "ui/Controls.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"

namespace {

using e2e::emitEvent;

constexpr int kVideoStepMs = 30000;
// The discover tab's live video entry, as the demo's server names it.
const QString kVideoEntryTitle = QStringLiteral("视频直播");

QPointer<VideoLiveList_VC>& videoList() {
    static QPointer<VideoLiveList_VC> list;
    return list;
}

QPointer<VideoView_New>& videoView() {
    static QPointer<VideoView_New> view;
    return view;
}

// A press and release at a point of the widget, as a finger's tap reaches it.
void videoTapAt(QWidget* w, QPointF at) { testsupport::tap(w, at.toPoint()); }

// How many sources the player opened: each is one fetch of a video's link. Counted by a
// stand-in of the media library that hands every source on to the real one.
std::atomic<int> gVideoOpened{0};
const platform::MediaModule* gVideoLoaded = nullptr;

platform::VideoEngine* videoCountedEngine(const QString& url, platform::VideoEngine::Events events, qint64 (*now)()) {
    ++gVideoOpened;
    return gVideoLoaded->makeVideoEngine(url, std::move(events), now);
}

void videoCountOpens() {
    static platform::MediaModule counting{};
    if (gVideoLoaded) return;
    gVideoLoaded = platform::mediaModule();
    if (!gVideoLoaded) return;
    counting = *gVideoLoaded;
    counting.makeVideoEngine = videoCountedEngine;
    platform::replaceMediaModule(&counting);
}

QStringList videoAlerts() {
    QStringList out;
    for (AlertView_Base* a : AlertView_Manager::shared().alertViews())
        if (auto* alert = qobject_cast<AlertView_Alert*>(a)) out << alert->title() + "/" + alert->message();
    return out;
}

// The title each card of the list shows, top to bottom (each row scrolled into sight to be read;
// a card without a title reads "").
QStringList videoShownTitles() {
    VideoLiveList_VC* list = videoList();
    if (!list) return {};
    platform::TableView* table = list->tableView()->tableView();
    QStringList titles;
    for (int row = 0; row < table->numberOfRows(0); ++row) {
        table->scrollToRow(platform::IndexPath{0, row}, platform::TableView::ScrollPosition::Top, false);
        QApplication::processEvents();
        auto* card = qobject_cast<VideoLiveList_Cell*>(table->cellForRow(platform::IndexPath{0, row}));
        titles << (card && card->titleView() ? card->titleView()->shownText() : QString());
    }
    return titles;
}

void videoReportList() {
    if (!videoList()) return e2e::emitError(QStringLiteral("no video list"));
    const QStringList titles = videoShownTitles();
    emitEvent(QStringLiteral("video_list"), {{QStringLiteral("titles"), titles}, {QStringLiteral("rows"), titles.size()}});
}

// The card on screen showing the title, scrolled into sight.
VideoLiveList_Cell* videoCardTitled(const QString& title) {
    VideoLiveList_VC* list = videoList();
    if (!list) return nullptr;
    platform::TableView* table = list->tableView()->tableView();
    const int row = int(videoShownTitles().indexOf(title));
    if (row < 0) return nullptr;
    table->scrollToRow(platform::IndexPath{0, row}, platform::TableView::ScrollPosition::Top, false);
    QApplication::processEvents();
    return qobject_cast<VideoLiveList_Cell*>(table->cellForRow(platform::IndexPath{0, row}));
}

// How often the video was played, as the screen's header line shows it.
QString videoShownPlays() {
    auto* live = qobject_cast<VideoLive_VC*>(e2e::screenNavigation().topViewController());
    VideoLiveContent_Header* header = live ? live->scrollHeader() : nullptr;
    return header && header->videoCountLbl() ? header->videoCountLbl()->text() : QString();
}

void videoReportPlayer() {
    VideoView_New* v = videoView();
    if (!v) return e2e::emitError(QStringLiteral("no player view"));
    emitEvent(QStringLiteral("video_player"),
              {{QStringLiteral("ready"), v->isReady()},
               {QStringLiteral("duration_ms"), v->player() ? v->player()->duration() : -1},
               {QStringLiteral("duration_text"), v->durationTimeLbl()->text()},
               {QStringLiteral("playing"), v->isPlaying()},
               {QStringLiteral("live"), v->isLive()},
               {QStringLiteral("category"), v->videoCategory()->text()},
               {QStringLiteral("category_hidden"), v->videoCategory()->isHidden()},
               {QStringLiteral("slider_hidden"), v->progress()->isHidden()},
               {QStringLiteral("times_hidden"), v->currentTimeLbl()->isHidden() && v->durationTimeLbl()->isHidden()},
               {QStringLiteral("plays"), videoShownPlays()},
               {QStringLiteral("alerts"), videoAlerts()}});
}

// The player view of the live and system video screen on top, once it is there.
VideoView_New* videoShownPlayer() {
    auto* live = qobject_cast<VideoLive_VC*>(e2e::screenNavigation().topViewController());
    return live ? live->videoView() : nullptr;
}

// Reports the player's position once it has reached `target` (ms), or an error when the view
// went meanwhile.
void videoReportPositionAt(VideoView_New* v, qint64 target) {
    QPointer<VideoView_New> weak(v);
    e2e::whenReady([weak, target] { return !weak || weak->player()->currentPosition() >= target - 500; },
                   [weak](bool) {
                       if (!weak) return e2e::emitError(QStringLiteral("the player view went"));
                       emitEvent(QStringLiteral("video_position"),
                                 {{QStringLiteral("position_ms"), weak->player()->currentPosition()},
                                  {QStringLiteral("current_text"), weak->currentTimeLbl()->text()}});
                   },
                   kVideoStepMs);
}

const e2e::DriverCommand videoListCommand(QStringLiteral("video-list"), QStringLiteral("video-list"), [](const QString&) {
    // As the app's start installs them; the driver's network is the machine's own.
    VideoScreens::install();
    videoCountOpens();
    platform::Reachability::shared().setStatusForTesting(platform::Reachability::ReachableViaWiFi);
    // A finger on the discover tab, then on the video entry's row.
    auto* tab = qobject_cast<Discover_VC*>(e2e::tapHomeTab(QStringLiteral("发现")));
    if (!tab) return;
    if (!e2e::tapRowShowing(tab->tableView(), kVideoEntryTitle))
        return e2e::emitError(QStringLiteral("no discover entry ") + kVideoEntryTitle);
    e2e::screenNavigation().finishTransition();
    videoList() = qobject_cast<VideoLiveList_VC*>(e2e::screenNavigation().topViewController());
    if (!videoList()) return e2e::emitError(QStringLiteral("the entry opened no video list"));
    e2e::whenReady([] { return videoList() && !videoList()->shownVideos().isEmpty(); },
                   [](bool) { videoReportList(); }, kVideoStepMs);
});

const e2e::DriverCommand videoPullCommand(QStringLiteral("video-pull"), QStringLiteral("video-pull"), [](const QString&) {
    VideoLiveList_VC* list = videoList();
    if (!list) return e2e::emitError(QStringLiteral("no video list"));
    platform::TableView* table = list->tableView()->tableView();
    const int before = int(list->shownVideos().size());
    // The finger carries the last row up past the footer's trigger (past the end the list
    // follows at half speed) and lets go.
    const double toEnd = table->maximumContentOffset().y() - table->contentOffset().y();
    e2e::dragList(table, -int(toEnd + 2 * (PullRefreshStripView::kTriggerDistance + 10)));
    QPointer<VideoLiveList_VC> weak(list);
    e2e::whenReady([weak, before] { return weak && int(weak->shownVideos().size()) > before; },
                   [](bool) { videoReportList(); }, kVideoStepMs);
});

const e2e::DriverCommand videoOpenCommand(
    QStringLiteral("video-open"), QStringLiteral("video-open <title>"), [](const QString& line) {
        const QString title = e2e::rest(line, 1);
        VideoLiveList_Cell* card = videoCardTitled(title);
        if (!card) return e2e::emitError(QStringLiteral("no card titled ") + title);
        videoView() = nullptr;
        videoTapAt(card->mainView(), QRectF(card->mainView()->rect()).center());
        e2e::whenReady(
            [] {
                videoView() = videoShownPlayer();
                return videoView() && (videoView()->isReady() || !videoAlerts().isEmpty()) &&
                       (!videoView()->isReady() || videoView()->isLive() || videoView()->isPlaying());
            },
            [](bool) { videoReportPlayer(); }, kVideoStepMs);
    });

const e2e::DriverCommand videoSeekCommand(
    QStringLiteral("video-seek"), QStringLiteral("video-seek <fraction>"), [](const QString& line) {
        VideoView_New* v = videoView();
        if (!v) return e2e::emitError(QStringLiteral("no player view"));
        const double fraction = e2e::word(line, 1).toDouble();
        platform::Slider* slider = v->progress();
        // The bottom bar shows while the overlay is up; a tap on the picture brings it back.
        if (v->frontView()->isHidden()) videoTapAt(v, QRectF(v->rect()).center());
        const QPointF at(slider->width() * fraction, slider->height() / 2.0);
        videoTapAt(slider, at);
        videoReportPositionAt(v, qint64(fraction * double(v->player()->duration())));
    });

const e2e::DriverCommand videoRestartCommand(
    QStringLiteral("video-wait-restart"), QStringLiteral("video-wait-restart"), [](const QString&) {
        VideoView_New* v = videoView();
        if (!v) return e2e::emitError(QStringLiteral("no player view"));
        auto sawEnd = std::make_shared<bool>(false);
        QPointer<VideoView_New> weak(v);
        e2e::whenReady(
            [weak, sawEnd] {
                if (!weak) return true;
                platform::VideoPlayer* p = weak->player();
                if (p->duration() > 0 && p->currentPosition() >= p->duration() - 1000) *sawEnd = true;
                return *sawEnd && p->isPlaying() && p->currentPosition() < 2000 && weak->isPlaying();
            },
            [weak](bool ok) {
                if (!ok || !weak) return e2e::emitError(QStringLiteral("the video did not start over"));
                emitEvent(QStringLiteral("video_restarted"),
                          {{QStringLiteral("position_ms"), weak->player()->currentPosition()}});
            },
            kVideoStepMs);
    });

// The overlay brought up by a tap on the picture (off its middle, where the play button is)
// when it has faded.
void videoShowControls(VideoView_New* v) {
    if (v->frontView()->isHidden()) videoTapAt(v, QPointF(v->width() / 4.0, v->height() / 2.0));
}

// Whether the picture area shows nothing but black, as a person looking at it would judge.
bool videoShowsBlack(VideoView_New* v) {
    const QImage shot =
        v->videoPlayView()->grab().toImage().scaled(32, 18, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (qGray(shot.pixel(x, y)) > 24) return false;
    return true;
}

const e2e::DriverCommand videoDragCommand(
    QStringLiteral("video-drag"), QStringLiteral("video-drag <from> <to>"), [](const QString& line) {
        VideoView_New* v = videoView();
        if (!v) return e2e::emitError(QStringLiteral("no player view"));
        const double from = e2e::word(line, 1).toDouble(), to = e2e::word(line, 2).toDouble();
        videoShowControls(v);
        platform::Slider* slider = v->progress();
        auto at = [slider](double f) { return QPoint(int(14 + f * (slider->width() - 28)), slider->height() / 2); };
        QTest::mousePress(slider, Qt::LeftButton, {}, at(from));
        constexpr int kSteps = 8;
        for (int i = 1; i <= kSteps; ++i) QTest::mouseMove(slider, at(from + (to - from) * i / kSteps));
        QTest::mouseRelease(slider, Qt::LeftButton, {}, at(to));
        videoReportPositionAt(v, qint64(to * double(v->player()->duration())));
    });

const e2e::DriverCommand videoPlayButtonCommand(
    QStringLiteral("video-play-button"), QStringLiteral("video-play-button"), [](const QString&) {
        VideoView_New* v = videoView();
        if (!v) return e2e::emitError(QStringLiteral("no player view"));
        videoShowControls(v);
        if (!e2e::tapShown(v->playBtn())) return;
        videoReportPlayer();
    });

const e2e::DriverCommand videoFramesCommand(
    QStringLiteral("video-frames"), QStringLiteral("video-frames <n>"), [](const QString& line) {
        VideoView_New* v = videoView();
        if (!v) return e2e::emitError(QStringLiteral("no player view"));
        const qint64 wanted = v->player()->framesShown() + e2e::word(line, 1).toLongLong();
        QPointer<VideoView_New> weak(v);
        e2e::whenReady([weak, wanted] { return !weak || weak->player()->framesShown() >= wanted; },
                       [weak](bool advanced) {
                           if (!weak) return e2e::emitError(QStringLiteral("the player view went"));
                           emitEvent(QStringLiteral("video_frames"),
                                     {{QStringLiteral("advanced"), advanced},
                                      {QStringLiteral("position_ms"), weak->player()->currentPosition()},
                                      {QStringLiteral("playing"), weak->isPlaying()}});
                       },
                       5000);
    });

const e2e::DriverCommand videoWatchLoopCommand(
    QStringLiteral("video-watch-loop"), QStringLiteral("video-watch-loop"), [](const QString&) {
        VideoView_New* v = videoView();
        if (!v) return e2e::emitError(QStringLiteral("no player view"));
        videoCountOpens();
        // Looked at every few milliseconds: the black between two runs lasted tens of them.
        auto* timer = new QTimer;
        timer->setInterval(5);
        const int opensBefore = gVideoOpened.load();
        auto black = std::make_shared<bool>(false);
        auto waited = std::make_shared<QElapsedTimer>();
        waited->start();
        QPointer<VideoView_New> weak(v);
        QObject::connect(timer, &QTimer::timeout, [timer, opensBefore, black, waited, weak] {
            const bool restarted = weak && gVideoOpened.load() > opensBefore;
            // What the view draws is the player's picture: none at all draws black.
            if (weak && !*black && (restarted || weak->player()->framesShown() > 0))
                *black = weak->player()->currentImage().isNull() || videoShowsBlack(weak);
            const bool done = !weak || (restarted && weak->player()->isPlaying() && weak->player()->framesShown() > 5);
            if (!done && waited->elapsed() < kVideoStepMs) return;
            timer->stop();
            timer->deleteLater();
            emitEvent(QStringLiteral("video_loop"), {{QStringLiteral("restarted"), restarted},
                                                    {QStringLiteral("black_seen"), *black}});
        });
        timer->start();
    });

const e2e::DriverCommand videoWaitAlertCommand(
    QStringLiteral("video-wait-alert"), QStringLiteral("video-wait-alert"), [](const QString&) {
        // Until the alert is up with its buttons, as a person sees it.
        e2e::whenReady([] {
                           for (AlertView_Base* a : AlertView_Manager::shared().alertViews())
                               if (auto* alert = qobject_cast<AlertView_Alert*>(a)) {
                                   platform::Button* cancel = alert->buttonWithTitle(QStringLiteral("取消"));
                                   if (cancel && cancel->isVisible()) return true;
                               }
                           return false;
                       },
                       [](bool) {
                           // A moment more: a player that fetched its link in a loop shows it now.
                           QTimer::singleShot(500, qApp, [] {
                               const QVariantMap seen{{QStringLiteral("alerts"), videoAlerts()},
                                                      {QStringLiteral("opens"), gVideoOpened.load()},
                                                      {QStringLiteral("spinner"),
                                                       videoView() && videoView()->indicatorView()}};
                               // Read, it is closed as a person closes it; answered once it has gone.
                               for (AlertView_Base* a : AlertView_Manager::shared().alertViews())
                                   if (auto* alert = qobject_cast<AlertView_Alert*>(a))
                                       e2e::tapShown(alert->buttonWithTitle(QStringLiteral("取消")));
                               e2e::whenReady([] { return AlertView_Manager::shared().alertViews().isEmpty(); },
                                              [seen](bool) { emitEvent(QStringLiteral("video_alert"), seen); },
                                              kVideoStepMs);
                           });
                       },
                       kVideoStepMs);
    });

// The full-screen window of the player, or none.
QWidget* videoFullScreenWindow() {
    VideoView_New* v = videoView();
    QWidget* top = v ? v->window() : nullptr;
    return top && top->objectName() == QStringLiteral("videoFullScreen") ? top : nullptr;
}

QVariantList videoRect(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

const e2e::DriverCommand videoFullCommand(QStringLiteral("video-full"), QStringLiteral("video-full"), [](const QString&) {
    VideoView_New* v = videoView();
    if (!v) return e2e::emitError(QStringLiteral("no player view"));
    const bool entering = !v->isFullScreen();
    if (v->frontView()->isHidden()) videoTapAt(v, QPointF(v->width() / 4.0, v->height() / 2.0));
    videoTapAt(v->fullBtn(), QRectF(v->fullBtn()->rect()).center());
    QPointer<VideoView_New> weak(v);
    e2e::whenReady(
        [weak, entering] {
            if (!weak) return true;
            QWidget* full = videoFullScreenWindow();
            if (!entering) return !full && !weak->isFullScreen();
            // Shown on the display and laid out: the window as the display has it.
            return full && full->windowHandle() && full->windowHandle()->isExposed() && weak->size() == full->size();
        },
        [weak](bool) {
            if (!weak) return e2e::emitError(QStringLiteral("the player view went"));
            QWidget* full = videoFullScreenWindow();
            QScreen* screen = weak->screen();
            emitEvent(QStringLiteral("video_full"),
                      {{QStringLiteral("full"), weak->isFullScreen()},
                       {QStringLiteral("window"), full ? videoRect(full->geometry()) : QVariantList()},
                       {QStringLiteral("screen"), screen ? videoRect(screen->geometry()) : QVariantList()},
                       {QStringLiteral("player"), videoRect(QRect(weak->mapTo(weak->window(), QPoint(0, 0)), weak->size()))},
                       {QStringLiteral("player_window_visible"), weak->window()->isVisible()},
                       {QStringLiteral("playing"), weak->isPlaying()}});
        },
        kVideoStepMs);
});

const e2e::DriverCommand videoBackCommand(QStringLiteral("video-back"), QStringLiteral("video-back"), [](const QString&) {
    VideoView_New* v = videoView();
    if (!v) return e2e::emitError(QStringLiteral("no player view"));
    if (v->frontView()->isHidden()) videoTapAt(v, QRectF(v->rect()).center());
    videoTapAt(v->backBtn(), QRectF(v->backBtn()->rect()).center());
    e2e::screenNavigation().finishTransition();
    e2e::whenReady([] { return e2e::screenNavigation().topViewController() == videoList().data(); },
                   [](bool ok) {
                       emitEvent(QStringLiteral("video_back"),
                                 {{QStringLiteral("on_list"), ok},
                                  {QStringLiteral("player_released"), platform::VideoPlayer::shared().delegate() == nullptr}});
                   },
                   kVideoStepMs);
});

}  // namespace
