// Screen latency in the driver: when a screen has settled after a tap, and when a message sent
// from another app shows in the open chat. Times are wall-clock milliseconds since 1970 with
// microseconds, so that two drivers on one machine can be compared.
//   lat-settle <quiet_ms> <command...>  runs the command (a tap that opens a screen) and reports,
//                                      once nothing has been painted for quiet_ms, how long after
//                                      the command the last paint came (a running text strip's
//                                      frames aside)
//   lat-send <text...>                 "chat-type" with the text, timed as it starts
//   lat-discuss-send <text...>         "discuss-say" with the text, timed as it starts
//   lat-await <text...>                watches the open one-to-one chat (chat-open) or discussion
//                                      group chat (tagmap-discuss) until a bubble with the text is
//                                      laid out on screen
//   lat-user-chat <uid>                opens the one-to-one chat as a contact row does (a push
//                                      with its slide) on the driver's window
//   lat-chooser <org_id>               opens the announcement kind chooser of the organisation
//   lat-tile <title>                   taps that tile of the open chooser
//   lat-push-empty                     pushes an empty screen with the slide (the yardstick)
//   lat-home                           back to the root screen, without a slide
// Events: lat_settled {ms, paints, timed_out, last_painted}; lat_sent {at}; lat_shown {text, at,
// pushed_at (when the push link last handed a push to the session)};
// lat_opened {ok}.
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QPaintEvent>
#include <QtWidgets/QApplication>

#include <chrono>

#include "basescreens/BaseViewController.h"
#include "features/AnnouncementCompose/Annment_Sel_VC.h"
#include "features/Score/Annment_NewScore_VC.h"
#include "features/SignUp/Annment_NewBaoming_VC.h"
#include "features/Vote/Annment_NewVote_VC.h"
#include "features/Chat/BaseChat_ViewController.h"
#include "features/Chat/ChatHandler.h"
#include "features/Chat/MsgBubbleTableView.h"
#include "features/Chat/UserChat_VC.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "stores/CD_User_Protocol.h"
#include "client/GetData/GetDataHooks.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"

#include "DriverCore.h"

namespace {

using e2e::emitEvent;

double latencyNowMs() {
    using namespace std::chrono;
    return double(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count()) / 1000.0;
}

// Records the time of every paint of any widget while a settle is measured.
class LatencyPaintWatch : public QObject {
public:
    void start(int quietMs, const QString& command) {
        if (running_) return e2e::emitError(QStringLiteral("a settle is already measured"));
        running_ = true;
        quietMs_ = quietMs;
        paints_ = 0;
        // No blinking caret: it would paint for ever.
        QApplication::setCursorFlashTime(0);
        // What came before the tap (a slide under way, queued work) is over first.
        e2e::screenNavigation().finishTransition();
        QCoreApplication::processEvents();
        qApp->installEventFilter(this);
        start_ = latencyNowMs();
        last_ = start_;
        e2e::runCommand(command);
        look();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
        // A running text strip (the composers' settings line) scrolls for seconds by design:
        // its frames, and what its parent repaints under it, are not the screen settling.
        auto* painted = static_cast<QWidget*>(watched);
        // The window's clock turns over at each minute whatever the screen does.
        if (painted->objectName() == QLatin1String("statusBarTime")) return false;
        const QRect area(painted->mapTo(painted->window(), static_cast<QPaintEvent*>(event)->rect().topLeft()),
                         static_cast<QPaintEvent*>(event)->rect().size());
        for (QWidget* w : painted->window()->findChildren<QWidget*>()) {
            if (!w->inherits("TextMarquee") || !w->isVisible()) continue;
            if (QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()).contains(area)) return false;
        }
        last_ = latencyNowMs();
        lastPainted_ = QStringLiteral("%1 %2 in %3").arg(QString::fromLatin1(painted->metaObject()->className()),
                                                         painted->objectName(),
                                                         painted->parentWidget() ? QString::fromLatin1(painted->parentWidget()->metaObject()->className()) : QString());
        ++paints_;
        return false;
    }

private:
    void look() {
        constexpr int kLatencyLookMs = 5;
        constexpr double kLatencyGiveUpMs = 20000;
        const double now = latencyNowMs();
        const bool quiet = paints_ > 0 && now - last_ >= quietMs_;
        const bool timedOut = now - start_ >= kLatencyGiveUpMs;
        if (!quiet && !timedOut) {
            QTimer::singleShot(kLatencyLookMs, Qt::PreciseTimer, this, [this] { look(); });
            return;
        }
        qApp->removeEventFilter(this);
        running_ = false;
        emitEvent(QStringLiteral("lat_settled"), {{QStringLiteral("ms"), last_ - start_},
                                                  {QStringLiteral("paints"), paints_},
                                                  {QStringLiteral("timed_out"), !quiet},
                                                  {QStringLiteral("last_painted"), lastPainted_}});
    }

    bool running_ = false;
    int quietMs_ = 0;
    int paints_ = 0;
    double start_ = 0;
    double last_ = 0;
    QString lastPainted_;
};

LatencyPaintWatch& latencyPaintWatch() {
    static auto* watch = new LatencyPaintWatch;
    return *watch;
}

// The open chat (one-to-one or discussion group): the top of the navigation the session uses.
BaseChat_ViewController* latencyOpenChat() {
    const auto& nav = GetDataHooks::current().rootNavController;
    platform::NavigationController* root = nav ? nav() : nullptr;
    return root ? qobject_cast<BaseChat_ViewController*>(root->topViewController()) : nullptr;
}

bool latencyBubbleShown(BaseChat_ViewController* chat, const QString& text) {
    MsgBubbleTableView* table = chat ? chat->messageView() : nullptr;
    if (!table) return false;
    for (const auto& section : table->bubbleSection()) {
        for (const MsgBubbleDataPtr& bubble : section) {
            const MessagePtr m = bubble ? bubble->nowMessage() : nullptr;
            if (m && m->textContent == text) return table->cellForBubbleData(bubble) != nullptr;
        }
    }
    return false;
}

// When the session last took in a push (the frame decoded and handed to the app).
double& latencyLastPushMs() {
    static double at = 0;
    return at;
}

void latencyWatchPushes() {
    static bool watching = false;
    if (watching) return;
    watching = true;
    GetDataHooks::update([](GetDataHooks& h) {
        auto before = h.didTakePush;
        h.didTakePush = [before](const QVariantMap& body, bool offline) {
            latencyLastPushMs() = latencyNowMs();
            if (before) before(body, offline);
        };
    });
}

void latencyAwait(const QString& text, double since) {
    constexpr double kLatencyAwaitGiveUpMs = 20000;
    if (latencyBubbleShown(latencyOpenChat(), text)) {
        emitEvent(QStringLiteral("lat_shown"), {{QStringLiteral("text"), text},
                                                {QStringLiteral("at"), latencyNowMs()},
                                                {QStringLiteral("pushed_at"), latencyLastPushMs()}});
        return;
    }
    if (latencyNowMs() - since > kLatencyAwaitGiveUpMs) return e2e::emitError(QStringLiteral("never shown: ") + text);
    // Looked at every millisecond: the watch itself must not be what makes the message late.
    QTimer::singleShot(1, Qt::PreciseTimer, qApp, [text, since] { latencyAwait(text, since); });
}

QPointer<Annment_Sel_VC>& latencyChooser() {
    static QPointer<Annment_Sel_VC> chooser;
    return chooser;
}

const e2e::DriverCommand kLatSettle(QStringLiteral("lat-settle"), QStringLiteral("lat-settle <quiet_ms> <command...>"),
                                    [](const QString& line) {
                                        latencyPaintWatch().start(e2e::word(line, 1).toInt(), e2e::rest(line, 2));
                                    });

const e2e::DriverCommand kLatSend(QStringLiteral("lat-send"), QStringLiteral("lat-send <text...>"), [](const QString& line) {
    const QString text = e2e::rest(line, 1);
    emitEvent(QStringLiteral("lat_sent"), {{QStringLiteral("at"), latencyNowMs()}});
    e2e::runCommand(QStringLiteral("chat-type ") + text);
});

const e2e::DriverCommand kLatDiscussSend(QStringLiteral("lat-discuss-send"), QStringLiteral("lat-discuss-send <text...>"),
                                          [](const QString& line) {
                                              const QString text = e2e::rest(line, 1);
                                              emitEvent(QStringLiteral("lat_sent"), {{QStringLiteral("at"), latencyNowMs()}});
                                              e2e::runCommand(QStringLiteral("discuss-say ") + text);
                                          });

const e2e::DriverCommand kLatAwait(QStringLiteral("lat-await"), QStringLiteral("lat-await <text...>"),
                                   [](const QString& line) {
                                       latencyWatchPushes();
                                       latencyAwait(e2e::rest(line, 1), latencyNowMs());
                                   });

const e2e::DriverCommand kLatUserChat(QStringLiteral("lat-user-chat"), QStringLiteral("lat-user-chat <uid>"),
                                      [](const QString& line) {
                                          e2e::screenNavigation();
                                          ChatHandler::installHooks();
                                          ChatHandler::GoUserChatWithUser(CD_UserManager::getUserByUid(e2e::word(line, 1)));
                                          emitEvent(QStringLiteral("lat_opened"), {{QStringLiteral("ok"), true}});
                                      });

const e2e::DriverCommand kLatChooser(QStringLiteral("lat-chooser"), QStringLiteral("lat-chooser <org_id>"),
                                     [](const QString& line) {
                                         platform::NavigationController& nav = e2e::screenNavigation();
                                         // As the app's start installs them: the poll kinds' composers.
                                         Annment_Sel_VC::setPollComposerFactory(7, [] { return new Annment_NewVote_VC; });
                                         Annment_Sel_VC::setPollComposerFactory(8, [] { return new Annment_NewBaoming_VC; });
                                         Annment_Sel_VC::setPollComposerFactory(9, [] { return new Annment_NewScore_VC; });
                                         Annment_Sel_VC::openForOrganization(e2e::word(line, 1));
                                         nav.finishTransition();
                                         latencyChooser() = qobject_cast<Annment_Sel_VC*>(nav.topViewController());
                                         emitEvent(QStringLiteral("lat_opened"), {{QStringLiteral("ok"), !latencyChooser().isNull()}});
                                     });

const e2e::DriverCommand kLatTile(QStringLiteral("lat-tile"), QStringLiteral("lat-tile <title>"), [](const QString& line) {
    Annment_Sel_VC* chooser = latencyChooser();
    const auto item = chooser ? chooser->itemWithText(e2e::word(line, 1)) : nullptr;
    if (!item) return e2e::emitError(QStringLiteral("no tile ") + e2e::word(line, 1));
    e2e::tapShown(item->roundButton());
});

const e2e::DriverCommand kLatPushEmpty(QStringLiteral("lat-push-empty"), QStringLiteral("lat-push-empty"), [](const QString&) {
    e2e::screenNavigation().pushViewController(new BaseViewController, true);
});

const e2e::DriverCommand kLatHome(QStringLiteral("lat-home"), QStringLiteral("lat-home"), [](const QString&) {
    platform::NavigationController& nav = e2e::screenNavigation();
    nav.finishTransition();
    nav.popToRootViewController(false);
    emitEvent(QStringLiteral("lat_opened"), {{QStringLiteral("ok"), true}});
});

}  // namespace
